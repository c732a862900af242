// The view cube's table, picking, animation, labels and drawing, over the recording GPU backend.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "support/ui_fixture.h"
#include "ui/canvas.h"
#include "views/camera.h"
#include "views/navigation3d.h"
#include "views/renderer3d.h"
#include "views/viewclock.h"
#include "views/viewcube.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// Checks the cube's region table, its picking and hover, and the camera turns it starts, against a
// camera and a clock that the tests set by hand. Picking is tested by projecting table polygons
// through the current camera and handing the resulting screen points back to pickViewCube. Turns
// are tested by calling startViewAnimation, moving cubeNow forward and calling animateView, which
// changes the camera. The clock, the running animation and the depth source live outside the
// fixture's AppContext, so tests have to put them back.
constexpr double kCubePi = 3.14159265358979323846;
// This is pi / 2 less 0.001, so the views from straight above and below stop just short of the
// vertical.
constexpr double kCubePole = 1.5697963267948966;

// A full turn takes 350'000'000 units of this clock. Time stands still until a test adds to it, so
// an animation can be stopped at an exact fraction.
int64_t cubeNow = 0;
int64_t cubeClock() { return cubeNow; }

class ViewCube : public uitest::UiFixture {
 protected:
  // The base set-up comes first, before its ui and canvas are handed to the context.
  void SetUp() override {
    UiFixture::SetUp();
    app.document = makeDocument();
    app.document->job.width = 100;
    app.document->job.height = 50;
    // A new renderer for each test gives each one the default camera.
    app.renderer3d = std::make_shared<Renderer3D>();
    app.ui = ui;
    app.canvas = canvas;
    setViewSize(*app.renderer3d, 800, 600);
    setViewClock(cubeClock);
    cubeNow = 1'000'000'000;
    // A turn started by an earlier test could still be active and would move this test's camera.
    stopViewAnimation();
  }
  // The test clock is removed before the next test, which may rely on the usual one.
  void TearDown() override {
    setViewClock(nullptr);
    stopViewAnimation();
    UiFixture::TearDown();
  }
  OrbitCamera& camera() { return app.renderer3d->camera; }
  // The screen point of a region's centre.
  Vec2 regionCentre(int index) {
    const ViewCubeRegion& r = viewCubeRegions()[size_t(index)];
    // The mean of the corners lies inside a convex polygon, so the point belongs to this region
    // and not to a neighbour.
    Vec3 sum{0, 0, 0};
    for (const Vec3& v : r.polygon) sum = sum + v;
    return project(sum / double(r.polygon.size()));
  }
  // Rebuilds the placement that the cube is drawn with: the middle of its square and a quarter of
  // the side as pixels per cube unit, 37.5 for a side of 150. It reads the camera at the time of
  // the call, so the angles have to be set beforehand.
  Vec2 project(Vec3 p) {
    ViewCubeDraw draw;
    const Rect sq = viewCubeRect(app, view);
    draw.centre = {sq.x + sq.w / 2, sq.y + sq.h / 2};
    draw.scale = sq.w / 4;
    const CameraBasis b = cameraBasis(camera());
    draw.right = b.right;
    draw.up = b.up;
    draw.forward = b.forward;
    return projectCubePoint(draw, p);
  }
  static int indexOf(int x, int y, int z) {
    const auto& t = viewCubeRegions();
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i].dir[0] == x && t[i].dir[1] == y && t[i].dir[2] == z) return int(i);
    // No region has the direction (0, 0, 0). The callers cast the index to size_t, so they must
    // pass a direction that is in the table.
    return -1;
  }
  AppContext app;
  Rect view{0, 0, 800, 600};
};

