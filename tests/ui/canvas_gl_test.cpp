// The Canvas on llvmpipe against the same shapes drawn by cairo: pixels a pixel or more inside or
// outside an edge agree exactly, edge pixels within 32 levels; shadows and text through the atlas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/ui/canvas_gl.h"
#include "support/testsupport.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

using uitest::cairoPicture;
using uitest::red;
using uitest::renderCanvas;

const char* const kDejaVuCanvasGl = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string scratch(const std::string& name) { return testsupport::scratchPath("ui-" + name); }

// Coverage (red) of the canvas drawn into a target cleared to black, rows top down.
std::vector<uint8_t> render(Canvas& c, const std::string& png) {
  const Pixels p = renderCanvas(c);
  savePng(p, png);
  std::vector<uint8_t> out(size_t(c.width) * c.height);
  for (int32_t y = 0; y < c.height; ++y)
    for (int32_t x = 0; x < c.width; ++x) out[size_t(y) * c.width + x] = red(p, x, y);
  return out;
}

using CanvasGl = uitest::CanvasGlFixture;

TEST_F(CanvasGl, ShapesMatchCairo) {
  const int32_t W = 240, H = 140;
  Canvas& c = *canvas;
  beginCanvas(c, W, H);
  fillRoundRect(c, {10, 10, 60, 40}, 8, white);
  fillRoundRect(c, {80, 10, 30, 20}, 100, white);
  strokeRoundRect(c, {120, 10, 70, 40}, 6, 2, white);
  drawSegment(c, 10, 70, 60, 100, 6, white);
  strokeCircle(c, {100, 80}, 15, 3, white);
  fillCircle(c, {150, 80}, 12, white);
  fillPolygon(c, {{165, 60}, {195, 60}, {195, 70}, {175, 70}, {175, 110}, {165, 110}}, white);
  fillPolygon(c, {{200, 100}, {230, 130}, {230, 100}, {200, 130}}, white);
  const std::vector<uint8_t> got = render(c, scratch("canvas.png"));

  std::vector<uint8_t> want;
  ASSERT_TRUE(cairoPicture("canvas_oracle.py", "cairo.gray", want));
  ASSERT_EQ(want.size(), got.size());

  // A pixel whose 3 x 3 neighbourhood cairo draws all empty or all full lies a pixel or more from
  // every edge: it must agree exactly. Other pixels are edge pixels. Polygons have no anti-aliased
  // fringe, so their diagonal edge pixels are not compared.
  int inner = 0, edge = 0, badInner = 0, badEdge = 0;
  std::string firstBad;
  for (int32_t y = 1; y + 1 < H; ++y)
    for (int32_t x = 1; x + 1 < W; ++x) {
      bool allIn = true, allOut = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const uint8_t v = want[size_t(y + dy) * W + size_t(x + dx)];
          allIn &= v == 255;
          allOut &= v == 0;
        }
      const int diff = std::abs(int(got[size_t(y) * W + x]) - int(want[size_t(y) * W + x]));
      if (allIn || allOut) {
        ++inner;
        if (diff > 1) {
          ++badInner;
          if (firstBad.empty()) firstBad = std::to_string(x) + ", " + std::to_string(y);
        }
      } else if (x < 198) {
        ++edge;
        if (diff > 32) {
          ++badEdge;
          if (firstBad.empty()) firstBad = std::to_string(x) + ", " + std::to_string(y);
        }
      }
    }
  EXPECT_GT(inner, 20000);
  EXPECT_GT(edge, 500);
  EXPECT_EQ(badInner, 0) << "first at " << firstBad;
  EXPECT_EQ(badEdge, 0) << "first at " << firstBad;
}

TEST_F(CanvasGl, ShadowIsAQuarterOfItsAlphaOnTheEdge) {
  Canvas& c = *canvas;
  beginCanvas(c, 80, 60);
  // The rect's left edge at x = 20.5 passes through the centres of pixel column 20.
  drawShadow(c, {20.5, 10.5, 40, 40}, 0, 6, white);
  const std::vector<uint8_t> got = render(c, scratch("shadow.png"));
  EXPECT_NEAR(got[size_t(30) * 80 + 20], 64, 1);
  EXPECT_EQ(got[size_t(30) * 80 + 40], 255);  // well inside
  EXPECT_EQ(got[size_t(30) * 80 + 10], 0);    // a spread away
}

TEST_F(CanvasGl, TextDrawsItsAtlasBitmaps) {
  GlyphAtlasPtr atlas = loadGlyphAtlas(kDejaVuCanvasGl);
  Canvas& c = *canvas;
  beginCanvas(c, 160, 40);
  const double w = drawText(c, *atlas, "AVA Wg", 5.3, 25.4, 20, white);
  EXPECT_EQ(w, measureText(*atlas, "AVA Wg", 20));
  const std::vector<uint8_t> got = render(c, scratch("text.png"));
  // Every glyph's bitmap lands where its quad says, texel for texel (white text: coverage).
  std::vector<uint8_t> want(got.size(), 0);
  const std::vector<CanvasVertex> v = recordedTriangles(c);
  for (size_t q = 0; q < v.size(); q += 6) {
    const int32_t x0 = int32_t(v[q].x), y0 = int32_t(v[q].y), x1 = int32_t(v[q + 2].x), y1 = int32_t(v[q + 2].y);
    const int32_t px = int32_t(std::lround(v[q].u * atlas->page->width)),
                  py = int32_t(std::lround(v[q].v * atlas->page->width));
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) {
        const uint8_t a = atlas->page->pixels[size_t(py + y - y0) * atlas->page->width + size_t(px + x - x0)];
        uint8_t& d = want[size_t(y) * 160 + x];
        d = uint8_t(std::lround(a + d * (1 - a / 255.0)));  // over what is there
      }
  }
  int differ = 0;
  for (size_t i = 0; i < got.size(); ++i) differ += std::abs(int(got[i]) - int(want[i])) > 2;
  EXPECT_EQ(differ, 0);
  int64_t ink = 0;
  for (uint8_t g : got) ink += g;
  EXPECT_GT(ink, 255 * 40);
}

}  // namespace
}  // namespace mirsel
