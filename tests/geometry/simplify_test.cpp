#include "geometry/simplify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/path.h"
#include "geometry/polyline.h"

namespace mirsel {
namespace {

constexpr double kPiSimplify = std::numbers::pi;

// Every point of `in` that `out` dropped lies within tol of the edge of `out` that spans it. `out`
// must be a subsequence of `in` keeping its first point (and, when open, its last).
void expectSpansWithin(const Polyline& in, const Polyline& out, double tol, bool closed) {
  ASSERT_FALSE(out.empty());
  ASSERT_EQ(out.front(), in.front());
  if (!closed) {
    ASSERT_EQ(out.back(), in.back());
  }
  size_t k = 0;  // index into out of the last kept point met
  for (size_t i = 1; i < in.size(); ++i) {
    if (k + 1 < out.size() && in[i] == out[k + 1]) {
      ++k;
      continue;
    }
    const Vec2 next = k + 1 < out.size() ? out[k + 1] : out[0];
    ASSERT_TRUE(closed || k + 1 < out.size()) << "kept points are not a subsequence";
    EXPECT_LE(distToSegment(out[k], next, in[i]), tol) << "point " << i;
  }
  EXPECT_EQ(k + 1, out.size()) << "kept points are not a subsequence";
}

TEST(SimplifyTest, PolylineCases) {
  struct Case {
    const char* name;
    Polyline in;
    double tol;
    Polyline want;
  };
  const Case cases[] = {
      {"collinear", {{0, 0}, {1, 1}, {2, 2}}, 0.5, {{0, 0}, {2, 2}}},
      {"right angle", {{0, 0}, {5, 5}, {10, 0}}, 1, {{0, 0}, {5, 5}, {10, 0}}},
      {"bound is strict", {{0, 0}, {5, 1}, {10, 0}}, 1, {{0, 0}, {10, 0}}},
      {"tol 0 drops exact collinear points only",
       {{0, 0}, {1, 0}, {2, 0}, {3, 1e-9}, {4, 0}, {6, 0}},
       0,
       {{0, 0}, {2, 0}, {3, 1e-9}, {4, 0}, {6, 0}}},
      {"first of equal distances", {{0, 0}, {1, 2}, {2, 2}, {3, 0}}, 1.5, {{0, 0}, {1, 2}, {3, 0}}},
      {"two points", {{0, 0}, {0, 0}}, 1, {{0, 0}, {0, 0}}},
      {"one point", {{3, 4}}, 1, {{3, 4}}},
      {"empty", {}, 1, {}},
      // A chord shorter than 1e-9 measures from its first end.
      {"closed loop chord", {{0, 0}, {2, 0}, {2, 3}, {0, 0}}, 2.5, {{0, 0}, {2, 3}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(simplifyPolyline(c.in, c.tol), c.want);
  }
}

TEST(SimplifyTest, PolylineStaysWithinTolerance) {
  std::mt19937 rng(99);
  std::normal_distribution<double> noise(0, 0.3);
  for (int trial = 0; trial < 40; ++trial) {
    Polyline in;
    const int n = 3 + int(rng() % 200);
    double a = 0;
    Vec2 p{0, 0};
    for (int i = 0; i < n; ++i) {
      a += noise(rng);
      p = p + Vec2{std::cos(a), std::sin(a)} * (0.2 + std::fabs(noise(rng)));
      in.push_back(p);
    }
    for (double tol : {0.0, 0.05, 0.5, 3.0}) {
      SCOPED_TRACE(testing::Message() << "trial " << trial << " tol " << tol);
      const Polyline out = simplifyPolyline(in, tol);
      expectSpansWithin(in, out, tol, false);
      // A larger tolerance never needs more points on the same input here.
      if (tol >= 3.0) {
        EXPECT_LE(out.size(), simplifyPolyline(in, 0.5).size());
      }
    }
  }
}

TEST(SimplifyTest, PolylineKeepsTheSpanWalksPoints) {
  // The points the plain walk keeps with distToSegment as its distance, on wiggles at many scales,
  // with repeated points, with mirror-image bumps whose distances tie (the first must win), and
  // with points at infinity or not a number.
  std::mt19937 rng(5);
  std::normal_distribution<double> noise(0, 1);
  for (int trial = 0; trial < 60; ++trial) {
    const double scale = std::pow(10.0, double(trial % 9) * 40 - 160);  // 1e-160 .. 1e160
    Polyline in;
    const int n = 3 + int(rng() % 300);
    for (int i = 0; i < n; ++i) {
      const double y = trial % 4 == 0 ? std::fabs(std::sin(i * 0.3)) : noise(rng) * (trial % 3 == 0 ? 1e-6 : 0.2);
      in.push_back(Vec2{i * 0.1, y} * scale);
      if (trial % 5 == 0 && i % 7 == 0) in.push_back(in.back());
    }
    if (trial % 10 == 9) in[size_t(n) / 2].y = std::numeric_limits<double>::infinity();
    if (trial % 10 == 8) in[size_t(n) / 3].x = std::nan("");
    for (double tol : {0.0, 1e-7, 0.01, 0.3, 2.0}) {
      std::vector<char> keep(in.size(), 0);
      keep.front() = keep.back() = 1;
      markDouglasPeuckerSpan(
          0, in.size() - 1, tol * scale,
          [&](size_t a, size_t b, size_t k) { return distToSegment(in[a], in[b], in[k]); }, keep);
      Polyline want;
      for (size_t k = 0; k < in.size(); ++k) {
        if (keep[k]) want.push_back(in[k]);
      }
      const Polyline got = simplifyPolyline(in, tol * scale);
      ASSERT_EQ(got.size(), want.size()) << "trial " << trial << " tol " << tol;
      for (size_t k = 0; k < got.size(); ++k) {
        // Compared bit for bit; NaN coordinates compare through their representation.
        ASSERT_EQ(std::memcmp(&got[k], &want[k], sizeof(Vec2)), 0) << "trial " << trial << " tol " << tol << " point " << k;
      }
    }
  }
}

// The walk alone, over part of a polyline with a distance of the caller's: only points strictly
// inside the span are marked, and only those a chord misses by more than tol.
TEST(SimplifyTest, SpanMarkerStaysInsideItsSpan) {
  // Heights of a 1D profile; the distance is the vertical gap to the chord.
  const std::vector<double> z{5, 0, 0, 3, 0, 1, 0, 0, 9};
  auto gap = [&](size_t a, size_t b, size_t k) {
    const double t = double(k - a) / double(b - a);
    return std::fabs(z[k] - (z[a] + (z[b] - z[a]) * t));
  };
  struct Case {
    size_t first, last;
    double tol;
    std::vector<bool> want;
  };
  const Case cases[] = {
      {1, 7, 0.5, {0, 0, 1, 1, 1, 1, 0, 0, 0}},
      {1, 7, 1.0, {0, 0, 1, 1, 1, 0, 0, 0, 0}},  // point 5 lies exactly tol from its chord
      {1, 7, 3.0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {3, 3, -1.0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},  // an empty span marks nothing
      {4, 6, 0.1, {0, 0, 0, 0, 0, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<bool> keep(z.size(), false);
    markDouglasPeuckerSpan(c.first, c.last, c.tol, gap, keep);
    EXPECT_EQ(keep, c.want) << c.first << ".." << c.last << " tol " << c.tol;
  }
}

TEST(SimplifyTest, ClosedCases) {
  // A square with points on its sides, listed from a corner and from a side point.
  const Polyline fromCorner{{0, 0}, {5, 0}, {10, 0}, {10, 4}, {10, 10}, {3, 10}, {0, 10}, {0, 5}};
  const Polyline fromSide{{5, 0}, {10, 0}, {10, 4}, {10, 10}, {3, 10}, {0, 10}, {0, 5}, {0, 0}};
  const Polyline line{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  struct Case {
    const char* name;
    Polyline in;
    double tol;
    Polyline want;
  };
  const Case cases[] = {
      {"from a corner", fromCorner, 0.1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"from a side point", fromSide, 0.1, {{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
      {"triangle", {{0, 0}, {1, 0}, {0, 1}}, 5, {{0, 0}, {1, 0}, {0, 1}}},
      {"tol 0", fromCorner, 0, fromCorner},
      {"negative tol", fromCorner, -1, fromCorner},
      {"collapses to two points", line, 0.1, line},
      {"farthest point is the last",
       {{0, 0}, {1, 0}, {1, 1}, {5, 5}},
       0.01,
       {{0, 0}, {1, 0}, {1, 1}, {5, 5}}},
      {"all points equal", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, 0.1, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(simplifyClosed(c.in, c.tol), c.want);
  }
}

TEST(SimplifyTest, ClosedStaysWithinTolerance) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> jitter(-0.2, 0.2);
  for (int trial = 0; trial < 30; ++trial) {
    Polyline ring;
    const int n = 4 + int(rng() % 300);
    const double phase = double(rng() % 1000) / 1000.0;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * kPiSimplify * (i + phase) / n;
      const double r = 10 + 3 * std::sin(5 * a) + jitter(rng);
      ring.push_back({r * std::cos(a), r * std::sin(a)});
    }
    for (double tol : {0.01, 0.3, 2.0}) {
      SCOPED_TRACE(testing::Message() << "trial " << trial << " tol " << tol);
      const Polyline out = simplifyClosed(ring, tol);
      expectSpansWithin(ring, out, tol, true);
      // The point farthest from point 0 is kept.
      size_t far = 1;
      for (size_t k = 2; k < ring.size(); ++k) {
        if (distSq(ring[0], ring[k]) > distSq(ring[0], ring[far])) far = k;
      }
      EXPECT_NE(std::find(out.begin(), out.end(), ring[far]), out.end());
    }
  }
}

Polyline circlePoints(int n, double r, double stepDegrees, double noise = 0, unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> j(-noise, noise);
  Polyline pts;
  for (int i = 0; i < n; ++i) {
    const double a = i * stepDegrees * kPiSimplify / 180;
    pts.push_back({r * std::cos(a) + j(rng), r * std::sin(a) + j(rng)});
  }
  return pts;
}

std::vector<SegmentKind> kinds(const Path& p) {
  std::vector<SegmentKind> k;
  for (const PathVertex& v : p.verts) k.push_back(v.kind);
  return k;
}

TEST(FitArcsTest, CircleCases) {
  const Polyline twenty = circlePoints(20, 10, 18);
  {
    SCOPED_TRACE("20 points, tol 0.2");
    Path p = fitArcs(twenty, 0.2, false);
    ASSERT_EQ(p.verts.size(), 2u);
    EXPECT_FALSE(p.closed);
    EXPECT_EQ(p.verts[0].p, twenty[0]);
    EXPECT_EQ(p.verts[1].p, twenty[19]);
    EXPECT_EQ(p.verts[0].kind, SegmentKind::arc);
    EXPECT_NEAR(p.verts[0].bulge, std::tan(342.0 / 4 * kPiSimplify / 180), 1e-9);
  }
  {
    SCOPED_TRACE("20 points, tol 0.01: the chords' midpoints are 0.123 inside");
    Path p = fitArcs(twenty, 0.01, false);
    ASSERT_EQ(p.verts.size(), 20u);
    for (int i = 0; i < 19; ++i) EXPECT_EQ(p.verts[size_t(i)].kind, SegmentKind::line);
  }
  {
    SCOPED_TRACE("three points on a circle");
    Path p = fitArcs(circlePoints(3, 10, 22.5), 0.2, false);
    EXPECT_EQ(kinds(p), (std::vector<SegmentKind>{SegmentKind::line, SegmentKind::line, SegmentKind::line}));
  }
  {
    SCOPED_TRACE("four points at 22.5 degrees");
    Path p = fitArcs(circlePoints(4, 10, 22.5), 0.2, false);
    ASSERT_EQ(p.verts.size(), 2u);
    EXPECT_EQ(p.verts[0].kind, SegmentKind::arc);
    EXPECT_NEAR(p.verts[0].bulge, std::tan(67.5 / 4 * kPiSimplify / 180), 1e-12);
  }
  {
    SCOPED_TRACE("clockwise");
    Path p = fitArcs(circlePoints(6, 10, -20), 0.2, false);
    ASSERT_EQ(p.verts.size(), 2u);
    EXPECT_NEAR(p.verts[0].bulge, -std::tan(100.0 / 4 * kPiSimplify / 180), 1e-12);
  }
  {
    SCOPED_TRACE("closed ring: an arc all the way round would pass 2 pi - 0.01");
    Path p = fitArcs(twenty, 0.2, true);
    EXPECT_TRUE(p.closed);
    ASSERT_EQ(p.verts.size(), 2u);
    EXPECT_EQ(p.verts[0].kind, SegmentKind::arc);
    EXPECT_EQ(p.verts[1].p, twenty[19]);
    EXPECT_EQ(p.verts[1].kind, SegmentKind::line);
  }
}

TEST(FitArcsTest, StraightAndShortInputs) {
  struct Case {
    const char* name;
    Polyline in;
    bool closed;
    size_t verts;
  };
  const Case cases[] = {
      {"collinear", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, false, 5},
      {"zigzag", {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}}, false, 6},
      {"repeated points", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, false, 4},
      {"two points", {{0, 0}, {3, 0}}, false, 2},
      {"two points closed", {{0, 0}, {3, 0}}, true, 2},
      {"one point", {{1, 2}}, false, 1},
      {"empty closed", {}, true, 0},
      {"closed square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Path p = fitArcs(c.in, 0.1, c.closed);
    EXPECT_EQ(p.closed, c.closed);
    ASSERT_EQ(p.verts.size(), c.verts);
    for (size_t i = 0; i < p.verts.size(); ++i) {
      EXPECT_EQ(p.verts[i].p, c.in[i]);
      if (i + 1 < p.verts.size() || c.closed) {
        EXPECT_EQ(p.verts[i].kind, SegmentKind::line);
      }
    }
  }
}

// The smallest distance from p to the polyline.
double distToPolylineSimplify(const Polyline& pl, Vec2 p, bool closed) {
  double best = pl.empty() ? INFINITY : dist(pl[0], p);
  const size_t edges = closed ? pl.size() : pl.size() - 1;
  for (size_t i = 0; i < edges && pl.size() > 1; ++i) {
    best = std::min(best, distToSegment(pl[i], pl[(i + 1) % pl.size()], p));
  }
  return best;
}

TEST(FitArcsTest, RandomShapesStayWithinTolerance) {
  // Runs of noisy arcs of random radius and sweep joined by straight runs, open and closed.
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> u(0, 1);
  int arcsSeen = 0;
  for (int trial = 0; trial < 40; ++trial) {
    Polyline pts;
    Vec2 p{0, 0};
    double heading = 0;
    const int runs = 1 + int(rng() % 6);
    for (int r = 0; r < runs; ++r) {
      if (rng() % 2) {
        const double radius = 1 + 30 * u(rng), turn = (u(rng) - 0.5) * 5;
        const int m = 3 + int(rng() % 25);
        const Vec2 left{-std::sin(heading), std::cos(heading)};
        const Vec2 c = p + left * (turn > 0 ? radius : -radius);
        const double a0 = std::atan2(p.y - c.y, p.x - c.x);
        for (int i = 1; i <= m; ++i) {
          const double a = a0 + turn * i / m;
          pts.push_back(c + Vec2{std::cos(a), std::sin(a)} * radius + Vec2{u(rng), u(rng)} * 0.01);
        }
        p = pts.back();
        heading += turn;
      } else {
        const int m = 1 + int(rng() % 5);
        for (int i = 0; i < m; ++i) {
          heading += (u(rng) - 0.5) * 0.8;
          p = p + Vec2{std::cos(heading), std::sin(heading)} * (0.5 + 3 * u(rng));
          pts.push_back(p);
        }
      }
    }
    const bool closed = trial % 3 == 0;
    for (double tol : {0.02, 0.1}) {
      SCOPED_TRACE(testing::Message() << "trial " << trial << " tol " << tol << (closed ? " closed" : ""));
      const Path path = fitArcs(pts, tol, closed);
      // The vertices are input points, in order, beginning with the first; an arc skips at least
      // three chords and a line none.
      ASSERT_FALSE(path.verts.empty());
      size_t at = 0;
      for (size_t i = 0; i < path.verts.size(); ++i) {
        while (at < pts.size() && !(pts[at] == path.verts[i].p)) ++at;
        ASSERT_LT(at, pts.size()) << "vertex " << i << " is not a later input point";
      }
      const Polyline flat = flattenPath(path, 1e-4);
      for (size_t i = 0; i < pts.size(); ++i) {
        EXPECT_LE(distToPolylineSimplify(flat, pts[i], closed), tol + 1e-3) << "point " << i;
      }
      for (const PathVertex& v : path.verts) {
        if (v.kind == SegmentKind::arc) {
          ++arcsSeen;
          const double sweep = 4 * std::atan(v.bulge);
          EXPECT_LT(std::fabs(sweep), 2 * kPiSimplify - 0.01);
        }
      }
    }
  }
  EXPECT_GT(arcsSeen, 20);  // the shapes above must exercise arcs, not only lines
}

using Segments = std::vector<std::pair<Vec2, Vec2>>;

Polyline squareSimplify(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

TEST(HatchTest, Cases) {
  const Bounds none;
  Segments tenLines;
  for (int y = 0; y < 10; ++y) tenLines.push_back({{0, double(y)}, {10, double(y)}});
  {
    SCOPED_TRACE("square, angle 0: the bottom edge gives a line, the top none");
    EXPECT_EQ(hatchSegments({squareSimplify(0, 0, 10, 10)}, 1, 0, 0, 0, none, 4000), tenLines);
  }
  {
    SCOPED_TRACE("clockwise ring gives the same lines");
    Polyline cw = squareSimplify(0, 0, 10, 10);
    std::reverse(cw.begin(), cw.end());
    EXPECT_EQ(hatchSegments({cw}, 1, 0, 0, 0, none, 4000), tenLines);
  }
  {
    SCOPED_TRACE("maxLines 1");
    EXPECT_EQ(hatchSegments({squareSimplify(0, 0, 10, 10)}, 1, 0, 0, 0, none, 1),
              Segments(tenLines.begin(), tenLines.begin() + 1));
    EXPECT_TRUE(hatchSegments({squareSimplify(0, 0, 10, 10)}, 1, 0, 0, 0, none, 0).empty());
  }
  {
    SCOPED_TRACE("hole");
    Polyline hole = squareSimplify(3, 3, 7, 7);
    std::reverse(hole.begin(), hole.end());
    Segments got = hatchSegments({squareSimplify(0, 0, 10, 10), hole}, 1, 0, 0, 0, none, 4000);
    EXPECT_EQ(got.size(), 14u);
    for (int y = 3; y <= 6; ++y) {
      EXPECT_NE(std::find(got.begin(), got.end(), std::pair<Vec2, Vec2>{{0, double(y)}, {3, double(y)}}),
                got.end());
      EXPECT_NE(std::find(got.begin(), got.end(), std::pair<Vec2, Vec2>{{7, double(y)}, {10, double(y)}}),
                got.end());
    }
  }
  {
    SCOPED_TRACE("origin shifts the lines");
    Segments got = hatchSegments({squareSimplify(0, 0, 10, 10)}, 2, 0, 5, 0.5, none, 4000);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], (std::pair<Vec2, Vec2>{{0, 0.5}, {10, 0.5}}));
  }
  {
    SCOPED_TRACE("clip narrows the band");
    Bounds clip{-100, 2.5, 100, 4.5};
    Segments got = hatchSegments({squareSimplify(0, 0, 10, 10)}, 1, 0, 0, 0, clip, 4000);
    EXPECT_EQ(got, Segments(tenLines.begin() + 3, tenLines.begin() + 5));
    EXPECT_TRUE(hatchSegments({squareSimplify(0, 0, 10, 10)}, 1, 0, 0, 0, Bounds{0, 20, 10, 30}, 4000).empty());
  }
  {
    SCOPED_TRACE("degenerate input");
    EXPECT_TRUE(hatchSegments({}, 1, 0, 0, 0, none, 4000).empty());
    EXPECT_TRUE(hatchSegments({{}, {}}, 1, 0, 0, 0, none, 4000).empty());
    EXPECT_TRUE(hatchSegments({squareSimplify(0, 0, 10, 10)}, 0, 0, 0, 0, none, 4000).empty());
    EXPECT_TRUE(hatchSegments({squareSimplify(0, 0, 10, 10)}, -1, 0, 0, 0, none, 4000).empty());
    EXPECT_TRUE(hatchSegments({{{0, 0}, {10, 0}}}, 1, 0, 0, 0, none, 4000).empty());
    EXPECT_TRUE(hatchSegments({squareSimplify(0, 0, 10, 10)}, NAN, 0, 0, 0, none, 4000).empty());
  }
}

TEST(HatchTest, RandomRegionsLinesLieInside) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> u(0, 1);
  for (int trial = 0; trial < 30; ++trial) {
    // Star-shaped rings, some overlapping, some nested: the lines follow the even-odd rule.
    Polygons polys;
    const int rings = 1 + int(rng() % 3);
    for (int r = 0; r < rings; ++r) {
      const Vec2 c{20 * u(rng), 20 * u(rng)};
      const int n = 3 + int(rng() % 12);
      Polyline ring;
      for (int i = 0; i < n; ++i) {
        const double a = 2 * kPiSimplify * (i + 0.8 * u(rng)) / n, rad = 2 + 10 * u(rng);
        ring.push_back(c + Vec2{std::cos(a), std::sin(a)} * rad);
      }
      polys.push_back(ring);
    }
    const double spacing = 0.3 + 2 * u(rng), angle = 2 * kPiSimplify * u(rng);
    const Vec2 o{10 * u(rng), 10 * u(rng)};
    const Vec2 w{-std::sin(angle), std::cos(angle)};
    const Segments segs = hatchSegments(polys, spacing, angle, o.x, o.y, Bounds{}, 4000);
    EXPECT_FALSE(segs.empty());
    double covered = 0;
    for (const auto& [a, b] : segs) {
      const double d = dot(a - o, w);
      EXPECT_NEAR(d / spacing, std::round(d / spacing), 1e-6) << "segment off the line grid";
      EXPECT_NEAR(dot(b - o, w), d, 1e-9);
      for (double f = 0.05; f < 1; f += 0.1) {
        const Vec2 p = lerp(a, b, f);
        EXPECT_EQ(std::abs(windingNumberAll(polys, p.x, p.y)) % 2, 1)
            << "trial " << trial << " point " << p.x << "," << p.y;
      }
      covered += dist(a, b);
    }
    // Even-odd area seen by the lines: their total length times the spacing is close to it.
    double area = 0;
    const Bounds b = polygonsBounds(polys);
    const int grid = 200;
    for (int i = 0; i < grid; ++i) {
      for (int j = 0; j < grid; ++j) {
        const double x = b.minX + (b.maxX - b.minX) * (i + 0.5) / grid,
                     y = b.minY + (b.maxY - b.minY) * (j + 0.5) / grid;
        if (windingNumberAll(polys, x, y) % 2 != 0) area += 1;
      }
    }
    area *= (b.maxX - b.minX) * (b.maxY - b.minY) / (grid * grid);
    EXPECT_NEAR(covered * spacing, area, 0.1 * area + 4 * spacing * (b.maxX - b.minX + b.maxY - b.minY))
        << "trial " << trial;
  }
}

}  // namespace
}  // namespace mirsel
