// Calculation batches: one or more operations handed to the calculation worker in one go. An
// operation that cuts the stock earlier toolpaths left needs that stock as heights first; it is
// simulated on the GPU in slices of the frames before the hand-over, once for all operations with
// the same earlier toolpaths. Main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actions/calcbatch.h"
#include "actions/calcrequest.h"
#include "actions/stockbefore.h"
#include "relief/relief.h"

namespace mirsel {

struct AppContext;

// The batch being prepared and the one on the worker.
struct CalcBatchState {
  // The batch being prepared, index-aligned: each request, whether it needs remaining stock first,
  // and the main thread's record of it.
  std::vector<CalcRequest> preparedRequests;
  std::vector<StockSimRequest> preparedStockSims;
  std::vector<CalcBatchEntry> preparedEntries;
  // The entries of the batch on the worker, aligned with its requests and results.
  std::vector<CalcBatchEntry> runningEntries;
  int32_t prepareCursor = 0;  // the next request whose remaining stock is still to be supplied
  bool batchPending = false;  // a prepared batch waits for its stock and the hand-over
  bool batchFromForm = false;
  // Remaining stock by stock stamp, shared by requests with the same earlier toolpaths; none
  // stored for a stamp with nothing to simulate. Emptied at the hand-over.
  std::map<int32_t, HeightGridPtr> remainingStock;
  StockSimJobPtr currentStockSim;
  double calcBarFraction = 0;  // the highest fraction the calculation bar showed for the batch
  // Toolpaths that wait to be recalculated after those being calculated now.
  std::vector<int32_t> pendingDependents;
  // What the earlier batches of a chain calculated, and their time: told in one summary once the
  // toolpaths that follow them are in, never beside the bar of those still calculating.
  std::vector<Toolpath> chainToolpaths;
  double chainSeconds = 0;
};
CalcBatchState& calcBatchOf(AppContext& app);

// Takes a batch (one entry per request) and hands it to the worker as soon as its remaining stock
// is simulated, in this call when none is needed. False, with "Still calculating <label>; please
// wait" in the status line, while another batch runs, and false for no requests.
bool prepareCalcBatch(AppContext& app, std::vector<CalcRequest> requests, std::vector<StockSimRequest> stockSims,
                      std::vector<CalcBatchEntry> entries, const std::string& label, bool fromForm);
// Supplies remaining stock within this frame's slice and hands the batch over once every request
// has it; the frame calls it while a batch is pending.
void submitCalcBatch(AppContext& app);
// One slice of the simulation, sized to share of the time since the last slice (6 to 40 ms);
// true when every move is cut. With timer queries a slice is skipped while the previous one's
// time is not known yet.
bool advanceStockSim(StockSimJob& job, double share);
// The time budget in milliseconds of a slice that starts now, given the last slice's time (0 for
// none).
double stockSliceBudget(int64_t nowNanos, int64_t lastSliceNanos, double share);
// The moves of the next slice after a slice of count moves took ms for a budget.
int32_t nextMovesPerSlice(int32_t movesPerSlice, double budgetMs, double ms, int32_t count);

// The current stamp of the entry's inputs; the int32 minimum when its toolpath is gone; 0 when no
// stamp can be taken now (a 3D toolpath of another sheet, or an unsettled model).
int32_t calcInputStamp(AppContext& app, const CalcBatchEntry& entry);
// The document toolpath the entry recalculates, or for a new operation a stand-in with its kind's
// name, sources, sheet and side; none when the recalculated toolpath is gone.
Toolpath entryToolpath(AppContext& app, const CalcBatchEntry& entry);

}  // namespace mirsel
