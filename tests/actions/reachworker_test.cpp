// Which toolpaths get a reach check, the keys that say a summary is current, and the worker that
// answers: its summaries, its failures, and its independence from the calculation's Cancel and bar.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "actions/reachworker.h"
#include "base/errors.h"
#include "document/document.h"
#include "document/sheets.h"
#include "reach_support.h"
#include "toolpaths/progress.h"

namespace mirsel {
namespace {

// With the stock top at 0, a 10 mm flute reaches down to -10; cuts count from 0.05 below that.
struct PostCase {
  const char* what;
  Tool tool;
  double z;          // the depth of the cut
  bool deepRapid;    // a rapid move goes deeper than any cut
  bool posted;
};

TEST_F(ReachTest, OnlyCutsBelowTheReachArePosted) {
  const PostCase cases[] = {
      {"at the limit", reachTool(6, 6, 10), -10.05, false, false},
      {"0.06 below the reach", reachTool(6, 6, 10), -10.06, false, true},
      {"well above", reachTool(6, 6, 10), -3, false, false},
      {"only a rapid goes deep", reachTool(6, 6, 10), -3, true, false},
      {"a shank narrower than the cutter", reachTool(6, 4, 10), -20, false, false},
      {"a neck adds to the reach", [] {
         Tool t = reachTool(6, 6, 10);
         t->neckLength = 5;
         return t;
       }(), -14, false, false},
      {"a laser", reachTool(6, 6, 10, ToolKind::laser), -20, false, false},
  };
  for (const PostCase& c : cases) {
    app.document->toolpaths.clear();
    actionsOf(app).pendingReach.reset();
    Toolpath tp = addCut(c.what, c.tool, 20, 60, 50, c.z);
    if (c.deepRapid) rapidMove(*tp, 60, 50, -30);
    tp->shankCheck.hit = 5;  // an old summary
    tp->shankCheck.stamp = 77;
    scheduleReachChecks(app);
    const std::shared_ptr<ReachJob>& job = actionsOf(app).pendingReach;
    if (c.posted) {
      ASSERT_TRUE(job) << c.what;
      EXPECT_EQ(job->toolpath, tp) << c.what;
      EXPECT_EQ(job->stamp, keyOf(0)) << c.what;
      EXPECT_FALSE(job->stockSim) << c.what << ": nothing cuts before the first toolpath";
      EXPECT_FALSE(job->posted) << c.what;
      EXPECT_EQ(tp->shankCheck.hit, 5) << c.what << ": the old summary stays until the answer";
      EXPECT_EQ(tp->shankCheck.stamp, 77) << c.what;
    } else {
      EXPECT_FALSE(job) << c.what;
      EXPECT_EQ(tp->shankCheck.hit, 0) << c.what;
      EXPECT_EQ(tp->shankCheck.stamp, keyOf(0)) << c.what;
      EXPECT_NE(tp->shankCheck.stamp, 0) << c.what;
    }
  }
}

void changeJob(DocumentData& doc, void (*change)(Job&)) {
  Job job = doc.job;
  change(job);
  setJob(doc, job);
}

// What changing one input does to the keys of a double-sided job's toolpaths: A and B cut one
// after the other on sheet 0's top, C on sheet 1, D on sheet 0's bottom.
struct KeyCase {
  const char* what;
  void (*change)(DocumentData& doc);
  bool a, b, c, d;  // whose key changes
};

TEST_F(ReachTest, KeysFollowTheChainOfTheirSheetAndSide) {
  setJobField([](Job& j) { j.doubleSided = true; });
  const KeyCase cases[] = {
      {"A recalculated", [](DocumentData& doc) {
         feedMove(*doc.toolpaths[0], 70, 50, -2, 1000);
         markMovesChanged(*doc.toolpaths[0]);
       }, true, true, false, false},
      {"B's burn depth", [](DocumentData& doc) { doc.toolpaths[1]->burnDepth = 0.3; },
       false, true, false, false},
      {"C's tool", [](DocumentData& doc) { doc.toolpaths[2]->tool = reachTool(3, 6, 10); },
       false, false, true, false},
      {"a 610 mm stock", [](DocumentData& doc) { changeJob(doc, [](Job& j) { j.width = 610; }); },
       true, true, true, true},
      {"a 19 mm stock", [](DocumentData& doc) { changeJob(doc, [](Job& j) { j.thickness = 19; }); },
       true, true, true, true},
      {"a finer simulation", [](DocumentData& doc) { changeJob(doc, [](Job& j) { j.resolution = Resolution::high; }); }, true, true, true, true},
  };
  for (const KeyCase& c : cases) {
    app.document->toolpaths.clear();
    setJobField([](Job& j) {
      j.width = 600;
      j.thickness = 18;
      j.resolution = Resolution::standard;
    });
    addCut("A", reachTool(6, 6, 10), 20, 60, 50, -2);
    addCut("B", reachTool(6, 6, 10), 20, 60, 80, -2);
    addCut("C", reachTool(6, 6, 10), 20, 60, 50, -2, 1);
    addCut("D", reachTool(6, 6, 10), 20, 60, 50, -2, 0, 1);
    const std::vector<int32_t> before = reachKeys(app);
    c.change(*app.document);
    const std::vector<int32_t> after = reachKeys(app);
    const bool expected[] = {c.a, c.b, c.c, c.d};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_NE(after[i], 0) << c.what;
      EXPECT_EQ(before[i] != after[i], expected[i]) << c.what << ": toolpath " << "ABCD"[i];
    }
  }
}

TEST_F(ReachTest, DisablingAToolpathClearsItAndTakesItOutOfTheChain) {
  Toolpath a = addCut("A", reachTool(6, 6, 10), 20, 60, 50, -2);
  Toolpath b = addCut("B", reachTool(6, 6, 10), 20, 60, 80, -2);
  scheduleReachChecks(app);
  const int32_t bKey = b->shankCheck.stamp;
  ASSERT_NE(bKey, 0);
  a->shankCheck.hit = 4;
  a->enabled = false;
  scheduleReachChecks(app);
  EXPECT_EQ(a->shankCheck.stamp, 0);
  EXPECT_EQ(a->shankCheck.hit, 0);
  EXPECT_NE(b->shankCheck.stamp, bKey);
  EXPECT_EQ(b->shankCheck.stamp, keyOf(1));
  a->enabled = true;
  EXPECT_EQ(keyOf(1), bKey) << "the chain is back as it was";
  // A toolpath without moves or without a tool is cleared the same way.
  a->moves.clear();
  b->tool = nullptr;
  b->shankCheck.hit = 2;
  scheduleReachChecks(app);
  EXPECT_EQ(keyOf(0), 0);
  EXPECT_EQ(b->shankCheck.stamp, 0);
  EXPECT_EQ(b->shankCheck.hit, 0);
}

struct BusyCase {
  const char* what;
  bool calculating, loading;
};

TEST_F(ReachTest, NothingIsPostedWhileTheStockMayChange) {
  const BusyCase cases[] = {{"a calculation runs", true, false}, {"a project opens", false, true}};
  for (const BusyCase& c : cases) {
    app.document->toolpaths.clear();
    Toolpath shallow = addCut("Shallow", reachTool(6, 6, 10), 20, 60, 50, -2);
    Toolpath deep = addCut("Deep", reachTool(6, 6, 10), 20, 60, 80, -15, 1);
    ActionsState& a = actionsOf(app);
    a.calculating = c.calculating;
    a.projectLoading = c.loading;
    scheduleReachChecks(app);
    EXPECT_FALSE(a.pendingReach) << c.what;
    EXPECT_EQ(deep->shankCheck.stamp, 0) << c.what << ": looked at again later";
    EXPECT_EQ(shallow->shankCheck.stamp, keyOf(0)) << c.what << ": cleared stamps still follow";
    a.calculating = a.projectLoading = false;
    scheduleReachChecks(app);
    ASSERT_TRUE(a.pendingReach) << c.what;
    EXPECT_EQ(a.pendingReach->toolpath, deep) << c.what;
    a.pendingReach.reset();
  }
}

TEST_F(ReachTest, OneCheckAtATimeAndNoneOnceCurrent) {
  // Each deep cut is the first of its sheet, so neither needs a simulated stock.
  Toolpath first = addCut("First", reachTool(6, 6, 10), 20, 60, 50, -15);
  Toolpath second = addCut("Second", reachTool(6, 6, 10), 20, 60, 50, -15, 1);
  ActionsState& a = actionsOf(app);
  scheduleReachChecks(app);
  ASSERT_TRUE(a.pendingReach);
  EXPECT_EQ(a.pendingReach->toolpath, first);
  scheduleReachChecks(app);
  EXPECT_EQ(a.pendingReach->toolpath, first) << "the second waits for the first's answer";
  app.redrawRequested = false;
  pollPassSummary(app);
  EXPECT_TRUE(app.redrawRequested) << "frames keep coming while a check waits";
  EXPECT_TRUE(a.pendingReach->posted);
  answerPending();
  EXPECT_EQ(first->shankCheck.stamp, keyOf(0));
  EXPECT_GT(first->shankCheck.hit, 0);
  scheduleReachChecks(app);
  ASSERT_TRUE(a.pendingReach);
  EXPECT_EQ(a.pendingReach->toolpath, second);
  answerPending();
  EXPECT_EQ(second->shankCheck.stamp, keyOf(1));
  scheduleReachChecks(app);
  EXPECT_FALSE(a.pendingReach) << "both are current";
}

// A 5 mm deep slot below the reach of a 10 mm flute, cut by the cutter itself in flat stock.
struct ShankCase {
  const char* what;
  double diameter, shank;
  bool rubs;
};

TEST_F(ReachTest, ShankAsWideAsTheCutterRubsAlongTheWall) {
  const ShankCase cases[] = {
      {"6 mm cutter on a 6 mm shank", 6, 6, true},
      {"3 mm cutter on a 6 mm shank", 3, 6, false},
  };
  for (const ShankCase& c : cases) {
    app.document->toolpaths.clear();
    Toolpath tp = addCut(c.what, reachTool(c.diameter, c.shank, 10), 20, 60, 50, -15);
    scheduleReachChecks(app);
    ASSERT_TRUE(actionsOf(app).pendingReach) << c.what;
    answerPending();
    const ShankCheck& s = tp->shankCheck;
    EXPECT_EQ(s.stamp, keyOf(0)) << c.what;
    EXPECT_GT(s.hit, 0) << c.what;
    EXPECT_EQ(s.rubs != 0, c.rubs) << c.what;
    // The shank's lower end runs at -5 beside the untouched top at 0.
    EXPECT_NEAR(s.excess, 5, 0.01) << c.what;
    EXPECT_NEAR(s.values[2], -15, 1e-9) << c.what;
    EXPECT_GE(s.values[0], 20 - 1e-9) << c.what;
    EXPECT_LE(s.values[0], 60 + 1e-9) << c.what;
    EXPECT_NEAR(s.values[1], 50, 1e-9) << c.what;
  }
}

TEST_F(ReachTest, AFailedCheckIsNotACleanResult) {
  reachWorkerState().check = [](const ToolpathData&, const HeightGrid*, double, const Bounds&) -> ReachSummary {
    throw ValueError("the grid is too large");
  };
  Toolpath tp = addCut("Deep slot", reachTool(6, 6, 10), 20, 60, 50, -15);
  tp->shankCheck.hit = 3;
  tp->shankCheck.excess = 2;
  scheduleReachChecks(app);
  answerPending();
  EXPECT_EQ(app.status.message, "Reach check failed: Deep slot: the grid is too large");
  EXPECT_EQ(tp->shankCheck.stamp, keyOf(0)) << "no retry until the inputs change";
  EXPECT_EQ(tp->shankCheck.hit, 0);
  EXPECT_EQ(tp->shankCheck.excess, 0);
  EXPECT_EQ(tp->shankCheck.rubs, 0);
  scheduleReachChecks(app);
  EXPECT_FALSE(actionsOf(app).pendingReach);
  // Changed inputs are checked again.
  tp->moves.back().x = 61;
  markMovesChanged(*tp);
  scheduleReachChecks(app);
  EXPECT_TRUE(actionsOf(app).pendingReach);
}

// A check the test holds running: it reports progress and tests the stop flag until released.
struct HeldCheck {
  std::shared_ptr<std::atomic<bool>> entered = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
  ReachCheckFn fn() const {
    return [entered = entered, release = release](const ToolpathData&, const HeightGrid*, double,
                                                  const Bounds&) {
      entered->store(true);
      while (!release->load()) {
        checkOpStop(0.5);
        testOpStop();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      ReachSummary s;
      s.hit = 7;
      s.excess = 1.5;
      return s;
    };
  }
  void waitEntered() const {
    while (!entered->load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
};

TEST_F(ReachTest, ACalculationsCancelAndBarAreNotTheChecks) {
  HeldCheck held;
  reachWorkerState().check = held.fn();
  Toolpath tp = addCut("Deep", reachTool(6, 6, 10), 20, 60, 50, -15);
  resetOpProgress();
  checkOpStop(0.25);  // the calculation bar as a calculation left it
  scheduleReachChecks(app);
  pollPassSummary(app);
  held.waitEntered();
  setOpStop(true);  // the calculation's Cancel
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pollPassSummary(app);
    EXPECT_EQ(opProgress(), 0.25);
  }
  held.release->store(true);
  answerPending();
  setOpStop(false);
  EXPECT_EQ(tp->shankCheck.hit, 7) << "the check ran to its end";
  EXPECT_EQ(tp->shankCheck.excess, 1.5);
  EXPECT_EQ(app.status.message.find("Reach check failed"), std::string::npos);
  EXPECT_EQ(opProgress(), 0.25);
  resetOpProgress();
}

TEST_F(ReachTest, ShutDownEndsARunningCheck) {
  HeldCheck held;  // never released: only the worker's own flag ends it
  reachWorkerState().check = held.fn();
  addCut("Deep", reachTool(6, 6, 10), 20, 60, 50, -15);
  scheduleReachChecks(app);
  pollPassSummary(app);
  held.waitEntered();
  stopPassSummaryWorker();
  EXPECT_FALSE(reachWorkerState().reachWorkerStarted);
  // The worker starts again for the next post, with the real check back.
  actionsOf(app).pendingReach.reset();
  app.document->toolpaths[0]->moves.back().x = 61;
  markMovesChanged(*app.document->toolpaths[0]);
  scheduleReachChecks(app);
  answerPending();
  EXPECT_GT(app.document->toolpaths[0]->shankCheck.hit, 0);
}

}  // namespace
}  // namespace mirsel
