// Paste from the system clipboard: pictures handed to the worker and SVG or DXF text read at once,
// first against a window double, then against the real clipboards of the test's X server (xclip on
// the other end) and of a headless Wayland compositor (wl-copy).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/platform/clipboardpeers.h"
#include "support/platform/sway.h"
#include "actions/actionhooks.h"
#include "actions/calcworker.h"
#include "actions/clipboard.h"
#include "actions/collect.h"
#include "actions/commandstate.h"
#include "actions/fileimport.h"
#include "actions/systempaste.h"
#include "codecs/png.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "platform/recordingwindow.h"
#include "platform/window.h"
#include "support/actions/project_support.h"
#include "support/testsupport.h"
#include "support/actions/worker_support.h"

namespace mirsel {
namespace {

// Runs pasted content through the import code and judges it by the status line, the document's
// objects and the undo stack. Vector text is finished when pasteVectorText returns, whereas a
// picture only becomes a worker job: the test must wait for imageDone and then collect the results
// before the document holds it. The fixtures differ in the window they put into app.window: a
// recording double, an X11 window or a Wayland one. With the last two another process owns the
// clipboard, and refreshPasteable turns what it offers into the systemClipboardPasteable flag.
const char* const kSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\">"
    "<rect x=\"10\" y=\"10\" width=\"20\" height=\"10\"/><circle cx=\"60\" cy=\"50\" r=\"5\"/></svg>";

// A 3 x 2 px PNG of one colour.
std::string smallPng() {
  auto img = std::make_shared<ImageData>();
  img->width = 3;
  img->height = 2;
  // 24 bytes, four for each of the six pixels, all with the same value, which is what makes the
  // picture one colour.
  img->data.assign(3 * 2 * 4, 200);
  return encodePng(img, true);
}

class SystemPasteTest : public WorkerTest {
 protected:
  // The worker state is reached without app and so outlives the fixture. A flag left set would let
  // the next test's waitForFlag return before its own picture is ready.
  ~SystemPasteTest() override { calcWorkerState().imageDone = false; }
  // Called by the test rather than in a SetUp, because the first check of the picture test needs
  // app without any window.
  void withRecordingWindow() {
    app.window = std::make_shared<Window>();
    app.window->platform = platform;
  }
  void collectPicture() {
    // The wait has to come first: collecting is what moves a finished picture into the document
    // and sets the status, and it would find nothing while the worker is still decoding.
    waitForFlag(calcWorkerState().imageDone);
    collectBackgroundResults(app, 0);
  }
  std::string lastStep() const {
    // An empty stack gives an empty name, so a paste that must leave no step can be compared with
    // "".
    return app.document->undoStack.empty() ? std::string() : app.document->undoStack.back().name;
  }
  std::shared_ptr<RecordingPlatformWindow> platform = std::make_shared<RecordingPlatformWindow>();
};

TEST_F(SystemPasteTest, VectorTextIsReadAtOnceOrReportedAndLeftOut) {
  struct Case {
    const char* ext;
    std::string text, label, status;
    // Also decides the expected return value and step: above zero means true and an "Import ..."
    // step, zero means false and no step.
    size_t added;
  };
  // kSvg holds a rectangle and a circle, hence 2; the DXF holds one LINE from (0, 0) to (5, 0),
  // hence 1. The failing inputs are a tag broken off, another kind of markup, and SVG text handed
  // over as DXF.
  const Case cases[] = {
      {".svg", kSvg, "pasted SVG", "Imported 2 vectors from pasted SVG", 2},
      {".dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n0\n0\nENDSEC\n0\nEOF\n",
       "pasted DXF", "Imported 1 vectors from pasted DXF", 1},
      {".svg", "<svg", "pasted SVG", "Import failed: SVG: ", 0},
      {".svg", "<html/>", "pasted SVG", "Import failed: SVG: not an SVG drawing", 0},
      {".dxf", "<svg/>", "pasted DXF", "Import failed: DXF: not a DXF file", 0},
  };
  for (const Case& c : cases) {
    app.document->objects.clear();
    app.document->undoStack.clear();
    EXPECT_EQ(pasteVectorText(app, c.ext, c.text, c.label, 0, 0, false), c.added > 0) << c.text;
    // Only the beginning is compared, so the broken "<svg" case can leave the parser's own wording
    // after "SVG: " open.
    EXPECT_EQ(app.status.message.substr(0, c.status.size()), c.status) << c.text;
    EXPECT_EQ(app.document->objects.size(), c.added) << c.text;
    EXPECT_EQ(lastStep(), c.added ? "Import " + c.label : "") << c.text;
  }
}

TEST_F(SystemPasteTest, APictureIsHandedToTheWorkerAsBytes) {
  EXPECT_FALSE(pasteSystemImage(app, 0, 0, false)) << "no main window";
  withRecordingWindow();
  EXPECT_FALSE(pasteSystemImage(app, 0, 0, false)) << "no picture on the clipboard";
  // Neither refusal may leave a job marked as pending.
  EXPECT_FALSE(actionsOf(app).imagePending);
  platform->clipboardImage = smallPng();
  ASSERT_TRUE(pasteSystemImage(app, 40, 30, true));
  // The first picture is not collected until collectPicture runs, so this second paste is turned
  // away. It must not add an object either, which the count of one below confirms.
  EXPECT_FALSE(pasteSystemImage(app, 0, 0, false));
  EXPECT_EQ(app.status.message, "Busy; please wait");
  collectPicture();
  EXPECT_EQ(app.status.message, "Imported Pasted image (3 x 2 px)");
  ASSERT_EQ(app.document->objects.size(), 1u);
  const DocObject o = app.document->objects[0];
  EXPECT_EQ(o->name, "Pasted image");
  // The point passed in becomes the picture's centre, not its corner: origin plus half the size
  // must come back to 40 and 30, whatever size the picture is given.
  EXPECT_NEAR(o->bitmapOrigin.x + 0.5 * o->bitmapSize.x, 40, 1e-9);
  EXPECT_NEAR(o->bitmapOrigin.y + 0.5 * o->bitmapSize.y, 30, 1e-9);
}

// The real clipboard of the build tree's X server; xclip stands for the other program.
class X11PasteTest : public SystemPasteTest {
 protected:
  void SetUp() override {
    window = newWindow("mirsel paste", 64, 64, false);
    app.window = window;
  }
  void TearDown() override {
    // Taking the clipboard back ends the xclip that served it.
    clearClipboard(*window);
    // Handles the events that follow from taking the clipboard back while the window still exists.
    pump();
    closeWindow(*window);
  }
  void pump() { (void)pollEvents(*window); }
  // The child asks this window for the clipboard's content, and the answer is given from event
  // handling. Waiting for the child without pumping would leave both sides stuck.
  std::string runPumping(const std::vector<std::string>& argv) { return testutil::runWhileX11Pumping(*window, argv); }
  // Offers the bytes under the type; xclip keeps serving them from the background.
  void offer(const std::string& bytes, const std::string& type, bool (*offered)(Window&)) {
    testutil::offerWithXclip(*window, bytes, type, offered);
  }
  WindowRef window;
};

TEST_F(X11PasteTest, CopyClaimsTheClipboardEmpty) {
  addPathObject(*app.document, rectPath(0, 0, 5, 5), "Box")->selected = true;
  offer(kSvg, "UTF8_STRING", [](Window& w) { return !clipboardText(w).empty(); });
  refreshPasteable(app);
  ASSERT_TRUE(actionsOf(app).systemClipboardPasteable);
  copySelection(app);
  // The flag has to drop with the copy itself, before any refresh. The refresh further down then
  // shows that the program's own empty claim does not count as something to paste.
  EXPECT_FALSE(actionsOf(app).systemClipboardPasteable);
  EXPECT_EQ(runPumping({"xclip", "-selection", "clipboard", "-o"}), "");
  refreshPasteable(app);
  EXPECT_FALSE(actionsOf(app).systemClipboardPasteable);
}

TEST_F(X11PasteTest, APngFromAnotherProgramPastesAsAPicture) {
  offer(smallPng(), "image/png", [](Window& w) { return hasClipboardImage(w); });
  refreshPasteable(app);
  EXPECT_TRUE(actionsOf(app).systemClipboardPasteable);
  ASSERT_TRUE(pasteSystemImage(app, 0, 0, false));
  collectPicture();
  EXPECT_EQ(app.status.message, "Imported Pasted image (3 x 2 px)");
  ASSERT_EQ(app.document->objects.size(), 1u);
  EXPECT_EQ(app.document->objects[0]->kind, ObjKind::bitmap);
  EXPECT_EQ(app.document->objects[0]->bitmap->width, 3);
}

TEST_F(X11PasteTest, SvgTextFromAnotherProgramPastesAsVectors) {
  offer(kSvg, "UTF8_STRING", [](Window& w) { return !clipboardText(w).empty(); });
  refreshPasteable(app);
  EXPECT_TRUE(actionsOf(app).systemClipboardPasteable);
  const std::string text = clipboardText(*window);
  // Compared before the import, so that bytes lost or altered on the way are told apart from a
  // parsing failure.
  ASSERT_EQ(text, kSvg);
  ASSERT_TRUE(pasteVectorText(app, ".svg", text, "pasted SVG", 0, 0, false));
  EXPECT_EQ(app.status.message, "Imported 2 vectors from pasted SVG");
  EXPECT_EQ(app.document->objects.size(), 2u);
}

// A private headless compositor with data control, as the window tests start it; wl-copy stands
// for the other program.
class WaylandPasteTest : public ActionsTest {
 protected:
  void SetUp() override {
    // A failed start ends SetUp here, and the test framework then skips the test body, so no test
    // runs with an unset window.
    ASSERT_TRUE(wayland.start("mirsel paste"));
    window = wayland.window;
    app.window = window;
  }
  void pump(double seconds) { testutil::pumpWaylandWindow(*window, seconds); }
  // wl-copy with the text on its input; it serves the selection from the background.
  void copy(const std::string& type, const std::string& text) { testutil::offerWithWlCopy(*window, text, type); }
  testutil::WaylandClipboardSession wayland;
  WindowRef window;
};

TEST_F(WaylandPasteTest, AnExistingModelFileOnTheClipboardMakesPasteAvailable) {
  const std::string stl = scratch.str("part.stl");
  // The file must exist on disk, but an empty solid is enough because nothing is imported here.
  testsupport::writeFile(stl, "solid part\nendsolid part\n");
  struct Case {
    const char* type;
    std::string text;
    bool pasteable;
  };
  // The same path counts as a URI list or as plain text, but gone.stl is never written and so does
  // not count. The last case needs no file: the opening lines of a DXF are enough, even though the
  // drawing is incomplete.
  const Case cases[] = {
      {"text/uri-list", "file://" + stl + "\r\n", true},
      {"text/plain;charset=utf-8", stl, true},
      {"text/plain;charset=utf-8", scratch.str("gone.stl"), false},
      {"text/plain;charset=utf-8", "0\nSECTION\n", true},
  };
  for (const Case& c : cases) {
    copy(c.type, c.text);
    // Starts from the opposite of the expected value, so a refresh that leaves the flag alone
    // fails in every case.
    actionsOf(app).systemClipboardPasteable = !c.pasteable;
    refreshPasteable(app);
    EXPECT_EQ(actionsOf(app).systemClipboardPasteable, c.pasteable) << c.type << " " << c.text;
  }
}

}  // namespace
}  // namespace mirsel
