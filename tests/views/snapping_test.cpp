// Snapping and the Shift constraints: candidates, their tie order, crossings and their cap, guides,
// the grid, and the 45-degree holds of drawing and moving.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/path.h"
#include "views/snapping.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

using viewtest::ViewsFixture;
using Snapping = ViewsFixture;

struct SnapCase {
  const char* what;
  double x, y, tol;
  bool snapped;
  Vec2 want;
};

void runSnapCases(AppContext& app, const std::vector<SnapCase>& cases, bool skipSelected = true) {
  for (const SnapCase& c : cases) {
    SCOPED_TRACE(c.what);
    const SnapResult r = snapPoint(app, c.x, c.y, c.tol, skipSelected);
    EXPECT_EQ(r.snapped, c.snapped);
    EXPECT_NEAR(r.point.x, c.want.x, 1e-9);
    EXPECT_NEAR(r.point.y, c.want.y, 1e-9);
  }
}

TEST_F(Snapping, CandidatesAndStrictTolerance) {
  app.settings.snapGrid = false;
  app.settings.snapObjects = true;
  addPath(pathFromPoints({{20, 20}, {30, 20}}, false));  // vertices, midpoint (25, 20), centre (25, 20)
  runSnapCases(app, {
                        {"a vertex", 20.5, 20.3, 1, true, {20, 20}},
                        {"exactly one tolerance away does not snap", 21, 20, 1, false, {21, 20}},
                        {"just inside", 20.999, 20, 1, true, {20, 20}},
                        {"the midpoint", 25.2, 20.1, 1, true, {25, 20}},
                        {"a stock corner", 99.5, 49.5, 1, true, {100, 50}},
                        {"the stock centre", 50.2, 25, 1, true, {50, 25}},
                        {"the job origin", 0.3, 0.3, 1, true, {0, 0}},
                        {"nothing near", 60, 10, 1, false, {60, 10}},
                    });
}

TEST_F(Snapping, TieOrder) {
  app.settings.snapObjects = true;
  // A vertex on the stock corner (0, 0) ... no: equal distances from different candidates.
  // Stock corner (100, 50) and an object's vertex at (100, 52), the point half-way: the stock wins.
  addPath(pathFromPoints({{100, 52}, {110, 52}}, false));
  // Two objects with vertices equally far: (40, 10) in the first, (40, 12) in the second.
  addPath(pathFromPoints({{40, 10}, {35, 5}}, false), "first");
  addPath(pathFromPoints({{40, 12}, {45, 17}}, false), "second");
  // One object whose vertex (70, 30) and midpoint (70, 34) lie equally far from (70, 32).
  addPath(pathFromPoints({{70, 30}, {70, 38}}, false), "vm");
  runSnapCases(app, {
                        {"stock before objects", 100, 51, 1.5, true, {100, 50}},
                        {"earlier object before later", 40, 11, 1.5, true, {40, 10}},
                        {"vertex before midpoint", 70, 32, 2.5, true, {70, 30}},
                    });
}

TEST_F(Snapping, CrossingsAwayFromEnds) {
  app.settings.snapObjects = true;
  // Two long lines crossing at (60.3, 20.7), far from every vertex and midpoint.
  addPath(pathFromPoints({{10.3, 20.7}, {150.3, 20.7}}, false));
  addPath(pathFromPoints({{60.3, -60}, {60.3, 120}}, false));
  runSnapCases(app, {{"the crossing", 60.6, 20.5, 1, true, {60.3, 20.7}}});
}

TEST_F(Snapping, CrossingAtASegmentEndIsNotACandidate) {
  app.settings.snapObjects = true;
  // A line down to (40, 30) and a horizontal line just above its end: they cross at a fraction t of
  // the first line. Within 1e-6 of its end the crossing is left out and the vertex (40, 30) wins;
  // farther from the end the crossing, nearer to the pointer, wins.
  struct Case {
    double lift;  // how far above the vertex the horizontal line runs
    Vec2 want;
  };
  const std::vector<Case> cases = {
      {5e-6, {40, 30}},             // t = 1 - 5e-7: the end
      {1e-4, {40, 30.0001}},        // t = 1 - 1e-5: a crossing
  };
  for (const Case& c : cases) {
    doc().objects.clear();
    addPath(pathFromPoints({{40, 40}, {40, 30}}, false), "ends there");
    addPath(pathFromPoints({{31.7, 30 + c.lift}, {49.3, 30 + c.lift}}, false), "across");
    const SnapResult r = snapPoint(app, 40.2, 30 + c.lift, 1, true);
    EXPECT_TRUE(r.snapped);
    EXPECT_NEAR(r.point.x, c.want.x, 1e-9);
    EXPECT_NEAR(r.point.y, c.want.y, 1e-9);
  }
}

