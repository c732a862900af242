// The orbit camera against GLM, the reference of OpenGL's matrix conventions: matrices, projection,
// unprojection and pick rays on random poses; then the camera's own rules, case by case.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "geometry/vec.h"
#include "views/camera.h"
#include "views/renderer3d.h"

namespace mirsel {
namespace {

constexpr double kPi = 3.141592653589793;

glm::dvec3 g(Vec3 v) { return {v.x, v.y, v.z}; }

// |got - want| within 1e-9 of the larger of |want| and scale.
bool near(double got, double want, double scale = 1) {
  return std::fabs(got - want) <= 1e-9 * std::max(std::fabs(want), scale);
}

std::string show(const DMat4& d) {
  std::string s;
  for (double v : d.m) s += std::to_string(v) + " ";
  return s;
}

// Every element of ours within 1e-9 relative of GLM's double matrix, and the float32 form equal to
// GLM's rounded to float32.
void expectSameMatrix(const DMat4& ours, const Mat4& ours32, const glm::dmat4& want, const char* what) {
  double scale = 0;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) scale = std::max(scale, std::fabs(want[c][r]));
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      ASSERT_TRUE(near(ours.m[4 * c + r], want[c][r], scale * 1e-7))
          << what << " row " << r << " column " << c << ": " << ours.m[4 * c + r] << " vs " << want[c][r]
          << "\n" << show(ours);
      ASSERT_EQ(ours32.m[size_t(4 * c + r)], float(want[c][r])) << what << " row " << r << " column " << c;
    }
}

struct Pose {
  OrbitCamera camera;
  glm::dmat4 view, proj;
  glm::dvec4 viewport;
};

Pose randomPose(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  Pose p;
  OrbitCamera& c = p.camera;
  c.target = {u(rng) * 1000 - 500, u(rng) * 1000 - 500, u(rng) * 200 - 100};
  c.distance = std::exp(u(rng) * std::log(5000.0));  // 1 .. 5000, spread over the scales
  c.yaw = (u(rng) * 2 - 1) * kPi;
  c.pitch = (u(rng) * 2 - 1) * 1.56;
  c.ortho = u(rng) < 0.3;
  c.fov = 0.2 + u(rng) * 1.3;
  c.viewWidth = 100 + std::floor(u(rng) * 2400);
  c.viewHeight = 100 + std::floor(u(rng) * 1400);
  c.aspect = c.viewWidth / c.viewHeight;
  // The reference built from the camera's definition, through GLM.
  glm::dvec3 target = g(c.target);
  glm::dvec3 eye = target + c.distance * glm::dvec3(std::cos(c.pitch) * std::sin(c.yaw),
                                                    -std::cos(c.pitch) * std::cos(c.yaw), std::sin(c.pitch));
  p.view = glm::lookAt(eye, target, glm::dvec3(0, 0, 1));
  double farZ = 20 * c.distance + 1000;
  if (c.ortho) {
    double hh = std::tan(c.fov / 2) * c.distance, hw = c.aspect * hh;
    p.proj = glm::ortho(-hw, hw, -hh, hh, -farZ, farZ);
  } else {
    p.proj = glm::perspective(c.fov, c.aspect, std::max(c.distance * 0.01, 0.1), farZ);
  }
  p.viewport = {0, 0, c.viewWidth, c.viewHeight};
  return p;
}

TEST(CameraVsGlm, MatricesEqualGlmOnRandomPoses) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 500; ++i) {
    SCOPED_TRACE("pose " + std::to_string(i));
    Pose p = randomPose(rng);
    expectSameMatrix(cameraProjectionD(p.camera), cameraProjection(p.camera), p.proj, "projection");
    expectSameMatrix(cameraViewD(p.camera), cameraView(p.camera), p.view, "view");
    expectSameMatrix(cameraViewProjectionD(p.camera), cameraViewProjection(p.camera), p.proj * p.view,
                     "view-projection");
  }
}

