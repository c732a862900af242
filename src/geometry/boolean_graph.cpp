// First half of the boolean engine: rings to integer edges, every crossing and touching of two
// edges found and cut exactly on the grid, and the planar graph with per-operand windings.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <climits>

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
    if (edges.capacity() < edges.size() + n) edges.reserve(std::max(edges.size() + n, 2 * edges.capacity()));
    for (size_t j = 0; j < n; ++j) {
      BoolEdge e;
      e.a = pts[j];
      e.b = pts[(j + 1) % n];
      e.operand = operand;
      edges.push_back(std::move(e));
    }
  }
}

namespace {

// Coordinates within +-2^30: every difference fits 31 bits and every cross product 63.
constexpr int64_t kSmall = int64_t(1) << 30;
inline bool small(IntPoint p) { return p.x >= -kSmall && p.x <= kSmall && p.y >= -kSmall && p.y <= kSmall; }

inline int64_t cross64(int64_t ux, int64_t uy, int64_t vx, int64_t vy) { return ux * vy - uy * vx; }
inline int sign64(int64_t v) { return (v > 0) - (v < 0); }

}  // namespace

bool intersectEdges(BoolEdge& e, BoolEdge& f) {
  // The side tests are exact: float64 products of 64-bit differences lose collinearity once
  // coordinates span more than about 2^26 units (some 9.5 m on the 0.1 um grid).
  int s1, s2, s3, s4;
  double o3d = 0, dgd = 0;  // o3 and d x g, needed for a proper crossing
  int64_t dx, dy;
  if (small(e.a) && small(e.b) && small(f.a) && small(f.b)) {
    dx = e.b.x - e.a.x;
    dy = e.b.y - e.a.y;
    const int64_t gx = f.b.x - f.a.x, gy = f.b.y - f.a.y;
    const int64_t o3 = cross64(gx, gy, e.a.x - f.a.x, e.a.y - f.a.y);
    s1 = sign64(cross64(dx, dy, f.a.x - e.a.x, f.a.y - e.a.y));
    s2 = sign64(cross64(dx, dy, f.b.x - e.a.x, f.b.y - e.a.y));
    s3 = sign64(o3);
    s4 = sign64(cross64(gx, gy, e.b.x - f.a.x, e.b.y - f.a.y));
    if (s1 * s2 < 0 && s3 * s4 < 0) {
      o3d = static_cast<double>(o3);
      dgd = static_cast<double>(cross64(dx, dy, gx, gy));
    }
  } else {
    dx = sub(e.b.x, e.a.x);
    dy = sub(e.b.y, e.a.y);
    const int64_t gx = sub(f.b.x, f.a.x), gy = sub(f.b.y, f.a.y);
    const i128 o3 = cross128(gx, gy, sub(e.a.x, f.a.x), sub(e.a.y, f.a.y));
    s1 = sign128(cross128(dx, dy, sub(f.a.x, e.a.x), sub(f.a.y, e.a.y)));
    s2 = sign128(cross128(dx, dy, sub(f.b.x, e.a.x), sub(f.b.y, e.a.y)));
    s3 = sign128(o3);
    s4 = sign128(cross128(gx, gy, sub(e.b.x, f.a.x), sub(e.b.y, f.a.y)));
    if (s1 * s2 < 0 && s3 * s4 < 0) {
      // o3 - o4 equals d x g, formed directly so that no intermediate leaves the 128-bit range.
      o3d = static_cast<double>(o3);
      dgd = static_cast<double>(cross128(dx, dy, gx, gy));
    }
  }

  if (s1 * s2 < 0 && s3 * s4 < 0) {
    const double t = o3d / dgd;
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

namespace {

// Edge indices ordered by key ascending, equal keys by index: a stable LSD radix sort, skipping the
// digits that all keys share.
std::vector<int32_t> sortedByKey(const std::vector<uint64_t>& keys) {
  const size_t n = keys.size();
  std::vector<int32_t> a(n), b(n);
  for (size_t i = 0; i < n; ++i) a[i] = static_cast<int32_t>(i);
  uint64_t diff = 0;
  for (size_t i = 1; i < n; ++i) diff |= keys[i] ^ keys[0];
  for (int shift = 0; shift < 64; shift += 8) {
    if (((diff >> shift) & 0xFF) == 0) continue;
    size_t count[257] = {};
    for (size_t i = 0; i < n; ++i) ++count[((keys[a[i]] >> shift) & 0xFF) + 1];
    for (int d = 0; d < 256; ++d) count[d + 1] += count[d];
    for (size_t i = 0; i < n; ++i) b[count[(keys[a[i]] >> shift) & 0xFF]++] = a[i];
    a.swap(b);
  }
  return a;
}

inline uint64_t orderKey(int64_t v) { return static_cast<uint64_t>(v) ^ (uint64_t(1) << 63); }

// The sweep keeps an active list of edges: each edge, taken in order of its smallest x (equal keys
// in list order), is tested against the active edges whose boxes meet its own, in the order in
// which they stand in the list, and is then appended to it. Before that, the edges that end left
// of it (largest x below its smallest x) leave the list: walking from the front, a leaving entry
// is replaced by the last entry, which is then looked at in that slot. Which pairs are tested, and
// in which order (which decides the order of the points recorded on an edge, and so how ties are
// cut), is that of the plain walk over the whole list. This sweep reaches the same result without
// walking every active edge: leaving edges come off a heap by largest x, the slots they free are
// refilled exactly as the walk would, and the edges whose y range meets the new one are found in
// buckets over y and then taken in slot order.
//
// With fresh given, only pairs with at least one fresh edge are tested: after a split, two edges
// that were not cut were tested before and recorded nothing, and would record nothing again.
bool sweepIntersections(std::vector<BoolEdge>& edges, const std::vector<uint8_t>* fresh) {
  const size_t n = edges.size();
  if (n < 2) return false;
  if (n > static_cast<size_t>(INT32_MAX)) throw std::length_error("too many polygon edges");
  struct Box {
    int64_t minX, maxX, minY, maxY;
  };
  std::vector<Box> box(n);
  std::vector<uint64_t> keys(n);
  int64_t y0 = INT64_MAX, y1 = INT64_MIN;
  double extentSum = 0;
  size_t freshCount = 0;
  for (size_t i = 0; i < n; ++i) {
    const BoolEdge& e = edges[i];
    Box& b = box[i];
    b.minX = std::min(e.a.x, e.b.x);
    b.maxX = std::max(e.a.x, e.b.x);
    b.minY = std::min(e.a.y, e.b.y);
    b.maxY = std::max(e.a.y, e.b.y);
    keys[i] = orderKey(b.minX);
    y0 = std::min(y0, b.minY);
    y1 = std::max(y1, b.maxY);
    extentSum += static_cast<double>(static_cast<uint64_t>(b.maxY) - static_cast<uint64_t>(b.minY));
    if (!fresh || (*fresh)[i]) ++freshCount;
  }
  if (freshCount == 0) return false;
  const std::vector<int32_t> order = sortedByKey(keys);
  keys.clear();
  keys.shrink_to_fit();

  // Buckets over y, about one mean edge height tall; edges spanning many buckets are kept apart
  // and looked at on every step. Fresh and old edges have their own buckets.
  const uint64_t range = static_cast<uint64_t>(y1) - static_cast<uint64_t>(y0);
  const double height =
      std::max({extentSum / static_cast<double>(n), static_cast<double>(range) / 65536.0, 1.0});
  const uint64_t h = static_cast<uint64_t>(std::min(height, 1.8e19));
  const size_t bucketCount = static_cast<size_t>(range / h) + 1;
  constexpr size_t kWideSpan = 32;
  struct Buckets {
    std::vector<std::vector<int32_t>> lists;
    std::vector<int32_t> wide;
  };
  Buckets freshBuckets, oldBuckets;
  freshBuckets.lists.resize(bucketCount);
  if (fresh) oldBuckets.lists.resize(bucketCount);
  auto bucketOf = [&](int64_t y) {
    return static_cast<size_t>((static_cast<uint64_t>(y) - static_cast<uint64_t>(y0)) / h);
  };

  std::vector<int32_t> slots;  // the active list
  std::vector<int32_t> slotOf(n, -1);
  std::vector<uint8_t> gone(n, 0);
  std::vector<int32_t> seen(n, -1);
  std::vector<int32_t> freed, candidates;
  struct Leave {
    int64_t maxX;
    int32_t index;
    bool operator<(const Leave& o) const { return maxX > o.maxX; }  // a min-heap on maxX
  };
  std::vector<Leave> heap;
  bool found = false;

  auto collect = [&](std::vector<int32_t>& list, int32_t stamp, const Box& bi) {
    for (size_t k = 0; k < list.size();) {
      const int32_t j = list[k];
      if (slotOf[j] < 0) {  // left the active list: drop it here too
        list[k] = list.back();
        list.pop_back();
        continue;
      }
      ++k;
      if (seen[j] == stamp) continue;
      seen[j] = stamp;
      const Box& bj = box[j];
      if (bi.maxY >= bj.minY && bj.maxY >= bi.minY) candidates.push_back(j);
    }
  };
  auto query = [&](Buckets& bs, size_t b0, size_t b1, int32_t stamp, const Box& bi) {
    for (size_t b = b0; b <= b1; ++b) collect(bs.lists[b], stamp, bi);
    collect(bs.wide, stamp, bi);
  };

  for (size_t step = 0; step < n; ++step) {
    const int32_t i = order[step];
    const Box& bi = box[i];

    // Edges ending left of this one leave; their slots are refilled from the end of the list.
    freed.clear();
    while (!heap.empty() && heap.front().maxX < bi.minX) {
      const int32_t j = heap.front().index;
      std::pop_heap(heap.begin(), heap.end());
      heap.pop_back();
      gone[j] = 1;
      freed.push_back(slotOf[j]);
    }
    if (!freed.empty()) {
      std::sort(freed.begin(), freed.end());
      for (int32_t k : freed) {
        if (static_cast<size_t>(k) >= slots.size()) continue;  // taken from the end already
        for (;;) {
          slotOf[slots[k]] = -1;
          const int32_t last = slots.back();
          slots.pop_back();
          if (static_cast<size_t>(k) == slots.size()) break;
          slots[k] = last;
          slotOf[last] = k;
          if (!gone[last]) break;
        }
      }
    }

    const bool isFresh = !fresh || (*fresh)[i];
    const size_t b0 = bucketOf(bi.minY), b1 = bucketOf(bi.maxY);
    candidates.clear();
    const int32_t stamp = static_cast<int32_t>(step);
    query(freshBuckets, b0, b1, stamp, bi);
    if (isFresh && fresh) query(oldBuckets, b0, b1, stamp, bi);
    if (candidates.size() > 1) {
      std::sort(candidates.begin(), candidates.end(),
                [&](int32_t a, int32_t b) { return slotOf[a] < slotOf[b]; });
    }
    for (int32_t j : candidates) {
      if (intersectEdges(edges[i], edges[j])) found = true;
    }

    slotOf[i] = static_cast<int32_t>(slots.size());
    slots.push_back(i);
    heap.push_back({bi.maxX, i});
    std::push_heap(heap.begin(), heap.end());
    Buckets& mine = isFresh ? freshBuckets : oldBuckets;
    if (b1 - b0 >= kWideSpan) {
      mine.wide.push_back(i);
    } else {
      for (size_t b = b0; b <= b1; ++b) mine.lists[b].push_back(i);
    }
  }
  return found;
}

// splitEdges into out, marking the pieces of cut edges as fresh.
void splitInto(const std::vector<BoolEdge>& edges, std::vector<BoolEdge>& out, std::vector<uint8_t>& fresh);

}  // namespace

bool findIntersections(std::vector<BoolEdge>& edges) { return sweepIntersections(edges, nullptr); }

namespace {

void splitInto(const std::vector<BoolEdge>& edges, std::vector<BoolEdge>& out, std::vector<uint8_t>& fresh) {
  out.clear();
  fresh.clear();
  size_t total = 0;
  for (const BoolEdge& e : edges) total += 1 + e.splits.size();
  out.reserve(total);
  fresh.reserve(total);
  struct Split {
    i128 key;
    IntPoint p;
  };
  std::vector<Split> splits;
  for (const BoolEdge& e : edges) {
    if (e.splits.empty()) {
      out.push_back({e.a, e.b, e.operand, {}});
      fresh.push_back(0);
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
        fresh.push_back(1);
        cur = s.p;
      }
    }
    if (cur != e.b) {
      out.push_back({cur, e.b, e.operand, {}});
      fresh.push_back(1);
    }
  }
}

}  // namespace

std::vector<BoolEdge> splitEdges(const std::vector<BoolEdge>& edges) {
  std::vector<BoolEdge> out;
  std::vector<uint8_t> fresh;
  splitInto(edges, out, fresh);
  return out;
}

void resolveIntersections(std::vector<BoolEdge>& edges) {
  std::vector<BoolEdge> next;
  std::vector<uint8_t> fresh;
  for (int pass = 0; pass < 4; ++pass) {
    if (!sweepIntersections(edges, pass == 0 ? nullptr : &fresh)) return;
    splitInto(edges, next, fresh);
    edges.swap(next);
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