TEST_F(Snapping, SegmentCapStopsThePathAndLetsTheNextAddOne) {
  app.settings.snapObjects = true;
  // A zigzag of 500 steep segments between y = 0 and y = 30, 0.001 mm apart, all crossing the
  // query square around y = 20; its vertices and midpoints lie far from it. Then a horizontal line
  // through all of them. The zigzag is cut after 401 segments; the line still adds its one.
  std::vector<Vec2> zig;
  for (int i = 0; i <= 500; ++i) zig.push_back({70 + 0.001 * i, (i % 2) ? 30.0 : 0.0});
  addPath(pathFromPoints(zig, false), "zigzag");
  addPath(pathFromPoints({{10, 20}, {100, 20}}, false), "line");
  // The query square (half-side 0.6) holds every segment. Up segments (even i) cross y = 20 two
  // thirds along. At the crossing with segment 450, never collected, the nearest crossing found is the one with segment 400.
  const SnapResult r = snapPoint(app, 70 + 0.001 * (450 + 2.0 / 3), 20, 0.6, true);
  EXPECT_TRUE(r.snapped);
  EXPECT_NEAR(r.point.x, 70 + 0.001 * (400 + 2.0 / 3), 1e-9);
  EXPECT_NEAR(r.point.y, 20, 1e-9);
  // Within the first 401 segments the pointer's own crossing is found.
  const SnapResult in = snapPoint(app, 70 + 0.001 * (300 + 2.0 / 3), 20, 0.6, true);
  EXPECT_NEAR(in.point.x, 70 + 0.001 * (300 + 2.0 / 3), 1e-9);
}

TEST_F(Snapping, SelectedObjectsSkippedUnlessAsked) {
  app.settings.snapObjects = true;
  DocObject o = addPath(pathFromPoints({{20, 20}, {30, 20}}, false));
  o->selected = true;
  EXPECT_FALSE(snapPoint(app, 20.2, 20, 1, true).snapped);
  EXPECT_TRUE(snapPoint(app, 20.2, 20, 1, false).snapped);
}

TEST_F(Snapping, GuidesPerAxisAndGrid) {
  app.settings.snapObjects = true;
  app.settings.showRulers = true;
  doc().guides = {newGuide(true, 33), newGuide(false, 17), newGuide(true, 33.5)};
  app.settings.snapGrid = false;
  runSnapCases(app, {
                        {"both axes", 33.4, 17.2, 1, true, {33.5, 17}},
                        {"x only keeps y", 32.6, 40.2, 1, true, {33, 40.2}},
                        {"far from every guide", 70, 40, 1, false, {70, 40}},
                    });
  // Equal distance to the guides at 33 and 33.5: the first listed wins.
  runSnapCases(app, {{"first of equals", 33.25, 40.2, 1, true, {33, 40.2}}});
  app.settings.snapGrid = true;
  app.settings.gridSpacing = 5;
  runSnapCases(app, {{"x from the guide, y from the grid", 32.6, 41.2, 1, true, {33, 40}}});
  // Guides need "snap to objects": with it off only the grid works.
  app.settings.snapObjects = false;
  runSnapCases(app, {{"guides off", 32.6, 41.2, 1, true, {35, 40}}});
  app.settings.snapGrid = false;
  runSnapCases(app, {{"nothing", 32.6, 41.2, 1, false, {32.6, 41.2}}});
}

TEST_F(Snapping, GridSpacingZeroOrLessChangesNothing) {
  app.settings.snapObjects = false;
  app.settings.snapGrid = true;
  for (double spacing : {0.0, -5.0}) {
    app.settings.gridSpacing = spacing;
    EXPECT_FALSE(snapPoint(app, 12.3, 4.4, 1, true).snapped);
    const Vec2 d = constrainMoveDelta(app, 12.3, 4.4, false, false, {0, 0}, 0, true);
    EXPECT_EQ(d, (Vec2{12.3, 4.4}));
  }
}

TEST_F(Snapping, DrawingAnchorPerTool) {
  ViewsState& v = views();
  v.drawPoints = {{1, 2}};
  v.dragStart = {7, 8};
  v.bezierPath = pathFromPoints({{3, 4}, {5, 6}}, false);
  struct Case {
    ToolMode tool;
    uint8_t dragMode;
    size_t points;
    bool found;
    Vec2 at;
  };
  const std::vector<Case> cases = {
      {ToolMode::polygon, 6, 1, true, {7, 8}},   {ToolMode::star, 24, 1, true, {7, 8}},    {ToolMode::polygon, 0, 1, false, {}},
      {ToolMode::polyline, 0, 1, true, {1, 2}},  {ToolMode::polyline, 0, 0, false, {}},    {ToolMode::polyline, 0, 2, true, {9, 9}},
      {ToolMode::measure, 0, 1, true, {1, 2}},   {ToolMode::measure, 0, 2, false, {}},     {ToolMode::arc, 0, 1, true, {1, 2}},
      {ToolMode::dimension, 0, 1, true, {1, 2}}, {ToolMode::bezier, 0, 0, true, {5, 6}},   {ToolMode::rectangle, 6, 1, false, {}},
      {ToolMode::select, 0, 1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.tool));
    app.edit.toolMode = c.tool;
    app.edit.dragMode = c.dragMode;
    v.drawPoints = c.points == 0 ? std::vector<Vec2>{} : c.points == 1 ? std::vector<Vec2>{{1, 2}}
                                                                        : std::vector<Vec2>{{1, 2}, {9, 9}};
    const DrawingAnchor a = drawingAnchor(app);
    EXPECT_EQ(a.found, c.found);
    if (c.found) {
      EXPECT_EQ(a.point, c.at);
    }
  }
  app.edit.toolMode = ToolMode::bezier;
  v.bezierPath = Path{};
  EXPECT_FALSE(drawingAnchor(app).found);
}

