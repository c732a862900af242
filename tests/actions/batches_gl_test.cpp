// Remaining stock for a batch simulated on llvmpipe in slices of frames: the same heights as at
// once, one simulation per stamp, cancelled entries left out, and slices sized to the frame budget.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>

#include "support/gpu/gl_context.h"
#include "actions/calcrequest.h"
#include "actions/finishops.h"
#include "actions/actionsstate.h"
#include "base/errors.h"
#include "batch_support.h"
#include "geometry/path.h"
#include "simulation/stocksim.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// An enabled toolpath of n short moves at z -1 in rows across the block.
Toolpath rasterToolpath(DocumentData& doc, int32_t n) {
  Toolpath tp = newToolpath("Raster", "Pocket", newTool("End Mill 3", ToolKind::endMill, 3));
  tp->id = newId(doc);
  rapidMove(*tp, 10, 10, 5);
  feedMove(*tp, 10, 10, -1, 1000);
  for (int32_t i = 2; i < n; ++i) {
    const int32_t row = (i / 560) % 180, col = i % 560;
    const double x = (row % 2 == 0) ? 10 + col * 0.5 : 290 - col * 0.5;
    feedMove(*tp, x, 10 + row, -1, 1000);
  }
  doc.toolpaths.push_back(tp);
  return tp;
}

class BatchGl : public BatchTest {
 protected:
  void SetUp() override { ensureGlContext(); }

  // A Profile toolpath around the panel, kept in the document.
  DocObject panelWithProfile() {
    DocObject r = addPathObject(*app.document, rectPath(20, 20, 100, 50), "Panel");
    Operation profile = initOperation();
    profile.profile.side = CutSide::inside;
    profile.profile.cutDepth = 6;
    for (const Toolpath& tp : calculateOperationNow(app, OpKindCode::profile, profile, {r->id})) {
      tp->id = newId(*app.document);
      app.document->toolpaths.push_back(tp);
    }
    return r;
  }
  // One operation gathered as the batch preparation gathers it.
  void gather(OpKindCode kind, const Operation& op, const std::vector<int32_t>& sources) {
    CalcRequest r;
    StockSimRequest s;
    gatherCalcRequest(app, kind, op, sources, 0, s, r);
    requests.push_back(std::move(r));
    sims.push_back(std::move(s));
    CalcBatchEntry e;
    e.kind = kind;
    e.operation = op;
    entries.push_back(std::move(e));
  }
  std::vector<CalcRequest> requests;
  std::vector<StockSimRequest> sims;
  std::vector<CalcBatchEntry> entries;
};

TEST_F(BatchGl, SlicedStockEqualsTheStockSimulatedAtOnceAndIsSharedByStamp) {
  DocObject r = panelWithProfile();
  Operation rest = initOperation();
  rest.rest = true;
  rest.pocket.cutDepth = 6;
  Operation draped = rest;
  draped.project = true;
  gather(OpKindCode::pocket, rest, {r->id});
  gather(OpKindCode::pocket, rest, {r->id});
  gather(OpKindCode::profile, draped, {r->id});
  ASSERT_EQ(requests[0].stockStamp, requests[2].stockStamp);
  ASSERT_TRUE(sims[0].needed);
  HeightGridPtr atOnce = simulateStockNow(sims[0]);
  ASSERT_NE(atOnce, nullptr);
  const int32_t before = simulations();

  ASSERT_TRUE(prepareCalcBatch(app, requests, sims, entries, "3 toolpath(s)", false));
  runFrames();
  EXPECT_EQ(simulations() - before, 1);  // one simulation for the three requests
  std::vector<SeenRequest> saw = workerSaw();
  ASSERT_EQ(saw.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(saw[i].stockGrid.w, atOnce->w) << i;
    EXPECT_EQ(saw[i].stockGrid.h, atOnce->h) << i;
    EXPECT_EQ(saw[i].stockGrid.ox, atOnce->ox) << i;
    EXPECT_EQ(saw[i].stockGrid.cell, atOnce->cell) << i;
    EXPECT_TRUE(saw[i].stockGrid.data == atOnce->data) << i;
  }
  EXPECT_EQ(saw[0].surfaceGrid.w, 0);
  // Draped and rest at once: the grid is both the surface and the stock.
  EXPECT_TRUE(saw[2].surfaceGrid.data == atOnce->data);
  EXPECT_EQ(saw[2].surfaceTopZ, 0);
  EXPECT_TRUE(calcBatchOf(app).remainingStock.empty());
  EXPECT_EQ(calcBatchOf(app).currentStockSim, nullptr);
}

