// Recalculating standing toolpaths, the chain of toolpaths that cut what earlier ones left, the
// depth answer, and the stock the top side leaves.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/gpu/gl_context.h"
#include "actions/actionsstate.h"
#include "actions/collect.h"
#include "actions/finishops.h"
#include "actions/recalc.h"
#include "actions/stalecheck.h"
#include "batch_support.h"
#include "geometry/path.h"

namespace mirsel {
namespace {

class RecalcTest : public BatchTest {
 protected:
  RecalcTest() { panel = addPathObject(*app.document, rectPath(20, 20, 100, 50), "Panel"); }

  // A toolpath as a calculation of the operation would have stored it, its stock stamp current.
  Toolpath stored(OpKindCode kind, bool rest, bool withMoves = true, double y = 30) {
    Operation op = initOperation();
    op.rest = rest;
    op.name = "Op " + std::to_string(app.document->toolpaths.size() + 1);
    Toolpath tp = newToolpath(op.name, opKindName(kind), app.tools[0]);
    tp->id = newId(*app.document);
    tp->sourceIds = {panel->id};
    if (withMoves) {
      rapidMove(*tp, 25, y, 5);
      feedMove(*tp, 25, y, -2, 500);
      feedMove(*tp, 110, y, -2, 1000);
    }
    stampOperationToolpaths(app, {tp}, kind, op);
    app.document->toolpaths.push_back(tp);
    tp->stockStamp = projectedOrRested(*tp) ? precedingStockStamp(app, *tp) : 0;
    return tp;
  }
  std::vector<int32_t> runningIds() {
    std::vector<int32_t> ids;
    for (const CalcBatchEntry& e : calcBatchOf(app).runningEntries) ids.push_back(e.toolpathId);
    return ids;
  }
  // What the collection of the results does to the busy flag.
  void batchCollected() {
    workerSaw();
    actionsOf(app).calculating = false;
  }
  DocObject panel;
};

TEST_F(RecalcTest, OnlyMissingSkipsARestToolpathEmptiedForNothingToCut) {
  Toolpath p = stored(OpKindCode::profile, false, false);
  Toolpath r = stored(OpKindCode::pocket, true, false);
  r->restEmptied = true;
  Toolpath withMoves = stored(OpKindCode::profile, false, true);
  Toolpath q = stored(OpKindCode::pocket, false, false);
  (void)withMoves;
  ASSERT_TRUE(recalculateToolpaths(app, true, false, {}));
  EXPECT_EQ(runningIds(), (std::vector<int32_t>{p->id, q->id}));
  EXPECT_EQ(actionsOf(app).calcLabel, "2 toolpath(s)");
  EXPECT_EQ(simulations(), 0);
}

TEST_F(RecalcTest, FiltersCombine) {
  Toolpath a = stored(OpKindCode::profile, false), b = stored(OpKindCode::profile, false), c = stored(OpKindCode::profile, false, false);
  a->stale = true;
  c->stale = true;
  (void)b;
  ASSERT_TRUE(recalculateToolpaths(app, false, true, {a->id, b->id}));
  EXPECT_EQ(runningIds(), (std::vector<int32_t>{a->id}));
  batchCollected();
  // Nothing left after the filters: no batch.
  EXPECT_FALSE(recalculateToolpaths(app, true, true, {a->id}));
}

TEST_F(RecalcTest, ToolpathsRestingOnOthersOfTheSetWait) {
  Toolpath a = stored(OpKindCode::profile, false), b = stored(OpKindCode::pocket, false), c = stored(OpKindCode::profile, false);
  Toolpath d = stored(OpKindCode::pocket, true), e = stored(OpKindCode::pocket, true);
  ASSERT_TRUE(recalculateToolpaths(app, false, false, {}));
  EXPECT_EQ(runningIds(), (std::vector<int32_t>{a->id, b->id, c->id}));
  EXPECT_EQ(actionsOf(app).calcLabel, "5 toolpath(s)");
  EXPECT_EQ(calcBatchOf(app).pendingDependents, (std::vector<int32_t>{d->id, e->id}));
}

TEST_F(RecalcTest, AToolpathWithoutAReadableOperationIsLeftOut) {
  Toolpath a = stored(OpKindCode::profile, false), b = stored(OpKindCode::profile, false);
  (*b->params)["form"] = "not a form";
  ASSERT_TRUE(recalculateToolpaths(app, false, false, {}));
  EXPECT_EQ(runningIds(), (std::vector<int32_t>{a->id}));
  EXPECT_EQ(actionsOf(app).calcLabel, "1 toolpath(s)");
}

TEST_F(RecalcTest, NothingFollowsAnUnchangedStock) {
  Toolpath a = stored(OpKindCode::profile, false), b = stored(OpKindCode::pocket, true);
  (void)b;
  EXPECT_FALSE(applyCalcResults(app, {}));
  // A was recalculated to the same moves: B's stamp still matches.
  EXPECT_FALSE(applyCalcResults(app, {a->id}));
  EXPECT_FALSE(actionsOf(app).calculating);
  // A toolpath that is neither projected nor rested never follows.
  Toolpath plain = stored(OpKindCode::pocket, false);
  a->moves[2].x = 100;
  markMovesChanged(*a);
  EXPECT_FALSE(applyCalcResults(app, {plain->id}));
}

TEST_F(RecalcTest, DepthChoices) {
  Toolpath deep = stored(OpKindCode::profile, false);
  deep->moves[2].z = -20;  // 2 mm into the spoilboard below the 18 mm stock
  markMovesChanged(*deep);
  const std::vector<Move> asProgrammed = deep->moves;
  app.document->modified = false;
  applyDepthChoice(app, {deep->id}, SpoilBoardMode::cut);
  EXPECT_EQ(deep->spoilBoard, SpoilBoardMode::cut);
  EXPECT_EQ(deep->moves.size(), asProgrammed.size());
  EXPECT_EQ(deep->moves[2].z, -20);
  EXPECT_TRUE(app.document->modified);
  EXPECT_EQ(app.status.message, "Cutting into the spoilboard as programmed");
  EXPECT_FALSE(actionsOf(app).vectorsChanged2D);

  applyDepthChoice(app, {deep->id}, SpoilBoardMode::stop);
  EXPECT_EQ(deep->spoilBoard, SpoilBoardMode::stop);
  EXPECT_EQ(deep->moves[2].z, -18);
  EXPECT_GT(deep->time, 0);
  EXPECT_TRUE(actionsOf(app).vectorsChanged2D);
  EXPECT_EQ(app.status.message, "Stopped at the material bottom");

  // A laser keeps its moves but records the choice.
  Toolpath laser = stored(OpKindCode::laserCut, false);
  laser->tool = newTool("Laser", ToolKind::laser, 0.2);
  laser->moves[2].z = -20;
  applyDepthChoice(app, {laser->id}, SpoilBoardMode::stop);
  EXPECT_EQ(laser->spoilBoard, SpoilBoardMode::stop);
  EXPECT_EQ(laser->moves[2].z, -20);
  // The texts are said also when no toolpath matched.
  app.status.message.clear();
  applyDepthChoice(app, {9999}, SpoilBoardMode::cut);
  EXPECT_EQ(app.status.message, "Cutting into the spoilboard as programmed");
}

TEST_F(RecalcTest, NoTopSideStockWithoutTopToolpaths) {
  stored(OpKindCode::profile, false);
  StockSnapshot single = stockAfterTopSide(app, 0);  // single-sided: no top side to speak of
  EXPECT_EQ(single.cols, 0);
  EXPECT_EQ(single.rows, 0);
  EXPECT_TRUE(single.heights.empty());
  setJobField([](Job& j) { j.doubleSided = true; });
  app.document->toolpaths[0]->side = 1;
  StockSnapshot none = stockAfterTopSide(app, 0);
  EXPECT_EQ(none.cols, 0);
  EXPECT_TRUE(none.floors.empty());
}

// The chain needs remaining stock, simulated on llvmpipe.
class RecalcChainGl : public RecalcTest {
 protected:
  void SetUp() override { ensureGlContext(); }
};

TEST_F(RecalcChainGl, AChainIsCalculatedOneLayerAfterAnother) {
  Toolpath a = stored(OpKindCode::profile, false, true, 30);
  Toolpath b = stored(OpKindCode::pocket, true, true, 40);
  Toolpath c = stored(OpKindCode::pocket, true, true, 50);
  a->moves[2].x = 90;  // A was recalculated and cuts less now
  markMovesChanged(*a);
  ASSERT_TRUE(applyCalcResults(app, {a->id}));
  EXPECT_EQ(actionsOf(app).calcLabel, "1 toolpath(s) after it");
  EXPECT_EQ(runningIds(), (std::vector<int32_t>{b->id}));
  EXPECT_EQ(calcBatchOf(app).pendingDependents, (std::vector<int32_t>{c->id}));
  EXPECT_EQ(simulations(), 1);
  batchCollected();
  // B's results came in: C follows.
  ASSERT_TRUE(applyCalcResults(app, {b->id}));
  EXPECT_EQ(actionsOf(app).calcLabel, "1 toolpath(s) after it");
  EXPECT_EQ(runningIds(), (std::vector<int32_t>{c->id}));
  EXPECT_TRUE(calcBatchOf(app).pendingDependents.empty());
}

// A recalculated toolpath whose rest toolpath follows it: the summary of the calculation waits
// until the follower is in too, instead of standing beside the follower's progress bar.
TEST_F(RecalcChainGl, TheSummaryWaitsForTheToolpathsThatFollow) {
  Toolpath a = stored(OpKindCode::profile, false, true, 30);
  Toolpath b = stored(OpKindCode::pocket, true, true, 40);
  // Every calculation cuts a shorter groove than the one A has now, so B's stock changes.
  calcWorkerState().hooks.generate = [tool = app.tools[0]](const CalcRequest& r) {
    Toolpath tp = newToolpath("Op", opKindName(r.kind), tool);
    rapidMove(*tp, 25, 30, 5);
    feedMove(*tp, 25, 30, -2, 500);
    feedMove(*tp, 90, 30, -2, 1000);
    return std::vector<Toolpath>{tp};
  };
  ASSERT_TRUE(recalculateToolpaths(app, false, false, {a->id}));
  runFrames();
  workerSaw();
  collectBackgroundResults(app, 10);
  ASSERT_TRUE(actionsOf(app).calculating) << "B does not follow A";
  EXPECT_EQ(runningIds(), (std::vector<int32_t>{b->id}));
  EXPECT_EQ(app.status.message.rfind("Calculated", 0), std::string::npos) << app.status.message;
  runFrames();
  workerSaw();
  collectBackgroundResults(app, 20);
  EXPECT_FALSE(actionsOf(app).calculating);
  EXPECT_EQ(app.status.message.rfind("Calculated 2 toolpath(s) in ", 0), 0u) << app.status.message;
}

TEST_F(RecalcChainGl, ARefusedFollowUpKeepsOnlyTheIdsThatWaited) {
  Toolpath a = stored(OpKindCode::profile, false, true, 30);
  Toolpath b = stored(OpKindCode::pocket, true, true, 40);
  Toolpath c = stored(OpKindCode::pocket, true, true, 50);
  a->moves[2].x = 90;
  markMovesChanged(*a);
  ASSERT_TRUE(applyCalcResults(app, {a->id}));
  // Still calculating: the next call is refused and C keeps waiting.
  EXPECT_FALSE(applyCalcResults(app, {b->id}));
  EXPECT_EQ(calcBatchOf(app).pendingDependents, (std::vector<int32_t>{c->id}));
  EXPECT_EQ(app.status.message, "Still calculating 1 toolpath(s) after it; please wait");
}

TEST_F(RecalcChainGl, StoppingAtTheBottomRecalculatesWhatFollows) {
  Toolpath a = stored(OpKindCode::profile, false, true, 30);
  a->moves[2].z = -20;
  markMovesChanged(*a);
  Toolpath b = stored(OpKindCode::pocket, true, true, 40);
  applyDepthChoice(app, {a->id}, SpoilBoardMode::stop);
  EXPECT_EQ(runningIds(), (std::vector<int32_t>{b->id}));
  EXPECT_EQ(actionsOf(app).calcLabel, "1 toolpath(s) after it");
}

TEST_F(RecalcChainGl, TheTopSidesStockForTheBottom) {
  setJobField([](Job& j) { j.doubleSided = true; });
  Toolpath through = stored(OpKindCode::profile, false, true, 30);  // on the top side, cut through
  for (Move& m : through->moves)
    if (m.z < 0) m.z = -18;
  markMovesChanged(*through);
  stored(OpKindCode::profile, false, true, 60);  // a groove 2 deep, also from the top
  StockSnapshot s = stockAfterTopSide(app, 0);
  ASSERT_GT(s.cols, 0);
  ASSERT_GT(s.rows, 0);
  const size_t cells = size_t(s.cols) * size_t(s.rows);
  EXPECT_EQ(s.heights.size(), cells);
  EXPECT_EQ(s.colours.size(), cells * 4);
  ASSERT_EQ(s.floors.size(), cells);
  EXPECT_EQ(s.zTop, 0);  // Z zero on the material top
  EXPECT_EQ(s.zBottom, -18);
  // Turned over, the block lies on what the top side left: the groove's floor stands 2 above the
  // bottom, the slot and the uncut cells at the bottom.
  EXPECT_FLOAT_EQ(*std::min_element(s.floors.begin(), s.floors.end()), float(s.zBottom));
  EXPECT_NEAR(*std::max_element(s.floors.begin(), s.floors.end()), s.zBottom + 2, 0.05);
  // Turned over, the block shows its uncut bottom face up, with a slot where the top side cut
  // through.
  EXPECT_LT(*std::min_element(s.heights.begin(), s.heights.end()), s.zTop - 1);
  EXPECT_NEAR(*std::max_element(s.heights.begin(), s.heights.end()), s.zTop, 1e-3);
}

}  // namespace
}  // namespace mirsel
