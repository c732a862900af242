// The Dimension tool: the pieces of each kind of dimension, where they lie and what they say, the
// arrowheads, and the one undo step that adds or removes the whole group.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "document/undo.h"
#include "geometry/path.h"
#include "texttool_fixture.h"
#include "views/dimension.h"
#include "views/drawtools.h"

namespace mirsel {
namespace {

using Dimensions = viewtest::TextToolFixture;
constexpr double kPiTest = std::numbers::pi;
// Points with this coordinate must make no dimension at all.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The order of the ends matters: expectLine compares `a` with the first vertex and `b` with the
// second.
struct Seg {
  Vec2 a, b;
};

void expectPoint(Vec2 got, Vec2 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

// A failed ASSERT returns from this helper only, so the calling test goes on to the remaining
// pieces. The check for a null object has to come first, because all the others dereference it.
void expectLine(const DocObject& o, Seg want, const std::string& what) {
  ASSERT_TRUE(o) << what;
  EXPECT_EQ(o->kind, ObjKind::path) << what;
  EXPECT_EQ(o->name, "Dimension line") << what;
  EXPECT_FALSE(o->path.closed) << what;
  ASSERT_EQ(o->path.verts.size(), 2u) << what;
  expectPoint(o->path.verts[0].p, want.a, what + " start");
  expectPoint(o->path.verts[1].p, want.b, what + " end");
}

// The expected corners come from makeArrowhead itself, so this checks only where an arrow sits and
// which way it points. The shape is pinned by literal corners in ArrowheadShape.
void expectArrow(const DocObject& o, Vec2 tip, Vec2 dir, double size, const std::string& what) {
  ASSERT_TRUE(o) << what;
  EXPECT_EQ(o->name, "Arrow") << what;
  const Path want = makeArrowhead(tip, dir, size);
  EXPECT_TRUE(o->path.closed) << what;
  ASSERT_EQ(o->path.verts.size(), want.verts.size()) << what;
  for (size_t i = 0; i < want.verts.size(); ++i) expectPoint(o->path.verts[i].p, want.verts[i].p, what);
}

// The extension lines start at p0 and p1 and run past the dimension line `line`, which joins them.
// p2 only sets how far away that line lies.
struct LinearCase {
  const char* name;
  DimensionKind kind;
  Vec2 p0, p1, p2;
  Seg ext0, ext1, line;
  Vec2 o;  // direction from p0's end to p1's end
  std::string text;
  Vec2 anchor;
  double rotation;
};

// In the slanted case the direction is (0.6, 0.8) and its left normal (-0.8, 0.6). p2 lies 10
// along that normal, which puts the line's start at (-8, 6), and the overshoot adds 1.5 times the
// normal, (-1.2, 0.9). The text lies to the left of its own reading direction, so with p2 below
// the line is at -20 and the text at -18. Text that would read leftwards or downwards is turned by
// half a turn.
TEST_F(Dimensions, LinearKinds) {
  // textHeight 5, arrowSize 3: overshoot 1.5, text 2 mm off the line.
  const std::vector<LinearCase> cases = {
      {"aligned", DimensionKind::aligned, {0, 0}, {100, 0}, {50, 20},
       {{0, 0}, {0, 21.5}}, {{100, 0}, {100, 21.5}}, {{0, 20}, {100, 20}}, {1, 0}, "100 mm", {50, 22}, 0},
      {"aligned, p2 below", DimensionKind::aligned, {0, 0}, {100, 0}, {30, -20},
       {{0, 0}, {0, -21.5}}, {{100, 0}, {100, -21.5}}, {{0, -20}, {100, -20}}, {1, 0}, "100 mm", {50, -18}, 0},
      {"aligned, slanted 3-4-5", DimensionKind::aligned, {0, 0}, {30, 40}, {-8, 6},
       {{0, 0}, {-8 - 1.2, 6 + 0.9}}, {{30, 40}, {22 - 1.2, 46 + 0.9}}, {{-8, 6}, {22, 46}}, {0.6, 0.8}, "50 mm",
       {7 - 0.4 * 5 * 0.8, 26 + 0.4 * 5 * 0.6}, std::atan2(0.8, 0.6)},
      {"aligned, leftwards reads upright", DimensionKind::aligned, {100, 0}, {0, 0}, {50, 10},
       {{100, 0}, {100, 11.5}}, {{0, 0}, {0, 11.5}}, {{100, 10}, {0, 10}}, {-1, 0}, "100 mm", {50, 12}, 0},
      {"vertical upwards", DimensionKind::vertical, {0, 0}, {5, 40}, {20, 3},
       {{0, 0}, {21.5, 0}}, {{5, 40}, {21.5, 40}}, {{20, 0}, {20, 40}}, {0, 1}, "40 mm", {18, 20}, kPiTest / 2},
      {"vertical downwards turned to +90", DimensionKind::vertical, {0, 0}, {0, -40}, {10, 0},
       {{0, 0}, {11.5, 0}}, {{0, -40}, {11.5, -40}}, {{10, 0}, {10, -40}}, {0, -1}, "40 mm", {8, -20}, kPiTest / 2},
      {"horizontal", DimensionKind::horizontal, {10, 5}, {72.25, 9}, {0, -12},
       {{10, 5}, {10, -13.5}}, {{72.25, 9}, {72.25, -13.5}}, {{10, -12}, {72.25, -12}}, {1, 0}, "62.25 mm",
       {41.125, -10}, 0},
  };
  for (const LinearCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Objects, undo history and settings start afresh for each case. The expected lengths rest on
    // the default text height and arrow size.
    doc().objects.clear();
    clearUndo(doc());
    views().dimension = DimensionSettings{};
    views().dimension.kind = c.kind;
    const DocObject g = createDimension(app, 3, {c.p0, c.p1, c.p2});
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kind, ObjKind::group);
    EXPECT_EQ(g->name, "Dimension");
    ASSERT_EQ(g->children.size(), 6u);
    // The order of the children is fixed: two extension lines, the dimension line, the arrows at
    // its start and end, then the text.
    const auto& k = g->children;
    expectLine(k[0], c.ext0, "extension 0");
    expectLine(k[1], c.ext1, "extension 1");
    expectLine(k[2], c.line, "dimension line");
    // The arrows point outwards with their tips on the ends of the line, so the one at the start
    // takes the reversed direction.
    expectArrow(k[3], c.line.a, -c.o, 3, "arrow at A");
    expectArrow(k[4], c.line.b, c.o, 3, "arrow at B");
    EXPECT_EQ(k[5]->kind, ObjKind::text);
    EXPECT_EQ(k[5]->name, "Dimension text");
    EXPECT_EQ(k[5]->text.text, c.text);
    EXPECT_EQ(k[5]->text.align, TextAlign::center);
    EXPECT_EQ(k[5]->text.size, 5);
    EXPECT_FALSE(k[5]->text.bold || k[5]->text.italic);
    expectPoint(k[5]->text.anchor, c.anchor, "text anchor");
    EXPECT_NEAR(k[5]->text.rotation, c.rotation, 1e-9);
    // The text object must already have its outlines when createDimension returns.
    EXPECT_FALSE(k[5]->paths.empty());
  }
}

TEST_F(Dimensions, LengthTextFollowsUnitsAndDecimals) {
  // Points are in millimetres whatever the unit, and only the text is converted: 38.1 mm reads 1.5
  // in. The value is rounded to the decimals and loses its trailing zeros, so 10 with six decimals
  // reads 10 mm. A request for 40 decimals still gives a plain 1.25 mm.
  const std::vector<std::tuple<Units, int32_t, double, std::string>> cases = {
      {Units::mm, 2, 12.3456, "12.35 mm"}, {Units::mm, 0, 12.6, "13 mm"}, {Units::mm, 6, 10, "10 mm"},
      {Units::inches, 3, 25.4 * 1.5, "1.5 in"}, {Units::inches, 2, 10, "0.39 in"}, {Units::mm, 40, 1.25, "1.25 mm"},
  };
  for (const auto& [units, decimals, len, want] : cases) {
    doc().job.units = units;
    views().dimension.kind = DimensionKind::horizontal;
    views().dimension.decimals = decimals;
    const DocObject g = createDimension(app, 3, {{0, 0}, {len, 0}, {0, 10}});
    ASSERT_TRUE(g);
    EXPECT_EQ(g->children.back()->text.text, want);
  }
}

// p0 is the apex, p1 gives the direction of the first leg, and p2 gives that of the second leg as
// well as the radius of the arc. `sweep` is signed, positive for counter-clockwise.
struct AngleCase {
  const char* name;
  Vec2 p0, p1, p2;
  int32_t decimals;
  std::string text;
  double a1, sweep;  // radians
};

// The sweep takes the short way round: from 350 to 10 degrees is +20, not -340, and a straight
// angle counts as +180. The text shows the size without the sign and, unlike lengths, keeps its
// trailing zeros, as in 90.0°.
TEST_F(Dimensions, Angles) {
  const auto deg = [](double d) { return d * kPiTest / 180; };
  // The two points lie at different distances, 30 and 20, so an arc with its radius taken from p1
  // would fail.
  const Vec2 at350{std::cos(deg(350)) * 30, std::sin(deg(350)) * 30};
  const Vec2 at10{std::cos(deg(10)) * 20, std::sin(deg(10)) * 20};
  const std::vector<AngleCase> cases = {
      {"right angle, counter-clockwise", {0, 0}, {50, 0}, {0, 20}, 1, "90.0°", 0, deg(90)},
      {"350 to 10 sweeps +20", {0, 0}, at350, at10, 2, "20.00°", deg(-10), deg(20)},
      {"clockwise", {5, 5}, {5, 25}, {25, 5}, 0, "90°", deg(90), deg(-90)},
      {"a straight angle is +180", {0, 0}, {10, 0}, {-10, 0}, 3, "180.000°", 0, deg(180)},
  };
  for (const AngleCase& c : cases) {
    SCOPED_TRACE(c.name);
    views().dimension = DimensionSettings{};
    views().dimension.kind = DimensionKind::angle;
    views().dimension.decimals = c.decimals;
    const DocObject g = createDimension(app, 3, {c.p0, c.p1, c.p2});
    ASSERT_TRUE(g);
    ASSERT_EQ(g->children.size(), 6u);
    const auto& k = g->children;
    const double r = dist(c.p2, c.p0);
    const auto along = [&](double a, double len) { return c.p0 + Vec2{std::cos(a), std::sin(a)} * len; };
    // Both legs end 3 beyond the arc however far away p1 was clicked: in the first case p1 is 50
    // from the apex, but the leg is 20 + 3 = 23 long.
    expectLine(k[0], {c.p0, along(c.a1, r + 3)}, "first leg");
    expectLine(k[1], {c.p0, along(c.a1 + c.sweep, r + 3)}, "second leg");
    EXPECT_EQ(k[2]->name, "Dimension arc");
    ASSERT_EQ(k[2]->path.verts.size(), 2u);
    expectPoint(k[2]->path.verts[0].p, along(c.a1, r), "arc start");
    expectPoint(k[2]->path.verts[1].p, along(c.a1 + c.sweep, r), "arc end");
    EXPECT_EQ(k[2]->path.verts[0].kind, SegmentKind::arc);
    // An arc's bulge is the tangent of a quarter of its sweep: about 0.414 for 90 degrees, 1 for
    // 180, and negative when clockwise.
    EXPECT_NEAR(k[2]->path.verts[0].bulge, std::tan(c.sweep / 4), 1e-12);
    // The tangent a quarter turn ahead of the radius points counter-clockwise, so a clockwise
    // sweep has to flip both arrows for them to keep pointing out of the arc.
    const double s = c.sweep >= 0 ? 1 : -1;
    expectArrow(k[3], along(c.a1, r), Vec2{std::cos(c.a1 + kPiTest / 2), std::sin(c.a1 + kPiTest / 2)} * -s, 3,
                "start arrow");
    expectArrow(k[4], along(c.a1 + c.sweep, r),
                Vec2{std::cos(c.a1 + c.sweep + kPiTest / 2), std::sin(c.a1 + c.sweep + kPiTest / 2)} * s, 3,
                "end arrow");
    EXPECT_EQ(k[5]->text.text, c.text);
    EXPECT_EQ(k[5]->text.rotation, 0);
    expectPoint(k[5]->text.anchor, along(c.a1 + c.sweep / 2, r + 3), "text anchor");
  }
}

// The direction need not have unit length. The back corners lie one size behind the tip and 0.3 of
// it to each side, left one first: size 10 pointing down from (5, 5) gives (8, 15) and (2, 15).
TEST_F(Dimensions, ArrowheadShape) {
  const std::vector<std::tuple<Vec2, Vec2, double, std::vector<Vec2>>> cases = {
      {{0, 0}, {2, 0}, 3, {{0, 0}, {-3, 0.9}, {-3, -0.9}}},
      {{5, 5}, {0, -10}, 10, {{5, 5}, {8, 15}, {2, 15}}},
      {{1, 2}, {3, 4}, 5, {{1, 2}, {-2 - 1.2, -2 + 0.9}, {-2 + 1.2, -2 - 0.9}}},
      {{7, 7}, {0, 0}, 4, {{7, 7}, {7, 7}, {7, 7}}},  // no direction: every corner on the tip
  };
  for (const auto& [tip, dir, size, want] : cases) {
    const Path p = makeArrowhead(tip, dir, size);
    EXPECT_TRUE(p.closed);
    ASSERT_EQ(p.verts.size(), 3u);
    for (size_t i = 0; i < 3; ++i) expectPoint(p.verts[i].p, want[i], "corner " + std::to_string(i));
  }
}

// A note is a group holding only its text, left aligned at the clicked point. The cases after it
// each lack something to measure: aligned needs distinct points, vertical a difference in y,
// horizontal one in x, and an angle needs both a first leg and a radius.
TEST_F(Dimensions, NotesAndWhatMakesNothing) {
  views().dimension.kind = DimensionKind::note;
  views().dimension.noteText = "Glue here";
  EXPECT_EQ(dimensionPointCount(DimensionKind::note), 1);
  const DocObject note = createDimension(app, 1, {{12, 34}});
  ASSERT_TRUE(note);
  ASSERT_EQ(note->children.size(), 1u);
  EXPECT_EQ(note->children[0]->text.text, "Glue here");
  EXPECT_EQ(note->children[0]->text.align, TextAlign::left);
  expectPoint(note->children[0]->text.anchor, {12, 34}, "note anchor");

  struct Nothing {
    const char* name;
    DimensionKind kind;
    std::vector<Vec2> points;
    std::string note;
  };
  const std::vector<Nothing> cases = {
      {"empty note", DimensionKind::note, {{1, 1}}, ""},
      {"note without a point", DimensionKind::note, {}, "x"},
      {"aligned, coincident", DimensionKind::aligned, {{3, 3}, {3, 3}, {9, 9}}, ""},
      {"vertical, same height", DimensionKind::vertical, {{0, 3}, {9, 3}, {9, 9}}, ""},
      {"horizontal, same x", DimensionKind::horizontal, {{4, 0}, {4, 30}, {9, 9}}, ""},
      {"angle, zero radius", DimensionKind::angle, {{1, 1}, {9, 1}, {1, 1}}, ""},
      {"angle, first leg of no length", DimensionKind::angle, {{1, 1}, {1, 1}, {5, 5}}, ""},
      {"two points of three", DimensionKind::aligned, {{0, 0}, {10, 0}}, ""},
      {"aligned, a point not a number", DimensionKind::aligned, {{0, 0}, {kNaN, 0}, {9, 9}}, ""},
      {"angle, a point not a number", DimensionKind::angle, {{0, 0}, {10, 0}, {kNaN, 5}}, ""},
  };
  // These are taken after the note was made, so a refused dimension must leave the object count
  // and the undo list just as the note left them.
  const std::vector<std::string> undoBefore = undoNames();
  const size_t objectsBefore = doc().objects.size();
  for (const Nothing& c : cases) {
    views().dimension.kind = c.kind;
    views().dimension.noteText = c.note;
    EXPECT_FALSE(createDimension(app, int32_t(c.points.size()), c.points)) << c.name;
    EXPECT_EQ(doc().objects.size(), objectsBefore) << c.name;
    EXPECT_EQ(undoNames(), undoBefore) << c.name;
  }
}

TEST_F(Dimensions, ClickedPointsMakeOneSelectedGroupThatOneUndoRemoves) {
  const DocObject other = addPath(pathFromPoints({{0, 0}, {5, 5}}, false));
  other->selected = true;
  app.edit.toolMode = ToolMode::dimension;
  views().dimension.kind = DimensionKind::aligned;
  for (const Vec2 p : {Vec2{0, 0}, Vec2{100, 0}}) {
    // The first two presses only collect points in drawPoints; the document still holds nothing
    // but the path added above.
    EXPECT_FALSE(drawingToolPress(app, p.x, p.y, false, false, 0.1, false));
    EXPECT_EQ(doc().objects.size(), 1u);
  }
  EXPECT_EQ(views().drawPoints.size(), 2u);
  drawingToolPress(app, 50, 20, false, false, 0.1, false);
  EXPECT_TRUE(views().drawPoints.empty());
  ASSERT_EQ(doc().objects.size(), 2u);
  const DocObject g = doc().objects.back();
  EXPECT_EQ(g->name, "Dimension");
  EXPECT_TRUE(g->selected);
  // The selection passes to the new group alone, and the pieces inside it stay unselected.
  EXPECT_FALSE(other->selected);
  for (const DocObject& piece : g->children) EXPECT_FALSE(piece->selected);
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Dimension"});
  // One undo removes the whole group and also gives the earlier path its selection back.
  undo(doc());
  ASSERT_EQ(doc().objects.size(), 1u);
  EXPECT_EQ(doc().objects[0]->id, other->id);
  EXPECT_TRUE(doc().objects[0]->selected);

  // A note takes one click.
  views().dimension.kind = DimensionKind::note;
  views().dimension.noteText = "N";
  drawingToolPress(app, 3, 4, false, false, 0.1, false);
  EXPECT_EQ(doc().objects.back()->name, "Dimension");
  EXPECT_TRUE(views().drawPoints.empty());
}

}  // namespace
}  // namespace mirsel
