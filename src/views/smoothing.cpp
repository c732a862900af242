/*
 * Refits the selected paths and keeps a preview of them current. startSmoothing collects the
 * targets, takes finished worker results and compares a key of settings and shapes; a new key
 * starts a fit, in the call or through the worker's request and result queues.
 * smoothVectorsCommand runs that step first, then writes the preview into the document, or fits
 * afresh when it does not match. A generation number ties results to requests and lets the worker
 * drop an overtaken fit. SmoothState stays with the calling thread; only the queues, two flags and
 * that number are shared.
 */
#include "actions/lifecycle.h"
#include "views/smoothing.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/floattext.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "geometry/vec.h"
#include "state/appcontext.h"
#include "views/toolpathdisplay.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

struct SmoothRequest {
  int32_t generation = 0;
  FitSettings settings;
  std::vector<Path> paths;
};

// An unbounded first-in first-out queue with its own lock and wake-up.
template <typename T>
struct SmoothChannel {
  std::mutex lock;
  std::condition_variable ready;
  std::deque<T> items;
};

// The newest request number; the user interface writes it, the worker reads it between paths.
std::atomic<int32_t> smoothGeneration{0};

class SmoothWorker {
 public:
  // Joins the thread before any member is destroyed, since run() uses the queues and flags until
  // it returns.
  ~SmoothWorker() { stop(); }

  void send(SmoothRequest request) {
    // Held for the whole call, so that stop() cannot join the thread between the start check and
    // the push. The order is this lock first, then a queue's lock.
    std::lock_guard<std::mutex> guard(starting_);
    // Not joinable means never started or stopped since, so a send after stop() starts a new
    // thread. The flag must be lowered before that, or run() would return at once.
    if (!thread_.joinable()) {
      {
        std::lock_guard<std::mutex> l(requests_.lock);
        stopping_ = false;
      }
      thread_ = std::thread([this] { run(); });
    }
    {
      std::lock_guard<std::mutex> l(requests_.lock);
      requests_.items.push_back(std::move(request));
    }
    requests_.ready.notify_one();
  }

  // A waiting result, without waiting: nothing when the queue is empty or busy.
  std::optional<SmoothResult> tryReceive() {
    // The calling frame never waits for the worker's push. A result missed here stays queued, and
    // startSmoothing keeps asking for redraws while a request is pending, so a later frame takes
    // it.
    std::unique_lock<std::mutex> l(results_.lock, std::try_to_lock);
    if (!l.owns_lock() || results_.items.empty()) return std::nullopt;
    SmoothResult r = std::move(results_.items.front());
    results_.items.pop_front();
    return r;
  }

  // Blocks until the worker has no request left, its last result (if any) already sent.
  void waitIdle() {
    if (!started()) return;
    std::unique_lock<std::mutex> l(requests_.lock);
    // An empty queue alone does not mean idle, because the worker empties it before it starts
    // fitting; busy_ covers that stretch. A stop also ends the wait.
    idle_.wait(l, [this] { return stopping_ || (requests_.items.empty() && !busy_); });
  }

  bool started() {
    std::lock_guard<std::mutex> guard(starting_);
    return thread_.joinable();
  }