TEST(CameraVsGlm, ProjectionUnprojectionAndPickRaysEqualGlm) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < 500; ++i) {
    SCOPED_TRACE("pose " + std::to_string(i));
    Pose p = randomPose(rng);
    const OrbitCamera& c = p.camera;
    double w = c.viewWidth, h = c.viewHeight;
    // A point around the target, within the distance.
    Vec3 q = c.target + Vec3{u(rng) - 0.5, u(rng) - 0.5, u(rng) - 0.5} * c.distance;
    glm::dvec3 want = glm::project(g(q), p.view, p.proj, p.viewport);
    Vec2 s = projectToScreen(c, q);
    EXPECT_TRUE(near(s.x, want.x, w)) << s.x << " vs " << want.x;
    EXPECT_TRUE(near(s.y, h - want.y, h)) << s.y << " vs " << h - want.y;  // our rows run down

    // A pixel anywhere in the view, at a depth anywhere in the range.
    double x = u(rng) * w, y = u(rng) * h, depth = u(rng);
    glm::dvec3 back = glm::unProject(glm::dvec3(x, h - y, depth), p.view, p.proj, p.viewport);
    Vec3 un = unprojectScreen(c, x, y, depth);
    double scale = glm::length(back) + c.distance;
    EXPECT_TRUE(near(un.x, back.x, scale) && near(un.y, back.y, scale) && near(un.z, back.z, scale))
        << formatVec3(un) << " vs " << back.x << " " << back.y << " " << back.z;

    glm::dvec3 n = glm::unProject(glm::dvec3(x, h - y, 0), p.view, p.proj, p.viewport);
    glm::dvec3 f = glm::unProject(glm::dvec3(x, h - y, 1), p.view, p.proj, p.viewport);
    glm::dvec3 dir = glm::normalize(f - n);
    PickRay ray = pickRay(c, x, y);
    ASSERT_TRUE(ray.ok);
    double oscale = glm::length(n) + c.distance;
    EXPECT_TRUE(near(ray.origin.x, n.x, oscale) && near(ray.origin.y, n.y, oscale) &&
                near(ray.origin.z, n.z, oscale));
    EXPECT_TRUE(near(ray.direction.x, dir.x) && near(ray.direction.y, dir.y) && near(ray.direction.z, dir.z))
        << formatVec3(ray.direction) << " vs " << dir.x << " " << dir.y << " " << dir.z;
  }
}


// The camera's own rules, one row a case.
TEST(Camera, ViewSizeSetsAspectAndMatrix) {
  struct Case {
    double w, h, aspect;
  } cases[] = {{800, 600, 800.0 / 600}, {640, 0, 640}, {640, 1, 640}, {640, 2, 320}};
  for (const Case& k : cases) {
    Renderer3D r;  // no GPU object is made by hand-built renderers
    setViewSize(r, k.w, k.h);
    EXPECT_EQ(r.camera.aspect, k.aspect) << k.w << " x " << k.h;
    EXPECT_EQ(r.camera.viewWidth, k.w);
    EXPECT_EQ(r.camera.viewHeight, k.h);
    Mat4 want = cameraViewProjection(r.camera);
    EXPECT_EQ(r.viewProj.m, want.m);
  }
}

TEST(Camera, NamedViews) {
  struct Case {
    const char* name;
    double yaw, pitch;
  } cases[] = {{"top", 0, 1.5697963267948967},      {"bottom", 0, -1.5697963267948967},
               {"front", 0, 0.001},                 {"back", kPi, 0.001},
               {"left", -kPi / 2, 0.001},            {"right", kPi / 2, 0.001},
               {"iso", -0.6108652381980153, 0.6108652381980153},
               {"Top", 0.25, 0.5},                   {"", 0.25, 0.5},
               {"isometric", 0.25, 0.5}};
  for (const Case& k : cases) {
    OrbitCamera c;
    c.yaw = 0.25, c.pitch = 0.5, c.distance = 42, c.target = {1, 2, 3};
    setNamedView(c, k.name);
    EXPECT_EQ(c.yaw, k.yaw) << k.name;
    EXPECT_EQ(c.pitch, k.pitch) << k.name;
    EXPECT_EQ(c.distance, 42);
    EXPECT_EQ(c.target, (Vec3{1, 2, 3}));
  }
}

