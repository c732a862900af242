#include "views/hittest.h"

#include <cmath>

#include "document/objects.h"
#include "geometry/polyline.h"
#include "geometry/segmentgrid.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "views/viewhooks.h"
#include "views/viewpaths.h"
#include "views/viewsstate.h"

namespace mirsel {

bool objectTakesPart(const DocumentData& doc, const DocObjectData& obj) {
  if (obj.sheet != doc.activeSheet) return false;
  if (doc.job.doubleSided && obj.side != doc.activeSide) return false;
  const Layer l = layerById(doc, obj.layer);
  return !l || (l->visible && !l->locked);
}

DocObject pickObject(AppContext& app, double x, double y, double tolerance) {
  if (!app.document) return nullptr;
  const DocumentData& doc = *app.document;
  for (auto it = doc.objects.rbegin(); it != doc.objects.rend(); ++it) {
    const DocObject& o = *it;
    if (!objectTakesPart(doc, *o)) continue;
    bool hit = false;
    forEachObjectPath(*o, [&](const Path& path) {
      if (hit) return;
      const Bounds b = pathBounds(path);
      if (isEmpty(b) || x < b.minX - tolerance || x > b.maxX + tolerance || y < b.minY - tolerance ||
          y > b.maxY + tolerance)
        return;
      if (closestOnPath(path, x, y, 0.05).dist <= tolerance) hit = true;
    });
    if (hit) return o;
  }
  for (auto it = doc.objects.rbegin(); it != doc.objects.rend(); ++it) {
    const DocObject& o = *it;
    if (o->kind != okBitmap || !objectTakesPart(doc, *o)) continue;
    const Bounds b = bitmapBox(*o);
    if (!isEmpty(b) && x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY) return o;
  }
  return nullptr;
}

std::shared_ptr<Component> pickComponent(AppContext& app, double x, double y) {
  const Relief* relief = viewHooks().currentRelief(app);
  if (!relief || !(relief->cell > 0)) return nullptr;
  for (auto it = relief->components.rbegin(); it != relief->components.rend(); ++it) {
    const ComponentPtr& c = *it;
    if (!c || !c->visible || c->viewHidden || !c->field) continue;
    const double fc = std::floor((x - relief->ox) / relief->cell) - c->cellX;
    const double fr = std::floor((y - relief->oy) / relief->cell) - c->cellY;
    const HeightGrid& f = *c->field;
    if (!(fc >= 0 && fc < f.w && fr >= 0 && fr < f.h)) continue;
    const size_t cell = size_t(fr) * size_t(f.w) + size_t(fc);
    if (!c->mask.empty() && (cell >= c->mask.size() || c->mask[cell] == 0)) continue;
    return c;
  }
  return nullptr;
}

DocObject nodeEditTarget(AppContext& app) {
  const ViewsState& v = viewsOf(app);
  if (!app.document || v.toolMode != tmNodeEdit || v.nodeIndex < 0) return nullptr;
  DocObject o = findObject(*app.document, v.nodeEditObjectId);
  if (!o || o->kind != okPath || size_t(v.nodeIndex) >= o->path.verts.size()) return nullptr;
  return o;
}

}  // namespace mirsel
