// The Array Copy, Circular Array Copy, Offset, Measure, Dimension, Polyline / Bezier and Avoid Area
// forms driven through their rows and buttons: what each button hands its command (offsets against
// python3-shapely's buffer, circular places against python3's math), the texts the rows show, the
// range errors of values the widgets never give, and the refusal of bad text in every number row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "actions/vectorcommands.h"
#include "base/errors.h"
#include "base/floattext.h"
#include "base/json.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "panels/vectoreditforms.h"
#include "panels_fixture.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// Fixture for the form tests: it registers the forms on the app and gives the job a 300 x 200 mm
// stock. A test usually puts values into the shared form or view state, draws a frame with open(),
// works the rows and buttons by their labels, then reads back the document, the undo names and the
// labels in shown. State set directly reaches the screen only with the next frame, which is why
// many tests call frame() before the next click.
class VectorEditFormsTest : public PanelsTest {
 protected:
  VectorEditFormsTest() {
    registerVectorEditForms(app);
    Job job = app.document->job;
    job.width = 300;
    job.height = 200;
    setJob(*app.document, job);
    // The drawer is looked up again on every frame from app.formKind, so a test changes form by
    // setting the kind and never has to replace this callback.
    draw = [this] { panelsOf(app).formDrawers[size_t(formKindIndex(app.formKind))](app); };
  }

  VectorEditFormValues& values() { return vectorEditFormValues(app); }
  ViewsState& views() { return viewsOf(app); }
  // Setting the kind does not run whatever a form's own opening function would do, such as
  // openAvoidAreaForm loading the selected area's values. The frame is needed so that the labels
  // and rectangles are those of the new form before a test clicks.
  void open(FormKind kind) {
    app.formKind = kind;
    frame();
  }
  // The first click drops the list down and the second picks from it. Entries count from 0 and the
  // click aims at the middle of one: entry 1 lies 1.5 item heights below the list's top, which is
  // taken as 6 scaled pixels under the row.
  void chooseEntry(const std::string& row, int entry) {
    click(row);
    const Rect r = rectOf(row);
    clickAt(r.x + 20 * ui->scale, r.y + r.h + 6 * ui->scale + (entry + 0.5) * itemHeight(*ui));
  }
  // The middle of the bounding box, not a centroid. For a rectangle the two agree at any rotation,
  // because the shape is symmetric about its centre, and the circular array test relies on that.
  static Vec2 centreOf(const DocObject& o) {
    const Bounds b = objectBounds(*o);
    return {(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2};
  }
};

// Offset of a 40 x 20 mm rectangle through the form: each corner style and both directions have the
// region of shapely's buffer, within the arc tolerance.
TEST_F(VectorEditFormsTest, OffsetButtonMakesShapelysBufferForEachCornerStyle) {
  struct Case {
    const char* name;
    const char* typed;
    const char* corners;  // the radio button clicked
    // The oracle's word for the corner style. It differs from the button's label: Sharp is asked
    // for as mitre.
    const char* join;
  };
  const std::vector<Case> cases = {{"round_out", "3", "Round", "round"},
                                   {"sharp_out", "3", "Sharp", "mitre"},
                                   {"bevel_out", "3", "Bevel", "bevel"},
                                   {"round_in", "-3", "Round", "round"}};
  const Polyline source = {{10, 10}, {50, 10}, {50, 30}, {10, 30}};
  std::string question;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh document for each case keeps the counts below absolute: one object and one undo
    // step, whatever the case before left behind.
    app.document = makeDocument();
    addShape(pathFromPoints(source, true), "Box");
    open(FormKind::offset);
    typeInto("Distance", c.typed);
    click(c.corners);
    click("Offset");
    // Keep original is not ticked, so the offset outline takes the place of the box and the count
    // stays at one.
    ASSERT_EQ(app.document->objects.size(), 1u);
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Offset"});
    // One line of the question holds the case's name, distance and join, then the source corners,
    // then the points of the form's result, with semicolons between the three parts.
    question += std::string(c.name) + " " + c.typed + " " + c.join + " ;";
    for (Vec2 p : source) question += " " + formatFloat(p.x) + " " + formatFloat(p.y);
    question += " ;";
    // The result may hold arcs, so it is flattened to points first. The 0.002 tolerance is a fifth
    // of the 0.01 allowed below, which leaves room for the offset's own error.
    for (Vec2 p : flattenPath(app.document->objects[0]->path, 0.002))
      question += " " + formatFloat(p.x) + " " + formatFloat(p.y);
    question += "\n";
  }
  // All cases go to the oracle in a single run. The answers come back in one map under the case's
  // name with .h or .area added, so the names must be unique.
  const std::map<std::string, double> got = testsupport::askOracle(
      std::string(MIRSEL_TEST_DATA) + "/offsets_and_nests.py", "offset", question, "form_offsets");
  // The 150 in the area limit is a round figure above the longest outline: the sharp case grows 40
  // x 20 to 46 x 26 mm, 144 mm round. That allows 1.5 square mm of difference.
  for (const Case& c : cases) {
    ASSERT_TRUE(got.count(std::string(c.name) + ".h")) << c.name;
    EXPECT_LE(got.at(std::string(c.name) + ".h"), 0.01) << c.name;
    // The area between the two outlines is at most the tolerance along the perimeter.
    EXPECT_LE(got.at(std::string(c.name) + ".area"), 0.01 * 150) << c.name;
  }
}

