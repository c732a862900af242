// The drawing tools driven as the views drive them (press, drags, release, clicks and keys) on a
// context without a window. Shapes are checked against the same shapes built by shapely.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstdio>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>

#include "base/json.h"
#include "base/jsontree.h"
#include "state/viewhelpers.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "platform/input.h"
#include "support/testsupport.h"
#include "ui/context.h"
#include "views/drawtools.h"
#include "views/snapping.h"
#include "actions/actionsstate.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

using viewtest::ViewsFixture;
using DrawTools = ViewsFixture;
constexpr double kPiT = std::numbers::pi;

// One shape drag: press at (a, b), a move, and the release at (x, y).
DocObject dragShape(AppContext& app, ToolMode tool, Vec2 press, Vec2 release, bool shift = false, bool alt = false) {
  ViewsState& v = viewsOf(app);
  app.edit.toolMode = tool;
  const size_t before = app.document->objects.size();
  EXPECT_TRUE(drawingToolPress(app, press.x, press.y, false, false, 0.1, false));
  app.edit.dragMode = 6;
  drawingToolDrag(app, (press.x + release.x) / 2, (press.y + release.y) / 2, true, shift, alt);
  drawingToolDrag(app, release.x, release.y, true, shift, alt);
  EXPECT_FALSE(v.shapePreview.verts.empty());
  drawingToolRelease(app, release.x, release.y, shift, alt);
  app.edit.dragMode = 0;
  EXPECT_TRUE(v.shapePreview.verts.empty());
  if (app.document->objects.size() == before) return nullptr;
  return app.document->objects.back();
}

struct ShapeCase {
  const char* name;     // the object's name and the undo label's tail
  ToolMode tool;
  Vec2 press, release;
  bool shift, alt;
  std::string oracle;   // the shape for shapely, as JSON
};

