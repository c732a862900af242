// The five shape forms driven through their rows and Create: the created paths' areas and boxes
// as /usr/bin/python3's shapely measures them against the shapes' formulas, typed values clamped
// and bad text refused, the diameter row, inch units, and one undo step per Create.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "base/floattext.h"
#include "base/json.h"
#include "base/jsontree.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/polyline.h"
#include "panels/shapeforms.h"
#include "panels/transformsubforms.h"
#include "panels_fixture.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// These tests draw one shape form at a time, chosen by app.formKind, and work it as a person
// would: a frame is drawn, a row typed into or Create clicked, then the stored value or the
// document is read back. What the forms edit is spread over three places in the app: the
// ShapeFormValues, the ViewsState (corner radius, sides, star points) and the text tool's
// position. A test that loops over cases therefore sets these back before each one, or a case
// would start from the last one's values.
class ShapeFormsTest : public PanelsTest {
 protected:
  ShapeFormsTest() { draw = [this] { shapeForm(app); }; }

  ShapeFormValues& shape() { return shapeFormValues(app); }
  ViewsState& views() { return viewsOf(app); }

  // The names come in stack order, so one comparison checks both the number of steps and what each
  // is called.
  std::vector<std::string> undoNames() const {
    std::vector<std::string> out;
    for (const UndoStep& s : app.document->undoStack) out.push_back(s.name);
    return out;
  }
};

// Each case is created in the form, flattened to points and added to one Python program, which
// runs once after the loop and measures them all.
TEST_F(ShapeFormsTest, CreatedShapesHaveTheAreaAndBoxOfTheirFormulas) {
  const double pi = std::numbers::pi;
  struct Case {
    const char* name;
    FormKind kind;
    // Changes only what the case is about; the expected numbers rest on the defaults for the rest:
    // 50 by 30, radius 20, centre anchor, star inner radius at half.
    std::function<void(AppContext&)> set;
    double area;
    Bounds box;
  };
  // The centred rectangle spans 10 - 25 = -15 to 35 across. A corner radius of 40 is held to 15,
  // half the shorter side, leaving a 20 by 30 middle and two half circles. The three-pointed star
  // has the triangle's area and box because its inner points, at radius 10, fall on the triangle's
  // edges.
  const std::vector<Case> cases = {
      {"rectangle anchored bottom left", FormKind::rect,
       [](AppContext& t) {
         shapeFormValues(t).shapeAnchor = 1;
         t.textTool.position = {10, 20};
       },
       1500, {10, 20, 60, 50}},
      {"rectangle anchored at the centre", FormKind::rect, [](AppContext& t) { t.textTool.position = {10, 20}; },
       1500, {-15, 5, 35, 35}},
      {"corner radius past half the shorter side: a stadium", FormKind::rect,
       [](AppContext& t) { viewsOf(t).rectCornerRadius = 40; }, 20 * 30 + pi * 15 * 15, {-25, -15, 25, 15}},
      {"ellipse anchored top right", FormKind::ellipse, [](AppContext& t) { shapeFormValues(t).shapeAnchor = 8; }, pi * 25 * 15,
       {-50, -30, 0, 0}},
      {"circle", FormKind::circle, [](AppContext& t) { t.textTool.position = {5, -5}; }, pi * 400, {-15, -25, 25, 15}},
      {"triangle, first vertex up", FormKind::polygon, [](AppContext& t) { viewsOf(t).polygonSides = 3; },
       3 * std::sqrt(3.0) / 4 * 400, {-10 * std::sqrt(3.0), -10, 10 * std::sqrt(3.0), 20}},
      {"hundred sides", FormKind::polygon, [](AppContext& t) { viewsOf(t).polygonSides = 100; },
       50 * 400 * std::sin(2 * pi / 100), {-20, -20, 20, 20}},
      {"three-pointed star", FormKind::star, [](AppContext& t) { viewsOf(t).starPoints = 3; },
       3 * 20 * 10 * std::sin(pi / 3), {-10 * std::sqrt(3.0), -10, 10 * std::sqrt(3.0), 20}},
  };
  std::string program = "import json\nfrom shapely.geometry import Polygon\nout=[]\n";
  for (const Case& c : cases) {
    // A new document for each case, so that front() below is this case's shape and the count is 1.
    app.document = makeDocument();
    shape() = ShapeFormValues{};
    views().rectCornerRadius = 0;
    views().polygonSides = 6;
    views().starPoints = 5;
    app.textTool.position = {0, 0};
    app.formKind = c.kind;
    // Must come after the resets above, which would otherwise overwrite the case's values.
    c.set(app);
    frame();
    click("Create");
    ASSERT_EQ(app.document->objects.size(), 1u) << c.name;
    const Path& path = app.document->objects.front()->path;
    EXPECT_TRUE(path.closed) << c.name;
    program += "p=Polygon([";
    // Flattening to 1e-4 keeps the outline's error well below the 1e-3 allowed for the box.
    for (Vec2 q : flattenPath(path, 1e-4)) program += "(" + formatFloat(q.x) + "," + formatFloat(q.y) + "),";
    // Each row is the area, then min x, min y, max x and max y, the order in which the checks
    // index it.
    program += "])\nout.append([p.area]+list(p.bounds))\n";
  }
  program += "print(json.dumps(out))\n";
  // The outlines are too long for a command line: the program goes through a file.
  const std::string script = scratch.str("shape_areas.py");
  // The temporary stream closes at the end of this statement, so the file is complete before
  // Python opens it.
  std::ofstream(script) << program;
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", script}, out), 0) << out.substr(0, 400);
  const Json got = parseJson(out);
  // Rows are matched to cases by index alone, so the counts must agree first.
  ASSERT_EQ(got.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Case& c = cases[i];
    // The ellipse is four cubic quarters: within 0.03 % of the true area.
    EXPECT_NEAR(got[i][0].get<double>(), c.area, c.area * 5e-4);
    // The box tolerance is absolute, since some edges lie at 0, where a relative one would allow
    // nothing.
    EXPECT_NEAR(got[i][1].get<double>(), c.box.minX, 1e-3);
    EXPECT_NEAR(got[i][2].get<double>(), c.box.minY, 1e-3);
    EXPECT_NEAR(got[i][3].get<double>(), c.box.maxX, 1e-3);
    EXPECT_NEAR(got[i][4].get<double>(), c.box.maxY, 1e-3);
  }
}

