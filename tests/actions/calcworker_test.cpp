/*
 * Checks the calculation worker by replacing its hooks with small fake operations, posting work,
 * waiting for the done flag of that kind and taking the result. Batches cover cancels, failures,
 * skipped entries and timing; further tests cover the serving order, published errors, refused
 * opens and stopping. One fixture runs the real calculation steps instead of the fakes. The worker
 * thread calls the hooks, so they are set before it starts or after stopCalcWorker has joined it.
 */
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/calcworker.h"
#include "base/errors.h"
#include "codecs/png.h"
#include "toolpaths/progress.h"
#include "calc_support.h"
#include "geometry/path.h"
#include "support/actions/worker_support.h"

namespace mirsel {
namespace {

// A stand-in operation: the request's toolpathId says what its generator and post-steps do.
enum FakeOp : int32_t {
  foCuts = 1,          // one toolpath, named after the batch entry
  foStopInGenerator,   // the cancel lands while generating
  foFails,             // the generator raises a plain error
  foStopInPostSteps,   // the cancel lands in the post-steps
  foChecksStop,        // generator reads the stop flag: raises if an earlier stop leaked
  foOutOfMemory,       // the generator runs out of memory
};

// The entry number travels in stockStamp, and the fake generator puts it into the toolpath's name,
// so a result can be matched to its request.
CalcRequest fakeRequest(int32_t op, int32_t entry = 0) {
  CalcRequest r;
  r.toolpathId = op;
  r.stockStamp = entry;
  return r;
}

struct FakeCounts {
  // Atomic because the generator adds to it on the worker thread while the test resets and reads
  // it on the main thread.
  std::atomic<int32_t> generated{0};
};

// The generator keeps a reference to counts, so counts has to outlive the calculations that use
// these hooks.
void useFakeOperations(FakeCounts& counts) {
  CalcWorkerHooks& h = calcWorkerState().hooks;
  h.generate = [&counts](const CalcRequest& r) -> std::vector<Toolpath> {
    counts.generated.fetch_add(1);
    switch (r.toolpathId) {
      case foStopInGenerator:
        // Setting the flag from inside the operation puts the cancel at an exact point, with no
        // timing involved; the check after it then raises the stop.
        setOpStop(true);
        checkOpStop(0.5);
        break;
      case foFails:
        throw ValueError("the tool is wider than the pocket");
      case foOutOfMemory:
        throw std::bad_alloc();
      case foChecksStop:
        checkOpStop(0.5);
        break;
      default:
        break;
    }
    Toolpath tp = newToolpath("Cut " + std::to_string(r.stockStamp), "Profile", nullptr);
    return {tp};
  };
  h.postSteps = [](const CalcRequest& r, std::vector<Toolpath>&) {
    if (r.toolpathId == foStopInPostSteps) {
      // The generator has already returned a toolpath by now, so this shows that a stop in the
      // post-steps throws finished toolpaths away.
      setOpStop(true);
      testOpStop();
    }
  };
}

// Posting starts the worker when none is running, so callers only have to set the hooks first.
// Taking the results waits for calcDone, which is set once the whole batch is through.
std::vector<CalcResult> runBatch(std::vector<CalcRequest> requests, std::vector<uint8_t> skip = {}) {
  postCalcBatch(std::move(requests), std::move(skip));
  waitForFlag(calcWorkerState().calcDone);
  return takeCalcResults();
}

using CalcWorkerBatch = WorkerTest;

TEST_F(CalcWorkerBatch, OneResultPerRequestWhateverEachOperationDid) {
  FakeCounts counts;
  useFakeOperations(counts);
  struct Want {
    int32_t op;
    bool cancelled;
    size_t toolpaths;
    std::string error;
  };
  const std::vector<Want> table = {
      {foCuts, false, 1, ""},
      {foStopInGenerator, true, 0, ""},
      {foChecksStop, false, 1, ""},  // starts with the stop flag clear
      {foStopInPostSteps, true, 0, ""},
      {foChecksStop, false, 1, ""},
      {foFails, false, 0, "the tool is wider than the pocket"},
      {foOutOfMemory, false, 0, "not enough memory"},
      {foCuts, false, 1, ""},  // the batch went on
  };
  std::vector<CalcRequest> requests;
  // The table index becomes the entry number, so the last row has to come back as \"Cut 7\"; a
  // result in the wrong slot would show by its name.
  for (size_t i = 0; i < table.size(); ++i) requests.push_back(fakeRequest(table[i].op, int32_t(i)));
  std::vector<CalcResult> results = runBatch(std::move(requests));
  ASSERT_EQ(results.size(), table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results[i].cancelled, table[i].cancelled);
    EXPECT_EQ(results[i].toolpaths.size(), table[i].toolpaths);
    EXPECT_EQ(results[i].error, table[i].error);
    if (!results[i].toolpaths.empty()) {
      EXPECT_EQ(results[i].toolpaths[0]->name, "Cut " + std::to_string(i));
    }
  }
  // The count includes cancelled and failed entries: all eight rows count, though only four give a
  // toolpath.
  EXPECT_EQ(calcWorkerState().calcDoneCount.load(), int32_t(table.size()));
  // calcCurrentIndex is shared with the worker under this mutex; -1 means that no entry is
  // running.
  std::lock_guard<std::mutex> lock(calcWorkerState().calcMutex);
  EXPECT_EQ(calcWorkerState().calcCurrentIndex, -1);
}

TEST_F(CalcWorkerBatch, SkippedEntriesAreCancelledWithoutRunning) {
  FakeCounts counts;
  useFakeOperations(counts);
  struct Case {
    std::vector<uint8_t> skip;
    std::vector<bool> cancelled;
    int32_t generated;
  };
  const std::vector<Case> table = {
      {{1, 1, 1}, {true, true, true}, 0},
      {{0, 1, 0}, {false, true, false}, 2},
      {{1}, {true, false, false}, 2},  // a short skip list computes the rest
      {{}, {false, false, false}, 3},
  };
  for (const Case& c : table) {
    // The hooks and their counter serve all the cases, so the count starts again at zero for each
    // batch.
    counts.generated = 0;
    std::vector<CalcResult> results =
        runBatch({fakeRequest(foCuts), fakeRequest(foCuts), fakeRequest(foCuts)}, c.skip);
    ASSERT_EQ(results.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(results[i].cancelled, c.cancelled[i]) << i;
      EXPECT_EQ(results[i].toolpaths.empty(), c.cancelled[i]) << i;
      EXPECT_EQ(results[i].error, "") << i;
    }
    EXPECT_EQ(counts.generated.load(), c.generated);
  }
}

TEST_F(CalcWorkerBatch, EmptyBatchStillPublishes) {
  std::vector<CalcResult> results = runBatch({});
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(calcWorkerState().calcDone.load());
  // A later batch replaces the slot, and posting clears the done flag first.
  FakeCounts counts;
  // The worker is joined before its hooks are replaced, as they are assigned without a lock; the
  // next post starts a new thread.
  stopCalcWorker();
  useFakeOperations(counts);
  EXPECT_EQ(runBatch({fakeRequest(foCuts)}).size(), 1u);
}

TEST_F(CalcWorkerBatch, SecondsComeFromTheInjectedClock) {
  FakeCounts counts;
  useFakeOperations(counts);
  auto tick = std::make_shared<std::atomic<int64_t>>(0);
  // Returns the old value and moves on by 1.5 s, so readings go 0, 1.5, 3 and 4.5 s. An entry
  // whose start and end are neighbouring readings gets 1.5 s. The hook shares ownership of the
  // counter, which therefore lives as long as the hook does.
  calcWorkerState().hooks.monotonicNanos = [tick] { return tick->fetch_add(1500000000); };
  std::vector<CalcResult> results = runBatch({fakeRequest(foCuts), fakeRequest(foCuts)}, {0, 1});
  ASSERT_EQ(results.size(), 2u);
  EXPECT_DOUBLE_EQ(results[0].seconds, 1.5);
  EXPECT_DOUBLE_EQ(results[1].seconds, 1.5);  // a skipped entry too gets the time between its marks
}

// Runs batches through the default hooks. The worker is stopped before the hooks are swapped, and
// stopped again in the destructor, which runs before the base fixture and its members are torn
// down.
class CalcWorkerRealBatch : public CalcTest {
 protected:
  CalcWorkerRealBatch() {
    stopCalcWorker();
    calcWorkerState().hooks = defaultCalcWorkerHooks();
  }
  ~CalcWorkerRealBatch() override { stopCalcWorker(); }
};

TEST_F(CalcWorkerRealBatch, AProfileAndAFailingRequestThroughTheRealSteps) {
  DocObject r = addPathObject(*app.document, rectPath(10, 10, 100, 50), "R");
  Operation op = initOperation();
  op.profile.cutDepth = 6;
  CalcRequest good = buildCalcRequest(app, OpKindCode::profile, op, {r->id}, 0);
  CalcRequest broken = good;
  // A request without a tool makes the real steps fail. It stands between two good ones, so the
  // third result shows that the failure stayed in its own entry.
  broken.tool = nullptr;
  std::vector<CalcResult> results = runBatch({good, broken, good});
  ASSERT_EQ(results.size(), 3u);
  for (size_t i : {size_t(0), size_t(2)}) {
    EXPECT_EQ(results[i].error, "") << i;
    ASSERT_EQ(results[i].toolpaths.size(), 1u) << i;
    // Starts at 0, so only moves below zero are seen: the expected depth, stockTopZ - 6, must not
    // be above zero. A stock top of 0 would give -6.
    double lowest = 0;
    for (const Move& m : results[i].toolpaths[0]->moves) lowest = std::min(lowest, m.z);
    // The post-steps shifted the top-zero cut into machine Z.
    EXPECT_NEAR(lowest, good.stockTopZ - 6, 1e-9) << i;
  }
  // Each result keeps a tool of its own, not the one the requests share.
  EXPECT_NE(results[0].toolpaths[0]->tool.get(), good.tool.get());
  // The first and third requests are copies that share one tool pointer, so their results could
  // easily end up sharing it too.
  EXPECT_NE(results[0].toolpaths[0]->tool.get(), results[2].toolpaths[0]->tool.get());
  EXPECT_NE(results[1].error, "");
  EXPECT_TRUE(results[1].toolpaths.empty());
}

// Four kinds posted while the worker is held before its first pass are served in the fixed order,
// one per pass.
using CalcWorkerPasses = WorkerTest;

// The requests are posted as picture, model, calculation, open, which differs from the serving
// order, so the order seen cannot come from the order of posting.
TEST_F(CalcWorkerPasses, ServedPictureOpenModelCalculationOnePerPass) {
  CalcWorkerState& w = calcWorkerState();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto seen = std::make_shared<std::vector<std::string>>();
  w.hooks.passStart = [&w, released, seen] {
    // The log is empty only in the first pass, so that pass alone waits for the release; by then
    // all four requests are posted. The flags are read before the pass does its work.
    if (seen->empty()) released.wait();
    std::string flags;
    flags += w.imageDone.load() ? 'I' : '-';
    flags += w.openDone.load() ? 'O' : '-';
    flags += w.modelDone.load() ? 'M' : '-';
    flags += w.calcDone.load() ? 'C' : '-';
    seen->push_back(flags);
  };
  postImageRequest("", "not a picture");
  ModelImportRequest model;
  // Neither this file nor the project below exists and the picture does not decode, which keeps
  // the passes short; failed work still sets its done flag.
  model.path = scratch.str("missing.stl");
  postModelRequest(model);
  postCalcBatch({}, {});
  ASSERT_TRUE(requestOpenProject(app, scratch.str("missing.mirsel"), "", false));
  release.set_value();
  waitForFlag(w.calcDone);
  stopCalcWorker();  // joins, so the log is complete
  // One row for the start of each pass: \"IO--\" is the third, with picture and open published and
  // the model about to be served.
  const std::vector<std::string> want = {"----", "I---", "IO--", "IOM-", "IOMC"};
  EXPECT_EQ(*seen, want);
}

TEST_F(CalcWorkerPasses, FailuresArePublishedAsEachKindsError) {
  CalcWorkerState& w = calcWorkerState();
  postImageRequest("", "not a picture");
  waitForFlag(w.imageDone);
  std::string error;
  Bitmap bitmap;
  takeImageResult(error, bitmap);
  EXPECT_NE(error, "");
  EXPECT_FALSE(bitmap);

  // The picture comes from a path this time, where the call before passed its bytes directly.
  postImageRequest(scratch.str("missing.png"), "");
  waitForFlag(w.imageDone);
  takeImageResult(error, bitmap);
  EXPECT_NE(error, "");
  EXPECT_FALSE(bitmap);

  ASSERT_TRUE(requestOpenProject(app, scratch.str("missing.mirsel"), "", false));
  waitForFlag(w.openDone);
  ProjectLoad load = takeOpenResult();
  // A failed open still reports its path, so the caller can tell which file the error belongs to.
  EXPECT_EQ(load.path, scratch.str("missing.mirsel"));
  EXPECT_NE(load.error, "");
}

TEST_F(CalcWorkerPasses, PictureProgressReachesItsEnd) {
  CalcWorkerState& w = calcWorkerState();
  Image image = newImage(3, 2, 4);
  std::string png = encodePng(image, true);
  postImageRequest("", png);
  waitForFlag(w.imageDone);
  std::string error;
  Bitmap bitmap;
  takeImageResult(error, bitmap);
  EXPECT_EQ(error, "");
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->width, 3);
  EXPECT_EQ(bitmap->height, 2);
  // The full value is 1000. It is reached even for a picture of 3 x 2 pixels and is still there
  // after the result was taken.
  EXPECT_EQ(w.imageProgress.load(), 1000);
}

