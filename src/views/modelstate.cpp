/*
 * Makes the per-application record of model view state on first use and serves its clock and the
 * widening of its changed-cell rectangle.
 */
#include "views/modelstate.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "simulation/heightsurface.h"
#include "state/appcontext.h"
#include "views/viewsstate.h"

namespace mirsel {

void widenCellRect(ModelCellRect& r, int32_t minCol, int32_t minRow, int32_t maxCol, int32_t maxRow) {
  if (maxCol < minCol || maxRow < minRow) return;
  // An invalid rectangle's placeholder bounds must not enter the union. Columns 2..4 widened by
  // 0..3 become 0..4.
  if (!r.valid) {
    r = ModelCellRect{true, minCol, minRow, maxCol, maxRow};
    return;
  }
  r.minCol = std::min(r.minCol, minCol);
  r.minRow = std::min(r.minRow, minRow);
  r.maxCol = std::max(r.maxCol, maxCol);
  r.maxRow = std::max(r.maxRow, maxRow);
}

ModelViewState& modelViewOf(AppContext& app) {
  ViewsState& v = viewsOf(app);
  if (!v.modelView) v.modelView = std::make_shared<ModelViewState>();
  return *v.modelView;
}

double nowMs(AppContext& app) {
  ModelViewState& m = modelViewOf(app);
  // Start times must come from this same clock, since a replaced one need not share the steady
  // clock's zero.
  if (m.clockMs) return m.clockMs();
  auto t = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double, std::milli>(t).count();
}

double msSince(AppContext& app, double startMs) { return nowMs(app) - startMs; }

}  // namespace mirsel