TEST_F(ShapeFormsTest, CreateTwiceAddsTwoShapesWithAStepEach) {
  app.formKind = FormKind::rect;
  frame();
  EXPECT_TRUE(shown.count("Draw Rectangle"));
  click("Create");
  click("Create");
  ASSERT_EQ(app.document->objects.size(), 2u);
  EXPECT_EQ(app.document->objects[0]->name, "Rectangle");
  // The second shape lands where the first did, with no offset.
  EXPECT_EQ(objectBounds(*app.document->objects[0]).maxX, objectBounds(*app.document->objects[1]).maxX);
  EXPECT_EQ(undoNames(), (std::vector<std::string>{"Create Rectangle", "Create Rectangle"}));
  // Only the newest shape stays selected.
  EXPECT_FALSE(app.document->objects[0]->selected);
  EXPECT_TRUE(app.document->objects[1]->selected);
}

// Both rows show the one stored radius, so typing 30 as the diameter changes the Radius row to 15.
TEST_F(ShapeFormsTest, TypedDiameterStoresHalfAndShowsItAgain) {
  app.formKind = FormKind::circle;
  typeInto("Diameter", "30");
  EXPECT_DOUBLE_EQ(shape().shapeRadius, 15);
  EXPECT_EQ(shownText("Diameter"), "30");
  EXPECT_EQ(shownText("Radius"), "15");
}

// A number out of range goes to the nearest limit, while text that is not wholly a number leaves
// the value alone: "4x" keeps 50 and is not read as 4.
TEST_F(ShapeFormsTest, RowsClampTheirRangeAndRefuseBadText) {
  struct Case {
    FormKind kind;
    const char* row;
    const char* typed;
    std::function<double(AppContext&)> value;
    double want;
  };
  // Sides and points are turned into doubles so that one comparison serves every row.
  const auto sides = [](AppContext& t) { return double(viewsOf(t).polygonSides); };
  const auto points = [](AppContext& t) { return double(viewsOf(t).starPoints); };
  const auto inner = [](AppContext& t) { return viewsOf(t).starInnerPercent; };
  const auto width = [](AppContext& t) { return shapeFormValues(t).shapeWidth; };
  const auto corner = [](AppContext& t) { return viewsOf(t).rectCornerRadius; };
  const auto x = [](AppContext& t) { return t.textTool.position.x; };
  const std::vector<Case> cases = {
      {FormKind::polygon, "sides", "2", sides, 3},      {FormKind::polygon, "sides", "500", sides, 100},
      {FormKind::polygon, "sides", "abc", sides, 6},    {FormKind::star, "points", "1", points, 3},
      {FormKind::star, "points", "100", points, 100},   {FormKind::star, "Inner radius", "0", inner, 1},
      {FormKind::star, "Inner radius", "150", inner, 99}, {FormKind::star, "Inner radius", "4x", inner, 50},
      {FormKind::rect, "Width", "0", width, 0.01},      {FormKind::rect, "Width", "2e6", width, 100000},
      {FormKind::rect, "Corner radius", "-3", corner, 0}, {FormKind::ellipse, "X", "-1e9", x, -100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " <- " + c.typed);
    shape() = ShapeFormValues{};
    // The refused cases expect these starting values back (6 sides, 50 percent), so change them
    // together with the table.
    views().polygonSides = 6;
    views().starPoints = 5;
    views().starInnerPercent = 50;
    views().rectCornerRadius = 0;
    app.textTool.position = {0, 0};
    app.formKind = c.kind;
    typeInto(c.row, c.typed);
    EXPECT_DOUBLE_EQ(c.value(app), c.want);
  }
}

TEST_F(ShapeFormsTest, InchUsersSeeFourDecimalsAndEighthInchSteps) {
  app.settings.inches = true;
  app.formKind = FormKind::rect;
  // The default width of 50 mm: 50 / 25.4 = 1.96850, shown to four decimals.
  EXPECT_EQ(shownText("Width"), "1.9685");
  typeInto("Height", "2");
  EXPECT_NEAR(shape().shapeHeight, 50.8, 1e-9);
  // The arrow key steps the focused field by 1/8 in; the value stays in millimetres.
  frame();
  const Rect r = rectOf("Height");
  // Press and release go in separate frames, as a real click would arrive, to focus the field
  // before the key is sent.
  frame({uitest::pressAt(r.x + r.w / 2, r.y + r.h / 2)});
  frame({uitest::releaseAt(r.x + r.w / 2, r.y + r.h / 2)});
  frame({uitest::keyEvent(Key::up)});
  frame({uitest::keyEvent(Key::enter)});
  // 2 in plus one step of 0.125 in is 2.125 in, or 53.975 mm.
  EXPECT_NEAR(shape().shapeHeight, 2.125 * 25.4, 1e-9);
}

}  // namespace
}  // namespace mirsel
