// The optimiser's own passes: when it leaves a toolpath alone, merged straight runs, fitted arcs,
// the retract count of its time measure, and a level-by-level job made part by part and kept down.
#include "toolpaths/optimise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "optimise_fixtures.h"

namespace mirsel {
namespace {

using namespace mirsel::camtest;

// Starts from the default options and clears each pass flag set here, so any other PathOpt field
// keeps its default value.
PathOpt allOff() {
  PathOpt o;
  o.stayDown = o.lowLifts = o.areaFirst = o.partsFirst = o.rapidDown = o.mergeLines = o.fitArcs = false;
  return o;
}

// Each case must make optimiseToolpath return before it touches anything. Comparing moves alone
// would miss a pass that rebuilt identical moves, so the time and the cleared region are watched
// as well.
TEST(Optimise, LeftExactlyAsItIs) {
  struct Case {
    const char* what;
    std::function<Toolpath()> make;
    PathOpt opt;
  };
  const Case cases[] = {
      {"one move",
       [] {
         Toolpath tp = emptyJob(6);
         feedMove(*tp, 10, 0, -1, 0);
         return tp;
       },
       defaultPathOpt()},
      {"no tool",
       [] {
         Toolpath tp = emptyJob(6);
         cutSquare(*tp, {0, 0}, 10, -1);
         cutSquare(*tp, {0, 0}, 10, -2);
         tp->tool = nullptr;
         return tp;
       },
       defaultPathOpt()},
      {"every option off",
       [] {
         Toolpath tp = emptyJob(6);
         cutSquare(*tp, {0, 0}, 10, -1);
         cutSquare(*tp, {0, 0}, 10, -2);
         return tp;
       },
       allOff()},
  };
  for (const Case& c : cases) {
    Toolpath tp = c.make();
    // A time of 123 and a single triangle as region are markers no recalculation would produce, so
    // finding them unchanged shows that neither field was written.
    tp->time = 123;
    tp->clearedRegion = {{{0, 0}, {1, 0}, {1, 1}}};
    std::vector<Move> before = tp->moves;
    optimiseToolpath(*tp, c.opt, 0);
    EXPECT_TRUE(sameMoves(before, tp->moves)) << c.what;
    EXPECT_EQ(tp->time, 123) << c.what;
    EXPECT_EQ(tp->clearedRegion.size(), 1u) << c.what;
  }
}

TEST(Optimise, LaserGetsOnlyTheStraightRunMerge) {
  Toolpath tp = emptyJob(6);
  tp->tool = newTool("laser", ToolKind::laser, 0.2);
  cutSquare(*tp, {0, 0}, 10, -1);
  feedMove(*tp, -10, 0, -1, 0);  // collinear with the next: merged
  feedMove(*tp, -10, 10, -1, 0);
  cutSquare(*tp, {0, 0}, 10, -2);
  Toolpath want = emptyJob(6);
  // Both calls edit in place, so the expected result is built on a copy taken before the optimiser
  // runs. Equality with the merge alone shows that the default options, arc fitting and reordering
  // included, add nothing for a laser.
  copyToolpath(*want, *tp);
  mergeStraightRuns(*want);
  optimiseToolpath(*tp, defaultPathOpt(), 0);
  EXPECT_TRUE(sameMoves(want->moves, tp->moves));
  EXPECT_LT(tp->moves.size(), 20u);
  EXPECT_DOUBLE_EQ(tp->time, movesTime(*want, 3000));
}

TEST(Optimise, MergesStraightRuns) {
  struct Case {
    const char* what;
    std::vector<Vec3> ends;
    std::vector<double> rates;
    bool chips;
    size_t want;
  };
  // Every run starts at (0, 0, -1), where the plunge ends. The two near misses bracket the
  // tolerance: a middle point 0.001 off the line goes and one 0.003 off stays. In the second case
  // (2, 0) still goes, being about 0.0015 off the line from (1, 0.003) to (3, 0), which leaves 2
  // feeds. Going 5, 3, 10 stays on one line, so only the chip clearing flag preserves the turn
  // back.
  const Case cases[] = {
      {"three collinear feeds", {{1, 0, -1}, {2, 0, -1}, {3, 0, -1}}, {0, 0, 0}, false, 1},
      {"different rates stay apart", {{1, 0, -1}, {2, 0, -1}, {3, 0, -1}}, {100, 200, 100}, false, 3},
      {"a hair off the line is dropped", {{1, 0.001, -1}, {2, 0, -1}, {3, 0, -1}}, {0, 0, 0}, false, 1},
      {"a corner is kept", {{1, 0.003, -1}, {2, 0, -1}, {3, 0, -1}}, {0, 0, 0}, false, 2},
      {"a ramp down a line", {{1, 0, -1.5}, {2, 0, -2}, {3, 0, -2.5}}, {0, 0, 0}, false, 1},
      {"forward and back, no chip clearing", {{5, 0, -1}, {3, 0, -1}, {10, 0, -1}}, {0, 0, 0}, false, 1},
      {"forward and back kept for chip clearing", {{5, 0, -1}, {3, 0, -1}, {10, 0, -1}}, {0, 0, 0}, true, 3},
  };
  for (const Case& c : cases) {
    Toolpath tp = emptyJob(6);
    rapidMove(*tp, 0, 0, 5);
    plungeMove(*tp, 0, 0, -1, 0);
    for (size_t i = 0; i < c.ends.size(); ++i)
      feedMove(*tp, c.ends[i].x, c.ends[i].y, c.ends[i].z, c.rates[i]);
    rapidMove(*tp, 3, 0, 5);
    tp->chipClearing = c.chips;
    mergeStraightRuns(*tp);
    // The 3 extra moves are the opening rapid, the plunge and the closing rapid; want counts feeds
    // only.
    EXPECT_EQ(tp->moves.size(), c.want + 3) << c.what;
    // The closing rapid is last, so the final feed is second from the end. Its end must match
    // exactly, since merging may drop points but not shift the end of a run.
    const Move& last = tp->moves[tp->moves.size() - 2];
    EXPECT_EQ(last.x, c.ends.back().x) << c.what;
    EXPECT_EQ(last.z, c.ends.back().z) << c.what;
  }
}

TEST(Optimise, KeepPoints) {
  // The point (2, 0) lies on the line from first to last, yet it stays: once (1, 0.5) is kept, the
  // line from there to the end passes about 0.33 away. The point at 3 is only 0.0001 off its
  // neighbours' line, under the 0.01 tolerance.
  const std::vector<Vec3> zig = {{0, 0, 0}, {1, 0.5, 0}, {2, 0, 0}, {3, 0.0001, 0}, {4, 0, 0}};
  std::vector<bool> k = keepPoints(zig, 0.01, false);
  EXPECT_EQ(k, (std::vector<bool>{true, true, true, false, true}));
  // Distance is measured in 3D: a rise in z alone keeps the point.
  k = keepPoints({{0, 0, 0}, {1, 0, 0.5}, {2, 0, 0}}, 0.01, false);
  EXPECT_EQ(k, (std::vector<bool>{true, true, true}));
  // A segment of no length measures from its start.
  k = keepPoints({{0, 0, 0}, {0.005, 0, 0}, {0, 0, 0}}, 0.01, false);
  EXPECT_EQ(k, (std::vector<bool>{true, false, true}));
  // With the last argument true the same point survives although 0.005 is within tolerance,
  // because the path turns back there.
  k = keepPoints({{0, 0, 0}, {0.005, 0, 0}, {0, 0, 0}}, 0.01, true);
  EXPECT_EQ(k, (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(keepPoints({}, 0.01, true).empty());
}

TEST(Optimise, FitsArcsToLevelRunsOnly) {
  for (bool level : {true, false}) {
    Toolpath tp = emptyJob(6);
    rapidMove(*tp, 10, 0, 5);
    plungeMove(*tp, 10, 0, -1, 0);
    const int n = 72;
    for (int i = 1; i <= n; ++i) {
      double a = 2 * M_PI * i / n;
      // Chords of 5 degrees on a radius of 10 stray about 0.0095 from the circle. In the second
      // round each one also drops 0.01, and such a run must come back unchanged.
      feedMove(*tp, 10 * std::cos(a), 10 * std::sin(a), level ? -1 : -1 - 0.01 * i, 0);
    }
    rapidMove(*tp, 10, 0, 5);
    std::vector<Move> before = tp->moves;
    fitArcMoves(*tp);
    if (!level) {
      EXPECT_TRUE(sameMoves(before, tp->moves));
      continue;
    }
    // Arcs of at most half a turn about the centre, and perhaps a short line to close the circle.
    ASSERT_LT(tp->moves.size(), 10u);
    // A move stores its end and centre but not its start, so px and py carry the end of the
    // previous arc for arcSweepFrom.
    double px = 10, py = 0;
    int arcs = 0;
    // Skips the opening rapid and plunge and the closing lift.
    for (size_t i = 2; i + 1 < tp->moves.size(); ++i) {
      const Move& m = tp->moves[i];
      EXPECT_EQ(m.z, -1);
      EXPECT_NEAR(std::hypot(m.x, m.y), 10, 0.011);
      if (m.kind == MoveKind::feed) continue;
      ++arcs;
      ASSERT_EQ(m.kind, MoveKind::arcCcw);
      EXPECT_LE(std::abs(arcSweepFrom(px, py, m)), M_PI + 1e-9);
      EXPECT_NEAR(std::hypot(m.cx, m.cy), 0, 0.011);
      px = m.x;
      py = m.y;
    }
    // A full turn made of arcs no longer than half a turn needs at least two.
    EXPECT_GE(arcs, 2);
    const Move& last = tp->moves[tp->moves.size() - 2];
    // Compared with the input's own last feed rather than (10, 0), because the sine of a full turn
    // is not exactly zero in floating point.
    EXPECT_EQ(last.x, before[before.size() - 2].x);
    EXPECT_EQ(last.y, before[before.size() - 2].y);
  }
}

TEST(Optimise, OptimiserTimeCountsRetracts) {
  Toolpath tp = emptyJob(6);
  cutSquare(*tp, {0, 0}, 10, -1);
  cutSquare(*tp, {30, 0}, 10, -1);
  double plain = movesTime(*tp, 3000);
  // Each of the two squares ends in one lift, and each lift adds 1 to the measure. The stored time
  // stays free of that addition.
  EXPECT_DOUBLE_EQ(optimiserTime(*tp), plain + 2);
  EXPECT_DOUBLE_EQ(tp->time, plain);
}

TEST(Optimise, DegenerateMovesFromAFile) {
  // Stored moves can hold anything; the optimiser neither fails nor loops on them.
  struct Case {
    const char* what;
    Vec3 odd;
  };
  // NaN makes every ordered comparison false, and 1e308 is finite but overflows to infinity once
  // squared, so distance tests and loop bounds meet both kinds of value.
  const Case cases[] = {
      {"not a number", {NAN, 0, -1}},
      {"depth not a number", {5, 5, NAN}},
      {"far off", {1e308, -1e308, -1}},
      {"infinite", {INFINITY, 0, -1}},
  };
  for (const Case& c : cases) {
    Toolpath tp = emptyJob(6);
    for (double z : {-1.0, -2.0})
      for (Vec2 at : {Vec2{0, 0}, Vec2{40, 0}, Vec2{80, 0}}) cutSquare(*tp, at, 5, z);
    tp->moves.insert(tp->moves.begin() + 5, Move{MoveKind::feed, c.odd.x, c.odd.y, c.odd.z});
    tp->clearedRegion = {{{-10, -10}, {90, -10}, {90, 10}, {-10, 10}}};
    EXPECT_NO_THROW(optimiseToolpath(*tp, defaultPathOpt(), 0)) << c.what;
    EXPECT_GE(tp->moves.size(), 10u) << c.what;
  }
  // Every move at one point.
  Toolpath tp = emptyJob(6);
  // Only z changes, between 5 and -1, so every move has zero length in plan and no direction
  // there.
  for (int i = 0; i < 20; ++i) {
    rapidMove(*tp, 1, 1, 5);
    feedMove(*tp, 1, 1, -1, 0);
  }
  EXPECT_NO_THROW(optimiseToolpath(*tp, defaultPathOpt(), 0));
}

TEST(Optimise, LevelByLevelJobIsCutPartByPartAndKeptDown) {
  Toolpath tp = emptyJob(6);
  const Vec2 at[3] = {{0, 0}, {50, 0}, {100, 0}};
  for (double z : {-1.0, -2.0})
    for (Vec2 c : at) cutSquare(*tp, c, 5, z);
  double before = movesTime(*tp, 3000);
  optimiseToolpath(*tp, defaultPathOpt(), 0);
  std::vector<Vec3> p = plunges(*tp);
  // The first pass of each square is entered by a plunge; the second follows it without a lift,
  // straight down from the first depth.
  ASSERT_EQ(p.size(), 6u);
  // The input plunges at x = -5, 45, 95 for the first depth and then again for the second. Part by
  // part the order becomes -5, -5, 45, 45, 95, 95, so square k owns entries 2k and 2k + 1.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(p[2 * k].x, at[k].x - 5);
    EXPECT_EQ(p[2 * k].z, -1);
    EXPECT_EQ(p[2 * k + 1].x, at[k].x - 5);
    EXPECT_EQ(p[2 * k + 1].z, -2);
  }
  EXPECT_LT(tp->time, before);
  EXPECT_TRUE(tp->clearedRegion.empty());
}

}  // namespace
}  // namespace mirsel
