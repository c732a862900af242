// The inlay worker thread and its slots.
#include "panels/inlayworker.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include "toolpaths/progress.h"

namespace mirsel {

namespace {

struct InlayWorkerState {
  std::mutex lock;
  std::condition_variable wake;
  std::thread thread;
  bool started = false;
  bool quit = false;
  bool pending = false;
  bool running = false;
  InlayFitRequest request;
  InlayWorkerJobs jobs;
  bool fitReady = false;
  InlayFitResult fit;
  std::string fitKey;
  bool searchReady = false;
  InlaySearchResult search;

  InlayWorkerState() { jobs = defaultJobs(); }
  // The thread must not outlive the mutex, the condition and the slots it uses.
  ~InlayWorkerState() { stop(); }

  static InlayWorkerJobs defaultJobs() {
    InlayWorkerJobs j;
    j.fitCheck = inlayFitCheck;
    j.search = searchInlaySettings;
    return j;
  }

  void stop() {
    std::thread t;
    {
      std::lock_guard<std::mutex> g(lock);
      if (!started) return;
      quit = true;
      pending = false;
      request = InlayFitRequest{};
      t = std::move(thread);
      started = false;
    }
    wake.notify_all();
    if (t.joinable()) t.join();
    std::lock_guard<std::mutex> g(lock);
    quit = false;
  }
};

InlayWorkerState& inlayState() {
  static InlayWorkerState s;
  return s;
}

void stopInlayWorkerAtExit() { inlayState().stop(); }

// A worker still running when the process exits is joined before the globals it uses go.
void joinInlayWorkerAtExit() {
  static const bool registered = std::atexit(stopInlayWorkerAtExit) == 0;
  (void)registered;
}

// Runs one request; a recoverable failure leaves the result empty (ok false, found false, no tries).
void runInlayRequest(const InlayFitRequest& req, const InlayWorkerJobs& jobs, InlayFitResult& fit,
                     InlaySearchResult& search) {
  try {
    // A model test would reach the live model from this thread: such a setup is refused, and so is a
    // request that lacks a tool.
    if (req.setup.hasModel || req.setup.insideModel) return;
    const auto present = [](const Tool& t) { return t != nullptr; };
    if (req.candidates.empty()) {
      if (req.tool && jobs.fitCheck)
        fit = jobs.fitCheck(req.design, req.tool, req.clearanceTool, req.params, req.setup, 0);
    } else if (jobs.search && std::all_of(req.candidates.begin(), req.candidates.end(), present)) {
      search = jobs.search(req.design, req.candidates, req.clearanceTool, req.params, req.setup, kInlaySearchTries);
    }
  } catch (...) {
    // Whatever the failure, the wizard sees a result that is not ready and the thread goes on.
    fit = InlayFitResult{};
    search = InlaySearchResult{};
  }
}

void inlayWorker(InlayWorkerState& st) {
  // The fit checks report no progress to the calculation bar and never honour its Cancel: a
  // cancelled calculation must not end a check the wizard waits for.
  keepProgressPrivate(true);
  for (;;) {
    InlayFitRequest req;
    InlayWorkerJobs jobs;
    {
      std::unique_lock<std::mutex> lk(st.lock);
      st.wake.wait(lk, [&] { return st.pending || st.quit; });
      if (st.quit) return;
      req = std::move(st.request);
      st.request = InlayFitRequest{};
      st.pending = false;
      st.running = true;
      jobs = st.jobs;
    }
    InlayFitResult fit;
    InlaySearchResult search;
    runInlayRequest(req, jobs, fit, search);
    std::lock_guard<std::mutex> g(st.lock);
    st.running = false;
    if (!req.candidates.empty()) {
      st.search = std::move(search);
      st.searchReady = true;
    } else if (!st.pending) {
      st.fit = std::move(fit);
      st.fitKey = req.key;
      st.fitReady = true;
    }
  }
}

}  // namespace

void setInlayWorkerJobs(InlayWorkerJobs jobs) {
  InlayWorkerState& st = inlayState();
  std::lock_guard<std::mutex> g(st.lock);
  st.jobs = std::move(jobs);
}

void resetInlayWorkerJobs() {
  InlayWorkerState& st = inlayState();
  std::lock_guard<std::mutex> g(st.lock);
  st.jobs = InlayWorkerState::defaultJobs();
}

void initInlayWorker() {
  InlayWorkerState& st = inlayState();
  std::lock_guard<std::mutex> g(st.lock);
  if (!st.started) st.fitKey.clear();
}

void postInlayFitRequest(InlayFitRequest& request) {
  InlayWorkerState& st = inlayState();
  {
    std::lock_guard<std::mutex> g(st.lock);
    if (!st.started) {
      joinInlayWorkerAtExit();
      try {
        st.thread = std::thread(inlayWorker, std::ref(st));
      } catch (...) {
        request = InlayFitRequest{};
        throw;
      }
      st.started = true;
    }
    st.request = std::move(request);
    st.pending = true;
  }
  request = InlayFitRequest{};
  st.wake.notify_one();
}

bool takeInlayFitResult(InlayFitResult& result, std::string& key) {
  InlayWorkerState& st = inlayState();
  std::lock_guard<std::mutex> g(st.lock);
  if (!st.fitReady) return false;
  result = std::move(st.fit);
  st.fit = InlayFitResult{};
  key = st.fitKey;
  st.fitReady = false;
  return true;
}

bool takeInlaySearchResult(InlaySearchResult& result) {
  InlayWorkerState& st = inlayState();
  std::lock_guard<std::mutex> g(st.lock);
  if (!st.searchReady) return false;
  result = std::move(st.search);
  st.search = InlaySearchResult{};
  st.searchReady = false;
  return true;
}

bool inlayWorkerBusy() {
  InlayWorkerState& st = inlayState();
  std::lock_guard<std::mutex> g(st.lock);
  return st.running || st.pending;
}

void stopInlayWorker() { inlayState().stop(); }

}  // namespace mirsel
