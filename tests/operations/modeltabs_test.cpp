// Model tabs on computed toolpaths: the climbs over a tab of the step's cases, the count of cut tab
// ends, and a property over random cuts, ramps, arcs and rapids through one to three tabs: no written
// move below a tab's top comes within the tool radius of its footprint (shapely), and moves that
// meet no tab come through unchanged.
#include "operations/modeltabs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "geometry/polyline.h"
#include "ops_oracle.h"
#include "support/testsupport.h"
#include "test_moves.h"

namespace mirsel {
namespace {

using camtest::mv;

// The tool's diameter matters here because tabs are grown by half of it. Tests give the moves in
// order and compare what keepModelTabs leaves in tp->moves.
Toolpath pathWith(double toolDiameter, std::vector<Move> moves) {
  Toolpath tp = newToolpath("t", "Profile", newTool("e", ToolKind::endMill, toolDiameter));
  // Home lies far from the tabs, so the first move comes straight to the test's start.
  tp->homeX = -30;
  tp->homeY = 30;
  tp->homeZ = 20;
  tp->moves = std::move(moves);
  return tp;
}

// A tab 6 wide from the part's edge at (0, 0) up to y = 10, its top at the given z.
ModelTabZone tabAt(double x, double top, double width = 6) {
  // With the direction along +y, the fourth argument reaches backwards from the edge and the fifth
  // forwards. Passing -10 therefore starts the end strip at y = 10, so it covers y 10 to 11, just
  // past the footprint's end.
  ModelTabZone z;
  z.footprint = tabFootprint({x, 0}, {0, 1}, width, 0, 10);
  z.endStrip = tabFootprint({x, 0}, {0, 1}, width, -10, 11);
  z.top = top;
  return z;
}

// Text for failure messages: kind and end point of each move, without centres or rates.
std::string listed(const std::vector<Move>& moves) {
  std::string s;
  for (const Move& m : moves)
    s += std::to_string(moveKindCode(m.kind)) + " " + std::to_string(m.x) + " " + std::to_string(m.y) + " " + std::to_string(m.z) + "\n";
  return s;
}

// A wrong count prints the whole list and returns from this helper, so no index runs past the
// shorter list, but the calling test carries on. Plan positions get 1e-3 of slack, heights 1e-9.
// Rates are not compared, so a test that cares about them checks them itself.
void expectMoves(const std::vector<Move>& got, const std::vector<Move>& want) {
  ASSERT_EQ(got.size(), want.size()) << listed(got);
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << "move " << i;
    EXPECT_NEAR(got[i].x, want[i].x, 1e-3) << "move " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-3) << "move " << i;
    EXPECT_NEAR(got[i].z, want[i].z, 1e-9) << "move " << i;
  }
}

// Exact comparison on purpose: a move that meets no tab must come through bit for bit, with its
// arc centre, rate, power and dwell. A move holding NaN would not even equal itself.
bool identical(const Move& a, const Move& b) {
  return a.kind == b.kind && a.x == b.x && a.y == b.y && a.z == b.z && a.cx == b.cx && a.cy == b.cy &&
         a.rate == b.rate && a.power == b.power && a.dwell == b.dwell;
}

// The direction has length 2 and points to -y. The ring must still be a four-point one with
// positive signed area.
TEST(ModelTabs, FootprintIsCounterClockwise) {
  Polyline r = tabFootprint({0, 0}, {0, -2}, 6, 1, 10);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_GT(polygonArea(r), 0);
}

// One move becomes five: along to the tab's grown edge, straight up to the top, across, straight
// down and on to the old end. The climb is a feed and the descent a plunge.
TEST(ModelTabs, StraightCutClimbsOverTheTab) {
  // Tool radius 2: the footprint x in [-3, 3] grows to [-5.02, 5.02].
  Toolpath tp = pathWith(4, {mv(MoveKind::rapid, -20, 5, 5), mv(MoveKind::plunge, -20, 5, -5, 50), mv(MoveKind::feed, 20, 5, -5, 100)});
  keepModelTabs(*tp, {tabAt(0, -2)});
  expectMoves(tp->moves, {mv(MoveKind::rapid, -20, 5, 5), mv(MoveKind::plunge, -20, 5, -5), mv(MoveKind::feed, -5.02, 5, -5),
                          mv(MoveKind::feed, -5.02, 5, -2), mv(MoveKind::feed, 5.02, 5, -2), mv(MoveKind::plunge, 5.02, 5, -5),
                          mv(MoveKind::feed, 20, 5, -5)});
  // The first two moves lie before the split. The pieces after them, vertical ones included, take
  // the cut's rate of 100 and not the 50 of the plunge before it.
  for (size_t i = 2; i < tp->moves.size(); ++i) EXPECT_EQ(tp->moves[i].rate, 100);
  // At y = 5 the tool stays well short of the end strip, which begins at y = 10, so crossing the
  // tab's middle is not counted.
  EXPECT_EQ(tp->tabOverruns, 0);
}

