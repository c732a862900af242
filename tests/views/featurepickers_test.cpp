// The single features that forms let the user click: the corners of the selected vectors (the
// Moulding's corner rule), the crossings of the rope's curves with their cache, the two pickers that
// switch them, and the Tilt/Fade form's start and end points.
#include "actions/modelcommands.h"
#include "views/featurepickers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "geometry/path.h"
#include "geometry/vec.h"
#include "operations/moulding.h"
#include "views/formoverlaysources.h"
#include "views/tiltpoints.h"
#include "views_fixture.h"

namespace mirsel::viewtest {
namespace {

// The test plays the part of the open Rope form. It changes rope and ropeParams() directly, and
// the pickers under test read both through the ropeForm callback installed in SetUp.
class Pickers : public ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    resetFormOverlaySources(app);
    ropeParams() = defaultRopeParams();
    // The state is put together on every call, so a test may set curveIds or change a setting
    // after SetUp and the next query sees it.
    formOverlaySources(app).ropeForm = [this](const AppContext&) { return RopeFormState{rope.curveIds, ropeParams()}; };
  }
  void TearDown() override {
    // The ropeForm callback holds this fixture's pointer, so the sources are reset before the
    // fixture goes away and while the base class still has app set up.
    resetFormOverlaySources(app);
    ViewsFixture::TearDown();
  }
  DocObject addSelected(const Path& p) {
    DocObject o = addPath(p);
    o->selected = true;
    return o;
  }
  DocObject addLine(Vec2 a, Vec2 b) {
    Path p = newPath(false);
    moveTo(p, a.x, a.y);
    lineTo(p, b.x, b.y);
    return addPath(p);
  }
  // Bound when the fixture is constructed, before SetUp runs, so the moulding parameters must keep
  // their address for the whole test.
  MouldingParams& moulding = actionsOf(app).operation.moulding;
  // The Rope form's curves, and its settings where the form keeps them.
  RopeFormState rope;
  // A reference into the form's own state: overrides stored by a pick show up here, and a width
  // set here reaches the next ropeForm call.
  RopeParams& ropeParams() { return modelFormsOf(app).ropeParams; }
};

// Two 10 mm segments that turn by the given angle at (10, 0). 0 would be a straight line; 90 ends
// at (10, 10).
Path bend(double degrees) {
  const double a = degrees * std::numbers::pi / 180;
  Path p = newPath(false);
  moveTo(p, 0, 0);
  lineTo(p, 10, 0);
  lineTo(p, 10 + 10 * std::cos(a), 10 * std::sin(a));
  return p;
}

