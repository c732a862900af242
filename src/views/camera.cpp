/*
 * Turns the orbit camera's target, distance and angles into an eye, a basis and matrices, and
 * converts between world points and view pixels with them. The angles give the eye and the up
 * vector, these give the view matrix, and field of view, aspect and distance give the projection.
 * Every conversion rebuilds the matrices from the camera, so a change takes effect at once; only
 * the renderer's viewProj is stored, and setViewSize must refresh it. Navigation and fitting
 * change just the target, distance and angles.
 */
#include "views/camera.h"

#include <algorithm>
#include <cmath>

#include "views/renderer3d.h"

namespace mirsel {

namespace {

constexpr double kPi = 3.141592653589793;
// Both limits stay below the angle at which cameraUp switches its formula, so a clamped camera
// keeps world z as its up vector.
constexpr double kOrbitPitchLimit = 1.5607963267948965;  // pi/2 - 0.01
constexpr double kViewPitchLimit = 1.5697963267948967;   // pi/2 - 0.001

// The unit vector of v, or zero when v is shorter than 1e-9 (no direction to keep).
Vec3 unitOrZero(Vec3 v) {
  double l = length(v);
  return l > 1e-9 ? v / l : Vec3{0, 0, 0};
}

// Column-major: row 0, column 3, the x translation, is m[12].
double& at(DMat4& d, int r, int c) { return d.m[4 * c + r]; }
double at(const DMat4& d, int r, int c) { return d.m[4 * c + r]; }

DMat4 identityD() {
  DMat4 d;
  d.m[0] = d.m[5] = d.m[10] = d.m[15] = 1;
  return d;
}

// The product applies b first and then a, so projection times view takes world points to clip
// space.
DMat4 mulD(const DMat4& a, const DMat4& b) {
  DMat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += at(a, row, k) * at(b, k, c);
      at(r, row, c) = s;
    }
  return r;
}

// Depth maps to -1 at nearZ and +1 at farZ after the division by w. The -1 in the last row makes w
// the depth in front of the eye, since view space looks down -z.
DMat4 perspectiveD(double fovy, double aspect, double nearZ, double farZ) {
  double f = 1 / std::tan(fovy / 2);
  DMat4 r;
  at(r, 0, 0) = f / aspect;
  at(r, 1, 1) = f;
  at(r, 2, 2) = (nearZ + farZ) / (nearZ - farZ);
  at(r, 3, 2) = -1;
  at(r, 2, 3) = 2 * farZ * nearZ / (nearZ - farZ);
  return r;
}

DMat4 orthoD(double left, double right, double bottom, double top, double nearZ, double farZ) {
  DMat4 r = identityD();
  at(r, 0, 0) = 2 / (right - left);
  at(r, 1, 1) = 2 / (top - bottom);
  at(r, 2, 2) = -2 / (farZ - nearZ);
  at(r, 0, 3) = -(right + left) / (right - left);
  at(r, 1, 3) = -(top + bottom) / (top - bottom);
  at(r, 2, 3) = -(farZ + nearZ) / (farZ - nearZ);
  return r;
}

// The rows are right, up and backward, and the last column moves the eye to the origin. The up
// vector is rebuilt from the other two, so the given one need not be perpendicular, only not
// parallel to the view direction.
DMat4 lookAtD(Vec3 eye, Vec3 target, Vec3 up) {
  Vec3 f = unitOrZero(target - eye);
  Vec3 s = unitOrZero(cross(f, up));
  Vec3 u = cross(s, f);
  DMat4 r = identityD();
  at(r, 0, 0) = s.x, at(r, 0, 1) = s.y, at(r, 0, 2) = s.z;
  at(r, 1, 0) = u.x, at(r, 1, 1) = u.y, at(r, 1, 2) = u.z;
  at(r, 2, 0) = -f.x, at(r, 2, 1) = -f.y, at(r, 2, 2) = -f.z;
  at(r, 0, 3) = -dot(s, eye);
  at(r, 1, 3) = -dot(u, eye);
  at(r, 2, 3) = dot(f, eye);
  return r;
}

// m applied to (x, y, z, 1), divided by w unless |w| <= 1e-12.
Vec3 projectD(const DMat4& m, double x, double y, double z) {
  const double* e = m.m;
  double w = e[3] * x + e[7] * y + e[11] * z + e[15];
  Vec3 p{e[0] * x + e[4] * y + e[8] * z + e[12], e[1] * x + e[5] * y + e[9] * z + e[13],
         e[2] * x + e[6] * y + e[10] * z + e[14]};
  return std::fabs(w) > 1e-12 ? p / w : p;
}

// The inverse of the camera's view-projection, from the inverses of its two factors: the view is
// a rotation and a translation, the projection a scaling with a shift (and, in perspective, the
// division by depth). The identity when the determinant's magnitude is below 1e-20, as for any
// singular matrix.
DMat4 inverseViewProjection(const OrbitCamera& c) {
  DMat4 p = cameraProjectionD(c), v = cameraViewD(c);
  DMat4 pi;
  double det;
  if (c.ortho) {
    // With the few non-zero entries each projection has, its determinant is a product of three of
    // them.
    det = at(p, 0, 0) * at(p, 1, 1) * at(p, 2, 2);
    for (int i = 0; i < 3; ++i) {
      at(pi, i, i) = 1 / at(p, i, i);
      at(pi, i, 3) = -at(p, i, 3) / at(p, i, i);
    }
    at(pi, 3, 3) = 1;
  } else {
    det = at(p, 0, 0) * at(p, 1, 1) * at(p, 2, 3);
    at(pi, 0, 0) = 1 / at(p, 0, 0);
    at(pi, 1, 1) = 1 / at(p, 1, 1);
    at(pi, 2, 3) = -1;
    // From z' = A z + B w and w' = -z follow z = -w' and w = (z' + A w') / B, which these three
    // entries hold.
    at(pi, 3, 2) = 1 / at(p, 2, 3);
    at(pi, 3, 3) = at(p, 2, 2) / at(p, 2, 3);
  }
  // Written as a negated comparison so that a determinant that is not a number also yields the
  // identity.
  if (!(std::fabs(det) >= 1e-20)) return identityD();
  // The view's rotation is orthonormal: its inverse is its transpose, and the eye its translation.
  DMat4 vi = identityD();
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) at(vi, r, k) = at(v, k, r);
  Vec3 eye = cameraEye(c);
  at(vi, 0, 3) = eye.x, at(vi, 1, 3) = eye.y, at(vi, 2, 3) = eye.z;
  return mulD(vi, pi);
}

