/*
 * Links the 3D view's pixels with design points in both directions. Projectors lift a design point
 * to a height and send it through the camera to a window pixel; picks send a ray through a pixel
 * to a horizontal plane and then round, snap or look up what lies there. Both sides take the stock
 * top from one helper, so what is drawn on it and what is picked on it agree. Rays expect pixels
 * relative to the view, so window pixels have the view's origin subtracted first, and projectors
 * add it back.
 */
#include "views/picking3d.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "actions/actionsstate.h"
#include "document/document.h"
#include "document/objects.h"
#include "relief/queries.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "ui/context.h"
#include "views/camera.h"
#include "views/hittest.h"
#include "views/renderer3d.h"
#include "views/scene3dsources.h"
#include "views/snapping.h"
#include "views/terrain.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// Smallest scale in pixels per millimetre that is divided by.
constexpr double kPickMinScale = 1e-6;
// Limit on the z part of a unit ray, which is the sine of its angle to the plane; 1e-6 is about
// 0.00006 degrees.
constexpr double kPickParallel = 1e-6;

// What the closures of one projector share: the camera as it stood when the projector was made,
// the view's origin and, for the stock top, its height.
struct ProjectorCapture {
  // Not owned: the app must outlive every projector made from it, as the model-surface lift reads
  // it on each call.
  AppContext* app = nullptr;
  Rect rect;
  OrbitCamera camera;
  double topZ = 0;
};

double stockTopOf(const AppContext& app) { return app.document ? jobStockTopZ(app.document->job) : 0.0; }

// NaN is tested on its own because every comparison with it is false and it would pass as usable.
double usableScale(double k) { return std::isnan(k) || k <= kPickMinScale ? kPickMinScale : k; }

// Under perspective the scale varies across the view; the projector carries a single value,
// measured at the middle of the stock rectangle on its top.
double scaleAtStockCentre(const ProjectorCapture& c) {
  if (!c.app->document) return kPickMinScale;
  const Bounds s = stockRect(c.app->document->job);
  const double k =
      pixelsPerMm(c.camera, 0.5 * (s.minX + s.maxX), 0.5 * (s.minY + s.maxY), c.topZ);
  return usableScale(k);
}

// A projector whose design points are lifted by lift(x, y).
ViewProjector liftedView(AppContext& app, const Rect& viewRect, std::function<double(const ProjectorCapture&, double, double)> lift) {
  // The closures share this capture and keep it alive, so copying the projector does not copy the
  // camera and the last closure to go frees it.
  auto c = std::make_shared<ProjectorCapture>();
  c->app = &app;
  c->rect = viewRect;
  if (const OrbitCamera* cam = view3DCamera(app)) c->camera = *cam;
  c->topZ = stockTopOf(app);
  ViewProjector p;
  p.project = [c, lift](double x, double y) {
    const Vec2 s = projectToScreen(c->camera, {x, y, lift(*c, x, y)});
    return Vec2{s.x + c->rect.x, s.y + c->rect.y};
  };
  p.visible = [c, lift](double x, double y) { return inFrontOfCamera(c->camera, {x, y, lift(*c, x, y)}); };
  p.projectClipped = [c, lift](double x1, double y1, double x2, double y2) {
    // Each end gets its own height, but the line between them is straight, so a long segment over
    // a relief does not follow the surface in between.
    ScreenSegment s = projectSegment(c->camera, Vec3{x1, y1, lift(*c, x1, y1)}, Vec3{x2, y2, lift(*c, x2, y2)});
    if (s.ok) {
      s.a = {s.a.x + c->rect.x, s.a.y + c->rect.y};
      s.b = {s.b.x + c->rect.x, s.b.y + c->rect.y};
    }
    return s;
  };
  p.scale = scaleAtStockCentre(*c);
  return p;
}

