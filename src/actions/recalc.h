// Recalculating toolpaths that stand in the document: all, the missing or out-of-date ones, and,
// after a batch, those that cut the stock a changed toolpath left; the depth answer for toolpaths
// that reach into the spoilboard; and the stock the top side leaves for a job on the other side.
// Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// Starts a batch of the toolpaths the filters keep (no moves and not emptied for nothing to cut;
// marked stale; listed), those that build on another one of them waiting for it. True when the
// batch was taken.
bool recalculateToolpaths(AppContext& app, bool onlyMissing, bool onlyStale, const std::vector<int32_t>& onlyIds);
// The user's "Recalculate All" (menu and Toolpaths tab): every toolpath, or a word in the status bar
// when there is none to calculate.
void recalculateAll(AppContext& app);
// Starts the next batch of projected and rested toolpaths whose earlier toolpaths the changed ones
// are (and whose stock stamp no longer matches), and of those that waited; true when taken.
bool applyCalcResults(AppContext& app, const std::vector<int32_t>& changedIds);
// The answer to the depth question: 2 stops the toolpaths at the material bottom (those after
// them are recalculated), anything else cuts as programmed.
void applyDepthChoice(AppContext& app, const std::vector<int32_t>& toolpathIds, SpoilBoardMode choice);

// The stock a sheet has after its top side's toolpaths, as simulated, turned over for the bottom.
struct StockSnapshot {
  int32_t cols = 0, rows = 0;
  std::vector<float> heights;   // surface z per cell, row by row
  std::vector<uint8_t> colours;  // four bytes per cell
  double cell = 0, zTop = 0, zBottom = 0;
  std::vector<float> floors;  // the stock's bottom under each cell
};
// Empty when the sheet has no top-side toolpaths to cut (or the job is single-sided). Uses the GPU
// and blocks until the whole simulation is done.
StockSnapshot stockAfterTopSide(AppContext& app, int32_t sheet);

}  // namespace mirsel
