/*
 * Turns a dragged rectangle into a selection of document objects and, on request, of the current
 * relief's components. rubberBandSelect drops the old selection unless it is adding, then each
 * pass sets what the rectangle takes. Window mode compares bounds, while crossing mode goes on to
 * outlines or mask cells after a cheap box test.
 */
#include "views/rubberband.h"

#include <algorithm>
#include <cmath>

#include "actions/actionsstate.h"
#include "actions/components.h"
#include "document/objects.h"
#include "geometry/segmentgrid.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "views/handles.h"
#include "views/hittest.h"
#include "views/viewpaths.h"

namespace mirsel {
namespace {

bool bandHolds(const Bounds& r, const Bounds& b) {
  return b.minX >= r.minX && b.maxX <= r.maxX && b.minY >= r.minY && b.maxY <= r.maxY;
}

bool bandOverlaps(const Bounds& a, const Bounds& b) {
  return a.minX <= b.maxX && a.maxX >= b.minX && a.minY <= b.maxY && a.maxY >= b.minY;
}

void selectObjects(DocumentData& doc, const Bounds& rect, bool crossing) {
  for (const DocObject& o : doc.objects) {
    if (!objectTakesPart(doc, *o)) continue;
    const Bounds b = objectBounds(*o);
    if (isEmpty(b)) continue;
    // The box test alone would not do for crossing: a band drawn wholly inside a closed outline
    // overlaps its box yet touches no line. Flags are only set here, so an added band keeps
    // earlier picks.
    if (crossing ? bandOverlaps(b, rect) && objectTouchesRect(*o, rect) : bandHolds(rect, b)) o->selected = true;
  }
  // The loop writes the flags directly, so the selection order is brought in line once at the end.
  syncSelectionOrder(doc);
}

void selectComponents(AppContext& app, const Relief& relief, const Bounds& rect, bool crossing) {
  for (const ComponentPtr& c : relief.components) {
    if (!c || !c->visible || c->viewHidden || !c->field) continue;
    const bool take = crossing ? componentTouchesRect(relief, *c, rect) : [&] {
      const Bounds m = componentMaskBounds(relief, *c);
      return !isEmpty(m) && bandHolds(rect, m);
    }();
    if (take) selectComponent(app, c->id, true);
  }
}

}  // namespace

void rubberBandSelect(AppContext& app, const Bounds& rect, bool crossing, bool add, bool components) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  if (!add) {
    clearSelection(doc);
    if (components) selectComponent(app, 0, false);
  }
  selectObjects(doc, rect, crossing);
  if (!components) return;
  if (const Relief* relief = currentRelief(app)) selectComponents(app, *relief, rect, crossing);
}

bool objectTouchesRect(const DocObjectData& obj, const Bounds& rect) {
  if (obj.kind == ObjKind::bitmap) {
    const Bounds b = bitmapBox(obj);
    return !isEmpty(b) && bandOverlaps(b, rect);
  }
  bool touches = false;
  forEachObjectPath(obj, [&](const Path& p) {
    // The callback cannot stop the walk, so later paths skip the costly test after the first
    // touch.
    if (!touches && pathTouchesRect(p, rect, 0.01)) touches = true;
  });
  return touches;
}

bool componentTouchesRect(const Relief& relief, const Component& c, const Bounds& rect) {
  if (!c.field) return false;
  const Bounds f = fieldRect(relief, c);
  if (!bandOverlaps(f, rect)) return false;
  if (bandHolds(rect, f) || c.mask.empty()) return true;
  // A band left of or below the field gives a last index of -1, and the loops do not run.
  const auto [c0, r0, c1, r1] = componentCellsInRect(relief, c, rect);
  const size_t w = size_t(c.field->w);
  for (int32_t row = r0; row <= r1; ++row)
    for (int32_t col = c0; col <= c1; ++col) {
      const size_t i = size_t(row) * w + size_t(col);
      if (i < c.mask.size() && c.mask[i] != 0) return true;
    }
  return false;
}

Bounds componentMaskBounds(const Relief& relief, const Component& c) { return componentRect(relief, c); }

std::array<int32_t, 4> componentCellsInRect(const Relief& relief, const Component& c, const Bounds& rect) {
  const int32_t w = c.field ? c.field->w : 0, h = c.field ? c.field->h : 0;
  // Subtracting cellX turns a relief cell into a field column: with origin 0, cell 0.5 and cellX
  // 4, x = 3.2 is cell 6, column 2.
  auto col = [&](double x) { return std::floor((x - relief.ox) / relief.cell) - c.cellX; };
  auto row = [&](double y) { return std::floor((y - relief.oy) / relief.cell) - c.cellY; };
  // Clamped as doubles first, so a far-off rectangle cannot overflow the cell numbers.
  const auto clampTo = [](double v, int32_t lo, int32_t hi) { return int32_t(std::clamp(v, double(lo), double(hi))); };
  // The lower limits differ on purpose: a band ending before a 10-column field gives 0 to -1, an
  // empty range. One starting beyond it gives 9 to 9, so callers rule out a miss first.
  return {clampTo(col(rect.minX), 0, std::max(w - 1, 0)), clampTo(row(rect.minY), 0, std::max(h - 1, 0)),
          clampTo(col(rect.maxX), -1, w - 1), clampTo(row(rect.maxY), -1, h - 1)};
}

}  // namespace mirsel
