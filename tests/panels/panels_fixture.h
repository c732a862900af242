// A real context for the side-panel tests: its configuration folder in the scratch area, a
// document, and the UI on the recording window and GPU. Frames run from tables of input events;
// widgets are found by the label they report, never by coordinates.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/types.h"
#include "panels/panelhooks.h"
#include "panels/panelsstate.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "ui/context.h"

namespace mirsel {

inline std::vector<InputEvent> typedText(const std::string& text) {
  std::vector<InputEvent> out;
  for (char c : text) {
    InputEvent e;
    e.kind = InputEventKind::text;
    e.rune = int32_t(static_cast<unsigned char>(c));
    out.push_back(e);
  }
  return out;
}

class PanelsTest : public ::testing::Test {
 protected:
  PanelsTest() : scratch("panels"), configHome("XDG_CONFIG_HOME", scratch.str()) {
    resetPanelHooks();
    app.configDir = scratch.str("mirsel");
    std::filesystem::create_directories(app.configDir);
    app.document = makeDocument();
    makeUi(1.0);
  }
  ~PanelsTest() override {
    resetPanelHooks();
  }

  // height and width: of the window at scale 1.
  void makeUi(double scale, int32_t height = 900, int32_t width = 420) {
    platform = std::make_shared<RecordingPlatformWindow>(int32_t(width * scale), int32_t(height * scale), scale);
    window = std::make_shared<Window>();
    window->platform = platform;
    window->width = platform->width();
    window->height = platform->height();
    window->scale = scale;
    canvas = newCanvasPipeline();
    if (!font) font = loadGlyphAtlas(uitest::kDejaVu);
    if (!bold) bold = loadGlyphAtlas(uitest::kDejaVuBold);
    ui = newUiContext(window, canvas, font, bold);
    ui->widgetRectReport = [this](const std::string& context, const std::string& label, const Rect& r) {
      shown[label] = r;
      contexts[label] = context;
    };
    app.ui = ui;
    app.window = window;
    app.canvas = canvas;
  }

  // The panel's column, as the dock gives it to a tab.
  Rect column() const { return {10 * ui->scale, 10 * ui->scale, 320 * ui->scale, 860 * ui->scale}; }

  // One frame of the drawing set by the test, after the events.
  void frame(const std::vector<InputEvent>& events = {}) {
    shown.clear();
    for (const InputEvent& e : events) handleUiEvent(*ui, e);
    beginUiFrame(*ui, 1.0 / 60);
    pushLayoutRect(*ui, column());
    if (draw) draw();
    popLayout(*ui);
    endUiFrame(*ui);
  }

  Rect rectOf(const std::string& label) {
    EXPECT_TRUE(shown.count(label)) << "no widget reported as " << label;
    return shown.count(label) ? shown.at(label) : Rect{};
  }

  void clickAt(double x, double y) {
    frame({uitest::moveTo(x, y)});
    frame({uitest::pressAt(x, y)});
    frame({uitest::releaseAt(x, y)});
    frame({uitest::moveTo(1, 1)});
  }
  void click(const std::string& label) {
    const Rect r = rectOf(label);
    clickAt(r.x + r.w / 2, r.y + r.h / 2);
  }

  // Types the text into the number row of the label as a person would: a click into the field,
  // everything selected, the text, Enter.
  void typeInto(const std::string& label, const std::string& text) {
    typeWithoutEnter(label, text);
    frame({uitest::keyEvent(Key::enter)});
    frame({uitest::moveTo(1, 1)});
  }
  // The same with the edit left open, as while the user is still typing.
  void typeWithoutEnter(const std::string& label, const std::string& text) {
    frame();
    const Rect r = rectOf(label);
    const double x = r.x + r.w / 2, y = r.y + r.h / 2;
    frame({uitest::pressAt(x, y)});
    frame({uitest::releaseAt(x, y), uitest::keyEvent(Key::a, modControl)});
    frame(typedText(text));
  }

  // A path object of the document, selected when told, in the selection order.
  DocObject addShape(const Path& p, const std::string& name, bool selected = true) {
    DocObject o = addPathObject(*app.document, p, name);
    o->selected = selected;
    syncSelectionOrder(*app.document);
    return o;
  }
  // The names of the document's undo steps, oldest first.
  std::vector<std::string> undoNames() const {
    std::vector<std::string> out;
    for (const UndoStep& s : app.document->undoStack) out.push_back(s.name);
    return out;
  }

  // The number row of the label refuses text that is no number, keeping its value, and clamps
  // values far past its range to low and high.
  void expectNumberRowRefusesAndClamps(const std::string& label, const std::function<double()>& value, double low,
                                       double high) {
    for (const std::string bad : {"abc", "3 * (2 +", "nan", "1/0in", ""}) {
      const double before = value();
      typeInto(label, bad);
      // Empty text puts the shown value back, which may round the stored one in its last digit.
      EXPECT_NEAR(value(), before, 1e-9) << "\"" << bad << "\"";
    }
    typeInto(label, "-1e9");
    EXPECT_NEAR(value(), low, 1e-9);
    typeInto(label, "1e9");
    EXPECT_NEAR(value(), high, 1e-9);
  }

  // The text a number field shows: what it hands the input method when it takes the focus.
  std::string shownText(const std::string& label) {
    frame();
    const Rect r = rectOf(label);
    frame({uitest::pressAt(r.x + r.w / 2, r.y + r.h / 2)});
    frame({uitest::releaseAt(r.x + r.w / 2, r.y + r.h / 2)});
    const std::string text = ui->inputText;
    frame({uitest::keyEvent(Key::escape)});
    return text;
  }

  Operation& op() { return actionsOf(app).operation; }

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
  std::function<void()> draw;
  std::map<std::string, Rect> shown;
  std::map<std::string, std::string> contexts;
};

}  // namespace mirsel
