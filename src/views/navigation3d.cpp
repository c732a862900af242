/*
 * Turns a view pixel into a world point by reading back one depth value, and moves the orbit
 * camera about such a point for the wheel and the turn gesture. Both gestures keep their point in
 * ViewsState across frames, so the pivot does not wander while the camera moves. The wheel only
 * adds to a remaining zoom that later frames use up, so wheelZoom3D has to run each frame, with or
 * without wheel input. Depth is reached through a replaceable source whose two functions are
 * called in order, the size first and then the pixel.
 */
#include "views/navigation3d.h"

#include <algorithm>
#include <cmath>

#include "document/document.h"
#include "gpu/gpu.h"
#include "platform/input.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "views/camera.h"
#include "views/renderer3d.h"
#include "views/view3dresources.h"
#include "views/viewcube.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

DepthSource gpuDepthSource() {
  DepthSource s;
  s.available = [](int32_t& width, int32_t& height) {
    View3DResources* res = view3DResources();
    if (res == nullptr || !res->sceneTarget || !res->viewTarget || !gpuTargetHasDepth(res->viewTarget)) return false;
    width = res->width;
    height = res->height;
    return true;
  };
  // Does not check the targets itself, so it relies on available having returned true just before,
  // as in readDepthPoint.
  s.read = [](int32_t x, int32_t row) {
    View3DResources* res = view3DResources();
    // The scene target may be multisampled; the copy resolves its depth into the view target.
    gpuCopyTargetDepth(res->sceneTarget, res->viewTarget);
    return gpuReadDepthAt(res->viewTarget, x, row);
  };
  return s;
}

// Built on first use and handed out by reference, so an assignment through depthSource() holds for
// all later reads until resetDepthSource().
DepthSource& depthSourceSlot() {
  static DepthSource source = gpuDepthSource();
  return source;
}

// Seconds of easing: each frame applies 1 - exp(-18 dt) of what remains.
constexpr double kZoomEaseRate = 18.0;
// Zoom factor for one unit of wheelY; factors multiply, so two units give 0.7225.
constexpr double kWheelStepFactor = 0.85;
constexpr int kPanDrag = 9;

}  // namespace

DepthSource& depthSource() { return depthSourceSlot(); }
void resetDepthSource() { depthSourceSlot() = gpuDepthSource(); }

void fitCameraToJob(AppContext& app, OrbitCamera& camera) {
  const Job& job = app.document->job;
  const Bounds r = stockRect(job);
  Bounds3 box;
  box.min = {r.minX, r.minY, jobStockBottomZ(job)};
  box.max = {r.maxX, r.maxY, jobStockTopZ(job) + 5.0};  // room for the tool above the top
  const Rect& view = viewsOf(app).view3dRect;
  const double scale = uiScaleOf(app);
  if (view.w >= 8 && view.h >= 8) {
    fitCameraToBox(camera, box, view.w, view.h, 16.0 * scale);
  } else {
    fitCameraToBoxSphere(camera, box);
  }
}

void zoomToFit3D(AppContext& app) {
  if (!app.renderer3d || !app.document) return;
  fitCameraToJob(app, app.renderer3d->camera);
}

void setView3D(AppContext& app, const std::string& name) {
  if (!app.renderer3d) return;
  setNamedView(app.renderer3d->camera, name);
  if (app.edit.mainView == MainView::design2D) app.edit.mainView = MainView::model3D;  // the Machine view stays
}

bool orthographic3D(AppContext& app) { return app.renderer3d && app.renderer3d->camera.ortho; }

void toggleOrthographic3D(AppContext& app) {
  if (!app.renderer3d) return;
  app.renderer3d->camera.ortho = !app.renderer3d->camera.ortho;
  app.redrawRequested = true;
}

DepthPoint readDepthPoint(AppContext& app, double x, double y) {
  DepthPoint out;
  if (!app.renderer3d) return out;
  const OrbitCamera& camera = app.renderer3d->camera;
  out.point = camera.target;
  // Truncation towards zero: -0.5 still reads column 0, -1 lies outside.
  const double tx = std::trunc(x), ty = std::trunc(y);
  DepthSource& source = depthSource();
  int32_t width = 0, height = 0;
  if (!source.available || !source.read || !source.available(width, height)) return out;
  // Written as a negated condition so that a NaN coordinate fails too; only values inside the
  // target reach the casts below.
  if (!(tx >= 0 && ty >= 0 && tx < width && ty < height)) return out;
  const auto px = static_cast<int32_t>(tx), py = static_cast<int32_t>(ty);
  const float d = source.read(px, height - 1 - py);  // the GPU's rows run bottom-up
  // The far plane and the cleared background both lie at 1.
  if (!(d < 0.9999f)) return out;
  out.hit = true;
  out.point = unprojectScreen(camera, x, y, d);
  return out;
}

