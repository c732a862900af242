// The nesting worker thread and the slots through which it hands results to the main thread.
#include "vectors/nestworker.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/errors.h"
#include "vectors/nestsearch.h"

namespace mirsel {

namespace {

using Clock = std::chrono::steady_clock;

// Runs nesting requests on one background thread, with a single waiting slot that a newer
// submission overwrites. Each submission gets a generation number, and work whose number is no
// longer current stops and can't publish. The worker leaves groupings, results and errors in slots
// guarded by one mutex, from which the caller collects them by polling. Flags and generation
// numbers are atomic so that the search can check them without taking the lock. The fixed seed
// makes the random draws start alike for every request.
constexpr uint64_t kSeed = 12345;
constexpr auto kSnapshotGap = std::chrono::milliseconds(40);
constexpr auto kQuietAfterBest = std::chrono::milliseconds(400);

// The worker raises version and the reader copies it to taken; a difference means an unread
// result.
struct Channel {
  NestResult result;
  int32_t version = 0;
  int32_t taken = 0;
};

struct WorkerState {
  std::mutex lock;
  std::condition_variable signal;
  std::thread thread;
  bool workerStarted = false;
  bool quit = false;
  NestRequest pendingRequest;
  bool requestWaiting = false;
  std::atomic<int32_t> nestGeneration{0};
  std::atomic<bool> cancelFlag{false};
  std::atomic<bool> stopFlag{false};
  std::atomic<bool> quitFlag{false};
  NestGrouping publishedGrouping;
  int32_t groupingFor = 0;
  Channel latest;
  Channel best;
  std::atomic<int32_t> finishedGeneration{0};
  std::atomic<int32_t> workingGeneration{0};
  int32_t errorFor = 0;
  std::string errorMessage;

  // Joins the thread before the members go, since destroying a joinable std::thread ends the
  // program.
  ~WorkerState() { stop(); }

  void stop() {
    std::thread t;
    {
      std::lock_guard<std::mutex> g(lock);
      if (!workerStarted) return;
      quit = true;
      // The worker sees quit only while waiting; this atomic flag reaches it in the middle of a
      // search.
      quitFlag.exchange(true);
      cancelFlag.exchange(true);
      t = std::move(thread);
      workerStarted = false;
    }
    signal.notify_all();
    // Joined without the lock, because the worker needs that lock to finish its publishing and to
    // see quit.
    if (t.joinable()) t.join();
    std::lock_guard<std::mutex> g(lock);
    // Cleared so that a later submission can start a fresh thread.
    quit = false;
    quitFlag.exchange(false);
  }
};

WorkerState& state() {
  static WorkerState s;
  return s;
}

void raise(int32_t& counter) {
  // Thrown on the worker, this is caught in nestWorker and becomes the request's error message.
  if (counter == INT32_MAX) throw OverflowError("nest result counter overflow");
  ++counter;
}

// The work of one request, with the slots it publishes into.
class RequestRun {
 public:
  RequestRun(WorkerState& st, int32_t generation) : st_(st), gen_(generation) {}

  void run(NestRequest& req);

 private:
  bool stale() const { return st_.nestGeneration.load() != gen_ || st_.quitFlag.load(); }
  bool cancelled() const { return st_.cancelFlag.load() || stale(); }

  void publish(const NestResult& r, bool finished) {
    std::lock_guard<std::mutex> g(st_.lock);
    // Checked under the lock that submitNest holds while it changes the generation and resets the
    // slots, so an old result can't land in a new request's slot.
    if (st_.nestGeneration.load() != gen_) return;
    st_.latest.result = r;
    raise(st_.latest.version);
    // A finished nest goes into both slots, so a reader following latest alone still sees it.
    if (finished) {
      st_.best.result = r;
      raise(st_.best.version);
      lastPublished_ = Clock::now();
      quietUntil_ = lastPublished_ + kQuietAfterBest;
    }
  }

  // A progress snapshot, at most one every 40 ms and none soon after a new best.
  void snapshot(const NestResult& r) {
    const auto now = Clock::now();
    if (now < quietUntil_ || now - lastPublished_ < kSnapshotGap) return;
    publish(r, false);
    lastPublished_ = now;
  }