TEST(Camera, DefaultPoseGeometry) {
  OrbitCamera c;
  Vec3 eye = cameraEye(c);
  EXPECT_NEAR(eye.x, -140.95, 0.005);
  EXPECT_NEAR(eye.y, -201.30, 0.005);
  EXPECT_NEAR(eye.z, 172.07, 0.005);
  EXPECT_EQ(cameraNear(c), 3);
  c.distance = 2;
  EXPECT_EQ(cameraNear(c), 0.1);
  c.distance = std::nan("");
  EXPECT_EQ(cameraNear(c), 0.1);
  // Through the view centre the pick ray looks straight ahead.
  c = OrbitCamera{};
  c.viewWidth = 800, c.viewHeight = 600, c.aspect = 800.0 / 600;
  PickRay ray = pickRay(c, 400, 300);
  Vec3 f = cameraBasis(c).forward;
  ASSERT_TRUE(ray.ok);
  EXPECT_NEAR(ray.direction.x, f.x, 1e-12);
  EXPECT_NEAR(ray.direction.y, f.y, 1e-12);
  EXPECT_NEAR(ray.direction.z, f.z, 1e-12);
  // The basis is right-handed and orthonormal.
  CameraBasis b = cameraBasis(c);
  EXPECT_NEAR(length(b.right), 1, 1e-12);
  EXPECT_NEAR(dot(b.right, b.forward), 0, 1e-12);
  EXPECT_NEAR(b.up.z, std::cos(c.pitch), 1e-12);
}

TEST(Camera, SegmentsClippedAtTheNearPlane) {
  OrbitCamera c;
  c.viewWidth = 800, c.viewHeight = 600, c.aspect = 800.0 / 600;
  CameraBasis b = cameraBasis(c);
  Vec3 eye = cameraEye(c);
  double nearZ = cameraNear(c);
  Vec3 behind1 = eye - b.forward * 5 + b.right * 10, behind2 = eye + b.forward * (nearZ / 2) - b.up * 3;
  Vec3 front = c.target + b.right * 20;
  ScreenSegment hidden = projectSegment(c, behind1, behind2);
  EXPECT_FALSE(hidden.ok);
  EXPECT_EQ(hidden.a, (Vec2{0, 0}));
  EXPECT_EQ(hidden.b, (Vec2{0, 0}));

  // p0 behind: s0 is where the segment crosses the near plane.
  ScreenSegment half = projectSegment(c, behind1, front);
  ASSERT_TRUE(half.ok);
  double a = viewDepth(c, behind1) - nearZ, bb = viewDepth(c, front) - nearZ;
  Vec3 crossing = behind1 + (front - behind1) * (a / (a - bb));
  EXPECT_NEAR(viewDepth(c, crossing), nearZ, 1e-9);
  Vec2 want0 = projectToScreen(c, crossing), want1 = projectToScreen(c, front);
  EXPECT_NEAR(half.a.x, want0.x, 1e-9);
  EXPECT_NEAR(half.a.y, want0.y, 1e-9);
  EXPECT_NEAR(half.b.x, want1.x, 1e-9);
  // And with the ends swapped, s1 is the crossing.
  ScreenSegment swapped = projectSegment(c, front, behind1);
  ASSERT_TRUE(swapped.ok);
  EXPECT_NEAR(swapped.b.x, want0.x, 1e-6);
  EXPECT_NEAR(swapped.b.y, want0.y, 1e-6);
  // Orthographic: both ends, whatever their depth.
  c.ortho = true;
  EXPECT_TRUE(projectSegment(c, behind1, behind2).ok);
  EXPECT_TRUE(inFrontOfCamera(c, behind1));
}

