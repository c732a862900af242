#include "geometry/boolean.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/errors.h"
#include "geometry/boolean_internal.h"
#include "geometry/offset.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "ringcheck.h"
#include "support/testsupport.h"


namespace mirsel {
namespace {

using geometrytest::normalisedProblem;
using geometrytest::rect;
using geometrytest::reversed;

std::string str(const std::vector<IntPoint>& v) {
  std::string s;
  for (IntPoint p : v) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  return s;
}

TEST(BooleanGrid, RoundsHalvesAwayFromZeroAndRaisesOnOverflow) {
  EXPECT_EQ(toIntPoint({0.00005, -0.00005}, 10000), (IntPoint{1, -1}));
  EXPECT_EQ(toIntPoint({1.23456789, -2.5}, 10000), (IntPoint{12346, -25000}));
  EXPECT_EQ(toVec2({12346, -25000}, 10000).x, 12346 / 10000.0);
  EXPECT_THROW(toIntPoint({1e16, 0}, 10000), OverflowError);
  EXPECT_THROW(toIntPoint({0, -1e16}, 10000), OverflowError);
  EXPECT_THROW(toIntPoint({std::numeric_limits<double>::quiet_NaN(), 0}, 10000), OverflowError);
  // The differences of two grid points must fit 64 bits too.
  EXPECT_THROW(unionPolygons({rect(-8e14, -1, 8e14, 1)}, FillRule::nonZero, 10000), OverflowError);
  EXPECT_THROW(unionPolygons({{{1e300, 0}, {1, 1}, {0, 1}}}, FillRule::nonZero, 10000), OverflowError);
}

TEST(BooleanGrid, RingEdges) {
  struct Case {
    const char* name;
    Polyline ring;
    size_t edges;
  } cases[] = {
      {"triangle", {{0, 0}, {1, 0}, {0, 1}}, 3},
      {"first point repeated at the end", {{0, 0}, {1, 0}, {0, 1}, {0, 0}}, 3},
      {"consecutive grid duplicates", {{0, 0}, {0.00001, 0}, {1, 0}, {1, 0.00003}, {0, 1}}, 3},
      {"below one grid unit", {{0, 0}, {0.00003, 0}, {0, 0.00003}}, 0},
      {"two points", {{0, 0}, {1, 1}}, 0},
      {"one point", {{0, 0}}, 0},
  };
  for (const Case& c : cases) {
    std::vector<BoolEdge> edges;
    addRingEdges(edges, {c.ring}, 1, 10000);
    EXPECT_EQ(edges.size(), c.edges) << c.name;
    for (size_t i = 0; i < edges.size(); ++i) {
      EXPECT_EQ(edges[i].operand, 1);
      EXPECT_EQ(edges[i].b, edges[(i + 1) % edges.size()].a) << c.name;
    }
  }
}

// The side tests in float64 of the exact 64-bit differences, as a plain implementation would do
// them; used to show which rows of the table below such arithmetic gets wrong.
bool floatSaysCollinear(IntPoint a, IntPoint b, IntPoint p) {
  double dx = double(b.x - a.x), dy = double(b.y - a.y);
  return dx * double(p.y - a.y) - dy * double(p.x - a.x) == 0;
}

TEST(BooleanGraph, IntersectEdges) {
  struct Case {
    const char* name;
    IntPoint ea, eb, fa, fb;
    bool result;
    std::vector<IntPoint> eSplits, fSplits;
  } cases[] = {
      {"proper crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true, {{5, 5}}, {{5, 5}}},
      {"crossing rounded onto the grid", {0, 0}, {10, 1}, {5, -10}, {5, 10}, true, {{5, 1}}, {{5, 1}}},
      // The crossing at (9.5, 0) rounds to (10, 0), e's end: only f is cut.
      {"crossing rounded to an end", {0, 0}, {10, 0}, {10, 1}, {9, -1}, true, {}, {{10, 0}}},
      {"T-junction on e", {0, 0}, {10, 0}, {5, 0}, {5, 5}, true, {{5, 0}}, {}},
      {"T-junction on f", {5, 0}, {5, 5}, {0, 0}, {10, 0}, true, {}, {{5, 0}}},
      {"collinear overlap", {0, 0}, {10, 0}, {5, 0}, {15, 0}, true, {{5, 0}}, {{10, 0}}},
      {"collinear containment", {0, 0}, {10, 0}, {4, 0}, {2, 0}, true, {{4, 0}, {2, 0}}, {}},
      {"shared end only", {0, 0}, {10, 0}, {10, 0}, {10, 10}, false, {}, {}},
      {"identical", {0, 0}, {10, 0}, {0, 0}, {10, 0}, false, {}, {}},
      {"parallel apart", {0, 0}, {10, 0}, {0, 1}, {10, 1}, false, {}, {}},
      {"collinear apart", {0, 0}, {10, 0}, {11, 0}, {20, 0}, false, {}, {}},
      // A 50 m long edge (f, swept in first) and edges starting at grid points beside or on it.
      {"far T-junction at the middle", {250000009, 249999997}, {250001009, 249998997}, {0, 0},
       {500000018, 499999994}, true, {}, {{250000009, 249999997}}},
      // Vertices less than half a unit beside the long edge, in the cells of points of it: the
      // edge is snapped through them (float64 side tests would take them for points of the edge
      // even where they are not in its cells).
      {"far vertex beside the edge", {270833343, 270833330}, {270834343, 270832330}, {0, 0},
       {500000018, 499999994}, true, {}, {{270833343, 270833330}}},
      {"far vertex beside, other side", {229166675, 229166664}, {229165675, 229167664}, {0, 0},
       {500000018, 499999994}, true, {}, {{229166675, 229166664}}},
      // 1 km: an edge crossing the long one right next to its start.
      {"far crossing next to a vertex", {4545454418, 4545454408}, {4545455418, 4545453408}, {0, 0},
       {10000000019, 9999999997}, true, {}, {{4545454418, 4545454408}}},
      // A vertex of f in the cell of a point of e, and an end of e near f: snapped the same way.
      {"vertex in the cell of a point", {0, 0}, {10, 1}, {5, 0}, {5, -5}, true, {{5, 0}}, {}},
      {"end near the other edge", {0, 0}, {10, 1}, {20, 2}, {0, 1}, true, {}, {{10, 1}}},
      {"vertex a cell away", {0, 0}, {10, 1}, {5, -1}, {5, -5}, false, {}, {}},
      {"far crossing through", {4545454418, 4545454408}, {4545453418, 4545455408}, {0, 0},
       {10000000019, 9999999997}, true, {}, {{4545454418, 4545454408}}},
  };
  for (const Case& c : cases) {
    BoolEdge e{c.ea, c.eb, 0, {}}, f{c.fa, c.fb, 1, {}};
    EXPECT_EQ(intersectEdges(e, f), c.result) << c.name;
    EXPECT_EQ(str(e.splits), str(c.eSplits)) << c.name;
    EXPECT_EQ(str(f.splits), str(c.fSplits)) << c.name;
  }
  // Float64 side tests take the vertices of the rows "beside" for points of the long edge.
  EXPECT_TRUE(floatSaysCollinear({0, 0}, {500000018, 499999994}, {270833343, 270833330}));
  EXPECT_TRUE(floatSaysCollinear({0, 0}, {500000018, 499999994}, {229166675, 229166664}));
  EXPECT_TRUE(floatSaysCollinear({0, 0}, {10000000019, 9999999997}, {4545454418, 4545454408}));
}

// The sweep as a plain walk over the whole active list: the order in which it tests pairs decides
// the order of the points recorded on each edge, which the faster sweep must keep.
bool walkFindIntersections(std::vector<BoolEdge>& edges, std::vector<IntPoint>* crossings = nullptr) {
  std::vector<size_t> order(edges.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto minX = [&](size_t i) { return std::min(edges[i].a.x, edges[i].b.x); };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return minX(a) < minX(b); });
  std::vector<size_t> active;
  bool found = false;
  for (size_t i : order) {
    const BoolEdge& e = edges[i];
    int64_t maxXi = std::max(e.a.x, e.b.x), minYi = std::min(e.a.y, e.b.y), maxYi = std::max(e.a.y, e.b.y);
    size_t k = 0;
    while (k < active.size()) {
      const BoolEdge& f = edges[active[k]];
      if (std::max(f.a.x, f.b.x) < minX(i)) {
        active[k] = active.back();
        active.pop_back();
        continue;
      }
      if (maxYi >= std::min(f.a.y, f.b.y) && std::max(f.a.y, f.b.y) >= minYi && maxXi >= minX(active[k])) {
        found = intersectEdges(edges[i], edges[active[k]], crossings) || found;
      }
      ++k;
    }
    active.push_back(i);
  }
  return found;
}


// Whether segment a-b meets the cell of p (the points that round to p, halves away from zero), by
// brute force in doubles (the coordinates of these tests are small enough to be exact): the closed
// square is met when the segment reaches its box and its line does not pass all four corners on
// one side; a segment that only touches a corner meets the cell when that corner rounds to p and
// lies on the segment.
bool meetsCell(IntPoint a, IntPoint b, IntPoint p) {
  const double x0 = p.x - 0.5, x1 = p.x + 0.5, y0 = p.y - 0.5, y1 = p.y + 0.5;
  if (std::max(a.x, b.x) < x0 || std::min(a.x, b.x) > x1 || std::max(a.y, b.y) < y0 || std::min(a.y, b.y) > y1) {
    return false;
  }
  int pos = 0, neg = 0;
  bool touched = false;
  double touchX = 0, touchY = 0;
  for (double cx : {x0, x1}) {
    for (double cy : {y0, y1}) {
      const double c = double(b.x - a.x) * (cy - a.y) - double(b.y - a.y) * (cx - a.x);
      if (c == 0) {
        touched = true;
        touchX = cx;
        touchY = cy;
      } else {
        (c > 0 ? pos : neg) = 1;
      }
    }
  }
  if (pos && neg) return true;
  if (!touched || std::round(touchX) != p.x || std::round(touchY) != p.y) return false;
  return std::min(a.x, b.x) <= touchX && touchX <= std::max(a.x, b.x) && std::min(a.y, b.y) <= touchY &&
         touchY <= std::max(a.y, b.y);
}

// The intersection resolution done plainly: each pass records the crossings, touchings and ends
// near edges with the plain walk, then cuts every edge that passes through the cell of a
// crossing's grid point at that point, those points in (x, y) order after the walk's; then the
// edges are split.
void walkResolve(std::vector<BoolEdge>& edges) {
  for (int pass = 0; pass < 4; ++pass) {
    std::vector<IntPoint> hot;
    if (!walkFindIntersections(edges, &hot)) break;
    auto less = [](IntPoint u, IntPoint v) { return u.x != v.x ? u.x < v.x : u.y < v.y; };
    std::sort(hot.begin(), hot.end(), less);
    hot.erase(std::unique(hot.begin(), hot.end()), hot.end());
    for (BoolEdge& e : edges) {
      for (IntPoint p : hot) {
        if (p != e.a && p != e.b && meetsCell(e.a, e.b, p)) e.splits.push_back(p);
      }
    }
    edges = splitEdges(edges);
  }
}

TEST(BooleanGraph, SweepRecordsPointsInWalkOrder) {
  std::mt19937 rng(3);
  for (int trial = 0; trial < 60; ++trial) {
    // Few distinct coordinates, so that edges share ends, overlap collinearly and touch; some
    // long edges and some vertical and horizontal ones.
    const int span = 6 + trial % 20;
    std::uniform_int_distribution<int> c(0, span), len(0, trial % 3 == 0 ? span : 3);
    std::vector<BoolEdge> edges;
    for (int k = 0; k < 40 + trial * 4; ++k) {
      IntPoint a{c(rng), c(rng)};
      IntPoint b{a.x + len(rng) - 1, a.y + (k % 5 == 0 ? 0 : len(rng) - 1)};
      edges.push_back({a, b, k % 2, {}});
    }
    std::vector<BoolEdge> walked = edges;
    bool want = walkFindIntersections(walked);
    EXPECT_EQ(findIntersections(edges), want) << trial;
    for (size_t k = 0; k < edges.size(); ++k) {
      ASSERT_EQ(str(edges[k].splits), str(walked[k].splits)) << "trial " << trial << " edge " << k;
    }
  }
}

TEST(BooleanGraph, LaterPassesMatchFullSearches) {
  auto check = [](std::vector<BoolEdge> edges, const std::string& label) {
    std::vector<BoolEdge> full = edges;
    walkResolve(full);
    resolveIntersections(edges);
    ASSERT_EQ(edges.size(), full.size()) << label;
    for (size_t k = 0; k < edges.size(); ++k) {
      ASSERT_EQ(str({edges[k].a, edges[k].b}), str({full[k].a, full[k].b})) << label << " " << k;
    }
  };
  // Random zigzag rings whose crossings round onto the grid, so that snapping makes new
  // crossings for later passes; each pass there only tests pairs with a newly cut edge.
  std::mt19937 rng(11);
  for (int trial = 0; trial < 30; ++trial) {
    std::uniform_int_distribution<int> c(0, 40 + trial * 10);
    Polygons rings(3);
    for (Polyline& r : rings) {
      for (int k = 0; k < 12 + trial; ++k) r.push_back({double(c(rng)), double(c(rng))});
    }
    std::vector<BoolEdge> edges;
    addRingEdges(edges, rings, 0, 1);
    check(edges, "zigzag " + std::to_string(trial));
  }
  // Raw offset rings of wiggly rings: many short edges crossing their neighbours where inner
  // corners loop back, the crossings rounded onto a coarse grid so that the second round finds
  // new ones among the pieces. An edge with a recorded cut at its own end, and one with a single
  // recorded cut inside, ride along.
  std::uniform_real_distribution<double> u(0, 1);
  for (int trial = 0; trial < 12; ++trial) {
    Polygons raw;
    for (int r = 0; r < 2; ++r) {
      Polyline ring;
      const int n = 24 + 4 * trial;
      const double phase = 6 * u(rng);
      for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        const double radius = 3 + 0.8 * std::sin(5 * a + phase) + 0.3 * u(rng);
        ring.push_back({4.0 * r + radius * std::cos(a), radius * std::sin(a)});
      }
      raw.push_back(rawOffsetRing(ring, trial % 2 ? 0.6 : -0.6, 0.05, JoinKind::round, {}));
    }
    std::vector<BoolEdge> edges;
    addRingEdges(edges, raw, 0, 40 + 20 * trial);
    edges[3].splits = {edges[3].a};
    edges[5].splits = {{(edges[5].a.x + edges[5].b.x) / 2, (edges[5].a.y + edges[5].b.y) / 2}};
    check(edges, "offset rings " + std::to_string(trial));
  }
}

TEST(BooleanGraph, TiedPointsKeepTheWalkOrder) {
  // Both edges cross the diagonal near (33.5, 33.5); the crossings round to (33, 34) and (34, 33),
  // two points at the same position along the diagonal, so the order in which they were recorded
  // decides how the diagonal is cut. Far edges make the round one of few cut edges as well.
  for (int far = 0; far < 2; ++far) {
    std::vector<BoolEdge> edges = {
        {{0, 0}, {100, 100}, 0, {}}, {{92, 20}, {1, 41}, 0, {}}, {{71, 96}, {14, 1}, 0, {}}};
    for (int k = 0; k < far * 40; ++k) edges.push_back({{1000 + 3 * k, 0}, {1001 + 3 * k, 5}, 1, {}});
    std::vector<BoolEdge> walked = edges;
    walkResolve(walked);
    resolveIntersections(edges);
    ASSERT_EQ(edges.size(), walked.size());
    for (size_t k = 0; k < edges.size(); ++k) {
      EXPECT_EQ(str({edges[k].a, edges[k].b}), str({walked[k].a, walked[k].b})) << k;
    }
  }
}

TEST(BooleanGraph, ResolvedEdgesMeetOnlyAtEnds) {
  // A star of five edges through one point, a long edge under a fan, and collinear overlaps.
  std::vector<BoolEdge> edges = {
      {{0, 0}, {100, 100}, 0, {}},  {{0, 100}, {100, 0}, 0, {}}, {{50, 0}, {50, 100}, 0, {}},
      {{0, 50}, {100, 50}, 1, {}},  {{0, 0}, {300, 0}, 1, {}},   {{100, 0}, {200, 0}, 0, {}},
      {{250, 0}, {150, 0}, 1, {}},  {{7, 3}, {93, 61}, 0, {}},   {{3, 97}, {88, 2}, 1, {}},
  };
  resolveIntersections(edges);
  for (const BoolEdge& e : edges) {
    BoolEdge copy = e;
    for (const BoolEdge& g : edges) {
      BoolEdge other = g;
      if (&g != &e) {
        EXPECT_FALSE(intersectEdges(copy, other)) << str({e.a, e.b}) << " " << str({g.a, g.b});
      }
    }
  }
}

TEST(BooleanGraph, WindingsCancelAndMerge) {
  // Two squares of one operand sharing a side, same rotational sense: the side cancels.
  {
    std::vector<BoolEdge> edges;
    addRingEdges(edges, {rect(0, 0, 1, 1), rect(1, 0, 2, 1)}, 0, 10);
    resolveIntersections(edges);
    PlanarGraph g = buildPlanarGraph(edges);
    EXPECT_EQ(g.points.size(), 6u);
    EXPECT_EQ(g.edges.size(), 6u);
    for (int32_t v = 0; v < 6; ++v) EXPECT_EQ(adjacencyOf(g, v).size(), 2u);
    EXPECT_EQ(findVertex(g, {10, 5}), -1);
  }
  // A ring and its reverse: every edge cancels, every vertex keeps its index with no edges.
  {
    std::vector<BoolEdge> edges;
    addRingEdges(edges, {rect(0, 0, 1, 1), reversed(rect(0, 0, 1, 1))}, 0, 10);
    PlanarGraph g = buildPlanarGraph(edges);
    EXPECT_EQ(g.points.size(), 4u);
    EXPECT_TRUE(g.edges.empty());
    EXPECT_EQ(findVertex(g, {10, 10}), 2);
    for (int32_t v = 0; v < 4; ++v) EXPECT_TRUE(adjacencyOf(g, v).empty());
  }
  // Collinear overlapping edges of the two operands: the shared stretch sums both windings.
  {
    std::vector<BoolEdge> edges = {{{0, 0}, {10, 0}, 0, {}}, {{15, 0}, {5, 0}, 1, {}}};
    resolveIntersections(edges);
    PlanarGraph g = buildPlanarGraph(edges);
    ASSERT_EQ(g.edges.size(), 3u);
    struct Want {
      IntPoint a, b;
      int w0, w1;
    } want[] = {{{0, 0}, {5, 0}, 1, 0}, {{5, 0}, {10, 0}, 1, -1}, {{10, 0}, {15, 0}, 0, -1}};
    for (const Want& w : want) {
      bool found = false;
      for (const GraphEdge& e : g.edges) {
        if (g.points[e.lo] == w.a && g.points[e.hi] == w.b) {
          found = true;
          EXPECT_EQ(e.winding[0], w.w0);
          EXPECT_EQ(e.winding[1], w.w1);
        }
      }
      EXPECT_TRUE(found) << str({w.a, w.b});
    }
  }
  std::vector<BoolEdge> bad = {{{0, 0}, {1, 0}, 2, {}}};
  EXPECT_THROW(buildPlanarGraph(bad), IndexError);
}

TEST(BooleanGraph, AdjacencyByAngle) {
  // Edges from the centre in every direction class, listed out of order.
  IntPoint c{0, 0};
  IntPoint ends[] = {{-5, 0}, {3, 3}, {0, -4}, {5, 0}, {-2, -7}, {1, 9}, {-6, 1}, {4, -1}};
  std::vector<BoolEdge> edges;
  for (IntPoint p : ends) edges.push_back({c, p, 0, {}});
  PlanarGraph g = buildPlanarGraph(edges);
  std::span<const int32_t> adj = adjacencyOf(g, 0);
  ASSERT_EQ(adj.size(), 8u);
  double last = -10;
  for (size_t k = 0; k < adj.size(); ++k) {
    IntPoint d = g.points[halfEdgeDest(g, adj[k])];
    double angle = std::atan2(double(d.y), double(d.x));
    EXPECT_GT(angle, last);
    last = angle;
    EXPECT_EQ(g.position[adj[k]], int32_t(k));
  }
  EXPECT_EQ(g.points[halfEdgeDest(g, adj.back())], (IntPoint{-5, 0}));  // pi comes last
}

TEST(BooleanCheck, NormalisedCheckSeesFaults) {
  struct Case {
    const char* name;
    Polygons polys;
  } cases[] = {
      {"clockwise outer ring", {reversed(rect(0, 0, 1, 1))}},
      {"counter-clockwise hole", {rect(0, 0, 4, 4), rect(1, 1, 2, 2)}},
      {"overlapping rings", {rect(0, 0, 2, 2), rect(1, 1, 3, 3)}},
      {"crossing ring", {{{0, 0}, {1, 1}, {1, 0}, {0, 1}}}},
      {"shared stretch of edge", {rect(0, 0, 1, 1), rect(1, 0.5, 2, 2)}},
      {"point off the grid", {{{0, 0}, {1.00001, 0}, {0, 1}}}},
      {"two points", {{{0, 0}, {1, 0}}}},
  };
  for (const Case& c : cases) EXPECT_NE(normalisedProblem(c.polys), "") << c.name;
  EXPECT_EQ(normalisedProblem({rect(0, 0, 4, 4), reversed(rect(1, 1, 2, 2)), rect(4, 4, 5, 5)}), "");
}

// Ring count, area and orientation of the engine's results; every result must be normalised.
TEST(BooleanCore, StatedCases) {
  const Polyline sq = rect(0, 0, 10, 10);
  const Polyline figureEight = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
  const Polyline twice = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // A pentagram: its point triangles wind once, the pentagon in the middle twice.
  Polyline star;
  for (int k = 0; k < 5; ++k) {
    double a = std::numbers::pi / 2 + k * 4 * std::numbers::pi / 5;
    star.push_back({10 * std::cos(a), 10 * std::sin(a)});
  }
  const double inner = 10 * std::cos(2 * std::numbers::pi / 5) / std::cos(std::numbers::pi / 5);
  const double starArea = 5 * 10 * inner * std::sin(std::numbers::pi / 5);
  const double pentagon = 2.5 * inner * inner * std::sin(2 * std::numbers::pi / 5);

  struct Case {
    const char* name;
    Polygons a, b;
    BoolOp op;
    FillRule ra, rb;
    double area;
    size_t rings;
    size_t holes;
    size_t points;  // 0: not checked
  } cases[] = {
      {"union of disjoint squares", {sq}, {rect(20, 0, 30, 10)}, BoolOp::unite, FillRule::nonZero, FillRule::nonZero, 200, 2, 0, 8},
      {"union of corner-overlapping squares", {sq}, {rect(5, 5, 15, 15)}, BoolOp::unite, FillRule::nonZero, FillRule::nonZero, 175,
       1, 0, 8},
      {"intersection of corner-overlapping squares", {sq}, {rect(5, 5, 15, 15)}, BoolOp::intersection, FillRule::nonZero,
       FillRule::nonZero, 25, 1, 0, 4},
      {"xor of corner-overlapping squares", {sq}, {rect(5, 5, 15, 15)}, BoolOp::exclusiveOr, FillRule::nonZero, FillRule::nonZero, 150, 2,
       0, 12},
      {"difference makes a hole", {rect(0, 0, 20, 20)}, {rect(5, 5, 7, 7)}, BoolOp::difference, FillRule::nonZero,
       FillRule::nonZero, 396, 2, 1, 8},
      {"intersection along a shared side", {sq}, {rect(10, 0, 20, 10)}, BoolOp::intersection, FillRule::nonZero, FillRule::nonZero,
       0, 0, 0, 0},
      {"union along a shared side", {sq}, {rect(10, 0, 20, 10)}, BoolOp::unite, FillRule::nonZero, FillRule::nonZero, 200, 1, 0, 4},
      {"xor of identical squares", {sq}, {sq}, BoolOp::exclusiveOr, FillRule::nonZero, FillRule::nonZero, 0, 0, 0, 0},
      {"areas meeting at one vertex", {sq}, {rect(10, 10, 20, 20)}, BoolOp::unite, FillRule::nonZero, FillRule::nonZero, 200, 2, 0,
       8},
      // The triangle's corner lies inside the square's side: the two touch at that point only.
      {"T-junction between operands", {sq}, {{{10, 5}, {20, 0}, {20, 10}}}, BoolOp::unite, FillRule::nonZero, FillRule::nonZero,
       150, 2, 0, 7},
      {"T-junction within one ring", {{{0, 0}, {20, 0}, {20, 10}, {10, 0}}}, {}, BoolOp::unite, FillRule::nonZero,
       FillRule::nonZero, 50, 1, 0, 3},
      {"collinear overlaps", {sq}, {rect(5, 0, 15, 10)}, BoolOp::unite, FillRule::nonZero, FillRule::nonZero, 150, 1, 0, 4},
      {"collinear overlaps, intersection", {sq}, {rect(5, 0, 15, 10)}, BoolOp::intersection, FillRule::nonZero, FillRule::nonZero,
       50, 1, 0, 4},
      {"partly shared side", {sq}, {rect(10, 5, 20, 15)}, BoolOp::unite, FillRule::nonZero, FillRule::nonZero, 200, 1, 0, 8},
      {"island in a hole",
       {rect(0, 0, 30, 30), reversed(rect(5, 5, 25, 25)), rect(10, 10, 20, 20)},
       {},
       BoolOp::unite,
       FillRule::nonZero,
       FillRule::nonZero,
       600,
       3,
       1,
       12},
      {"clockwise ring, non-zero", {reversed(sq)}, {}, BoolOp::unite, FillRule::nonZero, FillRule::nonZero, 100, 1, 0, 4},
      {"clockwise ring, positive", {reversed(sq)}, {}, BoolOp::unite, FillRule::positive, FillRule::nonZero, 0, 0, 0, 0},
      {"figure-eight, even-odd", {figureEight}, {}, BoolOp::unite, FillRule::evenOdd, FillRule::nonZero, 50, 2, 0, 6},
      {"figure-eight, non-zero", {figureEight}, {}, BoolOp::unite, FillRule::nonZero, FillRule::nonZero, 50, 2, 0, 6},
      {"figure-eight, positive", {figureEight}, {}, BoolOp::unite, FillRule::positive, FillRule::nonZero, 25, 1, 0, 3},
      {"square wound twice, non-zero", {twice}, {}, BoolOp::unite, FillRule::nonZero, FillRule::nonZero, 100, 1, 0, 4},
      {"square wound twice, even-odd", {twice}, {}, BoolOp::unite, FillRule::evenOdd, FillRule::nonZero, 0, 0, 0, 0},
      {"square wound twice, positive", {twice}, {}, BoolOp::unite, FillRule::positive, FillRule::nonZero, 100, 1, 0, 4},
      {"pentagram, non-zero", {star}, {}, BoolOp::unite, FillRule::nonZero, FillRule::nonZero, starArea, 1, 0, 10},
      {"pentagram, even-odd", {star}, {}, BoolOp::unite, FillRule::evenOdd, FillRule::nonZero, starArea - pentagon, 5, 0, 15},
      {"pentagram minus its even-odd self", {star}, {star}, BoolOp::difference, FillRule::nonZero, FillRule::evenOdd, pentagon, 1, 0,
       5},
      {"unknown rule byte counts as non-zero", {figureEight}, {}, BoolOp::unite, FillRule(7), FillRule::nonZero, 50, 2, 0, 6},
      {"difference with empty second operand", {reversed(sq)}, {}, BoolOp::difference, FillRule::nonZero, FillRule::nonZero, 100, 1,
       0, 4},
      {"difference with empty first operand", {}, {sq}, BoolOp::difference, FillRule::nonZero, FillRule::nonZero, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Polygons r = booleanOp(c.a, c.b, c.op, c.ra, c.rb, 10000);
    EXPECT_NEAR(polygonsArea(r), c.area, 1e-3) << c.name;
    EXPECT_EQ(r.size(), c.rings) << c.name;
    size_t holes = 0;
    for (const Polyline& ring : r) holes += polygonArea(ring) < 0;
    EXPECT_EQ(holes, c.holes) << c.name;
    if (c.points) {
      EXPECT_EQ(geometrytest::pointCount(r), c.points) << c.name;
    }
    EXPECT_EQ(normalisedProblem(r), "") << c.name;
  }
}

TEST(BooleanCore, CornerOverlapRingIsTheOutline) {
  Polygons r = unionPolygonSets({rect(0, 0, 10, 10)}, {rect(5, 5, 15, 15)});
  ASSERT_EQ(r.size(), 1u);
  // Starts at the origin of the lowest-numbered boundary half-edge: the first input vertex.
  Polyline want = {{0, 0}, {10, 0}, {10, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 10}, {0, 10}};
  ASSERT_EQ(r[0].size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(r[0][i] == want[i]) << i;
}

TEST(BooleanCore, ResultsFeedBackUnchanged) {
  // A normalised result is a fixed point under every rule.
  Polygons r = differencePolygons({rect(0, 0, 20, 20), rect(30, 0, 40, 10)},
                                  {rect(5, 5, 15, 15), rect(35, -5, 36, 20)});
  ASSERT_EQ(normalisedProblem(r), "");
  for (FillRule rule : {FillRule::nonZero, FillRule::evenOdd, FillRule::positive}) {
    Polygons again = unionPolygons(r, rule, 10000);
    EXPECT_NEAR(polygonsArea(again), polygonsArea(r), 1e-9);
    EXPECT_EQ(again.size(), r.size());
    EXPECT_EQ(geometrytest::pointCount(again), geometrytest::pointCount(r));
  }
}

TEST(BooleanCore, FarFromTheOrigin) {
  // 50 m out. A triangle sharing the outer half of the long edge joins the big one; so does a
  // triangle whose corner lies less than half a grid unit beside that edge (in the cell of a point
  // of it): its side from that corner to the far end snaps onto the long edge.
  const Vec2 end{50000.0018, 49999.9994};
  const Polyline far = {{0, 0}, end, {0, 49999.9994}};
  const Polyline shared = {{25000.0009, 24999.9997}, {50000.0018, 24999.9997}, end};
  const Polyline beside = {{27083.3343, 27083.333}, {50000.0018, 27083.333}, end};
  Polygons joined = unionPolygonSets({far}, {shared});
  EXPECT_EQ(joined.size(), 1u);
  EXPECT_EQ(geometrytest::pointCount(joined), 5u);
  EXPECT_EQ(normalisedProblem(joined), "");
  EXPECT_NEAR(polygonsArea(joined), polygonArea(far) + polygonArea(shared), 1e-3);
  Polygons apart = unionPolygonSets({far}, {beside});
  EXPECT_EQ(apart.size(), 1u);
  EXPECT_EQ(geometrytest::pointCount(apart), 5u);
  EXPECT_EQ(normalisedProblem(apart), "");
  EXPECT_TRUE(intersectPolygons({far}, {beside}).empty());
}

TEST(BooleanCore, NearTheEndOfTheGrid) {
  // 3e14 mm is 3e18 grid units: differences still fit 64 bits, products only 128.
  const double big = 3e14;
  Polygons r = unionPolygonSets({rect(-big, -big, big / 3, big / 3)}, {rect(-big / 3, -big / 3, big, big)});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].size(), 8u);
  EXPECT_NEAR(polygonsArea(r) / (big * big), 2 * (4.0 / 3) * (4.0 / 3) - (2.0 / 3) * (2.0 / 3), 1e-9);
  Polygons x = xorPolygons({{{-big, -big}, {big, -big + 7}, {0, big}}}, {{{-big, big}, {0, -big}, {big, big - 3}}});
  EXPECT_FALSE(x.empty());
  EXPECT_EQ(normalisedProblem(x, 10000, false), "");
  EXPECT_EQ(normalisedProblem(r, 10000, false), "");
}

TEST(BooleanOps, Paths) {
  auto circle = [](double r, bool ccw) {
    Path p = circlePath(0, 0, r);
    return ccw ? p : reversePath(p);
  };
  Polygons region = regionOfPaths({circle(10, true), circle(5, true)}, 0.01);
  ASSERT_EQ(region.size(), 2u);
  size_t holes = (polygonArea(region[0]) < 0) + (polygonArea(region[1]) < 0);
  EXPECT_EQ(holes, 1u);
  EXPECT_NEAR(polygonsArea(region), std::numbers::pi * 75, 0.5);
  EXPECT_EQ(normalisedProblem(region), "");

  Polygons disc = unionPaths({circle(10, true), circle(5, true)}, 0.01);
  ASSERT_EQ(disc.size(), 1u);
  EXPECT_NEAR(polygonsArea(disc), std::numbers::pi * 100, 0.5);
  // Opposite senses: the inner circle cancels the outer one under the non-zero rule too.
  EXPECT_EQ(unionPaths({circle(10, true), circle(5, false)}, 0.01).size(), 2u);

  Path open = newPath(false);
  moveTo(open, 0, 0);
  lineTo(open, 10, 0);
  lineTo(open, 0, 10);
  Polygons tri = regionOfPaths({open}, 0.01);
  ASSERT_EQ(tri.size(), 1u);
  EXPECT_NEAR(polygonsArea(tri), 50, 1e-9);

  Path two = newPath(false);
  moveTo(two, 0, 0);
  lineTo(two, 10, 0);
  Path one = newPath(true);
  moveTo(one, 3, 3);
  EXPECT_TRUE(unionPaths({two, one}, 0.01).empty());
  EXPECT_TRUE(regionOfPaths({}, 0.01).empty());
}

TEST(BooleanOps, PolygonsArea) {
  EXPECT_EQ(polygonsArea({}), 0);
  EXPECT_NEAR(polygonsArea({rect(0, 0, 10, 10), reversed(rect(2, 2, 4, 4))}), 96, 1e-12);
}

// Random and degenerate pairs against shapely's areas (data/gen_boolean_pairs.py).
TEST(BooleanOps, AgreeWithOracleAreas) {
  auto records = geometrytest::readFixture(std::string(MIRSEL_TEST_DATA) + "/boolean_pairs.txt");
  ASSERT_GT(records.size(), 20u);
  for (const auto& rec : records) {
    const std::vector<double>* areas = rec.get("areas");
    const std::vector<double>* perimeter = rec.get("perimeter");
    ASSERT_TRUE(areas && areas->size() == 4 && perimeter && perimeter->size() == 1) << rec.name;
    // Crossings snap to the grid: each moves the outline by at most a grid unit.
    const double tol = 1e-4 * (*perimeter)[0] + 1e-9;
    Polygons results[4] = {unionPolygonSets(rec.a, rec.b), intersectPolygons(rec.a, rec.b),
                           differencePolygons(rec.a, rec.b), xorPolygons(rec.a, rec.b)};
    const char* names[4] = {"union", "intersection", "difference", "xor"};
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(polygonsArea(results[k]), (*areas)[k], tol) << rec.name << " " << names[k];
      EXPECT_EQ(normalisedProblem(results[k]), "") << rec.name << " " << names[k];
    }
  }
}


