// Where the Profile form's hand-placed leads and tabs stand and what the lead preview shows: points
// along a closed loop, fractions that wrap, the overlap between lead-in and lead-out, nesting that
// turns a vector the other way, and the preview against the moves of the Profile toolpath itself.
#include "views/leadpreview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "actions/actionsstate.h"
#include "geometry/path.h"
#include "operations/laserparams.h"
#include "state/viewhelpers.h"
#include "toolpaths/profile.h"
#include "tools/tool.h"
#include "views_fixture.h"

namespace mirsel::viewtest {
namespace {

void expectNearPoint(Vec2 got, Vec2 want, double eps) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
}

// Sets up the Profile form with a single 6 mm end mill, whose 3 mm radius is the offset from the
// vector that the nesting test expects.
class LeadPreviewTest : public ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    Tool t = newTool("End Mill 6mm", ToolKind::endMill, 6);
    // Equal to the cut depth the toolpath test sets, so that cut takes one pass, and its first
    // plunge and last cutting move belong to the same walk round.
    t->passDepth = 3;
    app.tools = {t};
    app.toolIndex = 0;
    app.formKind = FormKind::profile;
  }
  DocObject addSelected(const Path& p) {
    DocObject o = addPath(p);
    o->selected = true;
    return o;
  }
  // Bound to the app's own parameters, so assigning to profile, even a whole new ProfileParams,
  // changes the settings that leadPreview reads.
  ProfileParams& profile = actionsOf(app).operation.profile;
  LaserCutParams& laser = actionsOf(app).operation.laserCut;
};

