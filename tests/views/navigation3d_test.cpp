// The 3D navigation's rules without a display: the depth of the last frame comes from a fake
// source, the camera is a hand-built renderer's.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/input.h"
#include "ui/context.h"
#include "views/camera.h"
#include "views/navigation3d.h"
#include "views/renderer3d.h"
#include "views/viewsstate.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

// Drives the camera through fitting, wheel zoom, depth probing, named views and turning, by
// setting input fields on the UI context and calling the navigation functions directly. Each call
// stands for one frame: it reads the pointer, wheel, turn and time step, moves the camera and
// keeps running state such as the zoom anchor or turn pivot in the views state. That state
// outlives a call, so table-driven cases reset it before they start. The depth source is shared
// beyond the fixture and must be restored at teardown, since its fake callbacks can refer to the
// fixture itself.
class Navigation3D : public viewtest::ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    app.renderer3d = std::make_shared<Renderer3D>();
    app.ui = std::make_shared<UiContext>();
    views().view3dRect = {0, 0, 800, 600};
    setViewSize(*app.renderer3d, 800, 600);
    // No depth by default: the stock-top plane and the camera target are the fall-backs.
    depthSource().available = [](int32_t&, int32_t&) { return false; };
  }
  void TearDown() override {
    resetDepthSource();
    ViewsFixture::TearDown();
  }
  OrbitCamera& camera() { return app.renderer3d->camera; }
  // A depth of `depth` everywhere in a width x height target; records the last pixel read.
  void depthEverywhere(float depth, int32_t width = 800, int32_t height = 600) {
    depthSource().available = [width, height](int32_t& w, int32_t& h) {
      w = width;
      h = height;
      return true;
    };
    depthSource().read = [this, depth](int32_t x, int32_t row) {
      lastRead = {double(x), double(row)};
      ++reads;
      return depth;
    };
  }
  // Starts at a position that no valid read can produce, since columns and rows are never
  // negative.
  Vec2 lastRead{-9, -9};
  int reads = 0;
};

// Projects all eight corners of the box after the fit. The margin grows with the UI scale: at 300
// by 900 and scale 2 it is 32 pixels, so x must lie between 32 and 268. The small tolerance allows
// for a corner that lands exactly on the margin.
TEST_F(Navigation3D, FitKeepsEveryStockCornerInsideTheMargin) {
  struct Case {
    double w, h, uiScale;
  } cases[] = {{800, 600, 1}, {300, 900, 2}, {1500, 200, 1.5}};
  for (const Case& c : cases) {
    views().view3dRect = {0, 0, c.w, c.h};
    app.ui->scale = c.uiScale;
    setViewSize(*app.renderer3d, c.w, c.h);
    camera().yaw = 0.4;
    camera().pitch = 0.7;
    fitCameraToJob(app, camera());
    const double margin = 16 * c.uiScale;
    // The fitted box reaches 5 above the stock top, so the room over the stock has to be in view
    // as well.
    const double zb = jobStockBottomZ(doc().job), zt = jobStockTopZ(doc().job) + 5;
    const Bounds r = stockRect(doc().job);
    for (double x : {r.minX, r.maxX})
      for (double y : {r.minY, r.maxY})
        for (double z : {zb, zt}) {
          const Vec2 p = projectToScreen(camera(), {x, y, z});
          EXPECT_GE(p.x, margin - 1e-6) << c.w << "x" << c.h;
          EXPECT_LE(p.x, c.w - margin + 1e-6) << c.w << "x" << c.h;
          EXPECT_GE(p.y, margin - 1e-6) << c.w << "x" << c.h;
          EXPECT_LE(p.y, c.h - margin + 1e-6) << c.w << "x" << c.h;
        }
    // A fit may change the distance and target but must keep the viewing direction.
    EXPECT_DOUBLE_EQ(camera().yaw, 0.4);
    EXPECT_DOUBLE_EQ(camera().pitch, 0.7);
  }
}

