// The start pages on the test X server with OpenGL (llvmpipe): a set-up step after the splash has
// gone shows the clear colour alone, in either theme; the splash, the agreement page and the welcome
// page are read back and written as PNG pictures into the scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/agreement.h"
#include "app/examples.h"
#include "app/shell.h"
#include "app/splash.h"
#include "app/startpages.h"
#include "app/welcome.h"
#include "support/app/apprun.h"
#include "codecs/image.h"
#include "codecs/png.h"
#include "document/mirselfile.h"
#include "support/app/fakewindow.h"
#include "gpu/gpu.h"
#include "platform/x11window.h"
#include "state/settings.h"
#include "support/testsupport.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/theme.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;
using apptest::fakeClock;
using apptest::fakeNow;

std::string startWindowHex(unsigned long id) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", id);
  return buf;
}

class StartPagesGl : public ::testing::Test {
 protected:
  WindowRef window = newWindow("Mirsel", 760, 470, false);
  AppContext app;
  testsupport::ScratchDir dir{"startgl"};

  void SetUp() override {
    makeCurrent(*window);
    app.window = window;
    app.canvas = newCanvasPipeline();
    app.uiFonts[0] = loadGlyphAtlas(apptest::kDejaVu);
    app.uiFonts[1] = loadGlyphAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    app.ui = newUiContext(window, app.canvas, app.uiFonts[0], app.uiFonts[1]);
    app.ui->theme = lightTheme();
    app.settings = defaultSettings();
    fakeNow = 1'000'000'000;
    setMonotonicClock(fakeClock);
  }
  void TearDown() override {
    setMonotonicClock(nullptr);
    releaseWelcomeThumbnails(app);
  }
  void at(double seconds) { fakeNow = 1'000'000'000 + int64_t((seconds + 1) * 1e9); }
  std::string id() {
    auto x11 = std::dynamic_pointer_cast<X11Window>(window->platform);
    return x11 ? startWindowHex(x11->windowId()) : "";
  }
  // The back buffer, top row first, written as a PNG into the scratch folder.
  Image readBack(const std::string& name) {
    Image image = newImage(window->width, window->height, 4);
    gpuReadWindowPixels(0, 0, window->width, window->height, image->data.data());
    flipVertical(image);
    writePng(image, testsupport::scratchPath(name));
    return image;
  }
  static std::string rgbAt(const Image& image, int x, int y) {
    const uint8_t* p = &image->data[size_t(y * image->width + x) * 4];
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
  }
  // One UI frame of the app's window, drawn by the body, read back before it is shown.
  Image uiFrame(const std::string& name, const std::function<void()>& body) {
    const Color& bg = app.ui->theme.windowBg;
    gpuBeginWindowFrame(window->width, window->height, bg.r, bg.g, bg.b, 1, true);
    beginUiFrame(*app.ui, 0.016);
    body();
    endUiFrame(*app.ui);
    Image image = readBack(name);
    swapBuffers(*window);
    return image;
  }
};

TEST_F(StartPagesGl, ASetUpStepAfterTheSplashShowsOnlyTheClearColour) {
  ASSERT_FALSE(id().empty());
  // Clear of the top-left corner, where the small windows of other drawing tests on the same server
  // stand and would hide this one's pixels from the screen read-back.
  const std::vector<std::pair<int, int>> probes = {{80, 80}, {759, 0}, {380, 120}, {380, 235}, {0, 469}, {700, 440}};
  for (bool dark : {false, true}) {
    app.settings.darkTheme = dark;
    shellOf(app).splashStart = 0;
    at(0);
    splashStep(app, "Reading preferences…", 0.05);
    // A step while the splash covers draws the card: the board is along the bottom.
    const auto covered = apptest::windowPixels(std::getenv("DISPLAY"), id(), {{700, 440}}, dir.str("c.xwd"));
    ASSERT_EQ(covered.size(), 1u);
    EXPECT_NE(covered[0], "45,127,224") << dark;
    // The server keeps no copy of a window another test's window covered for a moment: the step is
    // drawn again (a few times at most) until the read-back sees this window's own frame.
    std::vector<std::string> pixels;
    // Any black probe is such a hidden part (the step never draws black).
    for (int attempt = 0; attempt < 10; ++attempt) {
      at(5.4);
      splashStep(app, "Loading machines…", 0.8);
      pixels = apptest::windowPixels(std::getenv("DISPLAY"), id(), probes, dir.str("s.xwd"));
      if (std::find(pixels.begin(), pixels.end(), "0,0,0") == pixels.end()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(pixels, std::vector<std::string>(probes.size(), "45,127,224")) << "dark " << dark;
  }
}

TEST_F(StartPagesGl, TheSplashIsDrawnAsACard) {
  shellOf(app).splashLogo = textureFromPng(builtinExamplePng(0));
  at(0);
  shellOf(app).splashStart = 1;
  gpuBeginWindowFrame(760, 470, 0.17647058823529413, 0.4980392156862745, 0.8784313725490196, 1, false);
  drawSplash(app, "Loading the tool database…", 0.2);
  const Image light = readBack("splash-light.png");
  swapBuffers(*window);
  // The board along the bottom edge, the backdrop above it, the progress bar's track.
  const SplashPlaces at0 = splashPlaces(760, 470, 1);
  EXPECT_EQ(at0.bandTop, 400);
  EXPECT_NE(rgbAt(light, 5, 405), rgbAt(light, 5, 395));
  app.settings.darkTheme = true;
  gpuBeginWindowFrame(760, 470, 0.17647058823529413, 0.4980392156862745, 0.8784313725490196, 1, false);
  drawSplash(app, "Ready", 1);
  const Image dark = readBack("splash-dark.png");
  swapBuffers(*window);
  // The dark backdrop is darker than the light one at the same place.
  EXPECT_LT(dark->data[0] + dark->data[1] + dark->data[2], light->data[0] + light->data[1] + light->data[2]);
  gpuDestroyTexture(shellOf(app).splashLogo);
}

TEST_F(StartPagesGl, TheAgreementAndWelcomePagesAreDrawn) {
  testsupport::EnvVar config("XDG_CONFIG_HOME", dir.str("config"));
  testsupport::EnvVar examples("MIRSEL_EXAMPLES_DIR", dir.str("examples"));
  window->width = 760;
  openAgreementPage(app, true);
  uiFrame("agreement-hidden.png", [&] { drawAgreementPage(app); });
  const Image agreement = uiFrame("agreement.png", [&] { drawAgreementPage(app); });
  EXPECT_NE(rgbAt(agreement, 380, 235), rgbAt(agreement, 2, 2));

  // Two recent projects with previews, one example on disk; the others show their download badge.
  fs::create_directories(dir.str("examples"));
  Image preview = newImage(64, 64, 4);
  for (size_t i = 0; i < preview->data.size(); i += 4) {
    preview->data[i] = 200;
    preview->data[i + 1] = uint8_t(i / 64);
    preview->data[i + 2] = 80;
    preview->data[i + 3] = 255;
  }
  const std::string png = encodePng(preview, true);
  for (const char* name : {"Garden sign.mirsel", "Clock face.mirsel"}) {
    testsupport::writeFile(dir.str(name), packMirsel("project", "{}", png, {}, {}, {}));
    app.settings.recentFiles.push_back(dir.str(name));
  }
  testsupport::writeFile(dir.str("examples") + "/coaster_set.mirsel", packMirsel("project", "{}", png, {}, {}, {}));
  startPagesOf(app).agreementDialog->open = false;
  startPagesOf(app).agreementMustAgree = false;
  const Image welcome = uiFrame("welcome.png", [&] { drawWelcomePage(app, {0, 0, 760, 470}); });
  // The header's backdrop at the top, the page's background below it at the left margin.
  EXPECT_EQ(rgbAt(welcome, 2, 2), "45,127,224");
  const Color& bg = app.ui->theme.windowBg;
  const std::string background = std::to_string(int(std::lround(bg.r * 255))) + "," +
                                 std::to_string(int(std::lround(bg.g * 255))) + "," +
                                 std::to_string(int(std::lround(bg.b * 255)));
  EXPECT_EQ(rgbAt(welcome, 3, 460), background);
  // Scrolled to its end: the example cards, the one on disk with its preview, the others with the
  // download badge on their built-in pictures.
  startPagesOf(app).welcomeScroll = 1e6;
  const Image cards = uiFrame("welcome-examples.png", [&] { drawWelcomePage(app, {0, 0, 760, 470}); });
  EXPECT_GT(startPagesOf(app).welcomeScroll, 0);
  EXPECT_LT(startPagesOf(app).welcomeScroll, 1e6);
  EXPECT_NE(rgbAt(cards, 2, 2), "45,127,224");
}

}  // namespace
}  // namespace mirsel
