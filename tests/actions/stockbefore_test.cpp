// Which toolpaths shape the stock an operation starts from, the stamp that notices when they
// change, and the description of the simulation of that stock.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/gpu/gl_context.h"
#include "actions/calcrequest.h"
#include "actions/stockbefore.h"
#include "base/jsontree.h"
#include "calc_support.h"
#include "simulation/stocksim.h"
#include "state/libraries.h"

namespace mirsel {
namespace {

class StockBeforeTest : public CalcTest {
 protected:
  StockBeforeTest() { clearMovesHashCache(); }
  int32_t stampOf(const std::vector<Toolpath>& list, int32_t other = 0, bool flip = false, int32_t res = 1536) {
    return stampToolpaths(list, other, flip, res);
  }
};

TEST_F(StockBeforeTest, ANewOperationSeesEveryMatchingToolpathInListOrder) {
  addSheet(*app.document, "Second");
  setActiveSheet(*app.document, 0);
  Toolpath a = addToolpath(0, 0), b = addToolpath(0, 0), c = addToolpath(0, 0);
  Toolpath off = addToolpath(0, 0);
  off->enabled = false;
  Toolpath empty = addToolpath(0, 0);
  empty->moves.clear();
  Toolpath otherSheet = addToolpath(1, 0);
  Toolpath d = addToolpath(0, 0);
  EXPECT_EQ(idsOf(earlierToolpaths(app, 0, 0, 0)), (std::vector<int32_t>{a->id, b->id, c->id, d->id}));
  // A single-sided job counts toolpaths of any side.
  d->side = 1;
  EXPECT_EQ(earlierToolpaths(app, 0, 0, 0).size(), 4u);
  EXPECT_TRUE(topSideToolpaths(app, 1, 0).empty());
}

TEST_F(StockBeforeTest, ARecalculationSeesOnlyTheToolpathsBeforeItsGroup) {
  Toolpath a = addToolpath(0, 0), b = addToolpath(0, 0), c = addToolpath(0, 0);
  // The second operation made two toolpaths, the later one in b's group.
  (*c->params)["calcGroup"] = b->id;
  Operation op = initOperation();
  op.rest = true;
  struct Case {
    int32_t editGroup, toolpathId;
    std::vector<int32_t> earlier;
  };
  const Case cases[] = {
      {0, 0, {a->id, b->id, c->id}},   // a new operation
      {b->id, 0, {a->id}},             // the form edits the second operation
      {0, c->id, {a->id}},             // recalculating the second operation's toolpath
      {0, a->id, {}},                  // the first operation has nothing before it
      {9999, 0, {a->id, b->id, c->id}} // an edit group naming no toolpath changes nothing
  };
  for (const Case& k : cases) {
    op.editGroup = k.editGroup;
    StockBefore before = gatherStockBefore(app, op, k.toolpathId);
    EXPECT_EQ(idsOf(before.sim.toolpaths), k.earlier) << k.editGroup << " " << k.toolpathId;
    EXPECT_EQ(before.stamp, stampOf(before.sim.toolpaths)) << k.editGroup << " " << k.toolpathId;
  }
  EXPECT_EQ(toolpathGroup(*c), b->id);
  (*a->params)["editGroup"] = 7;
  EXPECT_EQ(toolpathGroup(*a), 7);
  (*a->params)["calcGroup"] = 0;
  EXPECT_EQ(toolpathGroup(*a), 7);
}

TEST_F(StockBeforeTest, ABottomOperationSeesTheFinishedTopSideFirst) {
  setJobField([](Job& j) {
    j.doubleSided = true;
    j.flipHorizontal = true;
  });
  Toolpath top1 = addToolpath(0, 0), bottom1 = addToolpath(0, 1), top2 = addToolpath(0, 0);
  Toolpath topOff = addToolpath(0, 0);
  topOff->enabled = false;
  app.document->activeSide = 1;
  Operation op = initOperation();
  StockBefore before = gatherStockBefore(app, op, 0);
  EXPECT_EQ(idsOf(before.sim.toolpaths), (std::vector<int32_t>{top1->id, top2->id, bottom1->id}));
  EXPECT_EQ(before.sim.otherSideCount, 2);
  EXPECT_TRUE(before.sim.flipHorizontal);
  EXPECT_EQ(before.stamp, stampOf(before.sim.toolpaths, 2, true));
  // On the top side only the top side's own count.
  app.document->activeSide = 0;
  before = gatherStockBefore(app, op, 0);
  EXPECT_EQ(idsOf(before.sim.toolpaths), (std::vector<int32_t>{top1->id, top2->id}));
  EXPECT_EQ(before.sim.otherSideCount, 0);
}

TEST_F(StockBeforeTest, TheStampChangesWithEverythingTheStockDependsOn) {
  Toolpath a = addToolpath(0, 0), b = addToolpath(0, 0);
  const std::vector<Toolpath> list{a, b};
  const int32_t base = stampOf(list);
  EXPECT_EQ(stampOf(list), base);
  struct Change {
    const char* what;
    std::function<void()> apply, undo;
  };
  const double oldX = b->moves[1].x;
  const Tool oldTool = b->tool;
  const Change changes[] = {
      // Moved in place, with the same number of moves: the revision says so.
      {"moves", [&] { b->moves[1].x += 10; markMovesChanged(*b); }, [&] { b->moves[1].x = oldX; markMovesChanged(*b); }},
      {"burn depth", [&] { a->burnDepth = 0.5; }, [&] { a->burnDepth = 0; }},
      {"tool", [&] { b->tool = newTool("End Mill 3", ToolKind::endMill, 3); }, [&] { b->tool = oldTool; }},
  };
  for (const Change& c : changes) {
    c.apply();
    EXPECT_NE(stampOf(list), base) << c.what;
    c.undo();
    EXPECT_EQ(stampOf(list), base) << c.what;
  }
  // The flip counts only with toolpaths of the other side.
  EXPECT_EQ(stampOf(list, 0, true), base);
  EXPECT_NE(stampOf(list, 1, true), stampOf(list, 1, false));
  // The resolution counts away from Standard, and back at it the stamp is the old one.
  EXPECT_NE(stampOf(list, 0, false, 768), base);
  EXPECT_NE(stampOf(list, 0, false, 4096), stampOf(list, 0, false, 768));
  EXPECT_EQ(stampOf(list, 0, false, 1536), base);
  // The job's resolution reaches the stamp of a gathered operation.
  Operation op = initOperation();
  const int32_t standard = gatherStockBefore(app, op, 0).stamp;
  setJobField([](Job& j) { j.resolution = Resolution::high; });
  EXPECT_EQ(gatherStockBefore(app, op, 0).sim.resolution, 2048);
  EXPECT_NE(gatherStockBefore(app, op, 0).stamp, standard);
  setJobField([](Job& j) { j.resolution = Resolution::standard; });
  EXPECT_EQ(gatherStockBefore(app, op, 0).stamp, standard);
}

TEST_F(StockBeforeTest, TheMovesHashIsCachedByRevisionNotByBuffer) {
  Toolpath a = addToolpath(0, 0);
  const int32_t first = movesHash(*a);
  EXPECT_NE(first, 0);
  // The same buffer rewritten in place: without a new revision the cache answers, with one it
  // does not.
  a->moves[1].z = -5;
  EXPECT_EQ(movesHash(*a), first);
  markMovesChanged(*a);
  const int32_t moved = movesHash(*a);
  EXPECT_NE(moved, first);
  // Rate, power and dwell do not count.
  a->moves[1].rate = 10;
  a->moves[1].power = 3;
  a->moves[1].dwell = 1;
  markMovesChanged(*a);
  EXPECT_EQ(movesHash(*a), moved);
  // A clamp that changes moves is a change of moves.
  EXPECT_TRUE(clampToFloor(*a, -3));
  EXPECT_NE(movesHash(*a), moved);
  a->moves.clear();
  EXPECT_EQ(movesHash(*a), 0);
}

TEST_F(StockBeforeTest, TheSimulationDescriptionIsInTopZeroCoordinates) {
  Toolpath a = addToolpath(0, 0);
  struct Case {
    ZZero zero;
    double bottomZ, topZ, zShift;
  };
  for (const Case& c : {Case{ZZero::materialSurface, -18, 0, 0}, Case{ZZero::machineBed, -18, 0, -18}}) {
    setJobField([&](Job& j) { j.zZero = c.zero; });
    StockSimRequest r = fillStockSimRequest(app, {a}, 0, true, 0);
    EXPECT_TRUE(r.needed);
    EXPECT_EQ(r.bottomZ, c.bottomZ);
    EXPECT_EQ(r.topZ, c.topZ);
    EXPECT_EQ(r.zShift, c.zShift);
    EXPECT_EQ(r.resolution, 1536);
    EXPECT_EQ(r.size.x, 300);
    EXPECT_EQ(r.size.y, 200);
    // Without top zero the block is in machine Z.
    StockSimRequest machine = fillStockSimRequest(app, {a}, 0, false, 768);
    EXPECT_EQ(machine.topZ, jobStockTopZ(app.document->job));
    EXPECT_EQ(machine.zShift, 0);
    EXPECT_EQ(machine.resolution, 768);
  }
}

TEST_F(StockBeforeTest, ShiftingAToolpathCopiesItUnlessTheShiftIsZero) {
  Toolpath a = addToolpath(0, 0);
  EXPECT_EQ(shiftToolpathZ(a, 0), a);
  Toolpath up = shiftToolpathZ(a, -18);
  ASSERT_NE(up, a);
  EXPECT_EQ(up->moves[1].z, -20);
  EXPECT_EQ(up->safeZ, a->safeZ - 18);
  EXPECT_EQ(up->homeZ, a->homeZ - 18);
  EXPECT_EQ(a->moves[1].z, -2);
}

TEST_F(StockBeforeTest, ARequestWithoutToolpathsMakesNoSimulation) {
  StockSimRequest empty = fillStockSimRequest(app, {}, 0, true, 0);
  EXPECT_EQ(startStockSim(empty), nullptr);
  EXPECT_EQ(simulateStockNow(empty), nullptr);
  // A rest operation with nothing before it runs without a remaining-stock grid.
  Operation op = initOperation();
  op.rest = true;
  CalcRequest r = buildCalcRequest(app, OpKindCode::profile, op, {}, 0);
  EXPECT_TRUE(r.rest);
  EXPECT_EQ(r.stockGrid.w, 0);
  // With an earlier toolpath the simulation runs on the GPU and its grid is stored, top-zero.
  ensureGlContext();
  addToolpath(0, 0);
  r = buildCalcRequest(app, OpKindCode::profile, op, {}, 0);
  SimGrid g = simGridFor(300, 200, jobSimCells(app.document->job));
  EXPECT_EQ(r.stockGrid.w, g.cols);
  EXPECT_EQ(r.stockGrid.h, g.rows);
  ASSERT_EQ(r.stockGrid.data.size(), size_t(g.cols) * size_t(g.rows));
  EXPECT_NEAR(*std::max_element(r.stockGrid.data.begin(), r.stockGrid.data.end()), 0, 1e-4);
  EXPECT_NE(r.stockStamp, 0);
}

}  // namespace
}  // namespace mirsel
