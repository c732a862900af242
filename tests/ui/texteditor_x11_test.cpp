// The editor and the log view copying to and pasting from the X11 clipboard, read and filled by
// xclip on a private Xvfb (the clipboard is server-wide).
#include <gtest/gtest.h>


#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "support/platform/privatewindow.h"
#include "platform/x11_internal.h"
#include "gpu/gpu_recording.h"
#include "ui/logview.h"
#include "ui/texteditor.h"
#include "support/ui_fixture.h"

namespace mirsel {
namespace {


using namespace uitest;

class EditorClipboardX11 : public testutil::PrivateWindowTest {
 protected:
  // The order matters: the recording scope has to be in place before the canvas and the glyph
  // atlas are made.
  void SetUp() override {
    // The window starts its OpenGL context first; the canvas then records into the fake backend.
    openWindow("editor clipboard", 200, 100);
    // Without a window the set-up ends here, with no canvas, font or context made.
    if (!w) return;
    scope.emplace(gpu);
    window = std::make_shared<Window>();
    window->platform = w;
    window->width = 200;
    window->height = 100;
    window->scale = 1;
    canvas = newCanvasPipeline();
    font = loadGlyphAtlas(kDejaVu);
    ui = newUiContext(window, canvas, font, font);
  }
  void frame(const std::vector<InputEvent>& events, const std::function<void()>& draw) {
    for (const InputEvent& e : events) handleUiEvent(*ui, e);
    beginUiFrame(*ui, 1.0 / 60);
    draw();
    endUiFrame(*ui);
  }

  // Members are destroyed in reverse order, so the context, the font and the canvas go before the
  // scope, and the scope before the recorder it was given.
  RecordingGpu gpu;
  std::optional<RecordingGpuScope> scope;
  WindowRef window;
  CanvasPtr canvas;
  GlyphAtlasPtr font;
  UiContextPtr ui;
  testutil::ScratchDir dir{"editorclip"};
};

TEST_F(EditorClipboardX11, CopyReachesXclipAndXclipTextIsPasted) {
  TextEditorPtr ed = newTextEditor("first line\nGr\xc3\xbc\xc3\x9f" "e 12.5\nlast");
  const Rect area{0, 0, 200, 100};
  const auto draw = [&] { textEditor(*ui, "ed", *ed, area, *font, {}, 0, false, false, false); };
  frame({pressAt(30, 10)}, draw);
  frame({releaseAt(30, 10)}, draw);
  // Column 9 counts bytes: G and r take one each, the two letters after them two each, then come
  // e, the space and the 1.
  ed->anchor = {0, 6};
  ed->caret = {1, 9};
  frame({keyEvent(Key::c, modControl)}, draw);
  // On X11 the owner of the clipboard hands out the text when asked, so the window has to go on
  // handling events while xclip waits for its answer.
  EXPECT_EQ(runPumping("xclip -o -selection clipboard"), "line\nGr\xc3\xbc\xc3\x9f" "e 1");

  testutil::writeFile(dir.str("in"), "from\txclip\r\n\xe2\x9c\x93");
  // xclip stays behind in the background to serve the text, and its output is redirected so that
  // it doesn't hold on to the caller's.
  testutil::run("xclip -selection clipboard -i " + dir.str("in") + " >/dev/null 2>&1");
  // Pasting has to wait until the ownership has passed on, or the editor could get its own earlier
  // copy back.
  ASSERT_TRUE(ownedByOther());
  setCaret(*ed, 2, 4, false);
  frame({keyEvent(Key::v, modControl)}, draw);
  // "from" fills four columns, so its tab stands on a stop and becomes two spaces. The \r\n
  // becomes one line break.
  EXPECT_EQ(editorText(*ed), "first line\nGr\xc3\xbc\xc3\x9f" "e 12.5\nlastfrom  xclip\n\xe2\x9c\x93");
}

TEST_F(EditorClipboardX11, LogViewCopyReachesXclip) {
  std::vector<std::string> texts = {"ok", "<Idle|MPos:0.000,0.000,0.000>", "G0 X1"};
  std::vector<int32_t> ids = {0, 1, 2};
  LogViewStatePtr st = newLogViewState();
  const auto draw = [&] {
    // The ids are used as indices into texts, so the two lists have to stay in step.
    logView(*ui, "log", *st, {0, 0, 200, 100}, ids, [&](int32_t id) { return texts[size_t(id)]; },
            [&](int32_t) { return ui->theme.text; }, "", "console", "");
  };
  frame({pressAt(20, 10)}, draw);
  frame({releaseAt(20, 10)}, draw);
  // The click before gives the log view the focus, which the two shortcuts need. Selecting comes a
  // frame before copying.
  frame({keyEvent(Key::a, modControl)}, draw);
  frame({keyEvent(Key::c, modControl)}, draw);
  // The lines are joined by line feeds, with none after the last.
  EXPECT_EQ(runPumping("xclip -o -selection clipboard"), "ok\n<Idle|MPos:0.000,0.000,0.000>\nG0 X1");
}

}  // namespace
}  // namespace mirsel
