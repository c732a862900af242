// A note drawn for real on llvmpipe under the build tree's Xvfb: a heading, a bold word, a list, a
// picture stored in the project and a help drawing, read back and checked where the layout put each
// item, then compared with a committed picture channel by channel within a tolerance.
// MIRSEL_REGENERATE_GOLDEN=1 writes the picture instead (see data/markdown_view.txt).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/gpu/gl_context.h"
#include "codecs/image.h"
#include "codecs/png.h"
#include "document/document.h"
#include "help/helpstate.h"
#include "help/markdownview.h"
#include "help/richmarkdown.h"
#include "platform/recordingwindow.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace mirsel {
namespace {

constexpr int32_t kGlViewW = 260, kGlViewH = 240;
constexpr double kGlViewLeft = 10, kGlViewTop = 8;
constexpr int kGlViewTolerance = 16;

const char* const kGlViewNote =
    "# Oak top\n"
    "\n"
    "Cut the **edge** first.\n"
    "\n"
    "- one\n"
    "\n"
    "![plan](embedded:plan.png) ![](help:images/d.svg)\n";

// A help drawing: green with a blue bar along its top.
const char* const kGlViewSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='24'>"
    "<rect width='40' height='24' fill='#00c000'/><rect width='40' height='6' fill='#0000ff'/></svg>";

std::string glViewPng() {
  Image image = newImage(30, 20, 3);
  for (size_t i = 0; i < image->data.size(); i += 3) image->data[i] = 220, image->data[i + 1] = 40, image->data[i + 2] = 30;
  return encodePng(image, true);
}

struct GlViewScene {
  AppContext app;
  LaidOut laid;
  Pixels pixels;
};

const uint8_t* glViewAt(const Pixels& p, double x, double y) {
  return p.at(int32_t(std::floor(x)), p.height - 1 - int32_t(std::floor(y)));
}

void renderGlView(GlViewScene& scene) {
  auto platform = std::make_shared<RecordingPlatformWindow>(kGlViewW, kGlViewH, 1.0);
  auto window = std::make_shared<Window>();
  window->platform = platform;
  window->width = kGlViewW;
  window->height = kGlViewH;
  window->scale = 1.0;
  CanvasPtr canvas = newCanvasPipeline();
  const char* const fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                               "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
                               "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf",
                               "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
  AppContext& app = scene.app;
  for (int i = 0; i < 5; ++i) app.uiFonts[size_t(i)] = loadGlyphAtlas(fonts[i]);
  app.ui = newUiContext(window, canvas, app.uiFonts[0], app.uiFonts[1]);
  app.document = makeDocument();
  app.document->noteFiles = {{"plan.png", glViewPng()}};
  auto book = std::make_shared<HelpBook>();
  book->images["images/d.svg"] = kGlViewSvg;
  helpOf(app).helpBook = book;

  LayoutContext ctx = makeViewLayoutContext(app, 0);
  scene.laid = layoutRichText(*markdownToRichDoc(kGlViewNote), ctx, kGlViewW - 2 * kGlViewLeft, {});
  destroyLayoutContext(ctx);

  GpuTarget target = gpuNewTarget(kGlViewW, kGlViewH, false, 0, TextureFormat::rgba8, false);
  const Color bg = app.ui->theme.controlBg;
  gpuBeginTarget(target, clearColor(bg.r, bg.g, bg.b, 1, false));
  beginUiFrame(*app.ui, 1.0 / 60);
  for (const LaidBand& band : scene.laid.bands)
    for (const DrawItem& item : band.drawItems) drawItemView(app, item, kGlViewLeft, kGlViewTop + band.y);
  endUiFrame(*app.ui);
  gpuEndTarget(nullptr);
  scene.pixels = readTarget(target);
  gpuDestroyTarget(target);
  releaseCanvasGpu(*canvas);
}

// The first item of a kind (and, for text, holding the word), with its band's offset applied.
bool glViewFind(const LaidOut& laid, DrawKind kind, const std::string& word, DrawItem& found) {
  for (const LaidBand& band : laid.bands)
    for (const DrawItem& item : band.drawItems)
      if (item.kind == kind && (word.empty() || item.text.find(word) != std::string::npos ||
                                item.src.find(word) != std::string::npos)) {
        found = item;
        found.x += kGlViewLeft;
        found.y += kGlViewTop + band.y;
        return true;
      }
  return false;
}

// How many pixels of the box are darker than mid grey.
int glViewDarkPixels(const Pixels& p, double x0, double y0, double x1, double y1) {
  int dark = 0;
  for (int32_t y = int32_t(std::floor(y0)); y < int32_t(std::ceil(y1)); ++y)
    for (int32_t x = int32_t(std::floor(x0)); x < int32_t(std::ceil(x1)); ++x)
      if (x >= 0 && y >= 0 && x < p.width && y < p.height && glViewAt(p, x, y)[0] < 128) ++dark;
  return dark;
}

TEST(MarkdownViewGl, NoteWithPicturesMatchesThePicture) {
  ensureGlContext();
  GlViewScene scene;
  renderGlView(scene);
  const Pixels& p = scene.pixels;
  savePng(p, testsupport::scratchPath("help-markdown_view.png"));  // to look at when a check fails

  // The heading's words sit on their baseline, bold, in the text colour; nothing dark lies far
  // to their right.
  DrawItem heading;
  ASSERT_TRUE(glViewFind(scene.laid, DrawKind::text, "Oak", heading));
  EXPECT_EQ(heading.face, FontFace::bold);
  const double headW = uiMeasure(scene.app, heading.text, heading.face, heading.size);
  EXPECT_GT(glViewDarkPixels(p, heading.x, heading.y - 0.7 * heading.size, heading.x + headW, heading.y), 40);
  EXPECT_EQ(glViewDarkPixels(p, heading.x + headW + 60, heading.y - heading.size, kGlViewW - 2, heading.y), 0);
  DrawItem bold;
  ASSERT_TRUE(glViewFind(scene.laid, DrawKind::text, "edge", bold));
  EXPECT_EQ(bold.face, FontFace::bold);
  EXPECT_GT(glViewDarkPixels(p, bold.x, bold.y - 0.7 * bold.size, bold.x + uiMeasure(scene.app, bold.text, FontFace::bold, bold.size), bold.y), 10);

  // The list's disc, filled at its centre in the muted colour.
  DrawItem disc;
  ASSERT_TRUE(glViewFind(scene.laid, DrawKind::bullet, "", disc));
  const uint8_t* centre = glViewAt(p, disc.x + disc.w / 2, disc.y + disc.h / 2);
  EXPECT_LT(centre[0], 160);

  // The note's picture and the help drawing where the layout put them, in their own colours.
  DrawItem plan, drawing;
  ASSERT_TRUE(glViewFind(scene.laid, DrawKind::image, "plan.png", plan));
  ASSERT_TRUE(glViewFind(scene.laid, DrawKind::image, "d.svg", drawing));
  EXPECT_EQ(plan.w, 30.0);
  EXPECT_EQ(drawing.w, 40.0);
  const uint8_t* red = glViewAt(p, plan.x + plan.w / 2, plan.y + plan.h / 2);
  EXPECT_NEAR(red[0], 220, 3);
  EXPECT_NEAR(red[1], 40, 3);
  const uint8_t* green = glViewAt(p, drawing.x + drawing.w / 2, drawing.y + drawing.h * 0.75);
  EXPECT_NEAR(green[1], 192, 3);
  EXPECT_LT(green[2], 10);
  const uint8_t* blue = glViewAt(p, drawing.x + drawing.w / 2, drawing.y + 2);
  EXPECT_GT(blue[2], 240) << "the drawing's top is its top";

  const std::string golden = std::string(MIRSEL_TEST_DATA) + "/markdown_view.png";
  const char* regen = std::getenv("MIRSEL_REGENERATE_GOLDEN");
  if (regen && std::string(regen) == "1") {
    savePng(p, golden);
    return;
  }
  const Image want = loadPng(golden);
  ASSERT_EQ(want->width, p.width);
  ASSERT_EQ(want->height, p.height);
  ASSERT_GE(want->channels, 3);
  int bad = 0;
  std::string first;
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x) {
      const uint8_t* g = p.at(x, p.height - 1 - y);
      const uint8_t* e = &want->data[(size_t(y) * size_t(want->width) + size_t(x)) * size_t(want->channels)];
      for (int k = 0; k < 3; ++k)
        if (std::abs(int(g[k]) - int(e[k])) > kGlViewTolerance) {
          if (bad++ == 0) first = std::to_string(x) + ", " + std::to_string(y);
          break;
        }
    }
  EXPECT_EQ(bad, 0) << "first differing pixel at " << first;
}

}  // namespace
}  // namespace mirsel
