#include "codecs/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "base/errors.h"
#include "codecs/imageload.h"
#include "geometry/polyline.h"

namespace mirsel {
namespace {

using Inside = std::function<bool(double x, double y)>;  // picture coordinates, y down

// An opaque grey picture whose darkness is the shape's coverage of each pixel, from 8 x 8 samples.
std::vector<uint8_t> render(int32_t w, int32_t h, const Inside& inside) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int32_t i = 0; i < h; ++i)
    for (int32_t j = 0; j < w; ++j) {
      int hits = 0;
      for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b) hits += inside(j + (b + 0.5) / 8, i + (a + 0.5) / 8) ? 1 : 0;
      const auto v = static_cast<uint8_t>(std::lround(255.0 * (64 - hits) / 64));
      uint8_t* p = &px[(static_cast<size_t>(i) * w + j) * 4];
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  return px;
}

std::vector<uint8_t> filled(int32_t w, int32_t h, std::array<uint8_t, 4> rgba) {
  std::vector<uint8_t> px;
  for (int32_t k = 0; k < w * h; ++k) px.insert(px.end(), rgba.begin(), rgba.end());
  return px;
}

// The area the outlines enclose: holes run clockwise and count negative.
double areaOf(const std::vector<Path>& paths) {
  double a = 0;
  for (const Path& p : paths) a += polygonArea(flattenPath(p, 1e-4));
  return a;
}

Bounds boundsOf(const std::vector<Path>& paths) {
  Bounds b;
  for (const Path& p : paths) {
    Bounds pb = pathBounds(p);
    extend(b, {pb.minX, pb.minY});
    extend(b, {pb.maxX, pb.maxY});
  }
  return b;
}

bool hasArcs(const std::vector<Path>& paths) {
  for (const Path& p : paths)
    for (const PathVertex& v : p.verts)
      if (v.kind == SegmentKind::arc) return true;
  return false;
}

bool samePaths(const std::vector<Path>& a, const std::vector<Path>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].verts.size() != b[i].verts.size()) return false;
    for (size_t k = 0; k < a[i].verts.size(); ++k)
      if (!(a[i].verts[k].p == b[i].verts[k].p) || a[i].verts[k].bulge != b[i].verts[k].bulge) return false;
  }
  return true;
}

TEST(Trace, DarknessOfOnePixel) {
  struct Case {
    std::array<uint8_t, 4> rgba;
    float darkness;
  } cases[] = {
      {{0, 0, 0, 255}, 1.0f},     {{255, 255, 255, 255}, 0.0f}, {{128, 128, 128, 255}, 0.49804f},
      {{0, 0, 0, 128}, 0.50196f}, {{255, 0, 0, 255}, 0.701f},   {{0, 0, 255, 255}, 0.886f},
      {{10, 200, 30, 0}, 0.0f},   {{0, 0, 0, 0}, 0.0f},         {{0, 255, 0, 51}, 0.2f * 0.413f},
  };
  TraceOptions plain;
  plain.smooth = false;
  for (const Case& c : cases) {
    for (bool invert : {false, true}) {
      TraceOptions o = plain;
      o.invert = invert;
      std::vector<float> f = darknessField(1, 1, filled(1, 1, c.rgba), o, nullptr);
      ASSERT_EQ(f.size(), 1u);
      EXPECT_NEAR(f[0], invert ? 1.0f - c.darkness : c.darkness, 2e-5) << int(c.rgba[0]) << " " << invert;
    }
  }
}

TEST(Trace, FieldRowsRunUpAndTheBlurKeepsItsEdges) {
  // A black pixel in the top-left corner of a 3 x 3 white picture, and one in the middle of 5 x 5.
  TraceOptions o;
  std::vector<uint8_t> corner = filled(3, 3, {255, 255, 255, 255});
  corner[3] = 255, corner[0] = corner[1] = corner[2] = 0;
  std::vector<float> f = darknessField(3, 3, corner, o, nullptr);
  // Along the row (2 + 0) / 3 and (1 + 0 + 0) / 4, then the same along the column; the picture's
  // top row is the field's last.
  const float r0 = 2.0f / 3, r1 = 0.25f;
  const float want[9] = {0, 0, 0, r0 * r1, r1 * r1, 0, r0 * r0, r1 * r0, 0};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(f[k], want[k], 1e-6) << k;

  std::vector<uint8_t> middle = filled(5, 5, {255, 255, 255, 255});
  std::fill_n(&middle[(2 * 5 + 2) * 4], 3, 0);
  f = darknessField(5, 5, middle, o, nullptr);
  EXPECT_NEAR(f[12], 0.25f, 1e-6);
  EXPECT_NEAR(f[7], 0.125f, 1e-6);
  EXPECT_NEAR(f[6], 0.0625f, 1e-6);
  EXPECT_NEAR(f[0], 0.0f, 1e-6);

  // Pictures narrower or lower than 3 are never blurred.
  for (auto [w, h] : {std::pair{2, 5}, std::pair{5, 2}, std::pair{1, 1}}) {
    std::vector<uint8_t> px = filled(w, h, {255, 255, 255, 255});
    std::fill_n(&px[0], 3, 0);
    f = darknessField(w, h, px, o, nullptr);
    EXPECT_NEAR(f[static_cast<size_t>((h - 1) * w)], 1.0f, 1e-6) << w << "x" << h;
  }
}

