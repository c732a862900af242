// The reach-check worker and the frame's side of it: posting a job once its stock is simulated and
// taking the answer back.
#include "actions/reachworker.h"

#include <exception>
#include <utility>

#include "actions/actionsstate.h"
#include "actions/batches.h"
#include "base/errors.h"
#include "state/appcontext.h"
#include "toolpaths/progress.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

// The toolpath the check walks, made of the request's copies alone.
ToolpathData checkedToolpath(const ReachRequest& request) {
  ToolpathData tp;
  if (!request.tool) throw ValueError("The toolpath has no tool");
  tp.tool = request.tool;
  tp.moves = request.moves;
  tp.homeX = request.homeX;
  tp.homeY = request.homeY;
  tp.homeZ = request.homeZ;
  tp.safeZ = 0;
  return tp;
}

ReachAnswer runCheck(const ReachWorkerState& w, const ReachRequest& request) {
  ReachAnswer answer;
  answer.serial = request.serial;
  try {
    const ToolpathData tp = checkedToolpath(request);
    const HeightGrid* grid = request.grid.w > 0 ? &request.grid : nullptr;
    answer.summary = w.check(tp, grid, request.stockTopZ, request.stockRect);
  } catch (const std::exception& e) {
    answer.failed = true;
    answer.error = e.what();
  } catch (...) {
    answer.failed = true;
    answer.error = "unknown error";
  }
  return answer;
}

void runPassSummaryWorker(ReachWorkerState* w) {
  // A calculation's Cancel is not meant for the check, nor is the calculation bar.
  useOwnStopFlag(&w->quit);
  keepProgressPrivate(true);
  for (;;) {
    ReachRequest request;
    {
      std::unique_lock<std::mutex> lock(w->reachMutex);
      w->reachCond.wait(lock, [w] { return w->reachRequested || w->quit.load(); });
      if (w->quit.load()) return;
      request = std::move(w->request);
      w->request = ReachRequest{};
      w->reachRequested = false;
    }
    ReachAnswer answer = runCheck(*w, request);
    request = ReachRequest{};  // the copies go before the answer is out
    std::lock_guard<std::mutex> lock(w->reachMutex);
    w->answer = std::move(answer);
    w->reachDone.store(true);
  }
}

ReachRequest buildRequest(const ReachJob& job, HeightGridPtr grid) {
  const ToolpathData& tp = *job.toolpath;
  ReachRequest r;
  r.serial = job.serial;
  r.moves = tp.moves;
  r.tool = cloneTool(*tp.tool);
  r.homeX = tp.homeX;
  r.homeY = tp.homeY;
  r.homeZ = tp.homeZ;
  if (grid) r.grid = std::move(*grid);
  r.stockTopZ = job.stockTopZ;
  r.stockRect = job.stockRect;
  return r;
}

// The job's stock is ready (or it needs none): its request goes into the slot.
void postReachJob(ReachJob& job, HeightGridPtr grid) {
  ReachWorkerState& w = reachWorkerState();
  job.serial = ++w.lastSerial;
  ReachRequest request = buildRequest(job, std::move(grid));
  w.reachDone.store(false);
  startPassSummaryWorker();
  {
    std::lock_guard<std::mutex> lock(w.reachMutex);
    w.request = std::move(request);
    w.reachRequested = true;
  }
  w.reachCond.notify_one();
  job.posted = true;
}

// The answer for the job, when it is in; an answer left by a job dropped earlier is thrown away.
bool takeAnswer(const ReachJob& job, ReachAnswer& out) {
  ReachWorkerState& w = reachWorkerState();
  if (!w.reachDone.load()) return false;
  std::lock_guard<std::mutex> lock(w.reachMutex);
  ReachAnswer answer = std::move(w.answer);
  w.answer = ReachAnswer{};
  w.reachDone.store(false);
  if (answer.serial != job.serial) return false;
  out = std::move(answer);
  return true;
}

void storeAnswer(AppContext& app, const ReachJob& job, const ReachAnswer& answer) {
  ToolpathData& tp = *job.toolpath;
  tp.shankCheck = answer.failed ? ShankCheck{} : answer.summary;
  tp.shankCheck.stamp = job.stamp;
  if (answer.failed) setStatus(app, "Reach check failed: " + tp.name + ": " + answer.error);
}

}  // namespace

ReachWorkerState::~ReachWorkerState() {
  if (!thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(reachMutex);
    quit.store(true);
  }
  reachCond.notify_all();
  thread.join();
}

ReachWorkerState& reachWorkerState() {
  static ReachWorkerState state;
  return state;
}

void startPassSummaryWorker() {
  ReachWorkerState& w = reachWorkerState();
  if (w.reachWorkerStarted) return;
  w.quit.store(false);
  w.thread = std::thread(runPassSummaryWorker, &w);
  w.reachWorkerStarted = true;
}

void stopPassSummaryWorker() {
  ReachWorkerState& w = reachWorkerState();
  if (!w.reachWorkerStarted) return;
  {
    std::lock_guard<std::mutex> lock(w.reachMutex);
    w.quit.store(true);
  }
  w.reachCond.notify_all();
  w.thread.join();
  w.reachWorkerStarted = false;
  w.reachRequested = false;
  w.request = ReachRequest{};
  w.answer = ReachAnswer{};
  w.reachDone.store(false);
  w.check = reachCheck;
}

void pollPassSummary(AppContext& app) {
  ActionsState& a = actionsOf(app);
  if (!a.pendingReach) return;
  app.redrawRequested = true;  // frames keep coming while a check waits
  ReachJob& job = *a.pendingReach;
  if (job.posted) {
    ReachAnswer answer;
    if (!takeAnswer(job, answer)) return;
    const std::shared_ptr<ReachJob> done = std::move(a.pendingReach);
    a.pendingReach.reset();
    storeAnswer(app, *done, answer);
    return;
  }
  HeightGridPtr grid;
  if (job.stockSim) {
    if (!advanceStockSim(*job.stockSim, 0)) return;
    grid = readSimulatedStock(*job.stockSim);
    job.stockSim.reset();
  }
  postReachJob(job, std::move(grid));
}

}  // namespace mirsel
