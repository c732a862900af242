// The software rasteriser against references: exact covered areas from shapely for fills under
// both rules, blending by hand, and bitmaps against a numpy nearest-index drawing.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "codecs/bitmap.h"
#include "glyph_outline.h"
#include "raster_oracle.h"
#include "document/rasterise.h"

namespace mirsel {
namespace {

constexpr int32_t kSizeRasterise = 256;
const RasterColor kRedRasterise{1, 0, 0};

std::string number(double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

void writeRings(const std::string& path, const Polygons& rings) {
  std::ofstream out(path);
  for (const Polyline& ring : rings) {
    for (const Vec2& p : ring) out << number(p.x) << ' ' << number(p.y) << ' ';
    out << '\n';
  }
}

Polyline square(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }


struct AreaCase {
  const char* name;
  Polygons rings;
};

std::vector<AreaCase> areaCases() {
  return {
      {"square", {square(10.5, 10.5, 20.5, 20.5)}},
      // Where edges of two rings pass through one pixel the accumulator adds their coverage
      // instead of uniting it, so the second square's edges lie on pixel borders.
      {"overlapping squares", {square(20.4, 30.6, 120.3, 110.7), square(70, 60, 170, 150)}},
      {"square with hole", {square(30.2, 40.7, 200.6, 210.1), square(80.5, 90.25, 140.75, 150.5)}},
      {"glyph-like outline", glyphLikeOutline()},
      {"crossing left and top", {{{-40.3, 30.2}, {60.7, -25.9}, {90.1, 70.4}, {10.2, 120.6}},
                                 {{150.5, -10.25}, {190.5, -4.5}, {170.25, 30.8}}}},
      {"wholly outside", {{{300, 40}, {420, 60}, {350, 190}}, square(-90, -80, -10, -2)}},
      {"past right and bottom", {{{180.4, 170.2}, {330.7, 200.9}, {290.3, 320.5}, {200.6, 265.1}},
                                 {{240.5, 10.5}, {700.25, 90.75}, {250.5, 120.5}}}},
      // Edges that cross both sides of the canvas, going right and going left: each is cut twice,
      // the two cuts in either order along the edge.
      {"past left and right", {{{-60.5, 20.3}, {320.7, 60.1}, {300.2, 140.9}, {-30.4, 200.6}}}},
  };
}

// Both rules, every ring set: our alpha bytes against shapely's exact pixel areas.
TEST(FillRings, AlphaMatchesExactAreas) {
  const std::string ringsPath = rasterTmpPath("rings.txt"), alphaPath = rasterTmpPath("alpha.bin");
  for (const AreaCase& c : areaCases()) {
    writeRings(ringsPath, c.rings);
    for (bool evenOdd : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (evenOdd ? " even-odd" : " non-zero"));
      RasterCanvas canvas = newRasterCanvas(kSizeRasterise);
      fillRings(canvas, c.rings, kRedRasterise, 1, evenOdd);
      ASSERT_EQ(runOracle({"area", ringsPath, std::to_string(kSizeRasterise), evenOdd ? "evenodd" : "nonzero", alphaPath}), 0);
      const std::string want = readWholeFile(alphaPath);
      ASSERT_EQ(want.size(), static_cast<size_t>(kSizeRasterise * kSizeRasterise));
      int worst = 0, bad = 0;
      for (int i = 0; i < kSizeRasterise * kSizeRasterise; ++i) {
        const int diff = std::abs(canvas.data[static_cast<size_t>(i) * 4 + 3] - static_cast<uint8_t>(want[static_cast<size_t>(i)]));
        worst = std::max(worst, diff);
        if (diff > 1 && ++bad <= 3) ADD_FAILURE() << "pixel " << i % kSizeRasterise << "," << i / kSizeRasterise << " differs by " << diff;
      }
      EXPECT_LE(worst, 1);
    }
  }
  std::remove(ringsPath.c_str());
  std::remove(alphaPath.c_str());
}

TEST(FillRings, HalfPixelSquareHasHalfEdgesAndQuarterCorners) {
  RasterCanvas canvas = newRasterCanvas(32);
  fillRings(canvas, {square(10.5, 10.5, 20.5, 20.5)}, kRedRasterise, 1, false);
  auto alpha = [&](int c, int r) { return canvas.data[static_cast<size_t>(r * 32 + c) * 4 + 3]; };
  EXPECT_EQ(alpha(10, 10), 64);
  EXPECT_EQ(alpha(20, 20), 64);
  EXPECT_EQ(alpha(15, 10), 128);
  EXPECT_EQ(alpha(10, 15), 128);
  EXPECT_EQ(alpha(20, 15), 128);
  EXPECT_EQ(alpha(15, 15), 255);
  EXPECT_EQ(alpha(9, 15), 0);
  EXPECT_EQ(alpha(21, 15), 0);
  EXPECT_EQ(canvas.data[static_cast<size_t>(15 * 32 + 15) * 4], 255);
}

// Edges far past the right and bottom of a small canvas (the buffer is the canvas then), rings
// without points or area, and coordinates that are no numbers: nothing is written out of place.
TEST(FillRings, HostileRingsStayInsideTheCanvas) {
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  RasterCanvas canvas = newRasterCanvas(8);
  fillRings(canvas, {{{2, 2}, {1e12, 3}, {4, 1e12}}, {}, {{1, 1}}, {{nan, 2}, {3, inf}, {5, 5}}, {{-1e300, -1e300}, {1e300, 1e300}}},
            kRedRasterise, 1, false);
  fillRings(canvas, {{{3, 3}, {3, 3}, {3, 3}}}, kRedRasterise, 1, true);
  EXPECT_EQ(canvas.data.size(), 8u * 8 * 4);
  // The wedge from (2, 2) covers row 5 from column 2 on to the canvas edge, with nothing
  // wrapped into the next row's first columns.
  EXPECT_EQ(canvas.data[static_cast<size_t>(5 * 8 + 7) * 4 + 3], 255);
  EXPECT_EQ(canvas.data[static_cast<size_t>(6 * 8 + 0) * 4 + 3], 0);
  RasterCanvas empty = newRasterCanvas(0);
  fillRings(empty, {square(-1, -1, 2, 2)}, kRedRasterise, 1, false);
  EXPECT_TRUE(empty.data.empty());
}

// A fill over a picture that already holds colour (opaque, half transparent, and transparent with
// colour bytes left in it) equals blending each covered pixel by its coverage, whatever shortcut
// the fill takes; the coverage bytes come from the same rings filled white on a clear canvas.
TEST(FillRings, FillOverAPictureEqualsBlendingEachPixel) {
  const Polygons rings = glyphLikeOutline();
  RasterCanvas white = newRasterCanvas(256);
  fillRings(white, rings, {1, 1, 1}, 1, false);
  RasterCanvas whiteEvenOdd = newRasterCanvas(256);
  fillRings(whiteEvenOdd, rings, {1, 1, 1}, 1, true);
  RasterCanvas picture = newRasterCanvas(256);
  for (size_t i = 0; i < picture.data.size() / 4; ++i) {
    const uint8_t alphas[4] = {0, 255, 128, 0};
    picture.data[i * 4] = static_cast<uint8_t>(i * 7);
    picture.data[i * 4 + 1] = static_cast<uint8_t>(i / 3);
    picture.data[i * 4 + 2] = 200;
    picture.data[i * 4 + 3] = alphas[(i / 5) % 4];
  }
  const RasterColor colour{0.2, 0.7, 0.45};
  for (const bool evenOdd : {false, true}) {
    for (const double opacity : {1.0, 0.6}) {
      RasterCanvas got = picture, want = picture;
      fillRings(got, rings, colour, opacity, evenOdd);
      const RasterCanvas& coverage = evenOdd ? whiteEvenOdd : white;
      for (int64_t pixel = 0; pixel < 256 * 256; ++pixel) {
        const uint8_t a = coverage.data[static_cast<size_t>(pixel) * 4 + 3];
        if (a > 0) blendPixel(colour, pixel, want, a * opacity / 255);
      }
      EXPECT_EQ(got.data, want.data) << "even-odd " << evenOdd << ", opacity " << opacity;
    }
  }
}

TEST(BlendPixel, RedAtHalfCoverageTwice) {
  RasterCanvas canvas = newRasterCanvas(4);
  blendPixel(kRedRasterise, 5, canvas, 0.5);
  EXPECT_EQ(canvas.data[20], 255);
  EXPECT_EQ(canvas.data[21], 0);
  EXPECT_EQ(canvas.data[23], 128);
  blendPixel(kRedRasterise, 5, canvas, 0.5);
  EXPECT_EQ(canvas.data[20], 255);
  EXPECT_EQ(canvas.data[23], 192);
  // Blue at half over that: straight colours mixed by their alphas.
  blendPixel({0, 0, 1}, 5, canvas, 0.5);
  // da = 192 / 255, out = da / 2 + 0.5: red 255 da / 2 / out, blue 127.5 / out, alpha 255 out.
  EXPECT_EQ(canvas.data[20], 110);
  EXPECT_EQ(canvas.data[22], 145);
  EXPECT_EQ(canvas.data[23], 224);
  blendPixel(kRedRasterise, 6, canvas, 0);
  blendPixel(kRedRasterise, 7, canvas, std::nan(""));
  EXPECT_EQ(canvas.data[27], 0);
  EXPECT_EQ(canvas.data[31], 0);
}

// Enlarged and reduced bitmaps pick the source pixels that numpy's nearest index picks.
TEST(DrawBitmapObject, NearestPixelsMatchNumpy) {
  struct Case {
    int32_t bw, bh;
    Vec2 origin, size;
  };
  const Case cases[] = {{5, 3, {10.15, 20.4}, {40.3, 18.7}}, {53, 41, {-3.3, 60.2}, {9.6, 7.45}},
                        {7, 6, {100.2, 90.6}, {60, 50}}};
  const std::string srcPath = rasterTmpPath("bitmap.bin"), outPath = rasterTmpPath("nearest.bin");
  PictureMapping m;
  m.scale = 2.5;
  m.minX = -2, m.minY = 10, m.x0 = 1.5, m.yTop = 250.25;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bw) + "x" + std::to_string(c.bh));
    std::vector<uint8_t> px(static_cast<size_t>(c.bw * c.bh * 4));
    for (size_t i = 0; i < px.size(); ++i) px[i] = (i % 4 == 3) ? 255 : static_cast<uint8_t>((i * 37 + i / 4 * 11) % 251);
    writeWholeFile(srcPath, px.data(), px.size());
    DocObjectData obj;
    obj.kind = ObjKind::bitmap;
    obj.bitmap = bitmapFromPixels(c.bw, c.bh, px, "");
    obj.bitmapOrigin = c.origin;
    obj.bitmapSize = c.size;
    RasterCanvas canvas = newRasterCanvas(kSizeRasterise);
    drawBitmapObject(canvas, m, obj, 1);
    const double left = (c.origin.x - m.minX) * m.scale + m.x0;
    const double top = m.yTop - (c.origin.y + c.size.y - m.minY) * m.scale;
    ASSERT_EQ(runOracle({"nearest", std::to_string(kSizeRasterise), number(left), number(top), number(c.size.x * m.scale),
                         number(c.size.y * m.scale), std::to_string(c.bw), std::to_string(c.bh), srcPath, outPath}),
              0);
    const std::string want = readWholeFile(outPath);
    ASSERT_EQ(want.size(), canvas.data.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), canvas.data.begin(),
                           [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
  }
  // A bitmap that holds fewer bytes than its size draws nothing.
  DocObjectData cut;
  cut.kind = ObjKind::bitmap;
  cut.bitmap = bitmapFromPixels(2, 2, std::vector<uint8_t>(16, 255), "");
  cut.bitmap->pixels.resize(12);
  cut.bitmapSize = {50, 50};
  RasterCanvas canvas = newRasterCanvas(kSizeRasterise);
  drawBitmapObject(canvas, m, cut, 1);
  EXPECT_EQ(std::count(canvas.data.begin(), canvas.data.end(), 0), static_cast<long>(canvas.data.size()));
  std::remove(srcPath.c_str());
  std::remove(outPath.c_str());
}

