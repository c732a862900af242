// The view cube in the top-right corner of the 3D view: a bevelled cube that turns with the camera,
// whose 26 regions (6 faces, 12 edges, 8 corners) each stand for a direction to look from, with a
// ring of ticks and X and Y markers round its base. Hovering highlights a region; a click turns the
// camera there in 0.35 s, a double click also frames the job. The region table and the animation
// are process-wide state of the main thread.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/types.h"
#include "gpu/color.h"
#include "views/camera.h"

namespace mirsel {

struct AppContext;
struct Canvas;
struct UiContext;

struct ViewCubeRegion {
  std::array<double, 3> dir{};  // each -1, 0 or 1: 1 non-zero a face, 2 an edge, 3 a corner
  std::vector<Vec3> polygon;    // model units, counter-clockwise seen from outside
};

// Everything the cube's drawing hands to its ring for one call.
struct ViewCubeDraw {
  double ringZ = -1.0;
  double ringRadius = 1.6;
  Vec3 right, up, forward;
  Canvas* canvas = nullptr;
  OrbitCamera camera;
  Vec2 centre;
  double scale = 1;
  UiContext* ui = nullptr;
  Color ringColour;
};

// A routine that moves a camera's target and distance so that the job fits the view.
using CameraFit = std::function<void(OrbitCamera&)>;

struct ViewAnimation {
  bool active = false;
  int64_t start = 0;  // monotonic nanoseconds of the click
  double startYaw = 0, startPitch = 0;
  double targetYaw = 0, targetPitch = 0;
  Vec3 pivot;
  std::array<double, 3> offset{};  // target minus pivot along right, up, forward at the click
  bool fitting = false;
  Vec3 fitTarget;
  double startDistance = 0, fitDistance = 0;
};

// The region table in drawing and picking order (built on first use) and the animation record.
const std::vector<ViewCubeRegion>& viewCubeRegions();
const ViewAnimation& viewAnimation();

Rect viewCubeRect(const AppContext& app, const Rect& viewRect);
double viewCubeScale(const AppContext& app, const Rect& viewRect);
Vec2 projectCubePoint(const ViewCubeDraw& draw, Vec3 p);
bool insideConvexPolygon(const std::vector<Vec2>& points, double x, double y);
int pickViewCube(const AppContext& app, const Rect& viewRect, double x, double y);
bool viewCubeHovered(const AppContext& app, const Rect& viewRect, double x, double y);
bool viewCubeClick(AppContext& app, const Rect& viewRect, double x, double y, const CameraFit& fit);
std::pair<double, double> directionToYawPitch(Vec3 d);
void startViewAnimation(AppContext& app, double yaw, double pitch, const CameraFit& fit);
void animateView(AppContext& app);
void stopViewAnimation();
Vec3 stockCentre(const AppContext& app);
void drawViewCube(AppContext& app, const Rect& viewRect, bool hoverAllowed, int side);
std::string faceLabel(const std::array<double, 3>& d);
std::string regionName(const std::array<double, 3>& d);
std::array<double, 3> flipForSide(const AppContext& app, const std::array<double, 3>& d, int side);

}  // namespace mirsel
