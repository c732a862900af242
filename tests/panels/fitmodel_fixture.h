// Fit Model to Material's tests: the two-sided job of the panel commands (18 mm of stock) whose
// models stand on a zero plane, named blocks to fit, and a UI on the recording
// window and GPU whose widgets are found by the label they report.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionhooks.h"
#include "actions/modelcommands.h"
#include "actions/modelplanes.h"
#include "panels/fitmodel.h"
#include "panels_support.h"
#include "relief/relief.h"
#include "support/ui_fixture.h"
#include "ui/context.h"
#include "views/modeldepth.h"
#include "views/viewsstate.h"

namespace mirsel {

class FitModelFixture : public PanelCommandsTest {
 protected:
  FitModelFixture() {
    // The program ends the fit preview before a save through the shared preview ending.
    actionHooks(app).endFormPreview = [](AppContext&, FormKind) {};
  }
  ~FitModelFixture() override { closeFitModel(app); }

  FitModelState& fit() { return viewsOf(app).fitModel; }
  ModelFormsState& forms() { return modelFormsOf(app); }

  // Both sides' planes for the active sheet: depth on this side, the rest of the stock on the other,
  // as the frame keeps them.
  void standOn(double depth) {
    setPlane(*top, 0, depth);
    top->dirty = true;
    updateRelief(*top);
    if (app.document->job.doubleSided) {
      setPlane(*bottom, 0, app.document->job.thickness - depth);
      bottom->dirty = true;
      updateRelief(*bottom);
    }
    syncSidePlanes(app);
  }
  // The stock with both models emptied, without planes.
  void emptyModels(bool doubleSided) {
    setStock(600, 400, doubleSided);
    for (const ReliefPtr& model : {top, bottom}) {
      if (!model) continue;
      for (const ComponentPtr& c : std::vector<ComponentPtr>(model->components)) removeComponent(*model, c);
      model->planes.clear();
      recompose(*model);
    }
  }
  static void recompose(Relief& model) {
    model.dirty = true;
    updateRelief(model);
  }
  // A named block of w x h cells whose heights are all height, part numbers joining twins.
  static ComponentPtr fitBlock(Relief& model, const std::string& name, int32_t x, int32_t y, float height,
                               int32_t part) {
    ComponentPtr c = addBlock(model, x, y, 12, 10, height, part);
    c->name = name;
    return c;
  }
  // ---- the window on the recording window and GPU ----
  void openUi(double scale = 1.0) {
    platform = std::make_shared<RecordingPlatformWindow>(int32_t(1200 * scale), int32_t(800 * scale), scale);
    window = std::make_shared<Window>();
    window->platform = platform;
    window->width = platform->width();
    window->height = platform->height();
    window->scale = scale;
    canvas = newCanvasPipeline();
    ui = newUiContext(window, canvas, loadGlyphAtlas(uitest::kDejaVu), loadGlyphAtlas(uitest::kDejaVuBold));
    ui->widgetRectReport = [this](const std::string& context, const std::string& label, const Rect& r) {
      shown[label] = r;
      contexts[label] = context;
    };
    app.ui = ui;
    app.window = window;
    app.canvas = canvas;
  }
  // One frame of the window after the events, as the frame draws it with the dialogs.
  void windowFrame(const std::vector<InputEvent>& events = {}) {
    shown.clear();
    for (const InputEvent& e : events) handleUiEvent(*ui, e);
    beginUiFrame(*ui, 1.0 / 60);
    drawn = fitModelWizard(app);
    endUiFrame(*ui);
  }
  bool showing(const std::string& label) const { return shown.count(label) > 0; }
  void clickOn(const std::string& label) {
    windowFrame();
    ASSERT_TRUE(showing(label)) << "no widget reported as " << label;
    const Rect r = shown.at(label);
    const double x = r.x + r.w / 2, y = r.y + r.h / 2;
    windowFrame({uitest::moveTo(x, y)});
    windowFrame({uitest::pressAt(x, y)});
    windowFrame({uitest::releaseAt(x, y)});
    windowFrame({uitest::moveTo(1, 1)});
  }
  void typeIn(const std::string& label, const std::string& text) {
    windowFrame();
    ASSERT_TRUE(showing(label)) << "no widget reported as " << label;
    const Rect r = shown.at(label);
    const double x = r.x + r.w - 20, y = r.y + r.h / 2;
    windowFrame({uitest::pressAt(x, y)});
    windowFrame({uitest::releaseAt(x, y), uitest::keyEvent(Key::a, modControl)});
    std::vector<InputEvent> typed;
    for (char c : text) {
      InputEvent e;
      e.kind = InputEventKind::text;
      e.rune = int32_t(static_cast<unsigned char>(c));
      typed.push_back(e);
    }
    windowFrame(typed);
    windowFrame({uitest::keyEvent(Key::enter)});
    windowFrame({uitest::moveTo(1, 1)});
  }

  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  std::shared_ptr<RecordingPlatformWindow> platform;
  WindowRef window;
  CanvasPtr canvas;
  UiContextPtr ui;
  std::map<std::string, Rect> shown;
  std::map<std::string, std::string> contexts;
  bool drawn = false;
};

}  // namespace mirsel
