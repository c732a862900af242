// A modal dialog (a scrolled list, check boxes, a combo and a footer) drawn on llvmpipe at scale 1
// and 1.5 and compared with committed pictures, channel by channel within a tolerance.
// MIRSEL_REGENERATE_GOLDEN=1 writes the pictures instead (see data/dialog_golden.txt).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/gpu/gl_context.h"
#include "codecs/png.h"
#include "platform/recordingwindow.h"
#include "support/testsupport.h"
#include "ui/dialogs.h"
#include "ui/scroll.h"
#include "ui/widgets.h"

namespace mirsel {
namespace {

const char* const kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// The comparison is strict, so a channel that is off by 16 still passes and one off by 17 counts
// as a difference.
constexpr int kTolerance = 16;

// Holds what the widgets read and write between frames, so one instance has to last through all
// the frames of a rendering.
struct DialogScene {
  DialogPtr dialog = std::make_shared<DialogState>();
  bool snap = true, grid = false, preview = true;
  int32_t units = 1;

  void draw(UiContext& ui) {
    const double s = ui.scale;
    // When the dialog does not begin, nothing else runs, not even endDialog; past this point each
    // begin call needs its matching end.
    if (!beginDialog(ui, "export", "Export Toolpaths", dialog, 380 * s, 370 * s, kStandardDialog)) return;
    label(ui, "Toolpaths to export", 0, 0, TextTone::muted, true);
    const Rect list = nextRect(ui, 120 * s, 0);
    beginScroll(ui, "toolpaths", list, ui.theme.controlBg, true);
    for (int i = 0; i < 10; ++i)
      listItem(ui, "tp" + std::to_string(i), "Profile " + std::to_string(i + 1), i == 4, Icon::profile, 0, {}, 0);
    endScroll(ui, "toolpaths");
    checkbox(ui, "Snap to grid", snap);
    checkbox(ui, "Show grid", grid);
    checkbox(ui, "Preview after export", preview);
    comboRow(ui, "Units", units, {"Millimetres", "Inches"}, 0);
    dialogFooter(ui, 0);
    // The first cell is skipped so that the two buttons land in the 90-unit columns.
    beginRow(ui, rowHeight(ui), {-1, 90 * s, 90 * s});
    skipCell(ui);
    button(ui, "Cancel");
    button(ui, "Export", ButtonKind::primary);
    endRow(ui);
    endDialog(ui);
  }
};

// Draws three frames into one offscreen target and returns the pixels of the last. The size is
// rounded to whole pixels: 480 by 430 at scale 1, 720 by 645 at 1.5. A GL context must already
// exist.
Pixels renderDialog(double scale) {
  const int32_t w = int32_t(std::lround(480 * scale)), h = int32_t(std::lround(430 * scale));
  auto platform = std::make_shared<RecordingPlatformWindow>(w, h, scale);
  auto window = std::make_shared<Window>();
  window->platform = platform;
  window->width = w;
  window->height = h;
  window->scale = scale;
  CanvasPtr canvas = newCanvasPipeline();
  UiContextPtr ui = newUiContext(window, canvas, loadGlyphAtlas(kRegular), loadGlyphAtlas(kBold));
  GpuTarget target = gpuNewTarget(w, h, false, 0, TextureFormat::rgba8, false);
  DialogScene scene;
  scene.dialog->open = true;
  // The first frame is hidden and measures the list; the last shows it scrolled.
  for (int frame = 0; frame < 3; ++frame) {
    if (frame == 2) {
      pushId(*ui, "scrollwinexport");  // the id scope of the dialog's body
      pushId(*ui, "winexport");
      // The offset is scaled like the layout, 50 at scale 1 and 75 at 1.5, so both pictures show
      // the list at the same place.
      scrollState(*ui, widgetId(*ui, "scrolltoolpaths")).offset = 50 * scale;
      // The ids were pushed only to work out the list's id outside the dialog; left on the stack,
      // they would carry over into the frame drawn next.
      ui->idStack.clear();
    }
    const Color bg = ui->theme.windowBg;
    gpuBeginTarget(target, clearColor(bg.r, bg.g, bg.b, 1, false));
    beginUiFrame(*ui, 1.0 / 60);
    scene.draw(*ui);
    endUiFrame(*ui);
    gpuEndTarget(nullptr);
  }
  EXPECT_TRUE(ui->windows.empty());
  // The pixels have to be read before the target is destroyed.
  Pixels p = readTarget(target);
  gpuDestroyTarget(target);
  releaseCanvasGpu(*canvas);
  return p;
}

class DialogGolden : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override { ensureGlContext(); }
};

TEST_P(DialogGolden, MatchesThePicture) {
  const double scale = GetParam();
  const std::string name = scale == 1 ? "modal_dialog_1x.png" : "modal_dialog_1.5x.png";
  const std::string golden = std::string(MIRSEL_TEST_DATA) + "/" + name;
  const Pixels got = renderDialog(scale);
  const char* regen = std::getenv("MIRSEL_REGENERATE_GOLDEN");
  // Only the exact value 1 regenerates; that run returns before any comparison.
  if (regen && std::string(regen) == "1") {
    savePng(got, golden);
    return;
  }
  // Saved ahead of the size checks, so the picture is there even when those end the test.
  savePng(got, testsupport::scratchPath("ui-" + name));  // to look at when the comparison fails
  const Image want = loadPng(golden);
  // The loops index the golden with the rendered picture's coordinates, so a size mismatch must
  // stop the test here.
  ASSERT_EQ(want->width, got.width);
  ASSERT_EQ(want->height, got.height);
  int bad = 0;
  std::string first;
  for (int32_t y = 0; y < got.height; ++y)
    for (int32_t x = 0; x < got.width; ++x) {
      const uint8_t* g = got.at(x, got.height - 1 - y);  // read-backs are bottom row first
      const uint8_t* e = &want->data[(size_t(y) * size_t(want->width) + size_t(x)) * 4];
      // Alpha is not compared, and the break counts a pixel once however many of its channels
      // differ.
      for (int k = 0; k < 3; ++k)
        if (std::abs(int(g[k]) - int(e[k])) > kTolerance) {
          if (bad++ == 0) first = std::to_string(x) + ", " + std::to_string(y);
          break;
        }
    }
  EXPECT_EQ(bad, 0) << "first differing pixel at " << first;
}

// Test names may not contain a dot, hence x1_5 for 1.5.
INSTANTIATE_TEST_SUITE_P(Scales, DialogGolden, ::testing::Values(1.0, 1.5),
                         [](const auto& info) { return info.param == 1 ? std::string("x1") : std::string("x1_5"); });

}  // namespace
}  // namespace mirsel
