// The 2D view's transforms, the fit commands, wheel zoom and pan, and the grid's spacing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "document/document.h"
#include "geometry/path.h"
#include "support/testsupport.h"
#include "ui/context.h"
#include "views/view2d.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

using viewtest::ViewsFixture;
using View2DTest = ViewsFixture;

// Checks worldToScreen2D against hand-worked pixels first, then checks that screenToWorld2D undoes
// it. The round trip alone would not notice a flipped axis or an offset that both directions
// share.
TEST(View2DTransforms, KnownPointsAndRoundTrips) {
  // Centre (10, 20) mm at 2 px/mm in a rectangle whose middle is pixel (300, 200). World (0, 0) is
  // 10 mm left of the centre and 20 mm below it, so it lands at (300 - 20, 200 + 40) = (280, 240).
  const ViewXform x{{10, 20}, 2, {100, 50, 400, 300}};
  struct Case {
    Vec2 world, screen;
  };
  // The centre of the rectangle shows the centre; the design's y grows upwards, the screen's down.
  const Case known[] = {{{10, 20}, {300, 200}}, {{11, 20}, {302, 200}}, {{10, 21}, {300, 198}}, {{0, 0}, {280, 240}}};
  for (const Case& c : known) {
    const Vec2 s = worldToScreen2D(x, c.world);
    EXPECT_DOUBLE_EQ(s.x, c.screen.x);
    EXPECT_DOUBLE_EQ(s.y, c.screen.y);
  }
  const ViewXform views[] = {x, {{-3.25, 1e4}, 0.01, {0, 0, 1920, 1080}}, {{1e-3, -7}, 5000, {17, 33, 301, 77}}};
  const Vec2 points[] = {{0, 0}, {123.456, -78.9}, {-1e4, 2e3}, {0.001, 0.002}};
  for (const ViewXform& v : views)
    for (Vec2 p : points) {
      const Vec2 back = screenToWorld2D(v, worldToScreen2D(v, p));
      // The tolerance grows with the largest number in the sum: near a centre y of 1e4 the
      // subtraction cancels leading digits, so 1e-5 is allowed there and 1e-9 for small values.
      const double tol = 1e-9 * std::max({1.0, std::abs(p.x), std::abs(p.y), std::abs(v.center.y)});
      EXPECT_NEAR(back.x, p.x, tol);
      EXPECT_NEAR(back.y, p.y, tol);
    }
}

TEST(View2DTransforms, IncludeBoundsSkipsEmptyAndNaN) {
  Bounds acc{0, 0, 10, 10};
  // A default Bounds is empty and must leave the accumulator as it was.
  includeBounds(acc, Bounds{});
  EXPECT_EQ(acc.minX, 0);
  EXPECT_EQ(acc.maxY, 10);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN is skipped side by side, not box by box: minX and maxY keep 0 and 10 while minY and maxX
  // still widen to -5 and 20.
  includeBounds(acc, {nan, -5, 20, nan});
  EXPECT_EQ(acc.minX, 0);
  EXPECT_EQ(acc.minY, -5);
  EXPECT_EQ(acc.maxX, 20);
  EXPECT_EQ(acc.maxY, 10);
  Bounds empty;
  // An empty accumulator takes over the first real box unchanged, so callers need no special first
  // step.
  includeBounds(empty, {1, 2, 3, 4});
  EXPECT_EQ(empty.minX, 1);
  EXPECT_EQ(empty.maxY, 4);
}

