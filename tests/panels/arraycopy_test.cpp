// The array, circular array and offset commands: where the copies stand, what ends up selected, the
// counts that make no copy and record nothing, and closed offsets against python3-shapely's buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/offset.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "panels/arraycopy.h"
#include "panels_support.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// The tests put shapes into the document, run an array, circular array or offset command on the
// app and read back the objects, their selection and the undo steps. Copies are compared with
// positions worked out in the test. Closed offsets are written as text, by the two helpers here,
// and judged by a Python script in one call. Tests that loop over cases empty the object list
// before each case, since the commands work on what is selected in the document.
std::string arrayNum(double v) {
  // Without a precision to_chars writes the shortest text that reads back as the same double, at
  // most 24 characters, so the buffer holds it. It adds no terminating zero, which is why the
  // string is built up to r.ptr.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Every number has a space in front, so the result can follow a ";" directly.
std::string arrayRingText(const Polyline& ring) {
  std::string s;
  for (Vec2 p : ring) s += " " + arrayNum(p.x) + " " + arrayNum(p.y);
  return s;
}

class ArrayCopyCommandsTest : public PanelCommandsTest {
 protected:
  ArrayCopyCommandsTest() { setStock(300, 200, false); }

  // The lower-left corner of each object's box, in list order.
  std::vector<Vec2> corners() const {
    std::vector<Vec2> out;
    for (const DocObject& o : app.document->objects) {
      const Bounds b = objectBounds(*o);
      out.push_back({b.minX, b.minY});
    }
    return out;
  }
  // This is also true for an empty list, so the tests that use it check the number of objects as
  // well.
  bool allSelected() const {
    return std::all_of(app.document->objects.begin(), app.document->objects.end(),
                       [](const DocObject& o) { return o->selected; });
  }
  static void expectPoint(Vec2 got, Vec2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
  }
};

TEST_F(ArrayCopyCommandsTest, GridCopiesStandOneBoxAndGapApart) {
  addPath(rectPath(20, 30, 10, 10), "Square");
  // The step is the box plus the gap: 10 + 5 = 15 across and 10 + 0 = 10 up. The counts include
  // the source, so 3 x 2 makes five new objects.
  arrayCopyCommand(app, {3, 2, 5, 0});
  // Row by row, column by column within a row: x shifts 15 and 30, y shift 10.
  const std::vector<Vec2> want = {{20, 30}, {35, 30}, {50, 30}, {20, 40}, {35, 40}, {50, 40}};
  const std::vector<Vec2> got = corners();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) expectPoint(got[i], want[i]);
  EXPECT_TRUE(allSelected());
  ASSERT_EQ(docSteps(), 1u);
  EXPECT_EQ(undoTopName(*app.document), "Array copy");
  // Read after the command, so the check below shows that the source kept its place at the head of
  // the list and that undo removed only the copies.
  const std::vector<int32_t> ids = {app.document->objects[0]->id};
  undoCommand(app);
  EXPECT_EQ(app.document->objects.size(), 1u);
  EXPECT_EQ(app.document->objects[0]->id, ids[0]);
}

TEST_F(ArrayCopyCommandsTest, CountsThatGiveNoCopyRecordNothing) {
  struct Case {
    int32_t columns, rows;
  };
  // None of these counts asks for more than the source itself. Zero and negative counts must not
  // remove it either.
  for (const Case& c : std::vector<Case>{{1, 1}, {0, 0}, {-3, 1}, {1, -2}, {0, 1}}) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    app.document->objects.clear();
    addPath(rectPath(0, 0, 10, 10), "A");
    addPath(rectPath(20, 0, 10, 10), "B", false);
    const Picture before = picture();
    arrayCopyCommand(app, {c.columns, c.rows, 5, 5});
    expectSamePicture(picture(), before);
    // The undo stack is not emptied between the cases, so a step recorded by an earlier one would
    // show here too.
    EXPECT_EQ(docSteps(), 0u);
  }
}