// requestOpenProject refuses while something else holds the project.
using RequestOpenProject = WorkerTest;

// A refused request may change nothing but the status message: the loading mark keeps its value,
// no name is stored, no worker is started and no request is left waiting.
TEST_F(RequestOpenProject, BusyWhileLoadingOrCalculating) {
  for (int which = 0; which < 2; ++which) {
    ActionsState& a = actionsOf(app);
    a.calculating = which == 0;
    a.projectLoading = which == 1;
    EXPECT_FALSE(requestOpenProject(app, scratch.str("a.mirsel"), "", false));
    EXPECT_EQ(app.status.message, "Busy; please wait");
    EXPECT_EQ(a.projectLoading, which == 1);
    EXPECT_EQ(a.projectLoadName, "");
    EXPECT_FALSE(calcWorkerState().calcWorkerStarted);
    std::lock_guard<std::mutex> lock(calcWorkerState().calcMutex);
    EXPECT_FALSE(calcWorkerState().openRequested);
  }
}

TEST_F(RequestOpenProject, PostsAndMarksTheOpen) {
  ActionsState& a = actionsOf(app);
  setStatus(app, "old message");
  // The test writes no project here, since it checks how the open is marked and that the result
  // carries this path, not what was loaded.
  const std::string path = scratch.str("dir/Job One.mirsel");
  ASSERT_TRUE(requestOpenProject(app, path, "/home/u/Job One.mirsel", true));
  EXPECT_TRUE(a.projectLoading);
  EXPECT_EQ(a.projectLoadName, "Job One.mirsel");
  EXPECT_EQ(a.recoverySource, "/home/u/Job One.mirsel");
  EXPECT_TRUE(a.recovering);
  EXPECT_EQ(app.status.message, "");
  EXPECT_TRUE(a.workPending);
  waitForFlag(calcWorkerState().openDone);
  EXPECT_EQ(takeOpenResult().path, path);
}

