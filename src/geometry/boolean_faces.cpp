// Second half of the boolean engine: the faces of the planar graph, their regions and winding
// numbers, the inside test under the fill rules and the operation, and the output rings.
#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/boolean.h"
#include "geometry/boolean_engine.h"
#include "geometry/polyline.h"

namespace mirsel {

bool applyFillRule(FillRule rule, int32_t winding) {
  switch (rule) {
    case frEvenOdd:
      return (winding & 1) != 0;
    case frPositive:
      return winding >= 1;
    default:
      return winding != 0;
  }
}

bool applyBoolOp(BoolOp op, bool a, bool b) {
  switch (op) {
    case boUnion:
      return a || b;
    case boIntersection:
      return a && b;
    case boDifference:
      return a && !b;
    case boXor:
      return a != b;
  }
  return false;
}

Polygons traceBoundary(const PlanarGraph& g, const std::vector<uint8_t>& inside,
                       const std::vector<int32_t>& region, double scale) {
  const int32_t W = static_cast<int32_t>(2 * g.edges.size());
  std::vector<uint8_t> boundary(W), done(W, 0);
  for (int32_t h = 0; h < W; ++h) boundary[h] = inside[region[h]] && !inside[region[h ^ 1]];

  Polygons result;
  Polyline ring;
  for (int32_t t = 0; t < W; ++t) {
    if (!boundary[t] || done[t]) continue;
    ring.clear();
    int32_t cur = t;
    int32_t steps = 0;
    for (;;) {
      if (done[cur] || steps >= W + 2) break;
      done[cur] = 1;
      ring.push_back(toVec2(g.points[halfEdgeOrigin(g, cur)], scale));
      // The sharpest left turn: the first boundary half-edge clockwise from the way back.
      const int32_t v = halfEdgeDest(g, cur);
      std::span<const int32_t> adj = adjacencyOf(g, v);
      const int32_t n = static_cast<int32_t>(adj.size());
      int32_t i = g.position[cur ^ 1];
      int32_t next = -1;
      for (int32_t k = 0; k < n; ++k) {
        i = i == 0 ? n - 1 : i - 1;
        if (boundary[adj[i]]) {
          next = adj[i];
          break;
        }
      }
      if (next < 0) break;
      cur = next;
      ++steps;
    }
    if (ring.size() < 3) continue;
    Polyline clean = dropCollinear(ring, 1e-9);
    if (clean.size() >= 3 && std::fabs(polygonArea(clean)) > 1e-12) result.push_back(std::move(clean));
  }
  return result;
}

Polygons booleanCore(std::vector<BoolEdge> edges, const FillRule rules[2], BoolOp op, double scale) {
  std::vector<engine::Edge> compact;
  std::vector<engine::Cut> pending;
  compact.reserve(edges.size());
  for (const BoolEdge& e : edges) {
    for (IntPoint p : e.splits) pending.push_back({static_cast<int32_t>(compact.size()), p});
    compact.push_back({e.a, e.b, e.operand});
  }
  edges.clear();
  edges.shrink_to_fit();
  return engine::booleanCore(std::move(compact), rules, op, scale, std::move(pending));
}

Polygons engine::booleanCore(std::vector<engine::Edge> edges, const FillRule rules[2], BoolOp op,
                             double scale, std::vector<engine::Cut> pending) {
  engine::resolveIntersections(edges, std::move(pending));
  const PlanarGraph g = engine::buildPlanarGraph(edges);
  edges.clear();
  edges.shrink_to_fit();
  if (g.edges.empty()) return {};
  const int32_t W = static_cast<int32_t>(2 * g.edges.size());
  const int32_t V = static_cast<int32_t>(g.points.size());

  // Faces: each lies on the left of its half-edges. From a half-edge the walk goes on with the
  // half-edge just before the twin in counter-clockwise order around the destination.
  std::vector<int32_t> faceOf(W, -1);
  std::vector<int32_t> faceStart;  // the half-edges of face f are faceEdges[faceStart[f] ..)
  std::vector<int32_t> faceEdges;
  faceEdges.reserve(W);
  for (int32_t h = 0; h < W; ++h) {
    if (faceOf[h] >= 0) continue;
    const int32_t f = static_cast<int32_t>(faceStart.size());
    faceStart.push_back(static_cast<int32_t>(faceEdges.size()));
    int32_t cur = h;
    int32_t steps = 0;
    while (faceOf[cur] < 0 && steps <= W) {
      faceOf[cur] = f;
      faceEdges.push_back(cur);
      const int32_t v = halfEdgeDest(g, cur);
      const int32_t begin = g.adjacencyStart[v];
      const int32_t n = g.adjacencyStart[v + 1] - begin;
      const int32_t p = g.position[cur ^ 1];
      cur = g.adjacency[begin + (p == 0 ? n - 1 : p - 1)];
      ++steps;
    }
  }
  const int32_t F = static_cast<int32_t>(faceStart.size());
  faceStart.push_back(static_cast<int32_t>(faceEdges.size()));

  std::vector<double> area(F);
  for (int32_t f = 0; f < F; ++f) {
    double sum = 0;
    for (int32_t k = faceStart[f]; k < faceStart[f + 1]; ++k) {
      const int32_t h = faceEdges[k];
      const IntPoint o = g.points[halfEdgeOrigin(g, h)], d = g.points[halfEdgeDest(g, h)];
      sum += static_cast<double>(o.x) * static_cast<double>(d.y) -
             static_cast<double>(d.x) * static_cast<double>(o.y);
    }
    area[f] = 0.5 * sum;
  }

  // Connected components of the vertices.
  std::vector<int32_t> comp(V, -1);
  {
    std::vector<int32_t> stack;
    int32_t c = 0;
    for (int32_t k = 0; k < V; ++k) {
      if (g.adjacencyStart[k + 1] == g.adjacencyStart[k] || comp[k] >= 0) continue;
      comp[k] = c;
      stack.push_back(k);
      while (!stack.empty()) {
        const int32_t u = stack.back();
        stack.pop_back();
        for (int32_t h : adjacencyOf(g, u)) {
          const int32_t w = halfEdgeDest(g, h);
          if (comp[w] < 0) {
            comp[w] = c;
            stack.push_back(w);
          }
        }
      }
      ++c;
    }
  }

  // Regions: 0 is the unbounded outside, 1, 2, ... the faces of positive area in face order.
  std::vector<int32_t> faceRegion(F, -1), faceComp(F);
  struct Bounded {
    int32_t face;
    double minX, minY, maxX, maxY;
    Polyline poly;
  };
  std::vector<Bounded> bounded;
  int32_t nextRegion = 1;
  for (int32_t f = 0; f < F; ++f) {
    faceComp[f] = comp[halfEdgeOrigin(g, faceEdges[faceStart[f]])];
    if (!(area[f] > 0)) continue;
    faceRegion[f] = nextRegion++;
    Bounded b{f, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
              -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), {}};
    b.poly.reserve(faceStart[f + 1] - faceStart[f]);
    for (int32_t k = faceStart[f]; k < faceStart[f + 1]; ++k) {
      const IntPoint o = g.points[halfEdgeOrigin(g, faceEdges[k])];
      const Vec2 p{static_cast<double>(o.x), static_cast<double>(o.y)};
      b.minX = std::min(b.minX, p.x);
      b.maxX = std::max(b.maxX, p.x);
      b.minY = std::min(b.minY, p.y);
      b.maxY = std::max(b.maxY, p.y);
      b.poly.push_back(p);
    }
    bounded.push_back(std::move(b));
  }