  WorkerState& st_;
  const int32_t gen_;
  Clock::time_point lastPublished_;
  // Starts equal to lastPublished_, so the first snapshot waits 40 ms, while one after a new best
  // waits 400 ms.
  Clock::time_point quietUntil_;
};

void RequestRun::run(NestRequest& req) {
  // Grouping, published once.
  std::vector<Polygons> partRegions;
  partRegions.reserve(req.parts.size());
  for (const NestShape& s : req.parts) partRegions.push_back(shapeRegion(s));
  NestGrouping grouping;
  grouping.groups = groupParts(partRegions);
  std::vector<Polygons> groupRegions;
  // Members are indices into req.parts, and groupRegions keeps the order of the groups, so a group
  // number means the same in the grouping and in the search.
  for (const std::vector<int32_t>& members : grouping.groups) {
    std::vector<NestShape> shapes;
    for (int32_t m : members) shapes.push_back(req.parts[size_t(m)]);
    groupRegions.push_back(groupRegion(shapes));
  }
  std::vector<Polygons> riderRegions;
  for (const NestShape& s : req.riders) riderRegions.push_back(shapeRegion(s));
  grouping.ridersOf = assignRiders(groupRegions, riderRegions);
  {
    std::lock_guard<std::mutex> g(st_.lock);
    if (st_.nestGeneration.load() == gen_) {
      st_.publishedGrouping = std::move(grouping);
      st_.groupingFor = gen_;
    }
  }

  // The first nest, with snapshots while it grows.
  lastPublished_ = quietUntil_ = Clock::now();
  NestSearch search = initNestSearch(groupRegions, req.container, req.settings, req.maxSheets, kSeed);
  const NestCancel cancel = [this] { return cancelled(); };
  while (firstNestStep(search, cancel)) snapshot(partialResult(search));
  // Stop is not tested here, so stopping early still delivers the first nest, whereas Cancel ends
  // the request without it.
  if (cancelled()) return;
  publish(search.haveBest ? search.best : search.current, true);

  // The search for better nests, until the time limit, Stop, Cancel or a newer request.
  if (!(req.timeLimit >= 0)) return;
  // Timing starts here, so grouping and the first nest don't use up the limit.
  const auto start = Clock::now();
  const auto limit = std::chrono::milliseconds(int64_t(std::min(req.timeLimit * 1000, 9e15)));
  for (;;) {
    // With fewer than two groups improveStep always declines, and the loop would spin. Stop is
    // seen between tries, so the candidate in progress is finished first.
    if (st_.stopFlag.load() || cancelled() || search.context.groupRegions.size() < 2) break;
    // A limit of 0 means no time limit.
    if (req.timeLimit != 0 && Clock::now() - start >= limit) break;
    if (improveStep(search, cancel)) {
      publish(search.best, true);
    } else if (!cancelled()) {
      snapshot(search.current);
    }
  }
}

void nestWorker(WorkerState& st) {
  for (;;) {
    NestRequest req;
    int32_t gen = 0;
    {
      std::unique_lock<std::mutex> lk(st.lock);
      // The predicate covers spurious wakeups and a request submitted before the worker began to
      // wait.
      st.signal.wait(lk, [&] { return st.requestWaiting || st.quit; });
      if (st.quit) return;
      req = std::move(st.pendingRequest);
      st.pendingRequest = NestRequest{};
      st.requestWaiting = false;
      // Read under the same lock as the request, so the number belongs to the request just taken.
      gen = st.nestGeneration.load();
      st.workingGeneration.exchange(gen);
    }
    // A failure ends this request visibly: its message stays readable and it counts as finished.
    std::string failure;
    try {
      RequestRun(st, gen).run(req);
    } catch (const std::exception& e) {
      failure = e.what();
      if (failure.empty()) failure = "nesting failed";
    } catch (...) {
      failure = "nesting failed";
    }
    if (!failure.empty()) {
      std::lock_guard<std::mutex> g(st.lock);
      st.errorFor = gen;
      st.errorMessage = failure;
    }
    // Set after the error has been stored, so a caller who sees the request finished can already
    // read its message. Cancelled and outdated requests get here too.
    st.finishedGeneration.exchange(gen);
  }
}

}  // namespace

void initNestWorker() { state(); }

int32_t submitNest(NestRequest& request) {
  WorkerState& st = state();
  std::unique_lock<std::mutex> lk(st.lock);
  // Thrown before anything changes, so the caller keeps the request and running work goes on.
  if (st.nestGeneration.load() == INT32_MAX) throw OverflowError("nest generation overflow");
  if (!st.workerStarted) {
    // The new thread blocks on the lock held here until the request is in place.
    st.thread = std::thread(nestWorker, std::ref(st));  // a failure to start propagates
    st.workerStarted = true;
  }
  st.pendingRequest = std::move(request);
  request = NestRequest{};
  st.requestWaiting = true;
  // Clears a Stop or Cancel meant for earlier work, which would otherwise end this request too.
  st.stopFlag.exchange(false);
  st.cancelFlag.exchange(false);
  const int32_t gen = st.nestGeneration.load() + 1;
  // From here the running request counts as stale and gives up at its next check.
  st.nestGeneration.exchange(gen);
  st.groupingFor = 0;
  st.latest.version = st.latest.taken = 0;
  st.best.version = st.best.taken = 0;
  lk.unlock();
  st.signal.notify_all();
  return gen;
}

// Hands the grouping over once by moving it out; a second call for the same generation returns
// false.
bool takeNestGrouping(int32_t generation, NestGrouping& grouping) {
  WorkerState& st = state();
  std::lock_guard<std::mutex> g(st.lock);
  if (generation == 0 || generation != st.groupingFor) return false;
  grouping = std::move(st.publishedGrouping);
  st.publishedGrouping = NestGrouping{};
  st.groupingFor = 0;
  return true;
}

// Gives the newest result per slot: if version went from 1 to 3 since the last call, the second is
// skipped. An output without news is left untouched.
NestTaken takeNestResults(NestResult& latest, NestResult& best) {
  WorkerState& st = state();
  std::lock_guard<std::mutex> g(st.lock);
  NestTaken t;
  if (st.latest.version != st.latest.taken) {
    latest = st.latest.result;
    st.latest.taken = st.latest.version;
    t.latest = true;
  }
  if (st.best.version != st.best.taken) {
    best = st.best.result;
    st.best.taken = st.best.version;
    t.best = true;
  }
  return t;
}

// Matches the last request the worker ended, so one replaced while still waiting never reports
// finished.
bool nestFinished(int32_t generation) { return generation == state().finishedGeneration.load(); }

void cancelNest() { state().cancelFlag.exchange(true); }

void stopNest() { state().stopFlag.exchange(true); }

std::string nestError(int32_t generation) {
  WorkerState& st = state();
  std::lock_guard<std::mutex> g(st.lock);
  return generation != 0 && generation == st.errorFor ? st.errorMessage : std::string();
}

void stopNestWorker() { state().stop(); }

}  // namespace mirsel
