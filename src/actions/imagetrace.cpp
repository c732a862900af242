// Image tracing: the requests and the preview on the main thread, the trace on its own worker.
#include "actions/imagetrace.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/opforms.h"
#include "actions/sourceids.h"
#include "base/errors.h"
#include "base/floattext.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/vec.h"
#include "state/appcontext.h"
#include "state/placement.h"
#include "state/viewhelpers.h"
#include "toolpaths/progress.h"

namespace mirsel {
namespace {

// ---- the worker ----

// What the worker keeps between requests: the pixels of the picture it was sent last, and their
// darkness field for the invert and smooth options it was made with, so that a change of the
// threshold or of the fitting traces again without reading every pixel again.
struct PixelCache {
  // Four bytes per pixel. The pixels and the id, width and height below are replaced together when
  // a request brings a new picture.
  std::vector<uint8_t> pixels;
  int32_t bitmapId = -1;
  int32_t width = 0, height = 0;
  std::vector<float> field;
  // True only while the field matches the pixels above and the two options below.
  bool fieldKept = false;
  bool fieldInvert = false, fieldSmooth = false;
};

// Returns the cached darkness field, computing it again when the invert or smooth option or the
// pixel count differs. A 200 by 100 picture needs 20000 values. A new threshold passes the test
// and reuses the field. The reference points into the cache and holds until the next change of it.
const std::vector<float>& darknessOf(PixelCache& cache, int32_t width, int32_t height, const TraceOptions& options,
                                     const TraceProgressFn& progress) {
  if (!cache.fieldKept || cache.fieldInvert != options.invert || cache.fieldSmooth != options.smooth ||
      cache.field.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    // The progress callback can throw out of darknessField. The flag is lowered first, so that a
    // cancelled run leaves no field marked as usable.
    cache.fieldKept = false;
    cache.field = darknessField(width, height, cache.pixels, options, progress);
    cache.fieldKept = true;
    cache.fieldInvert = options.invert;
    cache.fieldSmooth = options.smooth;
  }
  return cache.field;
}

// A trace whose generation is no longer current stops at its next report.
void reportTraceProgress(TraceWorkerState& w, int32_t gen, double fraction) {
  // The exception unwinds through the tracing code up to traceRequest, which is how a long trace
  // is stopped without a flag of its own.
  if (w.currentTraceGen.load() != gen) throw TraceCancelled();
  // A NaN is turned into 0 first, since clamping would not remove it and converting it to an
  // integer is undefined.
  const double f = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
  // Thousandths fit one atomic integer: 0.4567 is stored as 456.
  w.traceProgressPermille.exchange(static_cast<int32_t>(std::trunc(f * 1000)));
}

// False when the worker is to end.
bool takeTraceRequest(TraceWorkerState& w, TraceRequest& request) {
  std::unique_lock<std::mutex> lock(w.traceLock);
  // The condition is tested under the lock before sleeping, so a request posted while the worker
  // was busy is found at once, and a spurious wake-up just waits again.
  w.traceSignal.wait(lock, [&w] { return w.traceSlotFull || w.quit; });
  // Quitting comes before a waiting request, which is then left in the slot.
  if (w.quit) return false;
  request = std::move(w.traceSlot);
  w.traceSlot = TraceRequest{};
  w.traceSlotFull = false;
  return true;
}

// The trace of the request over the cached pixels; false when it was superseded.
bool traceRequest(TraceWorkerState& w, const TraceRequest& request, PixelCache& cache, TraceResult& result) {
  // Set before anything can fail, because pollTrace discards a result whose generation is not the
  // current one, and an error has to get through too.
  result.gen = request.gen;
  try {
    w.tracesStarted.fetch_add(1);
    if (w.traceStart) w.traceStart(request.gen);
    // A 200 by 100 picture needs 80000 bytes. Negative sizes count as 0, so that the conversion to
    // size_t cannot turn them into huge numbers.
    const size_t needed = size_t(std::max(request.width, 0)) * size_t(std::max(request.height, 0)) * 4;
    // A request without pixels relies on the cache holding its picture. If it does not, the error
    // below is reported as a failed trace instead of tracing another picture.
    if (cache.bitmapId != request.bitmapId || cache.pixels.size() < needed)
      throw ValueError("the bitmap's pixels did not arrive");
    const int32_t gen = request.gen;
    const TraceProgressFn progress = [&w, gen](double f) { reportTraceProgress(w, gen, f); };
    // When this is false the result has no paths and no error, so the preview ends up empty
    // without a failure message.
    if (tracePlacesOutlines(request.width, request.height, request.sizeX, request.sizeY)) {
      const std::vector<float>& field = darknessOf(cache, request.width, request.height, request.settings, progress);
      result.paths = traceDarkness(request.width, request.height, field, request.settings, request.originX,
                                   request.originY, request.sizeX, request.sizeY, progress);
    }
  } catch (const TraceCancelled&) {
    // This handler has to stand before the one for std::exception, from which TraceCancelled
    // derives; otherwise a superseded trace would be published as an error.
    return false;
  } catch (const std::exception& e) {
    result.paths.clear();
    result.error = e.what();
  } catch (...) {
    // Whatever else was thrown has to stop here too: an exception leaving the thread function
    // would end the process.
    result.paths.clear();
    result.error = "unknown error";
  }
  return true;
}

// The worker's loop: wait for a request, take over any pixels it brings, drop it if it is
// outdated, trace it and publish the result. The cache lives on this thread's stack, so it needs
// no lock and is gone when the worker ends.
void runTraceWorker(TraceWorkerState* w) {
  keepProgressPrivate(true);  // the calculation bar belongs to the calculation
  PixelCache cache;
  for (;;) {
    TraceRequest request;
    if (!takeTraceRequest(*w, request)) return;
    if (!request.rgba.empty()) {
      // Kept even when the request itself is dropped below: later ones come without pixels.
      cache.pixels = std::move(request.rgba);
      // A new picture of the same size with the same options would pass the test in darknessOf and
      // be traced from the old picture's field.
      cache.fieldKept = false;
      cache.field = {};
      cache.bitmapId = request.bitmapId;
      cache.width = request.width;
      cache.height = request.height;
      w->pixelsReceived.fetch_add(1);
    }
    if (w->currentTraceGen.load() != request.gen) continue;
    TraceResult result;
    if (!traceRequest(*w, request, cache, result)) continue;
    {
      // The result is stored before its generation is announced below. pollTrace reads the number
      // first and takes the result afterwards, so the opposite order could hand it an older
      // result.
      std::lock_guard<std::mutex> lock(w->traceLock);
      w->traceResult = std::move(result);
    }
    w->finishedTraceGen.exchange(request.gen);
  }
}

// The flag is set only after the thread exists. If creating it throws, the next call tries again.
void startTraceWorker() {
  TraceWorkerState& w = traceWorkerState();
  if (w.traceThreadStarted) return;
  w.thread = std::thread(runTraceWorker, &w);
  w.traceThreadStarted = true;
}

// ---- the main thread ----

bool tracePendingIn(const TraceState& t) {
  return !t.pendingKey.empty();
}

// The pending key is changed through this function, which keeps the flag in the actions state in
// step with it.
void setPendingKey(AppContext& app, TraceState& t, std::string key) {
  t.pendingKey = std::move(key);
  actionsOf(app).tracePending = tracePendingIn(t);
}

// A new generation makes whatever the worker holds outdated.
void abandonTrace(AppContext& app, TraceState& t) {
  // Raising the number stops a running trace at its next report and makes the worker skip a
  // waiting one. The last sent picture stays recorded, since the worker keeps the pixels even of a
  // dropped request.
  t.gen += 1;
  traceWorkerState().currentTraceGen.exchange(t.gen);
  setPendingKey(app, t, {});
  t.applyWhenDone = false;
}

// The image must have a bitmap, and the caller must have raised the generation already, since it
// is copied from the state.
TraceRequest makeTraceRequest(TraceState& t, const DocObjectData& image) {
  const BitmapData& bitmap = *image.bitmap;
  TraceRequest r;
  r.gen = t.gen;
  r.bitmapId = bitmap.id;
  r.width = bitmap.width;
  r.height = bitmap.height;
  r.settings = t.settings;
  r.originX = image.bitmapOrigin.x;
  r.originY = image.bitmapOrigin.y;
  r.sizeX = image.bitmapSize.x;
  r.sizeY = image.bitmapSize.y;
  // The picture counts as sent from here on, so the request must really be posted. Going from
  // picture A to B and back to A sends A's pixels again, because only the last id is remembered.
  if (bitmap.id != t.lastSentBitmapId) {
    r.rgba = bitmap.pixels;
    t.lastSentBitmapId = bitmap.id;
  }
  return r;
}

// The request replaces any waiting one; pixels the worker has not seen yet are carried over.
void postTraceRequest(TraceRequest request) {
  TraceWorkerState& w = traceWorkerState();
  w.traceProgressPermille.exchange(0);
  // Published before the slot is filled: the worker compares a request with this number as it
  // takes it, and would drop the new one if the old number still stood.
  w.currentTraceGen.exchange(request.gen);
  {
    std::lock_guard<std::mutex> lock(w.traceLock);
    // makeTraceRequest already counted these pixels as sent. If the waiting request were simply
    // overwritten, the worker would never get them and the trace would fail.
    if (request.rgba.empty() && w.traceSlotFull && !w.traceSlot.rgba.empty())
      request.rgba = std::move(w.traceSlot.rgba);
    w.traceSlot = std::move(request);
    w.traceSlotFull = true;
  }
  w.traceSignal.notify_one();
}

// Moves the pending key to the shown key, for a failed trace as well. Without that, requestTrace
// would post the same failing trace again on its next call.
void showTraceResult(AppContext& app, TraceState& t, TraceResult result) {
  t.shownKey = t.pendingKey;
  setPendingKey(app, t, {});
  if (result.error.empty()) {
    t.preview = std::move(result.paths);
  } else {
    t.preview.clear();
    setStatus(app, "Trace failed: " + result.error);
  }
  t.previewCount = static_cast<int32_t>(t.preview.size());
}

// Makes the objects without adding them to the document. Each gets a copy of its path, so the
// preview stays whole; three paths become Trace 1 to Trace 3 on the active layer.
std::vector<DocObject> tracedObjects(const DocumentData& doc, const std::vector<Path>& preview) {
  std::vector<DocObject> out;
  out.reserve(preview.size());
  for (size_t i = 0; i < preview.size(); ++i) {
    auto obj = std::make_shared<DocObjectData>();
    obj->kind = ObjKind::path;
    obj->path = preview[i];
    obj->name = "Trace " + std::to_string(i + 1);
    obj->layer = doc.activeLayer;
    out.push_back(std::move(obj));
  }
  return out;
}

}  // namespace

const TraceState* shownTrace(const AppContext& app) { return app.actions ? app.actions->trace.get() : nullptr; }

TraceState& traceStateOf(AppContext& app) {
  ActionsState& a = actionsOf(app);
  if (!a.trace) a.trace = std::make_shared<TraceState>();
  return *a.trace;
}

// A thread object that is still joinable when destroyed ends the process, and the worker uses the
// members of this struct, so it has to be joined before they go.
TraceWorkerState::~TraceWorkerState() {
  if (!thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(traceLock);
    // Set under the lock, so that the worker cannot miss it between testing its condition and
    // going to sleep.
    quit = true;
  }
  currentTraceGen.fetch_add(1);
  traceSignal.notify_all();
  thread.join();
}

TraceWorkerState& traceWorkerState() {
  static TraceWorkerState state;
  return state;
}

std::string traceKey(const DocObjectData& image, const TraceOptions& s) {
  // The numbers keep a separator between them, so that no two different settings run together
  // into the same text.
  std::string key = std::to_string(image.id) + ":" + std::to_string(image.bitmap ? image.bitmap->id : 0);
  key += formatFloat(s.threshold) + ";" + (s.invert ? "true" : "false");
  key += formatFloat(s.cornerFit) + ";" + formatFloat(s.minArea) + ";";
  key += std::string(s.arcs ? "true" : "false") + (s.smooth ? "true" : "false");
  // The picture's place and size are inputs too, since the outlines are positioned by them: moving
  // or scaling the picture leads to a new trace.
  key += formatVec2(image.bitmapOrigin) + formatVec2(image.bitmapSize);
  return key;
}

// Compares the key of the current inputs with the shown and the pending one, and posts a request
// only when neither fits. It can therefore be called every frame. Without a selected picture it
// clears the preview and drops a pending trace.
void requestTrace(AppContext& app) {
  TraceState& t = traceStateOf(app);
  const DocObject image = selectedImage(app);
  if (!image) {
    if (tracePendingIn(t)) abandonTrace(app, t);
    setPendingKey(app, t, {});
    t.applyWhenDone = false;
    t.preview.clear();
    t.shownKey.clear();
    t.previewCount = 0;
    return;
  }
  std::string key = traceKey(*image, t.settings);
  if (key == t.shownKey && !tracePendingIn(t)) return;  // the preview is up to date
  if (key == t.pendingKey) return;                        // that trace is running
  if (key == t.shownKey) {
    // The inputs went back to those of the preview, which stays.
    abandonTrace(app, t);
    return;
  }
  startTraceWorker();
  // The generation is raised before the request copies it. A waiting Apply is left standing, so it
  // is carried out with the new trace's result.
  t.gen += 1;
  postTraceRequest(makeTraceRequest(t, *image));
  setPendingKey(app, t, std::move(key));
  actionsOf(app).workPending = true;
}

bool traceImage(AppContext& app) {
  const DocObject image = selectedImage(app);
  if (!image) return false;
  // Brings the preview up to date first, so that Apply cannot add vectors made from other settings
  // or another picture.
  requestTrace(app);
  TraceState& t = traceStateOf(app);
  if (tracePendingIn(t)) {
    t.applyWhenDone = true;
    setStatus(app, "Tracing...");
    return false;
  }
  if (t.preview.empty()) {
    setStatus(app, "Nothing traced: adjust the threshold");
    return false;
  }
  DocumentData& doc = *app.document;
  std::vector<DocObject> made = tracedObjects(doc, t.preview);
  // The undo state is taken before the first change, so that deleting the picture and adding the
  // vectors are undone together.
  pushDocUndo(doc, "Trace image");
  if (t.deleteImage) deleteObject(doc, image->id);
  clearSelection(doc);
  for (const DocObject& obj : made) addObject(doc, obj);
  // A single vector is not grouped, even with the option on; it is selected itself.
  if (made.size() >= 2 && t.groupTraced) {
    if (DocObject group = groupObjects(doc, made)) group->selected = true;
  } else {
    for (const DocObject& obj : made) obj->selected = true;
  }
  markVectorsChanged(app);
  setStatus(app, "Traced " + std::to_string(made.size()) + " vectors");
  return true;
}

void pollTrace(AppContext& app) {
  ActionsState& a = actionsOf(app);
  if (!a.trace || !tracePendingIn(*a.trace)) return;
  TraceState& t = *a.trace;
  a.workPending = true;
  TraceWorkerState& w = traceWorkerState();
  // This costs one atomic read per frame while the trace runs; the lock is taken only once the
  // worker has announced this generation.
  if (w.finishedTraceGen.load() != t.gen) return;
  TraceResult result;
  {
    std::lock_guard<std::mutex> lock(w.traceLock);
    result = std::move(w.traceResult);
    w.traceResult = TraceResult{};
  }
  if (result.gen != t.gen) return;  // an older generation's, discarded
  showTraceResult(app, t, std::move(result));
  if (t.applyWhenDone) {
    // Cleared before the call, because traceImage may set it again: if the inputs have changed
    // meanwhile, it starts another trace and returns false, and the form stays open for that one.
    t.applyWhenDone = false;
    if (app.formKind == FormKind::traceBitmap && traceImage(app)) closeForm(app);
  }
}

void openTraceImageForm(AppContext& app) {
  TraceState& t = traceStateOf(app);
  // Only the first opening sets the defaults; later ones keep the user's values.
  if (t.settings.cornerFit <= 0) {
    initTraceOptions(t.settings);
    t.groupTraced = true;
    t.dimImage = true;
  }
  app.edit.toolMode = ToolMode::select;
  app.formKind = FormKind::traceBitmap;
  if (!tabVisible(app, resolveTab(app, 0)) && !tabVisible(app, resolveTab(app, 1))) showPanel(app, 0);
}

void cancelPendingTrace(AppContext& app) {
  ActionsState& a = actionsOf(app);
  if (!a.trace) return;
  abandonTrace(app, *a.trace);
}

double traceProgressFraction() {
  return traceWorkerState().traceProgressPermille.load() / 1000.0;
}

void stopTraceWorker() {
  TraceWorkerState& w = traceWorkerState();
  if (!w.traceThreadStarted) return;
  {
    std::lock_guard<std::mutex> lock(w.traceLock);
    w.quit = true;
  }
  // The worker may be tracing rather than waiting, and then sees the changed number before it sees
  // the quit flag.
  w.currentTraceGen.fetch_add(1);  // a running trace ends at its next report
  w.traceSignal.notify_all();
  w.thread.join();
  w.traceThreadStarted = false;
  // After the join no other thread uses these members, so they are reset without the lock. With
  // the quit flag down, startTraceWorker can start a new worker.
  w.quit = false;
  w.traceSlot = TraceRequest{};
  w.traceSlotFull = false;
  w.traceResult = TraceResult{};
  w.currentTraceGen.store(0);
  w.traceProgressPermille.store(0);
  w.finishedTraceGen.store(0);
  w.pixelsReceived.store(0);
  w.tracesStarted.store(0);
  w.traceStart = nullptr;
}

}  // namespace mirsel
