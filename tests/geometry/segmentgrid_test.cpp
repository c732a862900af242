#include "geometry/segmentgrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "base/errors.h"
#include "geometry/path.h"
#include "geometry/polyline.h"

namespace mirsel {
namespace {

constexpr double kInfSegmentgrid = std::numeric_limits<double>::infinity();
constexpr double kPiSegmentgrid = std::numbers::pi;

TEST(SegmentGridTest, BuildsEdgesAndCells) {
  const SegmentGrid g = newSegmentGrid({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, 1);
  ASSERT_EQ(g.starts.size(), 4u);
  ASSERT_EQ(g.ends.size(), 4u);
  EXPECT_EQ(segmentAt(g, 0), (std::pair<Vec2, Vec2>{{0, 0}, {10, 0}}));
  EXPECT_EQ(segmentAt(g, 3), (std::pair<Vec2, Vec2>{{0, 10}, {0, 0}}));  // the closing edge
  EXPECT_THROW(segmentAt(g, 4), IndexError);
  EXPECT_THROW(segmentAt(g, -1), IndexError);
  EXPECT_EQ(g.cellSize, 1);
  EXPECT_EQ(g.originX, -1);
  EXPECT_EQ(g.originY, -1);
  EXPECT_EQ(g.cols, 13);
  EXPECT_EQ(g.rows, 13);
  ASSERT_EQ(g.cells.size(), 169u);
  // Edge 0 lies along row 1 (y = 0) from column 1 to 11; edge 3 along column 1.
  EXPECT_EQ(g.cells[1 * 13 + 1], (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(g.cells[1 * 13 + 6], (std::vector<int32_t>{0}));
  EXPECT_EQ(g.cells[6 * 13 + 6], (std::vector<int32_t>{}));
  EXPECT_EQ(g.cells[11 * 13 + 11], (std::vector<int32_t>{1, 2}));

  struct Case {
    const char* name;
    Polygons polys;
    double radius;
    double cellSize;
    int32_t cols, rows;
    size_t edges;
  };
  const Case cases[] = {
      {"cells follow a large radius", {{{0, 0}, {256, 0}, {256, 100}}}, 10, 10, 28, 13, 3},
      {"never below 1/256 of the extent", {{{0, 0}, {512, 0}, {512, 100}}}, 0.1, 2, 259, 53, 3},
      {"empty polygons", {}, 0, 1e-6, 3, 3, 0},
      {"empty polygons, radius 2", {}, 2, 2, 3, 3, 0},
      {"empty rings", {{}, {}}, 0.5, 0.5, 3, 3, 0},
      {"one point", {{{4, 5}}}, 0, 1e-6, 3, 3, 1},
      {"NaN radius counts as 0", {{{0, 0}, {1, 1}}}, NAN, 1.0 / 256, 259, 259, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SegmentGrid h = newSegmentGrid(c.polys, c.radius);
    EXPECT_EQ(h.cellSize, c.cellSize);
    EXPECT_EQ(h.cols, c.cols);
    EXPECT_EQ(h.rows, c.rows);
    EXPECT_EQ(h.cells.size(), size_t(c.cols) * size_t(c.rows));
    EXPECT_EQ(h.starts.size(), c.edges);
  }
}

TEST(SegmentGridTest, EmptyGridFindsNothing) {
  const SegmentGrid g = newSegmentGrid({}, 1);
  EXPECT_EQ(nearestDistance(g, 0, 0, 100), kInfSegmentgrid);
  EXPECT_EQ(nearestSegmentWithin(g, 0, 0, 100).index, -1);
  EXPECT_EQ(nearestSegmentWithin(g, 0, 0, 100).dist, kInfSegmentgrid);
  EXPECT_EQ(nearestSegment(g, 5, 5).index, -1);
  EXPECT_THROW(segmentAt(g, 0), IndexError);
}

TEST(SegmentGridTest, InconsistentGridRaisesInsteadOfReadingOutside) {
  const SegmentGrid good = newSegmentGrid({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, 1);
  SegmentGrid fewerCells = good;
  fewerCells.cells.pop_back();
  EXPECT_THROW(nearestDistance(fewerCells, 5, 5, 3), IndexError);
  SegmentGrid badEdge = good;
  badEdge.cells[1 * 13 + 1].push_back(4);
  EXPECT_THROW(nearestSegmentWithin(badEdge, 0, 0, 1), IndexError);
  SegmentGrid fewerEnds = good;
  fewerEnds.ends.pop_back();
  EXPECT_THROW(nearestSegment(fewerEnds, 0, 0), IndexError);
  EXPECT_THROW(segmentAt(fewerEnds, 3), IndexError);
}

TEST(SegmentGridTest, RadiusBoundIsStrict) {
  const SegmentGrid g = newSegmentGrid({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, 1);
  EXPECT_EQ(nearestDistance(g, 5, 3, 3), kInfSegmentgrid);
  EXPECT_EQ(nearestSegmentWithin(g, 5, 3, 3).index, -1);
  EXPECT_EQ(nearestDistance(g, 5, 3, 3.0000001), 3);
  EXPECT_EQ(nearestSegmentWithin(g, 5, 3, 3.0000001).index, 0);
  EXPECT_EQ(nearestDistance(g, 5, 3, -1), kInfSegmentgrid);
}

TEST(SegmentGridTest, TiesGoToLowerRowThenColumnThenFirstAdded) {
  struct Case {
    const char* name;
    Polygons polys;
    int32_t want;
  };
  const Case cases[] = {
      // Two-point rings give two edges each, over the same points: the first added wins in a cell.
      {"lower row beats earlier edge", {{{2, 7}, {8, 7}}, {{2, 3}, {8, 3}}}, 2},
      {"lower column beats earlier edge", {{{7, 2}, {7, 8}}, {{3, 2}, {3, 8}}}, 2},
      {"same cell: first added", {{{2, 3}, {8, 3}}, {{2, 7}, {8, 7}}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SegmentGrid g = newSegmentGrid(c.polys, 1);
    EXPECT_EQ(nearestSegmentWithin(g, 5, 5, 3).index, c.want);
    EXPECT_EQ(nearestSegmentWithin(g, 5, 5, 3).dist, 2);
    EXPECT_EQ(nearestSegment(g, 5, 5).index, c.want);
  }
}

TEST(SegmentGridTest, NearestSegmentSearchesOutToTwiceTheGrid) {
  // Square 0..10, radius 1: cell 1, 13 x 13 cells, radii tried 2, 4, 8, 16 (32 > 2 * 13 + 1).
  const SegmentGrid g = newSegmentGrid({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, 1);
  SegmentHit near = nearestSegment(g, 25.9, 5);
  EXPECT_EQ(near.index, 1);
  EXPECT_NEAR(near.dist, 15.9, 1e-12);
  EXPECT_EQ(nearestSegment(g, 26.5, 5).index, -1);
  EXPECT_EQ(nearestSegment(g, 26.5, 5).dist, kInfSegmentgrid);
  EXPECT_EQ(nearestSegment(g, -1e300, 5).index, -1);
  EXPECT_EQ(nearestSegment(g, NAN, 5).index, -1);
  // A query inside the square still finds the nearest side.
  EXPECT_EQ(nearestSegment(g, 5, 9).index, 2);
}

// The exact nearest edge by trying all of them, first of equal distances.
SegmentHit bruteNearest(const Polygons& polys, Vec2 p) {
  SegmentHit best;
  double bestSq = kInfSegmentgrid;
  int32_t k = 0;
  for (const Polyline& ring : polys) {
    for (size_t i = 0; i < ring.size(); ++i, ++k) {
      const double d = distSq(p, closestOnSegment(ring[i], ring[(i + 1) % ring.size()], p).point);
      if (d < bestSq) {
        bestSq = d;
        best.index = k;
      }
    }
  }
  if (best.index >= 0) best.dist = std::sqrt(bestSq);
  return best;
}

TEST(SegmentGridTest, MatchesBruteForceOnRandomRings) {
  std::mt19937 rng(4242);
  std::uniform_real_distribution<double> u(0, 1);
  for (int trial = 0; trial < 30; ++trial) {
    Polygons polys;
    const int rings = 1 + int(rng() % 8);
    const double scale = std::pow(10.0, double(int(rng() % 5)) - 2);  // 0.01 .. 100
    for (int r = 0; r < rings; ++r) {
      const Vec2 c{100 * u(rng) * scale, 60 * u(rng) * scale};
      const int n = 1 + int(rng() % 40);
      Polyline ring;
      for (int i = 0; i < n; ++i) {
        const double a = 2 * kPiSegmentgrid * (i + u(rng)) / n;
        ring.push_back(c + Vec2{std::cos(a), std::sin(a)} * (1 + 20 * u(rng)) * scale);
      }
      polys.push_back(ring);
    }
    const double radius = (trial % 3 == 0 ? 0.0 : 5 * u(rng)) * scale;
    const SegmentGrid g = newSegmentGrid(polys, radius);
    for (int q = 0; q < 200; ++q) {
      // Most queries near the rings, some far outside.
      const double spread = q % 10 == 0 ? 400 : 130;
      const Vec2 p{(spread * u(rng) - (spread - 100) / 2) * scale,
                   (spread * u(rng) - (spread - 60) / 2) * scale};
      const SegmentHit want = bruteNearest(polys, p);
      SCOPED_TRACE(testing::Message() << "trial " << trial << " query " << p.x << "," << p.y);
      const SegmentHit any = nearestSegment(g, p.x, p.y);
      const double reach = 2.0 * std::max(g.cols, g.rows) * g.cellSize + 1;
      // Edges meeting at a vertex tie whenever that vertex is nearest, so the index is checked by
      // measuring its edge; the order among ties has its own test.
      auto edgeDist = [&](int32_t k) {
        return std::sqrt(distSq(p, closestOnSegment(g.starts[size_t(k)], g.ends[size_t(k)], p).point));
      };
      if (want.dist < reach / 2) {  // surely within the largest radius tried
        EXPECT_EQ(any.dist, want.dist);
        ASSERT_GE(any.index, 0);
        EXPECT_EQ(edgeDist(any.index), want.dist);
      } else if (any.index >= 0) {
        EXPECT_EQ(any.dist, want.dist);
      }
      for (double r : {radius, 0.5 * scale, 7.0 * scale}) {
        const SegmentHit within = nearestSegmentWithin(g, p.x, p.y, r);
        if (want.dist < r) {
          EXPECT_EQ(within.dist, want.dist);
          ASSERT_GE(within.index, 0);
          EXPECT_EQ(edgeDist(within.index), want.dist);
          EXPECT_EQ(nearestDistance(g, p.x, p.y, r), want.dist);
        } else {
          EXPECT_EQ(within.index, -1);
          EXPECT_EQ(nearestDistance(g, p.x, p.y, r), kInfSegmentgrid);
        }
      }
    }
  }
}

TEST(SegmentGridTest, DistanceWithinMatchesNearestDistance) {
  // Bands around each query's own nearest distance, their bounds on it and one step beside it:
  // the answer must be that of nearestDistance, which measures every edge in the cells.
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> u(0, 1);
  for (int trial = 0; trial < 20; ++trial) {
    const double scale = std::pow(10.0, double(trial % 5) - 2);
    Polygons polys;
    for (int r = 0; r < 1 + trial % 4; ++r) {
      const Vec2 c{30 * u(rng) * scale, 30 * u(rng) * scale};
      Polyline ring;
      const int n = 3 + int(rng() % 60);
      for (int i = 0; i < n; ++i) {
        const double a = 2 * kPiSegmentgrid * i / n;
        ring.push_back(c + Vec2{std::cos(a), std::sin(a)} * (4 + 3 * u(rng)) * scale);
      }
      polys.push_back(ring);
    }
    const SegmentGrid g = newSegmentGrid(polys, 1.5 * scale);
    for (int q = 0; q < 300; ++q) {
      Vec2 p{(45 * u(rng) - 7) * scale, (45 * u(rng) - 7) * scale};
      if (q % 3 == 0) p = polys[0][size_t(q) % polys[0].size()];  // on a vertex: distance 0
      const double d = nearestDistance(g, p.x, p.y, kInfSegmentgrid);
      const double up = std::nextafter(d, kInfSegmentgrid), down = std::nextafter(d, -kInfSegmentgrid);
      const double bands[][2] = {{0, 1.5 * scale},  {d, 2 * scale},      {up, 2 * scale},
                                 {down, d},         {0.5 * d, down},     {0.9 * d, 1.1 * d},
                                 {0.2 * scale, d},  {0, 0.3 * scale},    {d - 1e-3 * scale, d + 1e-3 * scale},
                                 {-1, kInfSegmentgrid}};
      for (const auto& band : bands) {
        const double lo = band[0], hi = band[1];
        const double want = nearestDistance(g, p.x, p.y, hi);
        EXPECT_EQ(nearestDistanceWithin(g, p.x, p.y, lo, hi), !(want < lo || want > hi))
            << "trial " << trial << " query " << q << " band " << lo << " .. " << hi << " nearest " << d;
      }
    }
  }
  EXPECT_FALSE(nearestDistanceWithin(SegmentGrid{}, 0, 0, 0, 5));
  EXPECT_TRUE(nearestDistanceWithin(SegmentGrid{}, 0, 0, 0, kInfSegmentgrid));
}

// A dense sampling of a curve: the nearest sample's distance.
template <class Curve>
double sampledDistance(Curve at, Vec2 q, int samples = 4000) {
  double best = kInfSegmentgrid;
  for (int k = 0; k <= samples; ++k) best = std::min(best, dist(at(double(k) / samples), q));
  return best;
}

TEST(ClosestOnPathTest, ArcsAgainstDenseSampling) {
  std::mt19937 rng(8);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int trial = 0; trial < 40; ++trial) {
    const Vec2 p0{10 * u(rng), 10 * u(rng)}, p1{10 * u(rng), 10 * u(rng)};
    const double bulge = 3 * u(rng);
    Path path = newPath(false);
    moveTo(path, p0.x, p0.y);
    arcTo(path, p1.x, p1.y, bulge);
    const ArcGeom arc = arcFromBulge(p0, p1, bulge);
    auto curve = [&](double t) { return arcPointAt(arc, t); };
    for (int q = 0; q < 15; ++q) {
      const Vec2 at{20 * u(rng), 20 * u(rng)};
      const PathHit hit = closestOnPath(path, at.x, at.y, 0.01);
      SCOPED_TRACE(testing::Message()
                   << "trial " << trial << " bulge " << bulge << " query " << at.x << "," << at.y);
      ASSERT_EQ(hit.segment, 0);
      ASSERT_GE(hit.t, 0);
      ASSERT_LE(hit.t, 1);
      const double sampled = sampledDistance(curve, at);
      EXPECT_NEAR(hit.dist, sampled, 2e-3 * (1 + arc.radius));
      EXPECT_LE(hit.dist, sampled + 1e-9);
      EXPECT_NEAR(hit.dist, dist(hit.point, at), 1e-12);
      if (hit.t == 0) {
        EXPECT_EQ(hit.point, p0);
      } else if (hit.t == 1) {
        EXPECT_EQ(hit.point, p1);
      } else {
        const Vec2 onArc = arcPointAt(arc, hit.t);
        EXPECT_NEAR(onArc.x, hit.point.x, 1e-9);
        EXPECT_NEAR(onArc.y, hit.point.y, 1e-9);
      }
    }
  }
}

TEST(ClosestOnPathTest, Cases) {
  const double q8 = std::tan(kPiSegmentgrid / 8);
  Path quarter = newPath(false);  // counter-clockwise from (10, 0) to (0, 10) about the origin
  moveTo(quarter, 10, 0);
  arcTo(quarter, 0, 10, q8);
  Path cwQuarter = newPath(false);  // clockwise from (10, 0) to (0, 10) about (10, 10)
  moveTo(cwQuarter, 10, 0);
  arcTo(cwQuarter, 0, 10, -q8);
  Path triangle = pathFromPoints({{0, 0}, {10, 0}, {0, 10}}, true);
  Path flatArc = newPath(false);
  moveTo(flatArc, 0, 0);
  arcTo(flatArc, 10, 0, 1e-13);
  flatArc.verts[0].kind = SegmentKind::arc;  // a stored arc too flat to have a circle
  flatArc.verts[0].bulge = 1e-13;
  Path corner = pathFromPoints({{0, 0}, {10, 0}, {10, 10}}, false);
  const double s = std::sqrt(0.5);
  struct Case {
    const char* name;
    const Path* path;
    Vec2 query;
    Vec2 point;
    int32_t segment;
    double t;
  };
  const Case cases[] = {
      {"mid arc", &quarter, {20 * s, 20 * s}, {10 * s, 10 * s}, 0, 0.5},
      {"beyond the arc's end", &quarter, {-5, 20}, {0, 10}, 0, 1},
      {"before the arc's start", &quarter, {20, -5}, {10, 0}, 0, 0},
      {"clockwise mid arc", &cwQuarter, {10 - 4 * s, 10 - 4 * s}, {10 - 10 * s, 10 - 10 * s}, 0, 0.5},
      {"closing edge", &triangle, {-1, 5}, {0, 5}, 2, 0.5},
      {"first of equal candidates", &corner, {11, -1}, {10, 0}, 0, 1},
      {"flat arc is a line", &flatArc, {4, 3}, {4, 0}, 0, 0.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PathHit hit = closestOnPath(*c.path, c.query.x, c.query.y, 0.01);
    EXPECT_NEAR(hit.point.x, c.point.x, 1e-9);
    EXPECT_NEAR(hit.point.y, c.point.y, 1e-9);
    EXPECT_EQ(hit.segment, c.segment);
    EXPECT_NEAR(hit.t, c.t, 1e-12);
    EXPECT_NEAR(hit.dist, dist(c.point, c.query), 1e-9);
  }
  for (const Path& p : {newPath(false), pathFromPoints({{3, 3}}, false), pathFromPoints({{3, 3}}, true)}) {
    const PathHit none = closestOnPath(p, 1, 1, 0.01);
    EXPECT_EQ(none.dist, kInfSegmentgrid);
    EXPECT_EQ(none.segment, 0);
  }
}

TEST(ClosestOnPathTest, BezierParameterCountsFlatteningPieces) {
  Path path = newPath(false);
  moveTo(path, 0, 0);
  cubicTo(path, 0, 10, 10, 10, 10, 0);
  Polyline flat;
  flattenCubic({0, 0}, {0, 10}, {10, 10}, {10, 0}, 0.05, flat, true);
  const double pieces = double(flat.size() - 1);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-5, 15);
  for (int q = 0; q < 100; ++q) {
    const Vec2 at{u(rng), u(rng)};
    const PathHit hit = closestOnPath(path, at.x, at.y, 0.05);
    SCOPED_TRACE(testing::Message() << "query " << at.x << "," << at.y);
    // The point sits on piece floor(t * pieces) of the flattening, at the fraction the rest gives.
    const double along = hit.t * pieces;
    const size_t k = std::min(size_t(along), flat.size() - 2);
    const Vec2 onPiece = lerp(flat[k], flat[k + 1], along - double(k));
    EXPECT_NEAR(onPiece.x, hit.point.x, 1e-9);
    EXPECT_NEAR(onPiece.y, hit.point.y, 1e-9);
    const auto curve = [](double t) { return cubicPoint({0, 0}, {0, 10}, {10, 10}, {10, 0}, t); };
    EXPECT_NEAR(hit.dist, sampledDistance(curve, at), 0.05 + 1e-3);
  }
}

TEST(BoxTouchTest, Segments) {
  const Bounds box{0, 0, 10, 5};
  struct Case {
    const char* name;
    Vec2 p0, p1;
    bool want;
  };
  const Case cases[] = {
      {"on the left border", {0, -3}, {0, 8}, true},
      {"just left of it", {-1e-12, -3}, {-1e-12, 8}, false},
      {"through, no end inside", {-5, 2}, {15, 3}, true},
      {"through, reversed", {15, 3}, {-5, 2}, true},
      {"wholly inside", {1, 1}, {2, 2}, true},
      {"touches a corner", {-1, 6}, {1, 4}, true},
      {"misses a corner", {-1, 5.5}, {0.5, 7}, false},
      {"past the end of the segment", {-5, 2}, {-1, 2}, false},
      {"point inside", {3, 3}, {3, 3}, true},
      {"point outside", {3, 6}, {3, 6}, false},
      {"along the top border", {-5, 5}, {15, 5}, true},
      {"above, horizontal", {-5, 5.1}, {15, 5.1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(segmentTouchesBox(c.p0, c.p1, box), c.want);
  }
  EXPECT_FALSE(segmentTouchesBox({-5, 2}, {15, 3}, Bounds{}));
  EXPECT_FALSE(segmentTouchesBox({1, 1}, {2, 2}, Bounds{3, 0, 2, 5}));
}

TEST(BoxTouchTest, Paths) {
  const Path circle = circlePath(0, 0, 10);
  const Path uOpen = pathFromPoints({{0, 10}, {0, 0}, {10, 0}, {10, 10}}, false);
  const Path uClosed = pathFromPoints({{0, 10}, {0, 0}, {10, 0}, {10, 10}}, true);
  struct Case {
    const char* name;
    const Path* path;
    Bounds box;
    bool want;
  };
  const Path one = pathFromPoints({{3, 3}}, false);
  const Path empty = newPath(true);
  const Case cases[] = {
      {"small box inside the circle", &circle, {-2, -2, 2, 2}, false},
      {"box holding the whole circle", &circle, {-10, -10, 10, 10}, true},
      {"box across the outline", &circle, {9, -1, 12, 1}, true},
      {"box between arc and its box corner", &circle, {8, 8, 9, 9}, false},
      {"box beside the circle", &circle, {11, -1, 12, 1}, false},
      {"open path misses by its gap", &uOpen, {4, 9, 6, 11}, false},
      {"closed path's closing edge", &uClosed, {4, 9, 6, 11}, true},
      {"single point inside", &one, {0, 0, 5, 5}, true},
      {"single point outside", &one, {4, 4, 5, 5}, false},
      {"empty path", &empty, {-100, -100, 100, 100}, false},
      {"empty box", &circle, Bounds{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pathTouchesBox(*c.path, c.box, 0.01), c.want);
  }
}

}  // namespace
}  // namespace mirsel
