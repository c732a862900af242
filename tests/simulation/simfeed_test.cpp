// Feeding toolpaths into a simulated stock: what becomes a move, laser depths, dwells, chained
// toolpaths with lead-ins routed round avoid areas, the way home and the run lookups. No GPU.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "post/avoidseam.h"
#include "simulation/stocksim.h"
#include "toolpaths/toolpath.h"
#include "tools/cutter.h"

namespace mirsel {
namespace {

// Builds small toolpaths by hand, feeds them through appendToolpathMoves into a StockSim that is a
// plain local object, and checks the moves, tool runs, depth shifts and dwells that result. The
// appends of one test share the same sim, so the expected run indices, first moves and generation
// counts depend on the order of the calls. Chain mode is checked against routeToolpathMoves,
// called directly with the same start point and avoid shapes, and travelPoints reduces the
// simulated run to points that can be compared with it.
const std::array<float, 3> kColour{0.1f, 0.2f, 0.3f};

// Home stands at z 20 and the safe height at 5, so a test can tell from a move's start height
// whether it came from home or from the end of a rapid.
Toolpath pathWith(Tool tool, double homeX, double homeY) {
  Toolpath tp = newToolpath("p", "profile", std::move(tool));
  tp->homeX = homeX;
  tp->homeY = homeY;
  tp->homeZ = 20;
  tp->safeZ = 5;
  return tp;
}

TEST(SimFeed, OutsideChainOnlyCuttingMovesAndAnEmptyToolpathsRun) {
  StockSim sim;
  Toolpath empty = pathWith(newTool("e", ToolKind::endMill, 6), 0, 0);
  EXPECT_TRUE(appendToolpathMoves(sim, *empty, kColour).empty());
  // An empty toolpath still takes a run, which keeps run indices in step with the order of
  // appending: the next toolpath is run 1 although it holds the first moves.
  ASSERT_EQ(sim.toolRuns.size(), 1u);
  EXPECT_EQ(sim.toolRuns[0].moveCount, 0);

  Toolpath tp = pathWith(newTool("e", ToolKind::endMill, 6), 1, 2);
  rapidMove(*tp, 10, 10, 5);
  plungeMove(*tp, 10, 10, -1, 300);
  feedMove(*tp, 30, 10, -1, 1000);
  rapidMove(*tp, 30, 10, 5);
  std::vector<SimMoveTrace> trace = appendToolpathMoves(sim, *tp, kColour);
  // The trace has one entry per source move, with -1 for the two rapids that made no simulation
  // move. Source moves 1 and 2 therefore become simulation moves 0 and 1.
  ASSERT_EQ(trace.size(), 4u);
  EXPECT_EQ(trace[0].simMove, -1);
  EXPECT_EQ(trace[3].simMove, -1);
  EXPECT_EQ(trace[1].simMove, 0);
  EXPECT_EQ(trace[2].simMove, 1);
  ASSERT_EQ(simMoveCount(sim), 2);
  EXPECT_EQ(sim.moves[0].p0[2], 5.0f);  // from the rapid's end
  EXPECT_EQ(sim.moves[1].colour[3], 1.0f);
  EXPECT_EQ(sim.toolRuns[1].firstMove, 0);
  EXPECT_EQ(sim.toolRuns[1].sourceMoves, (std::vector<int32_t>{1, 2}));
  // Each append raises the generation by one, the empty toolpath's included.
  EXPECT_EQ(sim.generation, 2);
  sim.done = 1;
  // One simulation move is done and it came from source move 1, so source moves 0 and 1 count as
  // done: the skipped rapid before it is included.
  EXPECT_EQ(simSourceMovesDone(sim, 1), 2);
  EXPECT_EQ(simSourceMoveAt(sim, 1, 1), 2);
  EXPECT_EQ(simSourceMoveAt(sim, 1, 5), -1);
  EXPECT_EQ(simToolIndexAt(sim, 1), 1);
  EXPECT_EQ(simToolAt(sim, 7), nullptr);
  EXPECT_EQ(simToolFirstMove(sim, 3), -1);
  EXPECT_FALSE(simToolUndercuts(sim, 1));

  // Outside chain mode, or right after clearing, the way home adds nothing but a generation.
  returnSimHome(sim);
  EXPECT_EQ(simMoveCount(sim), 2);
  EXPECT_EQ(sim.generation, 3);
  sim.chain = true;
  clearSimJob(sim);
  returnSimHome(sim);
  EXPECT_EQ(simMoveCount(sim), 0);
  EXPECT_EQ(sim.generation, 5);
}

TEST(SimFeed, LaserDepthsAndDwells) {
  struct Case {
    double power;
    double lowered;
  };
  // With a burn depth of 0.2, power 50 burns half of it, 0.1 below the focal length of 10. Power 2
  // would give 0.004 but is held at 0.01, and power 0 burns the full 0.2.
  for (const Case& c : {Case{50, 10.1}, Case{2, 10.01}, Case{0, 10.2}}) {
    StockSim sim;
    Tool laser = newTool("l", ToolKind::laser, 0.2);
    laser->focalLength = 10;
    Toolpath tp = pathWith(laser, 0, 0);
    tp->burnDepth = 0.2;
    Move m = newMove(MoveKind::feed, 10, 0, 0, 600);
    m.power = c.power;
    tp->moves.push_back(m);
    appendToolpathMoves(sim, *tp, kColour);
    ASSERT_EQ(simMoveCount(sim), 1);
    EXPECT_NEAR(sim.moves[0].p1[2], -c.lowered, 1e-5) << c.power;
    // simMoveEnd adds the shift back, so the position reported is the programmed z of 0, not the
    // lowered one that is cut.
    EXPECT_NEAR(simMoveEnd(sim, 0).z, 0, 1e-5);
  }
  StockSim sim;
  Toolpath tp = pathWith(newTool("e", ToolKind::endMill, 6), 0, 0);
  Move m = newMove(MoveKind::feed, 10, 0, 0, 600);
  m.dwell = 2;
  tp->moves.push_back(m);
  appendToolpathMoves(sim, *tp, kColour);
  // A dwell counts as the distance the move's feed would cover meanwhile: 600 a minute is 10 a
  // second, and 2 seconds of that make 20.
  EXPECT_DOUBLE_EQ(simMoveDwell(sim, 0), 20);
}

TEST(SimFeed, ArcsBecomeStraightPieces) {
  StockSim sim;
  sim.cell = 0.5;
  Toolpath tp = pathWith(newTool("e", ToolKind::endMill, 6), 10, 0);
  // The arc starts from home outside chain mode, so home has to lie at the arc's own height and on
  // its circle of radius 10 round the origin.
  tp->homeZ = 0;
  arcMove(*tp, -10, 0, 0, 0, 0, true, 500);
  appendToolpathMoves(sim, *tp, kColour);
  ASSERT_GT(simMoveCount(sim), 20);
  for (const SimMove& m : sim.moves) EXPECT_NEAR(std::hypot(m.p1[0], m.p1[1]), 10, 1e-5);
  // The last piece has to end exactly on the programmed point, without the rounding a sine or
  // cosine would leave, so this is an exact comparison.
  EXPECT_EQ(sim.moves.back().p1[0], -10.0f);
}

// Travel points of a simulation run: the ends of its travel moves, points that repeat the one
// before (or the start) dropped.
std::vector<Vec3> travelPoints(const StockSim& sim, int32_t run) {
  const SimToolRun& r = sim.toolRuns[size_t(run)];
  const SimMove& start = sim.moves[size_t(r.firstMove)];
  Vec3 last{start.p0[0], start.p0[1], start.p0[2]};
  std::vector<Vec3> out;
  for (int32_t i = r.firstMove; i < r.firstMove + r.moveCount; ++i) {
    const SimMove& m = sim.moves[size_t(i)];
    // Alpha below 0.5 marks a travel move. The first cutting move ends the lead-in.
    if (m.colour[3] >= 0.5f) break;
    Vec3 p{m.p1[0], m.p1[1], m.p1[2]};
    if (std::hypot(p.x - last.x, p.y - last.y, p.z - last.z) > 1e-6) out.push_back(p);
    last = p;
  }
  return out;
}

TEST(SimFeed, ChainedLeadInsFollowTheRoutedRapids) {
  StockSim sim;
  sim.chain = true;
  AvoidShape square;
  // The square spans x 40 to 60 and y 30 to 70, right across the straight line at y = 50 from x =
  // 22 to x = 80.
  square.polys = {{{40, 30}, {60, 30}, {60, 70}, {40, 70}}};
  sim.avoidShapes = {square};
  Tool tool = newTool("e", ToolKind::endMill, 6);
  Toolpath first = pathWith(tool, 0, 0);
  rapidMove(*first, 20, 50, 5);
  plungeMove(*first, 20, 50, -1, 300);
  feedMove(*first, 22, 50, -1, 1000);
  appendToolpathMoves(sim, *first, kColour);
  EXPECT_FLOAT_EQ(sim.moves[0].p0[0], 0);  // the first toolpath starts at its own home
  EXPECT_FLOAT_EQ(sim.moves[0].p0[2], 20);

  Toolpath second = pathWith(tool, 0, 0);
  rapidMove(*second, 22, 50, 5);
  rapidMove(*second, 80, 50, 5);
  rapidMove(*second, 80, 50, 1);
  plungeMove(*second, 80, 50, -1, 300);
  feedMove(*second, 85, 50, -1, 1000);
  appendToolpathMoves(sim, *second, kColour);
  const SimToolRun& run = sim.toolRuns[1];
  EXPECT_FLOAT_EQ(sim.moves[size_t(run.firstMove)].p0[0], 22);  // from where the first ended
  EXPECT_FLOAT_EQ(sim.moves[size_t(run.firstMove)].p0[2], -1);

  // The arguments repeat what the sim has to work out itself: 3 is the radius of the 6 mm cutter,
  // 5 the safe height, and the start is where the first toolpath ended.
  std::vector<Move> routed = routeToolpathMoves(sim.avoidShapes, 3, 5, {22, 50, -1}, second->moves);
  std::vector<Vec3> want;
  for (const Move& m : routed) {
    if (m.kind != MoveKind::rapid) break;
    Vec3 p{m.x, m.y, m.z};
    if (want.empty() || std::hypot(p.x - want.back().x, p.y - want.back().y, p.z - want.back().z) > 1e-6)
      want.push_back(p);
  }
  std::vector<Vec3> got = travelPoints(sim, 1);
  ASSERT_EQ(got.size(), want.size());
  ASSERT_GT(want.size(), 3u);  // the square is in the way: the travel goes round it
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-5) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-5) << i;
    EXPECT_NEAR(got[i].z, want[i].z, 1e-5) << i;
  }

  // Home: straight up, then round the square to the home point.
  int32_t before = simMoveCount(sim);
  returnSimHome(sim);
  ASSERT_GT(simMoveCount(sim), before + 1);
  EXPECT_FLOAT_EQ(sim.moves[size_t(before)].p1[2], 20);
  EXPECT_FLOAT_EQ(sim.moves.back().p1[0], 0);
  // The way home is added to the last run instead of opening a new one, so that run's count must
  // reach to the end of the move list.
  EXPECT_EQ(sim.toolRuns[1].moveCount, simMoveCount(sim) - sim.toolRuns[1].firstMove);
  EXPECT_FALSE(sim.hasLast);
}

}  // namespace
}  // namespace mirsel