TEST(Trace, RenderedShapesKeepTheirArea) {
  constexpr double pi = std::numbers::pi;
  const double c30 = std::cos(pi / 6), s30 = std::sin(pi / 6);
  Polyline star;  // five points of radius 40 and inner corners of radius 18 about (60, 52)
  for (int k = 0; k < 10; ++k) {
    const double a = pi / 2 + k * pi / 5, r = k % 2 ? 18 : 40;
    star.push_back({60 + r * std::cos(a), 52 - r * std::sin(a)});
  }
  struct Case {
    const char* name;
    Inside inside;
    double area;  // square pixels
    int rings;
    bool curved;
  } cases[] = {
      {"disc", [](double x, double y) { return std::hypot(x - 40, y - 30) < 22; }, pi * 22 * 22, 1, true},
      {"annulus",
       [](double x, double y) {
         double r = std::hypot(x - 60, y - 50);
         return r < 40 && r >= 17;
       },
       pi * (40 * 40 - 17 * 17), 2, true},
      {"rotated square",
       [&](double x, double y) {
         double u = (x - 60) * c30 + (y - 50) * s30, v = -(x - 60) * s30 + (y - 50) * c30;
         return std::abs(u) < 30 && std::abs(v) < 30;
       },
       60.0 * 60, 1, false},
      {"star", [&](double x, double y) { return insidePolygon(star, x, y); }, 5 * 40 * 18 * std::sin(pi / 5),
       1, false},
      {"two bars touching the border",
       [](double x, double y) { return (x < 25 && y > 10 && y < 90) || (y >= 70 && x > 50); },
       25.0 * 80 + 30.0 * 70, 2, false},
  };
  // The picture is 120 x 100 pixels placed at (10, -5), at 0.5 mm a pixel and stretched to 0.5 x
  // 0.25 mm a pixel. Stretched, a disc becomes an ellipse, which circular arcs follow only within
  // the arc tolerance (0.75 pixel), a little inside its flat sides.
  struct Placement {
    double sizeX, sizeY, curvedArcsTolerance;
  } placements[] = {{60, 50, 0.01}, {60, 25, 0.02}};
  for (const Case& c : cases) {
    std::vector<uint8_t> px = render(120, 100, c.inside);
    for (const Placement& at : placements) {
      const double sx = at.sizeX / 120, sy = at.sizeY / 100;
      std::vector<Path> withLines;
      for (bool arcs : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (arcs ? " with arcs" : " with lines") + " at " +
                     std::to_string(sx) + " x " + std::to_string(sy));
        TraceOptions o;
        o.arcs = arcs;
        std::vector<Path> paths = traceBitmap(120, 100, px, o, 10, -5, at.sizeX, at.sizeY, nullptr);
        ASSERT_EQ(static_cast<int>(paths.size()), c.rings);
        const double tolerance = arcs && c.curved ? at.curvedArcsTolerance : 0.01;
        EXPECT_NEAR(areaOf(paths), c.area * sx * sy, tolerance * c.area * sx * sy);
        for (const Path& p : paths) EXPECT_TRUE(p.closed);
        if (!arcs) {
          EXPECT_FALSE(hasArcs(paths));
          withLines = paths;
        } else if (c.curved) {
          EXPECT_TRUE(hasArcs(paths));
        } else {
          // Straight sides get no arcs, and their corners stay where the fitted sides meet.
          EXPECT_TRUE(samePaths(paths, withLines));
        }
      }
    }
  }
}