// The order counts x slowest and z fastest, 9(x+1) + 3(y+1) + (z+1), with the centre left out and
// the later entries moved down by one. So (-1, 0, 0) gives 0 + 3 + 1 = 4, and (0, 0, 1) gives 9 +
// 3 + 2 = 14, less one, 13.
TEST_F(ViewCube, TableOrderAndPolygons) {
  const auto& t = viewCubeRegions();
  ASSERT_EQ(t.size(), 26u);
  struct Case {
    int index, x, y, z;
    // A cube corner is cut to a triangle, while faces and edges have four corners.
    size_t corners;
  } cases[] = {{0, -1, -1, -1, 3}, {4, -1, 0, 0, 4}, {12, 0, 0, -1, 4}, {13, 0, 0, 1, 4}, {1, -1, -1, 0, 4},
               {25, 1, 1, 1, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(t[size_t(c.index)].dir[0], c.x) << c.index;
    EXPECT_EQ(t[size_t(c.index)].dir[1], c.y) << c.index;
    EXPECT_EQ(t[size_t(c.index)].dir[2], c.z) << c.index;
    EXPECT_EQ(t[size_t(c.index)].polygon.size(), c.corners) << c.index;
  }
  // Every polygon lies in its plane and turns counter-clockwise seen from outside.
  for (const ViewCubeRegion& r : t) {
    const Vec3 n = Vec3{r.dir[0], r.dir[1], r.dir[2]} / length(Vec3{r.dir[0], r.dir[1], r.dir[2]});
    const size_t k = r.polygon.size();
    for (size_t i = 0; i < k; ++i) {
      // The indices wrap round, so the turns at the last corner and the first are tested too.
      const Vec3 a = r.polygon[i], b = r.polygon[(i + 1) % k], c = r.polygon[(i + 2) % k];
      // The cross product of two successive edges points along the outward direction just when the
      // polygon turns counter-clockwise there.
      EXPECT_GT(dot(cross(b - a, c - b), n), 1e-6);
      EXPECT_NEAR(dot(a, n), dot(r.polygon[0], n), 1e-9);
    }
  }
}

// Yaw is 0 looking from the front, -y, and grows towards +x. The back gives +pi and not -pi, and a
// zero direction gives yaw 0 at the lower pole instead of failing.
TEST_F(ViewCube, DirectionsToCameraAngles) {
  // The direction (1, -1, 1) rises 1 over a length of sqrt(3), which gives this pitch.
  const double corner = std::asin(1 / std::sqrt(3.0));
  struct Case {
    Vec3 d;
    double yaw, pitch;
  } cases[] = {{{0, -1, 0}, 0, 0},       {{1, 0, 0}, kCubePi / 2, 0},  {{0, 1, 0}, kCubePi, 0},
               {{-1, 0, 0}, -kCubePi / 2, 0}, {{0, 0, 1}, 0, kCubePole},   {{0, 0, -1}, 0, -kCubePole},
               {{1, -1, 1}, kCubePi / 4, corner}, {{0, 0, 0}, 0, -kCubePole}};
  for (const Case& c : cases) {
    const auto [yaw, pitch] = directionToYawPitch(c.d);
    EXPECT_NEAR(yaw, c.yaw, 1e-12) << c.d.x << c.d.y << c.d.z;
    EXPECT_NEAR(pitch, c.pitch, 1e-12) << c.d.x << c.d.y << c.d.z;
    // The poles are left out because their pitch is held 0.001 short, so the eye is not exactly on
    // the direction: cos(0.001) differs from 1 by about 5e-7, far more than 1e-12. This also skips
    // the zero vector, whose length cannot be divided by.
    if (c.pitch != kCubePole && c.pitch != -kCubePole) {
      // The eye at those angles lies along the direction.
      OrbitCamera cam;
      cam.yaw = yaw;
      cam.pitch = pitch;
      const Vec3 eye = cameraEye(cam) - cam.target;
      EXPECT_NEAR(dot(eye / length(eye), c.d / length(c.d)), 1.0, 1e-12);
    }
  }
}

// The side shrinks with the view but does not go under 48 times the interface scale: 150 x 150
// gives 48, and 400 x 100 at scale 2 gives 96.
TEST_F(ViewCube, SquareFollowsTheViewSize) {
  struct Case {
    double w, h, scale, side;
  } cases[] = {{800, 600, 1, 150}, {800, 280, 1, 75}, {150, 150, 1, 48}, {1600, 1200, 2, 300}, {400, 100, 2, 96}};
  for (const Case& c : cases) {
    ui->scale = c.scale;
    const Rect sq = viewCubeRect(app, {10, 20, c.w, c.h});
    EXPECT_NEAR(sq.w, c.side, 1e-9) << c.w << "x" << c.h;
    // The square sits in the top right corner with a margin of 8 times the scale. For 800 x 600 at
    // scale 1, x = 10 + 800 - 150 - 8 = 652; the view's own offset of 10, 20 is carried along.
    EXPECT_NEAR(sq.x, 10 + c.w - c.side - 8 * c.scale, 1e-9);
    EXPECT_NEAR(sq.y, 20 + 8 * c.scale, 1e-9);
    EXPECT_NEAR(viewCubeScale(app, {10, 20, c.w, c.h}), c.side / 4, 1e-9);
  }
}

// Points on a side or a corner count as inside.
TEST_F(ViewCube, ConvexPolygonTest) {
  const std::vector<Vec2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  struct Case {
    double x, y;
    bool inside;
  } cases[] = {{5, 5, true}, {0, 5, true}, {10, 10, true}, {10.001, 5, false}, {-1, -1, false}, {5, 10.5, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(insideConvexPolygon(square, c.x, c.y), c.inside) << c.x << "," << c.y;
    // The answer must not depend on which way round the corners are listed.
    std::vector<Vec2> reversed(square.rbegin(), square.rend());
    EXPECT_EQ(insideConvexPolygon(reversed, c.x, c.y), c.inside) << c.x << "," << c.y;
  }
}

TEST_F(ViewCube, FrontViewShowsNineRegions) {
  camera().yaw = 0;
  camera().pitch = 0;
  const Rect sq = viewCubeRect(app, view);
  std::set<int> seen;
  // Probes the square pixel by pixel, so a region is found if it covers at least one probed point.
  for (double x = sq.x; x < sq.x + sq.w; x += 1)
    for (double y = sq.y; y < sq.y + sq.h; y += 1) {
      const int i = pickViewCube(app, view, x, y);
      if (i >= 0) seen.insert(i);
    }
  // From the front, the regions facing the viewer are those with y = -1, three columns by three
  // rows.
  EXPECT_EQ(seen.size(), 9u);
  EXPECT_TRUE(seen.count(indexOf(0, -1, 0)));
  EXPECT_FALSE(seen.count(indexOf(0, 0, 1)));  // edge-on
  // Outside the square nothing is picked, even where a ring might be.
  EXPECT_EQ(pickViewCube(app, view, sq.x - 1, sq.y + sq.h / 2), -1);
  // The right edge itself is already outside, so the square is half open.
  EXPECT_EQ(pickViewCube(app, view, sq.x + sq.w, sq.y + sq.h / 2), -1);
}

// A point on a border belongs to two polygons, and the region with the lower table index has to
// win. Changing the table's order therefore changes what is picked there.
TEST_F(ViewCube, BorderPointsPickTheEarlierRegion) {
  const double views[][2] = {{-0.61, 0.61}, {0.3, 0.2}, {2.5, -0.4}, {-2.0, 1.1}};
  // Counted so that the test cannot pass by finding no borders at all.
  int shared = 0;
  for (const auto& v : views) {
    camera().yaw = v[0];
    camera().pitch = v[1];
    const CameraBasis b = cameraBasis(camera());
    const auto& t = viewCubeRegions();
    for (size_t i = 0; i < t.size(); ++i) {
      for (size_t j = i + 1; j < t.size(); ++j) {
        auto faces = [&](const ViewCubeRegion& r) {
          const Vec3 n{r.dir[0], r.dir[1], r.dir[2]};
          // A region faces the viewer when its direction runs against the view direction; the
          // small margin drops those seen edge-on.
          return dot(n / length(n), b.forward) < -0.001;
        };
        if (!faces(t[i]) || !faces(t[j])) continue;
        std::vector<Vec3> common;
        for (const Vec3& p : t[i].polygon)
          for (const Vec3& q : t[j].polygon)
            if (length(p - q) < 1e-9) common.push_back(p);
        // Two shared corners mean a common side; a single one means that the regions merely touch
        // at a point.
        if (common.size() != 2) continue;
        const Vec2 m = project((common[0] + common[1]) * 0.5);
        EXPECT_EQ(pickViewCube(app, view, m.x, m.y), int(i)) << i << " " << j;
        ++shared;
      }
    }
  }
  EXPECT_GT(shared, 20);
}

TEST_F(ViewCube, ClickTurnsTheShorterWay) {
  struct Case {
    const char* name;
    Vec3 dir;
    double fromYaw, targetYaw, endYaw;
  } cases[] = {
      {"top from yaw 3", {0, 0, 1}, 3.0, 0.0, 0.0},
      {"back from yaw -3", {0, 1, 0}, -3.0, -kCubePi, -kCubePi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera().yaw = c.fromYaw;
    camera().pitch = 0.3;
    const auto [yaw, pitch] = directionToYawPitch(c.dir);
    // With an empty fit the animation changes the angles without heading for a fitted distance.
    startViewAnimation(app, yaw, pitch, {});
    EXPECT_NEAR(viewAnimation().targetYaw, c.targetYaw, 1e-12);
    cubeNow += 175'000'000;  // half-way in time: e = 0.5
    animateView(app);
    EXPECT_NEAR(camera().yaw, (c.fromYaw + c.targetYaw) / 2, 1e-9);
    EXPECT_TRUE(viewAnimation().active);
    // The two halves add up to exactly the full duration, and reaching it ends the animation.
    cubeNow += 175'000'000;
    animateView(app);
    EXPECT_FALSE(viewAnimation().active);
    // The final yaw stays at -pi and is not brought back to pi.
    EXPECT_NEAR(camera().yaw, c.endYaw, 1e-12);
    EXPECT_NEAR(camera().pitch, pitch, 1e-12);
  }
}

// The camera's target is off the stock centre, and its offset along the view's right and up axes
// has to stay the same while those axes turn, so the stock keeps its place on the screen.
TEST_F(ViewCube, TurnKeepsTheTargetAboutTheStockCentre) {
  camera().target = stockCentre(app) + Vec3{10, -5, 3};
  const Vec3 pivot = stockCentre(app);
  const CameraBasis b0 = cameraBasis(camera());
  const Vec3 off0 = camera().target - pivot;
  const double r0 = dot(off0, b0.right), u0 = dot(off0, b0.up);
  startViewAnimation(app, 1.0, 0.2, {});
  // Less than a third of the turn, so the rule is tested on the way and not just at the end.
  cubeNow += 100'000'000;
  animateView(app);
  const CameraBasis b1 = cameraBasis(camera());
  const Vec3 off1 = camera().target - pivot;
  EXPECT_NEAR(dot(off1, b1.right), r0, 1e-9);
  EXPECT_NEAR(dot(off1, b1.up), u0, 1e-9);
}

TEST_F(ViewCube, DoubleClickBlendsToTheFit) {
  camera().distance = 400;
  camera().target = {0, 0, 0};
  const Vec3 fitTarget{50, 25, -3};
  // The fit writes its goal into the camera it is given; the animation then blends towards that
  // goal.
  const CameraFit fit = [&](OrbitCamera& c) {
    c.distance = 100;
    c.target = fitTarget;
  };
  startViewAnimation(app, 0.5, 0.4, fit);
  EXPECT_TRUE(viewAnimation().fitting);
  cubeNow += 175'000'000;
  animateView(app);
  // Blending by ratio gives sqrt(400 * 100) = 200, where a plain average would give 250.
  EXPECT_NEAR(camera().distance, 200, 1e-9);  // the geometric mean of 400 and 100
  cubeNow += 1'000'000'000;
  animateView(app);
  // Time far past the end lands on the fitted values exactly, without overshoot or rounding, hence
  // EXPECT_EQ.
  EXPECT_EQ(camera().distance, 100);
  EXPECT_EQ(camera().target.x, fitTarget.x);
  EXPECT_EQ(camera().target.z, fitTarget.z);
}

TEST_F(ViewCube, SecondClickRestartsFromTheHalfTurnedAngles) {
  camera().yaw = 0;
  startViewAnimation(app, 1.0, camera().pitch, {});
  cubeNow += 175'000'000;
  animateView(app);
  const double half = camera().yaw;
  startViewAnimation(app, -1.0, camera().pitch, {});
  // The new turn begins at the angle reached, about 0.5, so the camera does not jump.
  EXPECT_EQ(viewAnimation().startYaw, half);
  stopViewAnimation();
  cubeNow += 175'000'000;
  animateView(app);
  EXPECT_EQ(camera().yaw, half);  // stopped: the camera stays
}

// On side 1 of a double-sided job, a horizontal flip reverses x and z, so (-1, 0, 0) reads RIGHT
// and (0, 0, 1) reads BOTTOM. The other flip reverses y and z, so the front reads BACK and the
// left stays LEFT. Side 0 and single-sided jobs keep the direction as it is.
TEST_F(ViewCube, LabelsOfEachSide) {
  struct Case {
    bool doubleSided, flipH;
    int side;
    std::array<double, 3> d;
    const char* label;
  } cases[] = {
      {true, true, 1, {-1, 0, 0}, "RIGHT"}, {true, true, 1, {0, 0, 1}, "BOTTOM"}, {true, true, 1, {0, -1, 0}, "FRONT"},
      {true, false, 1, {0, -1, 0}, "BACK"}, {true, false, 1, {-1, 0, 0}, "LEFT"}, {true, false, 0, {0, 0, 1}, "TOP"},
      {false, true, 1, {-1, 0, 0}, "LEFT"}, {false, false, 1, {0, 0, -1}, "BOTTOM"},
  };
  for (const Case& c : cases) {
    app.document->job.doubleSided = c.doubleSided;
    app.document->job.flipHorizontal = c.flipH;
    EXPECT_EQ(faceLabel(flipForSide(app, c.d, c.side)), c.label)
        << c.doubleSided << c.flipH << c.side << " " << c.d[0] << c.d[1] << c.d[2];
  }
  // A name puts the vertical part first, then front or back, then left or right, leaves out the
  // zero parts and capitalises the first word.
  struct Name {
    std::array<double, 3> d;
    const char* name;
  } names[] = {{{-1, -1, 1}, "Top front left"}, {{1, 1, 0}, "Back right"}, {{0, 0, -1}, "Bottom"}, {{1, 0, 0}, "Right"}};
  for (const Name& n : names) EXPECT_EQ(regionName(n.d), n.name);
}

TEST_F(ViewCube, HoverHighlightsAndTellsTheDirection) {
  const int corner = indexOf(-1, -1, 1);  // faces the default camera
  frame({}, [&] {});
  const Vec2 p = regionCentre(corner);
  ui->pointerX = p.x;
  ui->pointerY = p.y;
  // If the pick were another region, the text and colour checks below would say nothing about this
  // corner.
  ASSERT_EQ(pickViewCube(app, view, p.x, p.y), corner);
  EXPECT_TRUE(viewCubeHovered(app, view, p.x, p.y));
  beginCanvas(*canvas, 800, 600);
  drawViewCube(app, view, true, 0);
  EXPECT_EQ(ui->hoverText, "Look from the top front left (drag to orbit)");
  EXPECT_EQ(ui->cursor, CursorKind::hand);
  bool accentHover = false;
  // Looks for an opaque vertex in the hover colour; the margin of 1 allows for rounding the
  // theme's colour to bytes.
  for (const CanvasVertex& v : canvas->vertices)
    accentHover = accentHover || (std::abs(v.r - ui->theme.accentHover.r * 255) <= 1 &&
                                  std::abs(v.g - ui->theme.accentHover.g * 255) <= 1 &&
                                  std::abs(v.b - ui->theme.accentHover.b * 255) <= 1 && v.a >= 254);
  EXPECT_TRUE(accentHover);
  // The bottom side of a double-sided job names the physical faces.
  app.document->job.doubleSided = true;
  drawViewCube(app, view, true, 1);
  // With the job's flip setting, (-1, -1, 1) becomes (-1, 1, -1): top turns to bottom, front to
  // back, and left stays.
  EXPECT_EQ(ui->hoverText, "Look from the bottom back left (drag to orbit)");
}

// The cube needs 56 pixels each way at scale 1, its least side of 48 and the margin of 8, so 55
// draws nothing and 56 does.
TEST_F(ViewCube, NothingWhenOffOrWithoutRoom) {
  const Vec2 p = regionCentre(indexOf(-1, -1, 1));
  struct Case {
    bool on;
    Rect rect;
    bool drawn;
  } cases[] = {{true, view, true},          {false, view, false},        {true, {0, 0, 55, 600}, false},
               {true, {0, 0, 56, 600}, true}, {true, {0, 0, 800, 55}, false}, {true, {0, 0, 800, 56}, true}};
  for (const Case& c : cases) {
    app.settings.viewCube = c.on;
    // A new canvas per case, so that vertices of an earlier case do not count as drawn.
    beginCanvas(*canvas, 800, 600);
    ui->hoverText.clear();
    ui->pointerX = p.x;
    ui->pointerY = p.y;
    drawViewCube(app, c.rect, true, 0);
    EXPECT_EQ(!canvas->vertices.empty(), c.drawn) << c.on << " " << c.rect.w << "x" << c.rect.h;
    if (!c.on) {
      EXPECT_FALSE(viewCubeHovered(app, view, p.x, p.y));
    }
  }
}

// The pointer is where it would give a hover text, but a drag is under way, so the text stays
// empty.
TEST_F(ViewCube, NoHoverDuringADrag) {
  app.edit.dragMode = 8;
  const Vec2 p = regionCentre(indexOf(-1, -1, 1));
  ui->pointerX = p.x;
  ui->pointerY = p.y;
  beginCanvas(*canvas, 800, 600);
  drawViewCube(app, view, true, 0);
  EXPECT_TRUE(ui->hoverText.empty());
}

TEST_F(ViewCube, TurnGestureStopsTheAnimation) {
  startViewAnimation(app, 1.0, 0.3, {});
  ASSERT_TRUE(viewAnimation().active);
  ui->turnAmount = 0.1;
  // Reports that no depth is available, so the gesture has to work without reading a frame.
  depthSource().available = [](int32_t&, int32_t&) { return false; };
  turnGesture3D(app, true, 400, 300);
  // Comes before the check, because the depth source is shared and would otherwise keep this
  // answer for later tests.
  resetDepthSource();
  EXPECT_FALSE(viewAnimation().active);
}

}  // namespace
}  // namespace mirsel
