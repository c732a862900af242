// Keeping the project in step with a design that Undo or Redo put back: the selection pruned to the
// active sheet and side, the toolpaths of a sheet whose stock top moved lifted or lowered with it,
// and the positions stored along a closed vector (tabs, lead ranges) moved with its start point.
// Each also serves on its own: the pruning every frame, the stock-top follow-up after sheet and
// job edits, the position shift after the start-point tool. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/json.h"
#include "document/document.h"

namespace mirsel {

struct AppContext;

// Deselects objects of other sheets (and, two-sided, of the other side) and components of other
// sheets; the active component falls back to the last one left.
void pruneSelectionToSheet(AppContext& app);
// The machine Z of every sheet's stock top; one entry at least.
std::vector<double> sheetStockTops(AppContext& app);
// Moves each toolpath by its sheet's change of stock top since oldTops was taken; nothing moves
// when the number of sheets changed. The toolpaths in `leave` (those an Undo or Redo just put
// back, already at their heights) stay; with a step, each moved toolpath is recorded in it first.
void followStockTops(AppContext& app, const std::vector<double>& oldTops, const std::vector<Toolpath>& leave = {},
                     UndoStep* step = nullptr);
// The start of the closed vector moved forward by x (a fraction of its length): the positions that
// toolpaths made from it and the open form keep along it move back by x.
void shiftPathPositions(AppContext& app, int32_t vectorId, double x);
// The undo step stepId moved the start of the closed vector forward by fraction of its length: the
// record Undo and Redo replay, and the positions along the vector shifted now.
void recordStartShift(AppContext& app, int32_t stepId, int32_t vectorId, double fraction);
// The same for every "positions" and "tabPositions" list anywhere in a JSON tree.
void shiftJsonPositions(Json& node, int32_t vectorId, double x);
// x - floor(x).
double fracPart(double x);

}  // namespace mirsel