TEST(Camera, OrbitLimitsAndFreeOrbit) {
  OrbitCamera c;
  for (int i = 0; i < 1000; ++i) orbitCamera(c, 3, 50);
  EXPECT_EQ(c.pitch, 1.5607963267948965);
  for (int i = 0; i < 1000; ++i) orbitCamera(c, 0, -50);
  EXPECT_EQ(c.pitch, -1.5607963267948965);
  EXPECT_NEAR(c.yaw, -0.6108652381980153 + 30, 1e-9);  // not wrapped

  // Free orbit over the top: the up vector turns over and the horizontal drag reverses.
  OrbitCamera f;
  f.yaw = 0.3, f.pitch = 1.5;
  EXPECT_EQ(cameraUp(f), (Vec3{0, 0, 1}));
  orbitCameraFree(f, 0, 20);  // pitch 1.7, past the top
  EXPECT_NEAR(f.pitch, 1.7, 1e-12);
  Vec3 up = cameraUp(f);
  EXPECT_LT(up.z, 0);
  EXPECT_NEAR(length(up), 1, 1e-12);
  double yaw = f.yaw;
  orbitCameraFree(f, 10, 0);
  EXPECT_NEAR(f.yaw, yaw - 0.1, 1e-12);
  for (int i = 0; i < 400; ++i) orbitCameraFree(f, 7, 9);
  EXPECT_LE(std::fabs(f.pitch), kPi);
  EXPECT_LE(std::fabs(f.yaw), kPi);
  // Back the right way up: the same eye seen upright, within the named views' limit.
  OrbitCamera over;
  over.yaw = 0.3, over.pitch = 1.7, over.target = {5, 6, 7};
  Vec3 eye = cameraEye(over);
  limitCameraPitch(over);
  Vec3 eye2 = cameraEye(over);
  EXPECT_NEAR(eye2.x, eye.x, 1e-9);
  EXPECT_NEAR(eye2.y, eye.y, 1e-9);
  EXPECT_NEAR(eye2.z, eye.z, 1e-9);
  EXPECT_LE(over.pitch, 1.5697963267948967);
}

// The pivot of orbitCameraAbout and turnCameraAbout, and the point of zoomCameraAbout, stay on their
// pixel.
TEST(Camera, PivotsKeepTheirPixel) {
  struct Case {
    const char* what;
    double dx, dy, angle, zoom;
    bool free;
    double distance;
  } cases[] = {{"orbit", 40, -25, 0, 0, false, 300},   {"free orbit", -70, 90, 0, 0, true, 300},
               {"turn", 0, 0, 0.7, 0, false, 300},     {"zoom in", 0, 0, 0, 0.5, false, 300},
               {"zoom at the far limit", 0, 0, 0, 3, false, 100000},
               {"zoom at the near limit", 0, 0, 0, 0.25, false, 1}};
  for (const Case& k : cases) {
    OrbitCamera c;
    c.viewWidth = 1000, c.viewHeight = 700, c.aspect = 1000.0 / 700;
    c.distance = k.distance;
    Vec3 p{30, -12, 4};
    Vec2 before = projectToScreen(c, p);
    Vec3 target = c.target;
    if (k.zoom != 0) {
      zoomCameraAbout(c, p, k.zoom);
    } else if (k.angle != 0) {
      turnCameraAbout(c, p, k.angle);
    } else {
      orbitCameraAbout(c, p, k.dx, k.dy, k.free);
    }
    Vec2 after = projectToScreen(c, p);
    EXPECT_NEAR(after.x, before.x, 1e-6) << k.what;
    EXPECT_NEAR(after.y, before.y, 1e-6) << k.what;
    if (k.zoom != 0 && k.distance == c.distance) {
      EXPECT_EQ(c.target, target) << k.what;
    }
  }
  OrbitCamera z;
  zoomCamera(z, 1e9);
  EXPECT_EQ(z.distance, 100000);
  zoomCamera(z, 0);
  EXPECT_EQ(z.distance, 1);
}

TEST(Camera, PanFollowsThePointer) {
  OrbitCamera c;
  c.viewWidth = 800, c.viewHeight = 600, c.aspect = 800.0 / 600;
  c.ortho = true;  // a pixel is the same size at every depth
  Vec3 p = c.target;
  Vec2 before = projectToScreen(c, p);
  panCamera(c, 25, -10);
  Vec2 after = projectToScreen(c, p);
  EXPECT_NEAR(after.x - before.x, 25, 1e-9);
  EXPECT_NEAR(after.y - before.y, -10, 1e-9);
}

TEST(Camera, WrapAngle) {
  struct Case {
    double a, want;
  } cases[] = {{0, 0}, {kPi, kPi}, {-kPi, -kPi}, {4, 4 - 2 * kPi}, {-4, -4 + 2 * kPi}, {7, 7 - 2 * kPi}};
  for (const Case& k : cases) EXPECT_NEAR(wrapAngle(k.a), k.want, 1e-12) << k.a;
}