TEST_F(BatchGl, AnEntryCancelledBeforeItsTurnIsNeverSimulated) {
  Toolpath first = rasterToolpath(*app.document, 5000);
  Toolpath second = rasterToolpath(*app.document, 100);
  for (int32_t stamp : {11, 22}) {
    CalcRequest r;
    r.kind = stamp == 11 ? OpKindCode::pocket : OpKindCode::profile;
    r.rest = true;
    r.stockStamp = stamp;
    requests.push_back(r);
    sims.push_back(fillStockSimRequest(app, {stamp == 11 ? first : second}, 0, true, 768));
    CalcBatchEntry e;
    e.kind = r.kind;
    entries.push_back(e);
  }
  ASSERT_TRUE(prepareCalcBatch(app, requests, sims, entries, "2 toolpath(s)", false));
  CalcBatchState& b = calcBatchOf(app);
  ASSERT_TRUE(b.batchPending);  // 5000 moves take more than the first slice of 2000
  EXPECT_EQ(b.currentStockSim->sim->done, 2000);
  b.preparedEntries[1].cancelled = true;
  EXPECT_GE(runFrames(), 1);
  EXPECT_EQ(simulations(), 1);
  std::vector<SeenRequest> saw = workerSaw();
  ASSERT_EQ(saw.size(), 1u);  // the cancelled one is skipped by the worker too
  EXPECT_EQ(saw[0].stockStamp, 11);
  EXPECT_GT(saw[0].stockGrid.w, 0);
  ASSERT_EQ(b.runningEntries.size(), 2u);
  EXPECT_TRUE(b.runningEntries[1].cancelled);
}

TEST_F(BatchGl, AnEntryCancelledWhileSimulatedLeavesTheNextItsOwnStock) {
  Toolpath first = rasterToolpath(*app.document, 5000);
  Toolpath second = rasterToolpath(*app.document, 100);
  for (int32_t stamp : {11, 22}) {
    CalcRequest r;
    r.kind = OpKindCode::pocket;
    r.rest = true;
    r.stockStamp = stamp;
    requests.push_back(r);
    sims.push_back(fillStockSimRequest(app, {stamp == 11 ? first : second}, 0, true, 768));
    entries.push_back(CalcBatchEntry{});
  }
  HeightGridPtr own = simulateStockNow(sims[1]);
  ASSERT_NE(own, nullptr);
  *timers_ = 0;
  ASSERT_TRUE(prepareCalcBatch(app, requests, sims, entries, "2 toolpath(s)", false));
  CalcBatchState& b = calcBatchOf(app);
  ASSERT_NE(b.currentStockSim, nullptr);
  b.preparedEntries[0].cancelled = true;
  runFrames();
  EXPECT_EQ(simulations(), 2);
  std::vector<SeenRequest> saw = workerSaw();
  ASSERT_EQ(saw.size(), 1u);
  EXPECT_EQ(saw[0].stockStamp, 22);
  EXPECT_TRUE(saw[0].stockGrid.data == own->data);
}