TEST(Trace, PlacementMapsThePictureTopToTheTop) {
  // A disc in the picture's upper left, the picture stretched twice as wide as high.
  std::vector<uint8_t> px =
      render(100, 80, [](double x, double y) { return std::hypot(x - 30, y - 20) < 12; });
  TraceOptions o;
  std::vector<Path> paths = traceBitmap(100, 80, px, o, -50, 100, 200, 40, nullptr);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_TRUE(hasArcs(paths));  // a circle is fitted with arcs
  const double sx = 2, sy = 0.5;
  Bounds b = boundsOf(paths);
  EXPECT_NEAR(b.minX, -50 + 18 * sx, 0.3 * sx);
  EXPECT_NEAR(b.maxX, -50 + 42 * sx, 0.3 * sx);
  EXPECT_NEAR(b.minY, 100 + (80 - 32) * sy, 0.3 * sy);
  EXPECT_NEAR(b.maxY, 100 + (80 - 8) * sy, 0.3 * sy);
  EXPECT_GT(areaOf(paths), 0);  // the outline runs counter-clockwise
  // Four times wider than high the disc is an ellipse, which circular arcs follow only within the
  // arc tolerance.
  EXPECT_NEAR(areaOf(paths), std::numbers::pi * 144 * sx * sy, 0.03 * std::numbers::pi * 144 * sx * sy);
}

TEST(Trace, LoadedPictureTracesToItsShapes) {
  // A Pillow drawing (see data/trace/gen_trace.py): a disc of radius 35 and a 60 x 60 square frame
  // with a 24 x 24 hole, on a 160 x 120 picture placed at one millimetre a pixel.
  Bitmap b = loadBitmap(MIRSEL_TEST_DATA "/trace/shapes.png");
  const double disc = std::numbers::pi * 35 * 35, frame = 60 * 60 - 24 * 24;
  for (bool arcs : {false, true}) {
    SCOPED_TRACE(arcs);
    TraceOptions o;
    o.arcs = arcs;
    std::vector<Path> paths = traceBitmap(b->width, b->height, b->pixels, o, 0, 0, 160, 120, nullptr);
    ASSERT_EQ(paths.size(), 3u);
    std::vector<double> areas;
    for (const Path& p : paths) areas.push_back(polygonArea(flattenPath(p, 1e-4)));
    std::sort(areas.begin(), areas.end());
    EXPECT_NEAR(areas[0], -24 * 24, 0.01 * 24 * 24);  // the hole runs clockwise
    EXPECT_NEAR(areas[1], 60 * 60, 0.01 * 60 * 60);
    EXPECT_NEAR(areas[2], disc, 0.01 * disc);
    EXPECT_NEAR(areas[1] + areas[0], frame, 0.01 * frame);
  }
}

TEST(Trace, EmptyAndDegenerateInputs) {
  TraceOptions o;
  const std::vector<uint8_t> clear = filled(6, 4, {0, 0, 0, 0});
  EXPECT_TRUE(traceBitmap(6, 4, clear, o, 0, 0, 6, 4, nullptr).empty());
  // Inverted, a transparent picture is light everywhere: one outline just inside its rectangle.
  TraceOptions inv = o;
  inv.invert = true;
  std::vector<Path> all = traceBitmap(6, 4, clear, inv, 0, 0, 6, 4, nullptr);
  ASSERT_EQ(all.size(), 1u);
  Bounds b = boundsOf(all);
  EXPECT_NEAR(b.minX, 0, 0.5);
  EXPECT_NEAR(b.maxX, 6, 0.5);
  EXPECT_NEAR(b.minY, 0, 0.5);
  EXPECT_NEAR(b.maxY, 4, 0.5);

  const std::vector<uint8_t> black = filled(3, 3, {0, 0, 0, 255});
  struct Placement {
    int32_t w, h;
    double sizeX, sizeY;
  } nowhere[] = {{0, 3, 3, 3},  {3, -1, 3, 3},           {3, 3, 0, 3},
                 {3, 3, 3, -2}, {3, 3, std::nan(""), 3}, {3, 3, 3, std::nan("")}};
  for (const Placement& p : nowhere)
    EXPECT_TRUE(traceBitmap(p.w, p.h, black, o, 0, 0, p.sizeX, p.sizeY, nullptr).empty())
        << p.w << " " << p.sizeX;

  // Fewer pixel bytes than the size needs is refused before any is read.
  EXPECT_THROW(traceBitmap(3, 3, std::vector<uint8_t>(35), o, 0, 0, 3, 3, nullptr), IndexError);
  EXPECT_THROW(darknessField(4, 1, std::vector<uint8_t>(15), o, nullptr), IndexError);
}