// Fitting keeps every corner inside the view less the margin, and one of them touches that edge.
TEST(Camera, FitKeepsEveryCornerInsideTheMargin) {
  const char* views[] = {"top", "bottom", "front", "back", "left", "right", "iso"};
  const double w = 900, h = 600, margin = 30;
  const Bounds3 boxes[] = {{{-20, 10, -5}, {180, 90, 25}},       // a sheet
                           {{1000, 2000, 0}, {1010, 2010, 400}},  // a tall post far from the origin
                           {{-3, -3, -3}, {3, 3, 3}}};            // a small cube
  for (const Bounds3& box : boxes)
  for (const char* name : views)
    for (bool ortho : {false, true}) {
      SCOPED_TRACE(std::string(name) + (ortho ? " orthographic " : " perspective ") + formatVec3(box.max));
      OrbitCamera c;
      c.ortho = ortho;
      c.viewWidth = w, c.viewHeight = h, c.aspect = w / h;
      setNamedView(c, name);
      fitCameraToBox(c, box, w, h, margin);
      double closest = 1e9;
      for (int k = 0; k < 8; ++k) {
        Vec3 corner{(k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y,
                    k >= 4 ? box.max.z : box.min.z};
        Vec2 s = projectToScreen(c, corner);
        EXPECT_GE(s.x, margin - 1e-6);
        EXPECT_LE(s.x, w - margin + 1e-6);
        EXPECT_GE(s.y, margin - 1e-6);
        EXPECT_LE(s.y, h - margin + 1e-6);
        closest = std::min({closest, s.x - margin, w - margin - s.x, s.y - margin, h - margin - s.y});
      }
      EXPECT_LE(closest, 1.0);
    }
}

TEST(Camera, FitEdgeCases) {
  Bounds3 box{{0, 0, 0}, {100, 50, 10}};
  // A margin past half the view keeps a twentieth of it rather than turning the fit inside out.
  OrbitCamera huge;
  huge.viewWidth = 300, huge.viewHeight = 300;
  OrbitCamera twentieth = huge;
  fitCameraToBox(huge, box, 300, 300, 1000);
  fitCameraToBox(twentieth, box, 300, 300, 300 * 0.95 / 2);  // a twentieth left on each axis
  EXPECT_GT(huge.distance, 0);
  EXPECT_NEAR(huge.distance, twentieth.distance, huge.distance * 1e-9);
  // Nothing changes for an empty box or a view under a pixel.
  struct Case {
    Bounds3 box;
    double w, h;
  } none[] = {{Bounds3{}, 400, 300}, {box, 0.5, 300}, {box, 400, 0}};
  for (const Case& k : none) {
    OrbitCamera c;
    fitCameraToBox(c, k.box, k.w, k.h, 10);
    EXPECT_EQ(c.distance, 300);
    EXPECT_EQ(c.target, (Vec3{0, 0, 0}));
  }
  // A point-sized box still leaves the eye a millimetre away.
  OrbitCamera pt;
  fitCameraToBox(pt, Bounds3{{5, 5, 5}, {5, 5, 5}}, 400, 300, 10);
  EXPECT_EQ(pt.distance, 1);
  EXPECT_EQ(pt.target, (Vec3{5, 5, 5}));
  // The sphere fit: centre and half diagonal over sin(fov / 2), 5 % wider.
  OrbitCamera s;
  fitCameraToBoxSphere(s, box);
  EXPECT_EQ(s.target, (Vec3{50, 25, 5}));
  EXPECT_NEAR(s.distance, std::sqrt(100.0 * 100 + 50 * 50 + 10 * 10) / 2 / std::sin(s.fov / 2) * 1.05, 1e-9);
  OrbitCamera e;
  fitCameraToBoxSphere(e, Bounds3{});
  EXPECT_EQ(e.distance, 300);
}

TEST(Camera, RayAtZ) {
  EXPECT_EQ(rayAtZ({1, 2, 10}, {0, 0.6, -0.8}, 2), (Vec3{1, 2 + 6, 2}));
  EXPECT_EQ(rayAtZ({1, 2, 10}, {1, 0, 0}, 2), (Vec3{1, 2, 2}));  // level ray: straight down
}

}  // namespace
}  // namespace mirsel