TEST_F(DrawTools, ShapesAgainstShapely) {
  views().polygonSides = 7;
  views().starPoints = 5;
  views().starInnerPercent = 40;
  const double r = std::hypot(13, 9);  // press (20, 10), release (33, 19)
  const double rot = std::atan2(9, 13) - kPiT / 2;
  auto num = [](double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
  };
  const std::vector<ShapeCase> cases = {
      {"Rectangle", ToolMode::rectangle, {20, 10}, {33, 19}, false, false, R"({"kind":"rect","box":[20,10,33,19]})"},
      {"Rectangle", ToolMode::rectangle, {10, 10}, {4, 7}, true, false, R"({"kind":"rect","box":[4,4,10,10]})"},
      {"Rectangle", ToolMode::rectangle, {20, 10}, {23, 15}, true, true, R"({"kind":"rect","box":[17,5,27,15]})"},
      {"Rectangle", ToolMode::rectangle, {20, 10}, {23, 15}, false, true, R"({"kind":"rect","box":[17,5,23,15]})"},
      {"Circle", ToolMode::circle, {20, 10}, {33, 19}, true, true, R"({"kind":"circle","c":[20,10],"r":)" + num(r) + "}"},
      {"Ellipse", ToolMode::ellipse, {20, 10}, {33, 19}, false, false, R"({"kind":"ellipse","c":[26.5,14.5],"rx":6.5,"ry":4.5})"},
      {"Ellipse", ToolMode::ellipse, {20, 10}, {33, 19}, false, true, R"({"kind":"ellipse","c":[20,10],"rx":13,"ry":9})"},
      {"Polygon", ToolMode::polygon, {20, 10}, {33, 19}, false, false,
       R"({"kind":"polygon","c":[20,10],"n":7,"r":)" + num(r) + R"(,"rot":)" + num(rot) + "}"},
      {"Star", ToolMode::star, {20, 10}, {33, 19}, false, false,
       R"({"kind":"star","c":[20,10],"n":5,"r":)" + num(r) + R"(,"inner":)" + num(0.4 * r) + R"(,"rot":)" +
           num(rot) + "}"},
  };
  std::vector<DocObject> made;
  std::string json = "[";
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    DocObject o = dragShape(app, c.tool, c.press, c.release, c.shift, c.alt);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->name, c.name);
    EXPECT_TRUE(o->selected);
    EXPECT_EQ(doc().undoStack.back().name, std::string("Create ") + c.name);
    made.push_back(o);
    json += (json.size() > 1 ? "," : "") + c.oracle;
  }
  json += "]";
  // Only the last one stays selected.
  for (size_t i = 0; i + 1 < made.size(); ++i) EXPECT_FALSE(made[i]->selected);

  const std::string in = testsupport::scratchPath("views-shapes.json"), out = testsupport::scratchPath("views-shapes-out.json");
  testsupport::writeFile(in, json);
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", testsupport::dataPath("shapes_oracle.py"), in, out}), 0);
  const Json want = parseJson(testsupport::readFile(out));
  std::remove(in.c_str());
  std::remove(out.c_str());
  ASSERT_EQ(want.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(std::string(cases[i].name) + " #" + std::to_string(i));
    const Path& p = made[i]->path;
    const Polyline flat = flattenPath(p, 0.0005);
    const auto& w = want[i];
    const double area = w["area"].get<double>(), len = w["length"].get<double>();
    // The kernel draws an ellipse with four cubic Béziers, whose outline lies up to 0.027 % outside
    // the true one; arcs and straight sides are exact.
    const double rel = cases[i].tool == ToolMode::ellipse ? 4e-4 : 1e-4;  // and a flattening of 0.0005 mm
    EXPECT_NEAR(std::fabs(polygonArea(flat)), area, rel * area);
    EXPECT_NEAR(polylineLength(flat, true), len, rel * len);
    const Bounds b = pathBounds(p);
    EXPECT_NEAR(b.minX, w["bounds"][0].get<double>(), 1e-6);
    EXPECT_NEAR(b.minY, w["bounds"][1].get<double>(), 1e-6);
    EXPECT_NEAR(b.maxX, w["bounds"][2].get<double>(), 1e-6);
    EXPECT_NEAR(b.maxY, w["bounds"][3].get<double>(), 1e-6);
  }
}

TEST_F(DrawTools, ShapeSettingsAtTheirLimits) {
  // Inner radius 0 percent is taken as 1; two sides make a triangle; a corner radius rounds.
  app.edit.toolMode = ToolMode::star;
  views().starInnerPercent = 0;
  views().starPoints = 2;
  Path star = shapeFromDrag(app, 0, 0, 0, 10, false, false);
  ASSERT_EQ(star.verts.size(), 6u);
  EXPECT_NEAR(length(star.verts[1].p), 0.1, 1e-12);
  EXPECT_NEAR(star.verts[0].p.x, 0, 1e-12);  // the first point towards the pointer
  EXPECT_NEAR(star.verts[0].p.y, 10, 1e-12);
  app.edit.toolMode = ToolMode::polygon;
  views().polygonSides = 2;
  Path tri = shapeFromDrag(app, 0, 0, 10, 0, false, false);
  ASSERT_EQ(tri.verts.size(), 3u);
  EXPECT_NEAR(tri.verts[0].p.x, 10, 1e-12);
  EXPECT_NEAR(tri.verts[0].p.y, 0, 1e-12);
  app.edit.toolMode = ToolMode::rectangle;
  views().rectCornerRadius = 2;
  Path rr = shapeFromDrag(app, 0, 0, 10, 10, false, false);
  EXPECT_NEAR(std::fabs(polygonArea(flattenPath(rr, 1e-4))), 100 - (4 - kPiT) * 4, 1e-3);
}

