// Links over the material grid: which lifts become direct moves, how far a lift is lowered and a
// descent extended, and which lifts must stay as they are.
#include "toolpaths/links.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "base/errors.h"
#include "optimise_fixtures.h"
#include "toolpaths/progress.h"

namespace mirsel {
namespace {

using namespace mirsel::camtest;

PathOpt only(bool stayDown, bool lowLifts, bool rapidDown) {
  PathOpt o;
  o.stayDown = stayDown;
  o.lowLifts = lowLifts;
  o.rapidDown = rapidDown;
  return o;
}

// Zigzag lines along x, `step` apart, covering [x0, x1] x [y0, y1] at depth z, entered by a plunge
// from safe height and left by a lift to it. With a step of 1 mm and a 6 mm tool every cell of the
// links grid along the lines is carved.
void raster(ToolpathData& tp, double x0, double x1, double y0, double y1, double step, double z) {
  rapidAtSafe(tp, x0, y0);
  plungeMove(tp, x0, y0, z, 0);
  bool right = true;
  for (double y = y0; y <= y1 + 1e-9; y += step) {
    if (y > y0) feedMove(tp, right ? x0 : x1, y, z, 0);
    feedMove(tp, right ? x1 : x0, y, z, 0);
    right = !right;
  }
  rapidMove(tp, tp.moves.back().x, tp.moves.back().y, tp.safeZ);
}

// A straight cut from a to b at depth z, reached from safe height by a rapid to the material top
// and a plunge, and left by a lift to safe height.
void line(ToolpathData& tp, Vec2 a, Vec2 b, double z) {
  rapidAtSafe(tp, a.x, a.y);
  rapidMove(tp, a.x, a.y, 0);
  plungeMove(tp, a.x, a.y, z, 0);
  feedMove(tp, b.x, b.y, z, 0);
  rapidMove(tp, b.x, b.y, tp.safeZ);
}

TEST(Links, StaysDownBetweenPassesOfOneContour) {
  for (bool chips : {false, true}) {
    Toolpath tp = emptyJob(6);
    cutSquare(*tp, {0, 0}, 10, -1);
    cutSquare(*tp, {0, 0}, 10, -2);
    tp->chipClearing = chips;
    std::vector<Move> before = tp->moves;
    linkMoves(*tp, defaultPathOpt(), 0);
    if (chips) {
      EXPECT_TRUE(sameMoves(before, tp->moves)) << "chip clearing keeps its lifts";
      continue;
    }
    // The pass ends at its start corner at -1 and the next plunges from there to -2.
    int rapidsBelowSafe = 0;
    for (const Move& m : tp->moves) rapidsBelowSafe += m.kind == MoveKind::rapid && m.z < 5 - 1e-6;
    EXPECT_EQ(rapidsBelowSafe, 1) << "only the first descent to the material top";
    ASSERT_EQ(tp->moves.size(), before.size() - 3);
    const Move& p = tp->moves[7];
    EXPECT_EQ(p.kind, MoveKind::plunge);
    EXPECT_EQ(p.z, -2);
    EXPECT_EQ(tp->moves[6].z, -1);
  }
}

TEST(Links, LiftOverStandingMaterialStays) {
  Toolpath tp = emptyJob(6);
  line(*tp, {0, 0}, {10, 0}, -1);
  line(*tp, {50, 0}, {60, 0}, -1);
  std::vector<Move> before = tp->moves;
  linkMoves(*tp, defaultPathOpt(), 0);
  EXPECT_TRUE(sameMoves(before, tp->moves));
}

TEST(Links, LowersLiftsOverClearedMaterial) {
  struct Case {
    const char* what;
    double cutZ;      // depth of the two cuts joined by the lift
    bool region;      // clearedRegion covers the pocket
    bool rightLater;  // the right half of the floor is cleared only after the two cuts
    double wantZ;     // height of the lowered travel
  };
  const Case cases[] = {
      {"never below the current depth", -1, true, false, -1},
      {"gap above the carved floor", -6, true, false, -3},
      {"inside the swept area without a region", -6, false, false, -3},
      {"material cut later still stands", -6, true, true, 2},
  };
  for (const Case& c : cases) {
    Toolpath tp = emptyJob(6);
    raster(*tp, 0, c.rightLater ? 30 : 60, -6, 6, 1, -5);
    line(*tp, {0, 0}, {10, 0}, c.cutZ);
    line(*tp, {50, 0}, {60, 0}, c.cutZ);
    if (c.rightLater) raster(*tp, 30, 60, -6, 6, 1, -5);
    if (c.region) tp->clearedRegion = {{{-3, -9}, {63, -9}, {63, 9}, {-3, 9}}};
    PathOpt opt = only(false, true, false);
    linkMoves(*tp, opt, 0);
    // Find the travel from (10, 0) to (50, 0).
    bool found = false;
    for (size_t i = 1; i < tp->moves.size(); ++i) {
      const Move& m = tp->moves[i];
      if (m.kind == MoveKind::rapid && m.x == 50 && m.y == 0 && tp->moves[i - 1].x == 10) {
        EXPECT_NEAR(m.z, c.wantZ, 1e-6) << c.what;
        found = true;
      }
    }
    EXPECT_TRUE(found) << c.what;
  }
}

TEST(Links, RapidDownToTheGapAboveTheMaterial) {
  struct Case {
    const char* what;
    double plungeZ;
    double wantRapidZ;  // lowest point of the rapid descent at the plunge point
    bool plungeKept;
  };
  const Case cases[] = {
      {"down to the gap above the carved floor", -6, -3, true},
      {"all the way to the plunge's end", -2, -2, false},
  };
  for (const Case& c : cases) {
    Toolpath tp = emptyJob(6);
    raster(*tp, 0, 60, -6, 6, 1, -5);
    line(*tp, {30, 0}, {40, 0}, c.plungeZ);
    linkMoves(*tp, only(false, false, true), 0);
    size_t i = 0;
    while (i < tp->moves.size() && !(tp->moves[i].x == 30 && tp->moves[i].y == 0 && tp->moves[i].z < 5)) ++i;
    ASSERT_LT(i, tp->moves.size()) << c.what;
    EXPECT_EQ(tp->moves[i].kind, MoveKind::rapid) << c.what;
    EXPECT_NEAR(tp->moves[i].z, c.wantRapidZ, 1e-6) << c.what;
    EXPECT_EQ(tp->moves[i + 1].kind, c.plungeKept ? MoveKind::plunge : MoveKind::feed) << c.what;
    if (c.plungeKept) {
      EXPECT_EQ(tp->moves[i + 1].z, c.plungeZ);
    }
  }
}

TEST(Links, FirstApproachKeepsItsLiftButMayRapidLower) {
  Toolpath tp = emptyJob(6);
  rapidMove(*tp, 20, 0, 5);
  plungeMove(*tp, 20, 0, -1, 0);
  feedMove(*tp, 30, 0, -1, 0);
  rapidMove(*tp, 30, 0, 5);
  rapidMove(*tp, 0, 0, 5);  // the toolpath ends with a lift: kept as it is
  linkMoves(*tp, defaultPathOpt(), 0);
  ASSERT_EQ(tp->moves.size(), 6u);
  EXPECT_EQ(tp->moves[0].z, 5);
  EXPECT_EQ(tp->moves[1].kind, MoveKind::rapid);
  EXPECT_EQ(tp->moves[1].z, 2) << "gap above the untouched top";
  EXPECT_EQ(tp->moves[2].kind, MoveKind::plunge);
  EXPECT_EQ(tp->moves[5].x, 0);
  EXPECT_EQ(tp->moves[5].z, 5);
}

TEST(Links, StopLeavesTheMovesAlone) {
  Toolpath tp = emptyJob(6);
  cutSquare(*tp, {0, 0}, 10, -1);
  cutSquare(*tp, {0, 0}, 10, -2);
  std::vector<Move> before = tp->moves;
  bool stopped = false;
  std::thread t([&] {
    enableOpStop();
    setOpStop(true);
    try {
      linkMoves(*tp, defaultPathOpt(), 0);
    } catch (const OpStopped&) {
      stopped = true;
    }
    setOpStop(false);
  });
  t.join();
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(sameMoves(before, tp->moves));
}

TEST(Links, RegionAndWalkHelpers) {
  const Polygons ring = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{4, 4}, {4, 6}, {6, 6}, {6, 4}}};
  EXPECT_TRUE(pathInsideRegion(ring, {{1, 1}, {9, 1}, {9, 9}}));
  EXPECT_FALSE(pathInsideRegion(ring, {{1, 1}, {9, 9}})) << "crosses the hole";
  EXPECT_FALSE(pathInsideRegion(ring, {{1, 1}, {12, 1}})) << "leaves the region";
  EXPECT_FALSE(pathInsideRegion({}, {{1, 1}, {2, 1}}));
  EXPECT_FALSE(pathInsideRegion(ring, {{1, 1}}));

