// A Profile form drawn for real on llvmpipe under the test Xvfb at scale 1 and 1.5: the title's ink
// stays inside its row, the help icon inside its button, the primary button wears the accent
// colour. The pictures are written under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "support/ui/canvas_gl.h"
#include "support/panels/glwindow_fixture.h"
#include "actions/actionsstate.h"
#include "document/document.h"
#include "panels/depthrows.h"
#include "panels/formframe.h"
#include "panels/operationform.h"
#include "panels/toolchoice.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/viewhelpers.h"
#include "support/ui_fixture.h"
#include "tools/tool.h"
#include "ui/canvas.h"
#include "ui/widgets.h"

namespace mirsel {
namespace {

uint8_t colourByte(float c) { return uint8_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }

struct InkBox {
  int32_t x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  int32_t count = 0;
  bool inside(const Rect& r, double slack) const {
    return count > 0 && x0 >= r.x - slack && x1 <= r.x + r.w + slack && y0 >= r.y - slack && y1 <= r.y + r.h + slack;
  }
};

class FormPixels : public ::testing::TestWithParam<double>, public PanelsGlWindow {
 protected:
  void SetUp() override {
    scale = GetParam();
    openGlWindow(int32_t(std::lround(420 * scale)), int32_t(std::lround(700 * scale)), scale);
    ui->helpLookup = [](const std::string&, const std::string& label) { return label == "Profile Toolpath" ? 3 : -1; };
    Tool t = newTool("End Mill 6", ToolKind::endMill, 6);
    t->id = 1;
    t->feedRate = 1200;
    t->passDepth = 2;
    t->stepover = 2.4;
    app.tools = {t};
    setOperationFormDefaults(app);
    refreshToolCutData(app);
    app.formKind = FormKind::profile;
  }
  void TearDown() override { releaseCanvasGpu(*canvas); }

  Rect column() const { return {10 * scale, 10 * scale, 320 * scale, 660 * scale}; }

  void drawForm() {
    shown.clear();
    beginUiFrame(*ui, 1.0 / 60);
    fillRect(*canvas, {0, 0, 420 * scale, 700 * scale}, ui->theme.panelBg);
    pushLayoutRect(*ui, column());
    ui->contextLabel = "profile";
    formHelpButton(app, "Profile Toolpath", "Cuts along the selected vectors, outside, inside or on the line.");
    toolPickerRow(app, "Tool", app.toolIndex, kMainTool, false);
    Operation& op = actionsOf(app).operation;
    depthRows(app, op.profile.startDepth, op.profile.cutDepth);
    formCloseButton(app, "Calculate", true, false);
    popLayout(*ui);
    endUiFrame(*ui);
  }

  // The pixels in the area that differ from the panel's background.
  InkBox inkIn(const Pixels& p, const Rect& area) {
    const Color& bg = ui->theme.panelBg;
    const int bgr = colourByte(bg.r), bgg = colourByte(bg.g), bgb = colourByte(bg.b);
    InkBox box;
    for (int32_t y = std::max(0, int32_t(area.y)); y < std::min(p.height, int32_t(area.y + area.h)); ++y)
      for (int32_t x = std::max(0, int32_t(area.x)); x < std::min(p.width, int32_t(area.x + area.w)); ++x) {
        const uint8_t* c = p.at(x, p.height - 1 - y);
        if (std::abs(c[0] - bgr) + std::abs(c[1] - bgg) + std::abs(c[2] - bgb) < 60) continue;
        box.x0 = std::min(box.x0, x);
        box.y0 = std::min(box.y0, y);
        box.x1 = std::max(box.x1, x);
        box.y1 = std::max(box.y1, y);
        ++box.count;
      }
    return box;
  }

  double scale = 1;
};

TEST_P(FormPixels, TitleHelpIconAndPrimaryButton) {
  drawForm();
  drawForm();
  const Pixels p = uitest::renderCanvas(*canvas);
  const std::string name = scale == 1 ? "profile_form_s1.png" : "profile_form_s1_5.png";
  savePng(p, testsupport::scratchFolder() + "/" + name);
  ASSERT_TRUE(shown.count("Profile Toolpath"));
  ASSERT_TRUE(shown.count("Calculate"));
  const Rect title = shown.at("Profile Toolpath");
  const Rect col = column();
  const double s = scale;

  // The title's ink: inside its row, in the band left of the help button, from the top of the
  // column to the row's end and a little beyond.
  const InkBox titleInk = inkIn(p, {col.x, col.y, col.w - 26 * s - 2, title.y + title.h + 2 * s - col.y});
  EXPECT_GT(titleInk.count, 50 * s);
  EXPECT_TRUE(titleInk.inside(title, 1)) << titleInk.x0 << "," << titleInk.y0 << " " << titleInk.x1 << ","
                                         << titleInk.y1;

  // The help icon, inside its 24 x s button at the right of the title row.
  const Rect button{col.x + col.w - 26 * s, title.y + (title.h - 24 * s) / 2, 24 * s, 24 * s};
  const InkBox icon = inkIn(p, {col.x + col.w - 40 * s, title.y - 4 * s, 50 * s, title.h + 8 * s});
  EXPECT_GT(icon.count, 10);
  EXPECT_TRUE(icon.inside(button, 1)) << icon.x0 << "," << icon.y0 << " " << icon.x1 << "," << icon.y1;

  // The primary button in the accent colour, away from its label.
  const Rect primary = shown.at("Calculate");
  const uint8_t* c = p.at(int32_t(primary.x + 5 * s), p.height - 1 - int32_t(primary.y + primary.h / 2));
  const Color& accent = ui->theme.accent;
  EXPECT_NEAR(c[0], colourByte(accent.r), 4);
  EXPECT_NEAR(c[1], colourByte(accent.g), 4);
  EXPECT_NEAR(c[2], colourByte(accent.b), 4);
  EXPECT_TRUE(std::filesystem::exists(testsupport::scratchFolder() + "/" + name));
}

INSTANTIATE_TEST_SUITE_P(Scales, FormPixels, ::testing::Values(1.0, 1.5));

}  // namespace
}  // namespace mirsel