TEST_F(DrawTools, ClickWithoutDragLeavesNothing) {
  for (ToolMode tool : {ToolMode::rectangle, ToolMode::circle, ToolMode::ellipse, ToolMode::polygon, ToolMode::star}) {
    app.edit.toolMode = tool;
    EXPECT_TRUE(drawingToolPress(app, 5, 5, false, false, 0.1, false));
    drawingToolRelease(app, 5, 5, false, false);
    // A shape no bigger than 0.001 mm either way makes nothing either.
    EXPECT_TRUE(drawingToolPress(app, 5, 5, false, false, 0.1, false));
    drawingToolRelease(app, 5.0002, 5.0002, false, false);
  }
  EXPECT_TRUE(doc().objects.empty());
  EXPECT_TRUE(doc().undoStack.empty());
}

TEST_F(DrawTools, MeasureReportsAndRestarts) {
  app.edit.toolMode = ToolMode::measure;
  drawingToolPress(app, 0, 0, false, false, 0.1, false);
  views().angleGuide.shown = true;
  drawingToolPress(app, 3, 4, false, false, 0.1, false);
  EXPECT_EQ(app.status.message, "Distance 5 mm  dX 3 mm  dY 4 mm  angle 53.13°");
  EXPECT_FALSE(views().angleGuide.shown);
  drawingToolPress(app, 7, 7, false, false, 0.1, false);
  EXPECT_EQ(views().drawPoints.size(), 1u);
  EXPECT_EQ(views().drawPoints[0], (Vec2{7, 7}));
  EXPECT_TRUE(doc().objects.empty());
  EXPECT_TRUE(doc().undoStack.empty());
}

TEST_F(DrawTools, ArcThroughThreePoints) {
  app.edit.toolMode = ToolMode::arc;
  for (Vec2 p : {Vec2{-1, 0}, Vec2{1, 0}, Vec2{0, -1}}) drawingToolPress(app, p.x, p.y, false, false, 0.1, false);
  ASSERT_EQ(doc().objects.size(), 1u);
  const DocObject arc = doc().objects.back();
  EXPECT_EQ(arc->name, "Arc");
  ASSERT_EQ(arc->path.verts.size(), 2u);
  EXPECT_FALSE(arc->path.closed);
  EXPECT_EQ(arc->path.verts[0].kind, SegmentKind::arc);
  EXPECT_NEAR(arc->path.verts[0].bulge, 1, 1e-12);  // the lower half, counter-clockwise
  EXPECT_TRUE(views().drawPoints.empty());
  // Upper half: clockwise.
  for (Vec2 p : {Vec2{-1, 0}, Vec2{1, 0}, Vec2{0.6, 0.8}}) drawingToolPress(app, p.x, p.y, false, false, 0.1, false);
  EXPECT_NEAR(doc().objects.back()->path.verts[0].bulge, -1, 1e-12);
  const Vec2 mid = pointAt(doc().objects.back()->path, 0, 0.5);
  EXPECT_NEAR(mid.y, 1, 1e-12);
  // Collinear points give a straight line.
  for (Vec2 p : {Vec2{0, 0}, Vec2{4, 4}, Vec2{2, 2}}) drawingToolPress(app, p.x, p.y, false, false, 0.1, false);
  EXPECT_EQ(doc().objects.back()->name, "Line");
  EXPECT_EQ(doc().objects.back()->path.verts[0].kind, SegmentKind::line);
  EXPECT_EQ(doc().undoStack.back().name, "Create Line");
}

