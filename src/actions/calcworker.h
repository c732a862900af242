// The one background thread of the project commands: it loads a picture for import, reads a project
// file, loads and places a 3D model for import and calculates toolpath batches while the user keeps
// working. The main thread posts a request into one of four slots and signals; the worker serves
// one request per pass (picture, then project, then model, then calculation), moves the result into
// the matching result slot and raises that kind's done flag; the frame's collection takes it out.
// Requests and results are moved across, never shared. The mutex is held only to hand slots over.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "actions/calcrequest.h"
#include "actions/modelimport.h"
#include "actions/projectfile.h"
#include "codecs/bitmap.h"
#include "relief/mesh.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// The outcome of one operation of a batch. Copies share the toolpaths.
struct CalcResult {
  std::vector<Toolpath> toolpaths;
  std::string error;  // empty when the operation succeeded or was cancelled
  double seconds = 0;
  bool cancelled = false;
};

// The replaceable parts of the worker, for tests: the clock, the two calculation steps and a call
// at the start of every pass on the worker thread. Set them only while the worker is stopped.
struct CalcWorkerHooks {
  std::function<int64_t()> monotonicNanos;  // nanoseconds of a monotonic clock
  std::function<std::vector<Toolpath>(const CalcRequest&)> generate;
  std::function<void(const CalcRequest&, std::vector<Toolpath>&)> postSteps;
  std::function<void()> passStart;
};
CalcWorkerHooks defaultCalcWorkerHooks();

struct CalcWorkerState {
  // A worker still running when the process ends is stopped and joined here.
  ~CalcWorkerState();
  std::mutex calcMutex;
  std::condition_variable calcCond;
  std::thread thread;
  bool calcWorkerStarted = false;  // main thread only
  // Set under the mutex by stopCalcWorker; read by the picture decoder's progress without it.
  std::atomic<bool> quit{false};

  // Request flags and slots (under calcMutex).
  bool imageRequested = false, openRequested = false, modelRequested = false, calcRequested = false;
  std::string imagePath;
  std::string imageBytes;  // a file's encoded content, used when the path is empty
  std::string openPath;
  TextOutlineBuilder openOutlines;  // made on the main thread from a copy of the fonts
  ModelImportRequest modelRequest;
  std::vector<CalcRequest> calcRequests;
  std::vector<uint8_t> calcSkip;  // 1: the request is not computed

  // Result slots (under calcMutex), each replaced whole when the worker publishes.
  std::string imageError;
  Bitmap imageBitmap;
  ProjectLoad openLoad;
  ModelImportResult modelResult;
  std::vector<CalcResult> calcResults;

  // Raised after publishing, read by the main thread without the lock.
  std::atomic<bool> imageDone{false}, openDone{false}, modelDone{false}, calcDone{false};
  std::atomic<int32_t> imageProgress{0};  // per mille
  // Per mille of the model import: half once the file is read, whole once it is placed.
  std::atomic<int32_t> modelProgress{0};
  int32_t calcCurrentIndex = -1;          // under calcMutex
  bool calcBatchRunning = false;          // under calcMutex: taken and not yet published
  std::atomic<int32_t> calcDoneCount{0};

  // The worker's own one-entry mesh cache, keyed by path and modification time.
  MeshPtr cachedMesh;
  std::string cachedMeshPath;
  timespec cachedMeshTime{};
  std::atomic<int32_t> meshFilesRead{0};  // files parsed so far, for tests

  CalcWorkerHooks hooks = defaultCalcWorkerHooks();
};

// The process's worker state.
CalcWorkerState& calcWorkerState();

// Creates the thread on first use; a failed creation raises std::system_error and leaves the worker
// not started. Main thread.
void startCalcWorker();
// Ends the worker and joins it: a calculation ends at its next stop check, a picture load at its
// next progress report, a project read or mesh load finishes first. Every slot, result and the mesh
// cache are dropped; the hooks stay. Nothing happens when the worker is not running. Main thread.
void stopCalcWorker();

// Asks the worker to read a project file; false (and "Busy; please wait" in the status line) while
// a project loads or a calculation runs, and false with nothing posted when the worker cannot start.
bool requestOpenProject(AppContext& app, const std::string& path, const std::string& sourcePath, bool recovering);

// The posting step of the other three kinds: clear the done flag, start the worker, fill the slot
// and raise its flag under the mutex, signal.
void postImageRequest(const std::string& path, std::string bytes);
void postModelRequest(ModelImportRequest request);
// skip holds one entry per request (missing entries are computed); the done count restarts at 0.
void postCalcBatch(std::vector<CalcRequest> requests, std::vector<uint8_t> skip);

// Cancels entry i of the batch on the worker: its skip entry is set and, when it is the operation
// being computed, the stop flag too, both under the mutex so that the cancel is not lost between two
// operations.
// False when no batch is posted or running (the results are out, or about to be collected).
bool cancelCalcEntry(int32_t i);

// Taking a published result out of its slot, under the mutex; the done flag is left to the caller.
void takeImageResult(std::string& error, Bitmap& bitmap);
ProjectLoad takeOpenResult();
ModelImportResult takeModelResult();
std::vector<CalcResult> takeCalcResults();

}  // namespace mirsel