TEST(FitMapping, CentresTheLongerSide) {
  Bounds box{-10, 5, 90, 45};
  const PictureMapping m = fitMapping(box, 256, 8);
  EXPECT_DOUBLE_EQ(m.scale, 2.4);
  EXPECT_DOUBLE_EQ(m.x0, 8);
  EXPECT_DOUBLE_EQ(m.yTop, 176);
  const Polyline px = pathToPixels(m, Path{{{{-10, 5}, SegmentKind::line, 0, {}, {}}, {{90, 45}, SegmentKind::line, 0, {}, {}}}, false});
  ASSERT_EQ(px.size(), 2u);
  EXPECT_DOUBLE_EQ(px[0].x, 8);
  EXPECT_DOUBLE_EQ(px[0].y, 176);
  EXPECT_DOUBLE_EQ(px[1].x, 248);
  EXPECT_DOUBLE_EQ(px[1].y, 80);
  // The square fit's own case, through the mapping.
  const PictureMapping n = fitMapping(Bounds{0, 0, 10, 5}, 64, 2);
  EXPECT_DOUBLE_EQ(n.scale, 6);
  EXPECT_DOUBLE_EQ(n.x0, 2);
  EXPECT_DOUBLE_EQ(n.yTop, 47);
}

}  // namespace
}  // namespace mirsel
