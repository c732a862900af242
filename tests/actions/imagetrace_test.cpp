// Tracing the selected picture on its worker: the newest request wins, pixels cross once per
// picture, Apply while a trace runs, failures, and the traced areas against potrace's.
#include "actions/imagetrace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "actions/opforms.h"
#include "base/errors.h"
#include "codecs/imageload.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/polyline.h"
#include "support/actions/project_support.h"
#include "state/viewhelpers.h"

namespace mirsel {
namespace {

// Holds the trace of one generation at its start until released.
struct TraceGate {
  // The flags are shared pointers because the hook copies them: the closure kept by the worker
  // state stays valid on its own, and both threads see the same atomics.
  std::shared_ptr<std::atomic<int32_t>> holdGen = std::make_shared<std::atomic<int32_t>>(-1);
  std::shared_ptr<std::atomic<int32_t>> heldGen = std::make_shared<std::atomic<int32_t>>(0);
  std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> failNext = std::make_shared<std::atomic<bool>>(false);

  // Runs at the start of a trace. The exchange clears failNext as it reads it, so one armed
  // failure hits exactly one trace, and it is looked at before the hold. heldGen is stored before
  // the wait, which is how waitHeld learns that the trace has arrived.
  std::function<void(int32_t)> hook() const {
    return [hold = holdGen, held = heldGen, released = released, fail = failNext](int32_t gen) {
      if (fail->exchange(false)) throw ValueError("the picture is unreadable");
      if (gen != hold->load()) return;
      held->store(gen);
      while (!released->load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    };
  }
  // Call it before requesting that generation. released is cleared first: were holdGen set first,
  // a trace starting in between could still find the gate open and run straight through.
  void hold(int32_t gen) {
    released->store(false);
    holdGen->store(gen);
  }
  // Waits without limit, so the generation must have been held and requested before. heldGen is
  // not reset afterwards; the tests rely on generations that only rise.
  void waitHeld(int32_t gen) const {
    while (heldGen->load() != gen) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  // The gate stays open for later traces too, until the next hold closes it.
  void release() { released->store(true); }
};

// Dark discs on white, RGBA, top row first.
struct Disc {
  double cx, cy, r;
};
// A pixel is dark when its centre lies inside a disc. For the disc {30, 20, 12}, pixel 41 of row
// 20 is 11.51 from the centre and turns black, pixel 42 is 12.51 away and stays white. Alpha keeps
// its 255, so the picture is opaque throughout.
std::vector<uint8_t> discPixels(int32_t w, int32_t h, const std::vector<Disc>& discs) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4, 255);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (const Disc& d : discs)
        if (std::hypot(x + 0.5 - d.cx, y + 0.5 - d.cy) < d.r) {
          uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
          p[0] = p[1] = p[2] = 0;
        }
  return px;
}

// Compares exactly, with no tolerance, and in order: the preview and its reference come from the
// same tracer with the same inputs, so any difference in a coordinate or bulge counts.
bool samePaths(const std::vector<Path>& a, const std::vector<Path>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].verts.size() != b[i].verts.size() || a[i].closed != b[i].closed) return false;
    for (size_t k = 0; k < a[i].verts.size(); ++k)
      if (a[i].verts[k].p.x != b[i].verts[k].p.x || a[i].verts[k].p.y != b[i].verts[k].p.y ||
          a[i].verts[k].bulge != b[i].verts[k].bulge)
        return false;
  }
  return true;
}

// Net area of closed outlines (holes run the other way).
double tracedArea(const std::vector<Path>& paths) {
  double area = 0;
  for (const Path& p : paths) area += polygonArea(flattenPath(p, 0.01));
  return area;
}

// Plays the part of the frame loop around the trace worker. requestTrace hands the selected
// picture and the settings over, pollTrace takes a finished result into the TraceState, and the
// gate decides when the worker may go on. The test thread calls both, so between two calls the
// state seen through trace() holds still even while a trace runs.
class TraceTest : public ActionsTest {
 protected:
  TraceTest() {
    // The worker state outlives a single fixture. Stopping comes first, so that traceStart is not
    // replaced under a running worker.
    stopTraceWorker();
    traceWorkerState().traceStart = gate.hook();
  }
  ~TraceTest() override {
    // A trace held at the gate leaves its loop only after release. Stopping first could wait for
    // it forever, for example after a failed assertion ended the test early.
    gate.release();
    stopTraceWorker();
  }

