// The design plane seen through the orbit camera: projectors that let the 2D drawing code draw on the
// stock top (or on the model) of the 3D view, and the picks that turn a pixel of the 3D view into a
// design point, snapped as the 2D view snaps, or into the design object or picture under it.
// Pixels are relative to the 3D view's rectangle unless a name says "InView" (window pixels).
#pragma once
#include <functional>

#include "document/document.h"
#include "geometry/types.h"
#include "views/projection.h"

namespace mirsel {

struct AppContext;
struct OrbitCamera;

// The camera of the 3D view; null before the renderer exists.
const OrbitCamera* view3DCamera(const AppContext& app);

// Projectors over a copy of the camera taken now: design points lifted to the stock top, or to the
// model's surface under each point. Built and dropped within one frame.
ViewProjector stockTopView(AppContext& app, const Rect& viewRect);
ViewProjector modelSurfaceView(AppContext& app, const Rect& viewRect);
// Drops a projector's closures and what they hold.
void releaseViewProjector(ViewProjector& view);

// The window pixel of a design point on the stock top; (+inf, +inf) when it is behind the camera.
std::function<Vec2(double x, double y)> projectOnStockTop(AppContext& app, const Rect& viewRect);

// The model's height under a design point, or the stock top where there is no model terrain.
double surfaceZ(AppContext& app, double x, double y);

struct PlanePick {
  bool ok = false;
  Vec2 point;
};
// Where the ray through view pixel (x, y) meets the stock top, rounded to the grid when grid
// snapping is on; not ok for a ray parallel to it.
PlanePick pointOnStockTop(AppContext& app, double x, double y);
// The same for window pixels, never rounded.
PlanePick pointOnStockTopInView(AppContext& app, const Rect& viewRect, double x, double y);

struct StockTopSnap {
  bool hit = false;
  Vec2 raw, snapped;
  bool didSnap = false;
};
StockTopSnap snapOnStockTop(AppContext& app, double x, double y);
// The point a drawing tool takes at view pixel (x, y): snapped and, with Shift and a reference
// point, held to 45 degrees (the Measure tool always); else the fall-back the caller found.
Vec2 cursorPoint3D(AppContext& app, double x, double y, double fallbackX, double fallbackY);
// The design point of the model under window pixel (x, y); the model's base plane (or the stock top)
// where the ray misses the model.
PlanePick pointOnModel(AppContext& app, const Rect& viewRect, double x, double y);
// The design object under view pixel (x, y), never a picture.
DocObject objectUnderPointer(AppContext& app, double x, double y);
// The picture drawn last whose box holds the design point, while pictures are shown in 3D.
DocObject bitmapUnderPoint(AppContext& app, double x, double y);
// The screen offset of a model direction for the 3D view's axis marker.
Vec2 axisScreenOffset(Vec3 v, const OrbitCamera& camera);

// t pixels as millimetres at a scale of k pixels per millimetre, never dividing by a scale of 1e-6
// or less (or not a number).
double pixelsToMm(double t, double k);

}  // namespace mirsel