TEST(PointAlongClosedPolyline, WrapsTheDistanceAndSkipsEmptyEdges) {
  // 40 mm round, counterclockwise from the origin. The distance wraps at 40, so 45 lands at 5 on
  // the first edge, and -5 becomes 35, halfway down the closing edge.
  const Polyline square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // The repeated first point makes an edge of no length, which has no direction to give; the walk
  // has to take its direction from the next edge.
  const Polyline doubled{{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
  struct Case {
    const char* what;
    Polyline ring;
    double d;
    Vec2 point, dir;
  };
  const std::vector<Case> cases = {
      {"start", square, 0, {0, 0}, {1, 0}},
      {"second edge", square, 15, {10, 5}, {0, 1}},
      {"an edge's end stays on that edge", square, 10, {10, 0}, {1, 0}},
      {"past a whole turn", square, 45, {5, 0}, {1, 0}},
      {"negative: back from the start", square, -5, {0, 5}, {0, -1}},
      {"on the closing edge", square, 38, {0, 2}, {0, -1}},
      {"a repeated point is no edge", doubled, 0, {0, 0}, {1, 0}},
      {"a single point walks nowhere", {{3, 4}}, 7, {3, 4}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RingPoint r = pointAlongClosedPolyline(c.ring, c.d);
    expectNearPoint(r.point, c.point, 1e-12);
    expectNearPoint(r.dir, c.dir, 1e-12);
  }
}

TEST_F(LeadPreviewTest, FractionsWrapOnTheLoop) {
  const DocObject o = addSelected(rectPath(0, 0, 40, 10));  // loop of 100 mm
  struct Case {
    double t;
    Vec2 want;
  };
  // On the 100 mm loop 0.45 is 45 mm: 40 along the bottom, then 5 up the right side. 1.25 and
  // -0.75 are each one whole turn from 0.25 and must land on its point.
  for (const Case& c : std::vector<Case>{{0.25, {25, 0}}, {1.25, {25, 0}}, {-0.75, {25, 0}}, {0.45, {40, 5}}}) {
    SCOPED_TRACE(c.t);
    const FractionPoint p = pointAtFraction(app, o->id, c.t);
    ASSERT_TRUE(p.ok);
    expectNearPoint(p.point, c.want, 1e-9);
  }
  EXPECT_FALSE(pointAtFraction(app, o->id + 100, 0.5).ok);
  EXPECT_FALSE(pointAtFraction(app, o->id, std::nan("")).ok);
  const LeadPreview a = leadPreview(app, o->id, 0.25, 0.25), b = leadPreview(app, o->id, 1.25, 1.25);
  ASSERT_TRUE(a.ok && b.ok);
  expectNearPoint(a.start, b.start, 1e-9);
}

TEST_F(LeadPreviewTest, OnlyLoopsOfThreePointsOrMoreTakeLeads) {
  Path two = newPath(true);
  moveTo(two, 0, 0);
  lineTo(two, 10, 0);
  Path three = newPath(true);
  moveTo(three, 0, 0);
  lineTo(three, 10, 0);
  lineTo(three, 0, 10);
  // Has three points like the accepted loop, so it is being open, not its number of points, that
  // rules it out.
  Path open = newPath(false);
  moveTo(open, 0, 0);
  lineTo(open, 10, 0);
  lineTo(open, 10, 10);
  const DocObject o2 = addSelected(two), o3 = addSelected(three), oOpen = addSelected(open);
  EXPECT_FALSE(leadPreview(app, o2->id, 0.1, 0.2).ok);
  EXPECT_TRUE(leadPreview(app, o3->id, 0.1, 0.2).ok);
  EXPECT_FALSE(leadPreview(app, oOpen->id, 0.1, 0.2).ok);
  const std::vector<DocObject> candidates = selectedPathObjects(app);
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0], o3);
}

TEST_F(LeadPreviewTest, OverlapRunsFromLeadInToLeadOutInTheWalkingDirection) {
  profile.side = CutSide::onLine;  // the cut on the vector: the overlap lies on it
  profile.direction = CutDirection::climb;
  profile.lead.kind = LeadKind::straight;
  const DocObject small = addSelected(rectPath(0, 0, 40, 10));  // 100 mm, walked forward
  const DocObject huge = addSelected(rectPath(200, 0, 1000, 1000));
  // The cases rely on the walk going the way the rectangle's points run, towards larger fractions.
  // Walked backwards, 0.1 to 0.2 would cover nine tenths of the loop instead of one.
  ASSERT_TRUE(profileTravel(profile).ccwOutlines);
  struct Case {
    const char* what;
    DocObject obj;
    double tIn, tOut;
    size_t points;  // 0: no overlap
  };
  // The counts include both ends and fit steps of 0.5 mm: 0.1 to 0.2 is 10 mm, 20 steps, 21
  // points; 0.8 to 0.05 passes the start and is 25 mm, 51 points. The long one, 3600 mm, is held
  // at 400 steps, and 0.01 mm still gets two.
  const std::vector<Case> cases = {
      {"equal ends", small, 0.3, 0.3, 0},
      {"a whole turn apart", small, 0.2, 1.2, 0},
      {"a tenth of the loop", small, 0.1, 0.2, 21},
      {"across the start", small, 0.8, 0.05, 51},
      {"a long overlap stops at 401 points", huge, 0.05, 0.95, 401},
      {"the shortest gets its two steps", small, 0.5, 0.5001, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LeadPreview p = leadPreview(app, c.obj->id, c.tIn, c.tOut);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.overlap.size(), c.points);
    if (c.points == 0) continue;
    expectNearPoint(p.overlap.front(), p.leadIn.back(), 1e-9);
    expectNearPoint(p.overlap.back(), p.leadOut.front(), 1e-9);
  }
}

TEST_F(LeadPreviewTest, AVectorInsideAnotherIsWalkedTheOtherWay) {
  profile.side = CutSide::outside;
  profile.lead.kind = LeadKind::straight;
  profile.lead.length = 2;
  const DocObject inner = addSelected(rectPath(10, 10, 20, 20));
  // Taken before the outer rectangle exists, since adding that changes the answer for the same
  // vector. An eighth of the 80 mm loop is 10 mm, at (20, 10); the 3 mm tool radius puts the cut
  // at y 7 outside or 13 inside.
  const LeadPreview alone = leadPreview(app, inner->id, 0.125, 0.125);  // middle of the bottom edge
  const DocObject outer = addSelected(rectPath(0, 0, 40, 40));
  const LeadPreview nested = leadPreview(app, inner->id, 0.125, 0.125);
  ASSERT_TRUE(alone.ok && nested.ok);
  // Alone it is an outline, cut outside with the tool below its bottom edge; inside another
  // selected vector it is a hole of that part, cut from within.
  expectNearPoint(alone.leadIn.back(), {20, 7}, 1e-9);
  expectNearPoint(nested.leadIn.back(), {20, 13}, 1e-9);
  EXPECT_NE(isHoleForProfile(app, *inner), isHoleForProfile(app, *outer));
}

TEST_F(LeadPreviewTest, TheOpenFormsTabListIsTheOneShownAndEdited) {
  // The two lists differ in length and ids, so reading the wrong form's list fails either way.
  profile.tabs.positions = {{1, 0.5}};
  laser.tabPositions = {{2, 0.25}, {3, 0.75}};
  app.formKind = FormKind::laserCut;
  ASSERT_EQ(openFormTabs(app).size(), 2u);
  EXPECT_EQ(openFormTabs(app)[1].id, 3);
  app.formKind = FormKind::profile;
  ASSERT_EQ(openFormTabs(app).size(), 1u);
  EXPECT_EQ(openFormTabs(app)[0].id, 1);
}

// The preview's lead-in start and cut point are the first moves of the Profile toolpath made from
// the same vector and settings, whichever side and direction the form asks for.
TEST_F(LeadPreviewTest, LeadsAreWhereTheProfileToolpathEntersAndLeaves) {
  struct Case {
    const char* what;
    CutSide side;
    CutDirection direction;
    bool reverse;
    LeadKind kind;
    double t;
  };
  // A 40 x 30 rectangle: its loop is 140 mm; the fractions sit in the middle of its edges.
  const std::vector<Case> cases = {
      {"outside, climb, straight", CutSide::outside, CutDirection::climb, false, LeadKind::straight, 20.0 / 140},
      {"outside, conventional, straight", CutSide::outside, CutDirection::conventional, false, LeadKind::straight, 55.0 / 140},
      {"outside, climb, reversed, arc", CutSide::outside, CutDirection::climb, true, LeadKind::arc, 90.0 / 140},
      {"inside, climb, straight", CutSide::inside, CutDirection::climb, false, LeadKind::straight, 20.0 / 140},
      {"inside, conventional, arc", CutSide::inside, CutDirection::conventional, false, LeadKind::arc, 125.0 / 140},
      {"inside, conventional, reversed", CutSide::inside, CutDirection::conventional, true, LeadKind::straight, 55.0 / 140},
      {"on the line, climb", CutSide::onLine, CutDirection::climb, false, LeadKind::straight, 20.0 / 140},
      {"on the line, conventional, reversed, arc", CutSide::onLine, CutDirection::conventional, true, LeadKind::arc, 90.0 / 140},
  };
  // Fractions run from (10, 10) along the bottom: 20 mm is the middle of the bottom edge, 55 of
  // the right, 90 of the top and 125 of the left.
  const DocObject o = addSelected(rectPath(10, 10, 40, 30));
  OpSetup setup;
  setup.safeZ = 5;
  setup.homeZ = 20;
  setup.materialBottom = -18;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    profile = ProfileParams{};
    profile.side = c.side;
    profile.direction = c.direction;
    profile.reverse = c.reverse;
    profile.cutDepth = 3;
    profile.lead.kind = c.kind;
    profile.lead.length = 4;
    // The toolpath takes its lead places from here, keyed by object id, while the preview gets the
    // fractions as arguments; both must be given the same c.t.
    profile.lead.positions = {{o->id, c.t, c.t}};
    const LeadPreview preview = leadPreview(app, o->id, c.t, c.t);
    ASSERT_TRUE(preview.ok);
    const Toolpath tp = profileOp({o->path}, {o->id}, app.tools[0], profile, setup, "Profile");
    // Had the toolpath left the leads out, the moves compared below would not be leads at all.
    ASSERT_EQ(tp->leadsDropped, 0);
    // Finds the plunge, which goes down on the first point of the lead-in; the moves after it
    // follow the preview point by point.
    size_t first = 0;
    while (first < tp->moves.size() && tp->moves[first].kind != MoveKind::plunge) ++first;
    // Keeps moves[first + k] in range. With a lead-in of at least one point it also fails when no
    // plunge was found, as first then equals the number of moves.
    ASSERT_LT(first + preview.leadIn.size(), tp->moves.size() + 1);
    for (size_t k = 0; k < preview.leadIn.size(); ++k) {
      SCOPED_TRACE(k);
      const Move& m = tp->moves[first + k];
      expectNearPoint(preview.leadIn[k], {m.x, m.y}, 1e-3);
    }
    // Without overlap the cut leaves where it entered, along the lead-out.
    size_t last = tp->moves.size();
    while (last > 0 && tp->moves[last - 1].kind == MoveKind::rapid) --last;
    // Guards the unsigned subtraction below. With last at 10 and a lead-out of two points, moves 8
    // and 9 are compared.
    ASSERT_GE(last, preview.leadOut.size());
    for (size_t k = 0; k < preview.leadOut.size(); ++k) {
      SCOPED_TRACE(k);
      const Move& m = tp->moves[last - preview.leadOut.size() + k];
      expectNearPoint(preview.leadOut[k], {m.x, m.y}, 1e-3);
    }
  }
}

}  // namespace
}  // namespace mirsel::viewtest