TEST_F(Snapping, ConstrainDrawPoint) {
  ViewsState& v = views();
  app.edit.toolMode = ToolMode::polyline;
  v.drawPoints = {{10, 10}};
  doc().job.zZero = ZZero::machineBed;
  doc().job.thickness = 12;
  // Shift, not snapped: the offset (10, 1) goes to the 0-degree ray.
  Vec2 p = constrainDrawPoint(app, {20, 11}, {20, 11}, false, true);
  EXPECT_NEAR(p.x, 20, 1e-12);
  EXPECT_NEAR(p.y, 10, 1e-12);
  EXPECT_TRUE(v.angleGuide.shown);
  EXPECT_EQ(v.angleGuide.origin, (Vec2{10, 10}));
  EXPECT_DOUBLE_EQ(v.angleGuide.z, 12);
  EXPECT_DOUBLE_EQ(v.angleGuide.angle, 0);
  // Shift and a snapped target: the target's distance along the 45-degree ray is kept.
  p = constrainDrawPoint(app, {15, 16}, {14, 18}, true, true);
  const double t = (4 + 8) / std::sqrt(2.0);
  EXPECT_NEAR(p.x, 10 + t / std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(p.y, 10 + t / std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(v.angleGuide.angle, std::numbers::pi / 4, 1e-12);
  // No Shift: the snapped point, and the guide hidden for a drawing tool.
  p = constrainDrawPoint(app, {15, 16}, {14, 18}, true, false);
  EXPECT_EQ(p, (Vec2{14, 18}));
  EXPECT_FALSE(v.angleGuide.shown);
  // The Select tool leaves the guide as it is.
  v.angleGuide.shown = true;
  app.edit.toolMode = ToolMode::select;
  constrainDrawPoint(app, {15, 16}, {14, 18}, true, false);
  EXPECT_TRUE(v.angleGuide.shown);
  // Shift without an anchor is no constraint.
  app.edit.toolMode = ToolMode::polyline;
  v.drawPoints.clear();
  EXPECT_EQ(constrainDrawPoint(app, {15, 16}, {14, 18}, true, true), (Vec2{14, 18}));
}

TEST_F(Snapping, ConstrainMoveDeltaCtrlAgainstSnapGrid) {
  app.settings.gridSpacing = 5;
  struct Case {
    bool snapGrid, ctrl, gridAllowed;
    Vec2 want;
  };
  const std::vector<Case> cases = {
      {true, false, true, {10, -5}},       // the grid rounds the offset
      {true, true, true, {12.3, -6.8}},    // Ctrl turns it off
      {false, true, true, {10, -5}},       // Ctrl turns it on
      {false, false, true, {12.3, -6.8}},
      {true, false, false, {12.3, -6.8}},  // no grid for this drag
  };
  for (const Case& c : cases) {
    app.settings.snapGrid = c.snapGrid;
    const Vec2 d = constrainMoveDelta(app, 12.3, -6.8, false, c.ctrl, {1, 1}, 3, c.gridAllowed);
    EXPECT_NEAR(d.x, c.want.x, 1e-12);
    EXPECT_NEAR(d.y, c.want.y, 1e-12);
  }
  const Vec2 s = constrainMoveDelta(app, 10, 9, true, true, {1, 2}, 3, true);
  EXPECT_NEAR(s.x, 9.5, 1e-12);
  EXPECT_NEAR(s.y, 9.5, 1e-12);
  EXPECT_TRUE(views().angleGuide.shown);
  EXPECT_EQ(views().angleGuide.origin, (Vec2{1, 2}));
  EXPECT_DOUBLE_EQ(views().angleGuide.z, 3);
  constrainMoveDelta(app, 10, 9, false, false, {1, 2}, 3, true);
  EXPECT_FALSE(views().angleGuide.shown);
}

TEST_F(Snapping, MeasureFollowsAndGrabRadius) {
  app.edit.toolMode = ToolMode::measure;
  views().drawPoints = {{0, 0}};
  EXPECT_TRUE(measureFollowsPointer(app));
  views().drawPoints.push_back({1, 1});
  EXPECT_FALSE(measureFollowsPointer(app));
  app.edit.toolMode = ToolMode::polyline;
  EXPECT_TRUE(measureFollowsPointer(app));
  EXPECT_DOUBLE_EQ(handleGrabRadius(app), 12);
}

}  // namespace
}  // namespace mirsel