Vec3 pointUnderCursor(AppContext& app, double x, double y) {
  const DepthPoint probe = readDepthPoint(app, x, y);
  if (probe.hit || !app.renderer3d || !app.document) return probe.point;
  const OrbitCamera& camera = app.renderer3d->camera;
  const PickRay ray = pickRay(camera, x, y);
  // A ray almost parallel to the stock top would meet it extremely far away or not at all.
  if (ray.ok && std::fabs(ray.direction.z) > 1e-6) {
    const Job& job = app.document->job;
    const Vec3 h = rayAtZ(ray.origin, ray.direction, jobStockTopZ(job));
    const Bounds r = stockRect(job);
    const double w = r.maxX - r.minX, hgt = r.maxY - r.minY;
    // The point may lie up to half the longer side outside the stock: 100 mm around a block of 200
    // x 100 mm. Beyond that the camera target is the steadier pivot.
    const double m = 0.5 * (std::isnan(hgt) ? w : std::max(w, hgt));
    if (r.minX - m <= h.x && h.x <= r.maxX + m && r.minY - m <= h.y && h.y <= r.maxY + m) return h;
  }
  return camera.target;
}

void wheelZoom3D(AppContext& app, bool pointerFree, double x, double y) {
  if (!app.renderer3d || !app.ui) return;
  UiContext& ui = *app.ui;
  ViewsState& views = viewsOf(app);
  OrbitCamera& camera = app.renderer3d->camera;
  if (pointerFree && ui.wheelY != 0) {
    const double moved = std::hypot(ui.pointerX - views.zoomAnchorPointer.x, ui.pointerY - views.zoomAnchorPointer.y);
    // A new gesture, or the pointer left its anchor: take the point under it afresh.
    if (!views.zoomActive || moved > 2.0) {
      views.zoomAnchor = pointUnderCursor(app, x, y);
      views.zoomAnchorPointer = {ui.pointerX, ui.pointerY};
      views.hoverProbePx = {-1, -1};
    }
    // Logarithms add where factors multiply: three units leave 3 * ln 0.85 = -0.488, and however
    // the frames divide that, the total factor is 0.614. Units in the opposite direction cancel.
    views.zoomRemaining += ui.wheelY * std::log(kWheelStepFactor);
    views.zoomActive = true;
    // The wheel is spent here: nothing else under the pointer scrolls this frame.
    ui.wheelX = 0;
    ui.wheelY = 0;
  }
  if (!views.zoomActive) return;
  // At 60 frames a second e is exp(-0.3) = 0.74, so one frame applies about 26 percent of what
  // remains.
  const double e = std::exp(-kZoomEaseRate * std::max(ui.dt, 0.0));
  double step = views.zoomRemaining * (1.0 - e);
  // Takes the whole remainder when it is too small to notice, or when no time has passed: a step
  // of 0 would otherwise keep the zoom active without moving it.
  if (std::fabs(views.zoomRemaining) < 0.004 || 1.0 - e <= 0) step = views.zoomRemaining;
  zoomCameraAbout(camera, views.zoomAnchor, std::exp(step));
  views.zoomRemaining -= step;
  if (std::fabs(views.zoomRemaining) < 1e-9) {
    views.zoomActive = false;
    views.zoomRemaining = 0;
  }
  app.redrawRequested = true;
}

void turnGesture3D(AppContext& app, bool pointerFree, double x, double y) {
  if (!app.renderer3d || !app.ui) return;
  UiContext& ui = *app.ui;
  ViewsState& views = viewsOf(app);
  // Stands before the returns below, so that a released middle button drops the pivot even in a
  // frame without any turn.
  if (!ui.buttonDown[MouseButton::middle]) views.turnPivotSet = false;
  if (ui.turnAmount == 0) return;
  if (!pointerFree && app.edit.dragMode != kPanDrag) return;
  // The pivot is read once per gesture; reading it in each frame would let it jump to whatever the
  // turned scene brings under the pointer.
  if (ui.turnStarted || !views.turnPivotSet) {
    views.turnPivot = pointUnderCursor(app, x, y);
    views.turnPivotSet = true;
  }
  stopViewAnimation();
  turnCameraAbout(app.renderer3d->camera, views.turnPivot, ui.turnAmount);
  ui.turnAmount = 0;
  views.hoverProbePx = {-1, -1};
  app.redrawRequested = true;
}

}  // namespace mirsel
