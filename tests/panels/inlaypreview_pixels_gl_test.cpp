// The Inlay Wizard's fit pictures drawn for real on llvmpipe under the test Xvfb and read back: the
// top view's orange run and red contact square where the board grid maps them, and the
// cross-section's male, glue gap, board and unreached pocket in their colours, orange while the gap
// is allowed and light red once it is not. The picture is written under the build tree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "support/ui/canvas_gl.h"
#include "support/panels/glwindow_fixture.h"
#include "operations/inlayparts.h"
#include "panels/inlaypreview.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace mirsel {
namespace {

constexpr double kInlayInf = std::numeric_limits<double>::infinity();

// A 20 x 10 board grid of 1 mm cells: a pocket 2 mm deep over columns 5..14 and rows 2..7, the
// male's underside 1.5 mm down over it except column 13 of row 4, which it does not reach; an
// orange run in row 4 over columns 6..9 and a contact at column 12 of row 5.
InlayFitResult inlayPixelsResult() {
  InlayFitResult r;
  r.ok = true;
  r.female.cell = 1;
  r.female.cols = 20;
  r.female.rows = 10;
  r.female.depths.assign(200, 0);
  r.male = r.female;
  r.male.depths.assign(200, kInlayInf);
  for (int32_t row = 2; row <= 7; ++row)
    for (int32_t col = 5; col <= 14; ++col) {
      r.female.depths[size_t(row * 20 + col)] = -2;
      r.male.depths[size_t(row * 20 + col)] = -1.5;
    }
  r.male.depths[size_t(4 * 20 + 13)] = kInlayInf;
  r.gaps.assign(200, false);
  for (int32_t col = 6; col <= 9; ++col) r.gaps[size_t(4 * 20 + col)] = true;
  r.gapCount = 4;
  r.interference.assign(200, false);
  r.interference[size_t(5 * 20 + 12)] = true;
  r.interferenceCount = 1;
  r.sink = 1.5;
  r.depth = 2;
  r.backingGap = 1;
  return r;
}

class InlayPreviewPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override { openGlWindow(440, 720, 1.0); }
  void TearDown() override { releaseCanvasGpu(*canvas); }
};

TEST_F(InlayPreviewPixels, RunsSquaresAndSectionColoursWhereTheGridPutsThem) {
  const InlayFitResult result = inlayPixelsResult();
  const Polygons region = {{{5, 2}, {14, 2}, {14, 7}, {5, 7}}};
  const Rect top{20, 20, 400, 170};
  const Rect allowed{20, 220, 400, 230};
  const Rect tight{20, 470, 400, 230};
  InlayViewMapping mapping;
  beginUiFrame(*ui, 1.0 / 60);
  fillRect(*canvas, {0, 0, 440, 720}, ui->theme.windowBg);
  mapping = drawInlayTopView(app, top, region, 2.5, result);
  drawInlayCrossSection(app, allowed, result, 4, false, mapping, 0.6);
  drawInlayCrossSection(app, tight, result, 4, false, mapping, 0.2);
  endUiFrame(*ui);
  const Pixels p = uitest::renderCanvas(*canvas);
  const std::string name = testsupport::scratchFolder() + "/inlay_fit_previews.png";
  savePng(p, name);
  EXPECT_TRUE(std::filesystem::exists(name));

  // The region 9 x 5 mm in 400 x 170 less 10 px of padding: 30 px per mm, centred.
  EXPECT_DOUBLE_EQ(mapping.scale, 30);
  EXPECT_DOUBLE_EQ(mapping.x0, 85);
  EXPECT_DOUBLE_EQ(mapping.minX, 5);

  auto pixel = [&](int32_t x, int32_t y) { return p.at(x, p.height - 1 - y); };
  auto expectColour = [&](const char* what, int32_t x, int32_t y, int32_t rgb) {
    const uint8_t* c = pixel(x, y);
    const int want[3] = {(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255};
    EXPECT_TRUE(std::abs(c[0] - want[0]) <= 3 && std::abs(c[1] - want[1]) <= 3 && std::abs(c[2] - want[2]) <= 3)
        << what << " at " << x << "," << y << ": " << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
  };
  // Cell (col, row) maps to (85 + (col - 5) x 30, 180 - (row - 2) x 30): the orange run of row 4
  // spans x 100..220 at y 105..135, the red square of (12, 5) 280..310 at 75..105.
  expectColour("the orange run's middle", 160, 120, 0xF0A060);
  expectColour("the orange run's first cell", 104, 120, 0xF0A060);
  expectColour("the red square", 295, 90, 0xE03131);
  const Color bg = ui->theme.controlBg;
  const int32_t bgRgb = (int32_t(std::lround(bg.r * 255)) << 16) | (int32_t(std::lround(bg.g * 255)) << 8) |
                        int32_t(std::lround(bg.b * 255));
  expectColour("beside the run", 235, 120, bgRgb);

  // The cross-sections: heights -4 to 4 mm over 230 - 16 px, so z maps to 335 - 26.75 z in the first
  // strip (250 px lower in the second); column c is centred at 85 + (c - 5) x 30.
  for (const int32_t dy : {0, 250}) {
    SCOPED_TRACE(dy);
    expectColour("the piece over column 8", 175, 250 + dy, 0xA9764B);
    expectColour("the board under column 8", 175, 420 + dy, 0xE9D8B4);
    expectColour("the pocket the piece does not reach", 325, 370 + dy, 0xF2B8B8);
    expectColour("above the board beside the pocket", 25, 300 + dy, bgRgb);
    expectColour("the board beside the pocket", 25, 360 + dy, 0xE9D8B4);
  }
  // The 0.5 mm glue gap under column 8: allowed in the first strip, not in the second.
  expectColour("an allowed glue gap", 175, 382, 0xF0A060);
  expectColour("a glue gap too wide", 175, 632, 0xF2B8B8);
}

}  // namespace
}  // namespace mirsel