  void stop() {
    std::lock_guard<std::mutex> guard(starting_);
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> l(requests_.lock);
      // Set under the lock that run() tests it with, so the worker cannot check the flag, miss the
      // wake-up and then sleep on.
      stopping_ = true;
      requests_.items.clear();
    }
    requests_.ready.notify_one();
    idle_.notify_all();
    // Waits for a fit in progress to finish, since smoothPaths does not look at stopping_. Holding
    // starting_ here cannot deadlock because run() never takes it.
    thread_.join();
    // Cleared only after the join, when no more results can be pushed; a worker started later
    // begins with an empty queue.
    std::lock_guard<std::mutex> l(results_.lock);
    results_.items.clear();
  }

 private:
  void run() {
    while (true) {
      SmoothRequest request;
      {
        std::unique_lock<std::mutex> l(requests_.lock);
        requests_.ready.wait(l, [this] { return stopping_ || !requests_.items.empty(); });
        if (stopping_) return;
        // Only the newest request is worth the work; the older ones were overtaken while waiting.
        request = std::move(requests_.items.back());
        requests_.items.clear();
        // Set under the same lock that emptied the queue, so waitIdle never sees a moment with no
        // request and no work.
        busy_ = true;
      }
      SmoothResult result;
      try {
        result = smoothPaths(request.paths, request.settings, request.generation);
      } catch (...) {
        // A fit that fails leaves the preview pending until the next change asks again; the worker
        // itself carries on.
        result.ok = false;
      }
      if (result.ok) {
        std::lock_guard<std::mutex> l(results_.lock);
        results_.items.push_back(std::move(result));
      }
      results_.ready.notify_one();
      {
        // Lowered only after the result has been queued, so a caller returning from waitIdle finds
        // it there.
        std::lock_guard<std::mutex> l(requests_.lock);
        busy_ = false;
      }
      idle_.notify_all();
    }
  }

  // Guards thread_ against a start, a stop and a query at the same time.
  std::mutex starting_;
  std::thread thread_;
  bool stopping_ = false;  // guarded by the request queue's lock
  bool busy_ = false;      // a request is being worked on; guarded by the request queue's lock
  std::condition_variable idle_;
  SmoothChannel<SmoothRequest> requests_;
  SmoothChannel<SmoothResult> results_;
};

SmoothWorker& smoothWorker() {
  static SmoothWorker worker;
  return worker;
}

void collectInto(const DocObject& object, SmoothTargets& into) {
  if (!object) return;
  switch (object->kind) {
    case ObjKind::path:
      // A path without a segment has nothing to fit. The handle itself is stored, so Apply can
      // write to the document's object through it.
      if (segmentCount(object->path) > 0) into.objects.push_back(object);
      break;
    case ObjKind::text:
      ++into.texts;
      break;
    case ObjKind::group:
      for (const DocObject& child : object->children) collectInto(child, into);
      break;
    default:
      break;
  }
}

int32_t vertexTotal(const std::vector<Path>& paths) {
  // Summed in 64 bits and capped, so that a huge selection cannot wrap to a small number and be
  // fitted within the frame.
  int64_t n = 0;
  for (const Path& p : paths) n += int64_t(p.verts.size());
  return int32_t(std::min<int64_t>(n, INT32_MAX));
}

std::vector<Path> targetPaths(const SmoothTargets& targets) {
  // One path per target in the same order; Apply pairs them again by index.
  std::vector<Path> out;
  out.reserve(targets.objects.size());
  for (const DocObject& obj : targets.objects) out.push_back(obj->path);
  return out;
}

bool fittedVertexSame(const PathVertex& a, const PathVertex& b) {
  return a.p == b.p && a.kind == b.kind && a.bulge == b.bulge && a.c1 == b.c1 && a.c2 == b.c2;
}

bool fittedPathSame(const Path& a, const Path& b) {
  // The sizes must be compared first, because this form of std::equal reads as many elements of b
  // as a has.
  return a.closed == b.closed && a.verts.size() == b.verts.size() &&
         std::equal(a.verts.begin(), a.verts.end(), b.verts.begin(), fittedVertexSame);
}

bool fittedPathsSame(const std::vector<Path>& a, const std::vector<Path>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), fittedPathSame);
}

void raiseGeneration(SmoothState& s) {
  // The first request gets 1, which leaves 0 free for fits that are never overtaken. Publishing
  // the number makes a running worker fit give up before its next path.
  ++s.generation;
  smoothGeneration.exchange(s.generation);
}

void takePreview(SmoothState& s, SmoothResult&& r, std::vector<Path>&& from, std::string key) {
  s.results = std::move(r.paths);
  s.nodesBefore = r.nodesBefore;
  s.nodesAfter = r.nodesAfter;
  s.maxDeviation = r.maxDeviation;
  s.fittedFrom = std::move(from);
  s.doneKey = std::move(key);
}

