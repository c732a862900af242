/*
 * Lays brush dabs on the single selected component as the pointer moves. A press stores the
 * reference height and last point in the shared SculptStroke, and drags read them, so the press
 * has to come first. Each dab widens mv.dirtyCells, and sculptStrokeEnd uploads the terrain
 * afterwards.
 */
#include "views/sculpting.h"

#include <algorithm>
#include <cmath>

#include "actions/actionsstate.h"
#include "actions/modelundo.h"
#include "actions/sourceids.h"
#include "relief/queries.h"
#include "relief/sculpt.h"
#include "state/appcontext.h"
#include "views/modelstate.h"
#include "views/modelterrain.h"

namespace mirsel {

ComponentPtr sculptTarget(AppContext& app) {
  Relief* relief = currentRelief(app);
  if (!relief) return nullptr;
  std::vector<int32_t> sel = selectedComponents(app);
  if (sel.size() != 1) return nullptr;
  ComponentPtr c = findComponent(*relief, sel.front());
  if (!c || hasChildren(*c)) return nullptr;
  return c;
}

void sculptDab(AppContext& app, const ComponentPtr& component, double x, double y, double dx, double dy) {
  Relief* relief = currentRelief(app);
  if (!relief || !component) return;
  ModelViewState& mv = modelViewOf(app);
  CellBox r = sculptComponent(*relief, component, x, y, mv.sculpt, mv.sculptStroke.referenceHeight, dx, dy);
  if (!cellBoxEmpty(r)) widenCellRect(mv.dirtyCells, r.x0, r.y0, r.x1, r.y1);
}

void sculptStroke(AppContext& app, double x, double y, bool press) {
  ComponentPtr target = sculptTarget(app);
  if (!target) return;
  Relief* relief = currentRelief(app);
  if (!relief) return;
  ModelViewState& mv = modelViewOf(app);
  SculptStroke& s = mv.sculptStroke;
  if (press) {
    // Pushed before the first dab touches the model; drags push nothing, so one undo takes back
    // the whole stroke.
    pushUndo(app, "Sculpt", false, false, false);
    s.referenceHeight = componentHeightAtPoint(*relief, target.get(), x, y);
    // Read once, before the first dab, so the stroke's own changes cannot widen the range.
    if (mv.sculpt.keepHeightRange) {
      auto [low, high] = componentHeightRange(target.get());
      mv.sculpt.rangeLow = low;
      mv.sculpt.rangeHigh = high;
    }
    sculptDab(app, target, x, y, 0, 0);
    s.lastPoint = {x, y};
  } else {
    // With 0.5 mm cells and a 10 mm brush the step is 2 mm; a 5 mm movement gives n = 2 and dabs
    // at 2.5 and 5 mm, so the spacing stretches to end on the pointer.
    double step = std::max(relief->cell, 0.2 * mv.sculpt.diameter);
    Vec2 d{x - s.lastPoint.x, y - s.lastPoint.y};
    double n = step > 0 ? std::floor(std::hypot(d.x, d.y) / step) : 0;
    // A slow movement adds up until it covers a whole step.
    if (!(n >= 1)) return;
    Vec2 prev = s.lastPoint;
    for (int64_t i = 1; i <= static_cast<int64_t>(n); ++i) {
      // n is a double, so i / n is a fraction that reaches 1 on the last dab.
      Vec2 p{s.lastPoint.x + i / n * d.x, s.lastPoint.y + i / n * d.y};
      sculptDab(app, target, p.x, p.y, p.x - prev.x, p.y - prev.y);
      prev = p;
    }
    s.lastPoint = {s.lastPoint.x + d.x, s.lastPoint.y + d.y};
  }
  if (app.document) app.document->modified = true;
  app.redrawRequested = true;
}

void sculptStrokeEnd(AppContext& app) {
  uploadTerrainDirty(app);
  // The terrain is rebuilt from the model; the model's own dirty mark is left alone.
  actionsOf(app).modelChanged = true;
  app.redrawRequested = true;
}

}  // namespace mirsel
