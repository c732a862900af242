// First half of the boolean engine: rings to integer edges, every crossing and touching of two
// edges found and cut exactly on the grid, and the planar graph with per-operand windings.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/errors.h"
#include "geometry/boolean.h"

namespace mirsel {
namespace {

using i128 = __int128;

[[noreturn]] void gridOverflow() {
  throw OverflowError("coordinates too large for the polygon grid");
}

// 2^63 as a double: the first value that no longer fits an int64.
constexpr double kInt64Limit = 9223372036854775808.0;

int64_t roundToGrid(double v) {
  double r = std::round(v);  // halves away from zero
  if (!(r >= -kInt64Limit && r < kInt64Limit)) gridOverflow();
  return static_cast<int64_t>(r);
}

inline int64_t sub(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_sub_overflow(a, b, &r)) gridOverflow();
  return r;
}

// u x v, exact: each product is below 2^126 in magnitude, so their difference fits.
inline i128 cross128(int64_t ux, int64_t uy, int64_t vx, int64_t vy) {
  return static_cast<i128>(ux) * vy - static_cast<i128>(uy) * vx;
}

inline bool withinBox(IntPoint p, IntPoint a, IntPoint b) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

inline int sign128(i128 v) { return (v > 0) - (v < 0); }

}  // namespace

IntPoint toIntPoint(Vec2 p, double scale) { return {roundToGrid(p.x * scale), roundToGrid(p.y * scale)}; }

Vec2 toVec2(IntPoint q, double scale) {
  return {static_cast<double>(q.x) / scale, static_cast<double>(q.y) / scale};
}

void addRingEdges(std::vector<BoolEdge>& edges, const Polygons& rings, int operand, double scale) {
  std::vector<IntPoint> pts;
  for (const Polyline& ring : rings) {
    if (ring.size() < 2) continue;
    pts.clear();
    for (Vec2 v : ring) {
      IntPoint q = toIntPoint(v, scale);
      if (pts.empty() || pts.back() != q) pts.push_back(q);
    }
    if (pts.size() >= 2 && pts.back() == pts.front()) pts.pop_back();
    size_t n = pts.size();
    if (n < 3) continue;
    for (size_t j = 0; j < n; ++j) {
      BoolEdge e;
      e.a = pts[j];
      e.b = pts[(j + 1) % n];
      e.operand = operand;
      edges.push_back(std::move(e));
    }
  }
}

bool intersectEdges(BoolEdge& e, BoolEdge& f) {
  const int64_t dx = sub(e.b.x, e.a.x), dy = sub(e.b.y, e.a.y);
  const int64_t gx = sub(f.b.x, f.a.x), gy = sub(f.b.y, f.a.y);
  // The side tests are exact: float64 products of 64-bit differences lose collinearity (and even
  // the side) once coordinates span more than about 2^26 units.
  const i128 o1 = cross128(dx, dy, sub(f.a.x, e.a.x), sub(f.a.y, e.a.y));
  const i128 o2 = cross128(dx, dy, sub(f.b.x, e.a.x), sub(f.b.y, e.a.y));
  const i128 o3 = cross128(gx, gy, sub(e.a.x, f.a.x), sub(e.a.y, f.a.y));
  const i128 o4 = cross128(gx, gy, sub(e.b.x, f.a.x), sub(e.b.y, f.a.y));
  const int s1 = sign128(o1), s2 = sign128(o2), s3 = sign128(o3), s4 = sign128(o4);

  if (s1 * s2 < 0 && s3 * s4 < 0) {
    // o3 - o4 equals d x g, formed directly so that no intermediate leaves the 128-bit range.
    const double t = static_cast<double>(o3) / static_cast<double>(cross128(dx, dy, gx, gy));
    IntPoint p{roundToGrid(static_cast<double>(e.a.x) + static_cast<double>(dx) * t),
               roundToGrid(static_cast<double>(e.a.y) + static_cast<double>(dy) * t)};
    bool any = false;
    if (p != e.a && p != e.b) {
      e.splits.push_back(p);
      any = true;
    }
    if (p != f.a && p != f.b) {
      f.splits.push_back(p);
      any = true;
    }
    return any;
  }

  bool any = false;
  if (s1 == 0 && withinBox(f.a, e.a, e.b) && f.a != e.a && f.a != e.b) {
    e.splits.push_back(f.a);
    any = true;
  }
  if (s2 == 0 && withinBox(f.b, e.a, e.b) && f.b != e.a && f.b != e.b) {
    e.splits.push_back(f.b);
    any = true;
  }
  if (s3 == 0 && withinBox(e.a, f.a, f.b) && e.a != f.a && e.a != f.b) {
    f.splits.push_back(e.a);
    any = true;
  }
  if (s4 == 0 && withinBox(e.b, f.a, f.b) && e.b != f.a && e.b != f.b) {
    f.splits.push_back(e.b);
    any = true;
  }
  return any;
}

