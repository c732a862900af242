// The Trace Image and Smooth Vectors forms against the real trace and smoothing workers: pictures
// drawn by Pillow are traced and applied, the outlines' areas measured by shapely; selections are
// smoothed in place or as copies, with texts left out; Apply during a running trace or a pending
// preview.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "actions/imagetrace.h"
#include "actions/opforms.h"
#include "base/floattext.h"
#include "codecs/bitmap.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "panels/drawtoolforms.h"
#include "panels/formframe.h"
#include "panels/previewforms.h"
#include "panels/vectorclosing.h"
#include "panels_fixture.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "views/smoothing.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// The script that draws the test pictures ("draw") and measures the traced outlines ("areas"), so
// the expected areas do not come from the program's own geometry.
const std::string kPreviewFormsOracle = testsupport::dataPath("trace_shapes.py");

// Runs the two forms with their real worker threads. A test opens a form, changes the document or
// the settings and draws frames; each frame first collects a finished trace, then draws the form.
// The trace worker's state is reached without the app, so it is shared between tests and has to be
// stopped at both ends of each one.
class PreviewForms : public PanelsTest {
 protected:
  PreviewForms() {
    stopTraceWorker();
    installVectorToolFormHooks(app);
    registerVectorToolForms(app);
    // The frame takes the workers' results before the side panel draws, as the program's does.
    draw = [this] {
      pollTrace(app);
      ui->contextLabel = "drawing";
      drawDrawingToolForm(app);
    };
  }
  // The order matters. A held trace waits for the flag, so stopping the worker first would wait
  // for a trace that cannot end. Both workers must have stopped before the members go, as the hook
  // set by holdTraces reads the flag through this.
  ~PreviewForms() override {
    releaseHeldTrace = true;
    stopTraceWorker();
    stopSmoothingWorker();
  }

  // A picture of the oracle ("four" or "one") placed with its lower-left corner at the origin, one
  // pixel a millimetre, and selected.
  DocObject addPicture(const std::string& which) {
    // The script writes the raw pixels to this path and answers with the width and height, which
    // are needed to make sense of the bytes.
    const std::string raw = testsupport::freshScratchPath("trace-" + which);
    const std::map<std::string, double> size = testsupport::askOracle(kPreviewFormsOracle, "draw", raw + " " + which, "q");
    auto bitmap = std::make_shared<BitmapData>();
    bitmap->id = nextBitmapId();
    bitmap->width = int32_t(size.at("width"));
    bitmap->height = int32_t(size.at("height"));
    const std::string bytes = testsupport::readFile(raw);
    bitmap->pixels.assign(bytes.begin(), bytes.end());
    auto image = std::make_shared<DocObjectData>();
    image->kind = ObjKind::bitmap;
    image->name = which + ".png";
    image->bitmap = bitmap;
    image->bitmapSize = {double(bitmap->width), double(bitmap->height)};
    addObject(*app.document, image);
    image->selected = true;
    // The caller gets the same object the document holds, so a test can watch its selection
    // change.
    return image;
  }

