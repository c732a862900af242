// The window of model or stock cells the 3D view refines, and its level under the cell budget; and
// a local simulation catching up with the main one in slices, also after a rewind.
#include "views/closeupdetail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gl_window.h"
#include "simulation/stocksim.h"
#include "tools/tool.h"

namespace mirsel {
namespace closeupdetail_test {
namespace {

Bounds box(double x0, double y0, double x1, double y1) {
  Bounds b;
  b.minX = x0, b.minY = y0, b.maxX = x1, b.maxY = y1;
  return b;
}

TEST(RefineWindow, LevelsMarginsClippingAndBudget) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    Bounds bounds;
    double target, originX;
    int32_t gridCols;
    int64_t budget;
    bool ok;
    int32_t level, i0, j0, i1, j1;
  };
  const Case cases[] = {
      {"0.8 of the cell: level 1", box(10, 10, 20, 20), 0.8, 0, 100, kDetailCellBudget, true, 1, 9, 9, 21, 21},
      {"twice as fine: level 1", box(10, 10, 20, 20), 0.5, 0, 100, kDetailCellBudget, true, 1, 9, 9, 21, 21},
      {"eight times as fine: level 3", box(10, 10, 20, 20), 0.125, 0, 100, kDetailCellBudget, true, 3, 9, 9, 21, 21},
      {"level 3 over the budget: 2", box(10, 10, 20, 20), 0.125, 0, 100, 144 * 16, true, 2, 9, 9, 21, 21},
      {"only level 1 fits", box(10, 10, 20, 20), 0.125, 0, 100, 144 * 4, true, 1, 9, 9, 21, 21},
      {"not even level 1", box(10, 10, 20, 20), 0.125, 0, 100, 144 * 4 - 1, false, 0, 0, 0, 0, 0},
      {"touching the lower edge: clipped", box(-5, -5, 3, 3), 0.5, 0, 100, kDetailCellBudget, true, 1, 0, 0, 4, 4},
      {"past the upper edge: clipped", box(95, 90, 130, 99.5), 0.5, 0, 100, kDetailCellBudget, true, 1, 94, 89, 100, 100},
      {"an origin off zero", box(10, 10, 20, 20), 0.5, 5, 100, kDetailCellBudget, true, 1, 4, 9, 16, 21},
      {"off the grid", box(200, 200, 300, 300), 0.5, 0, 100, kDetailCellBudget, false, 0, 0, 0, 0, 0},
      {"empty bounds", Bounds{}, 0.5, 0, 100, kDetailCellBudget, false, 0, 0, 0, 0, 0},
      {"no target", box(10, 10, 20, 20), inf, 0, 100, kDetailCellBudget, false, 0, 0, 0, 0, 0},
      {"more than a million coarse cells", box(0, 0, 1500, 1500), 0.5, 0, 2000, kDetailCellBudget, false, 0, 0, 0, 0, 0},
      {"absurdly fine", box(10, 10, 20, 20), 1e-300, 0, 100, kDetailCellBudget, true, 7, 9, 9, 21, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DetailWindow w = refineWindow(c.bounds, c.target, c.originX, 0, 1.0, c.gridCols, c.gridCols, c.budget);
    ASSERT_EQ(w.ok, c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(w.level, c.level);
    EXPECT_EQ(w.i0, c.i0);
    EXPECT_EQ(w.j0, c.j0);
    EXPECT_EQ(w.i1, c.i1);
    EXPECT_EQ(w.j1, c.j1);
    EXPECT_EQ(w.cols, (c.i1 - c.i0) << c.level);
    EXPECT_EQ(w.rows, (c.j1 - c.j0) << c.level);
    EXPECT_DOUBLE_EQ(w.cell, 1.0 / (1 << c.level));
    EXPECT_DOUBLE_EQ(w.originX, c.originX + c.i0);
    EXPECT_DOUBLE_EQ(w.originY, c.j0);
    EXPECT_LE(int64_t(w.cols) * w.rows, c.budget);
  }
}

TEST(CatchUpSim, SlicesOf4000MovesAndAReplayAfterARewind) {
  ensureViewsGlContext();
  StockSimRef sim = newStockSim(0, 0, 20, 20, -5, 0, 64);
  resetStock(*sim);
  SimToolRun run;
  run.tool = newTool("t", tkEndMill, 1);
  run.firstMove = 0;
  run.moveCount = 9000;
  for (int i = 0; i < 9000; ++i) {
    SimMove m;
    const float x = float(i % 100) * 0.2f;
    m.p0 = {x, 5, -1};
    m.p1 = {x + 0.1f, 5, -1};
    m.colour = {0.2f, 0.4f, 0.6f, 1};
    sim->moves.push_back(m);
  }
  sim->zShifts.assign(sim->moves.size(), 0.0f);
  sim->toolRuns.push_back(run);
  sim->movesUploaded = false;

  struct Step {
    int32_t target;
    bool caughtUp;
    int32_t done;
  };
  const Step steps[] = {
      {9000, false, 4000}, {9000, false, 8000}, {9000, true, 9000}, {9000, true, 9000},
      {6500, false, 4000},  // rewound: from the uncut block again
      {6500, true, 6500},   {6500, true, 6500}, {0, true, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.target << " from " << sim->done);
    EXPECT_EQ(catchUpSim(*sim, s.target), s.caughtUp);
    EXPECT_EQ(sim->done, s.done);
  }
  releaseSimGpu(*sim);
}

}  // namespace
}  // namespace closeupdetail_test
}  // namespace mirsel