// Stopping: a running calculation ends at its next stop check and the thread is joined.
using StopCalcWorker = WorkerTest;

TEST_F(StopCalcWorker, EndsARunningCalculationAndJoins) {
  CalcWorkerState& w = calcWorkerState();
  // A promise can be set only once, which holds here because the stop ends the batch inside its
  // first entry and the second never enters the generator.
  auto entered = std::make_shared<std::promise<void>>();
  w.hooks.generate = [entered](const CalcRequest&) -> std::vector<Toolpath> {
    entered->set_value();
    for (;;) testOpStop();  // a long computation that checks now and then
  };
  postCalcBatch({fakeRequest(foCuts), fakeRequest(foCuts)}, {});
  // Without this wait the stop could arrive before the calculation had begun, and nothing would be
  // interrupted.
  entered->get_future().wait();
  stopCalcWorker();
  EXPECT_FALSE(w.calcWorkerStarted);
  EXPECT_FALSE(w.calcDone.load());  // the batch was abandoned, not published
  // The stop flag is clear again and a new worker serves a new batch.
  FakeCounts counts;
  useFakeOperations(counts);
  // This operation raises a stop if the flag is still set, so an uncancelled result proves that
  // stopping the old worker left nothing behind.
  std::vector<CalcResult> results = runBatch({fakeRequest(foChecksStop)});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].cancelled);
}

// Stopping without a thread, stopping twice and starting twice are all allowed and leave
// calcWorkerStarted matching the last call.
TEST_F(StopCalcWorker, IdleAndNeverStarted) {
  stopCalcWorker();
  stopCalcWorker();
  startCalcWorker();
  startCalcWorker();  // once only
  EXPECT_TRUE(calcWorkerState().calcWorkerStarted);
  stopCalcWorker();
  EXPECT_FALSE(calcWorkerState().calcWorkerStarted);
}

}  // namespace
}  // namespace mirsel
