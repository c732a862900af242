// What only the simulated stock's own files share: its program, the cutter and the snapshot clean-up.
#pragma once
#include <array>
#include <cstdint>

#include "simulation/stocksim.h"

namespace mirsel {

GpuShader newPatternProgram();
// Destroys every snapshot slot and stops snapshots until the moves are uploaded again.
void clearSnapshots(StockSim& sim);
// A cutter as the cut sees it, in single precision: the closed-form outline (kind 1 ball,
// 2 vee, 3 tapered ball, 4 corner radius, 0 flat) or the sampled one (5), what of an undercutting
// cutter reaches down whole (rFull, with its outline and the tops of its open parts), the shank, and
// how far from the path a move may change cells (reach).
struct CutterShape {
  int32_t kind = 0;
  float r = 0.5f, tipR = 0, tanHalf = 0, cornerR = 0;
  std::array<float, 3> taper{};
  std::array<float, 64> prof{}, profFull{}, openTop{};
  float rFull = 0, openTopMax = 0, shankR = 0, shankZ = 0;
  double reach = 0;
};
CutterShape cutterShapeFor(const StockSim& sim, const ToolData& tool);

// Cells changed by a cut, inclusive; empty when x1 < x0.
struct CutRect {
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  bool empty() const { return x1 < x0 || y1 < y0; }
};
// The processor's copy of the block: read back from the textures when it is not held.
void holdCutCopy(StockSim& sim);
// Forgets what the copy holds, after something wrote the textures without it.
void dropCutCopy(StockSim& sim);
// Cuts n moves of one tool, in order, into the copy, across the cores for large batches; returns
// the cells that changed, which the textures do not have yet.
CutRect cutMovesOnCpu(StockSim& sim, const CutterShape& shape, const SimMove* moves, int32_t n);
// Puts a changed rectangle of the copy into the textures.
void uploadCutRect(StockSim& sim, const CutRect& r);
// The stored depths (0 the bottom, 1 the uncut top) read back and written as they are, for edits
// that must leave the cells they do not change bit for bit as they were.
std::vector<float> readStockDepths(StockSim& sim);
void writeStockDepths(StockSim& sim, int32_t x0, int32_t y0, int32_t w, int32_t h,
                      const std::vector<float>& depths, const std::vector<uint8_t>& colours,
                      bool withColours);

}  // namespace mirsel