// A view size usable as a divisor: at most 1 (or not a number) counts as 1.
double divisorSize(double v) { return v > 1 ? v : 1; }

// Moves the target after a change of angles so that p keeps its place on the screen: the offset of
// the target from p is carried over from the old basis to the new one.
template <class Change>
void keepPivot(OrbitCamera& c, Vec3 p, Change change) {
  // The old basis must be read before change() runs. As the change touches only angles, the eye
  // turns rigidly with the target about p, and p keeps its depth as well as its pixel.
  CameraBasis b = cameraBasis(c);
  Vec3 d = c.target - p;
  double dr = dot(b.right, d), du = dot(b.up, d), df = dot(b.forward, d);
  change();
  CameraBasis n = cameraBasis(c);
  c.target = p + n.right * dr + n.up * du + n.forward * df;
}

}  // namespace

DMat4 cameraInverseViewProjectionD(const OrbitCamera& c) { return inverseViewProjection(c); }

Mat4 toMat4(const DMat4& d) {
  Mat4 r;
  for (size_t i = 0; i < 16; ++i) r.m[i] = static_cast<float>(d.m[i]);
  return r;
}

// At yaw 0 and pitch 0 the eye is at target + (0, -distance, 0); raising yaw to pi/2 brings it to
// the +x side.
Vec3 cameraEye(const OrbitCamera& c) {
  double cp = std::cos(c.pitch);
  return c.target + Vec3{cp * std::sin(c.yaw), -cp * std::cos(c.yaw), std::sin(c.pitch)} * c.distance;
}

