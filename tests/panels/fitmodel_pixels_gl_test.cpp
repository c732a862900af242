// The Fit Model to Material window's side picture drawn for real on llvmpipe under the test Xvfb and
// read back: a block standing above the material top shows red above the top, wood down to the
// zero plane it stands on, and the stock below, at the rows the block's heights give. The picture
// is written under the build tree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "support/ui/canvas_gl.h"
#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "document/document.h"
#include "document/sheets.h"
#include "support/panels/glwindow_fixture.h"
#include "panels/fitmodel.h"
#include "relief/relief.h"
#include "support/testsupport.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace mirsel {
namespace {

class FitSideViewPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override { openGlWindow(480, 200, 1.0); }
  void TearDown() override { releaseCanvasGpu(*canvas); }
};

// 18 mm of stock; a 10 mm block standing on a plane 4 mm down, so 6 mm above the top. The plot
// spans z from the stock bottom to 6 mm above its top (24 mm) over 156 px from y = 22: the block's
// top at y 22, the material top at 61, the zero plane at 87, the stock bottom at 178.
TEST_F(FitSideViewPixels, ModelAndPlaneRowsWhereTheHeightsPutThem) {
  Job job = app.document->job;
  job.width = 100;
  job.height = 60;
  job.thickness = 18;
  job.doubleSided = false;
  setJob(*app.document, job);
  syncReliefToStock(app);
  Relief& model = *actionsOf(app).activeRelief;
  ComponentPtr block = newComponent(model, "Block", "shape");
  const int32_t x0 = model.width / 4, x1 = model.width / 2;
  block->field = newHeightGrid(x1 - x0, model.height / 2, 0, 0, model.cell, 10.0f);
  block->cellX = x0;
  block->cellY = model.height / 4;
  addComponent(model, block, true);
  setPlane(model, 0, 4);
  model.dirty = true;
  updateRelief(model);

  beginUiFrame(*ui, 1.0 / 60);
  fillRect(*canvas, {0, 0, 480, 200}, ui->theme.windowBg);
  drawFitSideView(app, {10, 10, 460, 180});
  endUiFrame(*ui);
  const Pixels p = uitest::renderCanvas(*canvas);
  const std::string name = testsupport::scratchFolder() + "/fit_model_side_view.png";
  savePng(p, name);
  EXPECT_TRUE(std::filesystem::exists(name));

  const auto near = [&](int32_t x, int32_t y, double r, double g, double b) {
    const uint8_t* c = p.at(x, p.height - 1 - y);
    return std::abs(c[0] - r * 255) <= 4 && std::abs(c[1] - g * 255) <= 4 && std::abs(c[2] - b * 255) <= 4;
  };
  const auto red = [&](int32_t x, int32_t y) { return near(x, y, 0.84, 0.15, 0.15); };
  const auto wood = [&](int32_t x, int32_t y) { return near(x, y, 0.86, 0.74, 0.55); };
  // The block's columns: a quarter to a half of the plot's 448 px from x = 80.
  const int32_t x = 80 + int32_t(448 * 0.375);
  int32_t firstRed = -1, lastRed = -1, lastWood = -1;
  for (int32_t y = 0; y < 200; ++y) {
    if (red(x, y)) {
      if (firstRed < 0) firstRed = y;
      lastRed = y;
    }
    if (wood(x, y)) lastWood = y;
  }
  EXPECT_NEAR(firstRed, 22, 1);
  EXPECT_NEAR(lastRed, 60, 1);
  EXPECT_NEAR(lastWood, 86, 1);
  EXPECT_TRUE(wood(x, 75));
  // Beside the block: no model, the stock's white veil from the top down, its outline at the top.
  const int32_t beside = 100;
  EXPECT_FALSE(red(beside, 40));
  EXPECT_FALSE(wood(beside, 75));
  bool outline = false;
  for (int32_t y = 59; y <= 63; ++y) outline = outline || near(beside, y, 0.72, 0.6, 0.42);
  EXPECT_TRUE(outline);
}

}  // namespace
}  // namespace mirsel