bool findIntersections(std::vector<BoolEdge>& edges) {
  const size_t n = edges.size();
  struct Key {
    int64_t minX;
    uint32_t index;
  };
  std::vector<Key> order(n);
  for (size_t i = 0; i < n; ++i) {
    order[i] = {std::min(edges[i].a.x, edges[i].b.x), static_cast<uint32_t>(i)};
  }
  // Equal keys keep list order: sorting by (minX, index) is the stable sort by minX.
  std::sort(order.begin(), order.end(), [](const Key& a, const Key& b) {
    return a.minX != b.minX ? a.minX < b.minX : a.index < b.index;
  });

  struct Active {
    int64_t maxX, minY, maxY;
    uint32_t index;
  };
  std::vector<Active> active;
  bool found = false;
  for (const Key& key : order) {
    BoolEdge& ei = edges[key.index];
    const int64_t minX = key.minX;
    const int64_t maxX = std::max(ei.a.x, ei.b.x);
    const int64_t minY = std::min(ei.a.y, ei.b.y);
    const int64_t maxY = std::max(ei.a.y, ei.b.y);
    size_t k = 0;
    while (k < active.size()) {
      const Active& aj = active[k];
      if (aj.maxX < minX) {
        active[k] = active.back();
        active.pop_back();
        continue;
      }
      // maxX(i) >= minX(j) always holds here: j was swept in first.
      if (maxY >= aj.minY && aj.maxY >= minY) {
        if (intersectEdges(ei, edges[aj.index])) found = true;
      }
      ++k;
    }
    active.push_back({maxX, minY, maxY, key.index});
  }
  return found;
}

std::vector<BoolEdge> splitEdges(const std::vector<BoolEdge>& edges) {
  std::vector<BoolEdge> out;
  out.reserve(edges.size() + edges.size() / 4);
  struct Split {
    i128 key;
    IntPoint p;
  };
  std::vector<Split> splits;
  for (const BoolEdge& e : edges) {
    if (e.splits.empty()) {
      out.push_back({e.a, e.b, e.operand, {}});
      continue;
    }
    const int64_t dx = sub(e.b.x, e.a.x), dy = sub(e.b.y, e.a.y);
    splits.clear();
    // The position along the edge, exact, so that split points stay in order on long edges.
    for (IntPoint p : e.splits) {
      i128 key = static_cast<i128>(sub(p.x, e.a.x)) * dx + static_cast<i128>(sub(p.y, e.a.y)) * dy;
      splits.push_back({key, p});
    }
    std::stable_sort(splits.begin(), splits.end(),
                     [](const Split& a, const Split& b) { return a.key < b.key; });
    IntPoint cur = e.a;
    for (const Split& s : splits) {
      if (s.p != cur) {
        out.push_back({cur, s.p, e.operand, {}});
        cur = s.p;
      }
    }
    if (cur != e.b) out.push_back({cur, e.b, e.operand, {}});
  }
  return out;
}

void resolveIntersections(std::vector<BoolEdge>& edges) {
  for (int pass = 0; pass < 4; ++pass) {
    if (!findIntersections(edges)) return;
    edges = splitEdges(edges);
  }
}

// ---- Vertex table ----

namespace {

inline size_t slotOf(const PointIndex& t, IntPoint p) {
  return IntPointHash{}(p) & (t.keys.size() - 1);
}

void growPointIndex(PointIndex& t) {
  size_t cap = t.keys.empty() ? 64 : t.keys.size() * 2;
  std::vector<IntPoint> oldKeys = std::move(t.keys);
  std::vector<int32_t> oldValues = std::move(t.values);
  t.keys.assign(cap, IntPoint{});
  t.values.assign(cap, -1);
  for (size_t i = 0; i < oldKeys.size(); ++i) {
    if (oldValues[i] < 0) continue;
    size_t s = slotOf(t, oldKeys[i]);
    while (t.values[s] >= 0) s = (s + 1) & (cap - 1);
    t.keys[s] = oldKeys[i];
    t.values[s] = oldValues[i];
  }
}

}  // namespace

int32_t findVertex(const PlanarGraph& g, IntPoint p) {
  const PointIndex& t = g.pointIndex;
  if (t.keys.empty()) return -1;
  size_t mask = t.keys.size() - 1;
  for (size_t s = slotOf(t, p);; s = (s + 1) & mask) {
    if (t.values[s] < 0) return -1;
    if (t.keys[s] == p) return t.values[s];
  }
}

int32_t vertexIndex(PlanarGraph& g, IntPoint p) {
  PointIndex& t = g.pointIndex;
  if ((t.count + 1) * 2 > t.keys.size()) growPointIndex(t);
  size_t mask = t.keys.size() - 1;
  size_t s = slotOf(t, p);
  while (t.values[s] >= 0) {
    if (t.keys[s] == p) return t.values[s];
    s = (s + 1) & mask;
  }
  int32_t index = static_cast<int32_t>(g.points.size());
  t.keys[s] = p;
  t.values[s] = index;
  ++t.count;
  g.points.push_back(p);
  return index;
}

