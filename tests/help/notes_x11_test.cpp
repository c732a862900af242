// The Project Notes' text area copying to and pasting from the X11 clipboard, read and filled by
// xclip on a private Xvfb (the clipboard is server-wide): a copy is Markdown, a paste is formatted.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "support/platform/privatewindow.h"
#include "document/document.h"
#include "gpu/gpu_recording.h"
#include "help/helpstate.h"
#include "help/noteseditor.h"
#include "help/notesstore.h"
#include "platform/x11_internal.h"
#include "state/appcontext.h"
#include "support/ui_fixture.h"

namespace mirsel {
namespace {

class NotesClipboardX11 : public testutil::PrivateWindowTest {
 protected:
  void SetUp() override {
    openWindow("notes clipboard", 400, 200);
    if (!w) return;
    scope.emplace(gpu);
    window = std::make_shared<Window>();
    window->platform = w;
    window->width = 400;
    window->height = 200;
    window->scale = 1;
    canvas = newCanvasPipeline();
    font = loadGlyphAtlas(uitest::kDejaVu);
    bold = loadGlyphAtlas(uitest::kDejaVuBold);
    ui = newUiContext(window, canvas, font, bold);
    app.ui = ui;
    app.uiFonts = {font, bold, font, bold, font};
    app.document = makeDocument();
  }
  void frame(const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) handleUiEvent(*ui, e);
    beginUiFrame(*ui, 1.0 / 60);
    drawNotesEditor(app, {0, 0, 400, 200});
    endUiFrame(*ui);
  }

  RecordingGpu gpu;
  std::optional<RecordingGpuScope> scope;
  WindowRef window;
  CanvasPtr canvas;
  GlyphAtlasPtr font, bold;
  UiContextPtr ui;
  AppContext app;
  testutil::ScratchDir dir{"notesclip"};
};

TEST_F(NotesClipboardX11, CopyGivesMarkdownAndMarkdownPastesFormatted) {
  ASSERT_TRUE(w);
  app.document->notes = "A **bold** word\n";
  ensureNotesEditor(app);
  helpOf(app).notesFocusRequest = true;
  frame({});
  RichEditor& ed = *helpOf(app).notesEditor;
  ed.anchor = richPos(0, 2);
  ed.caret = richPos(0, 6);
  frame({uitest::keyEvent(Key::c, modControl)});
  EXPECT_EQ(runPumping("xclip -o -selection clipboard"), "**bold**");

  testutil::writeFile(dir.str("in"), "# Title\n\nsome *slanted* text\n");
  testutil::run("xclip -selection clipboard -i " + dir.str("in") + " >/dev/null 2>&1");
  ASSERT_TRUE(ownedByOther());
  // Pasted over the whole text: the Markdown becomes a heading and a paragraph with emphasis.
  frame({uitest::keyEvent(Key::a, modControl)});
  frame({uitest::keyEvent(Key::v, modControl)});
  frame({});
  ASSERT_GE(ed.doc->blocks.size(), 2u);
  EXPECT_EQ(ed.doc->blocks[0]->kind, BlockKind::heading);
  EXPECT_EQ(editorMarkdown(ed), "# Title\n\nsome *slanted* text\n");
  EXPECT_EQ(app.document->notes, editorMarkdown(ed)) << "the paste is written into the project";
}

}  // namespace
}  // namespace mirsel
