/*
 * Finds what the pointer is on. pickObject and pickComponent take world millimetres, while the
 * tilt/fade test takes screen pixels and projects the line itself. Objects and components are
 * walked from the back of their lists, because the last entry lies on top and must win. A miss
 * comes back as null or -1, and no result is kept between calls.
 */
#include "views/hittest.h"

#include <algorithm>
#include <cmath>

#include "actions/actionsstate.h"
#include "document/objects.h"
#include "geometry/polyline.h"
#include "geometry/segmentgrid.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "views/projection.h"
#include "views/tiltpoints.h"
#include "views/viewpaths.h"
#include "views/viewsstate.h"

namespace mirsel {

bool objectTakesPart(const DocumentData& doc, const DocObjectData& obj) {
  if (obj.sheet != doc.activeSheet) return false;
  if (doc.job.doubleSided && obj.side != doc.activeSide) return false;
  // An object whose layer id finds no layer still takes part.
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
      // The box widened by the tolerance rules out distant paths before the closest point is
      // searched for.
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
    if (o->kind != ObjKind::bitmap || !objectTakesPart(doc, *o)) continue;
    const Bounds b = bitmapBox(*o);
    if (!isEmpty(b) && x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY) return o;
  }
  return nullptr;
}

std::shared_ptr<Component> pickComponent(AppContext& app, double x, double y) {
  const Relief* relief = currentRelief(app);
  if (!relief || !(relief->cell > 0)) return nullptr;
  for (auto it = relief->components.rbegin(); it != relief->components.rend(); ++it) {
    const ComponentPtr& c = *it;
    if (!c || !c->visible || c->viewHidden || !c->field) continue;
    // Column within the component's own grid: with ox 10, cell 0.5 and x 12.3, floor(4.6) is 4,
    // and a cellX of 3 leaves column 1.
    const double fc = std::floor((x - relief->ox) / relief->cell) - c->cellX;
    const double fr = std::floor((y - relief->oy) / relief->cell) - c->cellY;
    const HeightGrid& f = *c->field;
    // The range is tested on the doubles, before the conversion to size_t, because a negative
    // value or NaN must not be converted. The negated form rejects NaN as well.
    if (!(fc >= 0 && fc < f.w && fr >= 0 && fr < f.h)) continue;
    const size_t cell = size_t(fr) * size_t(f.w) + size_t(fc);
    // An empty mask means that the whole grid counts; a cell past the mask's end counts as masked
    // out.
    if (!c->mask.empty() && (cell >= c->mask.size() || c->mask[cell] == 0)) continue;
    return c;
  }
  return nullptr;
}

int32_t tiltFadeHandleAt(AppContext& app, const ViewProjector& proj, double px, double py) {
  if (app.formKind != FormKind::tiltFade) return -1;
  const TiltFadeLine line = tiltFadeLine(app);
  if (!line.shown) return -1;
  const double scale = uiScaleOf(app);
  const bool touch = app.ui && app.ui->touchInput;
  const double grab = touch ? std::max(11 * scale, 22.0) : 11 * scale;
  const Vec2 pointer{px, py};
  double best = grab;
  int32_t answer = -1;
  if (pointVisible(proj, line.p2.x, line.p2.y)) {
    const double d2 = dist(proj.project(line.p2.x, line.p2.y), pointer);
    if (d2 <= grab) answer = 1, best = d2;
  }
  // best already holds the second point's distance if that was in reach, so the first point only
  // has to be equally near to win.
  if (pointVisible(proj, line.p1.x, line.p1.y) && dist(proj.project(line.p1.x, line.p1.y), pointer) <= best) return 0;
  if (answer == 1) return 1;
  const ScreenSegment s = projectSegment(proj, line.p1.x, line.p1.y, line.p2.x, line.p2.y);
  if (!s.ok) return -1;
  const Vec2 d = s.b - s.a;
  const double len2 = lengthSq(d);
  // A line of one pixel or less can be grabbed by its end points only. This also keeps the
  // division below away from zero.
  if (!(len2 > 1)) return -1;
  // t is the pointer's foot on the segment. From (0, 0) to (100, 0) a pointer at (30, 4) gives t =
  // 0.3 and a distance of 4, a hit when near is 6.
  const double t = std::clamp(dot(pointer - s.a, d) / len2, 0.0, 1.0);
  const double near = touch ? std::max(6 * scale, 14.0) : 6 * scale;
  return dist(s.a + d * t, pointer) <= near ? 2 : -1;
}

DocObject nodeEditTarget(AppContext& app) {
  const ViewsState& v = viewsOf(app);
  if (!app.document || app.edit.toolMode != ToolMode::nodeEdit || v.nodeIndex < 0) return nullptr;
  DocObject o = findObject(*app.document, v.nodeEditObjectId);
  // The stored index can outlive the vertices it was picked from, so it is checked against the
  // current count.
  if (!o || o->kind != ObjKind::path || size_t(v.nodeIndex) >= o->path.verts.size()) return nullptr;
  return o;
}

}  // namespace mirsel
