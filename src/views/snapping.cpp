#include "views/snapping.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "views/viewpaths.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// The crossings are searched among at most about this many flattened segments, which bounds the
// pairwise work of one pointer move.
constexpr size_t kCrossingSegmentCap = 401;

bool snapBoundsOverlap(const Bounds& a, const Bounds& b) {
  return a.minX <= b.maxX && a.maxX >= b.minX && a.minY <= b.maxY && a.maxY >= b.minY;
}

Bounds snapGrown(const Bounds& b, double d) { return {b.minX - d, b.minY - d, b.maxX + d, b.maxY + d}; }

double roundToGrid(double v, double spacing) { return std::round(v / spacing) * spacing; }

// The nearest candidate strictly inside the tolerance; the first of equal ones stays. Squared
// distances: the comparison runs for every candidate of every pointer move.
struct Nearest {
  Vec2 query;
  double bestSq;
  Vec2 point;
  bool found = false;
  void offer(Vec2 p) {
    const double d = distSq(p, query);
    if (d < bestSq) {
      bestSq = d;
      point = p;
      found = true;
    }
  }
};

// An object that may give candidates, with its bounds (never empty).
struct SnapTarget {
  const DocObjectData* obj;
  Bounds bounds;
};

void offerStockPoints(const DocumentData& doc, Nearest& n) {
  const Bounds s = stockRect(doc.job);
  n.offer({s.minX, s.minY});
  n.offer({s.maxX, s.maxY});
  n.offer({s.minX, s.maxY});
  n.offer({s.maxX, s.minY});
  n.offer({(s.minX + s.maxX) / 2, (s.minY + s.maxY) / 2});
  n.offer({0, 0});
}

void offerObjectPoints(const std::vector<SnapTarget>& targets, Vec2 q, double tol, Nearest& n) {
  for (const SnapTarget& t : targets) {
    const Bounds& b = t.bounds;
    const Bounds g = snapGrown(b, tol);
    if (q.x < g.minX || q.x > g.maxX || q.y < g.minY || q.y > g.maxY) continue;
    forEachObjectPath(*t.obj, [&](const Path& path) {
      for (const PathVertex& v : path.verts) n.offer(v.p);
      const int segs = segmentCount(path);
      for (int i = 0; i < segs; ++i) n.offer(pointAt(path, i, 0.5));
    });
    n.offer({(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2});
  }
}

struct Seg {
  Vec2 a, b;
};

bool segTouchesSquare(Vec2 a, Vec2 b, const Bounds& sq) {
  return std::min(a.x, b.x) <= sq.maxX && std::max(a.x, b.x) >= sq.minX && std::min(a.y, b.y) <= sq.maxY &&
         std::max(a.y, b.y) >= sq.minY;
}

void offerCrossings(const std::vector<SnapTarget>& targets, Vec2 q, double tol, Nearest& n) {
  const Bounds square{q.x - tol, q.y - tol, q.x + tol, q.y + tol};
  const double flatTol = std::max(0.25 * tol, 0.01);
  std::vector<Seg> segs;
  for (const SnapTarget& t : targets) {
    if (!snapBoundsOverlap(snapGrown(t.bounds, tol), square)) continue;
    forEachObjectPath(*t.obj, [&](const Path& path) {
      const Polyline pts = flattenPath(path, flatTol);
      const size_t m = pts.size();
      if (m < 2) return;
      const size_t edges = path.closed ? m : m - 1;
      for (size_t i = 0; i < edges; ++i) {
        const Vec2 a = pts[i], c = pts[(i + 1) % m];
        if (!segTouchesSquare(a, c, square)) continue;
        segs.push_back({a, c});
        if (segs.size() >= kCrossingSegmentCap) return;  // the next path may still add one
      }
    });
  }
  for (size_t i = 0; i < segs.size(); ++i)
    for (size_t j = i + 1; j < segs.size(); ++j) {
      const SegmentCrossing c = segmentIntersection(segs[i].a, segs[i].b, segs[j].a, segs[j].b);
      // A crossing at a segment's end is the shared node, already a candidate as a vertex.
      if (c.found && c.t > 1e-6 && c.t < 0.999999) n.offer(lerp(segs[i].a, segs[i].b, c.t));
    }
}

// The objects of visibleObjects (active sheet and side, layer shown; a layer id no layer has counts
// as the first layer), the selected ones left out on request. Runs on every pointer move over
// designs of many objects: the layers are looked up once, not once per object.
std::vector<SnapTarget> snapTargets(const DocumentData& doc, bool skipSelected) {
  std::vector<std::pair<int32_t, bool>> shown;
  for (const Layer& l : doc.layers)
    if (l) shown.push_back({l->id, l->visible});
  const bool fallback = doc.layers.empty() || !doc.layers.front() || doc.layers.front()->visible;
  auto layerShown = [&](int32_t id) {
    for (const auto& [lid, vis] : shown)
      if (lid == id) return vis;
    return fallback;
  };
  std::vector<SnapTarget> out;
  out.reserve(doc.objects.size());
  int32_t lastLayer = 0;
  bool lastShown = false, haveLast = false;
  for (const DocObject& o : doc.objects) {
    if (o->sheet != doc.activeSheet || (doc.job.doubleSided && o->side != doc.activeSide)) continue;
    if (skipSelected && o->selected) continue;
    if (!haveLast || o->layer != lastLayer) lastLayer = o->layer, lastShown = layerShown(o->layer), haveLast = true;
    if (!lastShown) continue;
    const Bounds b = objectBounds(*o);
    if (!isEmpty(b)) out.push_back({o.get(), b});
  }
  return out;
}

}  // namespace