// The ray through view pixel (x, y) on the plane z; not ok without a camera or for a ray parallel
// to the plane.
PlanePick rayOnPlane(const AppContext& app, double x, double y, double z) {
  const OrbitCamera* camera = view3DCamera(app);
  if (!camera) return {};
  const PickRay ray = pickRay(*camera, x, y);
  if (!ray.ok) return {};
  const double len = std::sqrt(dot(ray.direction, ray.direction));
  // Dividing by the length makes the limit independent of how long the direction is. The negated
  // test also turns away a NaN length.
  if (!(len > 0) || std::fabs(ray.direction.z / len) < kPickParallel) return {};
  const Vec3 p = rayAtZ(ray.origin, ray.direction, z);
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
  return {true, {p.x, p.y}};
}

}  // namespace

const OrbitCamera* view3DCamera(const AppContext& app) {
  return app.renderer3d ? &app.renderer3d->camera : nullptr;
}

// The floor equals dividing by 1e-6. For example, 8 pixels at 4 pixels per millimetre are 2 mm,
// while at scale 0 they become 8,000,000 mm instead of infinity.
double pixelsToMm(double t, double k) {
  if (std::isnan(k) || k <= kPickMinScale) return t * 1000000.0;
  return t / k;
}

ViewProjector stockTopView(AppContext& app, const Rect& viewRect) {
  return liftedView(app, viewRect, [](const ProjectorCapture& c, double, double) { return c.topZ; });
}

ViewProjector modelSurfaceView(AppContext& app, const Rect& viewRect) {
  return liftedView(app, viewRect, [](const ProjectorCapture& c, double x, double y) { return surfaceZ(*c.app, x, y); });
}

void releaseViewProjector(ViewProjector& view) { view = ViewProjector{}; }

// Unlike the projectors, this closure looks up the camera and the stock top on each call, so it
// follows later orbiting. The view rectangle is copied and stays as it was, and the app must
// outlive the closure.
std::function<Vec2(double, double)> projectOnStockTop(AppContext& app, const Rect& viewRect) {
  AppContext* a = &app;
  const Rect rect = viewRect;
  return [a, rect](double x, double y) {
    const OrbitCamera* camera = view3DCamera(*a);
    const double inf = std::numeric_limits<double>::infinity();
    const Vec3 p{x, y, stockTopOf(*a)};
    if (!camera || !inFrontOfCamera(*camera, p)) return Vec2{inf, inf};
    const Vec2 s = projectToScreen(*camera, p);
    return Vec2{s.x + rect.x, s.y + rect.y};
  };
}

double surfaceZ(AppContext& app, double x, double y) {
  Relief* relief = currentRelief(app);
  const ModelTerrain terrain = scene3DSources(app).modelTerrain(app);
  // All three conditions are needed before a height is read; otherwise the point lies on the stock
  // top, so a projector over this works without a model too.
  if (relief && terrain.exists && !reliefIsEmpty(*relief)) return reliefHeightAt(*relief, x, y) + terrain.zOffset;
  return stockTopOf(app);
}

PlanePick pointOnStockTop(AppContext& app, double x, double y) {
  PlanePick p = rayOnPlane(app, x, y, stockTopOf(app));
  const double g = app.settings.gridSpacing;
  // A spacing of 0 would divide by zero, so it turns rounding off. With g = 5, 12.6 becomes 15 and
  // 12.4 becomes 10.
  if (p.ok && app.settings.snapGrid && g > 0) {
    // std::round takes halves away from zero, as the grid does in the 2D view.
    p.point = {std::round(p.point.x / g) * g, std::round(p.point.y / g) * g};
  }
  return p;
}

PlanePick pointOnStockTopInView(AppContext& app, const Rect& viewRect, double x, double y) {
  return rayOnPlane(app, x - viewRect.x, y - viewRect.y, stockTopOf(app));
}

