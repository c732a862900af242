// The stock an operation starts from when it cuts only the remaining material or drapes over it:
// which toolpaths count as earlier, the stamp that changes whenever they change, and the
// description of the simulation that turns them into a height grid of the remaining stock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;
struct HeightGrid;
struct Operation;
struct StockSim;
struct GpuTimerObj;

// One stock simulation to run; an empty one (needed false) asks for none.
struct StockSimRequest {
  bool needed = false;
  std::vector<Toolpath> toolpaths;  // in cutting order, the other side's first
  int32_t otherSideCount = 0;
  bool flipHorizontal = false;  // turns the block over between the two sides
  Vec2 origin;                  // lower-left corner of the stock rectangle
  Vec2 size;
  double bottomZ = 0, topZ = 0;
  int32_t resolution = 0;  // simulation cells
  double zShift = 0;       // added to every toolpath's Z before it is simulated
};

// The toolpath's calculation group: "calcGroup" of its params when not 0, else "editGroup" when
// not 0, else its own id.
int32_t toolpathGroup(const ToolpathData& tp);
// The finished top side's enabled toolpaths with moves on the sheet, for a bottom-side operation of
// a double-sided job; empty otherwise.
std::vector<Toolpath> topSideToolpaths(const AppContext& app, int32_t side, int32_t sheet);
// The document's enabled toolpaths with moves on the sheet (and side, when double-sided) before the
// first one of stopGroup; the whole list for stopGroup 0.
std::vector<Toolpath> earlierToolpaths(const AppContext& app, int32_t side, int32_t sheet, int32_t stopGroup);
// Hash of the moves' kinds and positions; cached by toolpath id and moves revision. Main thread.
int32_t movesHash(const ToolpathData& tp);
// Forgets every cached moves hash.
void clearMovesHashCache();
int32_t stampToolpaths(const std::vector<Toolpath>& toolpaths, int32_t otherSideCount, bool flipHorizontal,
                       int32_t resolution);
// With topZero the block runs from minus the thickness to 0 and zShift takes the stored machine-Z
// toolpaths there. A resolution not above 0 takes the job's.
StockSimRequest fillStockSimRequest(const AppContext& app, const std::vector<Toolpath>& toolpaths,
                                    int32_t otherSideCount, bool topZero, int32_t resolution);
// The toolpath itself for dz 0; else a copy with every move, the safe Z and the home Z raised by dz.
Toolpath shiftToolpathZ(const Toolpath& tp, double dz);

struct StockBefore {
  int32_t stamp = 0;
  StockSimRequest sim;
};
// The earlier toolpaths of an operation on the active side and sheet (or those of the toolpath
// being recalculated), their stamp and the simulation that makes their remaining stock.
StockBefore gatherStockBefore(const AppContext& app, const Operation& operation, int32_t toolpathId);

// A stock simulation under way, stepped a slice at a time by the batch preparation.
struct StockSimJob {
  std::shared_ptr<StockSim> sim;
  std::shared_ptr<GpuTimerObj> timer;  // none, or not enabled, without timer queries
  int32_t movesPerSlice = 2000;
  int64_t lastSliceNanos = 0;  // monotonic time of the last slice; 0 before the first
};
using StockSimJobPtr = std::shared_ptr<StockSimJob>;

// The monotonic clock of the calculations on the main thread and the GPU timer of the stock
// simulations; tests put their own in.
struct CalcSeams {
  std::function<int64_t()> monotonicNanos;
  // gpuNewTimer, gpuTimerBusy, gpuBeginTimer, gpuEndTimer and gpuDestroyTimer.
  std::function<std::shared_ptr<GpuTimerObj>()> newTimer;
  std::function<bool(const std::shared_ptr<GpuTimerObj>&)> timerBusy;
  std::function<void(const std::shared_ptr<GpuTimerObj>&, int32_t tag)> beginTimer;
  std::function<void(const std::shared_ptr<GpuTimerObj>&)> endTimer;
  std::function<void(const std::shared_ptr<GpuTimerObj>&)> destroyTimer;
};
CalcSeams& calcSeams();
void resetCalcSeams();

// A read-back simulation of the uncut block with every toolpath of the request loaded (the other
// side's first, the block turned over after them); none when there is nothing to cut. Main thread,
// with the graphics context current: without one it raises GpuStartError, whose message the
// calculation shows, rather than calling into a driver that has no context.
StockSimJobPtr startStockSim(const StockSimRequest& request);
// The simulated heights in the block's coordinates (top-zero for a top-zero request); the job's GPU
// objects and timer are freed. None for an empty job.
std::shared_ptr<HeightGrid> readSimulatedStock(StockSimJob& job);
// Frees the job's GPU objects and timer without reading anything back (a cancelled simulation).
void dropStockSimJob(StockSimJob& job);
// The remaining stock of the request simulated at once; none without toolpaths.
std::shared_ptr<HeightGrid> simulateStockNow(const StockSimRequest& request);

}  // namespace mirsel