TEST_F(DrawTools, PolylineClosesFinishesAndIgnores) {
  app.edit.toolMode = ToolMode::polyline;
  auto press = [&](Vec2 p, bool nearFirst, bool dbl, bool nearLast) {
    return drawingToolPress(app, p.x, p.y, nearFirst, dbl, 0.1, nearLast);
  };
  // Near the last point with one point placed: ignored.
  press({0, 0}, false, false, false);
  press({0.01, 0}, true, false, true);
  EXPECT_EQ(drawingPointCount(app), 1);
  press({10, 0}, false, false, false);
  press({10, 10}, false, false, false);
  // Near the first of three: closed, no point added.
  EXPECT_FALSE(press({0.2, 0.1}, true, false, false));
  ASSERT_EQ(doc().objects.size(), 1u);
  EXPECT_TRUE(doc().objects[0]->path.closed);
  EXPECT_EQ(doc().objects[0]->path.verts.size(), 3u);
  EXPECT_EQ(doc().undoStack.back().name, "Create Polyline");
  EXPECT_EQ(drawingPointCount(app), 0);
  // A double-click on the last point finishes open, keeping the first click's point.
  press({0, 0}, false, false, false);
  press({5, 0}, false, false, false);
  press({5, 5}, false, false, false);  // the first click of the double-click
  press({5, 5}, false, true, true);
  ASSERT_EQ(doc().objects.size(), 2u);
  EXPECT_FALSE(doc().objects[1]->path.closed);
  EXPECT_EQ(doc().objects[1]->path.verts.size(), 3u);
  // A double-click with one point empties the points and makes nothing.
  press({1, 1}, false, false, false);
  press({1, 1}, false, true, true);
  EXPECT_EQ(doc().objects.size(), 2u);
  EXPECT_EQ(drawingPointCount(app), 0);
}

TEST_F(DrawTools, BezierNodesHandlesAndDoubleClick) {
  app.edit.toolMode = ToolMode::bezier;
  // P1, P2 (dragged to pull handles), P3, then a double-click at P4.
  EXPECT_TRUE(drawingToolPress(app, 0, 0, false, false, 0.1, false));
  drawingToolRelease(app, 0, 0, false, false);
  EXPECT_TRUE(drawingToolPress(app, 10, 0, false, false, 0.1, false));
  drawingToolDrag(app, 12, 3, false, false, false);  // not moved yet: nothing
  EXPECT_EQ(views().bezierPath.verts[1].kind, SegmentKind::line);
  drawingToolDrag(app, 12, 3, true, false, false);
  const auto& n = views().bezierPath.verts;
  EXPECT_EQ(n[0].kind, SegmentKind::bezier);
  EXPECT_EQ(n[0].c1, (Vec2{0, 0}));
  EXPECT_EQ(n[0].c2, (Vec2{8, -3}));  // the pointer mirrored through the new node
  EXPECT_EQ(n[1].kind, SegmentKind::bezier);
  drawingToolRelease(app, 12, 3, false, false);
  EXPECT_EQ(n[1].c2, n[1].c1);
  EXPECT_FALSE(views().bezierPlacing);
  drawingToolPress(app, 20, 0, false, false, 0.1, false);
  drawingToolRelease(app, 20, 0, false, false);
  drawingToolPress(app, 30, 5, false, false, 0.1, false);  // the double-click's first click
  drawingToolRelease(app, 30, 5, false, false);
  EXPECT_FALSE(drawingToolPress(app, 30, 5, false, true, 0.1, true));
  ASSERT_EQ(doc().objects.size(), 1u);
  const Path& made = doc().objects[0]->path;
  EXPECT_EQ(made.verts.size(), 3u);
  EXPECT_FALSE(made.closed);
  EXPECT_EQ(made.verts.back().p, (Vec2{20, 0}));
  EXPECT_EQ(doc().undoStack.back().name, "Create Bezier");
  EXPECT_TRUE(views().bezierPath.verts.empty());
  // One click and a double-click make nothing and empty the path.
  drawingToolPress(app, 0, 0, false, false, 0.1, false);
  drawingToolRelease(app, 0, 0, false, false);
  drawingToolPress(app, 0, 0, false, false, 0.1, false);
  drawingToolPress(app, 0, 0, false, true, 0.1, true);
  EXPECT_EQ(doc().objects.size(), 1u);
  EXPECT_TRUE(views().bezierPath.verts.empty());
}

