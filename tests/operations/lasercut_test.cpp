// Laser Cut: the moves of passes, the focus height, burning powers, offsets to a side (shapely),
// merged rapids, the preview depth and the wobble.
#include "operations/lasercut.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/path.h"
#include "laser_oracle.h"

namespace mirsel {
namespace {

// Runs laserCutOp and wobbleMoves on small squares and lines and compares the resulting moves with
// counts and positions worked out by hand. The tool and setup helpers fix the numbers behind those
// expectations: a focal length of 2 over a material from 0 down to -6. A move holds just its end
// point, so a test that needs segments carries the previous position along, starting from home.
// Contours offset to a side are judged by the shapely oracle instead, from burning segments
// written as text.
Tool laser(double power) {
  Tool t = newTool("laser", ToolKind::laser, 0.2);
  t->power = power;
  t->focalLength = 2;
  t->stepover = 0.1;
  t->feedRate = 1000;
  return t;
}

OpSetup setup6() {
  OpSetup s;
  s.safeZ = 5;
  s.homeZ = 20;
  s.materialTop = 0;
  s.materialBottom = -6;
  return s;
}

int count(const ToolpathData& tp, MoveKind k) {
  int n = 0;
  for (const Move& m : tp.moves) n += m.kind == k;
  return n;
}

// A closed square needs one rapid to its start and four feeds a pass. The second pass begins where
// the first ended, so two passes give 1 + 2 * 4 = 9 moves.
TEST(LaserCut, TwoPassesOverASquareAddNoRapid) {
  LaserCutParams p;
  p.passes = 2;
  p.zOffset = 0.5;
  const Toolpath tp = laserCutOp({rectPath(0, 0, 10, 10)}, laser(70), p, setup6(), "cut", {1});
  ASSERT_EQ(tp->moves.size(), 9u);
  EXPECT_EQ(tp->moves[0].kind, MoveKind::rapid);
  EXPECT_EQ(tp->moves[0].x, 0);
  EXPECT_EQ(tp->moves[0].y, 0);
  for (size_t i = 1; i < 9; ++i) {
    EXPECT_EQ(tp->moves[i].kind, MoveKind::feed);
    EXPECT_EQ(tp->moves[i].power, 70);
  }
  // The focus height is the material top 0 plus the focal length 2 plus zOffset 0.5, and the rapid
  // runs at it too, not at safeZ.
  for (const Move& m : tp->moves) EXPECT_EQ(m.z, 2.5);
  EXPECT_EQ(tp->opKind, "Laser Cut");
  // With simDepth left at its default, the depth is the material thickness 6 plus 0.01.
  EXPECT_DOUBLE_EQ(tp->burnDepth, 6.01);
  EXPECT_GT(tp->time, 0);
}

TEST(LaserCut, OpenLinesRepeatFromTheFirstStart) {
  LaserCutParams p;
  p.passes = 2;
  p.simDepth = 0.4;
  const Toolpath tp = laserCutOp({pathFromPoints({{0, 0}, {10, 0}}, false), pathFromPoints({{10, 5}, {0, 5}}, false)},
                                 laser(150), p, setup6(), "cut", {1, 2});
  ASSERT_EQ(tp->moves.size(), 8u);
  // A pass over two open lines is rapid, feed, rapid, feed, so index 4 opens the second pass. It
  // must return to (0, 0), because an open line does not end where it began.
  EXPECT_EQ(tp->moves[4].kind, MoveKind::rapid);
  EXPECT_EQ(tp->moves[4].x, 0);
  EXPECT_EQ(tp->moves[4].y, 0);
  EXPECT_EQ(tp->moves[1].power, 100);  // the tool's power held to 100
  EXPECT_DOUBLE_EQ(tp->burnDepth, 0.4);

  p.passes = 1;
  // Conventional direction runs an open line backwards, so the rapid goes to x = 10 and the feed
  // ends at 0.
  p.direction = CutDirection::conventional;
  const Toolpath back = laserCutOp({pathFromPoints({{0, 0}, {10, 0}}, false)}, laser(50), p, setup6(), "cut", {1});
  ASSERT_EQ(back->moves.size(), 2u);
  EXPECT_EQ(back->moves[0].x, 10);
  EXPECT_EQ(back->moves[1].x, 0);
}

TEST(LaserCut, OffPiecesMergeIntoOneRapid) {
  LaserCutParams p;
  // With sorting off, the squares keep their given order, so the first burns the shared edge and
  // the second one skips it.
  p.removeOverlaps = true;
  p.innerFirst = false;
  p.shortestTravel = false;
  // The second square starts along the shared edge, going down it.
  const Path right = pathFromPoints({{10, 10}, {10, 0}, {20, 0}, {20, 10}}, true);
  const Toolpath tp = laserCutOp({rectPath(0, 0, 10, 10), right}, laser(60), p, setup6(), "cut", {1, 2});
  // Four sides of the first square and three of the second; the shared edge burns once.
  EXPECT_EQ(count(*tp, MoveKind::feed), 7);
  for (size_t i = 1; i < tp->moves.size(); ++i)
    EXPECT_FALSE(tp->moves[i].kind == MoveKind::rapid && tp->moves[i - 1].kind == MoveKind::rapid) << i;
  // Index 0 is a rapid and 1 to 4 are the first square. The rapid to (10, 10) and the unburnt edge
  // down to (10, 0) become this one move.
  ASSERT_EQ(tp->moves[5].kind, MoveKind::rapid);
  EXPECT_EQ(tp->moves[5].x, 10);
  EXPECT_EQ(tp->moves[5].y, 0);
}

TEST(LaserCut, NoPathsGiveNoMoves) {
  const Toolpath tp = laserCutOp({Path{}}, laser(60), LaserCutParams{}, setup6(), "cut", {});
  EXPECT_TRUE(tp->moves.empty());
  EXPECT_DOUBLE_EQ(tp->burnDepth, 6.01);
}

TEST(LaserCut, OutsideContourHalfTheBeamAway) {
  for (CutSide side : {CutSide::outside, CutSide::inside}) {
    LaserCutParams p;
    p.side = side;
    Tool t = laser(80);
    t->diameter = 0.4;
    const Toolpath tp = laserCutOp({rectPath(0, 0, 20, 10)}, t, p, setup6(), "cut", {1});
    camtest::LaserOracle o;
    o.ring({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
    // The sign gives the side: half of the 0.4 beam outwards, or the same distance inwards.
    o.param("r", side == CutSide::outside ? 0.2 : -0.2);
    Vec3 at{tp->homeX, tp->homeY, tp->homeZ};
    int burning = 0;
    // Arcs are broken into straight moves here, since the oracle takes straight segments.
    for (const Move& m : linearMoves(*tp, 0.0005)) {
      EXPECT_EQ(m.z, 2.0);
      if (m.kind != MoveKind::rapid) {
        o.seg({at.x, at.y}, {m.x, m.y});
        EXPECT_EQ(m.power, 80);
        ++burning;
      }
      at = {m.x, m.y, m.z};
    }
    ASSERT_GT(burning, 3);
    {
      std::map<std::string, double> a = o.ask("offset");
      // The contours are Profile's, whose arcs are fitted within the setup's tolerance.
      EXPECT_LT(a["maxdev"], 0.01);
      EXPECT_EQ(a["outside"], side == CutSide::outside ? 1 : 0);
      EXPECT_LT(a["hausdorff"], 0.01);
    }
  }
}

TEST(LaserCut, WobbledFeed) {
  Move a;
  a.kind = MoveKind::rapid;
  Move f;
  f.kind = MoveKind::feed;
  f.x = 1;
  f.power = 50;
  f.rate = 700;
  const std::vector<Move> out = wobbleMoves({a, f}, 0, 0, 0, 0.05, 0.1);
  // A line of length 1 with a step of 0.05 makes 20 turns of 16 moves each, 320 in all, plus the
  // rapid.
  ASSERT_EQ(out.size(), 321u);
  EXPECT_EQ(out[0].kind, MoveKind::rapid);
  for (size_t i = 1; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / 320;
    const double ang = t * 1 * 2 * std::numbers::pi / 0.05;
    EXPECT_EQ(out[i].kind, MoveKind::feed);
    // The circle's radius is half of the wobble size 0.1, and its centre travels along the line
    // with t.
    EXPECT_NEAR(out[i].x, t + 0.05 * std::cos(ang), 1e-12);
    EXPECT_NEAR(out[i].y, 0.05 * std::sin(ang), 1e-12);
    EXPECT_EQ(out[i].power, 50);
    EXPECT_EQ(out[i].rate, 700);
  }
  // A move without power is left alone; the operation wobbles its burning moves.
  f.power = 0;
  EXPECT_EQ(wobbleMoves({a, f}, 0, 0, 0, 0.05, 0.1).size(), 2u);
  LaserCutParams p;
  p.wobble = true;
  const Toolpath tp = laserCutOp({pathFromPoints({{0, 0}, {1, 0}}, false)}, laser(50), p, setup6(), "cut", {1});
  EXPECT_EQ(tp->moves.size(), 321u);
}

TEST(LaserCut, WobbleMovesStayBounded) {
  Move f;
  f.kind = MoveKind::feed;
  f.x = 1e6;
  f.power = 50;
  // A 1 km line wobbled with a step of 1e-6 would ask for 1.6e13 moves.
  const std::vector<Move> out = wobbleMoves({f}, 0, 0, 0, 1e-6, 1e-6, 5000);
  // The last argument caps the count at 5000, with one move of slack either way. The coarser moves
  // must still span the line, so the last one lies at its far end.
  EXPECT_LE(out.size(), 5001u);
  EXPECT_GE(out.size(), 4999u);
  EXPECT_NEAR(out.back().x, 1e6 + 0.5e-6 * std::cos(2 * std::numbers::pi * 1e6 / 1e-6), 1e-6);
}

}  // namespace
}  // namespace mirsel
