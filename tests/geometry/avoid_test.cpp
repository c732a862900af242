#include "geometry/avoid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "geometry/boolean.h"
#include "geometry/polyline.h"
#include "ringcheck.h"

namespace mirsel {
namespace {

using geometrytest::rect;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = std::numbers::pi;

Region regionOf(const Polygons& polys) {
  Region r;
  r.polys = unionPolygons(polys, FillRule::nonZero, 10000);
  r.bounds = polygonsBounds(r.polys);
  return r;
}

AvoidShape shape(Polyline ring, double clearance, uint8_t kind) {
  return {{std::move(ring)}, clearance, kind};
}

double routeLength(Vec2 a, const std::vector<Vec2>& corners, Vec2 b) {
  double len = 0;
  Vec2 p = a;
  for (Vec2 c : corners) {
    len += dist(p, c);
    p = c;
  }
  return len + dist(p, b);
}

bool isRegionVertex(const Region& r, Vec2 p) {
  for (const Polyline& ring : r.polys)
    for (Vec2 q : ring)
      if (q == p) return true;
  return false;
}

// ---- Regions ----

TEST(AvoidRegion, NothingOfTheKindGivesAnEmptyRegion) {
  struct Case {
    const char* name;
    std::vector<AvoidShape> shapes;
  };
  const Case cases[] = {
      {"no shapes", {}},
      {"only pass-over shapes", {shape(rect(0, 0, 10, 10), 1, kAvoidPassOver)}},
      {"shapes without rings", {AvoidShape{{}, 1, kAvoidNeverEnter}}},
  };
  for (const Case& c : cases) {
    Region r = avoidRegion(c.shapes, 3, kAvoidNeverEnter);
    EXPECT_TRUE(r.polys.empty()) << c.name;
    EXPECT_TRUE(isEmpty(r.bounds)) << c.name;
  }
  EXPECT_TRUE(avoidRegionsEmpty(buildAvoidRegions({AvoidShape{{}, 1, kAvoidPassOver}}, 1)));
  EXPECT_FALSE(avoidRegionsEmpty(buildAvoidRegions({shape(rect(0, 0, 1, 1), 0, kAvoidPassOver)}, 1)));
}

TEST(AvoidRegion, GrowsByClearanceRadiusAndMargin) {
  struct Case {
    double clearance, radius, grow;
  };
  const Case cases[] = {
      {1, 3, 4.02},
      {-5, 0, 0.02},                                        // a negative clearance counts as 0
      {0, -2, 0.02},                                        // so does a negative radius
      {2, std::numeric_limits<double>::quiet_NaN(), 2.02},  // and a radius that is not a number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clearance);
    Region r =
        avoidRegion({shape(rect(0, 0, 10, 10), c.clearance, kAvoidNeverEnter)}, c.radius, kAvoidNeverEnter);
    ASSERT_EQ(r.polys.size(), 1u);
    EXPECT_TRUE(isCcw(r.polys[0]));
    EXPECT_NEAR(r.bounds.minX, -c.grow, 1e-4);
    EXPECT_NEAR(r.bounds.maxY, 10 + c.grow, 1e-4);
    // Straight edges at the grown distance, rounded corners: the point diagonally off the drawn
    // corner by the grown distance is on the edge, the box's corner is outside.
    EXPECT_LT(distanceToRegionEdge(r, 5, -c.grow), 1e-4);
    EXPECT_LT(distanceToRegionEdge(r, -c.grow / std::sqrt(2), -c.grow / std::sqrt(2)), 0.011);
    EXPECT_FALSE(insideRegion(r, -c.grow + 0.001, -c.grow + 0.001));
    EXPECT_TRUE(insideRegion(r, 5, -c.grow + 0.001));
  }
}

TEST(AvoidRegion, KindsStayApartAndOverlapsMerge) {
  std::vector<AvoidShape> shapes = {shape(rect(0, 0, 10, 10), 0, kAvoidNeverEnter),
                                    shape(rect(5, 5, 15, 15), 0, kAvoidNeverEnter),
                                    shape(rect(50, 0, 60, 10), 0, kAvoidPassOver)};
  AvoidRegions a = buildAvoidRegions(shapes, 1);
  ASSERT_EQ(a.blocked.region.polys.size(), 1u);
  EXPECT_NEAR(a.blocked.region.bounds.maxX, 16.02, 1e-4);
  EXPECT_FALSE(a.blocked.built);
  ASSERT_EQ(a.passOver.polys.size(), 1u);
  EXPECT_NEAR(a.passOver.bounds.minX, 48.98, 1e-4);
  EXPECT_FALSE(insideRegion(a.blocked.region, 55, 5));
  EXPECT_FALSE(insideRegion(a.passOver, 5, 5));
}

// ---- Tests on a region ----

TEST(AvoidRegion, InsideMeansMoreThanTheBandFromTheEdge) {
  Region r = regionOf({rect(0, 0, 10, 10)});
  struct Case {
    double x, y;
    bool inside;
  };
  const Case cases[] = {
      {5, 5, true},       {0, 5, false},   {0.000005, 5, false}, {0.001, 5, true},
      {-0.001, 5, false}, {10, 10, false}, {20, 5, false},       {5, 9.999995, false},
  };
  for (const Case& c : cases) EXPECT_EQ(insideRegion(r, c.x, c.y), c.inside) << c.x << " " << c.y;
  EXPECT_EQ(distanceToRegionEdge(Region{}, 1, 1), kInf);
  EXPECT_DOUBLE_EQ(distanceToRegionEdge(r, 3, 4), 3);
}

TEST(AvoidRegion, ClassifySegment) {
  // A square with a square hole.
  Region r = regionOf({rect(0, 0, 10, 10), geometrytest::reversed(rect(4, 4, 6, 6))});
  struct Case {
    const char* name;
    Vec2 a, b;
    std::vector<SegmentSpan> spans;
  };
  const Case cases[] = {
      {"along an edge", {-5, 0}, {15, 0}, {{0, 1, false}}},
      {"through", {-5, 2}, {15, 2}, {{0, 0.25, false}, {0.25, 0.75, true}, {0.75, 1, false}}},
      {"through the hole",
       {-10, 5},
       {10, 5},
       {{0, 0.5, false}, {0.5, 0.7, true}, {0.7, 0.8, false}, {0.8, 1, true}}},
      {"from inside out", {5, 2}, {5, -8}, {{0, 0.2, true}, {0.2, 1, false}}},
      {"a point inside", {2, 2}, {2, 2}, {{0, 1, true}}},
      {"a point on the edge", {0, 2}, {0, 2}, {{0, 1, false}}},
      {"a point in the hole", {5, 5}, {5, 5}, {{0, 1, false}}},
      {"box misses the bounds", {20, -50}, {30, 50}, {{0, 1, false}}},
      {"corner to corner along the hole's edges", {4, 4}, {6, 4}, {{0, 1, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SegmentSpan> got = classifySegment(r, c.a, c.b);
    ASSERT_EQ(got.size(), c.spans.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].t0, c.spans[i].t0, 1e-12);
      EXPECT_NEAR(got[i].t1, c.spans[i].t1, 1e-12);
      EXPECT_EQ(got[i].inside, c.spans[i].inside);
    }
    bool enters = std::any_of(c.spans.begin(), c.spans.end(), [](const SegmentSpan& s) { return s.inside; });
    EXPECT_EQ(segmentEntersRegion(r, c.a, c.b), enters);
  }
  // Crossings at a corner are reported once per edge; they stay in the list, sorted.
  std::vector<double> ts = crossingParams(r, {-5, -5}, {15, 15});
  EXPECT_TRUE(std::is_sorted(ts.begin(), ts.end()));
  EXPECT_EQ(ts.front(), 0);
  EXPECT_EQ(ts.back(), 1);
  EXPECT_EQ(ts.size(), 2u + 8u);  // each of the four corners met by its two edges
  EXPECT_EQ(crossingParams(r, {3, 3}, {3, 3}), (std::vector<double>{0, 1}));
}

TEST(AvoidRegion, RunningAlongAnEdgePastAReflexCornerEnters) {
  // Along the lower edge from (0, 0), passing the reflex corner (10, 0) 0.000005 mm inside it,
  // and on through the wide part of the area: no edge is crossed on the way in, yet the far half
  // runs 5 mm deep.
  Region r = regionOf({{{0, 0}, {10, 0}, {10, -10}, {20, -10}, {20, 10}, {0, 10}}});
  std::vector<SegmentSpan> spans = classifySegment(r, {0, 0}, {20, 1e-5});
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_FALSE(spans[0].inside);
  EXPECT_NEAR(spans[0].t1, 0.5, 1e-9);
  EXPECT_TRUE(spans[1].inside);
  auto index = indexRegion(r);
  EXPECT_TRUE(segmentEntersRegion(r, index.get(), {0, 0}, {20, 1e-5}));
  // Exactly along the edge, past the corner, is the same.
  EXPECT_TRUE(segmentEntersRegion(r, {0, 0}, {20, 0}));
  // Along the edge up to the corner it stays out.
  EXPECT_FALSE(segmentEntersRegion(r, {0, 0}, {10, 5e-6}));
  EXPECT_FALSE(segmentEntersRegion(r, index.get(), {0, 0}, {10, 5e-6}));
}

// A region of random polygons, overlapping at times (which can enclose holes), either as drawn or
// grown as avoid shapes (with rounded corners).
Region randomRegion(std::mt19937& rng, int count, double extent, bool grow = true) {
  std::uniform_real_distribution<double> pos(0, extent), rad(1, extent / 6), cl(0, 1.5);
  std::uniform_int_distribution<int> corners(3, 9);
  std::vector<AvoidShape> shapes;
  for (int k = 0; k < count; ++k) {
    Vec2 c{pos(rng), pos(rng)};
    int n = corners(rng);
    Polyline ring;
    for (int i = 0; i < n; ++i) {
      double a = 2 * kPi * (i + 0.8 * std::uniform_real_distribution<double>(0, 1)(rng)) / n;
      double r = rad(rng);
      ring.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    shapes.push_back(shape(ring, cl(rng), kAvoidNeverEnter));
  }
  if (!grow) {
    Polygons rings;
    for (const AvoidShape& s : shapes) rings.push_back(s.polys[0]);
    return regionOf(rings);
  }
  return avoidRegion(shapes, 0.5, kAvoidNeverEnter);
}

TEST(AvoidRegion, IndexAnswersAsTheWalkOverEveryEdge) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(-10, 110);
  for (int set = 0; set < 12; ++set) {
    Region r = randomRegion(rng, 2 + set % 5, 100);
    auto index = indexRegion(r);
    for (int i = 0; i < 600; ++i) {
      Vec2 a{pos(rng), pos(rng)}, b{pos(rng), pos(rng)};
      // From corner to corner, as the graph asks.
      const Polyline& ring = r.polys[static_cast<size_t>(i) % r.polys.size()];
      if (i % 3 == 0) a = r.polys[0][static_cast<size_t>(i) % r.polys[0].size()];
      if (i % 4 == 1) b = ring[static_cast<size_t>(i * 7) % ring.size()];
      if (i % 5 == 0) b = a;
      ASSERT_EQ(insideRegion(r, index.get(), a.x, a.y), insideRegion(r, a.x, a.y));
      std::vector<SegmentSpan> brute = classifySegment(r, a, b), fast = classifySegment(r, index.get(), a, b);
      ASSERT_EQ(segmentEntersRegion(r, index.get(), a, b), segmentEntersRegion(r, a, b)) << set << " " << i;
      ASSERT_EQ(brute.size(), fast.size()) << set << " " << i;
      for (size_t k = 0; k < brute.size(); ++k) {
        EXPECT_EQ(brute[k].t0, fast[k].t0);
        EXPECT_EQ(brute[k].t1, fast[k].t1);
        EXPECT_EQ(brute[k].inside, fast[k].inside);
      }
    }
  }
}

// ---- Routing ----

TEST(RouteAroundAvoids, NothingToRoute) {
  AvoidRegions none;
  std::vector<Vec3> out{{1, 2, 3}};
  EXPECT_TRUE(routeAroundAvoids(none, 5, {-10, 0, 0}, {10, 0, 0}, out));
  EXPECT_TRUE(out.empty());

  AvoidRegions a = buildAvoidRegions({shape(rect(-5, -5, 5, 5), 0, kAvoidNeverEnter)}, 0);
  out = {{1, 2, 3}};
  EXPECT_TRUE(routeAroundAvoids(a, 5, {0, 0, 10}, {0, 0, -1}, out));  // vertical, inside the area
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(routeAroundAvoids(a, 5, {-10, 10, 0}, {10, 10, 0}, out));  // misses it
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(a.blocked.built);  // nothing asked for the graph
}

TEST(RouteAroundAvoids, AroundAGrownSquareAtTheTravelHeight) {
  struct Case {
    const char* name;
    Vec3 from, to;
    bool lift, descend;
  };
  const Case cases[] = {
      {"level at the pass height", {-10, 0, 5}, {10, 0, 5}, false, false},
      {"from below to below", {-10, 0, 2}, {10, 0, 1}, true, true},
      {"from above the pass height", {-10, 0, 8}, {10, 0, 1}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AvoidRegions a = buildAvoidRegions({shape(rect(-5, -5, 5, 5), 0, kAvoidNeverEnter)}, 0);
    std::vector<Vec3> out;
    ASSERT_TRUE(routeAroundAvoids(a, 5, c.from, c.to, out));
    EXPECT_TRUE(a.blocked.built);
    double h = std::max({c.from.z, c.to.z, 5.0});
    size_t first = 0, last = out.size();
    if (c.lift) {
      ASSERT_FALSE(out.empty());
      EXPECT_TRUE(out.front().x == c.from.x && out.front().y == c.from.y && out.front().z == h);
      first = 1;
    }
    if (c.descend) {
      ASSERT_GT(out.size(), first);
      EXPECT_TRUE(out.back().x == c.to.x && out.back().y == c.to.y && out.back().z == h);
      --last;
    }
    ASSERT_GE(last - first, 2u);  // it has to turn at two corners at least
    double side = 0;
    std::vector<Vec2> corners;
    for (size_t i = first; i < last; ++i) {
      EXPECT_EQ(out[i].z, h);
      Vec2 p{out[i].x, out[i].y};
      EXPECT_TRUE(isRegionVertex(a.blocked.region, p)) << p.x << " " << p.y;
      if (side == 0) side = p.y > 0 ? 1 : -1;
      EXPECT_GE(p.y * side, 5);  // all on the same side, beyond the drawn square
      corners.push_back(p);
    }
    Vec2 a2{c.from.x, c.from.y}, b2{c.to.x, c.to.y};
    Vec2 prev = a2;
    for (Vec2 p : corners) {
      EXPECT_FALSE(segmentEntersRegion(a.blocked.region, prev, p));
      prev = p;
    }
    EXPECT_FALSE(segmentEntersRegion(a.blocked.region, prev, b2));
    // Tangents to the rounded corners and the straight edge between: about 2 * sqrt(5^2 + 5.02^2)
    // reduced by the rounding plus 10, never more.
    double len = routeLength(a2, corners, b2);
    EXPECT_GT(len, 20.0);
    EXPECT_LT(len, 2 * std::hypot(5.0, 5.02) + 10 + 0.01);
  }
}

TEST(RouteAroundAvoids, PassOverAreasAreCrossedAboveThePassHeight) {
  AvoidRegions a = buildAvoidRegions({shape(rect(-5, -5, 5, 5), 0, kAvoidPassOver)}, 0);
  std::vector<Vec3> out;
  EXPECT_TRUE(routeAroundAvoids(a, 5, {-10, 0, 8}, {10, 0, 8}, out));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(routeAroundAvoids(a, 5, {-10, 0, 2}, {10, 0, 2}, out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0] == (Vec3{-10, 0, 5}));
  EXPECT_TRUE(out[1] == (Vec3{10, 0, 5}));
  // A pass height that is not a number lifts nothing.
  EXPECT_TRUE(routeAroundAvoids(a, std::numeric_limits<double>::quiet_NaN(), {-10, 0, 2}, {10, 0, 2}, out));
  EXPECT_TRUE(out.empty());
}

TEST(RouteAroundAvoids, NoWayRound) {
  struct Case {
    const char* name;
    Polygons rings;
    Vec3 from, to;
  };
  const Case cases[] = {
      {"start inside", {rect(-5, -5, 5, 5)}, {0, 0, 2}, {10, 0, 1}},
      {"target inside", {rect(-5, -5, 5, 5)}, {-10, 0, 2}, {3, 0, 1}},
      {"target in a hole",
       {rect(-5, -5, 5, 5), geometrytest::reversed(rect(-2, -2, 2, 2))},
       {-10, 0, 2},
       {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AvoidRegions a;
    a.blocked.region = regionOf(c.rings);
    std::vector<Vec2> corners{{1, 1}};
    EXPECT_FALSE(findDetour(a.blocked, {c.from.x, c.from.y}, {c.to.x, c.to.y}, corners));
    EXPECT_TRUE(corners.empty());
    std::vector<Vec3> out;
    EXPECT_FALSE(routeAroundAvoids(a, 5, c.from, c.to, out));
    ASSERT_EQ(out.size(), 2u);  // the lift and the point above the target, no corner
    EXPECT_TRUE(out[0] == (Vec3{c.from.x, c.from.y, 5}));
    EXPECT_TRUE(out[1] == (Vec3{c.to.x, c.to.y, 5}));
  }
}

TEST(FindDetour, BendsAtTheInnerCornerOfAnLShapedHole) {
  // A block with an L-shaped opening: the way from one arm to the other turns at the L's inner
  // corner (6, 4), a corner where the block, not the opening, is convex.
  Polyline hole = {{0, 0}, {10, 0}, {10, 4}, {6, 4}, {6, 10}, {0, 10}};
  RouteGraph g;
  g.region = regionOf({rect(-5, -5, 15, 15), geometrytest::reversed(hole)});
  ASSERT_EQ(g.region.polys.size(), 2u);
  std::vector<Vec2> corners;
  ASSERT_TRUE(findDetour(g, {9, 3.5}, {3.5, 9}, corners));
  ASSERT_EQ(corners.size(), 1u);
  EXPECT_TRUE(corners[0] == (Vec2{6, 4}));
  // The corners of the opening's own outline are no graph nodes: no way round ever bends there.
  for (Vec2 n : g.nodes) EXPECT_FALSE(n == (Vec2{0, 0}) || n == (Vec2{10, 0}) || n == (Vec2{0, 10})) << n.x;
}

TEST(FindDetour, GraphIsBuiltOnceAndCopiedAlong) {
  RouteGraph g;
  g.region = regionOf({rect(-5, -5, 5, 5), rect(10, -5, 20, 5)});
  std::vector<Vec2> corners;
  ASSERT_TRUE(findDetour(g, {-10, 0}, {30, 0}, corners));
  ASSERT_TRUE(g.built);
  EXPECT_EQ(g.nodes.size(), 8u);
  // Visibility is symmetric, listed in increasing index order, and never across a square.
  for (size_t i = 0; i < g.nodes.size(); ++i) {
    for (size_t k = 0; k < g.edges[i].size(); ++k) {
      const RouteEdge& e = g.edges[i][k];
      if (k > 0) {
        EXPECT_LT(g.edges[i][k - 1].to, e.to);
      }
      EXPECT_DOUBLE_EQ(e.length, dist(g.nodes[i], g.nodes[static_cast<size_t>(e.to)]));
      const auto& back = g.edges[static_cast<size_t>(e.to)];
      EXPECT_TRUE(
          std::any_of(back.begin(), back.end(), [&](const RouteEdge& f) { return f.to == int32_t(i); }));
    }
  }
  // (-5, -5) sees its square's neighbours and, along the lower edges, two of the other's corners.
  size_t corner =
      static_cast<size_t>(std::find(g.nodes.begin(), g.nodes.end(), Vec2{-5, -5}) - g.nodes.begin());
  ASSERT_LT(corner, g.nodes.size());
  EXPECT_EQ(g.edges[corner].size(), 4u);
  RouteGraph copy = g;
  EXPECT_TRUE(copy.built);
  std::vector<Vec2> again;
  ASSERT_TRUE(findDetour(copy, {-10, 0}, {30, 0}, again));
  EXPECT_EQ(corners.size(), again.size());
  // A clear straight way needs no detour and no graph.
  RouteGraph fresh;
  fresh.region = g.region;
  EXPECT_TRUE(findDetour(fresh, {-10, 10}, {30, 10}, corners));
  EXPECT_TRUE(corners.empty());
  EXPECT_FALSE(fresh.built);
}

// ---- The property test: an independent visibility graph over every ring vertex ----

struct Independent {
  std::vector<std::pair<Vec2, Vec2>> edges;

  explicit Independent(const Region& r) {
    for (const Polyline& ring : r.polys)
      for (size_t i = 0; i < ring.size(); ++i) edges.push_back({ring[i], ring[(i + 1) % ring.size()]});
  }

  // Even-odd ray casting: the region's rings never overlap.
  bool inRings(Vec2 p) const {
    bool in = false;
    for (auto [a, b] : edges)
      if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
    return in;
  }
  double edgeDistance(Vec2 p) const {
    double best = kInf;
    for (auto [a, b] : edges) {
      Vec2 ab = b - a;
      double t = std::clamp(dot(p - a, ab) / std::max(dot(ab, ab), 1e-300), 0.0, 1.0);
      best = std::min(best, dist(p, a + ab * t));
    }
    return best;
  }
  // Whether some point of p -> q lies inside the region farther than band from every edge: the
  // segment is cut where it crosses edges, and every piece is probed at several points.
  bool enters(Vec2 p, Vec2 q, double band) const {
    std::vector<double> ts{0, 1};
    Vec2 d = q - p;
    for (auto [a, b] : edges) {
      Vec2 e = b - a;
      double den = d.x * e.y - d.y * e.x;
      if (den == 0) continue;
      double t = ((a.x - p.x) * e.y - (a.y - p.y) * e.x) / den;
      double u = ((a.x - p.x) * d.y - (a.y - p.y) * d.x) / den;
      if (t > 0 && t < 1 && u >= 0 && u <= 1) ts.push_back(t);
    }
    std::sort(ts.begin(), ts.end());
    for (size_t i = 0; i + 1 < ts.size(); ++i)
      for (double f : {0.5, 0.1, 0.3, 0.7, 0.9}) {
        Vec2 x = p + d * (ts[i] + (ts[i + 1] - ts[i]) * f);
        if (inRings(x) && edgeDistance(x) > band) return true;
      }
    return false;
  }
  // Dijkstra over the start, the goal and every ring vertex; +infinity when unreachable.
  double shortest(Vec2 s, Vec2 g, double band) const {
    std::vector<Vec2> pts{s, g};
    for (auto [a, b] : edges) pts.push_back(a);
    std::vector<double> d(pts.size(), kInf);
    std::vector<bool> done(pts.size(), false);
    d[0] = 0;
    for (;;) {
      size_t u = pts.size();
      for (size_t i = 0; i < pts.size(); ++i)
        if (!done[i] && d[i] < kInf && (u == pts.size() || d[i] < d[u])) u = i;
      if (u == pts.size() || u == 1) break;
      done[u] = true;
      for (size_t v = 0; v < pts.size(); ++v)
        if (!done[v] && d[u] + dist(pts[u], pts[v]) < d[v] && !enters(pts[u], pts[v], band))
          d[v] = d[u] + dist(pts[u], pts[v]);
    }
    return d[1];
  }
};

TEST(FindDetour, RandomObstaclesRouteClearAndShortest) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> pos(-5, 65);
  int routed = 0, unreachable = 0;
  for (int set = 0; set < 24; ++set) {
    SCOPED_TRACE(set);
    Region region;
    if (set % 4 == 3) {
      // A block with a random star-shaped opening: routes inside the opening bend at its reflex
      // corners.
      Polyline star;
      int n = 5 + set % 3;
      for (int i = 0; i < 2 * n; ++i) {
        double a = kPi * i / n, r = i % 2 ? 8 + std::uniform_real_distribution<double>(0, 4)(rng) : 25;
        star.push_back({30 + r * std::cos(a), 30 + r * std::sin(a)});
      }
      region = regionOf({rect(0, 0, 60, 60), geometrytest::reversed(star)});
    } else if (set % 4 == 2) {
      region = randomRegion(rng, 2 + set % 3, 60);
    } else {
      region = randomRegion(rng, 3 + set % 4, 60, false);
    }
    Independent ind(region);
    RouteGraph graph;
    graph.region = region;
    for (int trial = 0; trial < 6; ++trial) {
      Vec2 a, b;
      do a = {pos(rng), pos(rng)};
      while (ind.inRings(a) || ind.edgeDistance(a) < 0.01);
      do b = {pos(rng), pos(rng)};
      while (ind.inRings(b) || ind.edgeDistance(b) < 0.01);
      std::vector<Vec2> corners;
      bool found = findDetour(graph, a, b, corners);
      // The independent graph is a little stricter about grazing the region than the router, so
      // its shortest way is never shorter than the router's.
      double best = ind.shortest(a, b, 0.5e-5);
      if (!found) {
        EXPECT_EQ(best, kInf) << "a way round exists";
        ++unreachable;
        continue;
      }
      ++routed;
      Vec2 p = a;
      corners.push_back(b);
      for (Vec2 c : corners) {
        EXPECT_FALSE(ind.enters(p, c, 2e-5)) << p.x << "," << p.y << " -> " << c.x << "," << c.y;
        p = c;
      }
      corners.pop_back();
      EXPECT_LE(routeLength(a, corners, b), best + 1e-9);
    }
  }
  EXPECT_GT(routed, 100);
}

// ---- Jogs ----

TEST(JogAvoid, Positions) {
  JogAvoid none = buildJogAvoid({}, 3);
  EXPECT_TRUE(jogAvoidEmpty(none));
  EXPECT_FALSE(positionForbidden(none, 0, 0, 0, 5));
  EXPECT_EQ(allowedMoveFraction(none, {-10, 0, 0}, {10, 0, -5}, 5), 1);

  JogAvoid j = buildJogAvoid(
      {shape(rect(-5, -5, 5, 5), 0, kAvoidNeverEnter), shape(rect(20, -5, 30, 5), 0, kAvoidPassOver)}, 0);
  EXPECT_FALSE(jogAvoidEmpty(j));
  struct Case {
    double x, y, z;
    bool forbidden;
  };
  const Case cases[] = {
      {0, 0, 100, true}, {0, 0, -1, true},  {25, 0, 4, true},
      {25, 0, 5, false}, {25, 0, 6, false}, {12, 0, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(positionForbidden(j, c.x, c.y, c.z, 5), c.forbidden) << c.x << " " << c.z;
}

TEST(JogAvoid, AllowedMoveFraction) {
  // Never-enter: x in [-5.02, 5.02]; pass-over: x in [20 - 0.02, 30.02]; both |y| <= 5.02.
  JogAvoid j = buildJogAvoid(
      {shape(rect(-5, -5, 5, 5), 0, kAvoidNeverEnter), shape(rect(20, -5, 30, 5), 0, kAvoidPassOver),
       shape(rect(-40, -5, -30, 5), 0, kAvoidNeverEnter)},
      0);
  struct Case {
    const char* name;
    Vec3 s, e;
    double f;
  };
  const Case cases[] = {
      {"towards a never-enter area", {-20, 0, 0}, {0, 0, 0}, (20 - 5.02) / 20},
      {"out of a never-enter area", {0, 0, 0}, {15, 0, 0}, 1},
      {"down inside a never-enter area", {0, 0, 10}, {0, 0, 0}, 0},
      {"down and sideways inside it", {0, 0, 10}, {8, 0, 0}, 0},
      {"straight up inside it", {0, 0, 0}, {0, 0, 10}, 1},
      {"out of one area into another", {0, 0, 0}, {-50, 0, 0}, 29.98 / 50},
      {"level above the pass height", {10, 0, 6}, {40, 0, 6}, 1},
      {"level below the pass height", {10, 0, 4}, {40, 0, 4}, (19.98 - 10) / 30},
      {"sinking below it over the area", {10, 0, 10}, {40, 0, 0}, 0.5},
      {"straight down onto it", {25, 0, 10}, {25, 0, 0}, 0.5},
      {"down from below the pass height", {25, 0, 4}, {25, 0, 0}, 0},
      {"sideways out from under", {25, 0, 4}, {45, 0, 4}, 1},
      {"straight down beside the areas", {12, 0, 10}, {12, 0, 0}, 1},
  };
  for (const Case& c : cases) EXPECT_NEAR(allowedMoveFraction(j, c.s, c.e, 5), c.f, 2e-6) << c.name;
}

TEST(JogAvoid, RouteJogKeepsItsGraph) {
  JogAvoid j = buildJogAvoid({shape(rect(-5, -5, 5, 5), 0, kAvoidNeverEnter)}, 0);
  AvoidRegions direct = buildAvoidRegions({shape(rect(-5, -5, 5, 5), 0, kAvoidNeverEnter)}, 0);
  std::vector<Vec3> out, expect;
  EXPECT_TRUE(routeJog(j, {-10, 1, 0}, {10, 1, 0}, 5, out));
  EXPECT_TRUE(routeAroundAvoids(direct, 5, {-10, 1, 0}, {10, 1, 0}, expect));
  EXPECT_TRUE(j.avoid.blocked.built);
  ASSERT_EQ(out.size(), expect.size());
  for (size_t i = 0; i < out.size(); ++i) EXPECT_TRUE(out[i] == expect[i]);
  size_t nodes = j.avoid.blocked.nodes.size();
  JogAvoid copy = j;
  EXPECT_TRUE(routeJog(copy, {1, -10, 2}, {1, 10, 2}, 5, out));
  EXPECT_EQ(copy.avoid.blocked.nodes.size(), nodes);
}

// ---- Frame job ----

TEST(FrameRoute, PlainRectangleWithoutAreas) {
  FrameRoute f = buildFrameRoute({0, 0, 100, 50}, {}, 3);
  ASSERT_EQ(f.points.size(), 4u);
  EXPECT_TRUE(f.points[0] == (Vec2{0, 0}) && f.points[1] == (Vec2{100, 0}) &&
              f.points[2] == (Vec2{100, 50}) && f.points[3] == (Vec2{0, 50}));
  EXPECT_EQ(f.detours, 0);
  EXPECT_FALSE(f.covered);
  EXPECT_EQ(f.edgeOverPassOver, std::vector<bool>(4, false));
  std::vector<Vec2> out{{1, 1}};
  EXPECT_TRUE(routeToFrame(f, -20, -20, out));
  EXPECT_TRUE(out.empty());
}

TEST(FrameRoute, GoesAroundNeverEnterAreas) {
  struct Case {
    const char* name;
    Polyline area;
    int detours;
    bool covered;
  };
  const Case cases[] = {
      {"across the lower side", rect(40, -10, 60, 10), 1, false},
      {"over a corner", rect(90, -10, 110, 10), 1, false},
      {"across two opposite sides", rect(40, -10, 60, 60), 2, false},  // round its ends, outside the frame
      {"over everything", rect(-10, -10, 110, 60), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameRoute f = buildFrameRoute({0, 0, 100, 50}, {shape(c.area, 0, kAvoidNeverEnter)}, 1);
    EXPECT_EQ(f.detours, c.detours);
    EXPECT_EQ(f.covered, c.covered);
    EXPECT_EQ(f.edgeOverPassOver.size(), f.points.size());
    if (c.covered) continue;
    EXPECT_TRUE(f.points[0] == (Vec2{0, 0}));
    for (size_t i = 0; i < f.points.size(); ++i)
      EXPECT_FALSE(segmentEntersRegion(f.blocked, f.points[i], f.points[(i + 1) % f.points.size()])) << i;
  }
  // Across the lower side: along it to the grown edge at x = 38.98, round the area's nearer end
  // (its upper one) and back onto the side at 61.02.
  FrameRoute f = buildFrameRoute({0, 0, 100, 50}, {shape(rect(40, -20, 60, 10), 0, kAvoidNeverEnter)}, 1);
  ASSERT_GE(f.points.size(), 7u);
  EXPECT_NEAR(f.points[1].x, 38.98, 1e-4);
  EXPECT_NEAR(f.points[1].y, 0, 1e-9);
  for (size_t i = 2; i + 4 < f.points.size(); ++i) EXPECT_GE(f.points[i].y, 10) << i;
  EXPECT_NEAR(f.points[f.points.size() - 4].x, 61.02, 1e-4);
  EXPECT_TRUE(f.points[f.points.size() - 3] == (Vec2{100, 0}));
  EXPECT_TRUE(f.points.back() == (Vec2{0, 50}));
  // The covered rectangle keeps its corners.
  FrameRoute all = buildFrameRoute({0, 0, 100, 50}, {shape(rect(-10, -10, 110, 60), 0, kAvoidNeverEnter)}, 1);
  EXPECT_EQ(all.points.size(), 4u);
}

TEST(FrameRoute, GapInsideAHoleIsCovered) {
  // A ring-shaped area whose opening holds part of the lower side: the parts of that side in the
  // opening and outside the ring cannot be joined.
  Polygons ring = {rect(30, -20, 70, 20), geometrytest::reversed(rect(40, -10, 60, 10))};
  AvoidShape s{ring, 0, kAvoidNeverEnter};
  FrameRoute f = buildFrameRoute({0, 0, 100, 50}, {s}, 0);
  EXPECT_TRUE(f.covered);
  bool inOpening =
      std::any_of(f.points.begin(), f.points.end(), [](Vec2 p) { return p.x > 40 && p.x < 60 && p.y == 0; });
  EXPECT_TRUE(inOpening);
}

TEST(FrameRoute, PassOverSideIsFlaggedNotAvoided) {
  FrameRoute f = buildFrameRoute({0, 0, 100, 50}, {shape(rect(90, 20, 110, 30), 0, kAvoidPassOver)}, 1);
  ASSERT_EQ(f.points.size(), 4u);
  EXPECT_EQ(f.detours, 0);
  EXPECT_EQ(f.edgeOverPassOver, (std::vector<bool>{false, true, false, false}));
  EXPECT_TRUE(frameEdgeOverPassOver(f, {100, 0}, {100, 50}));
  EXPECT_FALSE(frameEdgeOverPassOver(f, {0, 0}, {0, 50}));
}

TEST(FrameRoute, ApproachGoesAroundNeverEnterAreas) {
  FrameRoute f = buildFrameRoute({0, 0, 100, 50}, {shape(rect(-20, -5, -10, 20), 0, kAvoidNeverEnter)}, 0);
  ASSERT_FALSE(f.points.empty());
  std::vector<Vec2> out;
  EXPECT_TRUE(routeToFrame(f, -30, 5, out));
  ASSERT_FALSE(out.empty());
  Vec2 p{-30, 5};
  out.push_back(f.points[0]);
  for (Vec2 c : out) {
    EXPECT_FALSE(segmentEntersRegion(f.blocked, p, c));
    p = c;
  }
  EXPECT_FALSE(routeToFrame(f, -15, 5, out));  // starting inside
}

}  // namespace
}  // namespace mirsel
