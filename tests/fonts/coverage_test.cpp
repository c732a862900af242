// The coverage rasteriser against exact pixel areas from shapely, and its edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fonts/coverage.h"
#include "fonts/glyphwalk.h"
#include "support/fonts/oracle.h"

namespace mirsel {
namespace {

using Ring = std::vector<std::pair<double, double>>;

struct Shape {
  std::string name;
  int w, h;
  std::vector<Ring> rings;
};

Ring reversed(Ring r) {
  std::reverse(r.begin(), r.end());
  return r;
}

Ring square(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

Ring star(double cx, double cy, double r) {
  Ring out;
  for (int i = 0; i < 5; ++i) {
    const double a = -M_PI / 2 + i * 4 * M_PI / 5;
    out.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  return out;
}

Ring circle(double cx, double cy, double r, int n) {
  Ring out;
  for (int i = 0; i < n; ++i) out.emplace_back(cx + r * std::cos(2 * M_PI * i / n), cy + r * std::sin(2 * M_PI * i / n));
  return out;
}

Coverage rasterise(const Shape& s) {
  Coverage cov = newCoverage(s.w, s.h);
  for (const Ring& r : s.rings)
    for (size_t i = 0; i < r.size(); ++i) {
      const auto& a = r[i];
      const auto& b = r[(i + 1) % r.size()];
      accumulateLine(cov, a.first, a.second, b.first, b.second);
    }
  return cov;
}

// Every x stays at most w - 1, as the rasteriser's callers keep it.
std::vector<Shape> shapes() {
  return {
      {"integer square", 5, 5, {square(1, 1, 3, 3)}},
      {"integer square clockwise", 5, 5, {reversed(square(1, 1, 3, 3))}},
      {"half-pixel square", 5, 5, {square(1.5, 1.5, 3.5, 3.5)}},
      {"triangle", 13, 10, {{{0.3, 9.7}, {11.2, 8.1}, {4.6, 0.4}}}},
      {"thin sliver", 13, 6, {{{0.5, 1.2}, {11.5, 1.9}, {11.5, 2.1}}}},
      {"star", 20, 20, {star(10, 10.3, 9.1)}},
      {"star reversed", 20, 20, {reversed(star(10, 10.3, 9.1))}},
      {"overlapping squares", 10, 10, {square(1.25, 1.5, 6.5, 6.75), square(3.5, 3.25, 8.75, 8.5)}},
      {"square with hole", 10, 10, {square(1, 1, 9, 9), reversed(square(3.3, 3.6, 6.2, 6.9))}},
      {"circle", 20, 20, {circle(10.1, 9.8, 7.3, 64)}},
      {"twice the same contour", 6, 6, {square(1.2, 1.2, 4.7, 4.4), square(1.2, 1.2, 4.7, 4.4)}},
  };
}

nlohmann::json exactIntegrals(const std::vector<Shape>& list) {
  nlohmann::json cases = nlohmann::json::array();
  for (const Shape& s : list) {
    nlohmann::json rings = nlohmann::json::array();
    for (const Ring& r : s.rings) {
      nlohmann::json pts = nlohmann::json::array();
      for (auto [x, y] : r) pts.push_back({x, y});
      rings.push_back(pts);
    }
    cases.push_back({{"w", s.w}, {"h", s.h}, {"rings", rings}});
  }
  const std::string path = fonttest::scratchPath("coverage-cases.json");
  fonttest::writeFile(path, cases.dump());
  std::string out, err;
  const int rc = fonttest::runTool({"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/coverage_oracle.py", path}, &out, &err);
  std::remove(path.c_str());
  EXPECT_EQ(rc, 0) << err;
  return rc == 0 ? nlohmann::json::parse(out) : nlohmann::json::array();
}

TEST(CoverageRasteriser, MasksWithinOneLevelOfExactAreas) {
  const std::vector<Shape> list = shapes();
  const nlohmann::json exact = exactIntegrals(list);
  ASSERT_EQ(exact.size(), list.size());
  for (size_t k = 0; k < list.size(); ++k) {
    const Shape& s = list[k];
    Coverage cov = rasterise(s);
    const std::vector<uint8_t> nonZero = coverageToAlpha(cov, 1.0);
    const std::vector<uint8_t> evenOdd = coverageToAlphaEvenOdd(cov);
    ASSERT_EQ(nonZero.size(), static_cast<size_t>(s.w * s.h));
    for (int i = 0; i < s.w * s.h; ++i) {
      const double integral = std::fabs(exact[k][i].get<double>());
      const double nz = std::min(integral, 1.0);
      const double b = std::fmod(integral, 2.0);
      const double eo = b <= 1 ? b : 2 - b;
      ASSERT_NEAR(nonZero[i], nz * 255, 1.0) << integral << " " << s.name << " pixel " << i % s.w << "," << i / s.w;
      ASSERT_NEAR(evenOdd[i], eo * 255, 1.0) << s.name << " pixel " << i % s.w << "," << i / s.w;
    }
  }
}

TEST(CoverageRasteriser, SquaresGiveThePartsValues) {
  Coverage cov = rasterise({"", 5, 5, {square(1, 1, 3, 3)}});
  std::vector<uint8_t> a = coverageToAlpha(cov, 1.0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(a[y * 5 + x], (x >= 1 && x < 3 && y >= 1 && y < 3) ? 255 : 0);
  cov = rasterise({"", 5, 5, {square(1.5, 1.5, 3.5, 3.5)}});
  a = coverageToAlpha(cov, 1.0);
  EXPECT_EQ(a[1 * 5 + 1], 64);
  EXPECT_EQ(a[1 * 5 + 2], 128);
  EXPECT_EQ(a[2 * 5 + 1], 128);
  EXPECT_EQ(a[2 * 5 + 2], 255);
  EXPECT_EQ(a[3 * 5 + 3], 64);
  // Same contour twice: full under non-zero, empty under even-odd.
  cov = rasterise({"", 5, 5, {square(1, 1, 3, 3), square(1, 1, 3, 3)}});
  EXPECT_EQ(coverageToAlpha(cov, 1.0)[6], 255);
  EXPECT_EQ(coverageToAlphaEvenOdd(cov)[6], 0);
  // A power curve bends partial coverage only.
  cov = rasterise({"", 5, 5, {square(1.5, 1.5, 3.5, 3.5)}});
  a = coverageToAlpha(cov, 2.0);
  EXPECT_EQ(a[1 * 5 + 2], 64);
  EXPECT_EQ(a[2 * 5 + 2], 255);
}

TEST(CoverageRasteriser, EdgeSegments) {
  // A horizontal segment adds nothing.
  Coverage cov = newCoverage(4, 4);
  accumulateLine(cov, 0.5, 1.5, 3.5, 1.5);
  for (float c : cov.cells) EXPECT_EQ(c, 0.0f);
  // A segment left of x = 0 gives full coverage to every pixel right of it in its rows.
  accumulateLine(cov, -3, 1, -2, 3);
  std::vector<uint8_t> a = coverageToAlpha(cov, 1.0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(a[y * 4 + x], (y == 1 || y == 2) ? 255 : 0) << x << "," << y;
  // Segments wholly above, below or right of the mask add nothing.
  cov = newCoverage(4, 4);
  accumulateLine(cov, 1, -5, 2, -1);
  accumulateLine(cov, 1, 5, 2, 9);
  accumulateLine(cov, 6, 1, 7, 3);
  for (float c : cov.cells) EXPECT_EQ(c, 0.0f);
}

TEST(CoverageRasteriser, HostileCoordinatesNeitherHangNorBreak) {
  // Not numbers, infinities and huge x: skipped or bounded by the mask.
  Coverage cov = newCoverage(8, 8);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  accumulateLine(cov, nan, 0, 1, 5);
  accumulateLine(cov, 1, nan, 1, 5);
  accumulateLine(cov, 1, 0, inf, 5);
  accumulateLine(cov, 1, -inf, 1, 5);
  accumulateQuad(cov, 0, 0, nan, nan, 4, 4);
  for (float c : cov.cells) EXPECT_EQ(c, 0.0f);
  accumulateLine(cov, 0.5, 0.5, 1e300, 7.5);
  accumulateLine(cov, 1e18, 0.5, -1e18, 7.5);
  accumulateQuad(cov, 0, 0, 1e200, 4, 0, 8);
  const std::vector<uint8_t> a = coverageToAlpha(cov, 1.0);
  EXPECT_EQ(a.size(), 64u);
  freeCoverage(cov);
  EXPECT_TRUE(cov.cells.empty());
}

TEST(CoverageRasteriser, QuadraticSplits) {
  // A control point on the chord: exactly one line.
  Coverage quad = newCoverage(10, 10), line = newCoverage(10, 10);
  accumulateQuad(quad, 1, 1, 4.5, 4.7, 8, 8.4);
  accumulateLine(line, 1, 1, 8, 8.4);
  EXPECT_EQ(quad.cells, line.cells);
  // A curved one: n = ceil(sqrt(sqrt(3 d2) / 2)) = 11 chords here, which keep 1 - 1/n² of the
  // parabolic segment's area (2/3 x base x height).
  const double x0 = 1, y0 = 30, cx = 32, cy = -29, x1 = 63, y1 = 30;
  Coverage cov = newCoverage(64, 32);
  accumulateQuad(cov, x0, y0, cx, cy, x1, y1);
  accumulateLine(cov, x1, y1, x0, y0);
  double area = 0;
  for (uint8_t v : coverageToAlpha(cov, 1.0)) area += v / 255.0;
  const double parabola = 2.0 / 3.0 * (x1 - x0) * (y0 - (y0 + cy) / 2);
  EXPECT_NEAR(area, parabola * (1 - 1.0 / 121), 0.1);
  // A very curved one is held to 32 chords at equal steps of the parameter.
  Coverage big = newCoverage(16, 16), chain = newCoverage(16, 16);
  const double bx0 = 1, by0 = 15, bcx = 3000, bcy = -4000, bx1 = 14, by1 = 15;
  accumulateQuad(big, bx0, by0, bcx, bcy, bx1, by1);
  double px = bx0, py = by0;
  for (int i = 1; i <= 32; ++i) {
    const double t = i / 32.0, u = 1 - t;
    const double qx = i == 32 ? bx1 : u * u * bx0 + 2 * u * t * bcx + t * t * bx1;
    const double qy = i == 32 ? by1 : u * u * by0 + 2 * u * t * bcy + t * t * by1;
    accumulateLine(chain, px, py, qx, qy);
    px = qx, py = qy;
  }
  EXPECT_EQ(big.cells, chain.cells);
}

// Glyph masks: the walk over a quadratic contour of off-curve points only, and a cubic contour,
// against the exact areas of their outlines sampled finely.
TEST(GlyphMasks, OffCurveOnlyContourAndCubicPieces) {
  // A circle-like contour of four quadratic controls (all off the curve).
  GlyphShape shape;
  shape.contours.push_back({{100, 0, false, false}, {0, 100, false, false}, {-100, 0, false, false}, {0, -100, false, false}});
  shape.xMin = -100, shape.xMax = 100, shape.yMin = -100, shape.yMax = 100;
  const GlyphMask mask = rasterizeGlyphShape(shape, 0.1);
  EXPECT_EQ(mask.w, 22);
  EXPECT_EQ(mask.h, 22);
  EXPECT_EQ(mask.x0, -11);
  EXPECT_EQ(mask.y0, -11);
  double area = 0;
  for (uint8_t v : mask.alpha) area += v / 255.0;
  // The midpoints (±5, ±5) px make a square of 100 px²; each of the four arcs adds a parabolic
  // cap of 2/3 x chord 10 x height 2.5, drawn as three chords, which keep 1 - 1/3² of it.
  const double expected = 100 + 4 * (2.0 / 3.0 * 10 * 2.5) * (1 - 1.0 / 9);
  EXPECT_NEAR(area, expected, 0.05);
  // A cubic contour (CFF style) of a half disc made of two quarter-circle cubics.
  GlyphShape cubic;
  const double k = 0.5522847498 * 100;
  cubic.contours.push_back({{100, 0, true, false}, {100, k, false, true}, {k, 100, false, true}, {0, 100, true, false},
                            {-k, 100, false, true}, {-100, k, false, true}, {-100, 0, true, false}});
  cubic.xMin = -100, cubic.xMax = 100, cubic.yMin = 0, cubic.yMax = 100;
  const GlyphMask half = rasterizeGlyphShape(cubic, 0.1);
  area = 0;
  for (uint8_t v : half.alpha) area += v / 255.0;
  // Each quarter becomes five quadratic pieces (0.02 font units), and at 10 px each piece is one
  // chord: ten chords of 18 degrees inscribed in the half disc.
  EXPECT_NEAR(area, 0.5 * 10 * 100 * std::sin(M_PI / 10), 0.1);
  EXPECT_TRUE(rasterizeGlyphShape(GlyphShape{}, 1).alpha.empty());
}

}  // namespace
}  // namespace mirsel