// The pieces keep the kind of the move they come from: here even the climb and the descent are
// rapids, where a cut gets a feed and a plunge.
TEST(ModelTabs, RapidCrossesWithRapids) {
  Toolpath tp = pathWith(4, {mv(MoveKind::rapid, -20, 5, -5), mv(MoveKind::rapid, 20, 5, -5)});
  keepModelTabs(*tp, {tabAt(0, -2)});
  expectMoves(tp->moves, {mv(MoveKind::rapid, -20, 5, -5), mv(MoveKind::rapid, -5.02, 5, -5), mv(MoveKind::rapid, -5.02, 5, -2),
                          mv(MoveKind::rapid, 5.02, 5, -2), mv(MoveKind::rapid, 5.02, 5, -5), mv(MoveKind::rapid, 20, 5, -5)});
}

// The first cut ends inside the tab, so its end is raised to -2 and the next cut must start from
// there, not from its own -5. It leaves the tab at y = -2.02, the part's edge less the radius of 2
// and the margin of 0.02, and goes down there.
TEST(ModelTabs, CutEndingInsideStaysOnTheTop) {
  Toolpath tp = pathWith(4, {mv(MoveKind::rapid, -20, 5, 5), mv(MoveKind::plunge, -20, 5, -5), mv(MoveKind::feed, 0, 5, -5),
                             mv(MoveKind::feed, 0, -20, -5), mv(MoveKind::rapid, 0, -20, 5)});
  keepModelTabs(*tp, {tabAt(0, -2)});
  expectMoves(tp->moves, {mv(MoveKind::rapid, -20, 5, 5), mv(MoveKind::plunge, -20, 5, -5), mv(MoveKind::feed, -5.02, 5, -5),
                          mv(MoveKind::feed, -5.02, 5, -2), mv(MoveKind::feed, 0, 5, -2), mv(MoveKind::feed, 0, -2.02, -2),
                          mv(MoveKind::plunge, 0, -2.02, -5), mv(MoveKind::feed, 0, -20, -5), mv(MoveKind::rapid, 0, -20, 5)});
}

// The descent belongs to the move that leaves the tab. With no move after the cut, the list ends
// at z -2.
TEST(ModelTabs, ToolpathEndingInsideATabDoesNotGoBackDown) {
  Toolpath tp = pathWith(4, {mv(MoveKind::rapid, -20, 5, 5), mv(MoveKind::plunge, -20, 5, -5), mv(MoveKind::feed, 0, 5, -5)});
  keepModelTabs(*tp, {tabAt(0, -2)});
  expectMoves(tp->moves, {mv(MoveKind::rapid, -20, 5, 5), mv(MoveKind::plunge, -20, 5, -5), mv(MoveKind::feed, -5.02, 5, -5),
                          mv(MoveKind::feed, -5.02, 5, -2), mv(MoveKind::feed, 0, 5, -2)});
}

TEST(ModelTabs, RampRisingThroughTheTopFollowsItsSlopeAfterwards) {
  // From z -6 at x -10 up to z 0 at x 10: it meets -2 at x = 10 / 3.
  Toolpath tp = pathWith(4, {mv(MoveKind::rapid, -10, 5, -6), mv(MoveKind::feed, 10, 5, 0)});
  keepModelTabs(*tp, {tabAt(0, -2)});
  // The slope is 6 in 20. After 4.98 of travel the ramp is at -4.506 and climbs to -2, then runs
  // level until the ramp itself reaches -2 at x = 10 / 3. At x = 5.02 it is at -1.494, already
  // above the top, so the piece up to there follows the slope and no plunge is needed.
  expectMoves(tp->moves, {mv(MoveKind::rapid, -10, 5, -6), mv(MoveKind::feed, -5.02, 5, -6 + 6 * 4.98 / 20),
                          mv(MoveKind::feed, -5.02, 5, -2), mv(MoveKind::feed, 10.0 / 3, 5, -2),
                          mv(MoveKind::feed, 5.02, 5, -6 + 6 * 15.02 / 20), mv(MoveKind::feed, 10, 5, 0)});
}

