#include "geometry/medial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "geometry/path.h"
#include "geometry/polyline.h"

namespace mirsel {
namespace {

constexpr double kPiMedial = std::numbers::pi;

Polyline circle(double cx, double cy, double r, int n, bool ccw) {
  Polyline p;
  for (int k = 0; k < n; ++k) {
    double a = 2 * kPiMedial * k / n * (ccw ? 1 : -1);
    p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return p;
}

double distToOutline(const Polygons& region, Vec2 p) {
  double best = 1e300;
  for (const Polyline& ring : region)
    for (size_t k = 0; k < ring.size(); ++k)
      best = std::min(best, distToSegment(ring[k], ring[(k + 1) % ring.size()], p));
  return best;
}

size_t degree(const MedialGraph& g, size_t v) {
  return g.adj[v].size();
}

// What every graph must satisfy: consistent adjacency; nodes inside with their radius equal to the
// distance to the outline, or corner nodes on a sharp vertex; no isolated nodes and, since the
// regions here are large, no component shorter than 4 spacings.
//
// A node's circle passes through three outline samples and holds no sample, so the outline can
// enter it only between two neighbouring samples, at most spacing apart: by the sagitta of such a
// chord, r - sqrt(r^2 - spacing^2 / 4), or by all of r when the circle is smaller than that.
void expectSoundGraph(const Polygons& region, const MedialGraph& g, double spacing) {
  ASSERT_EQ(g.adj.size(), g.nodes.size());
  ASSERT_FALSE(g.nodes.empty());
  for (size_t k = 0; k < g.edges.size(); ++k) {
    const MedialEdge& e = g.edges[k];
    ASSERT_TRUE(e.a >= 0 && size_t(e.a) < g.nodes.size() && e.b >= 0 && size_t(e.b) < g.nodes.size());
    EXPECT_NE(std::find(g.adj[size_t(e.a)].begin(), g.adj[size_t(e.a)].end(), int32_t(k)),
              g.adj[size_t(e.a)].end());
    EXPECT_NE(std::find(g.adj[size_t(e.b)].begin(), g.adj[size_t(e.b)].end(), int32_t(k)),
              g.adj[size_t(e.b)].end());
  }
  for (size_t v = 0; v < g.nodes.size(); ++v) {
    const MedialNode& n = g.nodes[v];
    EXPECT_GT(degree(g, v), 0u) << "isolated node " << v;
    if (n.r == 0) {
      // A corner node: on a vertex of the outline, at the end of one edge.
      EXPECT_EQ(degree(g, v), 1u);
      bool onVertex = false;
      for (const Polyline& ring : region)
        for (Vec2 p : ring) onVertex |= p.x == n.x && p.y == n.y;
      EXPECT_TRUE(onVertex) << "corner node (" << n.x << ", " << n.y << ")";
      continue;
    }
    EXPECT_TRUE(insidePolygons(region, n.x, n.y)) << "node (" << n.x << ", " << n.y << ")";
    const double sagitta = n.r - std::sqrt(std::max(0.0, n.r * n.r - spacing * spacing / 4));
    EXPECT_NEAR(n.r, distToOutline(region, {n.x, n.y}), sagitta + 1e-4)
        << "node (" << n.x << ", " << n.y << ") r " << n.r;
  }
  // Components by a plain flood fill over the edges.
  std::vector<int> comp(g.nodes.size(), -1);
  std::vector<double> len;
  for (size_t v = 0; v < g.nodes.size(); ++v) {
    if (comp[v] >= 0) continue;
    comp[v] = int(len.size());
    len.push_back(0);
    std::vector<size_t> st{v};
    while (!st.empty()) {
      size_t x = st.back();
      st.pop_back();
      for (int32_t k : g.adj[x]) {
        size_t y =
            size_t(g.edges[size_t(k)].a) == x ? size_t(g.edges[size_t(k)].b) : size_t(g.edges[size_t(k)].a);
        if (comp[y] >= 0) continue;
        comp[y] = comp[v];
        len.back() += std::hypot(g.nodes[y].x - g.nodes[x].x, g.nodes[y].y - g.nodes[x].y);
        st.push_back(y);
      }
    }
  }
  for (double L : len) EXPECT_GE(L, 4 * spacing);
  // No centre line crosses the outline (where a ring runs inside another part of the region it is
  // no outline); edges to corner nodes end on it.
  for (const Polyline& ring : region) {
    for (size_t k = 0; k < ring.size(); ++k) {
      const Vec2 q1 = ring[k], q2 = ring[(k + 1) % ring.size()];
      const Vec2 mid = lerp(q1, q2, 0.5), off = perp(normalized(q2 - q1)) * 1e-6;
      if (insidePolygons(region, mid.x + off.x, mid.y + off.y) ==
          insidePolygons(region, mid.x - off.x, mid.y - off.y)) {
        continue;
      }
      for (const MedialEdge& e : g.edges) {
        const Vec2 a{g.nodes[size_t(e.a)].x, g.nodes[size_t(e.a)].y};
        const Vec2 b{g.nodes[size_t(e.b)].x, g.nodes[size_t(e.b)].y};
        SegmentCrossing c = segmentIntersection(a, b, q1, q2);
        EXPECT_FALSE(c.found && c.t > 1e-9 && c.t < 1 - 1e-9)
            << "edge (" << a.x << ", " << a.y << ") - (" << b.x << ", " << b.y << ") crosses the outline";
      }
    }
  }
}

// Chains cover every edge exactly once, consecutive nodes joined by an edge.
void expectChainsCoverEdges(const MedialGraph& g, const std::vector<MedialChain>& chains) {
  std::multiset<std::pair<std::pair<double, double>, std::pair<double, double>>> want, got;
  auto key = [](const MedialNode& a, const MedialNode& b) {
    auto p = std::make_pair(a.x, a.y), q = std::make_pair(b.x, b.y);
    return p < q ? std::make_pair(p, q) : std::make_pair(q, p);
  };
  for (const MedialEdge& e : g.edges) want.insert(key(g.nodes[size_t(e.a)], g.nodes[size_t(e.b)]));
  for (const MedialChain& c : chains) {
    EXPECT_GE(c.size(), 2u);
    for (size_t k = 0; k + 1 < c.size(); ++k) got.insert(key(c[k], c[k + 1]));
  }
  EXPECT_EQ(got, want);
}

TEST(MedialTest, RectangleMainChainOnTheMidline) {
  const Polygons rect{{{0, 0}, {100, 0}, {100, 20}, {0, 20}}};
  const double spacing = 0.25;
  MedialGraph g = medialAxis(rect, spacing, 12, 3);
  expectSoundGraph(rect, g, spacing);
  std::vector<MedialChain> chains = medialChains(g);
  expectChainsCoverEdges(g, chains);
  // The longest chain runs along y = 10 between the two junctions near x = 10 and x = 90.
  auto chainLength = [](const MedialChain& c) {
    double L = 0;
    for (size_t k = 0; k + 1 < c.size(); ++k) L += std::hypot(c[k + 1].x - c[k].x, c[k + 1].y - c[k].y);
    return L;
  };
  const MedialChain& main =
      *std::max_element(chains.begin(), chains.end(),
                        [&](const auto& a, const auto& b) { return chainLength(a) < chainLength(b); });
  double minX = 1e9, maxX = -1e9;
  for (const MedialNode& n : main) {
    minX = std::min(minX, n.x);
    maxX = std::max(maxX, n.x);
    if (n.x > 11 && n.x < 89) {
      EXPECT_NEAR(n.y, 10, 0.01);
      EXPECT_NEAR(n.r, 10, 0.01);
    }
  }
  EXPECT_LT(minX, 11);
  EXPECT_GT(maxX, 89);
  // Each corner is reached by a branch that ends there with radius 0.
  for (Vec2 c : {Vec2{0, 0}, Vec2{100, 0}, Vec2{100, 20}, Vec2{0, 20}}) {
    int ends = 0;
    for (const MedialChain& ch : chains) {
      for (const MedialNode* n : {&ch.front(), &ch.back()}) ends += n->x == c.x && n->y == c.y && n->r == 0;
    }
    EXPECT_EQ(ends, 1) << "corner (" << c.x << ", " << c.y << ")";
  }
}

TEST(MedialTest, GlyphLikeRegions) {
  std::vector<std::pair<std::string, Polygons>> regions;
  regions.push_back({"L", {{{0, 0}, {30, 0}, {30, 8}, {8, 8}, {8, 40}, {0, 40}}}});
  regions.push_back({"O", {circle(0, 0, 20, 160, true), circle(0.7, -0.4, 11, 120, false)}});
  // A "C": an annular sector with square ends.
  Polyline c;
  for (int k = 0; k <= 60; ++k) {
    double a = kPiMedial / 5 + (2 * kPiMedial - 2 * kPiMedial / 5) * k / 60;
    c.push_back({18 * std::cos(a), 18 * std::sin(a)});
  }
  for (int k = 60; k >= 0; --k) {
    double a = kPiMedial / 5 + (2 * kPiMedial - 2 * kPiMedial / 5) * k / 60;
    c.push_back({11 * std::cos(a), 11 * std::sin(a)});
  }
  regions.push_back({"C", {c}});
  regions.push_back({"star", {flattenPath(starPath(0, 0, 25, 11, 5, 0.3), 0.01)}});
  // An "i": a stem and a separate dot.
  regions.push_back({"i", {{{0, 0}, {6, 0}, {6, 24}, {0, 24}}, {{0, 28}, {6, 28}, {6, 34}, {0, 34}}}});
  // Overlapping strokes, as glyphs often have: the inner parts of each outline lie inside the
  // other stroke, and no centre line may step across them between neighbouring samples.
  regions.push_back(
      {"plus", {{{0, 10}, {40, 10}, {40, 18}, {0, 18}}, {{16, 0}, {24, 0}, {24, 30}, {16, 30}}}});
  // A speck too small for a centre line of its own next to a large shape: its nodes go.
  regions.push_back(
      {"speck", {{{0, 0}, {6, 0}, {6, 24}, {0, 24}}, {{10, 10}, {10.3, 10}, {10.3, 10.3}, {10, 10.3}}}});
  const double spacing = 0.25;
  for (const auto& [name, region] : regions) {
    SCOPED_TRACE(name);
    MedialGraph g = medialAxis(region, spacing, 12, 3);
    expectSoundGraph(region, g, spacing);
    expectChainsCoverEdges(g, medialChains(g));
    // The same arguments give the same graph.
    MedialGraph again = medialAxis(region, spacing, 12, 3);
    ASSERT_EQ(again.nodes.size(), g.nodes.size());
    ASSERT_EQ(again.edges.size(), g.edges.size());
    for (size_t k = 0; k < g.nodes.size(); ++k) {
      EXPECT_EQ(again.nodes[k].x, g.nodes[k].x);
      EXPECT_EQ(again.nodes[k].r, g.nodes[k].r);
    }
  }
}

TEST(MedialTest, ShortPiecesStayWhenNothingIsLong) {
  // The same speck alone keeps its short centre line.
  const Polygons speck{{{10, 10}, {10.3, 10}, {10.3, 10.3}, {10, 10.3}}};
  MedialGraph g = medialAxis(speck, 0.25, 12, 3);
  EXPECT_FALSE(g.nodes.empty());
  EXPECT_FALSE(g.edges.empty());
  for (const MedialNode& n : g.nodes) {
    EXPECT_GE(n.x, 10);
    EXPECT_LE(n.x, 10.3);
  }
}

TEST(MedialTest, AnnulusIsOneClosedChain) {
  const Polygons ring{circle(5, 5, 20, 200, true), circle(5, 5, 12, 140, false)};
  MedialGraph g = medialAxis(ring, 0.2, 12, 3);
  std::vector<MedialChain> chains = medialChains(g);
  ASSERT_EQ(chains.size(), 1u);
  const MedialChain& c = chains[0];
  EXPECT_EQ(c.front().x, c.back().x);
  EXPECT_EQ(c.front().y, c.back().y);
  for (const MedialNode& n : c) {
    EXPECT_NEAR(std::hypot(n.x - 5, n.y - 5), 16, 0.05);
    EXPECT_NEAR(n.r, 4, 0.05);
  }
}

TEST(MedialTest, EmptyAndDegenerateRegions) {
  struct Case {
    const char* name;
    Polygons region;
    double spacing;
  };
  const Case cases[] = {
      {"no rings", {}, 0.25},
      {"rings too short", {{{0, 0}, {5, 5}}, {{1, 1}}}, 0.25},
      {"collinear ring", {{{0, 0}, {5, 0}, {10, 0}}}, 0.25},
      {"zero spacing", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, 0},
      {"negative spacing", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MedialGraph g = medialAxis(c.region, c.spacing, 12, 3);
    EXPECT_TRUE(g.nodes.empty());
    EXPECT_TRUE(g.edges.empty());
    EXPECT_TRUE(medialChains(g).empty());
  }
}

TEST(MedialTest, NonFiniteOutlineDoesNotCrash) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (const Polygons& region :
       {Polygons{{{0, 0}, {10, 0}, {nan, 5}, {0, 10}}}, Polygons{{{0, 0}, {inf, 0}, {10, 10}, {0, 10}}}}) {
    MedialGraph g = medialAxis(region, 0.25, 12, 3);
    EXPECT_EQ(g.adj.size(), g.nodes.size());
    medialChains(g);
  }
  // A sample count past the 32-bit indices is refused before anything is allocated.
  const Polygons huge{{{0, 0}, {1e6, 0}, {1e6, 1e6}, {0, 1e6}}};
  EXPECT_THROW(medialAxis(huge, 1e-6, 12, 3), OverflowError);
}

TEST(MedialTest, SamplingAndCorners) {
  // A 1 x 1 square at spacing 0.3: every edge gets its vertex and 3 more samples.
  const Polygons sq{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{5, 5}, {6, 6}}, {{2, 0}, {3, 0}, {2.5, 0.8}}};
  std::vector<BoundarySample> s = sampleBoundary(sq, 0.3, 12);
  ASSERT_EQ(s.size(), 16u + 12u);
  for (size_t k = 0; k < 16; ++k) {
    EXPECT_EQ(s[k].ring, 0);
    EXPECT_EQ(s[k].index, int32_t(k));
    EXPECT_EQ(s[k].corner, k % 4 == 0);
  }
  EXPECT_DOUBLE_EQ(s[1].p.x, 0.25);
  EXPECT_DOUBLE_EQ(s[6].p.y, 0.5);
  // The two-point ring is skipped but keeps its number.
  EXPECT_EQ(s[16].ring, 2);
  EXPECT_EQ(s[16].index, 0);

  const Polyline turns{{0, 0}, {10, 0}, {20, 0}, {20, 10}, {20, 10}, {10, 10}, {15, 10}};
  EXPECT_NEAR(turnAngle(turns, 1), 0, 1e-12);
  EXPECT_NEAR(turnAngle(turns, 2), kPiMedial / 2, 1e-12);
  EXPECT_NEAR(turnAngle(turns, 3), kPiMedial / 2, 1e-12);  // next edge has zero length
  EXPECT_NEAR(turnAngle(turns, 5), kPiMedial, 1e-12);      // reversal
  // A 30 degree turn between straight edges is sharp; the same turn between equal turns is not.
  const double c30 = std::cos(kPiMedial / 6), s30 = std::sin(kPiMedial / 6);
  const Polyline kink{{-10, 0}, {0, 0}, {10, 0}, {10 + 10 * c30, 10 * s30}, {10 + 20 * c30, 20 * s30},
                      {-10, 30}};
  EXPECT_TRUE(isSharpCorner(kink, 2, 12));
  EXPECT_FALSE(isSharpCorner(kink, 2, 31));
  const Polyline poly12 = circle(0, 0, 10, 12, true);  // every turn 30 degrees
  EXPECT_FALSE(isSharpCorner(poly12, 3, 12));
  EXPECT_FALSE(isSharpCorner(poly12, 3, 45));
  const Polyline poly5 = circle(0, 0, 10, 5, true);  // every turn 72 degrees
  EXPECT_TRUE(isSharpCorner(poly5, 0, 12));
}

TEST(MedialTest, ChainsOfHandMadeGraphs) {
  auto graph = [](int n, std::vector<MedialEdge> edges) {
    MedialGraph g;
    for (int k = 0; k < n; ++k) g.nodes.push_back({double(k), 0, 1});
    g.edges = std::move(edges);
    g.adj.assign(size_t(n), {});
    for (size_t k = 0; k < g.edges.size(); ++k) {
      g.adj[size_t(g.edges[k].a)].push_back(int32_t(k));
      g.adj[size_t(g.edges[k].b)].push_back(int32_t(k));
    }
    return g;
  };
  auto ids = [](const MedialChain& c) {
    std::vector<int> v;
    for (const MedialNode& n : c) v.push_back(int(n.x));
    return v;
  };
  struct Case {
    const char* name;
    MedialGraph g;
    std::vector<std::vector<int>> want;
  };
  const Case cases[] = {
      {"loop", graph(4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}), {{0, 1, 2, 3, 0}}},
      {"Y from the junction", graph(5, {{0, 1}, {1, 2}, {1, 3}, {3, 4}}), {{0, 1}, {1, 2}, {1, 3, 4}}},
      {"path and isolated node", graph(4, {{1, 2}, {2, 3}}), {{1, 2, 3}}},
      {"loop with a tail", graph(5, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}}), {{2, 1, 0, 2}, {2, 3, 4}}},
      {"empty", graph(0, {}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<int>> got;
    for (const MedialChain& ch : medialChains(c.g)) got.push_back(ids(ch));
    EXPECT_EQ(got, c.want);
  }
  // A graph whose edges point outside its nodes is not walked.
  MedialGraph bad = graph(2, {{0, 1}});
  bad.edges[0].b = 7;
  EXPECT_TRUE(medialChains(bad).empty());
}

}  // namespace
}  // namespace mirsel
