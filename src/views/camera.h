// The orbit camera of every 3D picture: a target, a distance and two angles that put the eye on a
// sphere around the target, seen in perspective or orthographically. Its matrices, its named views
// and fitting, its navigation, and the conversions between world points and view pixels.
// World z is up, lengths are millimetres, view pixels count from the top-left corner with y down.
#pragma once
#include <string_view>

#include "geometry/types.h"
#include "views/screensegment.h"

namespace mirsel {

struct Renderer3D;

struct OrbitCamera {
  Vec3 target{0, 0, 0};
  double distance = 300;
  double yaw = -0.6108652381980153;   // 0 puts the eye on the -y side of the target
  double pitch = 0.6108652381980153;  // +pi/2 is straight above
  bool ortho = false;
  double fov = 0.6981317007977318;  // vertical field of view
  double aspect = 1;
  double viewWidth = 0, viewHeight = 0;
};

// A 4 x 4 matrix in float64, column-major like Mat4 (row r, column c at 4c + r). The camera works in
// it so that picking and projection keep their precision far from the target; Mat4 is what the GPU
// gets.
struct DMat4 {
  double m[16] = {};
};
Mat4 toMat4(const DMat4& d);

struct CameraBasis {
  Vec3 right, up, forward;
};

// Geometry; none of these changes the camera.
Vec3 cameraEye(const OrbitCamera& c);
Vec3 cameraUp(const OrbitCamera& c);
CameraBasis cameraBasis(const OrbitCamera& c);
double cameraNear(const OrbitCamera& c);
DMat4 cameraProjectionD(const OrbitCamera& c);
DMat4 cameraViewD(const OrbitCamera& c);
DMat4 cameraViewProjectionD(const OrbitCamera& c);
Mat4 cameraProjection(const OrbitCamera& c);
Mat4 cameraView(const OrbitCamera& c);
Mat4 cameraViewProjection(const OrbitCamera& c);
// The inverse of cameraViewProjectionD; the identity for a singular one.
DMat4 cameraInverseViewProjectionD(const OrbitCamera& c);
double viewDepth(const OrbitCamera& c, Vec3 p);
bool inFrontOfCamera(const OrbitCamera& c, Vec3 p);

// Takes the view size and refreshes the renderer's viewProj.
void setViewSize(Renderer3D& r, double width, double height);

// Conversions; each computes the view-projection afresh from the camera.
Vec2 projectToScreen(const OrbitCamera& c, Vec3 p);
Vec3 unprojectScreen(const OrbitCamera& c, double x, double y, double depth);
struct PickRay {
  bool ok = false;
  Vec3 origin, direction;
};
PickRay pickRay(const OrbitCamera& c, double x, double y);
Vec3 rayAtZ(Vec3 origin, Vec3 direction, double z);
ScreenSegment projectSegment(const OrbitCamera& c, Vec3 p0, Vec3 p1);

// Named views ("top", "bottom", "front", "back", "left", "right", "iso"; any other name changes
// nothing) and fitting a box.
void setNamedView(OrbitCamera& c, std::string_view name);
void fitCameraToBox(OrbitCamera& c, const Bounds3& box, double viewWidth, double viewHeight,
                    double marginPx);
void fitCameraToBoxSphere(OrbitCamera& c, const Bounds3& box);

// Navigation; the caller refreshes viewProj through setViewSize before drawing.
void zoomCamera(OrbitCamera& c, double factor);
void zoomCameraAbout(OrbitCamera& c, Vec3 p, double factor);
void orbitCamera(OrbitCamera& c, double dx, double dy);
void orbitCameraFree(OrbitCamera& c, double dx, double dy);
void orbitCameraAbout(OrbitCamera& c, Vec3 p, double dx, double dy, bool free);
void turnCameraAbout(OrbitCamera& c, Vec3 p, double angle);
void panCamera(OrbitCamera& c, double dx, double dy);
void limitCameraPitch(OrbitCamera& c);
double wrapAngle(double a);

}  // namespace mirsel
