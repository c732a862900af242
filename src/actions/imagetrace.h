// Tracing the selected picture into vectors while the Trace Image form is open. Every frame the
// form asks for the current inputs; a change sends a request to a thread of its own, and only the
// newest request counts: each request and each cancellation takes a new generation, the worker
// drops a waiting request that is outdated and abandons a running trace at its next progress
// report. The result becomes the preview the 2D view draws; Apply turns it into path objects under
// one undo step. The picture's pixels cross to the worker once per picture.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "codecs/trace.h"
#include "document/document.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// What the form and the 2D view read and set; main thread only.
struct TraceState {
  // The form's values; a corner fit of 0 says they were never given their defaults.
  TraceOptions settings{.threshold = 0.5, .invert = false, .cornerFit = 0};
  bool deleteImage = false;  // Apply deletes the picture in the same undo step
  bool groupTraced = false;  // Apply groups the new vectors
  bool dimImage = false;     // the 2D view dims the picture under the preview
  // The newest finished trace, in job millimetres, and the key of its inputs (empty: none).
  std::vector<Path> preview;
  int32_t previewCount = 0;
  std::string shownKey;
  // The key of the trace on the worker; empty when none is pending.
  std::string pendingKey;
  int32_t gen = 0;               // the newest generation this context handed out
  int32_t lastSentBitmapId = 0;  // the picture whose pixels the worker was sent last
  bool applyWhenDone = false;    // Apply was pressed while the trace ran
};
TraceState& traceStateOf(AppContext& app);
// The form's record when it has one (the views draw its preview); null before first use.
const TraceState* shownTrace(const AppContext& app);

// Raised from a superseded trace's progress report.
class TraceCancelled : public std::runtime_error {
 public:
  TraceCancelled() : std::runtime_error("superseded") {}
};

struct TraceRequest {
  int32_t gen = 0;
  int32_t bitmapId = 0;
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;  // empty when the worker has this picture's pixels already
  TraceOptions settings;
  double originX = 0, originY = 0, sizeX = 0, sizeY = 0;
};

struct TraceResult {
  int32_t gen = 0;
  std::string error;  // empty on success
  std::vector<Path> paths;
};

// Shared by the main thread and the worker. The slots are touched only under traceLock; the three
// numbers are single atomic words that may be read a step late.
struct TraceWorkerState {
  // A worker still running when the process ends is stopped and joined here.
  ~TraceWorkerState();
  std::mutex traceLock;
  std::condition_variable traceSignal;
  std::thread thread;
  bool traceThreadStarted = false;  // main thread only
  TraceRequest traceSlot;
  bool traceSlotFull = false;
  TraceResult traceResult;
  bool quit = false;  // under traceLock: the worker ends
  std::atomic<int32_t> currentTraceGen{0};
  std::atomic<int32_t> traceProgressPermille{0};
  std::atomic<int32_t> finishedTraceGen{0};
  // Counts for tests: requests whose pixels arrived, and traces begun.
  std::atomic<int32_t> pixelsReceived{0};
  std::atomic<int32_t> tracesStarted{0};
  // Called on the worker as a trace begins, with its generation; tests hold a trace there. Set
  // only while the worker is stopped.
  std::function<void(int32_t gen)> traceStart;
};
TraceWorkerState& traceWorkerState();

// Every input of a trace in one text: equal keys are the same trace.
std::string traceKey(const DocObjectData& image, const TraceOptions& settings);

// Makes sure the selected picture is traced with the current settings, or being traced.
void requestTrace(AppContext& app);
// Apply: true when vectors were added. While a trace runs it says "Tracing..." and applies when
// the result comes, if the form is still open.
bool traceImage(AppContext& app);
// Once per frame: takes the worker's result of the current generation into the preview.
void pollTrace(AppContext& app);
// The Trace Image form's command: first-use defaults, plain selection, a panel to show it in.
void openTraceImageForm(AppContext& app);
// Abandons the pending trace (the form closes); the preview stays.
void cancelPendingTrace(AppContext& app);
// The running trace's progress, 0 to 1.
double traceProgressFraction();
// Ends the worker (a running trace stops at its next progress report) and joins it; slots,
// numbers and counts start afresh. Nothing when it is not running. Main thread.
void stopTraceWorker();

}  // namespace mirsel
