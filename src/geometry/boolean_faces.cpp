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
    case FillRule::evenOdd:
      return (winding & 1) != 0;
    case FillRule::positive:
      return winding >= 1;
    default:
      return winding != 0;
  }
}

bool applyBoolOp(BoolOp op, bool a, bool b) {
  switch (op) {
    case BoolOp::unite:
      return a || b;
    case BoolOp::intersection:
      return a && b;
    case BoolOp::difference:
      return a && !b;
    case BoolOp::exclusiveOr:
      return a != b;
  }
  return false;
}

namespace {

// A traced ring that passes one vertex twice (two holes meeting at a corner, a hole touching the
// outer boundary, a hole touching itself) is cut there into the loops it is made of: every ring
// of the result then visits each of its vertices once. A loop leaves the walk as soon as its first
// vertex comes round again, so nested pinches come apart one by one; each loop keeps the direction
// of its walk, so outer loops stay counter-clockwise and holes clockwise. at[v] is -1 for every
// vertex on entry and on return.
void splitAtRepeatedVertices(const std::vector<int32_t>& walk, std::vector<int32_t>& at,
                             std::vector<std::vector<int32_t>>& loops) {
  std::vector<int32_t> stack;
  stack.reserve(walk.size());
  loops.emplace_back();  // the loop through the start, filled last
  const size_t first = loops.size() - 1;
  for (int32_t v : walk) {
    if (at[v] < 0) {
      at[v] = static_cast<int32_t>(stack.size());
      stack.push_back(v);
      continue;
    }
    const size_t i = static_cast<size_t>(at[v]);
    loops.emplace_back(stack.begin() + static_cast<std::ptrdiff_t>(i), stack.end());
    for (size_t k = i + 1; k < stack.size(); ++k) at[stack[k]] = -1;
    stack.resize(i + 1);
  }
  for (int32_t v : stack) at[v] = -1;
  loops[first] = std::move(stack);
}

}  // namespace

