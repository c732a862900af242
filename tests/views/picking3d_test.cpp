// Picking in the 3D view: points on the stock top against GLM's unprojected rays, the grid rule,
// rays along the stock top, the model under the pointer against a numpy ray cast of the model's
// composite, the design object and picture under the pointer, and the stock-top projector's view
// of points behind the eye and of segments through the near plane.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "codecs/bitmap.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "relief/relief.h"
#include "scene3d_fixture.h"
#include "support/testsupport.h"
#include "views/picking3d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace picking3d_test {
namespace {

namespace ts = testsupport;
using Picking3D = viewtest::Scene3DFixture;

// The GLM ray through a view pixel meeting the plane z, from the camera's own definition.
bool glmPlanePoint(const OrbitCamera& c, double x, double y, double z, Vec2& out) {
  const glm::dvec3 target(c.target.x, c.target.y, c.target.z);
  const glm::dvec3 eye = target + c.distance * glm::dvec3(std::cos(c.pitch) * std::sin(c.yaw),
                                                          -std::cos(c.pitch) * std::cos(c.yaw), std::sin(c.pitch));
  const glm::dmat4 view = glm::lookAt(eye, target, glm::dvec3(0, 0, 1));
  const double farZ = 20 * c.distance + 1000;
  glm::dmat4 proj;
  if (c.ortho) {
    const double hh = std::tan(c.fov / 2) * c.distance, hw = c.aspect * hh;
    proj = glm::ortho(-hw, hw, -hh, hh, -farZ, farZ);
  } else {
    proj = glm::perspective(c.fov, c.aspect, std::max(c.distance * 0.01, 0.1), farZ);
  }
  const glm::dvec4 viewport(0, 0, c.viewWidth, c.viewHeight);
  const glm::dvec3 n = glm::unProject(glm::dvec3(x, c.viewHeight - y, 0), view, proj, viewport);
  const glm::dvec3 f = glm::unProject(glm::dvec3(x, c.viewHeight - y, 1), view, proj, viewport);
  const glm::dvec3 d = glm::normalize(f - n);
  if (std::fabs(d.z) < 1e-6) return false;
  const double t = (z - n.z) / d.z;
  out = {n.x + d.x * t, n.y + d.y * t};
  return true;
}

TEST_F(Picking3D, StockTopPointsEqualGlmRays) {
  doc().job.thickness = 12;
  const double top = jobStockTopZ(doc().job);
  const Rect rect{30, 20, 800, 600};
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> u(0, 1);
  int compared = 0;
  for (int i = 0; i < 300; ++i) {
    OrbitCamera c = posed({u(rng) * 100, u(rng) * 50, top + u(rng) * 10 - 5}, 20 + u(rng) * 800,
                          (u(rng) * 2 - 1) * 3.14, (u(rng) * 2 - 1) * 1.5);
    c.ortho = u(rng) < 0.3;
    pose(c);
    const double x = u(rng) * 800, y = u(rng) * 600;
    Vec2 want;
    if (!glmPlanePoint(c, x, y, top, want)) continue;
    // Points far out along a grazing ray carry the plane's cancellation; the picks that matter
    // lie within a few view sizes.
    if (std::hypot(want.x - c.target.x, want.y - c.target.y) > 50 * c.distance) continue;
    ++compared;
    const PlanePick got = pointOnStockTop(app, x, y);
    ASSERT_TRUE(got.ok) << i;
    const double tol = 1e-7 * (c.distance + std::hypot(want.x, want.y));
    EXPECT_NEAR(got.point.x, want.x, tol) << i;
    EXPECT_NEAR(got.point.y, want.y, tol) << i;
    const PlanePick inView = pointOnStockTopInView(app, rect, x + rect.x, y + rect.y);
    ASSERT_TRUE(inView.ok);
    EXPECT_NEAR(inView.point.x, want.x, tol) << i;
    EXPECT_NEAR(inView.point.y, want.y, tol) << i;
  }
  EXPECT_GT(compared, 200);
}

TEST_F(Picking3D, GridRoundingOfTheStockTopPoint) {
  struct Case {
    const char* name;
    bool snapGrid;
    double spacing;
    Vec2 at;    // where the ray through the view's centre meets the stock top
    Vec2 want;  // what the pick returns
  };
  const Case cases[] = {
      {"5 mm grid, halves away from zero", true, 5, {12.5, -7.5}, {15, -10}},
      {"5 mm grid, below the half", true, 5, {12.4, -7.4}, {10, -5}},
      {"spacing 0 rounds nothing", true, 0, {12.5, -7.5}, {12.5, -7.5}},
      {"grid snapping off", false, 5, {12.5, -7.5}, {12.5, -7.5}},
      {"a negative spacing rounds nothing", true, -5, {3.3, 4.4}, {3.3, 4.4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.settings.snapGrid = c.snapGrid;
    app.settings.gridSpacing = c.spacing;
    OrbitCamera cam = topView({c.at.x, c.at.y, 0}, 150);
    cam.ortho = true;
    pose(cam);
    const PlanePick p = pointOnStockTop(app, 400, 300);
    ASSERT_TRUE(p.ok);
    EXPECT_NEAR(p.point.x, c.want.x, 1e-9);
    EXPECT_NEAR(p.point.y, c.want.y, 1e-9);
  }
}

TEST_F(Picking3D, RaysAlongTheStockTopGiveNoPoint) {
  const double top = jobStockTopZ(doc().job);
  pose(posed({50, 25, top}, 200, 0.3, 0));
  addPath(pathFromPoints({{0, 0}, {100, 0}}, false));
  EXPECT_FALSE(pointOnStockTop(app, 400, 300).ok);
  EXPECT_FALSE(pointOnStockTopInView(app, {10, 10, 800, 600}, 410, 310).ok);
  EXPECT_FALSE(snapOnStockTop(app, 400, 300).hit);
  EXPECT_EQ(objectUnderPointer(app, 400, 300), nullptr);
  EXPECT_FALSE(pointOnModel(app, {0, 0, 800, 600}, 400, 300).ok);
  // Off the centre row the rays leave the plane and meet it again.
  EXPECT_TRUE(pointOnStockTop(app, 400, 500).ok);
  // Without a renderer there is no camera to pick through.
  app.renderer3d.reset();
  EXPECT_FALSE(pointOnStockTop(app, 400, 500).ok);
}

// A bump and a ridge on a 100 x 50 mm model of 1 mm cells.
ReliefPtr bumpyRelief() {
  ReliefPtr relief = newRelief(100, 50, 0, 0, 100);
  ComponentPtr c = newComponent(*relief, "bump", "test");
  c->field = newHeightGrid(relief->width, relief->height, 0, 0, relief->cell, 0);
  for (int32_t j = 0; j < relief->height; ++j)
    for (int32_t i = 0; i < relief->width; ++i) {
      const double x = (i + 0.5) * relief->cell, y = (j + 0.5) * relief->cell;
      const double bump = 9 * std::exp(-((x - 40) * (x - 40) + (y - 25) * (y - 25)) / 120);
      const double ridge = 4 * std::exp(-(x - 75) * (x - 75) / 20);
      c->field->data[size_t(j) * relief->width + i] = float(bump + ridge);
    }
  addComponent(*relief, c, false);
  updateComposite(*relief);
  return relief;
}

TEST_F(Picking3D, PointOnModelEqualsNumpyRayCastOfTheComposite) {
  ReliefPtr relief = bumpyRelief();
  const double zOffset = -6.5;
  actionsOf(app).activeRelief = relief;
  scene3DSources(app).modelTerrain = [&](AppContext&) { return ModelTerrain{true, zOffset}; };
  const Rect rect{50, 40, 800, 600};
  struct Pick {
    OrbitCamera camera;
    double x, y;  // view pixels
  };
  std::vector<Pick> picks;
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < 40; ++i) {
    OrbitCamera c = posed({30 + 40 * u(rng), 10 + 30 * u(rng), 0}, 60 + 100 * u(rng), (u(rng) * 2 - 1) * 3,
                          0.25 + 1.3 * u(rng));
    c.ortho = i % 4 == 3;
    picks.push_back({c, 250 + 300 * u(rng), 200 + 200 * u(rng)});
  }
  // Straight down onto the bump's top, and a pixel beyond the model that meets only its base plane.
  picks.push_back({topView({40, 25, 0}, 100), 400, 300});
  picks.push_back({topView({140, 25, 0}, 100), 400, 300});

  const HeightGrid& g = *relief->composite;
  std::ostringstream q;
  q.precision(17);
  q << g.w << " " << g.h << " " << g.ox << " " << g.oy << " " << g.cell << " " << zOffset << "\n";
  for (float v : g.data) q << double(v) << " ";
  q << "\n";
  for (const Pick& p : picks) {
    const PickRay ray = pickRay(p.camera, p.x, p.y);
    ASSERT_TRUE(ray.ok);
    q << ray.origin.x << " " << ray.origin.y << " " << ray.origin.z << " " << ray.direction.x << " "
      << ray.direction.y << " " << ray.direction.z << "\n";
  }
  const std::string question = ts::freshScratchPath("modelray.txt"), answer = ts::freshScratchPath("modelray.out");
  ASSERT_TRUE(ts::writeFile(question, q.str()));
  std::string log;
  ASSERT_EQ(ts::runTool({"/usr/bin/python3", MIRSEL_SOURCE_DIR "/tests/views/modelray_oracle.py", question, answer},
                        log),
            0)
      << log;
  std::istringstream in(ts::readFile(answer));
  std::remove(question.c_str());
  std::remove(answer.c_str());
  int hits = 0, misses = 0;
  for (size_t i = 0; i < picks.size(); ++i) {
    SCOPED_TRACE("pick " + std::to_string(i));
    std::string word;
    ASSERT_TRUE(in >> word);
    pose(picks[i].camera);
    const PlanePick got = pointOnModel(app, rect, picks[i].x + rect.x, picks[i].y + rect.y);
    ASSERT_TRUE(got.ok);
    if (word == "hit") {
      ++hits;
      double x, y, z;
      in >> x >> y >> z;
      EXPECT_NEAR(got.point.x, x, 1e-5);
      EXPECT_NEAR(got.point.y, y, 1e-5);
    } else {
      // The ray misses the model: the model's base plane at the terrain's height.
      ++misses;
      Vec2 want;
      ASSERT_TRUE(glmPlanePoint(picks[i].camera, picks[i].x, picks[i].y, zOffset, want));
      EXPECT_NEAR(got.point.x, want.x, 1e-6);
      EXPECT_NEAR(got.point.y, want.y, 1e-6);
    }
  }
  EXPECT_GT(hits, 30);
  EXPECT_GE(misses, 1);
  // Straight down onto the bump: the hit lies on the bump, not on the stock top under it.
  pose(topView({40, 25, 0}, 100));
  const PlanePick down = pointOnModel(app, {0, 0, 800, 600}, 400, 300);
  ASSERT_TRUE(down.ok);
  EXPECT_NEAR(down.point.x, 40, 1e-6);
  EXPECT_NEAR(down.point.y, 25, 1e-6);
  // Seen at a slant the model's top stands in front of where the ray meets the stock top.
  pose(posed({40, 25, 0}, 150, 0, 0.5));
  const PlanePick slant = pointOnModel(app, {0, 0, 800, 600}, 400, 300);
  const PlanePick onTop = pointOnStockTop(app, 400, 300);
  ASSERT_TRUE(slant.ok && onTop.ok);
  EXPECT_LT(slant.point.y, onTop.point.y - 1);
}

DocObject addBitmap(DocumentData& doc, Vec2 origin, Vec2 size) {
  auto o = std::make_shared<DocObjectData>();
  o->kind = ObjKind::bitmap;
  o->bitmap = std::make_shared<BitmapData>();
  o->bitmap->width = o->bitmap->height = 2;
  o->bitmap->pixels.assign(16, 200);
  o->bitmapOrigin = origin;
  o->bitmapSize = size;
  o->id = newId(doc);
  doc.objects.push_back(o);
  return o;
}

TEST_F(Picking3D, ObjectsAndPicturesUnderThePointer) {
  pose(topView({50, 25, jobStockTopZ(doc().job)}, 120));
  const DocObject lower = addBitmap(doc(), {10, 10}, {40, 30});
  const DocObject upper = addBitmap(doc(), {30, 20}, {40, 20});
  const Vec2 overBoth = projectToScreen(camera(), {40, 25, jobStockTopZ(doc().job)});
  // Only pictures under the pointer: the object pick finds nothing.
  EXPECT_EQ(objectUnderPointer(app, overBoth.x, overBoth.y), nullptr);
  struct Case {
    const char* name;
    Vec2 at;
    DocObject want;
  };
  const Case cases[] = {
      {"two overlap: the one drawn last", {40, 25}, upper},
      {"only the lower one", {15, 15}, lower},
      {"on the lower one's edge", {10, 40}, lower},
      {"beside both", {80, 45}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bitmapUnderPoint(app, c.at.x, c.at.y), c.want);
  }
  // Hidden layer and other side drop out; a picture without pixels is not a picture to pick.
  upper->bitmap->pixels.clear();
  EXPECT_EQ(bitmapUnderPoint(app, 40, 25), lower);
  doc().job.doubleSided = true;
  lower->side = 1;
  EXPECT_EQ(bitmapUnderPoint(app, 40, 25), nullptr);
  lower->side = 0;
  app.settings.showImages3D = false;
  EXPECT_EQ(bitmapUnderPoint(app, 40, 25), nullptr);
  app.settings.showImages3D = true;
  const Layer hidden = addLayer(doc(), "hidden");
  hidden->visible = false;
  lower->layer = hidden->id;
  EXPECT_EQ(bitmapUnderPoint(app, 40, 25), nullptr);

  // A vector beside the pictures is found within 6 px and not beyond.
  const DocObject line = addPath(pathFromPoints({{60, 45}, {90, 45}}, false));
  const double k = 600 / (2 * std::tan(camera().fov / 2) * 120);  // px per mm at the stock top
  const Vec2 near = projectToScreen(camera(), {75, 45 + 5 / k, jobStockTopZ(doc().job)});
  const Vec2 far = projectToScreen(camera(), {75, 45 + 7 / k, jobStockTopZ(doc().job)});
  EXPECT_EQ(objectUnderPointer(app, near.x, near.y), line);
  EXPECT_EQ(objectUnderPointer(app, far.x, far.y), nullptr);
}

TEST_F(Picking3D, StockTopProjectorHidesWhatIsBehindAndCutsAtTheNearPlane) {
  doc().job.thickness = 10;
  const double top = jobStockTopZ(doc().job);
  // Low over the stock looking along +y: points at y below the eye lie behind it.
  pose(posed({50, 25, top + 2}, 60, 0, 0.05));
  const Rect rect{100, 50, 800, 600};
  ViewProjector view = stockTopView(app, rect);
  const Vec3 eye = cameraEye(camera());
  ASSERT_LT(eye.y, 0);
  EXPECT_TRUE(pointVisible(view, 50, 25));
  EXPECT_FALSE(pointVisible(view, 50, eye.y - 10));
  const Vec2 s = view.project(50, 25);
  const Vec2 want = projectToScreen(camera(), {50, 25, top});
  EXPECT_DOUBLE_EQ(s.x, want.x + rect.x);
  EXPECT_DOUBLE_EQ(s.y, want.y + rect.y);
  // A segment from in front of the eye to behind it: cut where the camera cuts it.
  const ScreenSegment cut = projectSegment(view, 50, 25, 50, eye.y - 10);
  const ScreenSegment ref = projectSegment(camera(), Vec3{50, 25, top}, Vec3{50, eye.y - 10, top});
  ASSERT_TRUE(cut.ok && ref.ok);
  EXPECT_DOUBLE_EQ(cut.a.x, ref.a.x + rect.x);
  EXPECT_DOUBLE_EQ(cut.b.y, ref.b.y + rect.y);
  EXPECT_TRUE(std::isfinite(cut.b.x) && std::isfinite(cut.b.y));
  // Wholly behind: nothing.
  EXPECT_FALSE(projectSegment(view, 40, eye.y - 5, 60, eye.y - 20).ok);
  // The projector keeps the camera it was made with; the closure of the drawing tools follows
  // the camera of the moment.
  const auto onTop = projectOnStockTop(app, rect);
  camera().target.x += 10;
  const Vec2 again = view.project(50, 25);
  EXPECT_DOUBLE_EQ(again.x, s.x);
  EXPECT_NE(onTop(50, 25).x, s.x);
  EXPECT_EQ(onTop(50, eye.y - 10).x, std::numeric_limits<double>::infinity());
  // The scale is the pixels per millimetre at the stock's centre, never below 1e-6.
  EXPECT_GT(view.scale, 1);
  releaseViewProjector(view);
  EXPECT_FALSE(bool(view.project));
}

TEST_F(Picking3D, AxisOffsetsTurnWithTheCamera) {
  struct Case {
    const char* name;
    OrbitCamera camera;
    Vec3 axis;
    Vec2 want;
  };
  const Case cases[] = {
      {"top: x right", topView({0, 0, 0}, 100), {1, 0, 0}, {26, 0}},
      {"top: y up", topView({0, 0, 0}, 100), {0, 1, 0}, {0, -26}},
      {"top: z a point", topView({0, 0, 0}, 100), {0, 0, 1}, {0, 0}},
      {"front: z up", posed({0, 0, 0}, 100, 0, 0), {0, 0, 1}, {0, -26}},
      {"front: y a point", posed({0, 0, 0}, 100, 0, 0), {0, 1, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec2 d = axisScreenOffset(c.axis, c.camera);
    EXPECT_NEAR(d.x, c.want.x, 1e-5);
    EXPECT_NEAR(d.y, c.want.y, 1e-5);
  }
}

}  // namespace
}  // namespace picking3d_test
}  // namespace mirsel