  // Frames until the trace on the worker has come back (at most half a minute).
  void waitForTrace() {
    // The key is looked at after the frame, not before: the first frame is what starts the trace,
    // and until then the key is empty and the loop would end at once. The frames also collect the
    // result.
    for (int i = 0; i < 3000; ++i) {
      frame();
      if (traceStateOf(app).pendingKey.empty()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A fatal failure leaves only this function; the calling test goes on to its next line.
    FAIL() << "the trace did not come back";
  }

  // Holds every trace on the worker at its start until releaseHeldTrace.
  void holdTraces() {
    // The worker is stopped before its hook is replaced, so no running trace can be using it.
    stopTraceWorker();
    releaseHeldTrace = false;
    // The hook runs on the worker's thread while the test sets the flag on its own, which is why
    // the flag is atomic.
    traceWorkerState().traceStart = [this](int32_t) {
      while (!releaseHeldTrace) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
  }

  // Collects the traced vectors whether they were applied as one group or as a lone path. It looks
  // one level into a group and takes its children as they are.
  std::vector<DocObject> namedTraces() {
    std::vector<DocObject> out;
    for (const DocObject& o : app.document->objects) {
      if (o->kind == ObjKind::group)
        for (const DocObject& c : o->children) out.push_back(c);
      if (o->kind == ObjKind::path) out.push_back(o);
    }
    return out;
  }

  ViewsState& views() { return viewsOf(app); }

  // True from the start, so traces run freely unless a test calls holdTraces.
  std::atomic<bool> releaseHeldTrace{true};
};

TEST_F(PreviewForms, TraceWithoutAPictureShowsTheNoticeThenTheRowsAndATrace) {
  openTraceImageForm(app);
  frame();
  EXPECT_TRUE(shown.count("Select an image in the 2D view first (File > Import Image, or paste one)."));
  EXPECT_TRUE(shown.count("Close"));
  EXPECT_FALSE(shown.count("Apply"));
  EXPECT_FALSE(shown.count("Trace light areas instead of dark"));
  // Without a picture the worker is not asked for anything.
  EXPECT_EQ(traceWorkerState().tracesStarted.load(), 0);
  addPicture("one");
  frame();
  EXPECT_TRUE(shown.count("one.png  (200 x 150 px)"));
  EXPECT_TRUE(shown.count("Trace light areas instead of dark"));
  EXPECT_TRUE(shown.count("Apply"));
  EXPECT_FALSE(traceStateOf(app).pendingKey.empty());
  waitForTrace();
  // Still one trace after all the frames drawn while waiting: a frame with the same picture and
  // settings does not start another.
  EXPECT_EQ(traceWorkerState().tracesStarted.load(), 1);
  EXPECT_TRUE(shown.count("Preview: 1 closed vectors"));
}

// The four shapes come back as four vectors in one selected group whose areas match the drawn
// shapes; the single disc as one selected vector, never grouped.
TEST_F(PreviewForms, TracedPicturesApplyAsVectorsOfTheDrawnAreas) {
  struct Case {
    std::string picture;
    size_t vectors;
    bool grouped;
  };
  const std::vector<Case> cases = {{"four", 4, true}, {"one", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    // A new document for each case, so the vectors, the selection and the undo step belong to this
    // picture alone.
    app.document = makeDocument();
    openTraceImageForm(app);
    const DocObject picture = addPicture(c.picture);
    // Grouping is on for both pictures, so the disc stays ungrouped because it is a single vector
    // and not because of the setting.
    EXPECT_TRUE(traceStateOf(app).groupTraced);
    waitForTrace();
    EXPECT_TRUE(shown.count("Preview: " + std::to_string(c.vectors) + " closed vectors"));
    click("Apply");
    EXPECT_EQ(app.formKind, FormKind::none);
    EXPECT_EQ(undoTopName(*app.document), "Trace image");
    EXPECT_EQ(app.status.message, "Traced " + std::to_string(c.vectors) + " vectors");
    EXPECT_FALSE(picture->selected);
    const std::vector<DocObject> selected = selectedObjects(*app.document);
    // One object even for the four shapes: the group is selected and not its children.
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->kind, c.grouped ? ObjKind::group : ObjKind::path);
    const std::vector<DocObject> traced = namedTraces();
    ASSERT_EQ(traced.size(), c.vectors);
    std::string outlines;
    for (size_t i = 0; i < traced.size(); ++i) {
      EXPECT_EQ(traced[i]->name, "Trace " + std::to_string(i + 1));
      EXPECT_TRUE(traced[i]->path.closed);
      // Curves are flattened to 0.01 mm, fine enough not to blur the 2% allowed on the areas
      // below. Each vector becomes one line of x and y pairs, as the script reads them.
      for (const Vec2& p : flattenPath(traced[i]->path, 0.01)) outlines += formatFloat(p.x) + " " + formatFloat(p.y) + " ";
      outlines += "\n";
    }
    if (c.picture != "four") continue;
    const std::map<std::string, double> areas = testsupport::askOracle(kPreviewFormsOracle, "areas", outlines, "outlines");
    EXPECT_EQ(areas.at("count"), 4);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(areas.at("ratio" + std::to_string(k)), 1.0, 0.02) << "shape " << k;
  }
}

// Apply during a trace only leaves a request, which is carried out when the result comes in;
// closing the form must withdraw it. Holding the worker keeps the trace pending for as long as the
// clicks take.
TEST_F(PreviewForms, ApplyDuringATraceAppliesWhenItEndsUnlessTheFormClosedFirst) {
  for (const bool closeFirst : {false, true}) {
    SCOPED_TRACE(closeFirst ? "closed first" : "left open");
    app.document = makeDocument();
    holdTraces();
    openTraceImageForm(app);
    addPicture("one");
    frame();
    // The trace is held at its start, so it is sure to be pending here however fast the machine
    // is.
    ASSERT_FALSE(traceStateOf(app).pendingKey.empty());
    EXPECT_EQ(traceProgressLine(app).text, "Tracing 0%");
    click("Apply");
    EXPECT_EQ(app.status.message, "Tracing...");
    // The form stays open, as there is nothing to apply yet.
    EXPECT_EQ(app.formKind, FormKind::traceBitmap);
    const TraceProgressLine line = traceProgressLine(app);
    EXPECT_TRUE(line.tracing);
    // Only the beginning is compared; rfind with position 0 finds the text at the very start or
    // not at all.
    EXPECT_EQ(line.text.rfind("Tracing, then applying ", 0), 0u) << line.text;
    if (closeFirst) click("Close");
    releaseHeldTrace = true;
    // Left open, the frames drawn here collect the trace and apply it. Once closed there is no
    // result to wait for.
    if (!closeFirst) waitForTrace();
    traceWorkerState().traceStart = nullptr;
    stopTraceWorker();  // the released trace has run to its end or given up
    // One more frame gives a late result the chance to be applied, so the closed case proves that
    // it is dropped.
    frame();
    EXPECT_EQ(app.formKind, FormKind::none);
    EXPECT_EQ(namedTraces().size(), closeFirst ? 0u : 1u);
    EXPECT_FALSE(traceStateOf(app).applyWhenDone);
  }
}

TEST_F(PreviewForms, AThresholdThatLeavesNothingRefusesToApply) {
  openTraceImageForm(app);
  addPicture("one");
  // Set before the first frame, so the only trace is made with this threshold.
  traceStateOf(app).settings.threshold = 0.9;  // above the grey disc's darkness
  waitForTrace();
  EXPECT_TRUE(shown.count("Preview: 0 closed vectors"));
  // The top undo step is noted before the click: the same id afterwards shows that the refusal
  // changed nothing that could be undone.
  const int32_t step = undoTopId(*app.document);
  click("Apply");
  EXPECT_EQ(app.status.message, "Nothing traced: adjust the threshold");
  EXPECT_EQ(app.formKind, FormKind::traceBitmap);
  EXPECT_EQ(undoTopId(*app.document), step);
}

// A closed ring of many straight segments, which smoothing refits with far fewer nodes.
DocObject previewFormsRing(AppContext& app, const std::string& name, int32_t points, double radius) {
  std::vector<Vec2> pts;
  // The last point is not a repeat of the first, since the path is closed by its flag; the ring
  // therefore has exactly as many nodes as points.
  for (int32_t i = 0; i < points; ++i) {
    const double a = 2 * std::numbers::pi * i / points;
    pts.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  DocObject o = addPathObject(*app.document, pathFromPoints(pts, true), name);
  o->selected = true;
  return o;
}

// The text is left empty, as its kind alone is enough for it to be left out.
DocObject previewFormsText(AppContext& app) {
  auto text = std::make_shared<DocObjectData>();
  text->kind = ObjKind::text;
  addObject(*app.document, text);
  text->selected = true;
  return text;
}

TEST_F(PreviewForms, SmoothVectorsReportsWhatItWouldDoAndLeavesTextsOut) {
  struct Case {
    std::string name;
    int32_t rings, texts;
    std::string note;  // empty: none
  };
  const std::vector<Case> cases = {
      {"nothing", 0, 0, ""},
      {"one vector", 1, 0, ""},
      {"vector and text", 1, 1, "  1 text is left out: use Text to Vectors first."},
      {"texts only", 0, 2, "  2 texts are left out: use Text to Vectors first."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.document = makeDocument();
    // Apply leaves this form open, so it is closed by hand here and each case opens it afresh.
    app.formKind = FormKind::none;
    openSmoothVectorsForm(app);
    EXPECT_TRUE(views().smooth.replaceOriginals);
    for (int32_t i = 0; i < c.rings; ++i) previewFormsRing(app, "Ring", 200, 40);
    for (int32_t i = 0; i < c.texts; ++i) previewFormsText(app);
    frame();
    const SmoothState& sm = views().smooth;
    // The request to select vectors appears exactly when there is no ring: texts alone do not
    // count as something to smooth, and then there is no Apply either.
    EXPECT_EQ(shown.count("Select the vectors to smooth (groups are smoothed inside).") > 0, c.rings == 0);
    EXPECT_EQ(shown.count("Apply") > 0, c.rings > 0);
    EXPECT_TRUE(shown.count("Close"));
    if (!c.note.empty()) {
      EXPECT_TRUE(shown.count(c.note));
    }
    if (c.rings == 0) continue;
    EXPECT_EQ(sm.nodesBefore, 200);
    EXPECT_LT(sm.nodesAfter, 40);
    // Kept as text before the click, because sm refers to the live state. The status line after
    // Apply must give the same count as the preview.
    const std::string after = std::to_string(sm.nodesAfter);
    EXPECT_TRUE(shown.count("1 vector: 200 nodes become " + after));
    EXPECT_TRUE(shown.count("  Largest change " + formatJobLength(app.document->job, sm.maxDeviation, 3)));
    click("Apply");
    EXPECT_EQ(app.status.message, "Smoothed 1 vector: 200 nodes became " + after);
    EXPECT_EQ(undoTopName(*app.document), "Smooth vectors");
    // Unlike the trace form, this one stays open after Apply.
    EXPECT_EQ(app.formKind, FormKind::smoothVectors);
  }
}

TEST_F(PreviewForms, SmoothingAsCopiesKeepsTheOriginalsAndSelectsTheCopies) {
  openSmoothVectorsForm(app);
  const DocObject ring = previewFormsRing(app, "Ring", 200, 40);
  // A copy of the path, so that the ring can be compared with what it was before Apply.
  const Path before = ring->path;
  frame();
  // Replacing is on when the form opens, so one click turns it off.
  click("Replace the selected vectors");
  EXPECT_FALSE(views().smooth.replaceOriginals);
  click("Apply");
  EXPECT_EQ(ring->path.verts.size(), before.verts.size());
  EXPECT_FALSE(ring->selected);
  const std::vector<DocObject> selected = selectedObjects(*app.document);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0]->name, "Ring (smoothed)");
  EXPECT_LT(selected[0]->path.verts.size(), before.verts.size());
}

// A selection past what a frame fits goes to the worker; Apply while its preview is still being
// worked out smooths with the settings of that moment.
TEST_F(PreviewForms, ApplyWhileThePreviewIsPendingSmoothsAtOnce) {
  openSmoothVectorsForm(app);
  // 1000 vertices over the limit for smoothing within a frame, which sends the preview to the
  // worker.
  const DocObject ring = previewFormsRing(app, "Ring", kSmoothInlineVertices + 1000, 40);
  const Path original = ring->path;
  frame();
  EXPECT_TRUE(shown.count("Working out the preview..."));
  // No result exists yet, so there is nothing to apply. This differs from the second wait below,
  // where an earlier result is still at hand.
  EXPECT_FALSE(shown.count("Apply"));
  waitForSmoothingWorker();
  // The worker has finished, but its result reaches the form only with the next frame.
  frame();
  ASSERT_EQ(views().smooth.results.size(), 1u);
  EXPECT_TRUE(shown.count("Apply"));
  views().smooth.settings.tolerance = 0.5;
  frame();
  // The new tolerance makes the preview pending again, while the earlier result keeps Apply on
  // offer.
  EXPECT_FALSE(views().smooth.pendingKey.empty());
  EXPECT_TRUE(shown.count("Apply"));
  click("Apply");
  // Worked out from the path saved before Apply, since ring->path now holds the smoothed one. The
  // settings are those with the tolerance of 0.5, so applying the earlier preview's result would
  // not meet this expectation unless both tolerances gave the same number of nodes.
  const SmoothResult expected = smoothPaths({original}, views().smooth.settings, 0);
  ASSERT_EQ(expected.paths.size(), 1u);
  EXPECT_EQ(ring->path.verts.size(), expected.paths[0].verts.size());
  EXPECT_EQ(undoTopName(*app.document), "Smooth vectors");
}

}  // namespace
}  // namespace mirsel