Polygons traceBoundary(const PlanarGraph& g, const std::vector<uint8_t>& inside,
                       const std::vector<int32_t>& region, double scale) {
  const int32_t W = static_cast<int32_t>(2 * g.edges.size());
  std::vector<uint8_t> boundary(W), done(W, 0);
  for (int32_t h = 0; h < W; ++h) boundary[h] = inside[region[h]] && !inside[region[h ^ 1]];

  Polygons result;
  std::vector<int32_t> walk;                     // the origins of a ring's half-edges
  std::vector<int32_t> at(g.points.size(), -1);  // a vertex's place in the walk
  std::vector<std::vector<int32_t>> loops;
  Polyline ring;
  auto emit = [&](const std::vector<int32_t>& loop) {
    if (loop.size() < 3) return;
    ring.clear();
    for (int32_t v : loop) ring.push_back(toVec2(g.points[v], scale));
    Polyline clean = dropCollinear(ring, 1e-9);
    if (clean.size() >= 3 && std::fabs(polygonArea(clean)) > 1e-12) result.push_back(std::move(clean));
  };
  for (int32_t t = 0; t < W; ++t) {
    if (!boundary[t] || done[t]) continue;
    walk.clear();
    int32_t cur = t;
    int32_t steps = 0;
    bool repeats = false;
    for (;;) {
      if (done[cur] || steps >= W + 2) break;
      done[cur] = 1;
      const int32_t origin = halfEdgeOrigin(g, cur);
      repeats = repeats || at[origin] >= 0;
      at[origin] = 0;
      walk.push_back(origin);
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
    for (int32_t v : walk) at[v] = -1;
    if (walk.size() < 3) continue;
    if (!repeats) {
      emit(walk);
      continue;
    }
    loops.clear();
    splitAtRepeatedVertices(walk, at, loops);
    for (const std::vector<int32_t>& loop : loops) emit(loop);
  }
  return result;
}

Polygons booleanCore(std::vector<BoolEdge> edges, const FillRule rules[2], BoolOp op, double scale) {
  std::vector<engine::Edge> compact;
  std::vector<engine::Cut> pending;
  engine::compactEdges(edges, compact, pending);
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
  // Each face's area is summed along the walk, edge by edge in walk order.
  std::vector<int32_t> faceOf(W, -1);
  std::vector<int32_t> faceStart;  // the half-edges of face f are faceEdges[faceStart[f] ..)
  std::vector<int32_t> faceEdges;
  std::vector<double> area;
  faceEdges.reserve(W);
  for (int32_t h = 0; h < W; ++h) {
    if (faceOf[h] >= 0) continue;
    const int32_t f = static_cast<int32_t>(faceStart.size());
    faceStart.push_back(static_cast<int32_t>(faceEdges.size()));
    int32_t cur = h;
    int32_t steps = 0;
    double sum = 0;
    IntPoint o = g.points[halfEdgeOrigin(g, cur)];
    while (faceOf[cur] < 0 && steps <= W) {
      faceOf[cur] = f;
      faceEdges.push_back(cur);
      const int32_t v = halfEdgeDest(g, cur);
      const IntPoint d = g.points[v];
      sum += static_cast<double>(o.x) * static_cast<double>(d.y) - static_cast<double>(d.x) * static_cast<double>(o.y);
      o = d;
      const int32_t begin = g.adjacencyStart[v];
      const int32_t n = g.adjacencyStart[v + 1] - begin;
      const int32_t p = g.position[cur ^ 1];
      cur = g.adjacency[begin + (p == 0 ? n - 1 : p - 1)];
      ++steps;
    }
    area.push_back(0.5 * sum);
  }
  const int32_t F = static_cast<int32_t>(faceStart.size());
  faceStart.push_back(static_cast<int32_t>(faceEdges.size()));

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
  };
  std::vector<Bounded> bounded;
  int32_t nextRegion = 1;
  double allMinX = std::numeric_limits<double>::infinity(), allMinY = allMinX;
  double allMaxX = -allMinX, allMaxY = -allMinX;
  for (int32_t f = 0; f < F; ++f) {
    faceComp[f] = comp[halfEdgeOrigin(g, faceEdges[faceStart[f]])];
    if (!(area[f] > 0)) continue;
    faceRegion[f] = nextRegion++;
    constexpr double inf = std::numeric_limits<double>::infinity();
    Bounded b{f, inf, inf, -inf, -inf};
    for (int32_t k = faceStart[f]; k < faceStart[f + 1]; ++k) {
      const IntPoint o = g.points[halfEdgeOrigin(g, faceEdges[k])];
      const double x = static_cast<double>(o.x), y = static_cast<double>(o.y);
      b.minX = std::min(b.minX, x);
      b.maxX = std::max(b.maxX, x);
      b.minY = std::min(b.minY, y);
      b.maxY = std::max(b.maxY, y);
    }
    allMinX = std::min(allMinX, b.minX);
    allMinY = std::min(allMinY, b.minY);
    allMaxX = std::max(allMaxX, b.maxX);
    allMaxY = std::max(allMaxY, b.maxY);
    bounded.push_back(b);
  }

  // The outer boundary of a connected component (and any degenerate face) joins the smallest bounded
  // face of another component that holds its first point (the first in face order among equal areas);
  // none means the unbounded outside. Only faces whose box holds the point can hold it (outside
  // its box a ring winds 0 times), so the bounded faces are put on a grid by their boxes.
  std::vector<int32_t> outers;
  for (int32_t f = 0; f < F; ++f) {
    if (!(area[f] > 0)) outers.push_back(f);
  }
  if (!outers.empty() && !bounded.empty()) {
    const int side = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(bounded.size()))), 1, 512);
    const double cellW = std::max((allMaxX - allMinX) / side, 1.0);
    const double cellH = std::max((allMaxY - allMinY) / side, 1.0);
    auto cellX = [&](double x) { return std::clamp(static_cast<int>((x - allMinX) / cellW), 0, side - 1); };
    auto cellY = [&](double y) { return std::clamp(static_cast<int>((y - allMinY) / cellH), 0, side - 1); };
    constexpr int kManyCells = 64;
    std::vector<int32_t> cellStart(static_cast<size_t>(side) * side + 1, 0), cellFaces, big;
    for (int pass = 0; pass < 2; ++pass) {
      for (int32_t k = 0; k < static_cast<int32_t>(bounded.size()); ++k) {
        const Bounded& b = bounded[k];
        const int x0 = cellX(b.minX), x1 = cellX(b.maxX), y0 = cellY(b.minY), y1 = cellY(b.maxY);
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > kManyCells) {
          if (pass == 0) big.push_back(k);
          continue;
        }
        for (int cy = y0; cy <= y1; ++cy) {
          for (int cx = x0; cx <= x1; ++cx) {
            const size_t c = static_cast<size_t>(cy) * side + cx;
            if (pass == 0) {
              ++cellStart[c + 1];
            } else {
              cellFaces[cellStart[c]++] = k;
            }
          }
        }
      }
      if (pass == 0) {
        for (size_t c = 0; c + 1 < cellStart.size(); ++c) cellStart[c + 1] += cellStart[c];
        cellFaces.resize(cellStart.back());
      } else {
        for (size_t c = cellStart.size() - 1; c > 0; --c) cellStart[c] = cellStart[c - 1];
        cellStart[0] = 0;
      }
    }

    // A face's ring, made when first needed.
    std::vector<Polyline> rings(bounded.size());
    for (int32_t f : outers) {
      const IntPoint o = g.points[halfEdgeOrigin(g, faceEdges[faceStart[f]])];
      const double qx = static_cast<double>(o.x), qy = static_cast<double>(o.y);
      double best = std::numeric_limits<double>::infinity();
      int32_t bestFace = -1;
      auto consider = [&](int32_t k) {
        const Bounded& b = bounded[k];
        const int32_t l = b.face;
        if (faceComp[l] == faceComp[f]) return;
        if (!(area[l] < best || (area[l] == best && l < bestFace))) return;
        if (qx < b.minX || qx > b.maxX || qy < b.minY || qy > b.maxY) return;
        Polyline& poly = rings[k];
        if (poly.empty()) {
          poly.reserve(faceStart[l + 1] - faceStart[l]);
          for (int32_t e = faceStart[l]; e < faceStart[l + 1]; ++e) {
            const IntPoint v = g.points[halfEdgeOrigin(g, faceEdges[e])];
            poly.push_back({static_cast<double>(v.x), static_cast<double>(v.y)});
          }
        }
        if (insidePolygon(poly, qx, qy)) {
          best = area[l];
          bestFace = l;
        }
      };
      if (qx >= allMinX && qx <= allMaxX && qy >= allMinY && qy <= allMaxY) {
        const size_t c = static_cast<size_t>(cellY(qy)) * side + cellX(qx);
        for (int32_t k = cellStart[c]; k < cellStart[c + 1]; ++k) consider(cellFaces[k]);
        for (int32_t k : big) consider(k);
      }
      faceRegion[f] = bestFace >= 0 ? faceRegion[bestFace] : 0;
    }
  } else {
    for (int32_t f : outers) faceRegion[f] = 0;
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
    inside[m] =
        applyBoolOp(op, applyFillRule(rules[0], winding[2 * m]), applyFillRule(rules[1], winding[2 * m + 1]));
  }
  inside[0] = 0;
  return traceBoundary(g, inside, region, scale);
}

}  // namespace mirsel
