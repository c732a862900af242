// Placing and moving the 3D view's camera for the user beyond a plain drag: fitting it to the stock
// block, the named views, the point of the scene under the pointer (read back from the depth buffer,
// with the stock top as fall-back), the wheel's zoom eased over a few frames about that point, and
// the two-finger turn. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;
struct OrbitCamera;

// Fits the camera to the job's stock block (5 mm of room above the top): with the view's size and
// a margin of 16 x the UI scale once the view is at least 8 x 8 pixels, else by the block's sphere.
// Only the target and the distance change.
void fitCameraToJob(AppContext& app, OrbitCamera& camera);
// The main camera fitted to the job (the menus, toolbar, shortcuts and main loop).
void zoomToFit3D(AppContext& app);
// A named view of the main camera ("top", "front", "iso" ...); from the 2D view it shows the 3D view.
void setView3D(AppContext& app, const std::string& name);
// Whether the main camera draws orthographically, and the switch between that and perspective.
bool orthographic3D(AppContext& app);
void toggleOrthographic3D(AppContext& app);

// The world point drawn at a view pixel in the last frame; when nothing was drawn there, or no depth
// can be read, hit is false and the point is the camera target.
struct DepthPoint {
  bool hit = false;
  Vec3 point;
};
DepthPoint readDepthPoint(AppContext& app, double x, double y);
// readDepthPoint, else the pick ray's point on the stock top when it lies near the stock, else the
// camera target.
Vec3 pointUnderCursor(AppContext& app, double x, double y);

// Per frame, before drawing; pointerFree: the pointer is over the 3D view and no widget holds it.
// (x, y) is the pointer in view pixels.
void wheelZoom3D(AppContext& app, bool pointerFree, double x, double y);
void turnGesture3D(AppContext& app, bool pointerFree, double x, double y);

// Where the depth of the last frame comes from: the size of the targets it can be read in (false
// when there is no depth to read), and the read of one pixel (row counted from the bottom). The
// default reads the 3D view's targets on the GPU; tests install their own.
struct DepthSource {
  std::function<bool(int32_t& width, int32_t& height)> available;
  std::function<float(int32_t x, int32_t row)> read;
};
DepthSource& depthSource();
void resetDepthSource();

}  // namespace mirsel