TEST_F(VectorEditFormsTest, OffsetKeepsTheOriginalOnlyWhenTickedAndNeedsASelection) {
  // The last argument leaves the box unselected, so the first click on Offset has nothing to work
  // on and must add neither an object nor an undo step.
  const DocObject box = addShape(rectPath(0, 0, 40, 20), "Box", false);
  values().offsetDistance = 2;
  open(FormKind::offset);
  click("Offset");
  EXPECT_TRUE(undoNames().empty());
  EXPECT_EQ(app.document->objects.size(), 1u);

  box->selected = true;
  // The selected flag was written directly on the object, so the document's selection order has to
  // be brought in line by hand.
  syncSelectionOrder(*app.document);
  click("Keep original");
  EXPECT_TRUE(values().offsetKeepOriginal);
  click("Offset");
  ASSERT_EQ(app.document->objects.size(), 2u);
  // The original stays the same object at its place in the list, and the offset is added after it.
  EXPECT_EQ(app.document->objects[0], box);
  EXPECT_EQ(app.document->objects[1]->name, "Offset");
  EXPECT_EQ(app.formKind, FormKind::offset);  // the form stays open

  // A corner style the radio buttons never give is refused, not handed on.
  values().offsetCorners = 3;
  frame();
  const Rect r = rectOf("Offset");
  // The click is spelled out as move, press and release so that only the last is expected to
  // throw. The button acts on release; an exception from drawing or from the press would fail the
  // test.
  frame({uitest::moveTo(r.x + 2, r.y + 2)});
  frame({uitest::pressAt(r.x + 2, r.y + 2)});
  EXPECT_THROW(frame({uitest::releaseAt(r.x + 2, r.y + 2)}), IndexError);
  // The refusal comes before anything is added, so the box and its first offset are still the only
  // objects.
  EXPECT_EQ(app.document->objects.size(), 2u);
}

TEST_F(VectorEditFormsTest, OffsetCornerParagraphFollowsTheChoice) {
  EXPECT_EQ(offsetCornersText(0), "Outside corners are rounded, as a round tool would leave them.");
  EXPECT_EQ(offsetCornersText(1), "Outside corners stay sharp (mitred; very acute ones are bevelled).");
  EXPECT_EQ(offsetCornersText(2), "Outside corners are cut straight across.");
  // The paragraph is more lenient than the button: a choice out of range falls back to the text
  // for rounded corners instead of throwing.
  EXPECT_EQ(offsetCornersText(7), offsetCornersText(0));
}