// The zoom is the smaller of free width over content width and free height over content height,
// with 16 px margins on each side and an 18 px ruler band at the left and top. The band pushes the
// middle of the free area 9 px right and down, so the view centre moves 9 / zoom mm left and up.
// Without free room the zoom falls to 1e-6, and a point may reach 1e5, beyond the range the wheel
// keeps.
TEST_F(View2DTest, FitRuleTable) {
  struct Case {
    const char* what;
    bool rulers;
    double uiScale;
    Rect rect;
    Bounds b;
    double zoom, cx, cy;
  };
  const std::vector<Case> cases = {
      // aw = 800 - 18 - 32 = 750, ah = 600 - 50 = 550: the width decides.
      {"rulers shown", true, 1, {0, 0, 800, 600}, {0, 0, 100, 50}, 7.5, 50 - 9 / 7.5, 25 + 9 / 7.5},
      {"rulers hidden", false, 1, {0, 0, 800, 600}, {0, 0, 100, 50}, 7.68, 50, 25},
      {"the height decides", false, 1, {10, 20, 800, 132}, {0, 0, 100, 50}, 2.0, 50, 25},
      {"a UI scale of 2 doubles band and margins", true, 2, {0, 0, 800, 600}, {0, 0, 100, 50}, 7.0,
       50 - 18 / 7.0, 25 + 18 / 7.0},
      // A zero extent counts as 0.001 mm.
      {"a horizontal line", false, 1, {0, 0, 800, 600}, {10, 5, 30, 5}, 768.0 / 20, 20, 5},
      {"a point", false, 1, {0, 0, 132, 132}, {3, 4, 3, 4}, 100 / 0.001, 3, 4},
      {"narrower than the margins", true, 1, {0, 0, 40, 600}, {0, 0, 100, 50}, 1e-6, 50 - 9 / 1e-6, 25 + 9 / 1e-6},
      {"no room at all", false, 1, {0, 0, 0, 0}, {0, 0, 100, 50}, 1e-6, 50, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.settings.showRulers = c.rulers;
    app.ui = std::make_shared<UiContext>();
    app.ui->scale = c.uiScale;
    views().viewRect = c.rect;
    fitViewToBounds(app, c.b);
    // Relative, because the expected zooms run from 1e-6 to 1e5.
    EXPECT_NEAR(views().viewZoom, c.zoom, 1e-12 * c.zoom);
    EXPECT_NEAR(views().viewCentreX, c.cx, 1e-9 * std::max(1.0, std::abs(c.cx)));
    EXPECT_NEAR(views().viewCentreY, c.cy, 1e-9 * std::max(1.0, std::abs(c.cy)));
  }
}

TEST_F(View2DTest, FittedContentSitsInTheMiddleBesideTheRulers) {
  app.settings.showRulers = true;
  views().viewRect = {50, 30, 900, 500};
  fitViewToBounds(app, {-20, -10, 60, 90});
  const Vec2 mid = worldToScreen2D(viewXformOf(app), {20, 40});
  EXPECT_NEAR(mid.x, 50 + 18 + (900 - 18) / 2.0, 1e-9);
  EXPECT_NEAR(mid.y, 30 + 18 + (500 - 18) / 2.0, 1e-9);
  // And the content's top edge keeps its 16 px below the band (the height decides here).
  EXPECT_NEAR(worldToScreen2D(viewXformOf(app), {20, 90}).y, 30 + 18 + 16, 1e-9);
}

TEST_F(View2DTest, EmptyBoundsLeaveTheView) {
  views().viewRect = {0, 0, 800, 600};
  // Values no fit here would produce, compared exactly below, so that a write by one of the three
  // calls shows.
  views().viewCentreX = 7, views().viewCentreY = 8, views().viewZoom = 3;
  fitViewToBounds(app, Bounds{});
  fitViewToBounds(app, {5, 0, 4, 10});  // minimum above maximum
  zoomToSelection2D(app);               // nothing selected
  EXPECT_EQ(views().viewCentreX, 7);
  EXPECT_EQ(views().viewCentreY, 8);
  EXPECT_EQ(views().viewZoom, 3);
}

TEST_F(View2DTest, ZoomCommandsFitTheirBounds) {
  app.settings.showRulers = false;
  views().viewRect = {0, 0, 832, 632};  // 800 x 600 inside the margins
  // Has to come before the first fit; setting the rectangle alone does not end the initial state.
  EXPECT_TRUE(viewStateIsInitial(app));
  zoomToFit2D(app);  // an empty drawing: the stock alone
  EXPECT_DOUBLE_EQ(views().viewZoom, 8);
  EXPECT_DOUBLE_EQ(views().viewCentreX, 50);
  EXPECT_DOUBLE_EQ(views().viewCentreY, 25);
  EXPECT_FALSE(viewStateIsInitial(app));

  DocObject far = addPath(pathFromPoints({{150, 10}, {300, 10}}, false), "far");
  // The stock's 0..100 joined with the line's 150..300 makes 300 mm of width; 800 / 300 is below
  // 600 / 50, so the width decides.
  zoomToFit2D(app);  // stock and drawing: x 0..300, y 0..50
  EXPECT_DOUBLE_EQ(views().viewZoom, 800.0 / 300);
  EXPECT_DOUBLE_EQ(views().viewCentreX, 150);
  EXPECT_DOUBLE_EQ(views().viewCentreY, 25);

  zoomToStock2D(app);
  EXPECT_DOUBLE_EQ(views().viewZoom, 8);

  // A horizontal line: 10 % of its length plus 1 mm on every side, its zero height as 0.001.
  far->selected = true;
  zoomToSelection2D(app);
  const double m = 150 * 0.1 + 1;
  // With m = 16 the width gives 800 / 182, about 4.4, and the height 600 / 32 = 18.75, so the
  // width decides.
  EXPECT_DOUBLE_EQ(views().viewZoom, std::min(800 / (150 + 2 * m), 600 / (2 * m)));
  EXPECT_DOUBLE_EQ(views().viewCentreX, 225);
  EXPECT_DOUBLE_EQ(views().viewCentreY, 10);
}

// Each step multiplies the zoom by 1.15, fractions included, within 0.01 to 5000. From 4000, five
// steps would give about 8045 and stop at 5000. The centre must be shifted by the zoom after
// clamping, or the point would drift at the limits.
TEST_F(View2DTest, WheelZoomKeepsThePointUnderThePointer) {
  struct Case {
    double zoom, steps, mx, my, want;
  };
  const std::vector<Case> cases = {
      {2, 1, 400, 300, 2 * 1.15},
      {2, -3, 17, 590, 2 * std::pow(1.15, -3)},
      {2, 2.5, 799, 1, 2 * std::pow(1.15, 2.5)},
      {4000, 5, 123, 456, 5000},  // clamped above
      {0.02, -40, 640, 20, 0.01},  // clamped below
      {5000, 1, 0, 0, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    views().viewRect = {20, 40, 800, 600};
    views().viewCentreX = 37.5, views().viewCentreY = -12.25, views().viewZoom = c.zoom;
    // Taken before the wheel call, which changes both the zoom and the centre this conversion
    // uses.
    const Vec2 before = screenToWorld2D(viewXformOf(app), {c.mx, c.my});
    wheelZoom2D(app, c.steps, c.mx, c.my);
    EXPECT_NEAR(views().viewZoom, c.want, 1e-12 * c.want);
    const Vec2 after = screenToWorld2D(viewXformOf(app), {c.mx, c.my});
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);
  }
}

TEST_F(View2DTest, PanFollowsThePointer) {
  views().viewRect = {0, 0, 800, 600};
  views().viewZoom = 4;
  const Vec2 grabbed = screenToWorld2D(viewXformOf(app), {100, 100});
  // At 4 px/mm, 30 px right and 20 px up move the view centre by (-7.5, -5) mm, so the grabbed
  // point travels with the pointer.
  panView2D(app, 30, -20);
  const Vec2 now = screenToWorld2D(viewXformOf(app), {130, 80});
  EXPECT_NEAR(now.x, grabbed.x, 1e-12);
  EXPECT_NEAR(now.y, grabbed.y, 1e-12);
}

TEST(View2DGrid, StepAgainstALadderSearch) {
  struct Case {
    std::string name;
    Units units;
    double minMm;
  };
  std::vector<Case> cases = {
      {"mm14", Units::mm, 14}, {"in14", Units::inches, 14}, {"mm10", Units::mm, 10}, {"mm_half", Units::mm, 0.5},
      {"mm_tiny", Units::mm, 1e-7}, {"mm_huge", Units::mm, 7e10}, {"mm9e9", Units::mm, 9e9}, {"in25_4", Units::inches, 25.4},
      {"in_small", Units::inches, 0.3}, {"mm2_0001", Units::mm, 2.0001}, {"mm0_0003", Units::mm, 0.0003},
  };
  // A sweep of minimums over the ladder's whole range, at 28 px over zooms from 0.01 to 5000.
  for (int i = 0; i <= 60; ++i) {
    // Spaced geometrically, so each decade of zoom gets the same share of samples; the minimums
    // run from 2800 mm down to 0.0056 mm.
    const double zoom = 0.01 * std::pow(5000 / 0.01, i / 60.0);
    cases.push_back({"mmz" + std::to_string(i), Units::mm, 28 / zoom});
    cases.push_back({"inz" + std::to_string(i), Units::inches, 28 / zoom});
  }
  std::ostringstream q;
  // Seventeen digits carry a double through text unchanged, so the script works on the same
  // minimum as niceGridStep.
  q.precision(17);
  for (const Case& c : cases) q << c.name << ' ' << (c.units == Units::inches ? "in" : "mm") << ' ' << c.minMm << '\n';
  const std::map<std::string, double> want =
      testsupport::askOracle(MIRSEL_SOURCE_DIR "/tests/views/gridstep_oracle.py", "step", q.str(), "gridstep");
  // Two answers per case, keyed by its name. A repeated name or a missing answer makes the count
  // differ, and stopping here keeps the lookups below from throwing.
  ASSERT_EQ(want.size(), cases.size() * 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job;
    job.units = c.units;
    const GridStep g = niceGridStep(job, c.minMm);
    EXPECT_EQ(g.stepUnits, want.at(c.name + ".step"));
    EXPECT_EQ(g.mantissa, int(want.at(c.name + ".mantissa")));
    EXPECT_DOUBLE_EQ(g.stepMm, c.units == Units::inches ? g.stepUnits * 25.4 : g.stepUnits);
  }
  // The cases the grid is known by: 2 px/mm gives 20 mm, and 1 in in an inch job.
  Job mm, inch;
  inch.units = Units::inches;
  // 28 px at 2 px/mm ask for at least 14 mm, which goes up to 20 with mantissa 2. In inches that
  // is about 0.55, which goes up to 1.
  EXPECT_EQ(niceGridStep(mm, 28 / 2.0).stepMm, 20);
  EXPECT_EQ(niceGridStep(mm, 28 / 2.0).mantissa, 2);
  EXPECT_EQ(niceGridStep(inch, 28 / 2.0).stepUnits, 1);
  EXPECT_EQ(niceGridStep(inch, 28 / 2.0).mantissa, 1);
}

}  // namespace
}  // namespace mirsel
