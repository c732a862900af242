// The Nesting form's progress view and the Array Copy form drawn by OpenGL on llvmpipe under the
// test Xvfb: "Stop" wears the accent colour, and the status and best-so-far lines are drawn in the
// muted text colour inside the rectangles they reported. The pictures are kept under the build
// tree for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "support/ui/canvas_gl.h"
#include "actions/toolpathlists.h"
#include "document/document.h"
#include "geometry/path.h"
#include "support/panels/glwindow_fixture.h"
#include "panels/vectoreditforms.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "ui/canvas.h"
#include "ui/widgets.h"

namespace mirsel {
namespace {

constexpr int32_t kVefShotW = 360, kVefShotH = 420;

uint8_t vefByte(float c) { return uint8_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }

class VectorEditFormPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(kVefShotW, kVefShotH, 1);
    registerVectorEditForms(app);
  }
  void TearDown() override {
    nestStateOf(app) = NestState{};
    releaseCanvasGpu(*canvas);
  }

  Pixels drawForm(bool (*form)(AppContext&)) {
    for (int i = 0; i < 2; ++i) {
      shown.clear();
      beginUiFrame(*ui, 1.0 / 60);
      fillRect(*canvas, {0, 0, double(kVefShotW), double(kVefShotH)}, ui->theme.panelBg);
      pushLayoutRect(*ui, {10, 10, double(kVefShotW) - 20, double(kVefShotH) - 20});
      form(app);
      popLayout(*ui);
      endUiFrame(*ui);
    }
    return uitest::renderCanvas(*canvas);
  }

  // Pixels within a small distance of the colour inside the reported rectangle of the label.
  int32_t pixelsOfColour(const Pixels& p, const std::string& label, const Color& colour) {
    EXPECT_TRUE(shown.count(label)) << label;
    if (!shown.count(label)) return 0;
    const Rect r = shown.at(label);
    const int cr = vefByte(colour.r), cg = vefByte(colour.g), cb = vefByte(colour.b);
    int32_t n = 0;
    for (int32_t y = std::max(0, int32_t(r.y)); y < std::min(p.height, int32_t(r.y + r.h)); ++y)
      for (int32_t x = std::max(0, int32_t(r.x)); x < std::min(p.width, int32_t(r.x + r.w)); ++x) {
        const uint8_t* c = p.at(x, p.height - 1 - y);
        n += std::abs(c[0] - cr) + std::abs(c[1] - cg) + std::abs(c[2] - cb) < 24;
      }
    return n;
  }
};

TEST_F(VectorEditFormPixels, NestingProgressViewColours) {
  NestState& n = nestStateOf(app);
  n.nestActive = true;
  n.nestGroupsBuilt = true;
  n.nestTries = 12;
  n.nestGroups.resize(12);
  n.nestBest.placements.resize(11);
  n.nestBest.placedCount = 11;
  n.nestBest.sheetCount = 2;
  n.nestBest.utilisation = 0.874;
  const Pixels p = drawForm(nestingForm);
  const std::string file = testsupport::scratchFolder() + "/nesting_progress_form.png";
  savePng(p, file);
  EXPECT_TRUE(std::filesystem::exists(file));

  const std::string status = "Nesting until stopped... 12 nests tried";
  const std::string best = "Best so far: 11 of 12 parts fit over 2 sheets, 87% used";
  const Color muted = toneColor(*ui, TextTone::muted);
  EXPECT_GT(pixelsOfColour(p, status, muted), 40);
  EXPECT_GT(pixelsOfColour(p, best, muted), 40);
  // The normal text colour is not what they are drawn in.
  EXPECT_LT(pixelsOfColour(p, status, ui->theme.text), pixelsOfColour(p, status, muted) / 4);

  // Stop fills its button with the accent colour; Cancel does not.
  ASSERT_TRUE(shown.count("Stop"));
  const Rect stop = shown.at("Stop");
  const int32_t area = int32_t(stop.w * stop.h);
  EXPECT_GT(pixelsOfColour(p, "Stop", ui->theme.accent), area / 2);
  EXPECT_LT(pixelsOfColour(p, "Cancel", ui->theme.accent), area / 20);
  EXPECT_FALSE(shown.count("Close"));
}

TEST_F(VectorEditFormPixels, ArrayCopyForm) {
  const Pixels p = drawForm(arrayCopyForm);
  const std::string file = testsupport::scratchFolder() + "/array_copy_form.png";
  savePng(p, file);
  EXPECT_TRUE(std::filesystem::exists(file));
  for (const char* label : {"Array Copy", "Columns (X)", "cols", "Rows (Y)", "rows", "Gap X", "Gap Y", "Apply"})
    EXPECT_TRUE(shown.count(label)) << label;
  EXPECT_GT(pixelsOfColour(p, "Apply", ui->theme.accent), int32_t(shown.at("Apply").w * shown.at("Apply").h / 2));
}

}  // namespace
}  // namespace mirsel