// A ring that passes one point twice: empty when there is none.
std::string repeatedPoint(const Polygons& polys) {
  for (size_t r = 0; r < polys.size(); ++r) {
    std::set<std::pair<double, double>> seen;
    for (Vec2 p : polys[r]) {
      if (!seen.insert({p.x, p.y}).second) {
        return "ring " + std::to_string(r) + " passes (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
               ") twice";
      }
    }
  }
  return "";
}

// Random rings with random holes against other shapes, against copies of themselves moved by one
// and two grid units in x and y and against rotated copies; shapely computes the areas when the
// test runs (data/gen_boolean_property.py). Nearly coincident edges are where rounding crossings
// to the grid can go wrong.
TEST(BooleanOps, PropertyAgainstShapely) {
  const std::string out = testsupport::scratchPath("boolean-property.txt");
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/gen_boolean_property.py", out}), 0)
      << "python3-shapely is needed";
  auto records = geometrytest::readFixture(out);
  std::remove(out.c_str());
  ASSERT_GT(records.size(), 1000u);
  int failures = 0;
  for (const auto& rec : records) {
    const std::vector<double>* areas = rec.get("areas");
    const std::vector<double>* perimeter = rec.get("perimeter");
    ASSERT_TRUE(areas && areas->size() == 4 && perimeter && perimeter->size() == 1) << rec.name;
    const double tol = 1e-4 * (*perimeter)[0] + 1e-9;
    // The last is the union of both operands' rings as one operand, as offsets and strokes unite
    // their own overlapping rings.
    Polygons both = rec.a;
    both.insert(both.end(), rec.b.begin(), rec.b.end());
    Polygons results[5] = {unionPolygonSets(rec.a, rec.b), intersectPolygons(rec.a, rec.b),
                           differencePolygons(rec.a, rec.b), xorPolygons(rec.a, rec.b),
                           unionPolygons(both, FillRule::nonZero, 10000)};
    const char* names[5] = {"union", "intersection", "difference", "xor", "union as one operand"};
    for (int k = 0; k < 5; ++k) {
      const double area = polygonsArea(results[k]);
      const std::string shape = normalisedProblem(results[k]), twice = repeatedPoint(results[k]);
      const bool ok = std::fabs(area - (*areas)[k % 4]) <= tol && shape.empty() && twice.empty();
      EXPECT_TRUE(ok) << rec.name << " " << names[k] << ": area " << area << ", shapely " << (*areas)[k] << " "
                      << shape << " " << twice;
      failures += !ok;
      if (failures > 20) FAIL() << "more failures left out";
    }
  }
}


