#include "geometry/contour.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "geometry/polyline.h"

namespace mirsel {
namespace {

// A field held in memory, row 0 first.
struct Field {
  std::string name;
  int32_t cols = 0;
  int32_t rows = 0;
  double level = 0;
  std::vector<double> v;
  SampleFn fn() const {
    return [this](int32_t c, int32_t r) { return v[size_t(r) * size_t(cols) + size_t(c)]; };
  }
};

Field grid(int32_t cols, int32_t rows, std::vector<double> v, double level = 0.5) {
  return {"", cols, rows, level, std::move(v)};
}

Polygons trace(const Field& f, double originX = 0, double originY = 0, double cell = 1, double tol = 0,
               bool unite = false, const ProgressFn& progress = nullptr) {
  return traceContours(f.cols, f.rows, f.fn(), originX, originY, cell, f.level, tol, unite, progress);
}

double parseDouble(const std::string& s) {
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  EXPECT_TRUE(r.ec == std::errc()) << s;
  return v;
}

struct Piece {
  Vec2 a, b;
};

struct RefField {
  Field field;
  std::vector<Piece> pieces;  // in padded-grid index coordinates
};

// Fields with scikit-image's marching-squares pieces: data/gen_contour_fields.py.
std::vector<RefField> loadRefFields() {
  std::ifstream in(std::string(MIRSEL_TEST_DATA) + "/contour_fields.txt");
  EXPECT_TRUE(in.good());
  std::vector<RefField> out;
  std::string line, tok;
  while (std::getline(in, line)) {
    std::istringstream ss(line);
    ss >> tok;
    if (tok == "field") {
      out.emplace_back();
      Field& f = out.back().field;
      ss >> f.name >> f.cols >> f.rows >> tok;
      f.level = parseDouble(tok);
    } else if (tok == "v") {
      while (ss >> tok) out.back().field.v.push_back(parseDouble(tok));
    } else if (tok == "s") {
      double c[4];
      for (double& x : c) {
        ss >> tok;
        x = parseDouble(tok);
      }
      out.back().pieces.push_back({{c[0], c[1]}, {c[2], c[3]}});
    }
  }
  return out;
}

TEST(ContourTest, MatchesScikitImageTraces) {
  const double ox = -3.5, oy = 2.25, cell = 0.5;
  for (const RefField& ref : loadRefFields()) {
    SCOPED_TRACE(ref.field.name);
    ASSERT_EQ(ref.field.v.size(), size_t(ref.field.cols) * size_t(ref.field.rows));
    Polygons rings = trace(ref.field, ox, oy, cell);
    // Every edge of every ring, in padded-grid coordinates, filed under the cell it crosses.
    auto toIndex = [&](Vec2 p) { return Vec2{(p.x - ox) / cell + 0.5, (p.y - oy) / cell + 0.5}; };
    auto cellOf = [](const Piece& p) {
      return std::pair<int, int>(int(std::floor((p.a.x + p.b.x) / 2)), int(std::floor((p.a.y + p.b.y) / 2)));
    };
    std::map<std::pair<int, int>, std::vector<Piece>> ours;
    size_t ourCount = 0;
    for (const Polyline& r : rings) {
      for (size_t k = 0; k < r.size(); ++k) {
        Piece p{toIndex(r[k]), toIndex(r[(k + 1) % r.size()])};
        ours[cellOf(p)].push_back(p);
        ++ourCount;
      }
    }
    EXPECT_EQ(ourCount, ref.pieces.size());
    for (const Piece& want : ref.pieces) {
      auto it = ours.find(cellOf(want));
      bool found = false;
      if (it != ours.end()) {
        for (const Piece& got : it->second) {
          if (dist(got.a, want.a) < 1e-9 && dist(got.b, want.b) < 1e-9) found = true;
        }
      }
      EXPECT_TRUE(found) << "missing piece (" << want.a.x << ", " << want.a.y << ") -> (" << want.b.x << ", "
                         << want.b.y << ")";
    }
  }
}

TEST(ContourTest, DiscIsOneCounterClockwiseRingAtTheRadius) {
  Field f;
  f.cols = 60;
  f.rows = 50;
  f.level = 0;
  // Sample (c, r) lies at ((c + 0.5) * 0.2, (r + 0.5) * 0.2) from the origin.
  const double cx = 6.1, cy = 4.9, radius = 3.7;
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c)
      f.v.push_back(radius - std::hypot((c + 0.5) * 0.2 - cx, (r + 0.5) * 0.2 - cy));
  Polygons rings = trace(f, 0, 0, 0.2);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_GT(polygonArea(rings[0]), 0);
  // Linear interpolation of a cone is exact along grid lines up to the cone's curvature.
  for (Vec2 p : rings[0]) EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy), radius, 0.01);
  EXPECT_NEAR(polygonArea(rings[0]), std::numbers::pi * radius * radius, 0.1);

  // A tolerance thins the ring; every traced point stays within it.
  Polygons simple = trace(f, 0, 0, 0.2, 0.05);
  ASSERT_EQ(simple.size(), 1u);
  EXPECT_LT(simple[0].size(), rings[0].size() / 2);
  for (Vec2 p : rings[0]) {
    double best = std::numeric_limits<double>::infinity();
    for (size_t k = 0; k + 1 < simple[0].size(); ++k)
      best = std::min(best, distToSegment(simple[0][k], simple[0][k + 1], p));
    best = std::min(best, distToSegment(simple[0].back(), simple[0].front(), p));
    EXPECT_LE(best, 0.05 + 1e-12);
  }
}

