// Calculation batches without remaining stock: the hand-over, refusals, and the slice arithmetic.
#include <gtest/gtest.h>

#include <limits>

#include "actions/actionsstate.h"
#include "batch_support.h"

namespace mirsel {
namespace {

CalcRequest plainRequest(OpKindCode kind, std::vector<int32_t> sources = {}) {
  CalcRequest r;
  r.kind = kind;
  r.sourceIds = std::move(sources);
  return r;
}

CalcBatchEntry entryFor(OpKindCode kind) {
  CalcBatchEntry e;
  e.kind = kind;
  return e;
}

TEST_F(BatchTest, ABatchWithoutRemainingStockIsHandedOverInTheSameCall) {
  DocObject r = addPathObject(*app.document, rectPath(20, 20, 100, 50), "Panel");
  app.document->activeSheet = 0;
  ASSERT_TRUE(prepareCalcBatch(app, {plainRequest(OpKindCode::profile, {r->id}), plainRequest(OpKindCode::pocket)}, {},
                               {entryFor(OpKindCode::profile), entryFor(OpKindCode::pocket)}, "2 toolpath(s)", true));
  CalcBatchState& b = calcBatchOf(app);
  EXPECT_FALSE(b.batchPending);
  EXPECT_TRUE(b.preparedRequests.empty());
  EXPECT_TRUE(b.batchFromForm);
  ActionsState& a = actionsOf(app);
  EXPECT_TRUE(a.calculating);
  EXPECT_TRUE(a.workPending);
  EXPECT_EQ(a.calcLabel, "2 toolpath(s)");
  ASSERT_EQ(b.runningEntries.size(), 2u);
  EXPECT_EQ(b.runningEntries[0].sourceIds, (std::vector<int32_t>{r->id}));
  EXPECT_NE(b.runningEntries[0].inputStamp, 0);  // a new operation's inputs have a stamp
  EXPECT_EQ(simulations(), 0);
  std::vector<SeenRequest> saw = workerSaw();
  ASSERT_EQ(saw.size(), 2u);
  EXPECT_EQ(saw[0].kind, OpKindCode::profile);
  EXPECT_EQ(saw[1].kind, OpKindCode::pocket);
}

TEST_F(BatchTest, ABatchAskedForWhileOneRunsChangesNothing) {
  ASSERT_TRUE(prepareCalcBatch(app, {plainRequest(OpKindCode::profile)}, {}, {entryFor(OpKindCode::profile)}, "Outline", true));
  workerSaw();
  CalcBatchState& b = calcBatchOf(app);
  const size_t running = b.runningEntries.size();
  EXPECT_FALSE(prepareCalcBatch(app, {plainRequest(OpKindCode::pocket), plainRequest(OpKindCode::drill)}, {},
                                {entryFor(OpKindCode::pocket), entryFor(OpKindCode::drill)}, "2 toolpath(s)", false));
  EXPECT_EQ(app.status.message, "Still calculating Outline; please wait");
  EXPECT_EQ(actionsOf(app).calcLabel, "Outline");
  EXPECT_TRUE(b.batchFromForm);
  EXPECT_EQ(b.runningEntries.size(), running);
  EXPECT_TRUE(b.preparedRequests.empty());
  EXPECT_FALSE(b.batchPending);
}

TEST_F(BatchTest, NoRequestsNoBatch) {
  EXPECT_FALSE(prepareCalcBatch(app, {}, {}, {}, "0 toolpath(s)", false));
  EXPECT_FALSE(actionsOf(app).calculating);
  EXPECT_FALSE(calcWorkerState().calcWorkerStarted);
}

TEST_F(BatchTest, AnEntryWhoseToolpathIsGoneHasNoInputStamp) {
  CalcBatchEntry gone = entryFor(OpKindCode::profile);
  gone.toolpathId = 999;
  EXPECT_EQ(calcInputStamp(app, gone), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(entryToolpath(app, gone), nullptr);
  ASSERT_TRUE(prepareCalcBatch(app, {plainRequest(OpKindCode::profile)}, {}, {gone}, "1 toolpath(s)", false));
  EXPECT_EQ(calcBatchOf(app).runningEntries[0].inputStamp, 0);
  // A new operation's stand-in carries its kind's name and the entry's place.
  CalcBatchEntry fresh = entryFor(OpKindCode::finish3d);
  fresh.sheet = 1;
  fresh.side = 1;
  fresh.sourceIds = {4, 5};
  Toolpath tp = entryToolpath(app, fresh);
  ASSERT_NE(tp, nullptr);
  EXPECT_EQ(tp->name, "3D Finishing");
  EXPECT_EQ(tp->sourceIds, (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(tp->sheet, 1);
  EXPECT_EQ(tp->side, 1);
  // A 3D toolpath of another sheet, or on an unsettled model, has no stamp now.
  EXPECT_EQ(calcInputStamp(app, fresh), 0);
  fresh.sheet = 0;
  actionsOf(app).activeRelief->dirty = true;
  EXPECT_EQ(calcInputStamp(app, fresh), 0);
  actionsOf(app).activeRelief->dirty = false;
  EXPECT_NE(calcInputStamp(app, fresh), 0);
}

TEST(StockSlices, BudgetFollowsTheFrameGap) {
  struct Case {
    double gapMs, share;
    int64_t last;
    double budget;
  };
  const Case cases[] = {
      {200, 0.5, 1, 40},  // clamped from 100
      {4, 0.5, 1, 6},     // clamped from 2
      {50, 0.5, 1, 25},
      {50, 0, 1, 6},      // no share
      {50, 0.5, 0, 6},    // no slice before
  };
  for (const Case& c : cases) {
    const int64_t last = c.last == 0 ? 0 : 5'000'000'000;
    EXPECT_DOUBLE_EQ(stockSliceBudget(5'000'000'000 + int64_t(c.gapMs * 1e6), last, c.share), c.budget) << c.gapMs;
  }
}

TEST(StockSlices, MovesPerSliceAdaptWithinLimits) {
  struct Case {
    int32_t moves;
    double budget, ms;
    int32_t count, next;
  };
  const Case cases[] = {
      {2000, 6, 3, 2000, 4000},    // half the budget: twice the moves
      {2000, 40, 1, 2000, 4000},   // far under: at most doubling
      {3000, 6, 6, 2000, 2000},    // the measured slice decides, not the current setting
      {100, 6, 100, 100, 64},      // never below 64
      {10, 6, 0.01, 10, 128},      // a tiny time counts as 0.05 ms; doubling from at least 64
      {2000, 10, 20, 1000, 500},   // too slow: fewer
  };
  for (const Case& c : cases)
    EXPECT_EQ(nextMovesPerSlice(c.moves, c.budget, c.ms, c.count), c.next) << c.moves << " " << c.ms;
}

}  // namespace
}  // namespace mirsel
