/*
 * One background thread serves pictures, projects, models and calculation batches. The main thread
 * clears the kind's done flag, fills its request slot under calcMutex and signals calcCond; the
 * worker empties the slot, works without the lock, stores the result under it and then raises the
 * done flag. The take functions move the result out. A cancel or a shutdown also sets the
 * operation stop flag, which ends a running calculation at its next stop check.
 */
#include "actions/calcworker.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

#include "actions/actionsstate.h"
#include "actions/fileimport.h"
#include "actions/generate.h"
#include "actions/poststeps.h"
#include "base/errors.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "codecs/imageload.h"
#include "document/mirselfile.h"
#include "relief/solid.h"
#include "state/appcontext.h"
#include "state/filekinds.h"
#include "toolpaths/progress.h"

namespace mirsel {

namespace {

// The message of whatever a worker step raised; a worker never lets an exception end the process.
std::string caughtMessage() {
  // Rethrows the exception being handled, so it may be called only from inside a catch block.
  // bad_alloc is caught before its base class to give it a plain message.
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "not enough memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// ---- Picture ----

void servePicture(CalcWorkerState& w, std::string path, std::string bytes) {
  std::string error;
  Bitmap bitmap;
  try {
    // The decoder reports progress often; a quitting program ends the load there.
    ProgressFn progress = [&w](int32_t done, int32_t total) {
      // Progress is in thousandths: 50 of 200 gives 250. The product is formed in 64 bits so that
      // large counts do not overflow, and a total of 0 counts as 1.
      w.imageProgress.exchange(int32_t(int64_t(done) * 1000 / std::max(total, 1)));
      if (w.quit.load()) throw OpStopped();
    };
    bitmap = path.empty() ? decodeBitmap(bytes, progress) : loadBitmap(path, progress);
  } catch (...) {
    error = caughtMessage();
    bitmap.reset();
  }
  {
    std::lock_guard<std::mutex> lock(w.calcMutex);
    w.imageError = std::move(error);
    w.imageBitmap = std::move(bitmap);
  }
  // Raised after the result is in place, so whoever sees the flag finds the finished picture or
  // its error.
  w.imageDone.exchange(true);
}

// ---- Project ----

void serveOpen(CalcWorkerState& w, const std::string& path, const TextOutlineBuilder& outlines) {
  ProjectLoad load;
  try {
    load = outlines ? readProjectFile(path, outlines) : readProjectFile(path);
  } catch (...) {
    // A half-read project is dropped, but the path is kept so that the failure can still be tied
    // to its file.
    load = ProjectLoad();
    load.path = path;
    load.error = caughtMessage();
  }
  {
    std::lock_guard<std::mutex> lock(w.calcMutex);
    w.openLoad = std::move(load);
  }
  w.openDone.exchange(true);
}

// ---- Model ----

timespec modificationTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    throw OSError(std::filesystem::path(path).filename().string() + ": " +
                  std::generic_category().message(errno));
  return st.st_mtim;
}

MeshPtr readModelFile(const std::string& path) {
  if (fileKindOf(path) == FileKind::clip)
    return std::make_shared<Mesh>(
        readClipSolid(path, [](const std::string& p) { return readMirselJson(p, "clip"); }));
  return loadMesh(path);
}

// The mesh of the file, from the cache while the file keeps its modification time. The cache is
// emptied before a file is read, so a failed read leaves it empty.
const Mesh& cachedModel(CalcWorkerState& w, const std::string& path) {
  // The time is taken before the file is read. If the file changes during the read, the stored
  // time is the older one and the next request reads it again.
  const timespec time = modificationTime(path);
  // Nanoseconds are compared too, so a file saved twice within a second can still be told apart.
  if (w.cachedMesh && w.cachedMeshPath == path && w.cachedMeshTime.tv_sec == time.tv_sec &&
      w.cachedMeshTime.tv_nsec == time.tv_nsec)
    return *w.cachedMesh;
  w.cachedMesh.reset();
  w.cachedMeshPath.clear();
  w.meshFilesRead.fetch_add(1);
  MeshPtr mesh = readModelFile(path);
  // An empty mesh is refused before it is stored, so the next request for the file reads it again.
  if (!mesh || mesh->triangles.empty()) throw ValueError("the mesh is empty");
  w.cachedMesh = std::move(mesh);
  w.cachedMeshPath = path;
  w.cachedMeshTime = time;
  return *w.cachedMesh;
}

void serveModel(CalcWorkerState& w, ModelImportRequest request) {
  ModelImportResult result;
  try {
    const Mesh& mesh = cachedModel(w, request.path);
    w.modelProgress.exchange(500);
    // The mesh is passed as const because it stays in the cache, where a later import of the same
    // file with other settings uses it again.
    result = placeImportedModel(mesh, request);
  } catch (...) {
    result = ModelImportResult();
    result.error = caughtMessage();
  }
  // Set outside the try block, so a failed import also carries its key and preview mark. The key
  // is moved out last, when nothing reads the request any more.
  result.preview = request.preview;
  result.info.key = std::move(request.key);
  result.info.error = result.error;
  {
    std::lock_guard<std::mutex> lock(w.calcMutex);
    w.modelResult = std::move(result);
  }
  w.modelProgress.exchange(1000);
  w.modelDone.exchange(true);
}

// ---- Calculation ----

// Generator then post-steps, each in its share of the operation's progress; a stop leaves the
// result cancelled without error, any other failure gives its message, and the batch goes on.
void computeOperation(CalcWorkerState& w, const CalcRequest& request, CalcResult& result) {
  try {
    // Rest machining leaves more work to the post-steps, so the generator gets 0 to 0.4 of the
    // progress and they get the remainder; otherwise the generator gets 0 to 0.9.
    const double split = request.rest ? 0.4 : 0.9;
    result.toolpaths = narrowProgress(0, split, [&] { return w.hooks.generate(request); });
    narrowProgress(split, 1, [&] { w.hooks.postSteps(request, result.toolpaths); });
  } catch (const OpStopped&) {
    result.cancelled = true;
  } catch (...) {
    result.error = caughtMessage();
  }
}

void serveCalculation(CalcWorkerState& w, std::vector<CalcRequest> requests) {
  enableOpStop();
  std::vector<CalcResult> results;
  results.reserve(requests.size());
  for (size_t i = 0; i < requests.size(); ++i) {
    CalcResult result;
    bool skipped = false;
    {
      // The skip entry is read and the stop flag cleared under the same lock a cancel takes, so a
      // cancel of this entry lands either in its skip entry or in its stop flag.
      std::lock_guard<std::mutex> lock(w.calcMutex);
      // On quitting, the batch ends without results and calcDone is not raised.
      if (w.quit.load()) return;
      skipped = i < w.calcSkip.size() && w.calcSkip[i] != 0;
      result.cancelled = skipped;
      w.calcCurrentIndex = int32_t(i);
      // Without this, a cancel meant for the previous operation would also stop this one.
      setOpStop(false);
      checkOpStop(0);
    }
    const int64_t start = w.hooks.monotonicNanos();
    if (!skipped) computeOperation(w, requests[i], result);
    // A stop in the post-steps leaves the generator's toolpaths in the result; they are dropped
    // here.
    if (result.cancelled) result.toolpaths.clear();
    result.seconds = double(w.hooks.monotonicNanos() - start) / 1e9;
    // A skipped or failed operation gets a result too, which keeps results and requests aligned by
    // index.
    results.push_back(std::move(result));
    resetOpProgress();
    w.calcDoneCount.fetch_add(1);
  }
  // The copied grids and pictures can be large, so they are released before the results are handed
  // over.
  requests.clear();
  {
    std::lock_guard<std::mutex> lock(w.calcMutex);
    if (w.quit.load()) return;
    // A cancel that came after its operation's last stop check still holds: nothing the user
    // cancelled comes back with toolpaths.
    for (size_t i = 0; i < results.size() && i < w.calcSkip.size(); ++i)
      if (w.calcSkip[i] && !results[i].cancelled) {
        results[i].cancelled = true;
        results[i].toolpaths.clear();
        results[i].error.clear();
      }
    // Ending the batch under the lock that covered the check above leaves no gap: a cancel either
    // arrived in time to be applied there, or cancelCalcEntry finds no running batch.
    w.calcCurrentIndex = -1;
    w.calcBatchRunning = false;
    setOpStop(false);
    w.calcResults = std::move(results);
  }
  w.calcDone.exchange(true);
}

// ---- The loop ----

void calcWorker(CalcWorkerState& w) {
  for (;;) {
    if (w.hooks.passStart) w.hooks.passStart();
    std::unique_lock<std::mutex> lock(w.calcMutex);
    // The condition is tested before sleeping and after waking, so a request posted while the
    // worker was busy is found without a new signal, and a spurious wake-up does no harm.
    w.calcCond.wait(lock, [&w] {
      return w.quit.load() || w.imageRequested || w.openRequested || w.modelRequested || w.calcRequested;
    });
    if (w.quit.load()) return;
    // One kind per pass, in this order; the others stay posted for later passes.
    if (w.imageRequested) {
      w.imageRequested = false;
      std::string path = std::move(w.imagePath), bytes = std::move(w.imageBytes);
      w.imagePath.clear();
      w.imageBytes.clear();
      // The lock is released before the slow work, so the main thread can go on posting,
      // cancelling and taking results.
      lock.unlock();
      servePicture(w, std::move(path), std::move(bytes));
    } else if (w.openRequested) {
      w.openRequested = false;
      std::string path = w.openPath;
      TextOutlineBuilder outlines = std::move(w.openOutlines);
      // A moved-from function has an unspecified value, so the slot is emptied explicitly.
      w.openOutlines = nullptr;
      lock.unlock();
      serveOpen(w, path, outlines);
    } else if (w.modelRequested) {
      w.modelRequested = false;
      ModelImportRequest request = w.modelRequest;
      lock.unlock();
      serveModel(w, std::move(request));
    } else {
      w.calcRequested = false;
      // Set under the same lock that clears calcRequested, so cancelCalcEntry at no moment finds
      // an accepted batch neither posted nor running.
      w.calcBatchRunning = true;
      std::vector<CalcRequest> requests = std::move(w.calcRequests);
      w.calcRequests.clear();
      lock.unlock();
      serveCalculation(w, std::move(requests));
    }
  }
}

// The worker's entry: nothing escapes the thread.
void runCalcWorker(CalcWorkerState* w) {
  for (;;) {
    try {
      calcWorker(*w);
      return;
    } catch (...) {
      // Only a failure outside the guarded steps lands here (a lock, a hook); serve on.
      std::lock_guard<std::mutex> lock(w->calcMutex);
      w->calcCurrentIndex = -1;
    }
  }
}

// Back to a fresh state with the hooks kept; the thread is not running.
void dropSlots(CalcWorkerState& w) {
  std::lock_guard<std::mutex> lock(w.calcMutex);
  w.imageRequested = w.openRequested = w.modelRequested = w.calcRequested = false;
  w.imagePath.clear();
  w.imageBytes.clear();
  w.openPath.clear();
  w.openOutlines = nullptr;
  w.modelRequest = ModelImportRequest();
  w.calcRequests.clear();
  w.calcSkip.clear();
  w.imageError.clear();
  w.imageBitmap.reset();
  w.openLoad = ProjectLoad();
  w.modelResult = ModelImportResult();
  w.calcResults.clear();
  w.imageDone.exchange(false);
  w.openDone.exchange(false);
  w.modelDone.exchange(false);
  w.calcDone.exchange(false);
  w.imageProgress.exchange(0);
  w.calcCurrentIndex = -1;
  w.calcBatchRunning = false;
  w.calcDoneCount.exchange(0);
  w.cachedMesh.reset();
  w.cachedMeshPath.clear();
  w.cachedMeshTime = timespec{};
  w.meshFilesRead.exchange(0);
  // A quit flag left set would make the next worker return at once.
  w.quit.exchange(false);
  setOpStop(false);
}

}  // namespace

CalcWorkerHooks defaultCalcWorkerHooks() {
  CalcWorkerHooks h;
  // The steady clock does not jump when the system time is changed, so the measured durations stay
  // correct.
  h.monotonicNanos = [] {
    return int64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  };
  h.generate = generateOperation;
  h.postSteps = applyPostSteps;
  return h;
}

// Destroying a std::thread that is still joinable ends the process, so a running worker is stopped
// and joined first.
CalcWorkerState::~CalcWorkerState() {
  if (!thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(calcMutex);
    quit.exchange(true);
    setOpStop(true);
  }
  calcCond.notify_all();
  thread.join();
}

CalcWorkerState& calcWorkerState() {
  // Built on first use and destroyed at program exit, where the destructor joins a worker that is
  // still running.
  static CalcWorkerState state;
  return state;
}

void startCalcWorker() {
  CalcWorkerState& w = calcWorkerState();
  if (w.calcWorkerStarted) return;
  // If the thread cannot be created, std::system_error leaves before the started mark is set, so a
  // later call tries again.
  w.thread = std::thread(runCalcWorker, &w);
  w.calcWorkerStarted = true;
}

void stopCalcWorker() {
  CalcWorkerState& w = calcWorkerState();
  if (!w.calcWorkerStarted) return;
  {
    // Quit is set under the mutex so that it cannot fall between the worker's test and its sleep,
    // where the signal would be lost.
    std::lock_guard<std::mutex> lock(w.calcMutex);
    w.quit.exchange(true);
    setOpStop(true);
  }
  w.calcCond.notify_all();
  w.thread.join();
  w.calcWorkerStarted = false;
  // The slots are cleared after the join, when no worker can write into them any more.
  dropSlots(w);
}

bool requestOpenProject(AppContext& app, const std::string& path, const std::string& sourcePath, bool recovering) {
  ActionsState& a = actionsOf(app);
  if (a.projectLoading || a.calculating) {
    setStatus(app, "Busy; please wait");
    return false;
  }
  CalcWorkerState& w = calcWorkerState();
  // Cleared before the request is posted; a flag left from an earlier load would otherwise be
  // taken for this one's.
  w.openDone.exchange(false);
  try {
    startCalcWorker();
  } catch (const std::system_error& e) {
    setStatus(app, std::string("The project could not be opened: ") + e.what());
    return false;
  }
  // The text objects are outlined on the worker from a copy of the fonts taken here, so the worker
  // never reads the main thread's font registry.
  TextOutlineBuilder outlines = textOutlinesFromSnapshot();
  {
    std::lock_guard<std::mutex> lock(w.calcMutex);
    w.openPath = path;
    w.openOutlines = std::move(outlines);
    w.openRequested = true;
  }
  w.calcCond.notify_one();
  a.projectLoading = true;
  a.projectLoadName = std::filesystem::path(path).filename().string();
  a.recoverySource = sourcePath;
  a.recovering = recovering;
  setStatus(app, "");
  a.workPending = true;
  return true;
}

void postImageRequest(const std::string& path, std::string bytes) {
  CalcWorkerState& w = calcWorkerState();
  w.imageDone.exchange(false);
  w.imageProgress.exchange(0);
  // A failure to create the thread goes to the caller as an exception, with nothing posted.
  startCalcWorker();
  {
    std::lock_guard<std::mutex> lock(w.calcMutex);
    w.imagePath = path;
    w.imageBytes = std::move(bytes);
    // There is a single slot per kind, so a second request replaces one the worker has not taken
    // yet.
    w.imageRequested = true;
  }
  w.calcCond.notify_one();
}

void postModelRequest(ModelImportRequest request) {
  CalcWorkerState& w = calcWorkerState();
  w.modelDone.exchange(false);
  w.modelProgress.exchange(0);
  startCalcWorker();
  {
    std::lock_guard<std::mutex> lock(w.calcMutex);
    w.modelRequest = std::move(request);
    w.modelRequested = true;
  }
  w.calcCond.notify_one();
}

void postCalcBatch(std::vector<CalcRequest> requests, std::vector<uint8_t> skip) {
  CalcWorkerState& w = calcWorkerState();
  w.calcDone.exchange(false);
  w.calcDoneCount.exchange(0);
  startCalcWorker();
  {
    std::lock_guard<std::mutex> lock(w.calcMutex);
    w.calcRequests = std::move(requests);
    // The list may be shorter than the batch: entries past its end are not skipped, and
    // cancelCalcEntry extends it when needed.
    w.calcSkip = std::move(skip);
    w.calcRequested = true;
  }
  w.calcCond.notify_one();
}

bool cancelCalcEntry(int32_t i) {
  CalcWorkerState& w = calcWorkerState();
  std::lock_guard<std::mutex> lock(w.calcMutex);
  // A batch that is posted but not yet taken can be cancelled too; false means there is nothing to
  // cancel.
  if (i < 0 || !(w.calcBatchRunning || w.calcRequested)) return false;
  // Cancelling entry 2 with an empty list gives 0, 0, 1.
  if (size_t(i) >= w.calcSkip.size()) w.calcSkip.resize(size_t(i) + 1, 0);
  w.calcSkip[size_t(i)] = 1;
  // The stop flag acts on whatever is running, so it is set only when that is this entry; a later
  // one is skipped when its turn comes.
  if (w.calcCurrentIndex == i) setOpStop(true);
  return true;
}

void takeImageResult(std::string& error, Bitmap& bitmap) {
  CalcWorkerState& w = calcWorkerState();
  std::lock_guard<std::mutex> lock(w.calcMutex);
  error = std::move(w.imageError);
  // Moving leaves the string in an unspecified state, so it is cleared; a second take then gets no
  // error and no picture.
  w.imageError.clear();
  bitmap = std::move(w.imageBitmap);
  w.imageBitmap.reset();
}

ProjectLoad takeOpenResult() {
  CalcWorkerState& w = calcWorkerState();
  std::lock_guard<std::mutex> lock(w.calcMutex);
  ProjectLoad load = std::move(w.openLoad);
  w.openLoad = ProjectLoad();
  return load;
}

ModelImportResult takeModelResult() {
  CalcWorkerState& w = calcWorkerState();
  std::lock_guard<std::mutex> lock(w.calcMutex);
  ModelImportResult result = std::move(w.modelResult);
  w.modelResult = ModelImportResult();
  return result;
}

// Hands the results over once, aligned with the posted requests; before the batch is done, or on a
// second call, the list is empty.
std::vector<CalcResult> takeCalcResults() {
  CalcWorkerState& w = calcWorkerState();
  std::lock_guard<std::mutex> lock(w.calcMutex);
  std::vector<CalcResult> results = std::move(w.calcResults);
  w.calcResults.clear();
  return results;
}

}  // namespace mirsel