TEST_F(VectorEditFormsTest, MeasureShowsDistanceDifferencesAndAngleOfTwoPoints) {
  struct Case {
    Vec2 p0, p1;
    Units units;
    std::vector<std::string> lines;
  };
  // Angles run from the first point to the second, from -180 to 180 degrees: (-3, 4) gives 126.87.
  // Equal points show 0. Points are held in millimetres whatever the units, so 25.4 by 50.8 shows
  // as 1 by 2 inches with a distance of 2.236, the root of 5.
  const std::vector<Case> cases = {
      {{10, 20}, {10, 15}, Units::mm, {"Distance: 5 mm", "dX: 0 mm   dY: -5 mm", "Angle: -90°"}},
      {{7, 7}, {7, 7}, Units::mm, {"Distance: 0 mm", "dX: 0 mm   dY: 0 mm", "Angle: 0°"}},
      {{0, 0}, {-3, 4}, Units::mm, {"Distance: 5 mm", "dX: -3 mm   dY: 4 mm", "Angle: 126.87°"}},
      {{0, 0}, {1.23456, 0}, Units::mm, {"Distance: 1.235 mm", "dX: 1.235 mm   dY: 0 mm", "Angle: 0°"}},
      {{0, 0}, {25.4, 50.8}, Units::inches, {"Distance: 2.236 in", "dX: 1 in   dY: 2 in", "Angle: 63.43°"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    app.document->job.units = c.units;
    views().drawPoints = {c.p0, c.p1};
    open(FormKind::measure);
    // The labels are matched whole, so the rounding, the unit and the three spaces between dX and
    // dY are all part of what is checked.
    for (const std::string& line : c.lines) EXPECT_TRUE(shown.count(line)) << line;
  }
  // One point or three: only the help text.
  for (size_t n : {1u, 3u}) {
    views().drawPoints.assign(n, Vec2{1, 1});
    open(FormKind::measure);
    for (const auto& [label, rect] : shown) EXPECT_NE(label.rfind("Distance: ", 0), 0u) << label;
    // Finding the Close button shows that the form was really drawn. Without this the loop above
    // would also pass on an empty screen.
    EXPECT_TRUE(shown.count("Close"));
  }
}

TEST_F(VectorEditFormsTest, DimensionDefaultsTypeChangeNoteFieldAndPointCount) {
  // A reference to the live state, so the checks further down see what the form writes into it.
  DimensionSettings& d = views().dimension;
  d = DimensionSettings{};
  // The form is opened on zero sizes and a kind that is not the default. Drawing it must set the
  // whole group: aligned, height 5, arrows 3 and two decimals.
  d.kind = DimensionKind::angle;
  d.textHeight = 0;
  d.arrowSize = 0;
  d.decimals = 0;
  open(FormKind::dimension);
  EXPECT_EQ(d.kind, DimensionKind::aligned);
  EXPECT_EQ(d.textHeight, 5);
  EXPECT_EQ(d.arrowSize, 3);
  EXPECT_EQ(d.decimals, 2);
  EXPECT_TRUE(shown.count("Points: 0 of 3"));
  EXPECT_FALSE(shown.count("dimnote"));

  // One point is placed first so that the change of type has something to drop: the count goes
  // from 1 of 3 back to 0 of 3.
  views().drawPoints = {{1, 1}};
  frame();
  EXPECT_TRUE(shown.count("Points: 1 of 3"));
  chooseEntry("Type", 1);
  EXPECT_EQ(d.kind, DimensionKind::vertical);
  EXPECT_TRUE(shown.count("Points: 0 of 3"));
  chooseEntry("Type", 4);
  EXPECT_EQ(d.kind, DimensionKind::note);
  // A note needs a single point where the measuring kinds need three, and only this kind brings up
  // the text field.
  EXPECT_TRUE(shown.count("Points: 0 of 1"));
  EXPECT_TRUE(shown.count("Note text"));
  EXPECT_TRUE(shown.count("dimnote"));

  // Decimals are whole numbers; a typed 3.6 rounds.
  typeInto("Decimals", "3.6");
  EXPECT_EQ(d.decimals, 4);

  // A kind past those the Type row offers. Here drawing the form throws by itself, without a
  // click.
  d.kind = DimensionKind(5);
  EXPECT_THROW(frame(), IndexError);
}

TEST_F(VectorEditFormsTest, DimensionHintsByKind) {
  EXPECT_EQ(dimensionHint(DimensionKind::aligned),
            "Click the two points to measure, then a third point to place the dimension line.");
  EXPECT_EQ(dimensionHint(DimensionKind::vertical), "Click the two points to measure, then a point to place the dimension line.");
  EXPECT_EQ(dimensionHint(DimensionKind::horizontal), dimensionHint(DimensionKind::vertical));
  EXPECT_EQ(dimensionHint(DimensionKind::angle), "Click the vertex, then a point on each leg (the second sets the arc radius).");
  EXPECT_EQ(dimensionHint(DimensionKind::note), "Click where the note should be placed.");
}

TEST_F(VectorEditFormsTest, ArrayApplyPlacesCopiesAtBoxPlusGapSteps) {
  struct Case {
    const char* name;
    int32_t columns, rows;
    double gapX, gapY;
    std::vector<Vec2> corners;  // lower-left corners of the originals and copies
  };
  // The step is the box plus the gap. The 5 x 4 box with gaps of 5 moves 10 across and 9 up, so
  // columns start at 20, 30 and 40 and rows at 30 and 39. A gap of -5 cancels the width, yet the
  // three objects are still made, one on top of the other.
  const std::vector<Case> cases = {
      {"3 by 2", 3, 2, 5, 5, {{20, 30}, {30, 30}, {40, 30}, {20, 39}, {30, 39}, {40, 39}}},
      {"1 by 1", 1, 1, 5, 5, {{20, 30}}},
      {"gap of minus the width", 3, 1, -5, 5, {{20, 30}, {20, 30}, {20, 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.document = makeDocument();
    addShape(rectPath(20, 30, 5, 4), "Box");
    // The form values live with the app and outlast the new document, so each case sets all four
    // of them.
    values().arrayColumns = c.columns;
    values().arrayRows = c.rows;
    values().arrayGapX = c.gapX;
    values().arrayGapY = c.gapY;
    open(FormKind::array);
    click("Apply");
    ASSERT_EQ(app.document->objects.size(), c.corners.size());
    std::vector<Vec2> got;
    for (const DocObject& o : app.document->objects) got.push_back({objectBounds(*o).minX, objectBounds(*o).minY});
    // Sorted by row and then by column, the order in which corners is written, so the test does
    // not depend on the order in which copies are added.
    std::sort(got.begin(), got.end(), [](Vec2 a, Vec2 b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, c.corners[i].x, 1e-9) << i;
      EXPECT_NEAR(got[i].y, c.corners[i].y, 1e-9) << i;
    }
    // A 1 by 1 array adds no copy and must not leave an empty undo step either.
    EXPECT_EQ(undoNames().size(), c.corners.size() > 1 ? 1u : 0u);
  }
  // Nothing selected: Apply does nothing.
  clearSelection(*app.document);
  // One row is still set from the last case, so three columns would add two copies if anything
  // were selected. The count of 3 is what that case left.
  values().arrayColumns = 3;
  frame();
  click("Apply");
  EXPECT_EQ(app.document->objects.size(), 3u);
}

// The copies' box centres stand round the centre at i x total / count, as python3's math places
// them; without Rotate copies every copy keeps the original's box.
TEST_F(VectorEditFormsTest, CircularApplySpacesItemsRoundTheCentre) {
  struct Case {
    double total;
    bool rotate;
  };
  for (const Case& c : {Case{360, true}, Case{180, true}, Case{360, false}}) {
    SCOPED_TRACE(formatFloat(c.total) + (c.rotate ? " rotating" : " keeping"));
    app.document = makeDocument();
    // The bar's centre is (150, 100), which is 50 mm to the right of the array's centre at (100,
    // 100). Each copy must therefore keep a radius of 50.
    const DocObject original = addShape(rectPath(140, 95, 20, 10), "Bar");
    values().circularCount = 6;
    values().circularTotalAngle = c.total;
    values().circularCentre = {100, 100};
    values().circularRotateCopies = c.rotate;
    open(FormKind::circularArray);
    click("Apply");
    ASSERT_EQ(app.document->objects.size(), 6u);
    const Vec2 o = centreOf(original);
    // The small Python program gets the centres of the five copies and prints one line for each:
    // its angle from the original and its distance from the array's centre.
    std::string program = "import math\nfor x, y in [";
    for (size_t i = 1; i < 6; ++i) {
      const Vec2 p = centreOf(app.document->objects[i]);
      program += "(" + formatFloat(p.x) + "," + formatFloat(p.y) + "),";
    }
    // The remainder by 360 brings the angles into one turn. The fifth copy of a full circle lies
    // at -60 degrees by atan2 and has to read as 300.
    program += "]:\n  print(round(math.degrees(math.atan2(y - 100, x - 100) - math.atan2(" + formatFloat(o.y) +
               " - 100, " + formatFloat(o.x) + " - 100)) % 360, 6), round(math.hypot(x - 100, y - 100), 6))\n";
    std::string out;
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", program}, out), 0) << out;
    // The total is divided by the number of items, not by the gaps between them. Six items over
    // 180 degrees step by 30, so the last stands at 150 and not at 180.
    const double step = c.total / 6;
    std::vector<double> angles;
    size_t at = 0;
    for (int i = 1; i < 6; ++i) {
      // The output is read line by line in the order the centres were written, so line i belongs
      // to object i. Object 0 is the original, which was not printed.
      const size_t eol = out.find('\n', at);
      const std::string line = out.substr(at, eol - at);
      at = eol + 1;
      const double angle = std::stod(line.substr(0, line.find(' '))), radius = std::stod(line.substr(line.find(' ')));
      EXPECT_NEAR(angle, step * i, 1e-4) << line;
      EXPECT_NEAR(radius, 50, 1e-4) << line;
      const Bounds b = objectBounds(*app.document->objects[size_t(i)]);
      // A copy that is only moved keeps the 20 x 10 box at every angle, while a rotated one would
      // show a different box at 60 degrees.
      if (!c.rotate) {
        EXPECT_NEAR(b.maxX - b.minX, 20, 1e-6);
        EXPECT_NEAR(b.maxY - b.minY, 10, 1e-6);
      }
    }
  }
}

// The centre is stored as a coordinate, so the same stock gives (0, 0) with the origin in its
// middle and (150, 100) with the origin at its lower left. The button has to be clicked again
// after the origin changes.
TEST_F(VectorEditFormsTest, UseMaterialCentreTakesTheStockRectanglesCentre) {
  Job job = app.document->job;
  job.origin = Origin::center;
  setJob(*app.document, job);
  open(FormKind::circularArray);
  click("Use material centre");
  const Bounds stock = stockRect(app.document->job);
  EXPECT_EQ(stock.minX, -150);
  EXPECT_EQ(values().circularCentre.x, 0);
  EXPECT_EQ(values().circularCentre.y, 0);
  job.origin = Origin::bottomLeft;
  setJob(*app.document, job);
  frame();
  click("Use material centre");
  EXPECT_EQ(values().circularCentre.x, 150);
  EXPECT_EQ(values().circularCentre.y, 100);
}

TEST_F(VectorEditFormsTest, PolylineButtonsFollowThePointCount) {
  ViewsState& v = views();
  // The tool mode picks the title, and the same form serves both the polyline and the Bezier tool.
  app.edit.toolMode = ToolMode::polyline;
  v.drawPoints = {{0, 0}};
  open(FormKind::polyline);
  EXPECT_TRUE(shown.count("Draw Polyline"));
  // With one point Finish and Finish closed do nothing; Remove last point takes it.
  click("Finish");
  click("Finish closed");
  EXPECT_TRUE(app.document->objects.empty());
  click("Remove last point");
  EXPECT_TRUE(v.drawPoints.empty());

  v.drawPoints = {{0, 0}, {10, 0}};
  frame();
  // Closing needs three points. With two the click makes nothing and leaves the points alone, so
  // the plain Finish after it can still use them.
  click("Finish closed");
  EXPECT_TRUE(app.document->objects.empty());
  click("Finish");
  ASSERT_EQ(app.document->objects.size(), 1u);
  EXPECT_EQ(app.document->objects[0]->name, "Polyline");
  EXPECT_FALSE(app.document->objects[0]->path.closed);

  v.drawPoints = {{0, 0}, {10, 0}, {10, 10}};
  frame();
  click("Finish closed");
  ASSERT_EQ(app.document->objects.size(), 2u);
  EXPECT_TRUE(app.document->objects[1]->path.closed);
  // Only the two finished polylines are undo steps. The refused clicks and the removed point left
  // none.
  EXPECT_EQ(undoNames(), (std::vector<std::string>{"Create Polyline", "Create Polyline"}));
}

TEST_F(VectorEditFormsTest, BezierOfTwoNodesFinishesAsAVectorAndTheTitleFollowsTheTool) {
  ViewsState& v = views();
  app.edit.toolMode = ToolMode::bezier;
  // The Bezier tool keeps its nodes in a path of its own instead of drawPoints. Two nodes are
  // enough to finish an open curve, and finishing empties that path.
  v.bezierPath = pathFromPoints({{0, 0}, {30, 10}}, false);
  open(FormKind::polyline);
  EXPECT_TRUE(shown.count("Draw Bezier Curve"));
  click("Finish");
  ASSERT_EQ(app.document->objects.size(), 1u);
  EXPECT_EQ(app.document->objects[0]->name, "Bezier");
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Create Bezier"});
  EXPECT_TRUE(v.bezierPath.verts.empty());

  // Only the tool changes here, not the form: the next frame must show the other title under the
  // same form kind.
  app.edit.toolMode = ToolMode::polyline;
  frame();
  EXPECT_TRUE(shown.count("Draw Polyline"));
  EXPECT_FALSE(shown.count("Draw Bezier Curve"));
  EXPECT_EQ(app.formKind, FormKind::polyline);
}

TEST_F(VectorEditFormsTest, AvoidAreaLineButtonsAndTurningBack) {
  // The part in brackets is left out when no avoid area is selected, and the word is singular for
  // exactly one, as the form shows further down.
  EXPECT_EQ(avoidSelectionLine(0, 0), "  0 vector(s) selected");
  EXPECT_EQ(avoidSelectionLine(3, 2), "  3 vector(s) selected (2 avoid areas)");
  const DocObject clamp = addShape(rectPath(0, 0, 20, 20), "Clamp");
  const DocObject other = addShape(rectPath(50, 0, 20, 20), "Other");
  clamp->avoid = true;
  clamp->clearance = 5;
  clamp->passOver = true;
  // This opener is used instead of open() because it also loads the selected avoid area's
  // clearance and pass-over choice into the tool values checked below.
  openAvoidAreaForm(app);
  frame();
  EXPECT_TRUE(shown.count("  2 vector(s) selected (1 avoid area)"));
  // One plain vector among the selected objects is enough for the form to offer making an area
  // rather than Apply.
  EXPECT_TRUE(shown.count("Make Avoid Area"));
  EXPECT_FALSE(shown.count("Apply"));
  EXPECT_TRUE(shown.count("Turn Back into Vectors"));
  // The selected avoid area's own values, whatever was used last.
  EXPECT_EQ(vectorToolsOf(app).avoidClearance, 5);
  EXPECT_TRUE(vectorToolsOf(app).avoidPassOver);
  EXPECT_EQ(shownText("Tool clearance"), "5");

  // With the plain vector out of the selection only the avoid area is left, and the button becomes
  // Apply.
  other->selected = false;
  syncSelectionOrder(*app.document);
  frame();
  EXPECT_TRUE(shown.count("  1 vector(s) selected (1 avoid area)"));
  EXPECT_TRUE(shown.count("Apply"));
  // The radio button sets the tool's value. It is Apply that carries the choice to the selected
  // area.
  click("Go around");
  EXPECT_FALSE(vectorToolsOf(app).avoidPassOver);
  click("Apply");
  EXPECT_FALSE(clamp->passOver);
  click("Turn Back into Vectors");
  EXPECT_FALSE(clamp->avoid);
  // Apply is recorded under the same name as making an area, so the two clicks leave these two
  // steps.
  EXPECT_EQ(undoNames(), (std::vector<std::string>{"Make avoid area", "Turn back into vectors"}));
  EXPECT_FALSE(shown.count("Turn Back into Vectors"));
  EXPECT_EQ(app.formKind, FormKind::avoidArea);

  clearSelection(*app.document);
  frame();
  EXPECT_TRUE(shown.count("  0 vector(s) selected"));
  // Zero is a valid clearance and must be kept, not taken as unset. The click that follows has
  // nothing selected and only sets the status message.
  typeInto("Tool clearance", "0");
  EXPECT_EQ(vectorToolsOf(app).avoidClearance, 0);
  click("Make Avoid Area");
  EXPECT_EQ(app.status.message, "Select closed vectors to make an avoid area");
}

// Every number and length row refuses text that is no number and clamps values past its range.
TEST_F(VectorEditFormsTest, NumberRowsRefuseBadTextAndClamp) {
  struct Case {
    FormKind kind;
    const char* label;
    // A function rather than a number, because the value has to be read again from the live state
    // after each text is typed. Whole-number fields are turned into double so that one helper
    // serves all rows.
    std::function<double()> value;
    double low, high;
  };
  const std::vector<Case> cases = {
      {FormKind::array, "cols", [this] { return double(values().arrayColumns); }, 1, 1000},
      {FormKind::array, "rows", [this] { return double(values().arrayRows); }, 1, 1000},
      {FormKind::array, "Gap X", [this] { return values().arrayGapX; }, -100000, 100000},
      {FormKind::array, "Gap Y", [this] { return values().arrayGapY; }, -100000, 100000},
      {FormKind::circularArray, "ccount", [this] { return double(values().circularCount); }, 2, 1000},
      {FormKind::circularArray, "Total angle", [this] { return values().circularTotalAngle; }, -360,
       360},
      {FormKind::circularArray, "Centre X", [this] { return values().circularCentre.x; }, -100000,
       100000},
      {FormKind::circularArray, "Centre Y", [this] { return values().circularCentre.y; }, -100000,
       100000},
      {FormKind::offset, "Distance", [this] { return values().offsetDistance; }, -100000, 100000},
      {FormKind::dimension, "Text height", [this] { return views().dimension.textHeight; }, 0.1, 1000},
      {FormKind::dimension, "Arrow size", [this] { return views().dimension.arrowSize; }, 0.1, 1000},
      {FormKind::dimension, "Decimals", [this] { return double(views().dimension.decimals); }, 0, 6},
      {FormKind::avoidArea, "Tool clearance", [this] { return vectorToolsOf(app).avoidClearance; }, 0,
       1000},
  };
  // The circular values as the Drawing tab's tile first sets them.
  values().circularCount = 6;
  values().circularTotalAngle = 360;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    open(c.kind);
    expectNumberRowRefusesAndClamps(c.label, c.value, c.low, c.high);
  }
}

// The distance is held in millimetres and only the row converts: -1 mm shows as -1 / 25.4 =
// -0.0394 inches, and a typed -2 is stored as -50.8. The switch here is the user's setting, while
// the Measure test changes the job's units.
TEST_F(VectorEditFormsTest, OffsetDistanceShowsInchesForAnInchUser) {
  app.settings.inches = true;
  values().offsetDistance = -1;
  open(FormKind::offset);
  // Four decimals of an inch where the row has three of a millimetre.
  EXPECT_EQ(shownText("Distance"), "-0.0394");
  typeInto("Distance", "-2");
  EXPECT_NEAR(values().offsetDistance, -50.8, 1e-9);
}

}  // namespace
}  // namespace mirsel