SnapResult snapPoint(AppContext& app, double x, double y, double tolerance, bool skipSelected) {
  const Settings& st = app.settings;
  const Vec2 q{x, y};
  const bool grid = st.snapGrid && st.gridSpacing > 0;
  if (app.document && st.snapObjects) {
    const DocumentData& doc = *app.document;
    const std::vector<SnapTarget> objs = snapTargets(doc, skipSelected);
    Nearest n{q, tolerance * tolerance, q};
    offerStockPoints(doc, n);
    offerObjectPoints(objs, q, tolerance, n);
    offerCrossings(objs, q, tolerance, n);
    if (n.found) return {n.point, true};

    if (st.showRulers && !doc.guides.empty()) {
      double bestX = tolerance, bestY = tolerance;
      bool gotX = false, gotY = false;
      Vec2 out = q;
      for (const Guide& g : doc.guides) {
        if (g.vertical) {
          const double d = std::fabs(x - g.pos);
          if (d < bestX) bestX = d, out.x = g.pos, gotX = true;
        } else {
          const double d = std::fabs(y - g.pos);
          if (d < bestY) bestY = d, out.y = g.pos, gotY = true;
        }
      }
      if (gotX || gotY) {
        if (grid && !gotX) out.x = roundToGrid(x, st.gridSpacing);
        if (grid && !gotY) out.y = roundToGrid(y, st.gridSpacing);
        return {out, true};
      }
    }
  }
  if (grid) return {{roundToGrid(x, st.gridSpacing), roundToGrid(y, st.gridSpacing)}, true};
  return {q, false};
}

DrawingAnchor drawingAnchor(AppContext& app) {
  ViewsState& v = viewsOf(app);
  switch (app.edit.toolMode) {
    case ToolMode::polygon:
    case ToolMode::star:
      // Only while a shape is being dragged out, in the 2D view (6) or the 3D view (24).
      if (app.edit.dragMode == 6 || app.edit.dragMode == 24) return {true, v.dragStart};
      return {};
    case ToolMode::polyline:
      if (!v.drawPoints.empty()) return {true, v.drawPoints.back()};
      return {};
    case ToolMode::measure:
    case ToolMode::arc:
    case ToolMode::dimension:
      if (v.drawPoints.size() == 1) return {true, v.drawPoints.front()};
      return {};
    case ToolMode::bezier:
      if (!v.bezierPath.verts.empty()) return {true, v.bezierPath.verts.back().p};
      return {};
    default:
      return {};
  }
}

Vec2 constrainDrawPoint(AppContext& app, Vec2 raw, Vec2 snapped, bool didSnap, bool shift) {
  ViewsState& v = viewsOf(app);
  const DrawingAnchor anchor = drawingAnchor(app);
  if (anchor.found && shift) {
    const Vec2 a = anchor.point;
    const Snap45 s = snap45(raw.x - a.x, raw.y - a.y);
    v.angleGuide = {true, a, app.document ? jobStockTopZ(app.document->job) : 0.0, s.angle};
    if (!didSnap) return a + s.vec;
    const Vec2 dir{std::cos(s.angle), std::sin(s.angle)};
    return a + dir * dot(snapped - a, dir);
  }
  const ToolMode t = app.edit.toolMode;
  if ((t >= ToolMode::rectangle && t <= ToolMode::measure) || (t >= ToolMode::arc && t <= ToolMode::freehand)) v.angleGuide.shown = false;
  return snapped;
}

Vec2 constrainMoveDelta(AppContext& app, double dx, double dy, bool shift, bool ctrl, Vec2 origin, double z,
                        bool gridAllowed) {
  ViewsState& v = viewsOf(app);
  if (shift) {
    const Snap45 s = snap45(dx, dy);
    v.angleGuide = {true, origin, z, s.angle};
    return s.vec;
  }
  v.angleGuide.shown = false;
  const double spacing = app.settings.gridSpacing;
  // Ctrl inverts the grid setting for this move; the offset, not the position, is rounded, so an
  // object keeps where it sat relative to the grid lines.
  if (gridAllowed && ctrl != app.settings.snapGrid && spacing > 0)
    return {roundToGrid(dx, spacing), roundToGrid(dy, spacing)};
  return {dx, dy};
}

bool measureFollowsPointer(AppContext& app) {
  const ViewsState& v = viewsOf(app);
  return !(app.edit.toolMode == ToolMode::measure && v.drawPoints.size() >= 2);
}

double handleGrabRadius(const AppContext& app) {
  const double scale = uiScaleOf(app);
  const bool touch = app.ui ? app.ui->touchInput : false;
  const double r = 12 * scale;
  return touch ? std::max(r, 22.0) : r;
}

}  // namespace mirsel