  std::vector<Vec2> seen;
  auto record = [&](Vec2 p) {
    seen.push_back(p);
    return true;
  };
  EXPECT_TRUE(walkPolyline({{0, 0}, {1, 0}, {1, 0.25}}, 0.4, record));
  ASSERT_EQ(seen.size(), 5u);  // start, three steps of 1/3, one step to the end
  EXPECT_NEAR(seen[1].x, 1.0 / 3, 1e-12);
  EXPECT_EQ(seen[4].y, 0.25);
  int calls = 0;
  EXPECT_FALSE(walkPolyline({{0, 0}, {1, 0}}, 0.1, [&](Vec2 p) { return ++calls, p.x < 0.5; }));
  EXPECT_EQ(calls, 6);
  EXPECT_TRUE(walkPolyline({}, 1, [](Vec2) { return false; }));

  Move plunge;
  plunge.kind = MoveKind::plunge;
  plunge.x = 1;
  plunge.y = 2;
  plunge.z = -1;
  EXPECT_TRUE(isPlungeFrom(plunge, 1 + 5e-7, 2, 0));
  EXPECT_FALSE(isPlungeFrom(plunge, 1.00001, 2, 0));
  EXPECT_FALSE(isPlungeFrom(plunge, 1, 2, -1));
  plunge.kind = MoveKind::rapid;
  EXPECT_FALSE(isPlungeFrom(plunge, 1, 2, 0));
}

