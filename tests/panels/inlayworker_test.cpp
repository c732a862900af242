// The inlay worker against stand-in computations that wait at a gate the test opens: the newest
// waiting request wins, a fit check overtaken by a newer request publishes nothing while a search
// always publishes, unusable input gives an empty result under its key, the busy flag covers the
// whole way to the published result, and the process ends cleanly with a search still running.
// scripts/tsan.sh runs these under ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "geometry/path.h"
#include "panels/inlayworker.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

// What the stand-ins saw, and the gate they wait at; shared with the worker thread.
struct InlayWorkerProbe {
  std::mutex lock;
  std::condition_variable changed;
  bool gateOpen = true;
  int32_t entered = 0;
  std::vector<double> depthsRun;  // each computation's params.depth, in order

  void enter(double depth) {
    std::unique_lock<std::mutex> lk(lock);
    depthsRun.push_back(depth);
    ++entered;
    changed.notify_all();
    changed.wait(lk, [&] { return gateOpen; });
  }
  void waitEntered(int32_t n) {
    std::unique_lock<std::mutex> lk(lock);
    ASSERT_TRUE(changed.wait_for(lk, std::chrono::seconds(20), [&] { return entered >= n; }));
  }
  void setGate(bool open) {
    std::lock_guard<std::mutex> g(lock);
    gateOpen = open;
    changed.notify_all();
  }
  int32_t enteredSoFar() {
    std::lock_guard<std::mutex> g(lock);
    return entered;
  }
  std::vector<double> runs() {
    std::lock_guard<std::mutex> g(lock);
    return depthsRun;
  }
};

InlayWorkerProbe& inlayProbe() {
  static InlayWorkerProbe probe;
  return probe;
}

void waitInlayIdle() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (inlayWorkerBusy() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_FALSE(inlayWorkerBusy());
}

InlayFitRequest inlayWorkerRequest(const std::string& key, double depth) {
  InlayFitRequest r;
  r.key = key;
  r.design = {rectPath(0, 0, 20, 10)};
  r.tool = newTool("V-bit 60", ToolKind::vBit, 12);
  r.params.depth = depth;
  return r;
}

class InlayWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    waitInlayIdle();  // a search left running by an earlier repetition
    InlayWorkerProbe& p = inlayProbe();
    {
      std::lock_guard<std::mutex> g(p.lock);
      p.gateOpen = true;
      p.entered = 0;
      p.depthsRun.clear();
    }
    InlayWorkerJobs jobs;
    jobs.fitCheck = [](const std::vector<Path>&, const Tool&, const Tool&, const InlayParams& params,
                       const OpSetup&, double) {
      inlayProbe().enter(params.depth);
      InlayFitResult r;
      r.ok = true;
      r.depth = params.depth;
      return r;
    };
    jobs.search = [](const std::vector<Path>&, const std::vector<Tool>& tools, const Tool&,
                     const InlayParams& params, const OpSetup&, int32_t maxTries) {
      inlayProbe().enter(params.depth);
      InlaySearchResult r;
      r.found = true;
      r.toolIndex = int32_t(tools.size()) - 1;
      r.evaluations = maxTries;
      r.params = params;
      return r;
    };
    setInlayWorkerJobs(jobs);
    drain();
  }
  void TearDown() override {
    if (leaveRunning) return;
    inlayProbe().setGate(true);
    waitInlayIdle();
    drain();
    resetInlayWorkerJobs();
  }
  static void drain() {
    InlayFitResult fit;
    std::string key;
    InlaySearchResult search;
    while (takeInlayFitResult(fit, key) || takeInlaySearchResult(search)) {
    }
  }
  // Posts a request that holds the worker at the gate until the test opens it.
  static void holdWorker() {
    inlayProbe().setGate(false);
    const int32_t before = inlayProbe().enteredSoFar();
    InlayFitRequest first = inlayWorkerRequest("first", 1);
    postInlayFitRequest(first);
    inlayProbe().waitEntered(before + 1);
  }
  bool leaveRunning = false;
};

TEST_F(InlayWorkerTest, TheNewestWaitingRequestRunsAndAnOvertakenCheckPublishesNothing) {
  holdWorker();
  InlayFitRequest second = inlayWorkerRequest("second", 2);
  InlayFitRequest third = inlayWorkerRequest("third", 3);
  postInlayFitRequest(second);
  EXPECT_TRUE(second.key.empty() && second.design.empty()) << "the caller's record is left empty";
  postInlayFitRequest(third);
  inlayProbe().setGate(true);
  waitInlayIdle();
  EXPECT_EQ(inlayProbe().runs(), (std::vector<double>{1, 3}));
  InlayFitResult fit;
  std::string key;
  ASSERT_TRUE(takeInlayFitResult(fit, key));
  EXPECT_EQ(key, "third");
  EXPECT_TRUE(fit.ok);
  EXPECT_EQ(fit.depth, 3);
  EXPECT_FALSE(takeInlayFitResult(fit, key)) << "the first check was overtaken and published nothing";
}

TEST_F(InlayWorkerTest, ASearchPublishesEvenWithANewerRequestWaiting) {
  inlayProbe().setGate(false);
  InlayFitRequest search = inlayWorkerRequest(kInlaySearchKey, 5);
  search.candidates = {search.tool, newTool("End Mill 3", ToolKind::endMill, 3)};
  postInlayFitRequest(search);
  inlayProbe().waitEntered(1);
  InlayFitRequest check = inlayWorkerRequest("check", 6);
  postInlayFitRequest(check);
  inlayProbe().setGate(true);
  waitInlayIdle();
  InlaySearchResult found;
  ASSERT_TRUE(takeInlaySearchResult(found));
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.toolIndex, 1) << "both candidates reached the search";
  EXPECT_EQ(found.evaluations, kInlaySearchTries);
  EXPECT_FALSE(takeInlaySearchResult(found)) << "taken once";
  InlayFitResult fit;
  std::string key;
  ASSERT_TRUE(takeInlayFitResult(fit, key));
  EXPECT_EQ(key, "check");
}