namespace {

// Orders directions as atan2(dy, dx) ascending in (-pi, pi], decided exactly: first the half
// (-pi, 0), then [0, pi), then pi itself; within a half by the sign of the cross product.
inline int angleClass(int64_t dx, int64_t dy) {
  if (dy < 0) return 0;
  if (dy > 0 || dx > 0) return 1;
  return 2;
}

struct Dir {
  int64_t dx, dy;
  int cls;
  int32_t half;
};

inline bool angleLess(const Dir& a, const Dir& b) {
  if (a.cls != b.cls) return a.cls < b.cls;
  return cross128(a.dx, a.dy, b.dx, b.dy) > 0;
}

}  // namespace

PlanarGraph buildPlanarGraph(const std::vector<BoolEdge>& edges) {
  PlanarGraph g;
  // (lo, hi) -> graph edge, open addressing on the packed pair.
  std::vector<uint64_t> keyTable;
  std::vector<int32_t> valTable;
  size_t cap = 64;
  while (cap < edges.size() * 2) cap *= 2;
  keyTable.assign(cap, 0);
  valTable.assign(cap, -1);
  const size_t mask = cap - 1;
  std::vector<GraphEdge> all;
  all.reserve(edges.size());

  for (const BoolEdge& e : edges) {
    if (e.a == e.b) continue;
    int32_t ia = vertexIndex(g, e.a);
    int32_t ib = vertexIndex(g, e.b);
    if (ia == ib) continue;
    if (e.operand != 0 && e.operand != 1) {
      throw IndexError("edge operand " + std::to_string(e.operand) + " is neither 0 nor 1");
    }
    int32_t lo = std::min(ia, ib), hi = std::max(ia, ib);
    int32_t sign = ia < ib ? 1 : -1;
    uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(lo)) << 32) | static_cast<uint32_t>(hi);
    uint64_t h = key * 0x9E3779B97F4A7C15ull;
    size_t s = static_cast<size_t>(h ^ (h >> 31)) & mask;
    while (valTable[s] >= 0 && keyTable[s] != key) s = (s + 1) & mask;
    if (valTable[s] < 0) {
      keyTable[s] = key;
      valTable[s] = static_cast<int32_t>(all.size());
      all.push_back({lo, hi, {0, 0}});
    }
    all[valTable[s]].winding[e.operand] += sign;
  }

  g.edges.reserve(all.size());
  for (const GraphEdge& ge : all) {
    if (ge.winding[0] != 0 || ge.winding[1] != 0) g.edges.push_back(ge);
  }

  const size_t nv = g.points.size();
  const size_t ne = g.edges.size();
  g.adjacencyStart.assign(nv + 1, 0);
  for (const GraphEdge& ge : g.edges) {
    ++g.adjacencyStart[ge.lo + 1];
    ++g.adjacencyStart[ge.hi + 1];
  }
  for (size_t v = 0; v < nv; ++v) g.adjacencyStart[v + 1] += g.adjacencyStart[v];
  g.adjacency.assign(2 * ne, 0);
  std::vector<int32_t> fill(g.adjacencyStart.begin(), g.adjacencyStart.end() - 1);
  for (size_t e = 0; e < ne; ++e) {
    g.adjacency[fill[g.edges[e].lo]++] = static_cast<int32_t>(2 * e);
    g.adjacency[fill[g.edges[e].hi]++] = static_cast<int32_t>(2 * e + 1);
  }

  g.position.assign(2 * ne, 0);
  std::vector<Dir> dirs;
  for (size_t v = 0; v < nv; ++v) {
    const int32_t begin = g.adjacencyStart[v], end = g.adjacencyStart[v + 1];
    const IntPoint o = g.points[v];
    if (end - begin > 1) {
      dirs.clear();
      for (int32_t k = begin; k < end; ++k) {
        int32_t h = g.adjacency[k];
        IntPoint d = g.points[halfEdgeDest(g, h)];
        int64_t dx = sub(d.x, o.x), dy = sub(d.y, o.y);
        dirs.push_back({dx, dy, angleClass(dx, dy), h});
      }
      if (dirs.size() == 2) {
        if (angleLess(dirs[1], dirs[0])) std::swap(dirs[0], dirs[1]);
      } else {
        std::stable_sort(dirs.begin(), dirs.end(), angleLess);
      }
      for (int32_t k = begin; k < end; ++k) g.adjacency[k] = dirs[k - begin].half;
    }
    for (int32_t k = begin; k < end; ++k) g.position[g.adjacency[k]] = k - begin;
  }
  return g;
}

}  // namespace mirsel