// The worker's finished results: the newest request's becomes the preview, the rest are late.
void takeWorkerResults(AppContext& app, SmoothState& s) {
  if (!smoothWorker().started()) return;
  while (std::optional<SmoothResult> r = smoothWorker().tryReceive()) {
    // A fit can finish just before it is overtaken: with 7 as the newest number, a queued result
    // numbered 6 is dropped here.
    if (r->generation != s.generation || s.pendingKey.empty()) continue;
    std::string key = std::move(s.pendingKey);
    // A moved-from string has no guaranteed content, and an empty key is what marks that nothing
    // is pending.
    s.pendingKey.clear();
    takePreview(s, std::move(*r), std::move(s.pendingFrom), std::move(key));
    s.pendingFrom.clear();
    app.redrawRequested = true;
  }
}

// The name of a target's smoothed copy.
std::string smoothedName(const DocObjectData& target) {
  return target.name.empty() ? "Smoothed" : target.name + " (smoothed)";
}

}  // namespace

void collectSmoothTargets(const DocObject& object, SmoothTargets& into) {
  collectInto(object, into);
}

SmoothTargets smoothTargets(AppContext& app) {
  SmoothTargets t;
  // No document gives no targets, which the callers treat like an empty selection.
  if (!app.document) return t;
  for (const DocObject& obj : selectedObjects(*app.document)) collectInto(obj, t);
  return t;
}

std::string smoothRequestKey(const FitSettings& s, const SmoothTargets& targets) {
  std::string key = std::to_string(int(s.fit));
  // The separators keep neighbouring numbers apart: id 1 with 23 vertices gives ";1:23", while id
  // 12 with 3 gives ";12:3".
  auto add = [&key](const char* separator, const std::string& value) {
    key += separator;
    key += value;
  };
  add(",", formatFloat(s.tolerance));
  add(",", formatFloat(s.smoothing));
  add(",", s.keepCorners ? "1" : "0");
  add(",", formatFloat(s.cornerAngle));
  for (const DocObject& obj : targets.objects) {
    const Path& p = obj->path;
    add(";", std::to_string(obj->id));
    add(":", std::to_string(p.verts.size()));
    if (!p.verts.empty()) {
      add(":", formatVec2(p.verts.front().p));
      add("", formatVec2(p.verts.back().p));
    }
    // The count and the ends miss a node moved inside the path; the hash of the whole path does not.
    add("#", std::to_string(pathHash(p)));
  }
  return key;
}

SmoothResult smoothPaths(const std::vector<Path>& paths, const FitSettings& settings, int32_t generation) {
  SmoothResult r;
  r.ok = true;
  r.generation = generation;
  // The sampling step for the deviation is a twentieth of the tolerance but at least 0.002: a
  // tolerance of 0.1 gives 0.005, and 0.01 gives 0.002 instead of 0.0005.
  const double step = std::max(settings.tolerance * 0.05, 0.002);
  int64_t before = 0, after = 0;
  for (const Path& path : paths) {
    // Tested before each path, so one long path is always fitted to its end before the request is
    // dropped.
    if (generation > 0 && generation != smoothGeneration.load()) return {false, generation, {}, 0, 0, 0};
    Path fitted = fitPath(path, settings);
    before += int64_t(path.verts.size());
    after += int64_t(fitted.verts.size());
    r.maxDeviation = std::max(r.maxDeviation, pathDeviation(path, fitted, step));
    r.paths.push_back(std::move(fitted));
  }
  r.nodesBefore = int32_t(std::min<int64_t>(before, INT32_MAX));
  r.nodesAfter = int32_t(std::min<int64_t>(after, INT32_MAX));
  return r;
}