// Leaves this thread without a current OpenGL context, as a caller off the frame would find it, and
// gives the test's context back when it ends.
class NoCurrentContext {
 public:
  NoCurrentContext() {
    gl_ = dlopen("libGL.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (!gl_) return;
    using Display = void*;
    auto getDisplay = reinterpret_cast<Display (*)()>(dlsym(gl_, "glXGetCurrentDisplay"));
    auto makeCurrent = reinterpret_cast<int (*)(Display, unsigned long, void*)>(dlsym(gl_, "glXMakeCurrent"));
    if (getDisplay && makeCurrent && getDisplay()) released_ = makeCurrent(getDisplay(), 0, nullptr) != 0;
  }
  ~NoCurrentContext() {
    ensureGlContext();
    if (gl_) dlclose(gl_);
  }
  bool released() const { return released_; }

 private:
  void* gl_ = nullptr;
  bool released_ = false;
};

TEST_F(BatchGl, WithoutACurrentContextTheBatchIsRefusedInWords) {
  Toolpath tp = rasterToolpath(*app.document, 100);
  CalcRequest r;
  r.kind = OpKindCode::pocket;
  r.rest = true;
  r.stockStamp = 11;
  requests.push_back(r);
  sims.push_back(fillStockSimRequest(app, {tp}, 0, true, 768));
  entries.push_back(CalcBatchEntry{});
  {
    NoCurrentContext none;
    ASSERT_TRUE(none.released());
    ASSERT_TRUE(prepareCalcBatch(app, requests, sims, entries, "1 toolpath(s)", false));
    // The synchronous calculation of a rest operation refuses the same way.
    EXPECT_THROW(simulateStockNow(sims[0]), GpuStartError);
  }
  const CalcBatchState& b = calcBatchOf(app);
  EXPECT_FALSE(b.batchPending);
  EXPECT_EQ(b.currentStockSim, nullptr);
  EXPECT_FALSE(actionsOf(app).calculating);
  EXPECT_EQ(app.status.message.rfind("Toolpath failed: ", 0), 0u) << app.status.message;
  EXPECT_NE(app.status.message.find("no graphics context"), std::string::npos) << app.status.message;
  // With the context back the same batch runs.
  ASSERT_TRUE(prepareCalcBatch(app, requests, sims, entries, "1 toolpath(s)", false));
  runFrames();
  ASSERT_EQ(workerSaw().size(), 1u);
  EXPECT_GT(workerSaw()[0].stockGrid.w, 0);
}

class StockSliceGl : public BatchTest {
 protected:
  void SetUp() override { ensureGlContext(); }
};

TEST_F(StockSliceGl, APendingTimerQuerySkipsTheSlice) {
  Toolpath tp = rasterToolpath(*app.document, 3000);
  auto timer = std::make_shared<GpuTimerObj>(GpuBackendKind::recording);
  timer->enabled = true;
  bool busy = true;
  std::vector<int32_t> tags;
  int32_t destroyed = 0;
  calcSeams().newTimer = [&] { return timer; };
  calcSeams().timerBusy = [&](const GpuTimer&) { return busy; };
  calcSeams().beginTimer = [&](const GpuTimer&, int32_t tag) { tags.push_back(tag); };
  calcSeams().endTimer = [&](const GpuTimer& t) {
    t->lastMs = 3;  // as if the query had its result at once
    t->lastTag = tags.back();
  };
  calcSeams().destroyTimer = [&](const GpuTimer&) { ++destroyed; };
  StockSimJobPtr job = startStockSim(fillStockSimRequest(app, {tp}, 0, true, 768));
  ASSERT_NE(job, nullptr);
  EXPECT_FALSE(advanceStockSim(*job, 0.5));
  EXPECT_EQ(job->sim->done, 0);
  EXPECT_TRUE(tags.empty());
  busy = false;
  *now_ += 20'000'000;  // a 20 ms frame: a 10 ms budget
  EXPECT_FALSE(advanceStockSim(*job, 0.5));
  EXPECT_EQ(job->sim->done, 2000);
  EXPECT_EQ(tags, (std::vector<int32_t>{2000}));
  EXPECT_EQ(job->movesPerSlice, 4000);  // 10 ms for 2000 moves that took 3, at most doubled
  *now_ += 20'000'000;
  EXPECT_TRUE(advanceStockSim(*job, 0.5));
  EXPECT_EQ(tags, (std::vector<int32_t>{2000, simMoveCount(*job->sim) - 2000}));  // only what was left
  EXPECT_NE(readSimulatedStock(*job), nullptr);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(StockSliceGl, SlicesOfALongToolpathKeepToTheFrameBudget) {
  // One second of GPU work however many moves share it: the slicing sees the same budgets, and the
  // sweep cuts the longest toolpath (a GPU that cuts a move in 2 microseconds).
  const int32_t kMoves = testsupport::sweepRounds(100'000, 500'000);
  const int64_t kNanosPerMove = 1'000'000'000 / kMoves;
  Toolpath tp = rasterToolpath(*app.document, kMoves);
  StockSimJobPtr job = startStockSim(fillStockSimRequest(app, {tp}, 0, true, 768));
  ASSERT_NE(job, nullptr);
  const int32_t total = simMoveCount(*job->sim);
  // Without timer queries the slice is timed on the clock: the frame's start plus the GPU's work.
  int64_t frameStart = 1'000'000'000;
  calcSeams().monotonicNanos = [&] { return frameStart + int64_t(job->sim->done) * kNanosPerMove; };
  int32_t frames = 0, lastMoves = 2000;
  double lastBudget = 6;
  int64_t lastNow = 0;
  while (true) {
    const int64_t now = calcSeams().monotonicNanos();
    const double budget = stockSliceBudget(now, lastNow, 0.5);
    lastNow = now;
    const int32_t planned = job->movesPerSlice, doneBefore = job->sim->done;
    const bool finished = advanceStockSim(*job, 0.5);
    const int32_t cut = job->sim->done - doneBefore;
    ++frames;
    EXPECT_EQ(cut, std::min(planned, total - doneBefore));
    const double ms = double(cut) * double(kNanosPerMove) / 1e6;
    if (frames > 1) {
      // Each slice fits the budget it was sized for, give or take one move.
      EXPECT_LE(ms, lastBudget + double(kNanosPerMove) / 1e6) << "frame " << frames;
      EXPECT_GE(planned, 64);
      EXPECT_LE(planned, 2 * std::max(lastMoves, 64));
    }
    lastMoves = planned;
    lastBudget = budget;
    if (finished) break;
    frameStart += 16'000'000;
  }
  // 1 s of GPU work in slices of at least 6 ms, plus the first fixed slice.
  EXPECT_LE(frames, int32_t(std::ceil(double(total) * double(kNanosPerMove) / 6e6)) + 2);
  EXPECT_GT(frames, 10);
  HeightGridPtr g = readSimulatedStock(*job);
  ASSERT_NE(g, nullptr);
  EXPECT_NEAR(sampleGrid(*g, 100, 50), -1, 0.05);
}

}  // namespace
}  // namespace mirsel
