// Preferences, About and the G-code Preview drawn for real on llvmpipe under the test Xvfb: the
// selected page's row in the theme's selection colour, About's icon as the texture the shell gives,
// and the three windows written as PNG files under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ui/canvas_gl.h"
#include "dialog_pixels_fixture.h"
#include "dialogs/about.h"
#include "dialogs/dialogshooks.h"
#include "dialogs/gcodepreview.h"
#include "dialogs/preferences.h"
#include "gpu/gpu.h"
#include "state/settings.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

class PrefsAboutPixels : public dialogstest::DialogGlFixture {
 protected:
  void SetUp() override {
    startGl(1000, 760);
    app.settings = defaultSettings();
  }
  void TearDown() override {
    dialogsHooks().appLogo = [](AppContext&) { return std::shared_ptr<GpuTextureObj>{}; };
    if (logo) gpuDestroyTexture(logo);
    DialogGlFixture::TearDown();
  }
  Pixels drawTwice(const std::function<void()>& body) {
    frameOf({}, body);
    frameOf({}, body);
    return uitest::renderCanvas(*canvas);
  }
  // The rows of the page list's column whose pixel at x is the selection colour: first and count.
  std::pair<int, int> selectedRows(const Pixels& p, double x, const Rect& dialog) {
    int first = -1, count = 0;
    for (int y = int(dialog.y); y < int(dialog.y + dialog.h); ++y) {
      const uint8_t* px = pixelAt(p, x, y);
      const Color& c = ui->theme.selectionBg;
      if (std::abs(px[0] - byteOf(c.r)) <= 2 && std::abs(px[1] - byteOf(c.g)) <= 2 &&
          std::abs(px[2] - byteOf(c.b)) <= 2) {
        if (first < 0) first = y;
        ++count;
      }
    }
    return {first, count};
  }
  GpuTexture logo;
};

TEST_F(PrefsAboutPixels, TheSelectedPageReadsTheSelectionColour) {
  openPreferences(app, false, 0);
  const Pixels general = drawTwice([&] { preferencesWindow(app); });
  const Rect dialog = preferencesOf(app).dialog->rect;
  const double x = dialog.x + 170;  // inside the list, right of every page name
  const auto [top0, rows0] = selectedRows(general, x, dialog);
  EXPECT_NEAR(rows0, itemHeight(*ui), 4);
  savePng(general, testsupport::scratchFolder() + "/preferences.png");

  openPreferences(app, false, 3);
  const Pixels toolpaths = drawTwice([&] { preferencesWindow(app); });
  const auto [top3, rows3] = selectedRows(toolpaths, x, dialog);
  EXPECT_NEAR(rows3, itemHeight(*ui), 4);
  EXPECT_NEAR(top3 - top0, 3 * (itemHeight(*ui) + spacing(*ui)), 3);  // rows stand a spacing apart
  EXPECT_TRUE(fs::exists(testsupport::scratchFolder() + "/preferences.png"));
}

TEST_F(PrefsAboutPixels, AboutShowsTheShellsIcon) {
  const std::vector<uint8_t> rgba(64 * 64 * 4, 0);
  std::vector<uint8_t> one = rgba;
  for (size_t i = 0; i < one.size(); i += 4) {
    one[i] = 200;
    one[i + 1] = 90;
    one[i + 2] = 40;
    one[i + 3] = 255;
  }
  logo = gpuNewTexture(64, 64, TextureFormat::rgba8, one.data(), true, true);
  dialogsHooks().appLogo = [this](AppContext&) { return logo; };
  openAbout(app);
  const Pixels about = drawTwice([&] { aboutWindow(app); });
  ASSERT_TRUE(shown.count("icon"));
  const Rect icon = shown.at("icon");
  EXPECT_NEAR(icon.w, 56, 0.01);
  for (const auto& [fx, fy] : std::vector<std::pair<double, double>>{{0.5, 0.5}, {0.2, 0.2}, {0.8, 0.8}}) {
    const uint8_t* px = pixelAt(about, icon.x + icon.w * fx, icon.y + icon.h * fy);
    EXPECT_NEAR(px[0], 200, 2);
    EXPECT_NEAR(px[1], 90, 2);
    EXPECT_NEAR(px[2], 40, 2);
  }
  ASSERT_TRUE(shown.count("Mirsel 1.1.2"));
  EXPECT_GE(shown.at("Mirsel 1.1.2").x, icon.x + icon.w + 12 - 0.01);
  savePng(about, testsupport::scratchFolder() + "/about.png");
  EXPECT_TRUE(fs::exists(testsupport::scratchFolder() + "/about.png"));
}

TEST_F(PrefsAboutPixels, TheGcodePreviewIsWrittenForALook) {
  setPreviewProgram(app,
                    "%\n(Mirsel test program)\nN10 G21 G90\nG0 Z5.000\nT1 M6\nS18000 M3\nG0 X10.5 Y-2\n"
                    "G1 Z-1.5 F300\nG2 X20 Y8 I5 J0 F1200 ; arc\nG1 A90 B0 C0\nO100 P#<depth> Q2 L1\nM5\nM30\n%\n");
  gcodePreviewOf(app).dialog->open = true;
  const Pixels preview = drawTwice([&] { gcodePreviewWindow(app); });
  savePng(preview, testsupport::scratchFolder() + "/gcodepreview.png");
  EXPECT_TRUE(fs::exists(testsupport::scratchFolder() + "/gcodepreview.png"));
}

}  // namespace
}  // namespace mirsel