// One side below eight pixels is enough to choose the sphere, as 7 by 300 and 300 by 7 show;
// exactly 8 by 8 already uses the box fit. An empty view must also give the sphere result.
TEST_F(Navigation3D, SmallViewsFitByTheSphereUntilEightPixels) {
  Bounds3 box;
  const Bounds r = stockRect(doc().job);
  box.min = {r.minX, r.minY, jobStockBottomZ(doc().job)};
  box.max = {r.maxX, r.maxY, jobStockTopZ(doc().job) + 5};
  struct Case {
    double w, h;
    bool sphere;
  } cases[] = {{7, 300, true}, {300, 7, true}, {8, 8, false}, {0, 0, true}};
  for (const Case& c : cases) {
    views().view3dRect = {0, 0, c.w, c.h};
    app.ui->scale = 1;
    fitCameraToJob(app, camera());
    // The expected camera starts as a copy of the fitted one, so it has the same angles; fitting
    // it again must give the same distance and target.
    OrbitCamera want = camera();
    if (c.sphere) {
      fitCameraToBoxSphere(want, box);
    } else {
      fitCameraToBox(want, box, c.w, c.h, 16);
    }
    EXPECT_DOUBLE_EQ(camera().distance, want.distance) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(camera().target.x, want.target.x) << c.w << "x" << c.h;
  }
  // If both fits gave equal distances at this size, the table above could not show which one had
  // been chosen.
  OrbitCamera sphere = camera(), boxed = camera();
  fitCameraToBoxSphere(sphere, box);
  fitCameraToBox(boxed, box, 8, 8, 16);
  EXPECT_NE(sphere.distance, boxed.distance);  // the two fits are told apart
}

// The zoom eases in the logarithm of the distance. One step is ln 0.85, about -0.1625, and a frame
// of 1/60 s takes about 25.9% of what remains: the first takes 0.0421, giving 95.875, and the
// second 0.0312, giving 92.930.
TEST_F(Navigation3D, OneWheelStepEasesToItsFactorAboutTheAnchor) {
  camera().distance = 100;
  camera().target = {50, 25, 0};
  const double px = 500, py = 250;
  app.ui->pointerX = px;
  app.ui->pointerY = py;
  app.ui->dt = 1.0 / 60;
  app.ui->wheelY = 1;
  // Taken before the first zoom call, because the camera moves with every frame and a later probe
  // would start from another view.
  const Vec3 anchor = pointUnderCursor(app, px, py);
  const Vec2 before = projectToScreen(camera(), anchor);
  wheelZoom3D(app, true, px, py);
  EXPECT_NEAR(camera().distance, 95.875, 5e-4);
  // The wheel amount is used up by the call, so the following calls carry on the ease without
  // adding another step.
  EXPECT_EQ(app.ui->wheelY, 0);
  // The zoom resets the stored hover probe position to -1, which no pixel inside the view has.
  EXPECT_EQ(views().hoverProbePx.x, -1);
  wheelZoom3D(app, true, px, py);
  EXPECT_NEAR(camera().distance, 92.930, 5e-4);
  // Two calls were already made above. The upper limit only stops the loop if the ease never ends.
  int frames = 2;
  while (views().zoomActive && frames < 100) {
    wheelZoom3D(app, true, px, py);
    ++frames;
  }
  EXPECT_EQ(frames, 14);
  // Decay alone would still leave about 0.0024 of the logarithm after 14 frames, so the remainder
  // has to be applied in full for the total to match this closely.
  EXPECT_NEAR(std::log(camera().distance / 100), std::log(0.85), 1e-9);
  const Vec2 after = projectToScreen(camera(), anchor);
  // The anchor must stay under the same pixel through the whole ease, not just at its end points
  // in distance.
  EXPECT_NEAR(after.x, before.x, 1e-6);
  EXPECT_NEAR(after.y, before.y, 1e-6);
}

