// The Smooth Components and Create Shape forms drawn on llvmpipe under the test Xvfb and read back:
// at strength 0 "Bake Current Smoothing" has the disabled look and Apply the accent. The windows are
// kept as smooth_components_form.png and create_shape_form.png in the scratch folder for a person
// to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/ui/canvas_gl.h"
#include "actions/modelcommands.h"
#include "componentforms_support.h"
#include "support/panels/glwindow_fixture.h"
#include "panels/componentforms.h"
#include "panels/formframe.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace mirsel {
namespace {

constexpr int32_t kCompFormShotW = 360, kCompFormShotH = 640;

class ComponentFormPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(kCompFormShotW, kCompFormShotH, 1);
    model = componentFormsModel(app);
    registerComponentForms(app);
  }
  void TearDown() override {
    releaseCanvasGpu(*canvas);
  }

  void drawFrame() {
    shown.clear();
    beginUiFrame(*ui, 1.0 / 60);
    fillRect(*canvas, {0, 0, double(kCompFormShotW), double(kCompFormShotH)}, ui->theme.panelBg);
    pushLayoutRect(*ui, {10, 10, double(kCompFormShotW) - 20, double(kCompFormShotH) - 20});
    drawOpenForm(app);
    popLayout(*ui);
    endUiFrame(*ui);
  }

  // The share of the label's rectangle (a 2 px rim left out) within a small distance of the colour.
  double shareOfColour(const Pixels& p, const std::string& label, const Color& colour) {
    EXPECT_TRUE(shown.count(label)) << label;
    if (!shown.count(label)) return 0;
    const Rect r = shown.at(label);
    const int want[3] = {int(colour.r * 255 + 0.5f), int(colour.g * 255 + 0.5f), int(colour.b * 255 + 0.5f)};
    int32_t n = 0, all = 0;
    for (int32_t y = int32_t(r.y) + 2; y < int32_t(r.y + r.h) - 2; ++y)
      for (int32_t x = int32_t(r.x) + 2; x < int32_t(r.x + r.w) - 2; ++x) {
        const uint8_t* c = p.at(x, p.height - 1 - y);
        n += std::abs(c[0] - want[0]) + std::abs(c[1] - want[1]) + std::abs(c[2] - want[2]) < 12;
        ++all;
      }
    return all > 0 ? double(n) / all : 0;
  }

  ReliefPtr model;
};

TEST_F(ComponentFormPixels, SmoothAtStrengthZeroShowsBakeDisabledAndApplyInTheAccent) {
  const ComponentPtr a = componentFormsBlock(*model, "A", 10, 10, 20, 12, 6);
  actionsOf(app).selectedComponentIds = {a->id};
  openSmoothForm(app);
  modelFormsOf(app).smoothStrength = 0;
  drawFrame();
  drawFrame();
  const Pixels p = uitest::renderCanvas(*canvas);
  savePng(p, testsupport::scratchFolder() + "/smooth_components_form.png");
  // Disabled buttons are filled with the window background; the enabled look is the control colour.
  EXPECT_GT(shareOfColour(p, "Bake Current Smoothing", ui->theme.windowBg), 0.6);
  EXPECT_LT(shareOfColour(p, "Bake Current Smoothing", ui->theme.controlBg), 0.05);
  EXPECT_GT(shareOfColour(p, "Apply", ui->theme.accent), 0.6);
  EXPECT_LT(shareOfColour(p, "Close", ui->theme.accent), 0.05);

  // At a strength above 0 the same button takes the enabled look.
  modelFormsOf(app).smoothStrength = 50;
  drawFrame();
  const Pixels q = uitest::renderCanvas(*canvas);
  EXPECT_GT(shareOfColour(q, "Bake Current Smoothing", ui->theme.controlBg), 0.6);
}

TEST_F(ComponentFormPixels, CreateShapeForm) {
  app.formKind = FormKind::createShape;
  componentFormValues(app).shapeParams.heightLimit = HeightLimit::limit;
  drawFrame();
  drawFrame();
  const Pixels p = uitest::renderCanvas(*canvas);
  savePng(p, testsupport::scratchFolder() + "/create_shape_form.png");
  EXPECT_GT(shareOfColour(p, "Apply", ui->theme.accent), 0.6);
}

}  // namespace
}  // namespace mirsel