// Keeps the raw hit beside the snapped point, since the 45-degree constraint needs both. Grid
// rounding is left out of the raw point.
StockTopSnap snapOnStockTop(AppContext& app, double x, double y) {
  StockTopSnap s;
  const PlanePick p = rayOnPlane(app, x, y, stockTopOf(app));
  if (!p.ok) return s;
  s.hit = true;
  s.raw = p.point;
  const OrbitCamera* camera = view3DCamera(app);
  const double k = pixelsPerMm(*camera, p.point.x, p.point.y, stockTopOf(app));
  // The snap reach is 8 pixels converted at the hit point's own scale, so it feels the same near
  // the camera and far from it. The camera is not null here, because the ray pick succeeded.
  const SnapResult r = snapPoint(app, p.point.x, p.point.y, pixelsToMm(8, k), false);
  s.snapped = r.point;
  s.didSnap = r.snapped;
  return s;
}

Vec2 cursorPoint3D(AppContext& app, double x, double y, double fallbackX, double fallbackY) {
  const StockTopSnap s = snapOnStockTop(app, x, y);
  ViewsState& v = viewsOf(app);
  const bool shift = app.ui && shiftDown(*app.ui);
  if (s.hit && (app.edit.toolMode == ToolMode::measure || (shift && drawingAnchor(app).found)))
    return constrainDrawPoint(app, s.raw, s.snapped, s.didSnap, shift);
  // Without a constraint the guide is hidden, or one from an earlier call would stay on screen.
  v.angleGuide.shown = false;
  return {fallbackX, fallbackY};
}

PlanePick pointOnModel(AppContext& app, const Rect& viewRect, double x, double y) {
  const double vx = x - viewRect.x, vy = y - viewRect.y;
  const ModelPoint hit = scene3DSources(app).modelRayHit(app, vx, vy);
  if (hit.ok) return {true, {hit.point.x, hit.point.y}};
  const ModelTerrain terrain = scene3DSources(app).modelTerrain(app);
  // A miss falls to the plane z = zOffset when terrain exists, so a drag that leaves the model
  // still gets points; the result is not ok just when that plane cannot be hit either.
  return rayOnPlane(app, vx, vy, terrain.exists ? terrain.zOffset : stockTopOf(app));
}

DocObject objectUnderPointer(AppContext& app, double x, double y) {
  const PlanePick p = rayOnPlane(app, x, y, stockTopOf(app));
  if (!p.ok) return nullptr;
  const double k = std::max(pixelsPerMm(*view3DCamera(app), p.point.x, p.point.y, stockTopOf(app)), kPickMinScale);
  const double reach = app.ui ? touchSize(*app.ui, 6, 14) : 6.0;
  DocObject o = pickObject(app, p.point.x, p.point.y, reach / k);
  // A picture found by the pick ends the search: an object beneath it is not looked for.
  if (o && o->kind == ObjKind::bitmap) return nullptr;
  return o;
}

DocObject bitmapUnderPoint(AppContext& app, double x, double y) {
  if (!app.settings.showImages3D || !app.document) return nullptr;
  const DocumentData& doc = *app.document;
  // Walks from the end of the list, so of overlapping pictures the later one wins. The test is
  // against the box with its edges included; transparent pixels are not considered.
  for (auto it = doc.objects.rbegin(); it != doc.objects.rend(); ++it) {
    const DocObjectData& o = **it;
    if (o.kind != ObjKind::bitmap || !o.bitmap || o.bitmap->pixels.empty()) continue;
    if (!objectTakesPart(doc, o)) continue;
    const Bounds b = bitmapBox(o);
    if (x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY) return *it;
  }
  return nullptr;
}

// Uses the rotation part of the view matrix, stored by columns, and leaves out the translation, so
// the camera's position has no effect. A unit axis pointing right on screen gives (26, 0), and one
// pointing at the viewer gives about (0, 0). The second value is negated because screen y grows
// downwards.
Vec2 axisScreenOffset(Vec3 v, const OrbitCamera& camera) {
  const Mat4 m = cameraView(camera);
  const double r0 = m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z;
  const double r1 = m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z;
  return {26 * r0, -26 * r1};
}

}  // namespace mirsel