void startSmoothing(AppContext& app) {
  SmoothState& s = viewsOf(app).smooth;
  const SmoothTargets targets = smoothTargets(app);
  s.textsSkipped = targets.texts;
  const std::string key = smoothRequestKey(s.settings, targets);
  // Taken before the keys are compared, so that a result which has just arrived counts as done in
  // this same frame.
  takeWorkerResults(app, s);
  if (!s.pendingKey.empty()) app.redrawRequested = true;
  // Without the test against the pending key each frame would raise the generation again and
  // overtake its own request.
  if (key == s.doneKey || key == s.pendingKey) return;

  std::vector<Path> paths = targetPaths(targets);
  // Raised for the inline case too: a worker fit still running for an older key must not replace
  // the new preview.
  raiseGeneration(s);
  // An empty selection has 0 vertices and takes this way as well, which replaces the old preview
  // with an empty one.
  if (vertexTotal(paths) <= kSmoothInlineVertices) {
    SmoothResult r = smoothPaths(paths, s.settings, 0);
    takePreview(s, std::move(r), std::move(paths), key);
    s.pendingKey.clear();
    s.pendingFrom.clear();
    app.redrawRequested = true;
    return;
  }
  // Copied before the paths are moved into the request; the copies become fittedFrom when its
  // result arrives.
  s.pendingFrom = paths;
  smoothWorker().send({s.generation, s.settings, std::move(paths)});
  s.pendingKey = key;
  app.redrawRequested = true;
}

bool smoothVectorsCommand(AppContext& app) {
  const SmoothTargets targets = smoothTargets(app);
  // This also covers a missing document, so the dereference further down is valid.
  if (targets.objects.empty()) {
    setStatus(app, "Select the vectors to smooth");
    return false;
  }
  startSmoothing(app);
  SmoothState& s = viewsOf(app).smooth;
  const std::vector<Path> paths = targetPaths(targets);
  // The preview stands only for the very paths it was fitted from: a node moved since (even one
  // that keeps the key) would otherwise be undone by the smoothing of the old shape.
  SmoothResult use{true, 0, s.results, s.nodesBefore, s.nodesAfter, s.maxDeviation};
  // A large selection has usually only just been sent to the worker, so it is fitted here and the
  // call blocks until that is done. The size test also keeps use.paths[i] within range for every
  // target.
  if (!s.pendingKey.empty() || s.results.size() != paths.size() || !fittedPathsSame(s.fittedFrom, paths))
    use = smoothPaths(paths, s.settings, 0);

  DocumentData& doc = *app.document;
  // Comes before the first change, so that the undo step can hold the shapes as they were.
  pushDocUndo(doc, "Smooth vectors");
  if (s.replaceOriginals) {
    for (size_t i = 0; i < targets.objects.size(); ++i) targets.objects[i]->path = use.paths[i];
  } else {
    // The targets were collected earlier into their own list, so clearing the selection and adding
    // objects does not disturb the loop; only the copies end up selected.
    clearSelection(doc);
    for (size_t i = 0; i < targets.objects.size(); ++i) {
      const DocObjectData& target = *targets.objects[i];
      DocObject copy = addPathObject(doc, use.paths[i], smoothedName(target));
      copy->layer = target.layer;
      copy->selected = true;
    }
  }
  doc.modified = true;
  markVectorsChanged(app);
  // A request key is never empty, so an empty doneKey matches none and the next startSmoothing
  // fits again. Raising the generation below withdraws a fit the worker may still be running.
  s.doneKey.clear();
  s.pendingKey.clear();
  s.pendingFrom.clear();
  raiseGeneration(s);
  const size_t n = targets.objects.size();
  setStatus(app, "Smoothed " + std::to_string(n) + (n == 1 ? " vector: " : " vectors: ") +
                     std::to_string(use.nodesBefore) + " nodes became " + std::to_string(use.nodesAfter));
  return true;
}

int32_t smoothGenerationNow() {
  return smoothGeneration.load();
}

void waitForSmoothingWorker() {
  smoothWorker().waitIdle();
}

void stopSmoothingWorker() {
  smoothWorker().stop();
}

}  // namespace mirsel