TEST_F(ArrayCopyCommandsTest, CircularCopiesTurnByAShareOfTheAngle) {
  struct Case {
    int32_t copies;
    double angle;
    bool rotate;
    std::vector<double> degrees;  // where each copy's tip stands about the centre
  };
  // The step is the angle divided by the number of copies, with the source counted as the first:
  // 180 over 4 gives 45, 90 and 135, and 180 itself is not reached. A negative angle turns
  // clockwise.
  const std::vector<Case> cases = {
      {2, 360, true, {180}},
      {4, 180, true, {45, 90, 135}},
      {6, 360, false, {60, 120, 180, 240, 300}},
      {3, -90, true, {-30, -60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.copies) + " copies over " + arrayNum(c.angle));
    app.document->objects.clear();
    // Emptied so that the name read from the top of the stack can come only from this case's
    // command.
    app.document->undoStack.clear();
    // An arrow pointing right whose box centre stands 50 mm right of the centre (100, 100).
    addPath(pathFromPoints({{140, 95}, {155, 95}, {160, 100}, {155, 105}, {140, 105}}, true), "Arrow");
    circularArrayCommand(app, {c.copies, c.angle, 100, 100, c.rotate});
    const std::vector<DocObject>& objects = app.document->objects;
    ASSERT_EQ(objects.size(), c.degrees.size() + 1);
    EXPECT_TRUE(allSelected());
    EXPECT_EQ(undoTopName(*app.document), "Circular array");
    const Path& source = objects[0]->path;
    for (size_t i = 0; i < c.degrees.size(); ++i) {
      const double a = c.degrees[i] * std::numbers::pi / 180;
      const Path& copy = objects[i + 1]->path;
      ASSERT_EQ(copy.verts.size(), source.verts.size());
      for (size_t k = 0; k < source.verts.size(); ++k) {
        // At 180 degrees the arrow's tip (160, 100) shows the difference: turned with the copy it
        // lands on (40, 100), carried without turning on (60, 100).
        const Vec2 p = source.verts[k].p;
        // Turned about the centre with the copy, or carried so that the box centre (150, 100)
        // goes round while the arrow keeps pointing right.
        const Vec2 want = c.rotate ? Vec2{100 + (p.x - 100) * std::cos(a) - (p.y - 100) * std::sin(a),
                                          100 + (p.x - 100) * std::sin(a) + (p.y - 100) * std::cos(a)}
                                   : Vec2{p.x - 150 + 100 + 50 * std::cos(a), p.y - 100 + 100 + 50 * std::sin(a)};
        expectPoint(copy.verts[k].p, want);
      }
    }
  }
}

TEST_F(ArrayCopyCommandsTest, OneCopyOrNoneMakesNoCircularStep) {
  addPath(rectPath(0, 0, 10, 10), "A");
  // The source counts as one of the copies, so a count of 1 already leaves nothing to add.
  for (int32_t copies : {1, 0, -4}) circularArrayCommand(app, {copies, 360, 0, 0, true});
  EXPECT_EQ(docSteps(), 0u);
  EXPECT_EQ(app.document->objects.size(), 1u);
}

