/*
 * Turns region outlines into a centre-line graph, and that graph into polylines. Outline samples
 * are numbered in one sequence, and the same number names the jittered point handed to the
 * triangulation, so a triangle's vertices lead straight back to ring, position and corner flag,
 * which decide the joins between neighbouring circumcentres. The order of steps matters: adjacency
 * is built first, corner nodes are attached by node degree, components are then measured, and the
 * surviving nodes and edges are renumbered with a fresh adjacency.
 */
#include "geometry/medial.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/errors.h"
#include "geometry/delaunay.h"
#include "geometry/polyline.h"

namespace mirsel {
namespace {

// Per ring: its sample count and the ascending indices of its corner samples.
struct RingTables {
  // Both tables have a slot for every ring of the region; a ring that yielded no samples keeps
  // count 0 and no corners.
  std::vector<int32_t> count;
  std::vector<std::vector<int32_t>> corners;
};

// Steps between two samples the shorter way round: on a ring of 10, indices 1 and 9 are min(8, 10
// - 8) = 2 apart. Different rings give the largest int32_t, which exceeds any smaller minGap.
int32_t ringGap(const RingTables& rt, const BoundarySample& s, const BoundarySample& t) {
  if (s.ring != t.ring) return std::numeric_limits<int32_t>::max();
  const int32_t d = std::abs(s.index - t.index);
  return std::min(d, rt.count[static_cast<size_t>(s.ring)] - d);
}

// Whether a corner lies on the shorter stretch of outline between two samples of one ring (or is
// one of them).
bool cornerBetween(const RingTables& rt, const BoundarySample& s, const BoundarySample& t) {
  if (s.ring != t.ring) return false;
  if (s.corner || t.corner) return true;
  const std::vector<int32_t>& cs = rt.corners[static_cast<size_t>(s.ring)];
  if (cs.empty()) return false;
  const int32_t lo = std::min(s.index, t.index), hi = std::max(s.index, t.index);
  const int32_t d = hi - lo, count = rt.count[static_cast<size_t>(s.ring)];
  // With count 10, indices 1 and 8 are 7 apart directly but 3 across the start, so a corner at 0
  // or 9 counts and one at 5 does not. Strict comparisons suffice, since corners at the samples
  // themselves were answered above.
  if (count - d < d) return cs.front() < lo || cs.back() > hi;  // the short way wraps past index 0
  auto it = std::upper_bound(cs.begin(), cs.end(), lo);
  return it != cs.end() && *it < hi;
}

void buildAdjacency(MedialGraph& g) {
  g.adj.assign(g.nodes.size(), {});
  for (size_t k = 0; k < g.edges.size(); ++k) {
    g.adj[static_cast<size_t>(g.edges[k].a)].push_back(static_cast<int32_t>(k));
    g.adj[static_cast<size_t>(g.edges[k].b)].push_back(static_cast<int32_t>(k));
  }
}

// A fixed small shift per sample index that breaks the co-circularity of evenly spaced samples; at
// most spacing * 1e-5 in each axis, and the same on every run.
Vec2 jitter(size_t k, double spacing) {
  // Unsigned arithmetic wraps, so the hash is defined for every k. Its low half drives x and its
  // high half y: with spacing 1, a half of 0 gives -0.00001 and 65535 gives +0.00001.
  uint32_t h = static_cast<uint32_t>(k) * 2654435761u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  const double dx = (static_cast<double>(h & 0xFFFFu) / 65535.0 - 0.5) * spacing * 2e-5;
  const double dy = (static_cast<double>(h >> 16) / 65535.0 - 0.5) * spacing * 2e-5;
  return {dx, dy};
}

MedialNode makeNode(Vec2 p, double r) {
  return {p.x, p.y, r};
}

}  // namespace

double turnAngle(const Polyline& ring, int32_t i) {
  const auto n = static_cast<int64_t>(ring.size());
  if (i < 0 || i >= n) throw IndexError("turnAngle: index outside the ring");
  const Vec2 prev = ring[static_cast<size_t>((i - 1 + n) % n)], cur = ring[static_cast<size_t>(i)];
  const Vec2 next = ring[static_cast<size_t>((i + 1) % n)];
  // An edge of at most 1e-9 becomes the zero vector instead of being divided by almost nothing;
  // the dot product is then 0, hence the turn of pi / 2.
  auto unit = [](Vec2 d) {
    const double l = length(d);
    return l > 1e-9 ? d / l : Vec2{0, 0};
  };
  const double c = dot(unit(cur - prev), unit(next - cur));
  // Rounding can push the dot product of unit vectors just past 1, where acos would return NaN.
  return std::acos(std::clamp(c, -1.0, 1.0));
}

bool isSharpCorner(const Polyline& ring, int32_t i, double cornerAngle) {
  const double a = turnAngle(ring, i);
  if (a <= cornerAngle * std::numbers::pi / 180) return false;
  if (a > 1.0471975511965976) return true;
  const auto n = static_cast<int32_t>(ring.size());
  const double before = turnAngle(ring, (i - 1 + n) % n), after = turnAngle(ring, (i + 1) % n);
  // Compares with the sharper neighbour, so an even curve has no corners: 30 degrees among turns
  // of 30 fails against 75, while 30 between turns of 10 passes against 25.
  return a > 2.5 * std::max(before, after);
}

std::vector<BoundarySample> sampleBoundary(const Polygons& region, double spacing, double cornerAngle) {
  std::vector<BoundarySample> out;
  if (!(spacing > 0)) return out;
  for (size_t r = 0; r < region.size(); ++r) {
    const Polyline& ring = region[r];
    const size_t n = ring.size();
    if (n < 3) continue;
    if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw OverflowError("ring too long");
    int64_t index = 0;
    for (size_t j = 0; j < n; ++j) {
      const Vec2 p = ring[j];
      const Vec2 d = ring[(j + 1) % n] - p;
      // An edge of length 10 with spacing 3 gives ceil(3.33) = 4 steps, so samples at 0, 2.5, 5
      // and 7.5; the far vertex belongs to the next edge. The cap of 4e9 below keeps the integer
      // conversion defined and still trips the overflow check.
      const double steps = std::ceil(length(d) / spacing);
      // A non-finite edge (outside any real outline) or fewer than two steps: the vertex alone.
      const int64_t m = steps >= 2 && std::isfinite(steps) ? static_cast<int64_t>(std::min(steps, 4e9)) : 1;
      // Checked before the edge adds anything, so both the index along the ring and the overall
      // sample number fit int32_t.
      if (index + m > std::numeric_limits<int32_t>::max() ||
          out.size() + static_cast<size_t>(m) > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw OverflowError("too many outline samples");
      }
      out.push_back({p, static_cast<int32_t>(r), static_cast<int32_t>(index++),
                     isSharpCorner(ring, static_cast<int32_t>(j), cornerAngle)});
      for (int64_t g = 1; g < m; ++g) {
        out.push_back({p + (static_cast<double>(g) / static_cast<double>(m)) * d, static_cast<int32_t>(r),
                       static_cast<int32_t>(index++), false});
      }
    }
  }
  return out;
}

MedialGraph medialAxis(const Polygons& region, double spacing, double cornerAngle, int32_t minGap) {
  const std::vector<BoundarySample> samples = sampleBoundary(region, spacing, cornerAngle);
  if (samples.size() < 3) return {};

  std::vector<Vec2> pts(samples.size());
  // Only the triangulation sees the shifted points; corner nodes later take the exact position
  // from samples.
  for (size_t k = 0; k < samples.size(); ++k) pts[k] = samples[k].p + jitter(k, spacing);
  const Triangulation tri = triangulate(pts);
  const int32_t nt = triangleCount(tri);
  if (nt == 0) return {};

  RingTables rt;
  rt.count.assign(region.size(), 0);
  rt.corners.assign(region.size(), {});
  for (const BoundarySample& s : samples) {
    const auto r = static_cast<size_t>(s.ring);
    rt.count[r] = std::max(rt.count[r], s.index + 1);
    if (s.corner) rt.corners[r].push_back(s.index);
  }
  for (auto& cs : rt.corners) std::sort(cs.begin(), cs.end());

  // A node at the circumcentre of every triangle whose centre lies inside the region.
  MedialGraph g;
  std::vector<int32_t> nodeOf(static_cast<size_t>(nt), -1);
  for (int32_t t = 0; t < nt; ++t) {
    const Vec2 A = pts[static_cast<size_t>(tri.triangles[static_cast<size_t>(3 * t)])];
    const Vec2 B = pts[static_cast<size_t>(tri.triangles[static_cast<size_t>(3 * t + 1)])];
    const Vec2 C = pts[static_cast<size_t>(tri.triangles[static_cast<size_t>(3 * t + 2)])];
    const double cr = (C.y - A.y) * (B.x - A.x) - (C.x - A.x) * (B.y - A.y);
    // The three points are almost in line, so their circumcentre would be ill-defined or extremely
    // far away.
    if (std::fabs(cr) < 1e-14) continue;
    const Vec2 c = circumcenter(A.x, A.y, B.x, B.y, C.x, C.y);
    const double r = dist(c, A);
    if (r > 0 && insidePolygons(region, c.x, c.y)) {
      nodeOf[static_cast<size_t>(t)] = static_cast<int32_t>(g.nodes.size());
      g.nodes.push_back(makeNode(c, r));
    }
  }

  // Join the nodes of neighbouring triangles unless their shared edge spans only a short stretch of
  // one outline with no corner on it: such nodes sit on either side of a thin wall of samples.
  for (int32_t t = 0; t < nt; ++t) {
    if (nodeOf[static_cast<size_t>(t)] < 0) continue;
    for (int32_t j = 0; j < 3; ++j) {
      const int32_t e = 3 * t + j;
      // Half-edge e runs from its own vertex to the next one in triangle t, and its twin o lies in
      // triangle o / 3; -1 marks the hull, where there is no neighbour.
      const int32_t o = tri.halfedges[static_cast<size_t>(e)];
      if (o == -1) continue;
      const int32_t u = o / 3;
      // A shared edge turns up from both sides; taking it only from the lower triangle number adds
      // one graph edge instead of two.
      if (!(t < u) || nodeOf[static_cast<size_t>(u)] < 0) continue;
      const BoundarySample& s = samples[static_cast<size_t>(tri.triangles[static_cast<size_t>(e)])];
      const BoundarySample& s2 =
          samples[static_cast<size_t>(tri.triangles[static_cast<size_t>(3 * t + (j + 1) % 3)])];
      const int32_t gap = ringGap(rt, s, s2);
      // With minGap 5, a gap of 6 joins, a gap of 4 joins only with a corner between, and adjacent
      // samples (gap 1) never join, even at a corner.
      if (gap >= 2 && (gap > minGap || cornerBetween(rt, s, s2))) {
        g.edges.push_back({nodeOf[static_cast<size_t>(t)], nodeOf[static_cast<size_t>(u)]});
      }
    }
  }
  buildAdjacency(g);

  // Free ends reach into the sharp corners near them, where the radius falls to 0.
  for (const BoundarySample& s : samples) {
    if (!s.corner || g.nodes.empty()) continue;
    int32_t chosen = -1;
    double best = std::numeric_limits<double>::infinity();
    for (size_t v = 0; v < g.nodes.size(); ++v) {
      // Only nodes of degree 0 or 1 compete. If an isolated node wins, the corner stays
      // unattached; an end that takes a corner rises to degree 2 and is out of reach for later
      // corners.
      if (g.adj[v].size() > 1) continue;
      const MedialNode& nd = g.nodes[v];
      const double D = std::hypot(nd.x - s.p.x, nd.y - s.p.y);
      // With r = 2 and spacing 0.5 the reach is 4. Among the candidates, the one whose circle
      // comes closest to the corner wins, not the one with the nearest centre.
      if (!(D <= 1.5 * nd.r + 2 * spacing)) continue;
      if (D - nd.r < best) {
        best = D - nd.r;
        chosen = static_cast<int32_t>(v);
      }
    }
    if (chosen >= 0 && g.adj[static_cast<size_t>(chosen)].size() == 1) {
      // Both numbers are taken before the pushes, so they name the new node and edge; adj must
      // grow along with nodes.
      const auto nv = static_cast<int32_t>(g.nodes.size());
      const auto ne = static_cast<int32_t>(g.edges.size());
      g.nodes.push_back(makeNode(s.p, 0));
      g.edges.push_back({chosen, nv});
      g.adj[static_cast<size_t>(chosen)].push_back(ne);
      g.adj.push_back({ne});
    }
  }

  // Connected components and the length of edge that reached each new node.
  const size_t nn = g.nodes.size();
  std::vector<int32_t> comp(nn, -1);
  std::vector<double> compLength;
  std::vector<int32_t> stack;
  for (size_t v = 0; v < nn; ++v) {
    if (comp[v] >= 0) continue;
    const auto id = static_cast<int32_t>(compLength.size());
    compLength.push_back(0);
    comp[v] = id;
    stack.assign(1, static_cast<int32_t>(v));
    while (!stack.empty()) {
      const auto x = static_cast<size_t>(stack.back());
      stack.pop_back();
      for (int32_t k : g.adj[x]) {
        const MedialEdge& ed = g.edges[static_cast<size_t>(k)];
        const auto y = static_cast<size_t>(ed.a == static_cast<int32_t>(x) ? ed.b : ed.a);
        // Nodes are marked when pushed, so each is entered once and an edge closing a loop adds no
        // length: a square of four unit edges measures 3.
        if (comp[y] >= 0) continue;
        comp[y] = id;
        compLength[static_cast<size_t>(id)] +=
            std::hypot(g.nodes[y].x - g.nodes[x].x, g.nodes[y].y - g.nodes[x].y);
        stack.push_back(static_cast<int32_t>(y));
      }
    }
  }

  // Short pieces go: when any piece is long, every piece shorter than 4 spacings goes.
  bool anyLong = false;
  for (double L : compLength) anyLong |= L >= 4 * spacing;
  std::vector<int32_t> newIndex(nn, -1);
  MedialGraph out;
  for (size_t v = 0; v < nn; ++v) {
    const double L = compLength[static_cast<size_t>(comp[v])];
    // With spacing 1, a piece of length 3 goes beside one of length 10 but stays when no piece
    // reaches 4. A lone node has length 0 and goes either way.
    const bool keep = anyLong ? L >= 4 * spacing : (L >= 2 * spacing || (!g.adj[v].empty() && L > 0));
    if (!keep) continue;
    newIndex[v] = static_cast<int32_t>(out.nodes.size());
    out.nodes.push_back(g.nodes[v]);
  }
  for (const MedialEdge& ed : g.edges) {
    // Both ends of an edge share a component, so they are kept or dropped together.
    const int32_t a = newIndex[static_cast<size_t>(ed.a)], b = newIndex[static_cast<size_t>(ed.b)];
    if (a >= 0 && b >= 0) out.edges.push_back({a, b});
  }
  buildAdjacency(out);
  return out;
}

std::vector<MedialChain> medialChains(const MedialGraph& graph) {
  std::vector<MedialChain> chains;
  const size_t ne = graph.edges.size();
  const size_t nn = graph.nodes.size();
  // A graph whose parts disagree is not walked (no index outside its sequences is ever read).
  if (graph.adj.size() != nn) return chains;
  for (const MedialEdge& e : graph.edges) {
    if (e.a < 0 || e.b < 0 || static_cast<size_t>(e.a) >= nn || static_cast<size_t>(e.b) >= nn) return chains;
  }
  for (const auto& list : graph.adj) {
    for (int32_t k : list) {
      if (k < 0 || static_cast<size_t>(k) >= ne) return chains;
    }
  }

  std::vector<char> visited(ne, 0);
  auto degree = [&](int32_t v) { return graph.adj[static_cast<size_t>(v)].size(); };
  // Follows edge k away from node a, marking edges as it goes. It stops at an end or junction, or
  // when the next edge is already visited: on a loop 0-1-2 the chain becomes 0, 1, 2, 0.
  auto walkChain = [&](int32_t a, int32_t k) {
    MedialChain chain{graph.nodes[static_cast<size_t>(a)]};
    for (;;) {
      visited[static_cast<size_t>(k)] = 1;
      const MedialEdge& e = graph.edges[static_cast<size_t>(k)];
      const int32_t c = e.a == a ? e.b : e.a;
      chain.push_back(graph.nodes[static_cast<size_t>(c)]);
      if (degree(c) != 2) break;
      const std::vector<int32_t>& ce = graph.adj[static_cast<size_t>(c)];
      const int32_t k2 = ce[0] == k ? ce[1] : ce[0];
      if (visited[static_cast<size_t>(k2)]) break;
      a = c;
      k = k2;
    }
    chains.push_back(std::move(chain));
  };
  for (size_t d = 0; d < nn; ++d) {
    const size_t deg = graph.adj[d].size();
    if (deg == 0 || deg == 2) continue;
    for (int32_t k : graph.adj[d]) {
      // A run between two junctions is met from both of its ends; the visited mark keeps it from
      // being walked twice.
      if (!visited[static_cast<size_t>(k)]) walkChain(static_cast<int32_t>(d), k);
    }
  }
  // This has to come second: what is still unvisited lies on loops of degree-2 nodes, where any
  // start will do, whereas an open run started here could be cut in the middle.
  for (size_t k = 0; k < ne; ++k) {
    if (!visited[k]) walkChain(graph.edges[k].a, static_cast<int32_t>(k));
  }
  return chains;
}

}  // namespace mirsel