TEST(Links, ClearanceHeightFollowsTheCutterShape) {
  // Three carved lines 1 mm apart: a ball nose may come down over them by its rise beside the
  // carved cells; a flat end mill's edge still meets the uncarved cells two rows away.
  for (ToolKind kind : {ToolKind::endMill, ToolKind::ballNose}) {
    Toolpath tp = emptyJob(6);
    tp->tool = newTool("t", kind, 6);
    line(*tp, {0, 0}, {40, 0}, -4);
    MaterialGrid g = buildMaterialGrid(*tp, 0, 2);
    EXPECT_EQ(clearanceHeightAt(g, 20, 0), 0) << "untouched before carving";
    for (double y : {-1.0, 0.0, 1.0}) carveSegment(g, {0, y, -4}, {40, y, -4});
    double h = clearanceHeightAt(g, 20, 0);
    if (kind == ToolKind::endMill) {
      EXPECT_EQ(h, 0);
    } else {
      EXPECT_NEAR(h, -(3 - std::sqrt(8.0)), 1e-6) << "the ball's rise one cell beyond the carve";
    }
    EXPECT_EQ(clearanceHeightAt(g, 20, 30), 0);
    EXPECT_TRUE(clearAt(g, 20, 0)) << "the disc lies inside the swept band";
    EXPECT_FALSE(clearAt(g, 20, 2));
    EXPECT_FALSE(clearAt(g, 1e9, 0)) << "off the grid";
  }
}

}  // namespace
}  // namespace mirsel
