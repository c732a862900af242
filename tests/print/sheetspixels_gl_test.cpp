// The sheets window drawn on llvmpipe under the test Xvfb and read back: its first page, replayed
// from the document's items on the canvas, against poppler's pdftoppm rendering of the same
// document at the same scale. Text is drawn by two different rasterisers and is left out of the
// comparison; the rules, boxes, stock fill, layout lines and logo must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/gpu/gl_context.h"
#include "support/ui/canvas_gl.h"
#include "codecs/png.h"
#include "pdf/pdfdoc.h"
#include "print/printstate.h"
#include "print/sheetswindow.h"
#include "printtest.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

class SheetsWindowPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    std::filesystem::create_directories(root.str("config"));
    platform = std::make_shared<RecordingPlatformWindow>(1300, 1000, 1.0);
    window = std::make_shared<Window>();
    window->platform = platform;
    window->width = 1300;
    window->height = 1000;
    window->scale = 1.0;
    canvas = newCanvasPipeline();
    ui = newUiContext(window, canvas, loadGlyphAtlas(uitest::kDejaVu), loadGlyphAtlas(uitest::kDejaVuBold));
    ui->widgetRectReport = [this](const std::string&, const std::string& label, const Rect& r) {
      if (!shown.count(label)) shown[label] = r;
    };
    app = printtest::emptyApp();
    app->ui = ui;
  }
  void TearDown() override {
    for (auto& [image, texture] : printOf(*app).pageTextures) gpuDestroyTexture(texture);
    printOf(*app).pageTextures.clear();
    if (canvas) releaseCanvasGpu(*canvas);
  }
  Pixels drawTwice() {
    for (int i = 0; i < 2; ++i) {
      shown.clear();
      beginUiFrame(*ui, 1.0 / 60);
      sheetsWindow(*app);
      endUiFrame(*ui);
    }
    return uitest::renderCanvas(*canvas);
  }

  testsupport::ScratchDir root{"sheetspixels"};
  testsupport::EnvVar configVar{"XDG_CONFIG_HOME", root.str("config")};
  std::shared_ptr<RecordingPlatformWindow> platform;
  WindowRef window;
  CanvasPtr canvas;
  UiContextPtr ui;
  AppContextRef app;
  std::map<std::string, Rect> shown;
};

TEST_F(SheetsWindowPixels, FirstPageMatchesPopplersRenderingAwayFromText) {
  // 72 pixels per inch: one PDF point a pixel.
  const double z = 72 / 25.4;
  PrintState& print = printOf(*app);
  print.sheetsZoom = z;
  sheetsWindowState(*app)->open = true;
  const Pixels seen = drawTwice();
  ASSERT_TRUE(print.sheetsDoc);
  ASSERT_GE(print.sheetsDoc->pages.size(), 2u);
  ASSERT_TRUE(shown.count("Page 1") && shown.count("Save PDF..."));
  const Rect page = shown.at("Page 1");
  EXPECT_NEAR(page.w, 210 * z, 1e-6);

  // The window as seen, kept for a look.
  Image shot = newImage(seen.width, seen.height, 4);
  for (int32_t y = 0; y < seen.height; ++y)
    std::copy_n(seen.at(0, seen.height - 1 - y), size_t(seen.width) * 4, shot->data.data() + size_t(y) * seen.width * 4);
  writePng(shot, testsupport::scratchFolder() + "/sheets-window-gl.png");

  const std::string pdf = printtest::renderChecked(*print.sheetsDoc, "sheetspixels");
  const std::string stem = testsupport::freshScratchPath("sheetspixels-poppler");
  ASSERT_EQ(testsupport::runTool({"pdftoppm", "-png", "-r", "72", "-singlefile", "-f", "1", "-l", "1", pdf, stem}), 0);
  const Image poppler = loadPng(stem + ".png");
  ASSERT_TRUE(poppler);
  const int32_t channels = poppler->channels;

  // Text boxes, widened by two pixels all round, are left out.
  const PdfPage& first = print.sheetsDoc->pages[0];
  std::vector<Rect> textBoxes;
  for (const PdfItem& item : first.items) {
    if (item.kind != PdfItemKind::text) continue;
    const double em = item.size * z * 25.4 / 72;
    const double width = measureText(*ui->font, item.text, em) * 1.3 + 4;
    textBoxes.push_back({item.x * z - 3, item.y * z - em - 2, width + 6, em * 1.4 + 4});
  }
  auto inText = [&](double x, double y) {
    for (const Rect& r : textBoxes)
      if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
    return false;
  };

  // What is in view of the page: above the footer.
  const int32_t bottom = int32_t(std::min(page.y + page.h, shown.at("Save PDF...").y - 24) - page.y);
  int64_t compared = 0, differing = 0, ink = 0;
  for (int32_t y = 1; y < bottom - 1 && y < poppler->height - 1; ++y)
    for (int32_t x = 1; x < int32_t(page.w) - 1 && x < poppler->width - 1; ++x) {
      if (inText(x, y)) continue;
      const uint8_t* a = seen.at(int32_t(page.x) + x, seen.height - 1 - (int32_t(page.y) + y));
      const uint8_t* b = poppler->data.data() + (size_t(y) * size_t(poppler->width) + size_t(x)) * size_t(channels);
      ++compared;
      int worst = 0;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a[c]) - int(b[c])));
      differing += worst > 60;
      ink += b[0] < 200 || b[1] < 200 || b[2] < 200;
    }
  ASSERT_GT(compared, 100000);
  // The page holds drawing to compare, and one edge pixel in fifty may land a pixel apart.
  EXPECT_GT(ink, compared / 100) << ink << " of " << compared;
  EXPECT_LT(differing, compared / 50) << differing << " of " << compared;
}

}  // namespace
}  // namespace mirsel