// Closed offsets are the region shapely's buffer makes, for each corner style and both ways.
TEST_F(ArrayCopyCommandsTest, ClosedOffsetsMatchShapelyBuffer) {
  struct Case {
    std::string name;
    Polyline ring;
    double distance;
    int32_t corner;
  };
  const Polyline quad = {{10, 10}, {90, 20}, {70, 70}, {20, 60}};
  // The L has an inward corner at (20, 20), where an offset behaves the other way round from the
  // five outward ones.
  const Polyline ell = {{0, 0}, {60, 0}, {60, 20}, {20, 20}, {20, 50}, {0, 50}};
  // The last case gives the L clockwise. A positive distance must still make it larger, so for
  // closed shapes the sign does not depend on the drawing direction.
  const std::vector<Case> cases = {
      {"quad_round_out", quad, 6, 0},   {"quad_mitre_out", quad, 6, 1},   {"quad_bevel_out", quad, 6, 2},
      {"quad_round_in", quad, -5, 0},   {"quad_mitre_in", quad, -5, 1},   {"ell_round_out", ell, 4, 0},
      {"ell_mitre_out", ell, 4, 1},     {"ell_bevel_out", ell, 4, 2},     {"ell_round_in", ell, -3, 0},
      {"ell_bevel_in", ell, -3, 2},     {"ell_cw_round_out", Polyline(ell.rbegin(), ell.rend()), 4, 0},
  };
  // Indexed by the corner number given to offsetCommand, so the order has to match it: 0 round, 1
  // mitre, 2 bevel.
  const char* joins[] = {"round", "mitre", "bevel"};
  // Gathers one line per case, so the script runs once for all of them. A line holds the name,
  // distance and join, then the source ring and every resulting ring, each after a ";".
  std::string question;
  for (const Case& c : cases) {
    app.document->objects.clear();
    app.document->undoStack.clear();
    addPath(pathFromPoints(c.ring, true), "Source");
    // With false the source is removed, so every object left in the list is a result and can go
    // into the question.
    offsetCommand(app, c.distance, false, c.corner);
    ASSERT_FALSE(app.document->objects.empty()) << c.name;
    question += c.name + " " + arrayNum(c.distance) + " " + joins[c.corner] + " ;" + arrayRingText(c.ring);
    for (const DocObject& o : app.document->objects) {
      EXPECT_EQ(o->name, "Offset");
      EXPECT_TRUE(o->selected);
      // Flattened to 0.002, a tenth of the 0.02 allowed below, so that turning arcs into chords
      // uses up little of that limit.
      question += " ;" + arrayRingText(flattenPath(o->path, 0.002));
    }
    question += "\n";
  }
  const std::map<std::string, double> want =
      testsupport::askOracle(std::string(MIRSEL_TEST_DATA) + "/offsets_and_nests.py", "offset", question, "offsets");
  for (const Case& c : cases) {
    // Checked first because at() throws on a missing key, which would hide the name of the case.
    ASSERT_TRUE(want.count(c.name + ".h")) << c.name;
    EXPECT_LE(want.at(c.name + ".h"), 0.02) << c.name;
  }
}

TEST_F(ArrayCopyCommandsTest, OpenPathsGoRightForPositiveDistances) {
  struct Case {
    double distance;
    double wantY;
  };
  // The line runs towards +x, so its right side is -y: a distance of 5 puts the copy at y -5, and
  // -5 puts it at y 5.
  for (const Case& c : std::vector<Case>{{5, -5}, {-5, 5}}) {
    app.document->objects.clear();
    addPath(pathFromPoints({{0, 0}, {100, 0}}, false), "Line");
    offsetCommand(app, c.distance, true, 0);
    // The kept source and one offset line beside it.
    ASSERT_EQ(app.document->objects.size(), 2u);
    const DocObject made = app.document->objects[1];
    EXPECT_FALSE(made->path.closed);
    for (const PathVertex& v : made->path.verts) EXPECT_NEAR(v.p.y, c.wantY, 1e-6);
    // The kept source loses its selection, so a following command acts on the new line alone.
    EXPECT_FALSE(app.document->objects[0]->selected);
    EXPECT_TRUE(made->selected);
  }
}

TEST_F(ArrayCopyCommandsTest, OffsetWithoutKeepingIsOneStepThatBringsTheSourcesBack) {
  addPath(rectPath(0, 0, 40, 40), "A");
  addPath(circlePath(100, 50, 10), "B");
  addPath(rectPath(200, 0, 5, 5), "Unselected", false);
  const Picture before = picture();
  offsetCommand(app, 2, false, 0);
  EXPECT_EQ(docSteps(), 1u);
  // Two sources are replaced by two results. The unselected square moves up to index 0, because
  // the sources before it are gone and the results are added at the end.
  ASSERT_EQ(app.document->objects.size(), 3u);
  EXPECT_EQ(app.document->objects[0]->name, "Unselected");
  undoCommand(app);
  expectSamePicture(picture(), before);
}

TEST_F(ArrayCopyCommandsTest, AnOffsetThatClosesTheShapeRecordsNothing) {
  addPath(rectPath(0, 0, 10, 10), "Small");
  const Picture before = picture();
  // The square reaches only 5 mm from its centre to each side, so 6 mm inwards leaves nothing. The
  // source must then stay, although it was not to be kept.
  offsetCommand(app, -6, false, 1);
  expectSamePicture(picture(), before);
  EXPECT_EQ(docSteps(), 0u);
}

}  // namespace
}  // namespace mirsel
