// The Edit Passes window drawn for real on llvmpipe under the test Xvfb and read back: every pass
// line is inked within a pixel of where /usr/bin/python3 puts it, the selected line wears the
// selection colour, and the pass bands are the accent blended over the groove. The picture is
// written under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/ui/canvas_gl.h"
#include "support/panels/glwindow_fixture.h"
#include "actions/actionsstate.h"
#include "document/document.h"
#include "panels/operationform.h"
#include "panels/passdiagramgeometry.h"
#include "panels/passeditor.h"
#include "panels/passes.h"
#include "panels/panelsstate.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "tools/tool.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

uint8_t passesByte(float c) { return uint8_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }

class PassesPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(1000, 760, 1.0);
    app.document->job.thickness = 20;
    Tool t = newTool("End Mill 6", ToolKind::endMill, 6);
    t->passDepth = 3;
    app.tools = {t};
    setOperationFormDefaults(app);
    app.formKind = FormKind::profile;
    Operation& op = actionsOf(app).operation;
    op.profile.cutDepth = 12;
    op.profile.passDepth = 0;
    op.profile.passes = newPassSettings(pmByHand, 0, 0, {2.5, 5.5, 9});
    app.cutData.passDepth = 3;
    openEditPasses(app, FormKind::profile);
    panelsOf(app).passEditor.selected = 1;
  }
  void TearDown() override { releaseCanvasGpu(*canvas); }

  void drawWindow() {
    shown.clear();
    beginUiFrame(*ui, 1.0 / 60);
    fillRect(*canvas, {0, 0, 1000, 760}, ui->theme.windowBg);
    editPassesWindow(app);
    endUiFrame(*ui);
  }

};

TEST_F(PassesPixels, PassLinesWhereTheOracleSaysAndTheBandsInTheAccent) {
  drawWindow();
  drawWindow();
  const Pixels p = uitest::renderCanvas(*canvas);
  const std::string name = testsupport::scratchFolder() + "/edit_passes_window.png";
  savePng(p, name);
  EXPECT_TRUE(std::filesystem::exists(name));
  ASSERT_TRUE(shown.count("Pass diagram"));
  const Rect r = shown.at("Pass diagram");
  const PassInfo info = passInfo(app, FormKind::profile);
  const std::vector<double> depths = passDepthsOf(info);
  ASSERT_EQ(depths, (std::vector<double>{2.5, 5.5, 9, 12}));

  // The oracle's y of every pass for this rectangle.
  std::string question = "w 1 " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) + " " +
                         std::to_string(r.h) + " 0 12 20 0 3 0 0 12 11";
  for (double d : depths) question += " " + std::to_string(d);
  const std::map<std::string, double> want = testsupport::askOracle(
      std::string(MIRSEL_TEST_DATA) + "/pass_diagram.py", "geometry", question + "\n", "pass_pixels");
  ASSERT_FALSE(want.empty());

  auto pixel = [&](int32_t x, int32_t y) { return p.at(x, p.height - 1 - y); };
  auto near = [](const uint8_t* c, const Color& want, int tolerance) {
    return std::abs(c[0] - passesByte(want.r)) <= tolerance && std::abs(c[1] - passesByte(want.g)) <= tolerance &&
           std::abs(c[2] - passesByte(want.b)) <= tolerance;
  };
  const Color material = hexColor(0xE2C79A, 1);
  const PassDiagramGeometry g = passDiagramGeometry(info, 20, r, 1);
  for (size_t i = 0; i < depths.size(); ++i) {
    SCOPED_TRACE(i);
    const double y = want.at("w.y." + std::to_string(i));
    // Beside the groove the line crosses plain material: its inked rows are those not of it.
    const int32_t x = int32_t(std::lround(g.cx + want.at("w.hw." + std::to_string(i)) + 7));
    double sum = 0;
    int32_t count = 0;
    for (int32_t row = int32_t(y) - 5; row <= int32_t(y) + 5; ++row)
      if (!near(pixel(x, row), material, 12)) {
        sum += row + 0.5;
        ++count;
      }
    ASSERT_GT(count, 0);
    EXPECT_NEAR(sum / count, y, 1.0);
    // The selected pass in the selection colour, the others in the accent.
    const uint8_t* c = pixel(x, int32_t(std::floor(y)));
    EXPECT_TRUE(near(c, i == 1 ? ui->theme.danger : ui->theme.accent, 40))
        << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
  }
  // Inside the groove below the cutter (drawn down to the selected pass), midway through the third
  // band (even: alpha 0.32) and the fourth (odd: alpha 0.14): the accent blended over the groove.
  for (size_t i : {size_t(2), size_t(3)}) {
    SCOPED_TRACE(i);
    const double above = i == 0 ? 0 : depths[i - 1];
    const int32_t y = int32_t(std::lround(diagramY(g, (above + depths[i]) / 2)));
    const int32_t x = int32_t(std::lround(g.cx + g.f * 0.6));
    const Color blended = mixColor(ui->theme.controlBg, ui->theme.accent, i % 2 == 0 ? 0.32 : 0.14);
    const uint8_t* c = pixel(x, y);
    EXPECT_TRUE(near(c, blended, 6)) << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
  }
}

}  // namespace
}  // namespace mirsel