Vec3 cameraUp(const OrbitCamera& c) {
  // Within 0.0001 of straight up or down, world z is nearly parallel to the view and their cross
  // product would vanish. From there on the sphere's own tangent is used, which points downwards
  // past the pole, so the picture turns upside down.
  if (std::fabs(c.pitch) <= 1.5706963267948966) return {0, 0, 1};
  double sp = std::sin(c.pitch);
  return {-sp * std::sin(c.yaw), sp * std::cos(c.yaw), std::cos(c.pitch)};
}

CameraBasis cameraBasis(const OrbitCamera& c) {
  CameraBasis b;
  b.forward = unitOrZero(c.target - cameraEye(c));
  b.right = unitOrZero(cross(b.forward, cameraUp(c)));
  b.up = cross(b.right, b.forward);
  return b;
}

double cameraNear(const OrbitCamera& c) {
  // One hundredth of the distance: 3 at a distance of 300, while at 5 the floor of 0.1 applies.
  double n = c.distance * 0.01;
  return n >= 0.1 ? n : 0.1;  // 0.1 also when not a number
}

DMat4 cameraProjectionD(const OrbitCamera& c) {
  double farZ = 20 * c.distance + 1000;
  if (!c.ortho) return perspectiveD(c.fov, c.aspect, cameraNear(c), farZ);
  // The half height equals what the perspective view shows at the target's depth, so switching
  // projection keeps the target's scale. The near plane lies at -farZ, which keeps geometry behind
  // the eye visible.
  double hh = std::tan(c.fov / 2) * c.distance;
  double hw = c.aspect * hh;
  return orthoD(-hw, hw, -hh, hh, -farZ, farZ);
}

DMat4 cameraViewD(const OrbitCamera& c) { return lookAtD(cameraEye(c), c.target, cameraUp(c)); }

DMat4 cameraViewProjectionD(const OrbitCamera& c) { return mulD(cameraProjectionD(c), cameraViewD(c)); }

Mat4 cameraProjection(const OrbitCamera& c) { return toMat4(cameraProjectionD(c)); }
Mat4 cameraView(const OrbitCamera& c) { return toMat4(cameraViewD(c)); }
Mat4 cameraViewProjection(const OrbitCamera& c) { return toMat4(cameraViewProjectionD(c)); }

double viewDepth(const OrbitCamera& c, Vec3 p) { return dot(cameraBasis(c).forward, p - cameraEye(c)); }

bool inFrontOfCamera(const OrbitCamera& c, Vec3 p) { return c.ortho || viewDepth(c, p) > cameraNear(c); }

void setViewSize(Renderer3D& r, double width, double height) {
  r.camera.viewWidth = width;
  r.camera.viewHeight = height;
  // The aspect has to be set before viewProj is computed, because the projection reads it.
  r.camera.aspect = height > 1 ? width / height : width;
  r.viewProj = cameraViewProjection(r.camera);
}

// Maps -1..1 to pixels with y flipped: the centre of an 800 x 600 view is (400, 300). In
// perspective a point behind the eye comes out mirrored, so callers test inFrontOfCamera or clip
// first.
Vec2 projectToScreen(const OrbitCamera& c, Vec3 p) {
  Vec3 n = projectD(cameraViewProjectionD(c), p.x, p.y, p.z);
  return {(n.x * 0.5 + 0.5) * c.viewWidth, (1 - (n.y * 0.5 + 0.5)) * c.viewHeight};
}

// Here depth runs from 0 on the near plane to 1 on the far plane, not in millimetres.
Vec3 unprojectScreen(const OrbitCamera& c, double x, double y, double depth) {
  DMat4 inv = inverseViewProjection(c);
  return projectD(inv, 2 * x / c.viewWidth - 1, 1 - 2 * y / c.viewHeight, 2 * depth - 1);
}

PickRay pickRay(const OrbitCamera& c, double x, double y) {
  DMat4 inv = inverseViewProjection(c);
  double nx = 2 * x / c.viewWidth - 1, ny = 1 - 2 * y / c.viewHeight;
  // Joining the near and far points under the pixel serves both projections. The origin therefore
  // lies on the near plane, not at the eye.
  Vec3 nearP = projectD(inv, nx, ny, -1), farP = projectD(inv, nx, ny, 1);
  PickRay r;
  r.origin = nearP;
  Vec3 d = farP - nearP;
  double l = length(d);
  r.ok = l > 1e-9;
  if (r.ok) r.direction = d / l;
  return r;
}