TEST(ModelTabs, HigherTopWinsOverTheOverlap) {
  // Tabs at x 0 (top -3) and x 4 (top -1) overlap; the tool never goes down between them.
  Toolpath tp = pathWith(2, {mv(MoveKind::rapid, -20, 5, -5), mv(MoveKind::feed, 20, 5, -5)});
  // With radius 1 the grown tabs cover x -4.02 to 4.02 and -0.02 to 8.02. From -0.02 on the higher
  // top of -1 applies, so the first tab's far edge at 4.02 leaves no trace in the moves.
  keepModelTabs(*tp, {tabAt(0, -3), tabAt(4, -1)});
  expectMoves(tp->moves, {mv(MoveKind::rapid, -20, 5, -5), mv(MoveKind::feed, -4.02, 5, -5), mv(MoveKind::feed, -4.02, 5, -3),
                          mv(MoveKind::feed, -0.02, 5, -3), mv(MoveKind::feed, -0.02, 5, -1), mv(MoveKind::feed, 8.02, 5, -1),
                          mv(MoveKind::plunge, 8.02, 5, -5), mv(MoveKind::feed, 20, 5, -5)});
}

TEST(ModelTabs, ArcsSplitOnlyWhereTheyDip) {
  Move dip = mv(MoveKind::arcCcw, 10, 10, -5, 80);  // half circle round (0, 10) through the tab
  dip.cx = 0;
  dip.cy = 10;
  Toolpath tp = pathWith(2, {mv(MoveKind::rapid, -10, 10, -5), dip});
  keepModelTabs(*tp, {tabAt(0, -2, 2)});
  // An arc that dips is written as short straight feeds, so no arc kind may be left. The count
  // below confirms that it was cut finely and not replaced by a few chords.
  for (const Move& m : tp->moves) EXPECT_TRUE(m.kind == MoveKind::feed || m.kind == MoveKind::plunge || m.kind == MoveKind::rapid);
  EXPECT_GT(tp->moves.size(), 20u);

  Move clear = mv(MoveKind::arcCcw, 10, -30, -5, 80);  // round (0, -30), far below the tab
  clear.cx = 0;
  clear.cy = -30;
  // The last feed crosses the tab at y = 5 and does get lifted, so this list is rewritten. The arc
  // must still come out as an arc, and it keeps index 1 because nothing before it is split.
  std::vector<Move> in{mv(MoveKind::rapid, -10, -30, -5), clear, mv(MoveKind::feed, 20, 5, -5), mv(MoveKind::feed, -20, 5, -5)};
  Toolpath two = pathWith(2, in);
  keepModelTabs(*two, {tabAt(0, -2, 2)});
  EXPECT_TRUE(identical(two->moves[1], clear));
}

TEST(ModelTabs, TabEndsCountedOncePerTabAndNeverForRapids) {
  // The end strip of the tab at x 0 spans y 10 .. 11 (grown by the radius). Two cuts cross it; a
  // rapid crosses the other tab's strip.
  std::vector<Move> in{mv(MoveKind::rapid, -20, 10.5, -5), mv(MoveKind::feed, -8, 10.5, -5), mv(MoveKind::feed, -20, 12, -5),
                       mv(MoveKind::feed, -3, 12, -5),     mv(MoveKind::rapid, 25, 10.5, -5), mv(MoveKind::rapid, 35, 10.5, -5)};
  Toolpath tp = pathWith(2, in);
  // The last rapid runs from x 25 to 35 through the second tab's strip at z -5, below the top of
  // -2, and still adds nothing to the count.
  keepModelTabs(*tp, {tabAt(0, -2), tabAt(30, -2)});
  EXPECT_EQ(tp->tabOverruns, 1);
}