TEST(Trace, ASinglePixelIsASpeck) {
  std::vector<uint8_t> px = filled(5, 5, {255, 255, 255, 255});
  std::fill_n(&px[(2 * 5 + 2) * 4], 3, 0);
  TraceOptions o;
  EXPECT_TRUE(traceBitmap(5, 5, px, o, 0, 0, 5, 5, nullptr).empty());  // blurred to 0.25
  o.smooth = false;
  EXPECT_TRUE(traceBitmap(5, 5, px, o, 0, 0, 5, 5, nullptr).empty());  // half a square pixel < 4
  o.minArea = 0.4;
  o.arcs = false;
  std::vector<Path> diamond = traceBitmap(5, 5, px, o, 0, 0, 5, 5, nullptr);
  ASSERT_EQ(diamond.size(), 1u);
  EXPECT_NEAR(areaOf(diamond), 0.5, 1e-9);
  o.minArea = 0.6;
  EXPECT_TRUE(traceBitmap(5, 5, px, o, 0, 0, 5, 5, nullptr).empty());
}

TEST(Trace, CornerFitHasAFloor) {
  std::vector<uint8_t> px = render(90, 70, [](double x, double y) {
    return std::hypot(x - 30, y - 35) < 20 ||
           (x > 55 && x < 85 && y > 10 && y < 60 && x - 55 > (y - 10) * 0.3);
  });
  for (bool arcs : {false, true}) {
    TraceOptions floor;
    floor.arcs = arcs;
    floor.cornerFit = 0.05;
    std::vector<Path> atFloor = traceBitmap(90, 70, px, floor, 0, 0, 45, 70, nullptr);
    ASSERT_EQ(atFloor.size(), 2u);
    for (double below : {0.0, -3.0, std::nan("")}) {
      TraceOptions o = floor;
      o.cornerFit = below;
      EXPECT_TRUE(samePaths(traceBitmap(90, 70, px, o, 0, 0, 45, 70, nullptr), atFloor)) << below << arcs;
    }
    // A coarser fit gives fewer vertices.
    TraceOptions coarse = floor;
    coarse.cornerFit = 2;
    size_t fine = 0, few = 0;
    for (const Path& p : atFloor) fine += p.verts.size();
    for (const Path& p : traceBitmap(90, 70, px, coarse, 0, 0, 45, 70, nullptr)) few += p.verts.size();
    EXPECT_LT(few, fine);
  }
}

TEST(Trace, ProgressAtItsFixedPoints) {
  // 300 rows: darkness after rows 0, 128 and 256, the blur likewise, the tracer at cell rows 0, 64,
  // ... 256 of 302, and the pass over the rings at ring 0 (and 64 when there are more than 64).
  std::vector<uint8_t> px =
      render(40, 300, [](double x, double y) { return std::hypot(x - 20, y - 150) < 15; });
  for (bool smooth : {true, false}) {
    SCOPED_TRACE(smooth);
    TraceOptions o;
    o.smooth = smooth;
    std::vector<double> seen;
    std::vector<Path> paths =
        traceBitmap(40, 300, px, o, 0, 0, 40, 300, [&](double f) { seen.push_back(f); });
    ASSERT_EQ(paths.size(), 1u);
    std::vector<double> want = {0, 0.25 * 128 / 300, 0.25 * 256 / 300};
    if (smooth) want.insert(want.end(), {0.25, 0.25 + 0.1 * 128 / 300, 0.25 + 0.1 * 256 / 300});
    for (int row = 0; row <= 300; row += 64) want.push_back(0.35 + 0.4 * row / 302);
    want.push_back(0.75);
    ASSERT_EQ(seen.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(seen[k], want[k], 1e-12) << k;
  }
}

struct TraceCancelled {};

TEST(Trace, CancellingEndsTheTrace) {
  std::vector<uint8_t> px =
      render(60, 60, [](double x, double y) { return std::hypot(x - 30, y - 30) < 20; });
  for (double at : {0.0, 0.25, 0.35, 0.75}) {
    int calls = 0;
    auto stop = [&](double f) {
      ++calls;
      if (f >= at) throw TraceCancelled{};
    };
    EXPECT_THROW(traceBitmap(60, 60, px, TraceOptions{}, 0, 0, 60, 60, stop), TraceCancelled) << at;
    EXPECT_GT(calls, 0);
  }
}

TEST(Trace, InitSetsTheDefaults) {
  TraceOptions o{0.1, true, 3, 0, false, false};
  initTraceOptions(o);
  EXPECT_EQ(o.threshold, 0.5);
  EXPECT_FALSE(o.invert);
  EXPECT_EQ(o.cornerFit, 0.75);
  EXPECT_EQ(o.minArea, 4.0);
  EXPECT_TRUE(o.arcs);
  EXPECT_TRUE(o.smooth);
}

}  // namespace
}  // namespace mirsel