TEST_F(DrawTools, FreehandStrokeMakesAFittedPath) {
  app.edit.toolMode = ToolMode::freehand;
  EXPECT_FALSE(views().strokeSettingsReady);
  EXPECT_TRUE(drawingToolPress(app, 10, 0, false, false, 0.05, false));
  EXPECT_TRUE(views().strokeSettingsReady);
  EXPECT_DOUBLE_EQ(views().strokeSettings.smoothness, 50);
  for (int i = 1; i < 200; ++i) {
    const double a = 2 * kPiT * i / 200;
    drawingToolDrag(app, 10 * std::cos(a), 10 * std::sin(a), true, false, false);
  }
  const int32_t raw = int32_t(views().stroke.points.size());
  drawingToolRelease(app, 9.99, 0.05, false, false);  // the ends meet: closed
  ASSERT_EQ(doc().objects.size(), 1u);
  const DocObject o = doc().objects[0];
  EXPECT_EQ(o->name, "Freehand");
  EXPECT_TRUE(o->path.closed);
  EXPECT_NEAR(std::fabs(polygonArea(flattenPath(o->path, 0.01))), kPiT * 100, 0.02 * kPiT * 100);
  const StrokeCounts& k = views().lastStroke;
  EXPECT_EQ(k.points, raw);
  EXPECT_EQ(k.lines + k.arcs + k.curves, segmentCount(o->path));
  // The user's settings last: a second initialisation keeps them.
  views().strokeSettings.smoothness = 80;
  initFreehandSettings(app);
  EXPECT_DOUBLE_EQ(views().strokeSettings.smoothness, 80);
}

TEST_F(DrawTools, CreateVectorObjectLabels) {
  DocObject o = createVectorObject(app, pathFromPoints({{0, 0}, {1, 1}}, false), "", true);
  EXPECT_EQ(doc().undoStack.back().name, "Create vector");
  EXPECT_EQ(o->name, "");
  EXPECT_TRUE(doc().modified);
  actionsOf(app).vectorsChanged2D = false;
  createVectorObject(app, pathFromPoints({{0, 0}, {2, 1}}, false), "Line", false);
  EXPECT_TRUE(actionsOf(app).vectorsChanged2D);
  EXPECT_TRUE(o->selected);  // without select the selection stays
}

TEST_F(DrawTools, PolylineEndsNear) {
  auto toScreen = [](Vec2 p) { return Vec2{p.x * 2, 100 - p.y * 2}; };
  EXPECT_FALSE(polylineEndsNear(app, {}, toScreen, 0, 0).nearFirst);
  PolylineEnds one = polylineEndsNear(app, {{10, 10}}, toScreen, 25, 80);
  EXPECT_TRUE(one.nearFirst);
  EXPECT_TRUE(one.nearLast);
  PolylineEnds two = polylineEndsNear(app, {{10, 10}, {20, 10}}, toScreen, 49.9, 80);
  EXPECT_FALSE(two.nearFirst);
  EXPECT_TRUE(two.nearLast);
  EXPECT_FALSE(polylineEndsNear(app, {{10, 10}}, toScreen, 30, 80).nearFirst);  // 10 px: not closer
}

class DrawKeys : public ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    app.ui = std::make_shared<UiContext>();
  }
  void key(Key k) {
    app.ui->keyEvents.clear();
    app.ui->keyEvents.push_back({k, 0, 0});
  }
};