TEST(ModelTabs, NothingChangesWithoutALift) {
  Move arc = mv(MoveKind::arcCw, 10, 5, -1, 80);
  arc.cx = 0;
  arc.cy = 5;
  // The arc bulges up to y = 15 and the later cuts run at y = 40, so the cuts at z -8 are deeper
  // than the tab's top but nowhere near it.
  std::vector<Move> in{mv(MoveKind::rapid, -10, 5, -1), arc, mv(MoveKind::feed, 10, 40, -1), mv(MoveKind::feed, -20, 40, -8),
                       mv(MoveKind::feed, 20, 40, -8)};
  Toolpath tp = pathWith(4, in);
  // A leftover count from an earlier run. With tabs given, the call starts the count afresh, so 0
  // is expected and not 7.
  tp->tabOverruns = 7;
  keepModelTabs(*tp, {tabAt(0, -2)});
  ASSERT_EQ(tp->moves.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) EXPECT_TRUE(identical(tp->moves[i], in[i]));
  EXPECT_EQ(tp->tabOverruns, 0);

  Toolpath none = pathWith(4, in);
  none->tabOverruns = 7;
  // With no tabs the call leaves the toolpath alone, its old count included.
  keepModelTabs(*none, {});
  EXPECT_EQ(none->tabOverruns, 7);
}

// A toolpath with the tabs laid on it. The radius is kept apart because the oracle is told it
// directly.
struct RandomJob {
  std::vector<ModelTabZone> zones;
  Toolpath tp;
  double radius = 0;
};

// One to three tabs at any angle and forty moves that mix rapids, level and ramped feeds, plunges
// and arcs. Coordinates stay near the tabs so that many moves meet one.
RandomJob randomJob(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  // The language does not fix the order in which a call's arguments are evaluated, so a round
  // number stands for the same job only within one build.
  auto in = [&](double a, double b) { return a + (b - a) * u(rng); };
  RandomJob job;
  int tabs = 1 + static_cast<int>(rng() % 3);
  for (int k = 0; k < tabs; ++k) {
    double a = in(0, 6.283185307179586);
    Vec2 p{in(-12, 12), in(-12, 12)}, d{std::cos(a), std::sin(a)};
    double w = in(3, 8), L = in(4, 12);
    ModelTabZone z;
    z.footprint = tabFootprint(p, d, w, in(0, 2), L);
    // The strip begins where the footprint ends, at L, and is 1 long.
    z.endStrip = tabFootprint(p, d, w, -L, L + 1);
    z.top = in(-6, -1);
    job.zones.push_back(z);
  }
  double diameters[] = {2, 3, 6};
  job.radius = diameters[rng() % 3] / 2;
  std::vector<Move> moves;
  Vec3 at{0, 0, 20};
  for (int i = 0; i < 40; ++i) {
    Move m;
    int kind = static_cast<int>(rng() % 5);
    if (kind == 0) {
      m = mv(MoveKind::rapid, in(-25, 25), in(-25, 25), in(-8, 5));
    } else if (kind == 1) {
      // Half of the feeds keep the current height and the others ramp. The rate of 100 + i differs
      // for each cut, which lets the test tell one from another when it looks for them later.
      m = mv(MoveKind::feed, in(-25, 25), in(-25, 25), u(rng) < 0.5 ? at.z : in(-8, -0.5), 100 + i);
    } else if (kind == 2) {
      // Straight down from the current point, so plunges in a row go deeper and deeper.
      m = mv(MoveKind::plunge, at.x, at.y, at.z - in(0.5, 4), 100 + i);
    } else {
      // The sweep from a0 to a1 fixes only the end point, while the kind fixes the way round. With
      // a1 = a0 + 1 a counter-clockwise arc turns 1 radian and a clockwise one 5.28, so long arcs
      // are covered as well.
      double R = in(2, 15), a0 = in(0, 6.283185307179586), a1 = a0 + in(-5, 5);
      // The centre is worked back from the current point, which puts that point on the circle at
      // angle a0.
      Vec2 c{at.x - R * std::cos(a0), at.y - R * std::sin(a0)};
      m = mv(kind == 3 ? MoveKind::arcCw : MoveKind::arcCcw, c.x + R * std::cos(a1), c.y + R * std::sin(a1), in(-8, -0.5), 100 + i);
      m.cx = c.x;
      m.cy = c.y;
    }
    moves.push_back(m);
    // The next plunge or arc is built from this point, so it must follow each move, rapids
    // included.
    at = {m.x, m.y, m.z};
  }
  job.tp = pathWith(2 * job.radius, moves);
  return job;
}

