/*
 * Plans travel moves around blocked regions: the convex corners of a region become nodes, joined
 * wherever the straight line between them stays out of it, and a Dijkstra search over them gives
 * the shortest detour. The graph is built on the first query that needs it and kept in the
 * RouteGraph for later ones, so a region changed afterwards needs a rebuild. The 3D routine on top
 * adds the lift and descent that the pass height calls for.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

#include "geometry/avoid.h"
#include "geometry/avoidindex.h"

namespace mirsel {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

const RegionIndex* indexOf(const RouteGraph& graph) {
  return graph.index.get();
}

}  // namespace

void buildRouteGraph(RouteGraph& graph) {
  graph.built = true;
  graph.nodes.clear();
  graph.edges.clear();
  // Must come before the pair tests below, which read the index through indexOf.
  graph.index = indexRegion(graph.region);
  // The region lies to the left of every ring (outer rings counter-clockwise, holes clockwise), so
  // a left turn is a corner where the region is convex: the only corners a shortest way round can
  // bend at. Inside a hole, these are the hole's reflex corners.
  for (const Polyline& ring : graph.region.polys) {
    const size_t n = ring.size();
    if (n <= 2) continue;
    for (size_t i = 0; i < n; ++i) {
      Vec2 prev = ring[(i + n - 1) % n], cur = ring[i], next = ring[(i + 1) % n];
      // Cross product of the two sides: (0,0), (1,0), (1,1) gives 1 * 1 - 0 * 0 = 1, a left turn;
      // collinear points give 0 and are dropped.
      double turn = (cur.x - prev.x) * (next.y - cur.y) - (cur.y - prev.y) * (next.x - cur.x);
      if (turn > 1e-12) graph.nodes.push_back(cur);
    }
  }
  const size_t n = graph.nodes.size();
  graph.edges.assign(n, {});
  const RegionIndex* index = indexOf(graph);
  for (size_t a = 0; a < n; ++a)
    for (size_t c = a + 1; c < n; ++c) {
      Vec2 p = graph.nodes[a], q = graph.nodes[c];
      if (segmentEntersRegion(graph.region, index, p, q)) continue;
      double len = dist(p, q);
      graph.edges[a].push_back({static_cast<int32_t>(c), len});
      graph.edges[c].push_back({static_cast<int32_t>(a), len});
    }
}

// Fills out with only the corners between a and b, so true with an empty out means the straight
// way is free. False means an end lies inside the region or no chain of corners connects them.
bool findDetour(RouteGraph& graph, Vec2 a, Vec2 b, std::vector<Vec2>& out) {
  out.clear();
  const Region& region = graph.region;
  if (!segmentEntersRegion(region, indexOf(graph), a, b)) return true;
  if (insideRegion(region, indexOf(graph), a.x, a.y) || insideRegion(region, indexOf(graph), b.x, b.y))
    return false;
  if (!graph.built) buildRouteGraph(graph);
  // Fetched after the build, which replaces graph.index.
  const RegionIndex* index = indexOf(graph);

  const int32_t n = static_cast<int32_t>(graph.nodes.size());
  // The two ends exist only as extra slots in d and prev, leaving the shared graph unchanged
  // between queries.
  const int32_t start = n, goal = n + 1;
  std::vector<double> d(static_cast<size_t>(n) + 2, kInf), goalDist(static_cast<size_t>(n), kInf);
  std::vector<int32_t> prev(static_cast<size_t>(n) + 2, -1);
  for (int32_t v = 0; v < n; ++v)
    if (!segmentEntersRegion(region, index, graph.nodes[v], b)) goalDist[v] = dist(b, graph.nodes[v]);

  using Entry = std::pair<double, int32_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
  d[start] = 0;
  heap.push({0, start});
  auto relax = [&](int32_t s, double ds, int32_t to, double w) {
    double nd = ds + w;
    if (d[to] - 1e-12 > nd) {
      d[to] = nd;
      prev[to] = s;
      heap.push({nd, to});
    }
  };
  while (!heap.empty()) {
    auto [ds, s] = heap.top();
    heap.pop();
    // A node is pushed again whenever its distance improves; this skips the outdated entries.
    if (ds > d[s]) continue;
    if (s == goal) break;
    if (s == start) {
      // The goal is no neighbour of the start: the straight way was found blocked.
      for (int32_t v = 0; v < n; ++v)
        if (!segmentEntersRegion(region, index, a, graph.nodes[v])) relax(s, ds, v, dist(a, graph.nodes[v]));
      continue;
    }
    for (const RouteEdge& e : graph.edges[s]) relax(s, ds, e.to, e.length);
    if (goalDist[s] < kInf) relax(s, ds, goal, goalDist[s]);
  }
  if (!(d[goal] < kInf)) return false;
  for (int32_t p = prev[goal]; p >= 0 && p != start; p = prev[p]) out.push_back(graph.nodes[p]);
  std::reverse(out.begin(), out.end());
  return true;
}

// out receives only the points between from and to. When no detour is found it may still hold lift
// points, so the result must be checked first.
bool routeAroundAvoids(AvoidRegions& avoid, double passHeight, Vec3 from, Vec3 to, std::vector<Vec3>& out) {
  out.clear();
  const Region& blocked = avoid.blocked.region;
  if (avoidRegionsEmpty(avoid)) return true;
  if (std::fabs(from.x - to.x) < 1e-9 && std::fabs(from.y - to.y) < 1e-9) return true;
  Vec2 a{from.x, from.y}, b{to.x, to.y};
  bool crossesBlocked = !blocked.polys.empty() && segmentEntersRegion(blocked, indexOf(avoid.blocked), a, b);
  bool crossesPassOver = passHeight - 1e-9 > std::min(from.z, to.z) && !avoid.passOver.polys.empty() &&
                         segmentEntersRegion(avoid.passOver, a, b);
  if (!crossesBlocked && !crossesPassOver) return true;
  bool found = true;
  std::vector<Vec2> corners;
  if (crossesBlocked) found = findDetour(avoid.blocked, a, b, corners);
  // Travel runs at the highest of both ends and passHeight: heights 5 to 2 with passHeight 3 give
  // h = 5, so no lift, and one point above the target before descending.
  double h = std::max(from.z, to.z);
  if (passHeight > h) h = passHeight;  // a pass height that is not a number is ignored
  if (from.z < h - 1e-9) out.push_back({from.x, from.y, h});
  for (Vec2 c : corners) out.push_back({c.x, c.y, h});
  if (h - 1e-9 > to.z) out.push_back({to.x, to.y, h});
  return found;
}

}  // namespace mirsel
