#include "geometry/grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "base/errors.h"
#include "geometry/polyline.h"

namespace mirsel {
namespace {

int cellAt(const ByteGrid& g, int cx, int cy) {
  return g.cells[size_t(cy) * size_t(g.cols) + size_t(cx)];
}

TEST(GridTest, NewGridSizes) {
  ByteGrid b = newByteGrid(3, 4, -1.5, 2.0, 0.25);
  EXPECT_EQ(b.cols, 3);
  EXPECT_EQ(b.rows, 4);
  EXPECT_EQ(b.origin, vec2(-1.5, 2.0));
  EXPECT_EQ(b.cellSize, 0.25);
  EXPECT_EQ(b.cells, std::vector<uint8_t>(12, 0));
  FloatGrid f = newFloatGrid(5, 2, 0, 0, 1);
  EXPECT_EQ(f.cells, std::vector<float>(10, 0.0f));
  EXPECT_TRUE(newByteGrid(0, 0, 0, 0, 1).cells.empty());
  EXPECT_TRUE(newFloatGrid(0, 7, 0, 0, 1).cells.empty());
}

TEST(GridTest, CellSpans) {
  // Ten cells one unit apart from origin 2: sample points at 2, 3, ... 11.
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double a, b;
    int32_t lo, hi, innerLo, innerHi;  // hi < lo: empty
  } cases[] = {
      {4.5, 6.5, 2, 5, 3, 4},   {4, 6, 2, 4, 2, 4},      {-50, 3.2, 0, 2, 0, 1},   {10.5, 1e300, 8, 9, 9, 9},
      {4.2, 4.8, 2, 3, 0, -1},  {-1e300, 1e300, 0, 9, 0, 9}, {20, 30, 0, -1, 0, -1}, {kNaN, 5, 0, -1, 0, -1},
      {5, kNaN, 0, -1, 0, -1},
  };
  for (const Case& c : cases) {
    int32_t lo = 7, hi = 7;
    cellSpan(c.a, c.b, 2, 1, 10, lo, hi);
    if (c.hi < c.lo) {
      EXPECT_LT(hi, lo) << c.a << " " << c.b;
    } else {
      EXPECT_EQ(lo, c.lo) << c.a << " " << c.b;
      EXPECT_EQ(hi, c.hi) << c.a << " " << c.b;
    }
    innerCellSpan(c.a, c.b, 2, 1, 10, lo, hi);
    if (c.innerHi < c.innerLo) {
      EXPECT_LT(hi, lo) << "inner " << c.a << " " << c.b;
    } else {
      EXPECT_EQ(lo, c.innerLo) << "inner " << c.a << " " << c.b;
      EXPECT_EQ(hi, c.innerHi) << "inner " << c.a << " " << c.b;
    }
  }
}

TEST(GridTest, NewGridRefusesBadSizes) {
  struct Case {
    int32_t cols, rows;
    bool overflow;  // else a range error
  };
  const Case cases[] = {
      {-1, 5, false},        // negative product
      {-1, -1, false},       // a positive product of two negative sides is still no grid
      {0, -3, false},        // zero product, yet a negative side
      {46341, 46341, true},  // just past 2^31 - 1
      {65536, 65536, true},  // wraps to 0 in 32 bits
      {2147483647, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows);
    if (c.overflow) {
      EXPECT_THROW(newByteGrid(c.cols, c.rows, 0, 0, 1), OverflowError);
      EXPECT_THROW(newFloatGrid(c.cols, c.rows, 0, 0, 1), OverflowError);
    } else {
      EXPECT_THROW(newByteGrid(c.cols, c.rows, 0, 0, 1), std::range_error);
      EXPECT_THROW(newFloatGrid(c.cols, c.rows, 0, 0, 1), std::range_error);
    }
  }
  // The largest grid that fits is accepted in principle: 46340^2 < 2^31 (not allocated here).
}

TEST(GridTest, WorldAndCellCoordinates) {
  ByteGrid b = newByteGrid(4, 4, 10.5, -3.0, 0.5);
  FloatGrid f = newFloatGrid(4, 4, 10.5, -3.0, 0.5);
  EXPECT_EQ(worldToCell(b, 11.75, -2.0), vec2(2.5, 2.0));  // not rounded
  EXPECT_EQ(worldToCell(f, 10.5, -3.0), vec2(0, 0));
  EXPECT_EQ(worldToCell(f, 10.0, -4.0), vec2(-1, -2));  // outside the grid is fine
  EXPECT_EQ(cellToWorld(b, 2.5, 2.0), vec2(11.75, -2.0));
  EXPECT_EQ(cellToWorld(f, 3, 1), vec2(12.0, -2.5));
}

Polyline square(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

TEST(GridTest, FillSquareUsesCornerSamplesAndHalfOpenRows) {
  ByteGrid g = newByteGrid(12, 12, 0, 0, 1);
  fillPolygons({square(0, 0, 10, 10)}, g, 1, false);
  for (int cy = 0; cy < 12; ++cy) {
    for (int cx = 0; cx < 12; ++cx) {
      // Cells on the left, right and bottom edges are inside; the row on the top edge is not.
      int want = (cy <= 9 && cx <= 10) ? 1 : 0;
      EXPECT_EQ(cellAt(g, cx, cy), want) << cx << "," << cy;
    }
  }
}

TEST(GridTest, FillCases) {
  struct Case {
    const char* name;
    Polygons polys;
    bool evenOdd;
    std::vector<std::pair<int, int>> inside;  // every other cell of the 6 x 6 grid stays 0
  };
  const Case cases[] = {
      {"ring between two scan lines", {square(0.5, 1.2, 4.5, 1.8)}, false, {}},
      {"overlap, non-zero",
       {square(0.5, 0, 2.5, 1), square(1.5, 0, 3.5, 1)},
       false,
       {{1, 0}, {2, 0}, {3, 0}}},
      {"overlap, even-odd", {square(0.5, 0, 2.5, 1), square(1.5, 0, 3.5, 1)}, true, {{1, 0}, {3, 0}}},
      // A sample point on a crossing belongs to both spans that end there, the outside one's
      // neighbours included: under even-odd the touching overlap (1 .. 2) keeps its end cells.
      {"overlap on sample points, even-odd",
       {square(0, 0, 2, 1), square(1, 0, 3, 1)},
       true,
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      // Sample points that fall exactly on a crossing (x = 1 and x = 2 of the inner edges) count as
      // inside under even-odd too: the spans on both sides of the overlap include their ends.
      {"hole, opposite direction",
       {square(0, 0, 4, 1), {{1, 0}, {1, 1}, {3, 1}, {3, 0}}},
       false,
       {{0, 0}, {1, 0}, {3, 0}, {4, 0}}},
      {"spans clipped to the grid",
       {square(-10.5, 4, 100, 5)},
       false,
       {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}}},
      {"triangle",
       {{{0.5, 0.5}, {4.5, 0.5}, {0.5, 4.5}}},
       false,
       {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {1, 4}}},
      {"degenerate rings", {{}, {{1, 1}}, {{1.5, 1.2}, {3.5, 3.2}}}, false, {}},
      // A ring without area still marks the sample points it passes through.
      {"sliver through sample points", {{{1, 1}, {3, 3}}}, false, {{1, 1}, {2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteGrid g = newByteGrid(6, 6, 0, 0, 1);
    fillPolygons(c.polys, g, 1, c.evenOdd);
    std::vector<uint8_t> want(36, 0);
    for (auto [cx, cy] : c.inside) want[size_t(cy * 6 + cx)] = 1;
    EXPECT_EQ(g.cells, want);
  }
}

TEST(GridTest, FillMatchesPointInPolygonOnRandomRings) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> u(0, 1);
  for (int trial = 0; trial < 40; ++trial) {
    // Overlapping and nested star rings of both directions, some reaching past the grid.
    Polygons polys;
    const int rings = 1 + int(rng() % 4);
    for (int r = 0; r < rings; ++r) {
      const Vec2 c{-3 + 30 * u(rng), -3 + 25 * u(rng)};
      const int n = 3 + int(rng() % 15);
      const bool cw = rng() % 2;
      Polyline ring;
      for (int i = 0; i < n; ++i) {
        const double a = (cw ? -1 : 1) * 2 * std::acos(-1.0) * (i + 0.9 * u(rng)) / n;
        ring.push_back(c + Vec2{std::cos(a), std::sin(a)} * (1 + 12 * u(rng)));
      }
      polys.push_back(ring);
    }
    const double cell = 0.3 + u(rng);
    for (bool evenOdd : {false, true}) {
      ByteGrid g = newByteGrid(1 + int(rng() % 60), 1 + int(rng() % 60), -1.7, -2.3, cell);
      fillPolygons(polys, g, 5, evenOdd);
      for (int cy = 0; cy < g.rows; ++cy) {
        for (int cx = 0; cx < g.cols; ++cx) {
          const Vec2 p = cellToWorld(g, cx, cy);
          const int w = windingNumberAll(polys, p.x, p.y);
          const bool inside = evenOdd ? (w % 2 != 0) : (w != 0);
          ASSERT_EQ(cellAt(g, cx, cy), inside ? 5 : 0)
              << "trial " << trial << (evenOdd ? " even-odd" : " non-zero") << " cell " << cx << "," << cy;
        }
      }
    }
  }
}

TEST(GridTest, FillOverwritesOnlyInsideCells) {
  ByteGrid g = newByteGrid(4, 1, 0, 0, 1);
  g.cells = {9, 9, 9, 9};
  fillPolygons({square(0.5, -1, 2.5, 1)}, g, 3, false);
  EXPECT_EQ(g.cells, (std::vector<uint8_t>{9, 3, 3, 9}));
}

TEST(GridTest, FillAndFieldSurviveHostileGrids) {
  ByteGrid empty = newByteGrid(0, 0, 0, 0, 1);
  fillPolygons({square(0, 0, 10, 10)}, empty, 1, false);
  EXPECT_TRUE(distanceField(empty, 1).cells.empty());

  ByteGrid wrong = newByteGrid(3, 3, 0, 0, 1);
  wrong.cells.resize(5);
  EXPECT_THROW(fillPolygons({square(0, 0, 10, 10)}, wrong, 1, false), IndexError);
  EXPECT_THROW(distanceField(wrong, 1), IndexError);

  // Coordinates that are huge or not finite must not reach an integer conversion.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ByteGrid g = newByteGrid(4, 4, 0, 0, 1);
  fillPolygons({square(-1e300, -1, 1e300, 2.5)}, g, 1, false);
  EXPECT_EQ(cellAt(g, 0, 0) + cellAt(g, 3, 2), 2);
  fillPolygons({{{-inf, 0}, {inf, 0}, {inf, 3}, {nan, 3}}}, g, 2, false);
  ByteGrid zeroCell = newByteGrid(4, 4, 0, 0, 0);
  fillPolygons({square(-1, -1, 1, 1)}, zeroCell, 1, false);
}

TEST(GridTest, DistanceTransform1dMatchesBruteForce) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> kind(0, 3);
  for (int n : {1, 2, 3, 7, 40}) {
    std::vector<double> f(static_cast<size_t>(n));
    for (double& v : f) {
      int k = kind(rng);
      v = k == 0 ? 0.0 : k == 1 ? 1e20 : double(rng() % 50);
    }
    std::vector<double> out(static_cast<size_t>(n), -1.0);
    distanceTransform1d(f, n, out);
    for (int q = 0; q < n; ++q) {
      double best = std::numeric_limits<double>::infinity();
      for (int i = 0; i < n; ++i) best = std::min(best, double(q - i) * double(q - i) + f[size_t(i)]);
      EXPECT_EQ(out[size_t(q)], best) << "n " << n << " q " << q;
    }
    // In place gives the same.
    std::vector<double> same = f;
    distanceTransform1d(same, n, same);
    EXPECT_EQ(same, out);
  }
  std::vector<double> none;
  distanceTransform1d(none, 0, none);
  std::vector<double> three(3, 0.0), two(2);
  EXPECT_THROW(distanceTransform1d(three, 3, two), IndexError);
  EXPECT_THROW(distanceTransform1d(two, 3, three), IndexError);
}

// The exact distance from each value cell to the nearest other cell, by trying every pair.
std::vector<double> bruteField(const ByteGrid& g, uint8_t value) {
  std::vector<double> d(g.cells.size(), 0.0);
  for (int cy = 0; cy < g.rows; ++cy) {
    for (int cx = 0; cx < g.cols; ++cx) {
      if (cellAt(g, cx, cy) != value) continue;
      double best = std::numeric_limits<double>::infinity();
      for (int sy = 0; sy < g.rows; ++sy) {
        for (int sx = 0; sx < g.cols; ++sx) {
          if (cellAt(g, sx, sy) == value) continue;
          best = std::min(best, std::hypot(double(sx - cx), double(sy - cy)));
        }
      }
      d[size_t(cy * g.cols + cx)] = best * g.cellSize;
    }
  }
  return d;
}

TEST(GridTest, DistanceFieldMatchesBruteForceOnRandomGrids) {
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 60; ++trial) {
    int cols = 1 + int(rng() % 17), rows = 1 + int(rng() % 17);
    double cell = 0.1 + double(rng() % 100) / 37.0;
    ByteGrid g = newByteGrid(cols, rows, -2.0, 3.5, cell);
    // Sparse sources make long distances; dense ones short.
    unsigned density = 2 + rng() % 30;
    for (auto& c : g.cells) c = (rng() % density == 0) ? 0 : 1;
    if (trial % 5 == 0) g.cells[rng() % g.cells.size()] = 7;  // any byte other than value is a source
    const bool anySource = std::any_of(g.cells.begin(), g.cells.end(), [](uint8_t c) { return c != 1; });
    if (!anySource) continue;
    FloatGrid f = distanceField(g, 1);
    ASSERT_EQ(f.cols, cols);
    ASSERT_EQ(f.rows, rows);
    ASSERT_EQ(f.origin, g.origin);
    ASSERT_EQ(f.cellSize, cell);
    std::vector<double> want = bruteField(g, 1);
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_NEAR(f.cells[i], want[i], 1e-6 * (1 + want[i])) << "trial " << trial << " cell " << i;
    }
  }
}

TEST(GridTest, DistanceFieldCases) {
  // One source in the middle of a 5 x 5 grid of value cells.
  ByteGrid g = newByteGrid(5, 5, 0, 0, 2.0);
  std::fill(g.cells.begin(), g.cells.end(), 1);
  g.cells[12] = 0;
  FloatGrid f = distanceField(g, 1);
  EXPECT_FLOAT_EQ(f.cells[12], 0.0f);
  EXPECT_FLOAT_EQ(f.cells[7], 2.0f);
  EXPECT_FLOAT_EQ(f.cells[11], 2.0f);
  EXPECT_FLOAT_EQ(f.cells[6], float(2 * std::sqrt(2.0)));
  EXPECT_FLOAT_EQ(f.cells[0], float(2 * 2 * std::sqrt(2.0)));
  EXPECT_FLOAT_EQ(f.cells[24], float(2 * 2 * std::sqrt(2.0)));

  // No cell to measure: all zeros. No source at all: about 1e10 cells everywhere.
  ByteGrid none = newByteGrid(4, 3, 0, 0, 0.5);
  EXPECT_EQ(distanceField(none, 1).cells, std::vector<float>(12, 0.0f));
  std::fill(none.cells.begin(), none.cells.end(), 1);
  for (float v : distanceField(none, 1).cells) EXPECT_NEAR(v, 0.5e10, 1e4);

  // Distances past the float range become infinity rather than an out-of-range narrowing.
  ByteGrid huge = newByteGrid(3, 1, 0, 0, 1e35);
  huge.cells = {1, 1, 0};
  EXPECT_EQ(distanceField(huge, 1).cells, (std::vector<float>{2e35f, 1e35f, 0}));
  huge.cells = {1, 1, 1};
  EXPECT_EQ(distanceField(huge, 1).cells, std::vector<float>(3, std::numeric_limits<float>::infinity()));

  // The field measures whichever byte is asked for.
  ByteGrid row = newByteGrid(5, 1, 0, 0, 1);
  row.cells = {3, 3, 1, 3, 3};
  EXPECT_EQ(distanceField(row, 3).cells, (std::vector<float>{2, 1, 0, 1, 2}));
  EXPECT_EQ(distanceField(row, 1).cells, (std::vector<float>{0, 0, 1, 0, 0}));
}

}  // namespace
}  // namespace mirsel