// Two properties per round. First the written path, flattened to straight pieces, must keep clear
// of the tabs below their tops. Then the oracle names the original moves that meet no tab, and
// each must be found unchanged in the result.
TEST(ModelTabs, NoWrittenMoveEntersATabBelowItsTop) {
  std::mt19937 rng(120);
  // Each round asks the oracle twice; the by-hand sweep runs the longer series.
  const int rounds = testsupport::sweepRounds(10, 30);
  int changed = 0;
  for (int round = 0; round < rounds; ++round) {
    RandomJob job = randomJob(rng);
    // keepModelTabs edits the toolpath in place, so the original moves are copied first.
    std::vector<Move> before = job.tp->moves;
    keepModelTabs(*job.tp, job.zones);
    if (job.tp->moves.size() != before.size()) ++changed;

    camtest::OpsOracle o;
    o.line("radius", {job.radius});
    for (const ModelTabZone& z : job.zones) o.ring("zone", z.footprint, {z.top});
    // The first move starts at Home, so the pieces must as well.
    Vec3 p{job.tp->homeX, job.tp->homeY, job.tp->homeZ};
    for (const Move& m : linearMoves(*job.tp, 0.002)) {
      o.line("piece", {p.x, p.y, p.z, m.x, m.y, m.z});
      p = {m.x, m.y, m.z};
    }
    std::vector<camtest::OpsAnswer> ans = o.ask("tabs");
    ASSERT_EQ(ans.size(), 1u);
    // One answer covers the whole path. The slack of 1e-6 takes up rounding and is far below the
    // margin of 0.02 that the tabs are grown by.
    EXPECT_GE(ans[0].numbers.at(0), -1e-6) << "round " << round;

    // Moves that meet no tab come through as they were, in order.
    camtest::OpsOracle c;
    c.line("radius", {job.radius});
    for (const ModelTabZone& z : job.zones) c.ring("zone", z.footprint, {z.top});
    // The copy has the same tool and Home as the result but the moves from before the call.
    ToolpathData original = *job.tp;
    original.moves = before;
    p = {original.homeX, original.homeY, original.homeZ};
    for (const FlatMove& f : flattenMoves(original, 0.002)) {
      // One move can give many flat pieces. Each carries the index of its source move, so the
      // answers can be looked up in the list from before.
      c.line("move", {static_cast<double>(f.source), p.x, p.y, p.z, f.x, f.y, f.z});
      p = {f.x, f.y, f.z};
    }
    size_t from = 0;
    int clearCount = 0;
    for (const camtest::OpsAnswer& a : c.ask("clear")) {
      const Move& want = before.at(static_cast<size_t>(a.numbers.at(0)));
      bool found = false;
      size_t at = from;
      while (at < job.tp->moves.size() && !found) found = identical(job.tp->moves[at++], want);
      // The search goes on after the last match, which is what checks the order. A move that is
      // not found leaves the position as it was, so one failure does not drag the later moves down
      // with it.
      if (found) from = at;
      EXPECT_TRUE(found) << "round " << round << " move " << a.numbers.at(0);
      ++clearCount;
    }
    // Without this a round with no clear moves would pass without having checked anything.
    EXPECT_GT(clearCount, 0);
  }
  // Guards against jobs that seldom meet a tab: with 10 rounds, at least 4 must have changed the
  // number of moves.
  EXPECT_GT(changed, rounds / 3);
}

// There is nothing to compare here: the test passes when each call returns. 1e300 is finite, but
// its square overflows to infinity, so it reaches other paths than NaN and infinity do.
TEST(ModelTabs, DamagedCoordinatesFinish) {
  double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (double bad : {nan, 1e300, -1e300, inf}) {
    Move arc = mv(MoveKind::arcCw, 5, bad, -5);
    arc.cx = bad;
    Toolpath tp = pathWith(4, {mv(MoveKind::rapid, -20, 5, 5), mv(MoveKind::feed, bad, 5, -5), mv(MoveKind::feed, 20, bad, -5), arc,
                               mv(MoveKind::feed, 0, 5, bad), mv(MoveKind::feed, -20, 5, -5), mv(MoveKind::feed, 20, 5, -5)});
    // One damaged corner in the footprint and one in the strip, next to a sound tab and among
    // sound moves, so that good and bad values meet in the same call.
    ModelTabZone broken = tabAt(0, -2);
    broken.footprint[1].x = bad;
    broken.endStrip[2].y = bad;
    keepModelTabs(*tp, {tabAt(0, -2), broken});
    // Here the moves are sound, while the tool's diameter and one tab's top are damaged.
    Toolpath t2 = pathWith(bad, {mv(MoveKind::rapid, -20, 5, -5), mv(MoveKind::feed, 20, 5, -5)});
    keepModelTabs(*t2, {tabAt(0, bad), tabAt(3, -2)});
  }
}

}  // namespace
}  // namespace mirsel