// A ray within 1e-9 of horizontal keeps its origin's x and y. Otherwise t may be negative, so the
// point can lie behind the origin.
Vec3 rayAtZ(Vec3 origin, Vec3 direction, double z) {
  if (std::fabs(direction.z) < 1e-9) return {origin.x, origin.y, z};
  double t = (z - origin.z) / direction.z;
  return origin + direction * t;
}

ScreenSegment projectSegment(const OrbitCamera& c, Vec3 p0, Vec3 p1) {
  ScreenSegment s;
  if (!c.ortho) {
    double n = cameraNear(c);
    // Depths are measured from the near plane. With a = -2 and b = 6 the cut is at -2 / -8 = 0.25
    // of the way from p0 to p1; a segment wholly behind returns with ok false.
    double a = viewDepth(c, p0) - n, b = viewDepth(c, p1) - n;
    if (a <= 0 && b <= 0) return s;
    // The end behind the near plane moves onto it along the segment (p0 first).
    Vec3 q0 = p0, q1 = p1;
    if (a < 0) {
      q0 = p0 + (p1 - p0) * (a / (a - b));
    } else if (b < 0) {
      q1 = p0 + (p1 - p0) * (a / (a - b));
    }
    p0 = q0, p1 = q1;
  }
  s.ok = true;
  s.a = projectToScreen(c, p0);
  s.b = projectToScreen(c, p1);
  return s;
}

void setNamedView(OrbitCamera& c, std::string_view name) {
  struct Named {
    std::string_view name;
    double yaw, pitch;
  };
  // Top and bottom stop just short of the pole, so with yaw 0 +x points right. Target and distance
  // are left as they are.
  static constexpr Named kViews[] = {
      {"top", 0, kViewPitchLimit},
      {"bottom", 0, -kViewPitchLimit},
      {"front", 0, 0.001},
      {"back", kPi, 0.001},
      {"left", -1.5707963267948966, 0.001},
      {"right", 1.5707963267948966, 0.001},
      {"iso", -0.6108652381980153, 0.6108652381980153},
  };
  for (const Named& v : kViews)
    if (v.name == name) {
      c.yaw = v.yaw;
      c.pitch = v.pitch;
      return;
    }
}

