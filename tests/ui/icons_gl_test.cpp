// The icons on llvmpipe: the twenty-two given in full against cairo drawing the same coordinates,
// every icon inside its square and unlike every other, overlaps under a half-transparent colour,
// and a contact sheet of all icons in both themes for a human look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/ui/canvas_gl.h"
#include "support/testsupport.h"
#include "ui/canvas.h"
#include "ui/icons.h"
#include "ui/theme.h"

namespace mirsel {
namespace {

using uitest::cairoPicture;
using uitest::red;
using uitest::renderCanvas;

const char* const kDejaVuIconsGl = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string tmpDir() { return testsupport::scratchFolder(); }

std::string scratchIcons(const std::string& name) { return testsupport::scratchPath("ui-" + name); }

using IconsGl = uitest::CanvasGlFixture;

// The icons given in full, in the order of the cairo script's cells.
const Icon kFullIcons[22] = {Icon::newFile,     Icon::zoomIn,   Icon::zoomOut, Icon::undo,  Icon::redo,        Icon::select,       Icon::play,
                             Icon::pause,   Icon::stop,     Icon::settings, Icon::lock, Icon::unlock,      Icon::plus,         Icon::minus,
                             Icon::close,   Icon::check,    Icon::chevronDown, Icon::chevronRight, Icon::chevronUp, Icon::chevronLeft,
                             Icon::warning, Icon::info};

TEST_F(IconsGl, FullGeometryMatchesCairo) {
  const int32_t cell = 64, margin = 8, side = 48, W = 22 * cell, H = cell;
  Canvas& c = *canvas;
  beginCanvas(c, W, H);
  for (int i = 0; i < 22; ++i) drawIcon(c, kFullIcons[i], {double(i * cell + margin), double(margin), side, side}, white, 1);
  const Pixels got = renderCanvas(c);
  savePng(got, scratchIcons("icons-full.png"));

  std::vector<uint8_t> want;
  ASSERT_TRUE(cairoPicture("icons_oracle.py", "icons-cairo.gray", want));
  ASSERT_EQ(want.size(), size_t(W) * H);

  // Away from every edge (a 3 x 3 neighbourhood all empty or all full in cairo's picture) the
  // pixels agree exactly; edge pixels within 48 levels (the Canvas shades an edge by a smooth step of
  // the distance, cairo by area, and where two strokes meet the two errors add up). The Canvas fills
  // polygons without an anti-aliased fringe, so the edge pixels of the two filled polygons are not
  // compared.
  for (int i = 0; i < 22; ++i) {
    const bool polygon = kFullIcons[i] == Icon::select || kFullIcons[i] == Icon::play;
    int inner = 0, ink = 0, badInner = 0, badEdge = 0;
    std::string firstBad;
    for (int32_t y = 1; y + 1 < H; ++y)
      for (int32_t x = i * cell + 1; x + 1 < (i + 1) * cell; ++x) {
        bool allIn = true, allOut = true;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const uint8_t v = want[size_t(y + dy) * W + size_t(x + dx)];
            allIn &= v == 255;
            allOut &= v == 0;
          }
        const int w = want[size_t(y) * W + x];
        const int diff = std::abs(int(red(got, x, y)) - w);
        ink += allIn;
        const bool bad = (allIn || allOut) ? diff > 1 : (!polygon && diff > 48);
        if (allIn || allOut) ++inner;
        if (bad) {
          (allIn || allOut ? badInner : badEdge)++;
          if (firstBad.empty())
            firstBad = std::to_string(x - i * cell) + ", " + std::to_string(y) + ": " + std::to_string(red(got, x, y)) +
                       " for " + std::to_string(w);
        }
      }
    SCOPED_TRACE(std::string(iconName(kFullIcons[i])));
    EXPECT_GT(ink, 20);
    EXPECT_EQ(badInner, 0) << "first at " << firstBad;
    EXPECT_EQ(badEdge, 0) << "first at " << firstBad;
  }
}

// Every icon at 48 px in a cell with room around it: ink only within the square plus half its
// widest stroke (1.6 w) and the one-pixel edge; Icon::none blank, every other icon drawn and unlike
// all others except the two pairs that share a drawing. Each icon is drawn at the same place in a
// frame of its own, so that equal drawings give equal pixels.
TEST_F(IconsGl, EveryIconInsideItsSquareAndUnlikeTheOthers) {
  const int32_t cell = 64, margin = 8, side = 48;
  const double reach = 0.8 * 0.085 * side + 1;
  std::vector<std::vector<uint8_t>> pictures(kIconCount);
  for (int i = 0; i < kIconCount; ++i) {
    Canvas& c = *canvas;
    beginCanvas(c, cell, cell);
    drawIcon(c, Icon(i), {double(margin), double(margin), side, side}, white, 1);
    const Pixels got = renderCanvas(c);
    int outside = 0, ink = 0;
    for (int32_t y = 0; y < cell; ++y)
      for (int32_t x = 0; x < cell; ++x) {
        const uint8_t v = red(got, x, y);
        pictures[i].push_back(v);
        if (v == 0) continue;
        ++ink;
        const double cx = x + 0.5, cy = y + 0.5;
        if (cx < margin - reach || cy < margin - reach || cx > margin + side + reach || cy > margin + side + reach)
          ++outside;
      }
    SCOPED_TRACE(std::string(iconName(Icon(i))));
    EXPECT_EQ(outside, 0);
    if (Icon(i) == Icon::none) {
      EXPECT_EQ(ink, 0);
    }
    else EXPECT_GT(ink, 40);
  }
  for (int a = 1; a < kIconCount; ++a)
    for (int b = a + 1; b < kIconCount; ++b) {
      const bool pair = (Icon(a) == Icon::view3D && Icon(b) == Icon::viewIso) ||
                        (Icon(a) == Icon::material && Icon(b) == Icon::job);
      EXPECT_EQ(pictures[a] == pictures[b], pair) << iconName(Icon(a)) << " and " << iconName(Icon(b));
    }
}

TEST_F(IconsGl, OverlapsBlendOncePerPrimitive) {
  Canvas& c = *canvas;
  beginCanvas(c, 100, 100);
  drawIcon(c, Icon::weld, {0, 0, 100, 100}, rgba(1, 1, 1, 0.5), 1);
  const Pixels got = renderCanvas(c);
  // On the left circle's axis: inside its filled circle only, then inside the filled circle and its
  // outline, then in the middle where both filled circles lie.
  const int once = red(got, 20, 50), twice = red(got, 12, 50), middle = red(got, 50, 50);
  EXPECT_NEAR(once, 128, 2);
  EXPECT_NEAR(twice, 191, 2);
  EXPECT_NEAR(middle, 191, 2);
}

// An icon is drawn as one quad of its picture in the icon texture. Each icon, at sizes, places
// within a pixel, weights and colours (half-transparent ones included, where strokes that meet
// darken), over a coloured ground, gives the pixels its strokes give drawn one by one.
TEST_F(IconsGl, IconPictureDrawsWhatItsStrokesDraw) {
  struct Case {
    double side, phaseX, phaseY, weight;
    Color color;
  };
  const Case cases[] = {{16, 0, 0, 1, rgba(1, 1, 1, 1)},          {24, 0.5, 0.25, 1, rgba(0.2f, 0.8f, 1, 0.5f)},
                        {13.3, 0.7, 0.1, 1.5, rgba(1, 0.5f, 0, 0.8f)}, {48, 0.2, 0.9, 1, rgba(1, 1, 0, 0.3f)}};
  const int32_t cell = 64, cols = 16, rows = (kIconCount + cols - 1) / cols;
  for (const Case& k : cases) {
    Canvas& c = *canvas;
    const auto sheet = [&](auto draw) {
      beginCanvas(c, cols * cell, rows * cell);
      fillRect(c, {0, 0, double(cols * cell), double(rows * cell)}, rgba(0.1f, 0.3f, 0.2f, 1));
      for (int i = 0; i < kIconCount; ++i)
        draw(c, Icon(i), Rect{i % cols * cell + 8 + k.phaseX, i / cols * cell + 8 + k.phaseY, k.side, k.side},
             k.color, k.weight);
      return renderCanvas(c);
    };
    const Pixels pictures = sheet(drawIcon);
    const int32_t quadVertices = c.lastVertexCount;
    const Pixels strokes = sheet(drawIconStrokes);
    EXPECT_LE(quadVertices, 6 * (kIconCount + 1)) << "one quad per icon over the ground, side " << k.side;
    int worst = 0, bad = 0;
    std::string where;
    for (int32_t y = 0; y < pictures.height; ++y)
      for (int32_t x = 0; x < pictures.width; ++x)
        for (int ch = 0; ch < 3; ++ch) {
          const int d = std::abs(int(pictures.at(x, y)[ch]) - int(strokes.at(x, y)[ch]));
          if (d > worst) {
            worst = d;
            where = iconName(Icon((pictures.height - 1 - y) / cell * cols + x / cell)).data();
          }
          bad += d > 3;
        }
    EXPECT_EQ(bad, 0) << "side " << k.side << ": worst " << worst << " in " << where;
  }
}

// All icons at 16, 24 and 48 px in the light and dark themes, with their names, written to the
// build folder for a person to look at.
TEST_F(IconsGl, ContactSheet) {
  GlyphAtlasPtr font = loadGlyphAtlas(kDejaVuIconsGl);
  const int32_t cellW = 124, cellH = 74, cols = 8, rows = (kIconCount + cols - 1) / cols;
  const int32_t themeW = cols * cellW;
  Canvas& c = *canvas;
  beginCanvas(c, 2 * themeW, rows * cellH);
  const Theme themes[2] = {lightTheme(), darkTheme()};
  for (int t = 0; t < 2; ++t) {
    const Theme& th = themes[t];
    fillRect(c, {double(t * themeW), 0, double(themeW), double(rows * cellH)}, th.windowBg);
    for (int i = 0; i < kIconCount; ++i) {
      const double x = t * themeW + i % cols * cellW + 6, y = i / cols * cellH + 6;
      drawIcon(c, Icon(i), {x, y + 32, 16, 16}, th.text, 1);
      drawIcon(c, Icon(i), {x + 22, y + 24, 24, 24}, th.text, 1);
      drawIcon(c, Icon(i), {x + 54, y, 48, 48}, th.text, 1);
      strokeRect(c, {x + 54, y, 48, 48}, 1, withAlpha(th.textFaint, 0.25));
      drawText(c, *font, iconName(Icon(i)), x, y + 62, 11, th.textMuted);
    }
  }
  const Pixels got = renderCanvas(c);
  const std::string path = tmpDir() + "/icon-contact-sheet.png";
  savePng(got, path);
  std::ifstream check(path, std::ios::binary);
  EXPECT_TRUE(check.good()) << path;
}

}  // namespace
}  // namespace mirsel