TEST_F(Navigation3D, WheelCases) {
  struct Case {
    const char* name;
    int steps;          // wheel steps, one per frame at the start
    bool free;          // the pointer is free for the view
    double dt;          // frame step
    double wantFactor;  // distance factor once the ease is over
  } cases[] = {
      {"three fast steps share one anchor", 3, true, 1.0 / 60, 0.85 * 0.85 * 0.85},
      {"over a widget nothing starts", 1, false, 1.0 / 60, 1.0},
      {"no time passed: the whole step at once", 1, true, 0.0, 0.85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left behind, so that neither an old ease nor its remainder
    // adds to this one.
    views().zoomActive = false;
    views().zoomRemaining = 0;
    camera().distance = 200;
    app.ui->dt = c.dt;
    app.ui->pointerX = 400;
    app.ui->pointerY = 300;
    Vec3 firstAnchor;
    for (int i = 0; i < c.steps; ++i) {
      // Set again on each pass because the zoom call consumes it. Steps that arrive during an ease
      // add up: three of them end at 200 * 0.614125 = 122.825.
      app.ui->wheelY = 1;
      wheelZoom3D(app, c.free, 400, 300);
      if (i == 0) firstAnchor = views().zoomAnchor;
      EXPECT_EQ(views().zoomAnchor.x, firstAnchor.x);
    }
    // Without a time step there is nothing to ease over, so the zoom must be finished within the
    // same call.
    if (c.dt <= 0 && c.free) {
      EXPECT_FALSE(views().zoomActive);
    }
    // Runs the ease out. In the widget case no zoom is active, so the loop body never runs and the
    // distance stays at 200.
    for (int i = 0; i < 200 && views().zoomActive; ++i) wheelZoom3D(app, true, 400, 300);
    EXPECT_NEAR(camera().distance, 200 * c.wantFactor, 1e-6);
  }
}

TEST_F(Navigation3D, RunningEaseGoesOnOverAWidget) {
  camera().distance = 100;
  app.ui->dt = 1.0 / 60;
  app.ui->wheelY = 1;
  wheelZoom3D(app, true, 400, 300);
  const double d1 = camera().distance;
  // The wheel was consumed by the first call, so the further drop in distance comes from the
  // running ease alone; a pointer that is not free blocks only new steps.
  wheelZoom3D(app, false, 400, 300);
  EXPECT_LT(camera().distance, d1);
}

// A second step during an ease keeps the anchor while the pointer has moved 1.5 pixels and
// replaces it at 2.5. Keeping it matters because small hand movements between wheel steps would
// otherwise shift the fixed point.
TEST_F(Navigation3D, PointerMovedFarTakesANewAnchor) {
  app.ui->dt = 1.0 / 60;
  struct Case {
    double dx;
    bool newAnchor;
  } cases[] = {{1.5, false}, {2.5, true}};
  for (const Case& c : cases) {
    views().zoomActive = false;
    app.ui->pointerX = 300;
    app.ui->pointerY = 300;
    app.ui->wheelY = 1;
    wheelZoom3D(app, true, 300, 300);
    const Vec2 firstPointer = views().zoomAnchorPointer;
    app.ui->pointerX = 300 + c.dx;
    app.ui->wheelY = 1;
    wheelZoom3D(app, true, 300 + c.dx, 300);
    EXPECT_EQ(views().zoomAnchorPointer.x != firstPointer.x, c.newAnchor) << c.dx;
  }
}

// The row is 599 minus the truncated y, so y = 3 reads row 596 and y = 599.5 reads row 0. Rounding
// down instead would turn x = -0.5 into column -1 and lose the hit.
TEST_F(Navigation3D, DepthReadTruncatesAndStaysInsideTheTarget) {
  depthEverywhere(0.5f, 800, 600);
  struct Case {
    double x, y;
    bool hit;
    double col, row;
  } cases[] = {
      {-0.5, 3, true, 0, 596},      // truncation towards zero keeps column 0
      {-1, 3, false, 0, 0},         // outside on the left
      {799.9, 599.5, true, 799, 0},  // the last pixel; rows count from the bottom
      {800, 10, false, 0, 0},
      {10, 600, false, 0, 0},
  };
  for (const Case& c : cases) {
    reads = 0;
    const DepthPoint p = readDepthPoint(app, c.x, c.y);
    EXPECT_EQ(p.hit, c.hit) << c.x << "," << c.y;
    // A position outside the target must be rejected before the source is read.
    EXPECT_EQ(reads, c.hit ? 1 : 0);
    if (c.hit) {
      EXPECT_EQ(lastRead.x, c.col);
      EXPECT_EQ(lastRead.y, c.row);
      // The point is built from the exact pointer position; only the lookup in the depth target
      // uses whole pixels.
      const Vec3 want = unprojectScreen(camera(), c.x, c.y, 0.5);
      EXPECT_NEAR(p.point.x, want.x, 1e-9);
      EXPECT_NEAR(p.point.z, want.z, 1e-9);
    } else {
      // A miss still returns a usable point, the camera target.
      EXPECT_EQ(p.point.x, camera().target.x);
    }
  }
}

// A depth of 1 counts as no hit. The stock spans 0 to 100 by 0 to 50, so x = -40 lies 40 outside
// and still meets the plane, while x = 160 and y = -60 lie 60 outside and fall back to the camera
// target.
TEST_F(Navigation3D, BackgroundFallsBackToTheStockTopNearTheStock) {
  depthEverywhere(1.0f);  // the cleared background
  setNamedView(camera(), "top");
  camera().target = {50, 25, 0};
  camera().distance = 400;
  const double zt = jobStockTopZ(doc().job);
  // Probe points: over the stock, within half the larger side (50 mm) of it, and beyond.
  struct Case {
    Vec3 world;
    bool onPlane;
  } cases[] = {{{50, 25, zt}, true}, {{-40, 25, zt}, true}, {{160, 25, zt}, false}, {{50, -60, zt}, false}};
  for (const Case& c : cases) {
    // Projecting a known point to its pixel and probing that pixel should lead back to the same
    // point if the plane was used.
    const Vec2 px = projectToScreen(camera(), c.world);
    const Vec3 p = pointUnderCursor(app, px.x, px.y);
    if (c.onPlane) {
      EXPECT_NEAR(p.x, c.world.x, 1e-6);
      EXPECT_NEAR(p.y, c.world.y, 1e-6);
      EXPECT_NEAR(p.z, zt, 1e-9);
    } else {
      EXPECT_EQ(p.x, camera().target.x);
      EXPECT_EQ(p.y, camera().target.y);
    }
  }
}

// Only the 2D design view is switched to the model; the machine view is kept. The camera turns to
// look down in every case but keeps its distance.
TEST_F(Navigation3D, NamedViewShowsThe3DViewButKeepsTheMachineView) {
  struct Case {
    MainView before, after;
  } cases[] = {{MainView::design2D, MainView::model3D},
               {MainView::model3D, MainView::model3D},
               {MainView::machine, MainView::machine}};
  for (const Case& c : cases) {
    app.edit.mainView = c.before;
    camera().distance = 123;
    setView3D(app, "top");
    EXPECT_EQ(app.edit.mainView, c.after);
    EXPECT_GT(camera().pitch, 1.5);
    EXPECT_EQ(camera().distance, 123);
  }
}

// A turn that is applied clears the pending amount and sets the pivot. A refused one leaves the
// amount, the yaw and the pivot untouched, which is why the three checks share one expected value.
TEST_F(Navigation3D, TurnAppliesDuringAPanDragButNotOverAWidget) {
  struct Case {
    const char* name;
    bool free;
    uint8_t dragMode;
    bool turns;
  } cases[] = {
      {"free pointer", true, 0, true},
      {"right-button pan drag over a widget", false, 9, true},
      {"over a widget without a drag", false, 0, false},
      {"over a widget during an orbit drag", false, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera().yaw = 0.3;
    app.edit.dragMode = c.dragMode;
    views().turnPivotSet = false;
    app.ui->turnAmount = 0.2;
    app.ui->turnStarted = true;
    turnGesture3D(app, c.free, 400, 300);
    EXPECT_EQ(camera().yaw != 0.3, c.turns);
    EXPECT_EQ(app.ui->turnAmount == 0, c.turns);
    EXPECT_EQ(views().turnPivotSet, c.turns);
  }
}

// The pivot is probed when the turn starts and then reused. The second call moves both the pointer
// and the target, so a fresh probe would show as a different x. Once the button is up, the next
// call drops the pivot, even with no turn amount left to apply.
TEST_F(Navigation3D, TurnPivotLastsWhileTheMiddleButtonIsHeld) {
  app.ui->buttonDown[MouseButton::middle] = true;
  app.ui->turnAmount = 0.1;
  app.ui->turnStarted = true;
  turnGesture3D(app, true, 400, 300);
  const Vec3 pivot = views().turnPivot;
  app.ui->turnStarted = false;
  app.ui->turnAmount = 0.1;
  camera().target = {999, 999, 0};  // a new probe would land elsewhere
  turnGesture3D(app, true, 100, 100);
  EXPECT_EQ(views().turnPivot.x, pivot.x);
  app.ui->buttonDown[MouseButton::middle] = false;
  turnGesture3D(app, true, 100, 100);
  EXPECT_FALSE(views().turnPivotSet);
}

}  // namespace
}  // namespace mirsel
