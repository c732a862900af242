// The Import 3D Model form's section diagram drawn for real on llvmpipe under the test Xvfb and read
// back: at the rows the diagram's own scales give, the kept part, the part cut from the other side
// and the part through the material's bottom wear their colours, and the material beside the model
// its own. Pictures of the Import 3D Model and Tabs forms are written under the build tree for a
// person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "support/ui/canvas_gl.h"
#include "actions/actionsstate.h"
#include "actions/importmodel.h"
#include "actions/importstate.h"
#include "actions/modelimport.h"
#include "document/document.h"
#include "document/sheets.h"
#include "support/panels/glwindow_fixture.h"
#include "panels/importmodelform.h"
#include "panels/modeltabsform.h"
#include "panels/uiscopes.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

uint8_t importPixelsByte(float c) { return uint8_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }

class ImportFormPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(420, 1000, 1.0);
    Job job = app.document->job;
    job.width = 300;
    job.height = 200;
    job.thickness = 18;
    job.doubleSided = true;
    setJob(*app.document, job);
  }
  void TearDown() override {
    releaseCanvasGpu(*canvas);
  }

  void drawForm(bool (*form)(AppContext&)) {
    shown.clear();
    beginUiFrame(*ui, 1.0 / 60);
    fillRect(*canvas, {0, 0, 420, 1000}, ui->theme.panelBg);
    {
      LayoutScope column(*ui, {10, 10, 320, 980});
      form(app);
    }
    endUiFrame(*ui);
  }
};

TEST_F(ImportFormPixels, TheSectionDiagramShowsEachPartInItsColourAtItsRows) {
  ModelImportState& st = modelImportOf(app);
  st.importPath = "/models/through.stl";
  st.importSlice = 50;
  st.importPlaceByHand = true;
  st.importPlaneDepth = 14;
  // 30 mm tall, slice 16 mm up, 150 mm wide on 300 mm of stock: 14 mm kept, 16 mm under the plane of
  // which 12 reach through the bottom.
  ModelImportInfo& info = actionsOf(app).importInfo;
  info.key = modelImportKey(app, st.importPath);
  info.footprint = {150, 40};
  info.height = 30;
  info.extent = {75, 20};
  info.meshHeight = 15;
  info.sliceDepth = 16;
  info.profileTop.fill(std::numeric_limits<float>::quiet_NaN());
  info.profileBottom.fill(std::numeric_limits<float>::quiet_NaN());
  for (size_t c = 20; c < 100; ++c) {
    info.profileTop[c] = 30;
    info.profileBottom[c] = 0;
  }
  drawForm(importModelForm);
  drawForm(importModelForm);
  const Pixels p = uitest::renderCanvas(*canvas);
  const std::string name = testsupport::scratchFolder() + "/import_model_form.png";
  savePng(p, name);
  EXPECT_TRUE(std::filesystem::exists(name));
  ASSERT_TRUE(shown.count("Section diagram"));
  const Rect r = shown.at("Section diagram");
  const Rect plot = importSectionPlot(r, 1);
  const ImportSectionScale s = importSectionScale(16, 14, 1, 18, 30, plot);

  auto pixel = [&](double x, double y) {
    return p.at(int32_t(std::lround(x)), p.height - 1 - int32_t(std::lround(y)));
  };
  auto expectColour = [&](double x, double y, const Color& want, const char* what) {
    const uint8_t* c = pixel(x, y);
    EXPECT_TRUE(std::abs(c[0] - importPixelsByte(want.r)) <= 6 && std::abs(c[1] - importPixelsByte(want.g)) <= 6 &&
                std::abs(c[2] - importPixelsByte(want.b)) <= 6)
        << what << " at " << x << "," << y << ": " << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
  };
  const double middle = plot.x + plot.w / 2;
  expectColour(middle, importSectionRow(s, -7), kImportKeptColour, "kept part");
  expectColour(middle, importSectionRow(s, -16), kImportOtherSideColour, "cut from the other side");
  expectColour(middle, importSectionRow(s, -24), kImportOutsideColour, "through the bottom");
  expectColour(middle, importSectionRow(s, -29.5), kImportOutsideColour, "the model's bottom");
  // Beside the model the material is white at 0.55 over the diagram's background.
  const double beside = plot.x + plot.w / 8;
  const Color material = mixColor(ui->theme.controlBg, makeColor(1, 1, 1, 1), 0.55);
  expectColour(beside, importSectionRow(s, -4), material, "material");
  expectColour(beside, importSectionRow(s, -16), material, "material");
  // Under the material's bottom beside the model: the background, no red.
  const uint8_t* under = pixel(beside, importSectionRow(s, -24));
  EXPECT_LT(std::abs(under[0] - under[1]), 60) << int(under[0]) << "," << int(under[1]);
}

TEST_F(ImportFormPixels, TheTabsFormPicture) {
  ReliefPtr model = newRelief(300, 200, 0, 0, 300);
  ComponentPtr c = newComponent(*model, "Lid", "shape");
  c->field = newHeightGrid(20, 20, 0, 0, model->cell, 5);
  addComponent(*model, c, true);
  updateRelief(*model);
  actionsOf(app).activeRelief = model;
  app.document->modelTabs = {{}, 8, 2, 20, 3};
  drawForm(modelTabsForm);
  drawForm(modelTabsForm);
  EXPECT_TRUE(shown.count("Place tabs"));
  const Pixels p = uitest::renderCanvas(*canvas);
  const std::string name = testsupport::scratchFolder() + "/model_tabs_form.png";
  savePng(p, name);
  EXPECT_TRUE(std::filesystem::exists(name));
}

}  // namespace
}  // namespace mirsel