// Tiny rings tangled on a grid of a few points (data/gen_tangle_areas.py, with shapely's areas for
// every fill rule), as a traced or small text outline makes them. Rounding crossings onto cell
// corners once made the pieces multiply without end; each operation must end with its edges in
// proportion to its input and a valid result, at the 0.1 um grid step and at a 1 mm one, where
// rounding moves nothing that shows in the areas.
TEST(BooleanOps, TangledRingsEndInProportionAndAgreeWithShapely) {
  const std::string out = testsupport::scratchPath("boolean-tangles.txt");
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/gen_tangle_areas.py", out}), 0)
      << "python3-shapely is needed";
  auto records = geometrytest::readFixture(out);
  std::remove(out.c_str());
  ASSERT_FALSE(records.empty());
  const std::pair<const char*, FillRule> rules[] = {
      {"nonzero", FillRule::nonZero}, {"evenodd", FillRule::evenOdd}, {"positive", FillRule::positive}};
  const BoolOp ops[] = {BoolOp::unite, BoolOp::intersection, BoolOp::difference, BoolOp::exclusiveOr};
  for (const auto& rec : records) {
    for (double step : {1e-4, 1.0}) {
      Polygons a = rec.a, b = rec.b;
      for (Polygons* polys : {&a, &b}) {
        for (Polyline& ring : *polys) {
          for (Vec2& v : ring) v = v * step;
        }
      }
      Polygons all = a;
      all.insert(all.end(), b.begin(), b.end());
      std::vector<BoolEdge> edges;
      addRingEdges(edges, a, 0, 10000);
      addRingEdges(edges, b, 1, 10000);
      const size_t input = edges.size();
      resolveIntersections(edges);
      EXPECT_LE(edges.size(), 16 * input + 256) << rec.name << " step " << step;

      const auto start = std::chrono::steady_clock::now();
      for (const auto& [ruleName, rule] : rules) {
        const std::vector<double>* areas = rec.get(ruleName);
        ASSERT_TRUE(areas && areas->size() == 5) << rec.name << " " << ruleName;
        Polygons results[5] = {unionPolygons(all, rule, 10000)};
        for (int k = 0; k < 4; ++k) results[k + 1] = booleanOp(a, b, ops[k], rule, rule, 10000);
        for (int k = 0; k < 5; ++k) {
          const std::string what = rec.name + " " + ruleName + " result " + std::to_string(k) + " step " +
                                   std::to_string(step);
          EXPECT_EQ(normalisedProblem(results[k]), "") << what;
          EXPECT_EQ(repeatedPoint(results[k]), "") << what;
          // At the fine step rounding moves edges by a good part of the rings' size; only the
          // coarse one is compared.
          if (step == 1.0) {
            EXPECT_NEAR(polygonsArea(results[k]), (*areas)[k], 1e-3) << what;
          }
        }
      }
      EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20.0)
          << rec.name << " step " << step;
    }
  }
}

}  // namespace
}  // namespace mirsel