// A pending pick on the canvas (the Rope form's crossings, the Moulding form's corners, the Text
// tool's wait for a vector) ends with Escape before the form itself closes; the next Escape closes it.
TEST_F(DrawKeys, EscapeEndsAPendingPickBeforeTheForm) {
  app.edit.toolMode = ToolMode::select;
  struct Case {
    const char* what;
    FormKind form;
    std::function<bool&()> flag;
  } cases[] = {
      {"rope", FormKind::rope, [this]() -> bool& { return views().ropePickCrossings; }},
      {"moulding", FormKind::moulding, [this]() -> bool& { return views().cornerPicking; }},
      {"text", FormKind::text, [this]() -> bool& { return app.textTool.pickCurve; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.formKind = c.form;
    c.flag() = true;
    key(Key::escape);
    drawingToolEscape(app);
    EXPECT_FALSE(c.flag());
    EXPECT_EQ(app.formKind, c.form);
    key(Key::escape);
    drawingToolEscape(app);
    EXPECT_EQ(app.formKind, FormKind::none);
  }
}

TEST_F(DrawKeys, EscapeSteps) {
  app.edit.toolMode = ToolMode::polyline;
  views().drawPoints = {{0, 0}, {1, 1}};
  key(Key::escape);
  drawingToolEscape(app);
  EXPECT_TRUE(views().drawPoints.empty());
  EXPECT_EQ(app.edit.toolMode, ToolMode::polyline);
  EXPECT_TRUE(app.ui->keyEvents.empty());
  key(Key::escape);
  drawingToolEscape(app);
  EXPECT_EQ(app.edit.toolMode, ToolMode::select);
  // The Select tool deselects; Node Edit goes back to Select.
  DocObject o = addPath(pathFromPoints({{0, 0}, {1, 1}}, false));
  o->selected = true;
  key(Key::escape);
  drawingToolEscape(app);
  EXPECT_FALSE(o->selected);
  app.edit.toolMode = ToolMode::nodeEdit;
  key(Key::escape);
  drawingToolEscape(app);
  EXPECT_EQ(app.edit.toolMode, ToolMode::select);
  // A toolpath form closes and clears the selection.
  o->selected = true;
  app.formKind = FormKind::profile;
  key(Key::escape);
  drawingToolEscape(app);
  EXPECT_EQ(app.formKind, FormKind::none);
  EXPECT_FALSE(o->selected);
  // Freehand with a stroke: the stroke goes, the settings stay, the drawing drag ends.
  app.edit.toolMode = ToolMode::freehand;
  drawingToolPress(app, 0, 0, false, false, 0.1, false);
  app.edit.dragMode = 6;
  key(Key::escape);
  drawingToolEscape(app);
  EXPECT_TRUE(views().stroke.points.empty());
  EXPECT_EQ(app.edit.dragMode, 0);
  EXPECT_TRUE(views().strokeSettingsReady);
  // Without Escape nothing happens.
  app.ui->keyEvents.clear();
  drawingToolEscape(app);
  EXPECT_EQ(app.edit.toolMode, ToolMode::freehand);
}

TEST_F(DrawKeys, EnterAndBackspace) {
  app.edit.toolMode = ToolMode::polyline;
  views().drawPoints = {{0, 0}};
  key(Key::enter);
  drawingToolKeys(app);
  EXPECT_EQ(app.ui->keyEvents.size(), 1u);  // one point: Enter stays for other widgets
  EXPECT_TRUE(doc().objects.empty());
  key(Key::backspace);
  drawingToolKeys(app);
  EXPECT_TRUE(views().drawPoints.empty());
  EXPECT_TRUE(app.ui->keyEvents.empty());
  views().drawPoints = {{0, 0}, {3, 0}};
  views().angleGuide.shown = true;
  key(Key::enter);
  drawingToolKeys(app);
  ASSERT_EQ(doc().objects.size(), 1u);
  EXPECT_FALSE(views().angleGuide.shown);
  EXPECT_TRUE(app.ui->keyEvents.empty());
  // finishPolyline closed needs three points.
  views().drawPoints = {{0, 0}, {3, 0}};
  EXPECT_FALSE(finishPolyline(app, true));
  app.edit.toolMode = ToolMode::bezier;
  views().bezierPath = pathFromPoints({{0, 0}, {1, 0}, {1, 1}}, false);
  EXPECT_TRUE(finishPolyline(app, true));
  EXPECT_TRUE(doc().objects.back()->path.closed);
  EXPECT_EQ(doc().objects.back()->name, "Bezier");
}

}  // namespace
}  // namespace mirsel
