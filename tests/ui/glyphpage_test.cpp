// The UI's fonts and the canvas's icons on one glyph page, on the recording GPU backend: labels,
// bold headings and icons drawn from one texture, icon masks that keep their texels through a
// growth of the page, and windows that share the first one's fonts and take icon blocks of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/ui_fixture.h"
#include "ui/canvas.h"
#include "ui/icons.h"

namespace mirsel {
namespace {

// A rectangle of a page's texels.
struct TexelRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
};

bool apart(const TexelRect& p, const TexelRect& q) {
  return p.x + p.w <= q.x || q.x + q.w <= p.x || p.y + p.h <= q.y || q.y + q.h <= p.y;
}

// Where the vertices [first, end) of recordedTriangles, a textured quad, read the page, at the
// page's present side.
TexelRect quadTexels(const Canvas& c, int32_t first, int32_t end, const GlyphPage& page) {
  float u0 = 1, v0 = 1, u1 = 0, v1 = 0;
  const std::vector<CanvasVertex> triangles = recordedTriangles(c);
  for (int32_t i = first; i < end; ++i) {
    const CanvasVertex& v = triangles[size_t(i)];
    u0 = std::min(u0, v.u), v0 = std::min(v0, v.v), u1 = std::max(u1, v.u), v1 = std::max(v1, v.v);
  }
  const int32_t x = int32_t(std::lround(u0 * page.width)), y = int32_t(std::lround(v0 * page.width));
  return {x, y, int32_t(std::lround(u1 * page.width)) - x, int32_t(std::lround(v1 * page.width)) - y};
}

TexelRect entryTexels(const GlyphEntry& e, const GlyphPage& page) {
  return {int32_t(std::lround(e.uMin * page.width)), int32_t(std::lround(e.vMin * page.width)), e.w, e.h};
}

std::vector<uint8_t> texelsIn(const GlyphPage& page, const TexelRect& r) {
  std::vector<uint8_t> out;
  for (int32_t y = r.y; y < r.y + r.h; ++y)
    for (int32_t x = r.x; x < r.x + r.w; ++x)
      out.push_back(page.pixels[size_t(y) * size_t(page.width) + size_t(x)]);
  return out;
}

bool hasInk(const std::vector<uint8_t>& texels) {
  return std::any_of(texels.begin(), texels.end(), [](uint8_t t) { return t > 0; });
}

const Color kInk{0.1f, 0.1f, 0.1f, 1};

using GlyphPageUi = uitest::UiFixture;

// A row of a form: a label, an icon, a bold heading, a half-transparent icon and a unit. All of it
// is one batch on the fonts' page, and no icon mask lies over a glyph of either font.
TEST_F(GlyphPageUi, LabelsHeadingsAndIconsDrawFromOneTexture) {
  ASSERT_EQ(font->page, bold->page);
  EXPECT_EQ(font->page->width, kUiGlyphPageSide);
  Canvas& c = *canvas;
  beginCanvas(c, 400, 60);
  drawText(c, *font, "Depth", 10, 20, 13, kInk);
  drawIcon(c, Icon::settings, {60, 8, 16, 16}, kInk, 1);
  drawText(c, *bold, "Toolpaths", 80, 20, 13, kInk);
  drawIcon(c, Icon::close, {180.5, 6, 24, 24}, withAlpha(kInk, 0.5), 1);
  drawText(c, *font, "12 mm", 210, 20, 13, kInk);
  const GlyphPage& page = *font->page;
  ASSERT_EQ(c.layers[0].size(), 1u);
  EXPECT_EQ(c.layers[0][0].texture, page.texture);
  EXPECT_EQ(c.iconTexture, page.texture);

  std::vector<TexelRect> glyphs;
  for (const GlyphAtlas* atlas : {font.get(), bold.get()})
    for (const auto& [key, e] : atlas->glyphs)
      if (e.w > 0) glyphs.push_back(entryTexels(e, page));
  ASSERT_GT(glyphs.size(), 10u);
  ASSERT_EQ(c.iconMarks.size(), 2u);
  for (const CanvasIconMark& mark : c.iconMarks) {
    ASSERT_EQ(mark.end - mark.first, 6) << "the icon was not drawn from its mask";
    const TexelRect mask = quadTexels(c, mark.first, mark.end, page);
    EXPECT_TRUE(hasInk(texelsIn(page, mask))) << iconName(mark.icon);
    for (const TexelRect& g : glyphs) EXPECT_TRUE(apart(mask, g)) << iconName(mark.icon);
  }
}

// Large text doubles the page after an icon was drawn: the next frame's icon reads the same texels
// at the new side, from the new texture.
TEST_F(GlyphPageUi, AnIconMaskKeepsItsTexelsThroughAGrowthOfThePage) {
  Canvas& c = *canvas;
  const auto drawOne = [&] {
    beginCanvas(c, 200, 200);
    drawIcon(c, Icon::folder, {10.25, 10, 24, 24}, kInk, 1);
    EXPECT_EQ(c.iconMarks.back().end - c.iconMarks.back().first, 6);
    return texelsIn(*font->page,
                    quadTexels(c, c.iconMarks.back().first, c.iconMarks.back().end, *font->page));
  };
  const std::vector<uint8_t> before = drawOne();
  ASSERT_TRUE(hasInk(before));
  const GpuTexture oldTexture = font->page->texture;
  for (double size = 200; font->page->width == kUiGlyphPageSide && size < 400; size += 10)
    measureText(*font, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", size);
  ASSERT_GT(font->page->width, kUiGlyphPageSide) << "the text did not grow the page";

  EXPECT_EQ(drawOne(), before);
  EXPECT_NE(font->page->texture, oldTexture);
  EXPECT_EQ(c.iconTexture, font->page->texture);
  ASSERT_EQ(c.layers[0].size(), 1u);
  EXPECT_EQ(c.layers[0][0].texture, font->page->texture);
}

// A second window gets the first one's fonts: they stay on their page with their glyphs, and its
// canvas packs icons into a block of its own there. A window closed gives its block back, so the
// next one opened takes it instead of growing the page again.
TEST_F(GlyphPageUi, WindowsShareTheFontsPageAndTakeIconBlocksOfTheirOwn) {
  beginCanvas(*canvas, 100, 100);
  drawText(*canvas, *font, "Main", 10, 20, 13, kInk);
  drawIcon(*canvas, Icon::folder, {40, 8, 16, 16}, kInk, 1);
  const GlyphPagePtr page = font->page;
  const size_t glyphs = font->glyphs.size();

  // The mask of a window's first icon, on the shared page.
  const auto openWindow = [&](CanvasPtr& own, UiContextPtr& ownUi) {
    own = newCanvasPipeline();
    ownUi = newUiContext(window, own, font, bold);
    beginCanvas(*own, 100, 100);
    drawIcon(*own, Icon::folder, {40, 8, 16, 16}, kInk, 1);
    EXPECT_EQ(own->iconTexture, page->texture);
    return quadTexels(*own, own->iconMarks[0].first, own->iconMarks[0].end, *page);
  };
  gpu.clear();
  CanvasPtr second;
  UiContextPtr secondUi;
  const TexelRect secondMask = openWindow(second, secondUi);
  EXPECT_EQ(font->page, page);
  EXPECT_EQ(bold->page, page);
  EXPECT_EQ(font->glyphs.size(), glyphs);
  const int32_t side = page->width;
  // The main window's next frame: its icon where its own block holds it.
  beginCanvas(*canvas, 100, 100);
  drawIcon(*canvas, Icon::folder, {40, 8, 16, 16}, kInk, 1);
  const TexelRect mainNow = quadTexels(*canvas, canvas->iconMarks[0].first, canvas->iconMarks[0].end, *page);
  EXPECT_TRUE(apart(secondMask, mainNow));
  EXPECT_EQ(texelsIn(*page, secondMask), texelsIn(*page, mainNow)) << "the same icon, the same mask";

  releaseCanvasGpu(*second);
  secondUi.reset();
  second.reset();
  CanvasPtr third;
  UiContextPtr thirdUi;
  const TexelRect thirdMask = openWindow(third, thirdUi);
  EXPECT_EQ(page->width, side);
  EXPECT_EQ(thirdMask.x, secondMask.x);
  EXPECT_EQ(thirdMask.y, secondMask.y);
}

}  // namespace
}  // namespace mirsel
