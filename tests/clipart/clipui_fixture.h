// The clipart panel, dialog and drag in scripted frames: a context with its configuration folder in
// the scratch area, a document, and the UI on the recording window and GPU. What was drawn is read
// back from the widget report (label and rectangle), in drawing order.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "clipart/clipdialog.h"
#include "clipart/clipdrag.h"
#include "clipart/clippanel.h"
#include "clipart/clipscan.h"
#include "clipart/clipthumbs.h"
#include "document/document.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "ui/context.h"

namespace mirsel::cliptest {

class ClipUiTest : public ::testing::Test {
 protected:
  ClipUiTest() : scratch("clipui"), configHome("XDG_CONFIG_HOME", scratch.str()) {
    app.configDir = scratch.str("mirsel");
    std::filesystem::create_directories(app.configDir);
    app.document = makeDocument();
    makeUi(360, 900);
    forgetClipartState();
  }
  ~ClipUiTest() override { forgetClipartState(); }

  static void forgetClipartState() {
    cancelPendingThumbnails();
    clipLibrary() = ClipLibrary{};
    clipDragState() = ClipDragState{};
    clipDialogState() = ClipDialogState{};
    clipPanelState() = ClipPanelState{};
    // The panel asks for a scan once; the tests hand it their own tree instead.
    clipPanelState().scanRequested = true;
  }

  void makeUi(int32_t width, int32_t height) {
    platform = std::make_shared<RecordingPlatformWindow>(width, height, 1.0);
    window = std::make_shared<Window>();
    window->platform = platform;
    window->width = width;
    window->height = height;
    window->scale = 1.0;
    canvas = newCanvasPipeline();
    if (!font) font = loadGlyphAtlas(uitest::kDejaVu);
    if (!bold) bold = loadGlyphAtlas(uitest::kDejaVuBold);
    ui = newUiContext(window, canvas, font, bold);
    ui->widgetRectReport = [this](const std::string&, const std::string& label, const Rect& r) {
      shown.emplace_back(label, r);
    };
    app.ui = ui;
    app.window = window;
    app.canvas = canvas;
  }

  // One frame: the events, then the drawing in the column (or the whole window).
  void frame(const std::vector<InputEvent>& events = {}) {
    shown.clear();
    for (const InputEvent& e : events) handleUiEvent(*ui, e);
    beginUiFrame(*ui, 1.0 / 60);
    pushLayoutRect(*ui, column);
    if (draw) draw();
    popLayout(*ui);
    if (after) after();
    endUiFrame(*ui);
  }

  bool saw(const std::string& text) const {
    return std::any_of(shown.begin(), shown.end(), [&](const auto& s) { return s.first == text; });
  }
  int timesSeen(const std::string& text) const {
    return int(std::count_if(shown.begin(), shown.end(), [&](const auto& s) { return s.first == text; }));
  }
  Rect rectOf(const std::string& text) const {
    for (const auto& s : shown)
      if (s.first == text) return s.second;
    ADD_FAILURE() << "nothing drawn as " << text;
    return {};
  }
  std::string seenTexts() const {
    std::string out;
    for (const auto& s : shown) out += s.first + "\n";
    return out;
  }

  void clickAt(double x, double y) {
    frame({uitest::moveTo(x, y)});
    frame({uitest::pressAt(x, y)});
    frame({uitest::releaseAt(x, y)});
    frame({uitest::moveTo(1, 1)});
  }
  void click(const std::string& text) {
    frame();
    const Rect r = rectOf(text);
    clickAt(r.x + r.w / 2, r.y + r.h / 2);
  }
  void rightClick(const std::string& text) {
    frame();
    const Rect r = rectOf(text);
    const double x = r.x + r.w / 2, y = r.y + r.h / 2;
    frame({uitest::moveTo(x, y)});
    frame({uitest::pressAt(x, y, MouseButton::right)});
    frame({uitest::releaseAt(x, y, MouseButton::right)});
    frame();
  }

  testsupport::ScratchDir scratch;
  testsupport::EnvVar configHome;
  AppContext app;
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  std::shared_ptr<RecordingPlatformWindow> platform;
  WindowRef window;
  CanvasPtr canvas;
  GlyphAtlasPtr font, bold;
  UiContextPtr ui;
  Rect column{10, 10, 320, 860};
  std::function<void()> draw, after;
  std::vector<std::pair<std::string, Rect>> shown;
};

// A folder of the library tree, with its items and sub-folders.
inline ClipFolderPtr treeFolder(const std::string& name, const std::string& path, bool own,
                                std::vector<ClipItemPtr> items = {}, std::vector<ClipFolderPtr> children = {}) {
  auto f = std::make_shared<ClipFolder>();
  f->name = name;
  f->path = path;
  f->own = own;
  f->items = std::move(items);
  f->children = std::move(children);
  return f;
}

// An item whose thumbnail counts as made, so no thumbnail thread starts for it.
inline ClipItemPtr treeItem(const std::string& name, const std::string& path, bool own, ClipKind kind = ClipKind::vectors) {
  auto item = std::make_shared<ClipItem>();
  item->name = name;
  item->path = path;
  item->own = own;
  item->kind = kind;
  item->thumbState = 2;
  return item;
}

}  // namespace mirsel::cliptest