// Keeps the angles and finds the smallest distance, with the matching target, at which all eight
// corners fit. An empty box or a view under one pixel leaves the camera alone.
void fitCameraToBox(OrbitCamera& c, const Bounds3& box, double viewWidth, double viewHeight,
                    double marginPx) {
  if (viewHeight < 1 || viewWidth < 1 || box.min.x > box.max.x) return;
  CameraBasis b = cameraBasis(c);
  Vec3 centre = (box.min + box.max) * 0.5;
  // The share of each side left by the margin; never below 0.05, so that a huge margin cannot turn
  // the fit inside out.
  auto fraction = [](double f) { return f > 0.05 ? f : 0.05; };
  double fy = fraction(1 - 2 * marginPx / viewHeight);
  double fx = fraction(1 - 2 * marginPx / viewWidth);
  double t = std::tan(c.fov / 2);
  double ty = t * fy, tx = t * viewWidth / viewHeight * fx;
  double inf = std::numeric_limits<double>::infinity();
  double hiU = -inf, loU = inf, hiR = -inf, loR = inf;
  auto keep = [](double& v, double x, bool high) {
    if (std::isnan(x)) return;
    v = high ? std::max(v, x) : std::min(v, x);
  };
  for (int k = 0; k < 8; ++k) {
    Vec3 corner{(k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y,
                k >= 4 ? box.max.z : box.min.z};
    Vec3 d = corner - centre;
    double a = dot(b.up, d), across = dot(b.right, d);
    double h = c.ortho ? 0 : dot(b.forward, d);
    // A corner at height a and depth h fits when |a - u| <= (D + h) * ty, for target height u and
    // distance D. The extremes of a - h * ty and a + h * ty thus bound u + D * ty and u - D * ty.
    // With a and h both ±10 and ty 0.5 they are 15 and -15, giving D = 30.
    keep(hiU, a - h * ty, true);
    keep(loU, a + h * ty, false);
    keep(hiR, across - h * tx, true);
    keep(loR, across + h * tx, false);
  }
  c.target = centre + b.right * ((hiR + loR) / 2) + b.up * ((hiU + loU) / 2);
  double dist = std::max((hiU - loU) / (2 * ty), (hiR - loR) / (2 * tx));
  c.distance = dist >= 1 ? dist : 1;  // 1 also when not a number
}

void fitCameraToBoxSphere(OrbitCamera& c, const Bounds3& box) {
  if (box.min.x > box.max.x) return;
  c.target = (box.min + box.max) * 0.5;
  // Radius over sin(fov / 2) is the distance at which the box's bounding sphere touches the view
  // cone; 5 percent is added as room. The result does not depend on the angles.
  double d = length(box.max - box.min) / 2 / std::sin(c.fov / 2) * 1.05;
  c.distance = d >= 1 ? d : 1;
}

void zoomCamera(OrbitCamera& c, double factor) { c.distance = std::clamp(c.distance * factor, 1.0, 100000.0); }

void zoomCameraAbout(OrbitCamera& c, Vec3 p, double factor) {
  double d0 = c.distance;
  c.distance = std::clamp(d0 * factor, 1.0, 100000.0);
  if (!(d0 > 1e-9)) d0 = 1e-9;
  // The ratio is taken after clamping, so once the distance hits a limit the target stops too
  // instead of sliding towards p. Scaling both by k keeps p on its pixel.
  double k = c.distance / d0;
  c.target = p + (c.target - p) * k;
}

// One pixel is 0.01 radians, so a 100-pixel drag turns one radian.
void orbitCamera(OrbitCamera& c, double dx, double dy) {
  c.yaw += 0.01 * dx;
  c.pitch = std::clamp(c.pitch + 0.01 * dy, -kOrbitPitchLimit, kOrbitPitchLimit);
}

void orbitCameraFree(OrbitCamera& c, double dx, double dy) {
  // Upside down the scene turns the other way under the same drag; reversing it keeps the drag
  // following the hand.
  if (std::cos(c.pitch) < 0) dx = -dx;
  c.yaw = wrapAngle(c.yaw + 0.01 * dx);
  c.pitch = wrapAngle(c.pitch + 0.01 * dy);
}

void orbitCameraAbout(OrbitCamera& c, Vec3 p, double dx, double dy, bool free) {
  keepPivot(c, p, [&] { free ? orbitCameraFree(c, dx, dy) : orbitCamera(c, dx, dy); });
}

void turnCameraAbout(OrbitCamera& c, Vec3 p, double angle) {
  // Seen from below, the same yaw change appears to turn the opposite way, so the sign is flipped.
  keepPivot(c, p, [&] { c.yaw = wrapAngle(c.yaw + (std::sin(c.pitch) < 0 ? -angle : angle)); });
}

void panCamera(OrbitCamera& c, double dx, double dy) {
  // Millimetres per pixel at the target's depth. The target moves against the drag, so the scene
  // follows the pointer.
  double k = 2 * std::tan(c.fov / 2) * c.distance / divisorSize(c.viewHeight);
  CameraBasis b = cameraBasis(c);
  c.target = c.target - b.right * (dx * k) + b.up * (dy * k);
}

void limitCameraPitch(OrbitCamera& c) {
  if (std::fabs(c.pitch) > kPi / 2) {
    // Past the pole, yaw + pi with pi - pitch names the same eye position: pitch 2.0 becomes about
    // 1.14. Only the upside-down picture is righted.
    c.yaw = wrapAngle(c.yaw + kPi);
    c.pitch = wrapAngle(kPi - c.pitch);
  }
  c.pitch = std::clamp(c.pitch, -kViewPitchLimit, kViewPitchLimit);
}

double wrapAngle(double a) {
  // The remainder is under one full turn and keeps the sign of a, so one correction is enough: 3
  // pi / 2 becomes -pi / 2.
  double r = std::fmod(a, 2 * kPi);
  if (r > kPi) return r - 2 * kPi;
  if (r < -kPi) return r + 2 * kPi;
  return r;
}

}  // namespace mirsel