  DocObject addImage(Bitmap bitmap, Vec2 origin, Vec2 size) {
    auto obj = std::make_shared<DocObjectData>();
    obj->kind = ObjKind::bitmap;
    obj->name = "Picture";
    obj->bitmap = std::move(bitmap);
    obj->bitmapOrigin = origin;
    obj->bitmapSize = size;
    addObject(*app.document, obj);
    return obj;
  }
  DocObject addDiscs(const std::vector<Disc>& discs, int32_t w = 60, int32_t h = 40) {
    return addImage(bitmapFromPixels(w, h, discPixels(w, h, discs), ""), {10, 20}, {60, 40});
  }
  // A null object leaves nothing selected; the tests use this to deselect.
  void select(const DocObject& obj) {
    clearSelection(*app.document);
    if (obj) obj->selected = true;
  }
  TraceState& trace() { return traceStateOf(app); }
  bool pending() { return !trace().pendingKey.empty(); }
  // Frames until the pending trace is shown; a worker that never answers is caught by the test
  // run's own timeout.
  void settle() {
    // Returns at once when nothing is pending, so after an abandoned trace it does not wait for
    // the worker. The second check skips the sleep once the result is in.
    while (pending()) {
      pollTrace(app);
      if (pending()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  // Traces on the calling thread, past the worker, and serves as the reference for the preview. It
  // reads the settings at the time of the call, so compare before changing them again.
  std::vector<Path> direct(const DocObject& image) {
    const BitmapData& b = *image->bitmap;
    return traceBitmap(b.width, b.height, b.pixels, trace().settings, image->bitmapOrigin.x, image->bitmapOrigin.y,
                       image->bitmapSize.x, image->bitmapSize.y, {});
  }
  // Counts top-level paths and the direct children of groups, so the number is the same whether or
  // not the vectors were grouped. Pictures count as nothing.
  size_t pathObjects() {
    size_t n = 0;
    for (const DocObject& o : app.document->objects) n += o->kind == ObjKind::path ? 1 : o->kind == ObjKind::group ? o->children.size() : 0;
    return n;
  }

  TraceGate gate;
};

TEST_F(TraceTest, OpeningTheFormGivesDefaultsOnce) {
  // Before the first opening the corner fit is not positive. Opening the form then sets 0.75,
  // while a second opening leaves the settings alone.
  EXPECT_LE(trace().settings.cornerFit, 0);
  openTraceImageForm(app);
  EXPECT_EQ(app.formKind, FormKind::traceBitmap);
  EXPECT_EQ(trace().settings.cornerFit, 0.75);
  EXPECT_EQ(trace().settings.threshold, 0.5);
  EXPECT_TRUE(trace().groupTraced);
  EXPECT_TRUE(trace().dimImage);
  EXPECT_FALSE(trace().deleteImage);
  trace().settings.threshold = 0.3;
  trace().groupTraced = false;
  closeForm(app);
  openTraceImageForm(app);
  EXPECT_EQ(trace().settings.threshold, 0.3) << "the user's values stay";
  EXPECT_FALSE(trace().groupTraced);
}

TEST_F(TraceTest, ThePreviewIsTheTraceOfTheCurrentInputs) {
  openTraceImageForm(app);
  DocObject image = addDiscs({{15, 20, 9}, {42, 18, 12}});
  select(image);
  requestTrace(app);
  EXPECT_TRUE(pending());
  EXPECT_TRUE(actionsOf(app).tracePending);
  settle();
  EXPECT_FALSE(actionsOf(app).tracePending);
  EXPECT_EQ(trace().previewCount, 2);
  EXPECT_TRUE(samePaths(trace().preview, direct(image)));
  EXPECT_EQ(trace().shownKey, traceKey(*image, trace().settings));
  // Unchanged inputs ask for nothing.
  const int32_t gen = trace().gen;
  // Neither the picture nor a setting has changed since the preview was shown, so the request must
  // not even use up a generation number.
  requestTrace(app);
  EXPECT_FALSE(pending());
  EXPECT_EQ(trace().gen, gen);
  // Deselecting clears the preview.
  select(nullptr);
  requestTrace(app);
  EXPECT_EQ(trace().previewCount, 0);
  EXPECT_TRUE(trace().preview.empty());
  EXPECT_TRUE(trace().shownKey.empty());
}

TEST_F(TraceTest, OnlyTheLastOfManyThresholdsIsShown) {
  openTraceImageForm(app);
  DocObject image = addImage(bitmapFromPixels(120, 80, [] {
                               // A grey ramp: every threshold traces another area.
                               std::vector<uint8_t> px(120 * 80 * 4, 255);
                               // The grey rises by 2 per column, from 0 to 238, and so stays
                               // within a byte.
                               for (size_t i = 0; i < 120 * 80; ++i) px[i * 4] = px[i * 4 + 1] = px[i * 4 + 2] = uint8_t(i % 120 * 2);
                               return px;
                             }(), ""),
                             {0, 0}, {120, 80});
  select(image);
  // The first request of a fresh fixture has generation 1. The gate must be set before that
  // request, or the worker could be past the hook already.
  gate.hold(1);
  requestTrace(app);
  gate.waitHeld(1);
  for (int i = 0; i < 50; ++i) {
    // The thresholds run from 0.20 to 0.69, each different from the one before, so each makes a
    // new request: 1 + 50 gives the generation 51 expected below.
    trace().settings.threshold = 0.2 + 0.01 * i;
    requestTrace(app);
    pollTrace(app);
  }
  gate.release();
  settle();
  EXPECT_EQ(trace().gen, 51);
  EXPECT_EQ(trace().shownKey, traceKey(*image, trace().settings));
  EXPECT_TRUE(samePaths(trace().preview, direct(image)));
  // The held trace and the last one; the others were replaced while they waited.
  EXPECT_EQ(traceWorkerState().tracesStarted.load(), 2);
}

TEST_F(TraceTest, AChangeAndBackTracesNothing) {
  openTraceImageForm(app);
  DocObject image = addDiscs({{30, 20, 12}});
  select(image);
  requestTrace(app);
  settle();
  const std::string shownKey = trace().shownKey;
  // The settled trace was generation 1, so the next request is 2.
  gate.hold(2);
  trace().settings.threshold = 0.7;
  requestTrace(app);
  gate.waitHeld(2);
  trace().settings.threshold = 0.5;
  requestTrace(app);
  EXPECT_FALSE(pending()) << "back to the shown inputs";
  EXPECT_EQ(trace().shownKey, shownKey);
  EXPECT_EQ(trace().previewCount, 1);
  // Going back takes a generation of its own although nothing is traced for it. The worker's
  // current generation moves to 3 as well, which leaves the held trace 2 out of date when it is
  // released.
  EXPECT_EQ(trace().gen, 3);
  EXPECT_EQ(traceWorkerState().currentTraceGen.load(), 3);
  requestTrace(app);
  EXPECT_EQ(trace().gen, 3) << "no new request for the shown inputs";
  gate.release();
  // A later trace shows that the abandoned one published nothing in between.
  trace().settings.smooth = false;
  requestTrace(app);
  settle();
  // The first trace, the abandoned one and the one without smoothing. The step back to the shown
  // inputs started none.
  EXPECT_EQ(traceWorkerState().tracesStarted.load(), 3);
  EXPECT_TRUE(samePaths(trace().preview, direct(image)));
  EXPECT_NE(trace().shownKey, shownKey);
}

TEST_F(TraceTest, APicturesPixelsCrossOnce) {
  openTraceImageForm(app);
  DocObject first = addDiscs({{30, 20, 12}});
  DocObject second = addDiscs({{20, 20, 8}, {45, 20, 8}});
  struct Step {
    const char* what;
    DocObject image;
    double threshold;
    int32_t crossings;  // pixels the worker has received so far
  };
  const Step steps[] = {
      {"the first picture", first, 0.5, 1},
      {"a setting of it", first, 0.6, 1},
      {"the second picture", second, 0.6, 2},
      {"a setting of it", second, 0.4, 2},
      {"the first again: the worker keeps one picture", first, 0.4, 3},
  };
  // Each step settles before the next begins, so no request is replaced while it waits, and the
  // counter grows only by what the step itself sent. The steps build on each other and their order
  // matters.
  for (const Step& s : steps) {
    select(s.image);
    trace().settings.threshold = s.threshold;
    requestTrace(app);
    settle();
    EXPECT_EQ(traceWorkerState().pixelsReceived.load(), s.crossings) << s.what;
    EXPECT_TRUE(samePaths(trace().preview, direct(s.image))) << s.what;
  }
}

TEST_F(TraceTest, WaitingPixelsAreCarriedIntoTheRequestThatReplacesThem) {
  openTraceImageForm(app);
  DocObject first = addDiscs({{30, 20, 12}});
  DocObject second = addDiscs({{20, 20, 8}, {45, 20, 8}});
  select(first);
  // Keeps the worker busy with the first picture, so that the second request is still waiting when
  // the third replaces it.
  gate.hold(1);
  requestTrace(app);
  gate.waitHeld(1);
  select(second);
  requestTrace(app);  // carries the second picture's pixels, and waits
  trace().settings.threshold = 0.6;
  requestTrace(app);  // no pixels of its own: they went with the one it replaces
  gate.release();
  settle();
  EXPECT_EQ(app.status.message.find("Trace failed"), std::string::npos) << app.status.message;
  // Two outlines can only come from the second picture; the first has a single disc.
  EXPECT_EQ(trace().previewCount, 2);
  EXPECT_TRUE(samePaths(trace().preview, direct(second)));
}

TEST_F(TraceTest, ApplyWhileTracingAppliesWhenTheResultComes) {
  struct Case {
    const char* what;
    bool closeMeanwhile;
    size_t added;
  };
  const Case cases[] = {{"form still open", false, 2}, {"form closed meanwhile", true, 0}};
  for (const Case& c : cases) {
    app.document->objects.clear();
    openTraceImageForm(app);
    trace().groupTraced = false;
    DocObject image = addDiscs({{15, 20, 9}, {42, 18, 12}});
    select(image);
    // Both cases run in one fixture and the generation keeps rising, so the one to hold is worked
    // out from the current value.
    const int32_t next = trace().gen + 1;
    gate.hold(next);
    requestTrace(app);
    gate.waitHeld(next);
    // False means that nothing has been applied yet. The wish is kept in applyWhenDone and carried
    // out when pollTrace receives the result.
    EXPECT_FALSE(traceImage(app)) << c.what;
    EXPECT_EQ(app.status.message, "Tracing...") << c.what;
    EXPECT_TRUE(trace().applyWhenDone) << c.what;
    if (c.closeMeanwhile) {
      closeForm(app);  // abandons the trace
      EXPECT_FALSE(pending()) << c.what;
      EXPECT_FALSE(trace().applyWhenDone) << c.what;
    }
    gate.release();
    settle();
    // With the form closed nothing is pending and settle returns at once. These polls give a late
    // result of the abandoned trace a few chances to show up, which it must not use to add
    // vectors.
    for (int i = 0; i < 5; ++i) pollTrace(app);
    EXPECT_EQ(pathObjects(), c.added) << c.what;
    EXPECT_EQ(app.formKind, FormKind::none) << c.what;
    if (c.added) {
      EXPECT_EQ(app.status.message, "Traced 2 vectors") << c.what;
    }
  }
}

TEST_F(TraceTest, NothingTracedSaysSo) {
  openTraceImageForm(app);
  // No discs, so the picture is plain white and the trace succeeds with no outlines at all.
  DocObject image = addDiscs({});
  select(image);
  requestTrace(app);
  settle();
  const size_t before = app.document->objects.size();
  EXPECT_FALSE(traceImage(app));
  EXPECT_EQ(app.status.message, "Nothing traced: adjust the threshold");
  EXPECT_EQ(app.document->objects.size(), before);
  // An Apply that adds nothing must leave no empty undo step behind.
  EXPECT_FALSE(canUndo(*app.document));
  // Without a picture Apply does nothing and says nothing.
  select(nullptr);
  app.status.message.clear();
  EXPECT_FALSE(traceImage(app));
  EXPECT_TRUE(app.status.message.empty());
}

struct ApplyCase {
  const char* what;
  std::vector<Disc> discs;
  bool group, deleteImage;
  // The picture counts as well: with a group that makes 2, with two loose paths 3, and 1 when the
  // picture is deleted and the group stands alone. A single vector gets no group even with
  // grouping on.
  size_t topLevel;  // objects after Apply
  bool groupMade;
};

TEST_F(TraceTest, ApplyMakesVectorsUnderOneUndoStep) {
  const ApplyCase cases[] = {
      {"two, grouped", {{15, 20, 9}, {42, 18, 12}}, true, false, 2, true},
      {"two, not grouped", {{15, 20, 9}, {42, 18, 12}}, false, false, 3, false},
      {"one, grouping on", {{30, 20, 12}}, true, false, 2, false},
      {"two, picture deleted", {{15, 20, 9}, {42, 18, 12}}, true, true, 1, true},
  };
  for (const ApplyCase& c : cases) {
    // A new document for each case starts with an empty undo history, so the canUndo check at the
    // end speaks of this Apply alone.
    app.document = makeDocument();
    openTraceImageForm(app);
    trace().groupTraced = c.group;
    trace().deleteImage = c.deleteImage;
    DocObject image = addDiscs(c.discs);
    select(image);
    requestTrace(app);
    settle();
    ASSERT_TRUE(traceImage(app)) << c.what;
    const DocumentData& doc = *app.document;
    EXPECT_EQ(doc.objects.size(), c.topLevel) << c.what;
    EXPECT_EQ(app.status.message, "Traced " + std::to_string(c.discs.size()) + " vectors") << c.what;
    const DocObject last = doc.objects.back();
    EXPECT_TRUE(last->selected) << c.what;
    EXPECT_EQ(last->kind == ObjKind::group, c.groupMade) << c.what;
    EXPECT_EQ(pathObjects(), c.discs.size()) << c.what;
    // The picture was added first, so loose paths begin at index 1, or at 0 if the picture is
    // gone.
    const DocObject firstPath = c.groupMade ? last->children.front() : doc.objects[c.deleteImage ? 0 : 1];
    EXPECT_EQ(firstPath->name, "Trace 1") << c.what;
    EXPECT_EQ(findObject(doc, image->id) == nullptr, c.deleteImage) << c.what;
    EXPECT_FALSE(image->selected && !c.deleteImage) << c.what << ": the picture is deselected";
    EXPECT_EQ(undoTopName(doc), "Trace image") << c.what;
    undo(*app.document);
    ASSERT_EQ(app.document->objects.size(), 1u) << c.what << ": one undo brings back the picture alone";
    EXPECT_EQ(app.document->objects[0]->kind, ObjKind::bitmap) << c.what;
    // Nothing is left to undo, so vectors, grouping and the removal of the picture all went into
    // the one step.
    EXPECT_FALSE(canUndo(*app.document)) << c.what;
  }
}

TEST_F(TraceTest, AFailedTraceIsShownOnceAndNotRetried) {
  openTraceImageForm(app);
  DocObject image = addDiscs({{30, 20, 12}});
  select(image);
  requestTrace(app);
  settle();
  ASSERT_EQ(trace().previewCount, 1);
  // Armed only after the first trace has settled, so the failure hits the second one and there is
  // a preview to lose.
  gate.failNext->store(true);
  trace().settings.threshold = 0.6;
  requestTrace(app);
  settle();
  EXPECT_EQ(app.status.message, "Trace failed: the picture is unreadable");
  EXPECT_EQ(trace().previewCount, 0);
  // The failed inputs are recorded as shown. This is what keeps requestTrace from starting the
  // same failing trace again on the next call.
  EXPECT_EQ(trace().shownKey, traceKey(*image, trace().settings));
  const int32_t started = traceWorkerState().tracesStarted.load();
  requestTrace(app);
  EXPECT_FALSE(pending()) << "the same inputs are not traced again";
  settle();
  EXPECT_EQ(traceWorkerState().tracesStarted.load(), started);
}

TEST_F(TraceTest, KeysTellEveryInputApart) {
  DocObject image = addDiscs({{30, 20, 12}});
  TraceOptions base;
  initTraceOptions(base);
  const std::string key = traceKey(*image, base);
  std::map<std::string, std::string> seen{{key, "defaults"}};
  // Works on a copy of the object, so the picture keeps its place. emplace refuses a key that is
  // already there, and the message then names the earlier inputs that gave it.
  auto differs = [&](const char* what, const TraceOptions& o, Vec2 origin, Vec2 size) {
    DocObjectData moved = *image;
    moved.bitmapOrigin = origin;
    moved.bitmapSize = size;
    const std::string k = traceKey(moved, o);
    EXPECT_TRUE(seen.emplace(k, what).second) << what << " gives the key of " << seen[k];
  };
  const Vec2 o = image->bitmapOrigin, s = image->bitmapSize;
  // t goes back to base before each single change, so those keys differ from the default key by
  // one input and a setting left out of the key is caught.
  TraceOptions t = base;
  t.threshold = 0.51;
  differs("threshold", t, o, s);
  t = base;
  t.invert = true;
  differs("light areas", t, o, s);
  t = base;
  t.cornerFit = 1;
  differs("corner fit", t, o, s);
  t = base;
  t.minArea = 5;
  differs("specks", t, o, s);
  t = base;
  t.arcs = false;
  differs("arcs", t, o, s);
  t = base;
  t.smooth = false;
  differs("smoothing", t, o, s);
  // Two numbers side by side never run together into another pair.
  t = base;
  t.cornerFit = 1.2;
  t.minArea = 3;
  differs("corner fit 1.2, specks 3", t, o, s);
  t.cornerFit = 1;
  t.minArea = 23;
  differs("corner fit 1, specks 23", t, o, s);
  differs("origin", base, {o.x + 1, o.y}, s);
  differs("size", base, o, {s.x, s.y + 1});
  EXPECT_EQ(traceKey(*image, base), key) << "equal inputs, equal keys";
}

// The traced areas of a picture agree with potrace's on the same bitmap (fixture made by
// data/trace_shapes.py with python3-pil). The shapes are solid, so both trace one bitmap: at the
// middle threshold the smoothing moves no edge.
struct PotraceCase {
  const char* what;
  // Passed to the script as an argument and printed back beside the area, so it also serves as the
  // key to the expected value. The form with "i" belongs to the light areas.
  const char* potraceArg;
  bool light, smooth;
};

// The worker keeps what it read of a picture between traces; whatever changes, the preview stays
// the trace of the inputs as they are now, never of what it kept.
TEST_F(TraceTest, EveryChangeIsTracedFromTheCurrentInputs) {
  openTraceImageForm(app);
  DocObject first = addDiscs({{15, 20, 9}, {42, 18, 12}});
  DocObject second = addDiscs({{30, 20, 14}});
  struct Step {
    const char* what;
    bool useSecond;
    double threshold;
    bool invert;
    bool smooth;
  } steps[] = {
      {"start", false, 0.5, false, true},       {"threshold", false, 0.3, false, true},
      {"invert", false, 0.3, true, true},       {"smooth off", false, 0.3, true, false},
      {"threshold again", false, 0.6, true, false}, {"another picture", true, 0.6, true, false},
      {"back to the first", false, 0.6, true, false}, {"all back", false, 0.5, false, true},
  };
  // Each step writes all three settings, so the table shows the full inputs, and only the
  // difference from the row above is new to the worker. Moving a row changes which kept data is
  // put to the test.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    DocObject image = s.useSecond ? second : first;
    select(image);
    trace().settings.threshold = s.threshold;
    trace().settings.invert = s.invert;
    trace().settings.smooth = s.smooth;
    requestTrace(app);
    settle();
    EXPECT_TRUE(samePaths(trace().preview, direct(image)));
  }
}

TEST_F(TraceTest, TracedAreasAgreeWithPotrace) {
  const std::string picture = testsupport::dataPath("trace_shapes.png");
  Bitmap bitmap = loadBitmap(picture);
  // One unit per pixel at the origin, so the traced area comes out in square pixels.
  DocObject image = addImage(bitmap, {0, 0}, {double(bitmap->width), double(bitmap->height)});
  select(image);
  openTraceImageForm(app);
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", testsupport::dataPath("potrace_area.py"), picture, "0.5", "0.5i"},
                                 out),
            0)
      << out;
  std::istringstream lines(out);
  std::map<std::string, double> potrace;
  std::string arg;
  // Reads pairs of argument and area until one fails to parse. Output that breaks off early
  // therefore shows up in the size check that follows.
  for (double area; lines >> arg >> area;) potrace[arg] = area;
  ASSERT_EQ(potrace.size(), 2u) << out;
  const PotraceCase cases[] = {
      {"dark areas, smoothed", "0.5", false, true},
      {"dark areas, not smoothed", "0.5", false, false},
      {"light areas", "0.5i", true, true},
  };
  for (const PotraceCase& c : cases) {
    trace().settings.threshold = 0.5;
    trace().settings.invert = c.light;
    trace().settings.smooth = c.smooth;
    requestTrace(app);
    settle();
    const double expected = potrace[c.potraceArg];
    // Stops the test here if nothing was traced, before an area is summed from an empty preview.
    ASSERT_GT(trace().previewCount, 0) << c.what;
    // The tolerance is 2 percent of potrace's area: an expected 1000 allows 980 to 1020.
    EXPECT_NEAR(tracedArea(trace().preview), expected, 0.02 * expected) << c.what;
  }
}

}  // namespace
}  // namespace mirsel