  // The outer boundary of a connected piece (and any degenerate face) joins the smallest bounded
  // face of another piece that holds its first point; none means the unbounded outside.
  for (int32_t f = 0; f < F; ++f) {
    if (area[f] > 0) continue;
    const IntPoint o = g.points[halfEdgeOrigin(g, faceEdges[faceStart[f]])];
    const double qx = static_cast<double>(o.x), qy = static_cast<double>(o.y);
    double best = std::numeric_limits<double>::infinity();
    int32_t bestFace = -1;
    for (const Bounded& b : bounded) {
      const int32_t l = b.face;
      if (!(area[l] < best) || faceComp[l] == faceComp[f]) continue;
      // A point outside a ring's box has winding number 0 there.
      if (qx < b.minX || qx > b.maxX || qy < b.minY || qy > b.maxY) continue;
      if (insidePolygon(b.poly, qx, qy)) {
        best = area[l];
        bestFace = l;
      }
    }
    faceRegion[f] = bestFace >= 0 ? faceRegion[bestFace] : 0;
  }
  bounded.clear();
  bounded.shrink_to_fit();

  const int32_t R = nextRegion;
  std::vector<int32_t> region(W);
  std::vector<int32_t> regionStart(R + 1, 0);
  for (int32_t h = 0; h < W; ++h) {
    region[h] = faceRegion[faceOf[h]];
    ++regionStart[region[h] + 1];
  }
  for (int32_t r = 0; r < R; ++r) regionStart[r + 1] += regionStart[r];
  std::vector<int32_t> regionEdges(W);
  {
    std::vector<int32_t> fill(regionStart.begin(), regionStart.end() - 1);
    for (int32_t h = 0; h < W; ++h) regionEdges[fill[region[h]]++] = h;
  }

  // Winding numbers, breadth first from the outside across the edges.
  std::vector<int32_t> winding(2 * static_cast<size_t>(R), 0);
  std::vector<uint8_t> visited(R, 0);
  std::vector<int32_t> queue;
  queue.reserve(R);
  queue.push_back(0);
  visited[0] = 1;
  for (size_t qi = 0; qi < queue.size(); ++qi) {
    const int32_t r = queue[qi];
    for (int32_t k = regionStart[r]; k < regionStart[r + 1]; ++k) {
      const int32_t h = regionEdges[k];
      const int32_t s = region[h ^ 1];
      if (visited[s]) continue;
      winding[2 * s] = winding[2 * r] - crossingWinding(g, h, 0);
      winding[2 * s + 1] = winding[2 * r + 1] - crossingWinding(g, h, 1);
      visited[s] = 1;
      queue.push_back(s);
    }
  }

  std::vector<uint8_t> inside(R);
  for (int32_t m = 0; m < R; ++m) {
    inside[m] = applyBoolOp(op, applyFillRule(rules[0], winding[2 * m]),
                            applyFillRule(rules[1], winding[2 * m + 1]));
  }
  inside[0] = 0;
  return traceBoundary(g, inside, region, scale);
}

}  // namespace mirsel
