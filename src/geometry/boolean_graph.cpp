// First half of the boolean engine: rings to integer edges, every crossing and touching of two
// edges found and cut exactly on the grid, and the planar graph with per-operand windings.
#include <algorithm>
#include <climits>
#include <cmath>
#include <span>
#include <stdexcept>
#include <string>

#include "base/errors.h"
#include "geometry/boolean.h"
#include "geometry/boolean_engine.h"

namespace mirsel {
namespace {

using i128 = __int128;

[[noreturn]] void gridOverflow() { throw OverflowError("coordinates too large for the polygon grid"); }

// 2^63 as a double: the first value that no longer fits an int64.
constexpr double kInt64Limit = 9223372036854775808.0;

// The nearest integer, halves away from zero. The fraction v - trunc(v) of a double is exact.
inline int64_t roundToGrid(double v) {
  if (!(v >= -kInt64Limit && v < kInt64Limit)) gridOverflow();
  int64_t t = static_cast<int64_t>(v);
  const double frac = v - static_cast<double>(t);
  if (frac >= 0.5) {
    ++t;
  } else if (frac <= -0.5) {
    --t;
  }
  return t;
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
inline int sign128(i128 v) { return (v > 0) - (v < 0); }

// Coordinates below 2^30 in magnitude: every difference fits 31 bits, every cross product 63.
constexpr int64_t kSmall = int64_t(1) << 30;
inline bool small(IntPoint p) { return p.x > -kSmall && p.x < kSmall && p.y > -kSmall && p.y < kSmall; }
inline int64_t cross64(int64_t ux, int64_t uy, int64_t vx, int64_t vy) { return ux * vy - uy * vx; }
inline int sign64(int64_t v) { return (v > 0) - (v < 0); }

inline bool withinBox(IntPoint p, IntPoint a, IntPoint b) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// The points where edges e and f cross or touch: record(true, p) for a point that cuts e,
// record(false, p) for one that cuts f. True when anything was recorded.
template <class Record>
bool intersectPoints(IntPoint ea, IntPoint eb, IntPoint fa, IntPoint fb, Record&& record) {
  // The side tests are exact: float64 products of 64-bit differences lose collinearity once
  // coordinates span more than about 2^26 units (some 9.5 m on the 0.1 um grid).
  int s1, s2, s3, s4;
  double o3 = 0, dg = 0;  // o3 and d x g (which is o3 - o4), needed for a proper crossing
  int64_t dx, dy;
  if (small(ea) && small(eb) && small(fa) && small(fb)) {
    dx = eb.x - ea.x;
    dy = eb.y - ea.y;
    const int64_t gx = fb.x - fa.x, gy = fb.y - fa.y;
    const int64_t c3 = cross64(gx, gy, ea.x - fa.x, ea.y - fa.y);
    s1 = sign64(cross64(dx, dy, fa.x - ea.x, fa.y - ea.y));
    s2 = sign64(cross64(dx, dy, fb.x - ea.x, fb.y - ea.y));
    s3 = sign64(c3);
    s4 = sign64(cross64(gx, gy, eb.x - fa.x, eb.y - fa.y));
    if (s1 * s2 < 0 && s3 * s4 < 0) {
      o3 = static_cast<double>(c3);
      dg = static_cast<double>(cross64(dx, dy, gx, gy));
    }
  } else {
    dx = sub(eb.x, ea.x);
    dy = sub(eb.y, ea.y);
    const int64_t gx = sub(fb.x, fa.x), gy = sub(fb.y, fa.y);
    const i128 c3 = cross128(gx, gy, sub(ea.x, fa.x), sub(ea.y, fa.y));
    s1 = sign128(cross128(dx, dy, sub(fa.x, ea.x), sub(fa.y, ea.y)));
    s2 = sign128(cross128(dx, dy, sub(fb.x, ea.x), sub(fb.y, ea.y)));
    s3 = sign128(c3);
    s4 = sign128(cross128(gx, gy, sub(eb.x, fa.x), sub(eb.y, fa.y)));
    if (s1 * s2 < 0 && s3 * s4 < 0) {
      // Formed directly rather than as o3 - o4, so that no intermediate leaves the 128-bit range.
      o3 = static_cast<double>(c3);
      dg = static_cast<double>(cross128(dx, dy, gx, gy));
    }
  }

  if (s1 * s2 < 0 && s3 * s4 < 0) {
    const double t = o3 / dg;
    const IntPoint p{roundToGrid(static_cast<double>(ea.x) + static_cast<double>(dx) * t),
                     roundToGrid(static_cast<double>(ea.y) + static_cast<double>(dy) * t)};
    bool any = false;
    if (p != ea && p != eb) {
      record(true, p);
      any = true;
    }
    if (p != fa && p != fb) {
      record(false, p);
      any = true;
    }
    return any;
  }

  // Touchings: collinear overlaps are cut at each other's ends, and an end lying inside the other
  // edge cuts it there (a T-junction).
  bool any = false;
  if (s1 == 0 && withinBox(fa, ea, eb) && fa != ea && fa != eb) {
    record(true, fa);
    any = true;
  }
  if (s2 == 0 && withinBox(fb, ea, eb) && fb != ea && fb != eb) {
    record(true, fb);
    any = true;
  }
  if (s3 == 0 && withinBox(ea, fa, fb) && ea != fa && ea != fb) {
    record(false, ea);
    any = true;
  }
  if (s4 == 0 && withinBox(eb, fa, fb) && eb != fa && eb != fb) {
    record(false, eb);
    any = true;
  }
  return any;
}

// Ring points on the grid with consecutive duplicates and a repeated first point dropped; calls
// emit(a, b) for each edge of a ring that keeps at least 3 points.
template <class Emit>
void ringEdges(const Polygons& rings, double scale, Emit&& emit) {
  std::vector<IntPoint> pts;
  for (const Polyline& ring : rings) {
    if (ring.size() < 2) continue;
    pts.clear();
    for (Vec2 v : ring) {
      IntPoint q = toIntPoint(v, scale);
      if (pts.empty() || pts.back() != q) pts.push_back(q);
    }
    if (pts.size() >= 2 && pts.back() == pts.front()) pts.pop_back();
    const size_t n = pts.size();
    if (n < 3) continue;
    for (size_t j = 0; j < n; ++j) emit(pts[j], pts[j + 1 == n ? 0 : j + 1], n);
  }
}

struct KeyIndex {
  uint64_t key;
  int32_t index;
};

// Ascending by key, equal keys in their incoming order: a stable LSD radix sort that skips the
// digits all keys share.
void radixSort(std::vector<KeyIndex>& a) {
  const size_t n = a.size();
  if (n < 2) return;
  std::vector<KeyIndex> b(n);  // filled completely by the first digit pass
  uint64_t diff = 0;
  for (size_t i = 1; i < n; ++i) diff |= a[i].key ^ a[0].key;
  for (int shift = 0; shift < 64; shift += 8) {
    if (((diff >> shift) & 0xFF) == 0) continue;
    size_t count[257] = {};
    for (size_t i = 0; i < n; ++i) ++count[((a[i].key >> shift) & 0xFF) + 1];
    for (int d = 0; d < 256; ++d) count[d + 1] += count[d];
    for (size_t i = 0; i < n; ++i) b[count[(a[i].key >> shift) & 0xFF]++] = a[i];
    a.swap(b);
  }
}

inline uint64_t orderKey(int64_t v) { return static_cast<uint64_t>(v) ^ (uint64_t(1) << 63); }

// The search for crossing and touching edges is a sweep over x with an active list: each edge,
// taken in order of its smallest x (equal keys in list order), is tested against the active edges
// whose boxes meet its own, in the order in which they stand in the list, and is then appended to
// it. Before that, the edges that end left of it (largest x below its smallest x) leave the list:
// walking from the front, a leaving entry is replaced by the last entry, which is then looked at
// in that slot. Which pairs are tested, and in which order (which decides the order of the points
// recorded on an edge, and so how ties between them are cut), is that of the plain walk over the
// whole list. This sweep reaches the same result without walking every active edge: leaving edges
// are taken in order of largest x, the slots they free are refilled exactly as the walk would,
// and the edges whose y range meets the new one are found in buckets over y and then taken in
// slot order.
//
// test(i, j) tests edge i (being swept in) against active edge j. With fresh given, only pairs
// with at least one fresh edge are tested: after a round of cuts, two edges that were not cut were
// tested before and recorded nothing, and would record nothing again.
// The working tables of the sweep, kept over the rounds of one operation. Edges are numbered by
// their rank in sweep order, so that the tables are read in order and the active edges (swept in
// recently) lie close together.
struct SweepWork {
  struct Box {
    int64_t minX, maxX, minY, maxY;
  };
  std::vector<KeyIndex> order, leaving;  // leaving holds ranks
  std::vector<Box> box;                  // by rank
  std::vector<int32_t> slots, slotOf, seen, freed, candidates;
  std::vector<uint8_t> gone, isFresh;
  // Buckets over y as singly linked lists in one pool: a head per bucket (and one list of wide
  // edges), then {rank, next} entries. Fresh and old edges have separate lists.
  std::vector<int32_t> heads;
  std::vector<int32_t> poolEdge, poolNext;
};

template <class E, class Test>
bool sweep(const std::vector<E>& edges, const std::vector<uint8_t>* fresh, SweepWork& w, Test&& test) {
  const size_t n = edges.size();
  if (n < 2) return false;
  if (n > static_cast<size_t>(INT32_MAX / 2)) throw std::length_error("too many polygon edges");
  using Box = SweepWork::Box;
  size_t freshCount = 0;
  w.order.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const E& e = edges[i];
    w.order[i] = {orderKey(std::min(e.a.x, e.b.x)), static_cast<int32_t>(i)};
    if (!fresh || (*fresh)[i]) ++freshCount;
  }
  if (freshCount == 0) return false;
  radixSort(w.order);

  w.box.resize(n);
  w.leaving.resize(n);
  w.isFresh.resize(n);
  int64_t y0 = INT64_MAX, y1 = INT64_MIN;
  double extentSum = 0;
  for (size_t r = 0; r < n; ++r) {
    const int32_t i = w.order[r].index;
    const E& e = edges[i];
    Box& b = w.box[r];
    b.minX = std::min(e.a.x, e.b.x);
    b.maxX = std::max(e.a.x, e.b.x);
    b.minY = std::min(e.a.y, e.b.y);
    b.maxY = std::max(e.a.y, e.b.y);
    w.leaving[r] = {orderKey(b.maxX), static_cast<int32_t>(r)};
    w.isFresh[r] = !fresh || (*fresh)[i];
    y0 = std::min(y0, b.minY);
    y1 = std::max(y1, b.maxY);
    extentSum += static_cast<double>(static_cast<uint64_t>(b.maxY) - static_cast<uint64_t>(b.minY));
  }
  radixSort(w.leaving);

  // Buckets over y, a power of two near the mean edge height tall, at most 2^16 of them; edges
  // spanning many buckets go to the wide list, which every step looks at.
  const uint64_t range = static_cast<uint64_t>(y1) - static_cast<uint64_t>(y0);
  const double height =
      std::max({extentSum / static_cast<double>(n), static_cast<double>(range) / 65536.0, 1.0});
  int shift = 0;
  while (shift < 63 && std::ldexp(1.0, shift + 1) <= height) ++shift;
  const size_t bucketCount = static_cast<size_t>(range >> shift) + 1;
  constexpr size_t kWideSpan = 32;
  const size_t lists = bucketCount + 1;  // the last one holds the wide edges
  w.heads.assign(fresh ? 2 * lists : lists, -1);  // fresh lists, then old ones
  w.poolEdge.clear();
  w.poolNext.clear();
  auto bucketOf = [&](int64_t y) {
    return static_cast<size_t>((static_cast<uint64_t>(y) - static_cast<uint64_t>(y0)) >> shift);
  };

  std::vector<int32_t>& slots = w.slots;  // the active list, of ranks
  std::vector<int32_t>& slotOf = w.slotOf;
  std::vector<int32_t>& seen = w.seen;
  std::vector<uint8_t>& gone = w.gone;
  std::vector<int32_t>& candidates = w.candidates;
  slots.clear();
  slotOf.assign(n, -1);
  seen.assign(n, -1);
  gone.assign(n, 0);
  size_t nextLeaving = 0;
  bool found = false;

  auto collect = [&](size_t list, int32_t r, const Box& bi) {
    int32_t* link = &w.heads[list];
    while (*link >= 0) {
      const int32_t entry = *link;
      const int32_t j = w.poolEdge[entry];
      if (slotOf[j] < 0) {  // left the active list: unlink it here too
        *link = w.poolNext[entry];
        continue;
      }
      link = &w.poolNext[entry];
      if (seen[j] == r) continue;
      seen[j] = r;
      const Box& bj = w.box[j];
      if (bi.maxY >= bj.minY && bj.maxY >= bi.minY) candidates.push_back(j);
    }
  };
  auto query = [&](size_t base, size_t b0, size_t b1, int32_t r, const Box& bi) {
    for (size_t b = b0; b <= b1; ++b) collect(base + b, r, bi);
    collect(base + bucketCount, r, bi);
  };
  auto insert = [&](size_t list, int32_t r) {
    w.poolEdge.push_back(r);
    w.poolNext.push_back(w.heads[list]);
    w.heads[list] = static_cast<int32_t>(w.poolEdge.size() - 1);
  };

  for (size_t step = 0; step < n; ++step) {
    const int32_t r = static_cast<int32_t>(step);
    const Box& bi = w.box[r];

    // Edges ending left of this one leave (all were swept in before it, their smallest x being
    // smaller still); their slots are refilled from the end of the list.
    std::vector<int32_t>& freed = w.freed;
    freed.clear();
    const uint64_t leaveBelow = w.order[step].key;
    while (nextLeaving < n && w.leaving[nextLeaving].key < leaveBelow) {
      const int32_t j = w.leaving[nextLeaving++].index;
      gone[j] = 1;
      freed.push_back(slotOf[j]);
    }
    if (!freed.empty()) {
      if (freed.size() > 1) std::sort(freed.begin(), freed.end());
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

    const bool mineFresh = w.isFresh[r];
    const size_t b0 = bucketOf(bi.minY), b1 = bucketOf(bi.maxY);
    candidates.clear();
    query(0, b0, b1, r, bi);
    if (mineFresh && fresh) query(lists, b0, b1, r, bi);
    if (!candidates.empty()) {
      if (candidates.size() > 1) {
        std::sort(candidates.begin(), candidates.end(),
                  [&](int32_t a, int32_t b) { return slotOf[a] < slotOf[b]; });
      }
      const int32_t i = w.order[step].index;
      for (int32_t j : candidates) {
        if (test(i, w.order[j].index)) found = true;
      }
    }

    slotOf[r] = static_cast<int32_t>(slots.size());
    slots.push_back(r);
    const size_t base = mineFresh ? 0 : lists;
    if (b1 - b0 >= kWideSpan) {
      insert(base + bucketCount, r);
    } else {
      for (size_t b = b0; b <= b1; ++b) insert(base + b, r);
    }
  }
  return found;
}

// Cuts the edge a -> b at the given points (in recording order): sorted by their exact position
// along the edge, equal positions in recording order; repeated points and points equal to the
// current start make no piece. emit(from, to) for every piece.
template <class Emit>
void cutEdge(IntPoint a, IntPoint b, std::span<const IntPoint> points, Emit&& emit) {
  struct Split {
    i128 key;
    IntPoint p;
  };
  const int64_t dx = sub(b.x, a.x), dy = sub(b.y, a.y);
  Split local[8];
  std::vector<Split> heap;
  Split* s = local;
  if (points.size() > 8) {
    heap.resize(points.size());
    s = heap.data();
  }
  for (size_t k = 0; k < points.size(); ++k) {
    const IntPoint p = points[k];
    s[k] = {static_cast<i128>(sub(p.x, a.x)) * dx + static_cast<i128>(sub(p.y, a.y)) * dy, p};
  }
  std::stable_sort(s, s + points.size(), [](const Split& u, const Split& v) { return u.key < v.key; });
  IntPoint cur = a;
  for (size_t k = 0; k < points.size(); ++k) {
    if (s[k].p != cur) {
      emit(cur, s[k].p);
      cur = s[k].p;
    }
  }
  if (cur != b) emit(cur, b);
}

}  // namespace

// ---- The operations on BoolEdge lists ----

IntPoint toIntPoint(Vec2 p, double scale) { return {roundToGrid(p.x * scale), roundToGrid(p.y * scale)}; }

Vec2 toVec2(IntPoint q, double scale) {
  return {static_cast<double>(q.x) / scale, static_cast<double>(q.y) / scale};
}

void addRingEdges(std::vector<BoolEdge>& edges, const Polygons& rings, int operand, double scale) {
  ringEdges(rings, scale, [&](IntPoint a, IntPoint b, size_t) { edges.push_back({a, b, operand, {}}); });
}

bool intersectEdges(BoolEdge& e, BoolEdge& f) {
  return intersectPoints(e.a, e.b, f.a, f.b,
                         [&](bool onE, IntPoint p) { (onE ? e : f).splits.push_back(p); });
}

bool findIntersections(std::vector<BoolEdge>& edges) {
  SweepWork work;
  return sweep(edges, nullptr, work, [&](int32_t i, int32_t j) { return intersectEdges(edges[i], edges[j]); });
}

std::vector<BoolEdge> splitEdges(const std::vector<BoolEdge>& edges) {
  std::vector<BoolEdge> out;
  out.reserve(edges.size());
  for (const BoolEdge& e : edges) {
    if (e.splits.empty()) {
      out.push_back({e.a, e.b, e.operand, {}});
      continue;
    }
    cutEdge(e.a, e.b, e.splits, [&](IntPoint u, IntPoint v) { out.push_back({u, v, e.operand, {}}); });
  }
  return out;
}

void resolveIntersections(std::vector<BoolEdge>& edges) {
  std::vector<engine::Edge> compact;
  std::vector<engine::Cut> pending;
  compact.reserve(edges.size());
  for (const BoolEdge& e : edges) {
    for (IntPoint p : e.splits) pending.push_back({static_cast<int32_t>(compact.size()), p});
    compact.push_back({e.a, e.b, e.operand});
  }
  if (!engine::resolveIntersections(compact, std::move(pending))) return;
  edges.clear();
  edges.reserve(compact.size());
  for (const engine::Edge& e : compact) edges.push_back({e.a, e.b, e.operand, {}});
}

// ---- The compact edges inside the engine ----

namespace engine {

void addRingEdges(std::vector<Edge>& edges, const Polygons& rings, int operand, double scale) {
  ringEdges(rings, scale, [&](IntPoint a, IntPoint b, size_t n) {
    if (edges.capacity() == edges.size()) edges.reserve(std::max(edges.size() + n, 2 * edges.size()));
    edges.push_back({a, b, operand});
  });
}

bool resolveIntersections(std::vector<Edge>& edges, std::vector<Cut> pending) {
  std::vector<Cut> cuts = std::move(pending);
  std::vector<Edge> next;
  std::vector<uint8_t> fresh;
  std::vector<int32_t> start;
  std::vector<IntPoint> grouped;
  SweepWork work;
  for (int pass = 0; pass < 4; ++pass) {
    const bool found = sweep(edges, pass == 0 ? nullptr : &fresh, work, [&](int32_t i, int32_t j) {
      return intersectPoints(edges[i].a, edges[i].b, edges[j].a, edges[j].b,
                             [&](bool onE, IntPoint p) { cuts.push_back({onE ? i : j, p}); });
    });
    if (!found) return pass > 0;

    // The cuts of each edge, in recording order.
    const size_t n = edges.size();
    start.assign(n + 1, 0);
    for (const Cut& c : cuts) ++start[c.edge + 1];
    for (size_t k = 0; k < n; ++k) start[k + 1] += start[k];
    grouped.resize(cuts.size());
    {
      std::vector<int32_t> fill(start.begin(), start.end() - 1);
      for (const Cut& c : cuts) grouped[fill[c.edge]++] = c.p;
    }
    cuts.clear();

    next.clear();
    fresh.clear();
    next.reserve(n + grouped.size());
    fresh.reserve(n + grouped.size());
    for (size_t k = 0; k < n; ++k) {
      const Edge& e = edges[k];
      if (start[k] == start[k + 1]) {
        next.push_back(e);
        fresh.push_back(0);
        continue;
      }
      cutEdge(e.a, e.b, std::span<const IntPoint>(grouped.data() + start[k], start[k + 1] - start[k]),
              [&](IntPoint u, IntPoint v) {
                next.push_back({u, v, e.operand});
                fresh.push_back(1);
              });
    }
    edges.swap(next);
  }
  return true;
}

}  // namespace engine

// ---- Vertex table ----

namespace {

inline size_t slotFor(const PointIndex& t, IntPoint p) { return IntPointHash{}(p) & (t.slots.size() - 1); }

void growPointIndex(PointIndex& t, size_t atLeast) {
  size_t cap = t.slots.empty() ? 64 : t.slots.size() * 2;
  while (cap < 2 * atLeast) cap *= 2;
  std::vector<PointIndex::Slot> old = std::move(t.slots);
  t.slots.assign(cap, PointIndex::Slot{});
  for (const PointIndex::Slot& o : old) {
    if (o.value < 0) continue;
    size_t s = slotFor(t, o.key);
    while (t.slots[s].value >= 0) s = (s + 1) & (cap - 1);
    t.slots[s] = o;
  }
}

}  // namespace

int32_t findVertex(const PlanarGraph& g, IntPoint p) {
  const PointIndex& t = g.pointIndex;
  if (t.slots.empty()) return -1;
  const size_t mask = t.slots.size() - 1;
  for (size_t s = slotFor(t, p);; s = (s + 1) & mask) {
    if (t.slots[s].value < 0) return -1;
    if (t.slots[s].key == p) return t.slots[s].value;
  }
}

int32_t vertexIndex(PlanarGraph& g, IntPoint p) {
  PointIndex& t = g.pointIndex;
  if ((t.count + 1) * 2 > t.slots.size()) growPointIndex(t, t.count + 1);
  const size_t mask = t.slots.size() - 1;
  size_t s = slotFor(t, p);
  while (t.slots[s].value >= 0) {
    if (t.slots[s].key == p) return t.slots[s].value;
    s = (s + 1) & mask;
  }
  const int32_t index = static_cast<int32_t>(g.points.size());
  t.slots[s] = {p, index};
  ++t.count;
  g.points.push_back(p);
  return index;
}

namespace {

// Orders directions as atan2(dy, dx) ascending in (-pi, pi], decided exactly (atan2 of two
// directions a hair apart can come out equal or even reversed): first the half (-pi, 0), then
// [0, pi), then pi itself; within a half by the sign of the cross product.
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

template <class E>
PlanarGraph buildGraph(const std::vector<E>& edges) {
  PlanarGraph g;
  growPointIndex(g.pointIndex, edges.size());
  g.points.reserve(edges.size());
  // (lo, hi) -> graph edge, open addressing on the packed pair.
  struct Slot {
    uint64_t key;
    int32_t value;
  };
  size_t cap = 64;
  while (cap < edges.size() * 2) cap *= 2;
  std::vector<Slot> table(cap, Slot{0, -1});
  const size_t mask = cap - 1;
  std::vector<GraphEdge> all;
  all.reserve(edges.size());

  // Consecutive edges of a ring share a point: reuse its index rather than looking it up again.
  IntPoint lastB{};
  int32_t lastIb = -1;
  for (const E& e : edges) {
    if (e.a == e.b) continue;
    const int32_t ia = (lastIb >= 0 && e.a == lastB) ? lastIb : vertexIndex(g, e.a);
    const int32_t ib = vertexIndex(g, e.b);
    lastB = e.b;
    lastIb = ib;
    if (ia == ib) continue;
    if (e.operand != 0 && e.operand != 1) {
      throw IndexError("edge operand " + std::to_string(e.operand) + " is neither 0 nor 1");
    }
    const int32_t lo = std::min(ia, ib), hi = std::max(ia, ib);
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(lo)) << 32) | static_cast<uint32_t>(hi);
    const uint64_t hash = key * 0x9E3779B97F4A7C15ull;
    size_t s = static_cast<size_t>(hash ^ (hash >> 29)) & mask;
    while (table[s].value >= 0 && table[s].key != key) s = (s + 1) & mask;
    if (table[s].value < 0) {
      table[s] = {key, static_cast<int32_t>(all.size())};
      all.push_back({lo, hi, {0, 0}});
    }
    all[table[s].value].winding[e.operand] += ia < ib ? 1 : -1;
  }
  table.clear();
  table.shrink_to_fit();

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
  {
    std::vector<int32_t> fill(g.adjacencyStart.begin(), g.adjacencyStart.end() - 1);
    for (size_t e = 0; e < ne; ++e) {
      g.adjacency[fill[g.edges[e].lo]++] = static_cast<int32_t>(2 * e);
      g.adjacency[fill[g.edges[e].hi]++] = static_cast<int32_t>(2 * e + 1);
    }
  }

  g.position.assign(2 * ne, 0);
  std::vector<Dir> dirs;
  for (size_t v = 0; v < nv; ++v) {
    const int32_t begin = g.adjacencyStart[v], end = g.adjacencyStart[v + 1];
    const IntPoint o = g.points[v];
    if (end - begin > 1) {
      dirs.clear();
      for (int32_t k = begin; k < end; ++k) {
        const int32_t h = g.adjacency[k];
        const IntPoint d = g.points[halfEdgeDest(g, h)];
        const int64_t dx = sub(d.x, o.x), dy = sub(d.y, o.y);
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

}  // namespace

PlanarGraph buildPlanarGraph(const std::vector<BoolEdge>& edges) { return buildGraph(edges); }

PlanarGraph engine::buildPlanarGraph(const std::vector<engine::Edge>& edges) { return buildGraph(edges); }

}  // namespace mirsel