TEST_F(Pickers, CornersOfTheSelectedVectors) {
  Path clockwise = newPath(true);
  moveTo(clockwise, 0, 0);
  lineTo(clockwise, 0, 10);
  lineTo(clockwise, 10, 10);
  lineTo(clockwise, 10, 0);
  struct Case {
    const char* what;
    Path path;
    std::vector<Vec2> corners;
    // One value for all corners of the case, so a case cannot mix inside and outside corners.
    bool inside;
  };
  // The last two cases bracket the smallest bend that counts as a corner: 2.9 degrees is still
  // smooth, 3.1 is not.
  const std::vector<Case> cases = {
      {"a square", rectPath(0, 0, 10, 10), {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false},
      {"a clockwise square: still outside corners", clockwise, {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, false},
      {"a circle of arcs", circlePath(5, 5, 5), {}, false},
      {"an open path's ends are never corners", bend(90), {{10, 0}}, false},
      {"a 2.9 degree bend", bend(2.9), {}, false},
      {"a 3.1 degree bend", bend(3.1), {{10, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the selected path of the previous case would add its corners to this one.
    doc().objects.clear();
    addSelected(c.path);
    addPath(rectPath(50, 50, 5, 5));  // not selected: never a corner
    const std::vector<PathCorner> corners = selectedPathCorners(app);
    // Has to stop the test on a mismatch, because the loop below indexes both lists with the same
    // i. Corners are expected in the order of the path's vertices.
    ASSERT_EQ(corners.size(), c.corners.size());
    for (size_t i = 0; i < corners.size(); ++i) {
      EXPECT_NEAR(dist(corners[i].point, c.corners[i]), 0, 1e-9);
      EXPECT_EQ(corners[i].inside, c.inside);
    }
  }
}

TEST_F(Pickers, NearestCornerWithinTheRadiusLaterWinsTies) {
  addSelected(rectPath(0, 0, 10, 10));
  struct Case {
    Vec2 at;
    double radius;
    int32_t want;
  };
  // From (1, 1) corner 0 is 1.414 away, so radius 2 finds it and 1.4 does not. (5, 0) is exactly 5
  // from corners 0 and 1: the radius is inclusive and the later index wins. (5, 5) is 7.071 from
  // all four, which gives 3.
  for (const Case& c : std::vector<Case>{{{1, 1}, 2, 0}, {{1, 1}, 1.4, -1}, {{5, 0}, 5, 1}, {{5, 5}, 7.1, 3}}) {
    SCOPED_TRACE(formatVec2(c.at));
    EXPECT_EQ(nearestCorner(app, c.at.x, c.at.y, c.radius), c.want);
  }
}

TEST_F(Pickers, AMouldingCornerSwitchesByOneOverride) {
  // The rule for corners without an override. It is why the first pick turns a corner round and
  // the second turns it sharp again.
  moulding.sharpCorners = true;
  addSelected(rectPath(0, 0, 10, 10));
  EXPECT_FALSE(pickMouldingCorner(app, 5, 5, 2));
  EXPECT_TRUE(app.status.message.empty());
  EXPECT_TRUE(moulding.corners.empty());

  ASSERT_TRUE(pickMouldingCorner(app, 10.5, 0.5, 2));
  EXPECT_EQ(app.status.message, "Outside corner: round");
  ASSERT_EQ(moulding.corners.size(), 1u);
  EXPECT_FALSE(moulding.corners[0].sharp);
  // The override stores the corner's own position, not the pointer's 10.5.
  EXPECT_EQ(moulding.corners[0].x, 10);

  ASSERT_TRUE(pickMouldingCorner(app, 10, 0, 2));
  EXPECT_EQ(app.status.message, "Outside corner: sharp");
  // The second pick flips the existing entry. It stays in the list even though it now agrees with
  // sharpCorners.
  ASSERT_EQ(moulding.corners.size(), 1u);
  EXPECT_TRUE(moulding.corners[0].sharp);

  // Another corner gets its own override; an inside corner says so.
  Path notch = newPath(true);
  // Runs counter-clockwise except at (25, 5), where the outline turns right; that makes it the one
  // inside corner.
  for (Vec2 p : std::vector<Vec2>{{20, 0}, {30, 0}, {30, 10}, {25, 5}, {20, 10}}) {
    if (notch.verts.empty())
      moveTo(notch, p.x, p.y);
    else
      lineTo(notch, p.x, p.y);
  }
  addSelected(notch);
  ASSERT_TRUE(pickMouldingCorner(app, 25, 5.5, 2));
  EXPECT_EQ(app.status.message, "Inside corner: round");
  EXPECT_EQ(moulding.corners.size(), 2u);
}

TEST_F(Pickers, RopeCrossingsAreWorkedOutOncePerChange) {
  const DocObject h = addLine({0, 10}, {40, 10});
  const DocObject v1 = addLine({10, 0}, {10, 20});
  const DocObject v2 = addLine({20, 0}, {20, 20});
  // The two verticals are parallel, so only the horizontal line makes crossings, at (10, 10) and
  // (20, 10).
  rope.curveIds = {h->id, v1->id, v2->id};
  const std::vector<RopeCrossing> first = ropeCrossingList(app);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(views().ropeCrossingsComputed, 1);
  ropeCrossingList(app);
  // The counter rises once per real computation, so an unchanged value shows that the second call
  // was answered from the cache.
  EXPECT_EQ(views().ropeCrossingsComputed, 1);

  // Selecting the curves again changes nothing they depend on.
  for (const DocObject& o : doc().objects) o->selected = !o->selected;
  // The second pass puts every flag back, so the curves end as they began although each was
  // written to twice.
  for (const DocObject& o : doc().objects) o->selected = !o->selected;
  ropeCrossingList(app);
  EXPECT_EQ(views().ropeCrossingsComputed, 1);

  // A thousandth of a millimetre is a change.
  transformObject(*v2, translation(0.001, 0));
  const std::vector<RopeCrossing> moved = ropeCrossingList(app);
  EXPECT_EQ(views().ropeCrossingsComputed, 2);
  ASSERT_EQ(moved.size(), 2u);

  // So are the crossing mode and the rope's width, which rounds the curves' corners.
  ropeParams().crossings = CrossingOrder::laterOnTop;
  ropeCrossingList(app);
  EXPECT_EQ(views().ropeCrossingsComputed, 3);
  ropeParams().width += 1;
  ropeCrossingList(app);
  EXPECT_EQ(views().ropeCrossingsComputed, 4);
}

TEST_F(Pickers, ACrossingPickedTwiceKeepsOneOverride) {
  const DocObject h = addLine({0, 10}, {40, 10});
  const DocObject v1 = addLine({10, 0}, {10, 20});
  const DocObject v2 = addLine({20, 0}, {20, 20});
  rope.curveIds = {h->id, v1->id, v2->id};
  const std::vector<RopeCrossing> crossings = ropeCrossingList(app);
  ASSERT_EQ(crossings.size(), 2u);

  // Halfway between the two: the later one in the list.
  EXPECT_EQ(nearestRopeCrossing(app, 15, 10, 6), 1);
  // Both crossings are 5 away from (15, 10), so 6 reaches them and 4.9 reaches neither.
  EXPECT_EQ(nearestRopeCrossing(app, 15, 10, 4.9), -1);
  EXPECT_FALSE(pickRopeCrossing(app, 15, 30, 6));
  EXPECT_TRUE(app.status.message.empty());

  const RopeCrossing target = crossings[1];
  // The message names the pass that is on top after the switch, hence the opposite of the
  // laterOver saved before the pick.
  ASSERT_TRUE(pickRopeCrossing(app, 15, 10, 6));
  EXPECT_EQ(app.status.message,
            std::string("Crossing: the ") + (target.laterOver ? "earlier" : "later") + " pass goes over");
  ASSERT_EQ(ropeParams().picks.size(), 1u);
  EXPECT_EQ(ropeParams().picks[0].laterOver, !target.laterOver);
  // The list must reflect a new pick at once, so a cached result from before the pick may not be
  // returned here.
  EXPECT_EQ(ropeCrossingList(app)[1].laterOver, !target.laterOver);

  // Picking at the crossing's own point finds the same one again and flips its single entry back,
  // rather than adding a second or removing it.
  ASSERT_TRUE(pickRopeCrossing(app, target.point.x, target.point.y, 6));
  ASSERT_EQ(ropeParams().picks.size(), 1u);
  EXPECT_EQ(ropeParams().picks[0].laterOver, target.laterOver);
  EXPECT_EQ(ropeCrossingList(app)[1].laterOver, target.laterOver);
}

TEST_F(Pickers, RopeCurvesAreFirstPathsOfMoreThanOneVertex) {
  Path dot = newPath(false);
  moveTo(dot, 5, 5);
  const DocObject single = addPath(dot);
  const DocObject line = addLine({0, 0}, {1, 1});
  // A path with one vertex and an id that belongs to no object are both skipped without an error,
  // which leaves just the line.
  rope.curveIds = {single->id, line->id, line->id + 99};
  const std::vector<Path> curves = ropeCurvePaths(app);
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(curves[0].verts.size(), 2u);
  EXPECT_TRUE(objectFirstPath(app, line->id + 99).verts.empty());
}

TEST_F(Pickers, TiltPointsDragSnapAndTurnByFifteenDegrees) {
  const double a40 = 40 * std::numbers::pi / 180, a45 = std::numbers::pi / 4;
  struct Case {
    const char* what;
    // 0 moves the start point, 1 the end point and 2 both together.
    int32_t handle;
    Vec2 press, to;
    bool shift;
    Vec2 start, end;
  };
  const Vec2 end40{10 * std::cos(a40), 10 * std::sin(a40)};
  // Points move by the pointer's travel since the press: (1, 1) to (-4, 2) shifts the start by
  // (-5, 1). With Shift the angle goes to the nearest multiple of 15 degrees and the length of 10
  // is kept. In the last case the points coincide, so there is no direction to turn.
  const std::vector<Case> cases = {
      {"the line moves both", 2, {5, 0}, {8, 4}, false, {3, 4}, {13, 4}},
      {"the end point without Shift", 1, {10, 0}, end40, false, {0, 0}, end40},
      {"the end point with Shift: 40 degrees become 45", 1, {10, 0}, end40, true, {0, 0},
       {10 * std::cos(a45), 10 * std::sin(a45)}},
      {"grabbed off the handle keeps the offset", 0, {1, 1}, {-4, 2}, false, {-5, 1}, {10, 0}},
      {"Shift on top of the other point: no turning", 0, {0, 0}, {10, 0}, true, {10, 0}, {10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The drag writes to these two points, so each case has to start from the same line again.
    views().tiltStart = {0, 0};
    views().tiltEnd = {10, 0};
    // Must come before the drag, which needs the press position to keep the grab offset.
    beginTiltPointDrag(app, c.handle, c.press.x, c.press.y);
    dragTiltPoint(app, c.to.x, c.to.y, 0, c.shift);
    EXPECT_NEAR(dist(views().tiltStart, c.start), 0, 1e-9);
    EXPECT_NEAR(dist(views().tiltEnd, c.end), 0, 1e-9);
  }
}

}  // namespace
}  // namespace mirsel::viewtest