TEST(ContourTest, SmallGrids) {
  struct Case {
    const char* name;
    Field f;
    bool unite;
    size_t rings;
    std::vector<int> points;  // per ring, in output order; empty: not checked
  };
  const Case cases[] = {
      {"single inside sample", grid(1, 1, {1}), false, 1, {4}},
      {"sample at the level is inside and joins", grid(3, 1, {1, 0.5, 1}), false, 1, {8}},
      {"sample just below the level splits", grid(3, 1, {1, 0.4999, 1}), false, 2, {4, 4}},
      {"lone sample at the level collapses", grid(1, 1, {0.5}), false, 0, {}},
      {"all inside", grid(3, 2, {1, 1, 1, 1, 1, 1}), false, 1, {10}},
      {"all outside", grid(3, 2, {0, 0, 0, 0, 0, 0}), false, 0, {}},
      {"diagonal pair, centre inside", grid(2, 2, {1, 0, 0, 1}), false, 1, {8}},
      {"diagonal pair, centre outside", grid(2, 2, {1, 0, 0, 0.9}), false, 2, {4, 4}},
      {"diagonal pair united", grid(2, 2, {1, 0, 0, 1}), true, 1, {8}},
      {"ring with a hole", grid(3, 3, {1, 1, 1, 1, 0, 1, 1, 1, 1}), false, 2, {12, 4}},
      // Where a crossing lies on an edge with a NaN end is not settled; only the inside test is.
      {"NaN is outside", grid(3, 1, {1, std::numeric_limits<double>::quiet_NaN(), 1}), false, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Polygons rings = trace(c.f, 0, 0, 1, 0, c.unite);
    ASSERT_EQ(rings.size(), c.rings);
    if (c.points.empty()) continue;
    for (size_t k = 0; k < rings.size(); ++k) EXPECT_EQ(int(rings[k].size()), c.points[k]) << "ring " << k;
  }
}

TEST(ContourTest, CrossingPositionsAndOrientation) {
  // One inside sample at (0.5, 0.5) with value 1, level 0.5, margin -0.5: each crossing lies 1/3 of
  // a cell from the sample.
  Polygons rings = trace(grid(1, 1, {1}));
  ASSERT_EQ(rings.size(), 1u);
  ASSERT_EQ(rings[0].size(), 4u);
  EXPECT_GT(polygonArea(rings[0]), 0);
  for (Vec2 p : rings[0]) {
    EXPECT_NEAR(std::fabs(p.x - 0.5) + std::fabs(p.y - 0.5), 1.0 / 3, 1e-12);
    EXPECT_TRUE(std::fabs(p.x - 0.5) < 1e-12 || std::fabs(p.y - 0.5) < 1e-12);
  }
  // Values equal within 1e-12: the crossing is the midpoint between the two sample centres.
  Polygons mid = trace(grid(2, 1, {0.5 + 4e-13, 0.5 - 4e-13}), 10, 20, 2);
  ASSERT_EQ(mid.size(), 1u);
  bool sawMid = false;
  for (Vec2 p : mid[0]) sawMid |= std::fabs(p.x - 12) < 1e-12 && std::fabs(p.y - 21) < 1e-12;
  EXPECT_TRUE(sawMid);
  // A shape on the border closes through the margin: between the sample centre (x = 1 with origin
  // 0 and cell 2) and the margin point at x = -1, at 2/3 of the way from the margin.
  Polygons border = trace(grid(3, 1, {1, 0, 0}), 0, 0, 2);
  ASSERT_EQ(border.size(), 1u);
  double minX = 1e9;
  for (Vec2 p : border[0]) minX = std::min(minX, p.x);
  EXPECT_NEAR(minX, -1 + 2 * 2.0 / 3, 1e-12);
  // A hole runs clockwise, its outline counter-clockwise.
  Polygons holed = trace(grid(3, 3, {1, 1, 1, 1, 0, 1, 1, 1, 1}));
  ASSERT_EQ(holed.size(), 2u);
  EXPECT_GT(polygonArea(holed[0]), 0);
  EXPECT_LT(polygonArea(holed[1]), 0);
  EXPECT_TRUE(insidePolygons(holed, 0.5, 0.5));
  EXPECT_FALSE(insidePolygons(holed, 1.5, 1.5));
}

TEST(ContourTest, UnitedOutlinesAreNormalised) {
  // The same annulus traced both ways covers the same area; united rings sit on the 0.1 µm grid.
  Field f;
  f.cols = 30;
  f.rows = 30;
  f.level = 0;
  for (int r = 0; r < 30; ++r)
    for (int c = 0; c < 30; ++c) {
      double d = std::hypot(c - 14.6, r - 15.2);
      f.v.push_back(std::min(11 - d, d - 5));
    }
  Polygons plain = trace(f, 0, 0, 1, 0, false);
  Polygons united = trace(f, 0, 0, 1, 0, true);
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_EQ(united.size(), 2u);
  double areaPlain = 0, areaUnited = 0;
  for (const Polyline& r : plain) areaPlain += polygonArea(r);
  for (const Polyline& r : united) {
    areaUnited += polygonArea(r);
    for (Vec2 p : r) {
      EXPECT_NEAR(p.x * 10000, std::round(p.x * 10000), 1e-6);
      EXPECT_NEAR(p.y * 10000, std::round(p.y * 10000), 1e-6);
    }
  }
  EXPECT_NEAR(areaUnited, areaPlain, 5e-3);
  EXPECT_NEAR(areaPlain, std::numbers::pi * (121 - 25), 1.5);
}

TEST(ContourTest, LevelFarFromZeroStillHasAMarginBelowIt) {
  // At 1e17, level - 1 rounds back to the level: the margin must still count as outside.
  const double level = 1e17;
  Field f = grid(2, 1, {2e17, 0}, level);
  Polygons rings = trace(f);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_GT(polygonArea(rings[0]), 0);
  EXPECT_TRUE(insidePolygon(rings[0], 0.5, 0.5));
  EXPECT_FALSE(insidePolygon(rings[0], 1.5, 0.5));
}

TEST(ContourTest, ProgressAndCancellation) {
  Field f;
  f.cols = 5;
  f.rows = 130;
  for (int k = 0; k < 5 * 130; ++k) f.v.push_back((k * 7919 % 13) / 13.0);
  std::vector<std::pair<int32_t, int32_t>> calls;
  trace(f, 0, 0, 1, 0, false, [&](int32_t row, int32_t total) { calls.push_back({row, total}); });
  EXPECT_EQ(calls, (std::vector<std::pair<int32_t, int32_t>>{{0, 130}, {64, 130}, {128, 130}}));

  // A callback that raises stops the trace: no sample of a later row is read.
  int32_t maxRow = -1;
  SampleFn counting = [&](int32_t c, int32_t r) {
    maxRow = std::max(maxRow, r);
    return f.v[size_t(r) * 5 + size_t(c)];
  };
  auto cancel = [](int32_t row, int32_t) {
    if (row == 64) throw OpStopped();
  };
  EXPECT_THROW(traceContours(5, 130, counting, 0, 0, 1, 0.5, 0, false, cancel), OpStopped);
  EXPECT_LE(maxRow, 63);
  EXPECT_GE(maxRow, 62);

  // An error from the sample callback passes through unchanged.
  SampleFn failing = [](int32_t, int32_t r) -> double {
    if (r == 3) throw ValueError("bad sample");
    return 1;
  };
  EXPECT_THROW(traceContours(4, 8, failing, 0, 0, 1, 0.5, 0, false, nullptr), ValueError);
}

// A field held as floats traces to the very rings the callback gives for the same values: across
// the 64-cell blocks the grid path reads at once and the four-value steps it compares, at levels a
// float cannot hold, with NaN and infinite samples, rows padded apart, and the scikit-image fields.
TEST(ContourTest, FloatGridsTraceAsTheirSamplesDo) {
  struct Case {
    std::string name;
    int32_t cols, rows;
    size_t stride;
    std::vector<float> v;
    double level;
  };
  std::vector<Case> cases;
  uint64_t seed = 12345;
  const auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return double(seed >> 11) / double(uint64_t{1} << 53);
  };
  for (const int32_t cols : {1, 2, 3, 5, 62, 63, 64, 65, 66, 127, 128, 129, 200}) {
    for (const int kind : {0, 1, 2}) {
      const int32_t rows = kind == 2 ? 3 : 17;
      const size_t stride = size_t(cols) + (kind == 1 ? 7 : 0);
      Case c{"cols " + std::to_string(cols) + " kind " + std::to_string(kind), cols, rows, stride,
             std::vector<float>(stride * size_t(rows), -99.0f), 0.1};
      for (int32_t r = 0; r < rows; ++r)
        for (int32_t k = 0; k < cols; ++k) {
          float& x = c.v[size_t(r) * stride + size_t(k)];
          if (kind == 0) x = float(next());  // crossings everywhere
          if (kind == 1) x = float(std::sin(k / 9.0) * std::cos(r / 4.0));  // long alike stretches
          if (kind == 2) x = float(k % 70 < 66 ? 1.0 : 0.0);  // inside up to block edges
        }
      cases.push_back(std::move(c));
    }
  }
  // Levels between two floats, at a float, and a sample exactly at the level; NaN and infinities.
  Case odd{"odd values", 70, 4, 70, std::vector<float>(280, 0.0f), 0.1};
  for (size_t i = 0; i < odd.v.size(); ++i) {
    const float pick[] = {0.1f, std::nextafter(0.1f, 0.0f), std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0.5f};
    odd.v[i] = pick[(i * 7 + i / 3) % 6];
  }
  for (const double level : {0.1, double(0.1f), 0.5, std::nextafter(0.5, 1.0), -1e300, 1e300})
    cases.push_back({"odd values at " + std::to_string(level), odd.cols, odd.rows, odd.stride, odd.v, level});
  for (const RefField& ref : loadRefFields()) {
    Case c{ref.field.name, ref.field.cols, ref.field.rows, size_t(ref.field.cols), {}, ref.field.level};
    for (double x : ref.field.v) c.v.push_back(float(x));
    cases.push_back(std::move(c));
  }
  for (const Case& c : cases) {
    for (const bool unite : {false, true}) {
      // Crossings beside NaN or infinite samples lie nowhere a union can place.
      if (unite && c.name.rfind("odd values", 0) == 0) continue;
      SCOPED_TRACE(c.name + (unite ? ", united" : ""));
      const SampleFn fn = [&](int32_t k, int32_t r) { return double(c.v[size_t(r) * c.stride + size_t(k)]); };
      const Polygons want = traceContours(c.cols, c.rows, fn, -2.5, 1.25, 0.5, c.level, 0, unite, nullptr);
      const Polygons got =
          traceContoursInGrid(c.cols, c.rows, c.v.data(), c.stride, -2.5, 1.25, 0.5, c.level, 0, unite, nullptr);
      ASSERT_EQ(got.size(), want.size());
      for (size_t k = 0; k < got.size(); ++k) {
        ASSERT_EQ(got[k].size(), want[k].size()) << "ring " << k;
        for (size_t i = 0; i < got[k].size(); ++i)
          ASSERT_TRUE(got[k][i].x == want[k][i].x && got[k][i].y == want[k][i].y) << "ring " << k << " point " << i;
      }
    }
  }
}

TEST(ContourTest, EmptyGridsReadNothing) {
  int calls = 0;
  SampleFn fn = [&](int32_t, int32_t) {
    ++calls;
    return 1.0;
  };
  EXPECT_TRUE(traceContours(0, 5, fn, 0, 0, 1, 0.5, 0, false, nullptr).empty());
  EXPECT_TRUE(traceContours(5, -1, fn, 0, 0, 1, 0.5, 0, true, nullptr).empty());
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace mirsel