// Input the worker cannot use gives an empty result that still carries its key; the thread goes on.
TEST_F(InlayWorkerTest, UnusableInputGivesAnEmptyResultUnderItsKey) {
  struct Row {
    const char* name;
    void (*spoil)(InlayFitRequest&);
    bool search;
  };
  const Row rows[] = {
      {"a check without a tool", [](InlayFitRequest& r) { r.tool = nullptr; }, false},
      {"a setup with a model test",
       [](InlayFitRequest& r) {
         r.setup.hasModel = true;
         r.setup.insideModel = [](double, double, double) { return true; };
       },
       false},
      {"a search with a missing candidate", [](InlayFitRequest& r) { r.candidates = {r.tool, nullptr}; }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    InlayFitRequest r = inlayWorkerRequest(row.search ? kInlaySearchKey : "bad", 7);
    row.spoil(r);
    postInlayFitRequest(r);
    waitInlayIdle();
    if (row.search) {
      InlaySearchResult s;
      ASSERT_TRUE(takeInlaySearchResult(s));
      EXPECT_FALSE(s.found);
      EXPECT_EQ(s.evaluations, 0);
    } else {
      InlayFitResult fit;
      std::string key;
      ASSERT_TRUE(takeInlayFitResult(fit, key));
      EXPECT_EQ(key, "bad");
      EXPECT_FALSE(fit.ok);
    }
  }
  EXPECT_TRUE(inlayProbe().runs().empty()) << "nothing was computed from unusable input";
  // The worker still serves the next request.
  InlayFitRequest good = inlayWorkerRequest("good", 8);
  postInlayFitRequest(good);
  waitInlayIdle();
  InlayFitResult fit;
  std::string key;
  ASSERT_TRUE(takeInlayFitResult(fit, key));
  EXPECT_EQ(key, "good");
  EXPECT_TRUE(fit.ok);
}

// Busy holds from the post on: whenever it reads false, the result is already there to take.
TEST_F(InlayWorkerTest, BusyHoldsFromThePostUntilTheResultIsPublished) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    inlayProbe().setGate(false);
    InlayFitRequest r = inlayWorkerRequest("round", round);
    postInlayFitRequest(r);
    EXPECT_TRUE(inlayWorkerBusy()) << "waiting";
    inlayProbe().waitEntered(round + 1);
    EXPECT_TRUE(inlayWorkerBusy()) << "running";
    inlayProbe().setGate(true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (inlayWorkerBusy() && std::chrono::steady_clock::now() < until) {
    }
    InlayFitResult fit;
    std::string key;
    ASSERT_TRUE(takeInlayFitResult(fit, key)) << "idle only once the result is there";
    EXPECT_EQ(fit.depth, round);
  }
  // A dropped check: busy stays until the newer request is done too.
  holdWorker();
  InlayFitRequest newer = inlayWorkerRequest("newer", 9);
  postInlayFitRequest(newer);
  EXPECT_TRUE(inlayWorkerBusy());
  inlayProbe().setGate(true);
  waitInlayIdle();
  InlayFitResult fit;
  std::string key;
  ASSERT_TRUE(takeInlayFitResult(fit, key));
  EXPECT_EQ(key, "newer");
}

// The real fit check behind the worker, on a design it can cut: the same answer as a direct call.
TEST_F(InlayWorkerTest, TheRealFitCheckAnswersAsADirectCall) {
  resetInlayWorkerJobs();
  Tool vbit = newTool("V-bit 60", ToolKind::vBit, 12);
  vbit->includedAngle = 60;
  InlayFitRequest r;
  r.key = "real";
  r.design = {rectPath(0, 0, 16, 10)};
  r.tool = vbit;
  r.params.depth = 1;
  r.params.stepWidth = 4;
  r.params.surfaceGap = 1;
  const InlayFitResult direct = inlayFitCheck(r.design, vbit, nullptr, r.params, r.setup, 0);
  postInlayFitRequest(r);
  waitInlayIdle();
  InlayFitResult fit;
  std::string key;
  ASSERT_TRUE(takeInlayFitResult(fit, key));
  EXPECT_EQ(key, "real");
  ASSERT_TRUE(direct.ok);
  EXPECT_EQ(fit.ok, direct.ok);
  EXPECT_EQ(fit.fits, direct.fits);
  EXPECT_EQ(fit.sink, direct.sink);
  EXPECT_EQ(fit.female.depths, direct.female.depths);
}

// Last in this file: the process ends while a search still runs. The worker is joined when the
// program's globals go, after the search it took has finished.
TEST_F(InlayWorkerTest, TheProgramEndsCleanlyWithASearchRunning) {
  InlayWorkerJobs slow;
  slow.search = [](const std::vector<Path>&, const std::vector<Tool>&, const Tool&, const InlayParams&,
                   const OpSetup&, int32_t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return InlaySearchResult{};
  };
  setInlayWorkerJobs(slow);
  InlayFitRequest r = inlayWorkerRequest(kInlaySearchKey, 1);
  r.candidates = {r.tool};
  postInlayFitRequest(r);
  EXPECT_TRUE(inlayWorkerBusy());
  leaveRunning = true;
}

}  // namespace
}  // namespace mirsel
