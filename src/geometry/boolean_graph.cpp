// First half of the boolean engine: rings to integer edges, every crossing and touching of two
// edges found and cut exactly on the grid, and the planar graph with per-operand windings.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "base/errors.h"
#include "base/hugepages.h"
#include "geometry/boolean.h"
#include "geometry/boolean_engine.h"

namespace mirsel {
namespace {

using i128 = __int128;

[[noreturn]] void gridOverflow() {
  throw OverflowError("coordinates too large for the polygon grid");
}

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
inline int sign128(i128 v) {
  return (v > 0) - (v < 0);
}

// Coordinates below 2^30 in magnitude: every difference fits 31 bits, every cross product 63.
constexpr int64_t kSmall = int64_t(1) << 30;
inline bool small(IntPoint p) {
  return p.x > -kSmall && p.x < kSmall && p.y > -kSmall && p.y < kSmall;
}
inline int64_t cross64(int64_t ux, int64_t uy, int64_t vx, int64_t vy) {
  return ux * vy - uy * vx;
}
inline int sign64(int64_t v) {
  return (v > 0) - (v < 0);
}

inline bool withinBox(IntPoint p, IntPoint a, IntPoint b) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// Whether the side of the cell of grid coordinate c half a unit towards e (-1 or +1) belongs to it:
// halves round away from zero, so a cell right of zero holds its lower side, one left of zero its
// upper side, and the cell of zero neither.
inline bool cornerInCell(int e, int64_t c) {
  return e < 0 ? c > 0 : c < 0;
}

// Whether the segment a-b meets the cell of the grid point p: the points that round to it, a square
// one grid unit wide centred on it with some of its sides (cornerInCell). The cells tile the plane:
// every point lies in exactly one. Decided exactly: the boxes must meet (with integer coordinates:
// p lies in the segment's box) and the corners of the square must not all lie strictly on one side
// of the segment's line. The ends lie on the grid, off every side line, so a segment that meets the
// closed square either enters it or touches just one corner, which counts when the cell holds it.
//
// With closed squares, a segment through the corner shared by two cells met both at one position
// along it, and was cut back and forth between them; the piece between them runs through the same
// corner and was cut between the other two cells there in the next round, and so on for every
// round, the pieces multiplying and crossing each other anew.
template <bool KnownSmall = false>
inline bool segmentMeetsCell(IntPoint a, IntPoint b, IntPoint p) {
  if (!withinBox(p, a, b)) return false;
  // Twice the side of corner p + e / 2 (e = (+-1, +-1)) is 2 c1 + d x e, with c1 = d x (p - a);
  // |d x e| <= |dx| + |dy|, so a larger |c1| decides alone.
  int pos = 0, neg = 0, onCorner = -1;
  auto corners = [&](auto c1, auto dx, auto dy) {
    using T = decltype(c1);
    const T reach = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
    if (c1 > reach) return false;
    if (c1 < -reach) return false;
    constexpr int e[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k) {
      const T v = 2 * c1 + dx * e[k][1] - dy * e[k][0];
      if (v == 0) {
        onCorner = k;
        continue;
      }
      (v > 0 ? pos : neg) = 1;
    }
    if (pos && neg) return true;
    // The line touches one corner alone: the segment meets the cell when the corner belongs to it
    // and lies in the segment's box (which holds p, half a unit from the corner each way).
    if (onCorner < 0) return false;
    const int ex = e[onCorner][0], ey = e[onCorner][1];
    if (!cornerInCell(ex, p.x) || !cornerInCell(ey, p.y)) return false;
    return (ex < 0 ? p.x > std::min(a.x, b.x) : p.x < std::max(a.x, b.x)) &&
           (ey < 0 ? p.y > std::min(a.y, b.y) : p.y < std::max(a.y, b.y));
  };
  if (KnownSmall || (small(a) && small(b) && small(p))) {
    const int64_t dx = b.x - a.x, dy = b.y - a.y;
    return corners(cross64(dx, dy, p.x - a.x, p.y - a.y), dx, dy);
  }
  const int64_t dx = sub(b.x, a.x), dy = sub(b.y, a.y);
  return corners(cross128(dx, dy, sub(p.x, a.x), sub(p.y, a.y)), static_cast<i128>(dx),
                 static_cast<i128>(dy));
}

// Whether edges e and f, with coordinates within kSmall, share an end s and neither other end lies
// on or near the other edge, so that intersectPoints records nothing: most pairs tested are
// neighbours along a ring. The side products of both other ends (a on e, b on f) are then
// +-(a - s) x (b - s), and the shared end decides nothing (its products are zero and it cuts
// neither edge); when that one product exceeds both reaches, neither end can meet the other
// edge's cells, and neither lies on its line.
inline bool neighboursApart(IntPoint ea, IntPoint eb, IntPoint fa, IntPoint fb) {
  if (!(ea == fa || ea == fb || eb == fa || eb == fb)) return false;
  const IntPoint s = ea == fa || ea == fb ? ea : eb;
  const IntPoint a = s == ea ? eb : ea;
  const IntPoint b = s == fa ? fb : fa;
  const int64_t c = std::abs(cross64(a.x - s.x, a.y - s.y, b.x - s.x, b.y - s.y));
  return c > std::abs(a.x - s.x) + std::abs(a.y - s.y) && c > std::abs(b.x - s.x) + std::abs(b.y - s.y);
}

// The points where edges e and f cross or touch: record(true, p) for a point that cuts e,
// record(false, p) for one that cuts f; crossing(p) for the grid point of a proper crossing. True
// when anything was recorded.
//
// Rounding a crossing to the grid moves the two cut edges by up to half a unit. An edge that runs
// within that distance of the rounded point or of another edge's end (a nearly coincident edge, a
// copy moved by one unit) is then left on the wrong side of it and crosses the moved pieces anew,
// further along; each later round rounds those crossings again and moves the trouble one unit on,
// so that crossings remain after the last round and the faces traced over them are wrong. So the
// edges are snap rounded: an edge that passes through the cell of an end of the other edge (the
// square of points that round to it) is cut there as well, and the caller cuts every edge that
// passes through the cell of a crossing's grid point at that point. All edges near a rounded
// point then bend through it together, and the pieces cross nothing new. A cell is a unit wide
// and the ends lie on the grid, so only an edge whose box holds the end can meet its cell: the
// pairs whose boxes meet are all that need looking at.
//
// KnownSmall: the caller knows every coordinate to lie within kSmall, so that the 64-bit products
// are exact without looking.
template <bool KnownSmall = false, class Record, class Crossing>
bool intersectPoints(IntPoint ea, IntPoint eb, IntPoint fa, IntPoint fb, Record&& record,
                     Crossing&& crossing) {
  // The side tests are exact: float64 products of 64-bit differences lose collinearity once
  // coordinates span more than about 2^26 units (some 9.5 m on the 0.1 um grid).
  int s1, s2, s3, s4;
  double o3 = 0, dg = 0;  // o3 and d x g (which is o3 - o4), needed for a proper crossing
  int64_t dx, dy;
  // Whether the other edge may meet the cell of each end: not when the end's side product with
  // that edge exceeds its |dx| + |dy| (see segmentMeetsCell).
  bool mayMeet[4] = {true, true, true, true};
  if (KnownSmall || (small(ea) && small(eb) && small(fa) && small(fb))) {
    dx = eb.x - ea.x;
    dy = eb.y - ea.y;
    const int64_t gx = fb.x - fa.x, gy = fb.y - fa.y;
    const int64_t c1 = cross64(dx, dy, fa.x - ea.x, fa.y - ea.y);
    const int64_t c2 = cross64(dx, dy, fb.x - ea.x, fb.y - ea.y);
    const int64_t c3 = cross64(gx, gy, ea.x - fa.x, ea.y - fa.y);
    const int64_t c4 = cross64(gx, gy, eb.x - fa.x, eb.y - fa.y);
    s1 = sign64(c1);
    s2 = sign64(c2);
    s3 = sign64(c3);
    s4 = sign64(c4);
    const int64_t reachE = std::abs(dx) + std::abs(dy), reachF = std::abs(gx) + std::abs(gy);
    mayMeet[0] = std::abs(c1) <= reachE;
    mayMeet[1] = std::abs(c2) <= reachE;
    mayMeet[2] = std::abs(c3) <= reachF;
    mayMeet[3] = std::abs(c4) <= reachF;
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

  bool any = false;
  IntPoint p{};  // the grid point of a proper crossing, which cuts both edges already
  if (s1 * s2 < 0 && s3 * s4 < 0) {
    const double t = o3 / dg;
    p = {roundToGrid(static_cast<double>(ea.x) + static_cast<double>(dx) * t),
         roundToGrid(static_cast<double>(ea.y) + static_cast<double>(dy) * t)};
    crossing(p);
    if (p != ea && p != eb) {
      record(true, p);
      any = true;
    }
    if (p != fa && p != fb) {
      record(false, p);
      any = true;
    }
  }
  auto snapEnd = [&](bool onE, IntPoint q, IntPoint a, IntPoint b) {
    if (q != a && q != b && segmentMeetsCell<KnownSmall>(a, b, q)) {
      record(onE, q);
      any = true;
    }
  };
  if (s1 * s2 < 0 && s3 * s4 < 0) {
    if (mayMeet[0] && fa != p) snapEnd(true, fa, ea, eb);
    if (mayMeet[1] && fb != p) snapEnd(true, fb, ea, eb);
    if (mayMeet[2] && ea != p) snapEnd(false, ea, fa, fb);
    if (mayMeet[3] && eb != p) snapEnd(false, eb, fa, fb);
    return any;
  }

  // Touchings: collinear overlaps are cut at each other's ends, and an end lying inside the other
  // edge cuts it there (a T-junction). An end on the other edge's line but outside its box is
  // outside its cells too. The ends shared with the other edge (most pairs here are neighbours
  // along a ring) are passed first.
  if (s1 == 0 && fa != ea && fa != eb && withinBox(fa, ea, eb)) {
    record(true, fa);
    any = true;
  }
  if (s2 == 0 && fb != ea && fb != eb && withinBox(fb, ea, eb)) {
    record(true, fb);
    any = true;
  }
  if (s3 == 0 && ea != fa && ea != fb && withinBox(ea, fa, fb)) {
    record(false, ea);
    any = true;
  }
  if (s4 == 0 && eb != fa && eb != fb && withinBox(eb, fa, fb)) {
    record(false, eb);
    any = true;
  }
  // Ends passing near the other edge: snapped onto it.
  if (s1 != 0 && mayMeet[0]) snapEnd(true, fa, ea, eb);
  if (s2 != 0 && mayMeet[1]) snapEnd(true, fb, ea, eb);
  if (s3 != 0 && mayMeet[2]) snapEnd(false, ea, fa, fb);
  if (s4 != 0 && mayMeet[3]) snapEnd(false, eb, fa, fb);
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

struct Seg {
  IntPoint a, b;
};

// Ascending by key, equal keys in their incoming order: a stable LSD radix sort over the bytes of
// the keys' span. The sorted keys end in a, with tmp as scratch (the two may be swapped).
void radixSort(KeyIndex*& a, KeyIndex*& tmp, size_t n) {
  if (n < 2) return;
  // Digits of the distance from the smallest key: coordinates on both sides of zero differ in
  // every byte of their keys, but their distances need only as many bytes as the span.
  uint64_t lo = a[0].key, hi = a[0].key;
  for (size_t i = 1; i < n; ++i) {
    lo = std::min(lo, a[i].key);
    hi = std::max(hi, a[i].key);
  }
  const uint64_t span = hi - lo;
  for (int shift = 0; shift < 64 && (span >> shift) != 0; shift += 8) {
    size_t count[257] = {};
    for (size_t i = 0; i < n; ++i) ++count[(((a[i].key - lo) >> shift) & 0xFF) + 1];
    for (int d = 0; d < 256; ++d) count[d + 1] += count[d];
    for (size_t i = 0; i < n; ++i) tmp[count[((a[i].key - lo) >> shift) & 0xFF]++] = a[i];
    std::swap(a, tmp);
  }
}

inline uint64_t orderKey(int64_t v) {
  return static_cast<uint64_t>(v) ^ (uint64_t(1) << 63);
}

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
// recently) lie close together. The per-edge tables share one uninitialised allocation: a few
// large blocks that the allocator keeps for the next operation, rather than a dozen that it hands
// back to the system and must fault in again.
struct SweepWork {
  struct Box {
    int64_t minY, maxY, maxX;
  };
  std::unique_ptr<std::byte[]> block;
  size_t capacity = 0;
  Seg* ends = nullptr;                                            // by rank
  KeyIndex *order = nullptr, *leaving = nullptr, *tmp = nullptr;  // leaving holds ranks
  Box* box = nullptr;                                             // by rank
  int32_t *slotOf = nullptr, *seen = nullptr;
  uint8_t *gone = nullptr, *isFresh = nullptr;
  std::vector<int32_t> slots, freed, candidates;
  // Buckets over y as singly linked lists in one pool: a head per bucket (and one list of wide
  // edges), then {rank, next} entries. Fresh and old edges have separate lists.
  std::vector<int32_t> heads;
  std::vector<int32_t> poolEdge, poolNext;

  void reserve(size_t n) {
    if (n <= capacity) return;
    constexpr size_t kPerEdge = sizeof(Seg) + 3 * sizeof(KeyIndex) + sizeof(Box) + 2 * sizeof(int32_t) + 2;
    block.reset();
    block.reset(new std::byte[n * kPerEdge]);
    adviseHugePages(block.get(), n * kPerEdge);
    std::byte* p = block.get();
    auto carve = [&](auto*& out, size_t bytes) {
      out = reinterpret_cast<std::remove_reference_t<decltype(out)>>(p);
      p += bytes;
    };
    carve(ends, n * sizeof(Seg));
    carve(order, n * sizeof(KeyIndex));
    carve(leaving, n * sizeof(KeyIndex));
    carve(tmp, n * sizeof(KeyIndex));
    carve(box, n * sizeof(Box));
    carve(slotOf, n * sizeof(int32_t));
    carve(seen, n * sizeof(int32_t));
    carve(gone, n);
    carve(isFresh, n);
    capacity = n;
  }
};

//
// Unordered, the sweep tests the same pairs with the same roles but in no particular order, and
// keeps no active list.
template <bool Ordered, class E, class Test>
bool sweep(const std::vector<E>& edges, const std::vector<uint8_t>* fresh, SweepWork& w, Test&& test) {
  const size_t n = edges.size();
  if (n < 2) return false;
  if (n > static_cast<size_t>(INT32_MAX / 2)) throw std::length_error("too many polygon edges");
  using Box = SweepWork::Box;
  size_t freshCount = 0;
  for (size_t i = 0; i < n; ++i) freshCount += !fresh || (*fresh)[i];
  if (freshCount == 0) return false;
  w.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const E& e = edges[i];
    w.order[i] = {orderKey(std::min(e.a.x, e.b.x)), static_cast<int32_t>(i)};
  }
  radixSort(w.order, w.tmp, n);

  int64_t y0 = INT64_MAX, y1 = INT64_MIN;
  double extentSum = 0;
  for (size_t r = 0; r < n; ++r) {
    const int32_t i = w.order[r].index;
    const E& e = edges[i];
    w.ends[r] = {e.a, e.b};
    Box& b = w.box[r];
    b.minY = std::min(e.a.y, e.b.y);
    b.maxY = std::max(e.a.y, e.b.y);
    b.maxX = std::max(e.a.x, e.b.x);
    if constexpr (Ordered) w.leaving[r] = {orderKey(b.maxX), static_cast<int32_t>(r)};
    w.isFresh[r] = !fresh || (*fresh)[i];
    w.slotOf[r] = -1;
    w.seen[r] = -1;
    w.gone[r] = 0;
    y0 = std::min(y0, b.minY);
    y1 = std::max(y1, b.maxY);
    extentSum += static_cast<double>(static_cast<uint64_t>(b.maxY) - static_cast<uint64_t>(b.minY));
  }
  if constexpr (Ordered) radixSort(w.leaving, w.tmp, n);

  // Buckets over y, a power of two near the mean edge height tall, at most 2^16 of them; edges
  // spanning many buckets go to the wide list, which every step looks at.
  const uint64_t range = static_cast<uint64_t>(y1) - static_cast<uint64_t>(y0);
  const double height =
      std::max({extentSum / static_cast<double>(n), static_cast<double>(range) / 65536.0, 1.0});
  int shift = 0;
  while (shift < 63 && std::ldexp(1.0, shift + 1) <= height) ++shift;
  const size_t bucketCount = static_cast<size_t>(range >> shift) + 1;
  constexpr size_t kWideSpan = 32;
  const size_t lists = bucketCount + 1;           // the last one holds the wide edges
  w.heads.assign(fresh ? 2 * lists : lists, -1);  // fresh lists, then old ones
  w.poolEdge.clear();
  w.poolNext.clear();
  auto bucketOf = [&](int64_t y) {
    return static_cast<size_t>((static_cast<uint64_t>(y) - static_cast<uint64_t>(y0)) >> shift);
  };

  std::vector<int32_t>& slots = w.slots;  // the active list, of ranks
  int32_t* const slotOf = w.slotOf;
  int32_t* const seen = w.seen;
  uint8_t* const gone = w.gone;
  std::vector<int32_t>& candidates = w.candidates;
  slots.clear();
  size_t nextLeaving = 0;
  bool found = false;
  int64_t minX = 0;  // of the edge being swept in
  int32_t current = 0;
  auto collect = [&](size_t list, int32_t r, const Box& bi) {
    int32_t* link = &w.heads[list];
    while (*link >= 0) {
      const int32_t entry = *link;
      const int32_t j = w.poolEdge[entry];
      const Box& bj = w.box[j];
      if (bj.maxX < minX) {  // it has left the active list: unlink it here too
        *link = w.poolNext[entry];
        continue;
      }
      link = &w.poolNext[entry];
      if (seen[j] == r) continue;
      seen[j] = r;
      if (bi.maxY >= bj.minY && bj.maxY >= bi.minY) {
        if constexpr (Ordered) {
          candidates.push_back(j);
        } else if (test(current, w.order[j].index, w.ends[r], w.ends[j])) {
          found = true;
        }
      }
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
    minX = static_cast<int64_t>(leaveBelow ^ (uint64_t(1) << 63));
    current = w.order[step].index;
    while (Ordered && nextLeaving < n && w.leaving[nextLeaving].key < leaveBelow) {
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
    if (Ordered && !candidates.empty()) {
      if (candidates.size() > 1) {
        std::sort(candidates.begin(), candidates.end(),
                  [&](int32_t a, int32_t b) { return slotOf[a] < slotOf[b]; });
      }
      const int32_t i = w.order[step].index;
      for (int32_t j : candidates) {
        if (test(i, w.order[j].index, w.ends[r], w.ends[j])) found = true;
      }
    }

    if constexpr (Ordered) {
      slotOf[r] = static_cast<int32_t>(slots.size());
      slots.push_back(r);
    }
    const size_t base = mineFresh ? 0 : lists;
    if (b1 - b0 >= kWideSpan) {
      insert(base + bucketCount, r);
    } else {
      for (size_t b = b0; b <= b1; ++b) insert(base + b, r);
    }
  }
  return found;
}

// Every pair of edges with at least one fresh edge whose boxes meet (touching counts), in no
// particular order; test(e, f) with e the edge that the sweep would take in later (larger smallest
// x, or equal and later in the list). For rounds in which few edges are fresh: the fresh edges are
// put on a grid, and every edge looks up the cells its box covers.
template <class E, class Test>
bool pairsWithFresh(const std::vector<E>& edges, const std::vector<uint8_t>& fresh, Test&& test) {
  struct Box {
    int64_t minX, maxX, minY, maxY;
  };
  auto boxOf = [](const E& e) {
    return Box{std::min(e.a.x, e.b.x), std::max(e.a.x, e.b.x), std::min(e.a.y, e.b.y),
               std::max(e.a.y, e.b.y)};
  };
  const size_t n = edges.size();
  std::vector<int32_t> freshList;
  Box all{INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN};
  double extentSum = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!fresh[i]) continue;
    freshList.push_back(static_cast<int32_t>(i));
    const Box b = boxOf(edges[i]);
    all = {std::min(all.minX, b.minX), std::max(all.maxX, b.maxX), std::min(all.minY, b.minY),
           std::max(all.maxY, b.maxY)};
    extentSum += static_cast<double>(static_cast<uint64_t>(b.maxX) - static_cast<uint64_t>(b.minX)) +
                 static_cast<double>(static_cast<uint64_t>(b.maxY) - static_cast<uint64_t>(b.minY));
  }
  if (freshList.empty()) return false;
  const size_t m = freshList.size();
  const uint64_t spanX = static_cast<uint64_t>(all.maxX) - static_cast<uint64_t>(all.minX);
  const uint64_t spanY = static_cast<uint64_t>(all.maxY) - static_cast<uint64_t>(all.minY);
  // Cells about a mean edge extent wide, a power of two, at most about 4 m of them.
  double cell = std::max(extentSum / (2.0 * static_cast<double>(m)), 1.0);
  int shift = 0;
  while (shift < 63 && std::ldexp(1.0, shift + 1) <= cell) ++shift;
  while (shift < 63 && static_cast<double>((spanX >> shift) + 1) * static_cast<double>((spanY >> shift) + 1) >
                           4.0 * static_cast<double>(m) + 16) {
    ++shift;
  }
  const size_t cols = static_cast<size_t>(spanX >> shift) + 1, rows = static_cast<size_t>(spanY >> shift) + 1;
  auto colOf = [&](int64_t x) {
    return static_cast<size_t>((static_cast<uint64_t>(x) - static_cast<uint64_t>(all.minX)) >> shift);
  };
  auto rowOf = [&](int64_t y) {
    return static_cast<size_t>((static_cast<uint64_t>(y) - static_cast<uint64_t>(all.minY)) >> shift);
  };
  std::vector<int32_t> start(cols * rows + 1, 0), cells;
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t f : freshList) {
      const Box b = boxOf(edges[f]);
      for (size_t r = rowOf(b.minY); r <= rowOf(b.maxY); ++r) {
        for (size_t c = colOf(b.minX); c <= colOf(b.maxX); ++c) {
          if (pass == 0) {
            ++start[r * cols + c + 1];
          } else {
            cells[start[r * cols + c]++] = f;
          }
        }
      }
    }
    if (pass == 0) {
      for (size_t k = 0; k < cols * rows; ++k) start[k + 1] += start[k];
      cells.resize(start.back());
    } else {
      for (size_t k = cols * rows; k > 0; --k) start[k] = start[k - 1];
      start[0] = 0;
    }
  }

  auto later = [&](int32_t a, int32_t b) {  // whether a comes after b in sweep order
    const int64_t ma = std::min(edges[a].a.x, edges[a].b.x), mb = std::min(edges[b].a.x, edges[b].b.x);
    return ma != mb ? ma > mb : a > b;
  };
  std::vector<int32_t> seen(n, -1);
  bool found = false;
  for (size_t xi = 0; xi < n; ++xi) {
    const int32_t x = static_cast<int32_t>(xi);
    const Box bx = boxOf(edges[x]);
    if (bx.maxX < all.minX || bx.minX > all.maxX || bx.maxY < all.minY || bx.minY > all.maxY) continue;
    const size_t c0 = colOf(std::max(bx.minX, all.minX)), c1 = colOf(std::min(bx.maxX, all.maxX));
    const size_t r0 = rowOf(std::max(bx.minY, all.minY)), r1 = rowOf(std::min(bx.maxY, all.maxY));
    auto visit = [&](int32_t y) {
      if (y == x || seen[y] == x) return;
      seen[y] = x;
      if (fresh[x] && y < x) return;  // a pair of fresh edges is taken once, from its first edge
      const Box by = boxOf(edges[y]);
      if (bx.maxX < by.minX || by.maxX < bx.minX || bx.maxY < by.minY || by.maxY < bx.minY) return;
      const int32_t e = later(x, y) ? x : y, f = e == x ? y : x;
      if (test(e, f, Seg{edges[e].a, edges[e].b}, Seg{edges[f].a, edges[f].b})) found = true;
    };
    if ((c1 - c0 + 1) * (r1 - r0 + 1) > m) {
      for (int32_t y : freshList) visit(y);
    } else {
      for (size_t r = r0; r <= r1; ++r) {
        for (size_t c = c0; c <= c1; ++c) {
          for (int32_t k = start[r * cols + c]; k < start[r * cols + c + 1]; ++k) visit(cells[k]);
        }
      }
    }
  }
  return found;
}

// pairsWithFresh after a round that cut edges only at points inside their own boxes, given every
// pair of the edges before the round whose boxes met (`met`); the pieces of edge k of that round
// are edges[first[k] .. first[k + 1]). A piece lies inside the box of its edge, so two pieces can
// meet only where their edges met or where they are pieces of one edge: those pairs are all that
// need looking at, rather than a search over every edge. The same pairs with the same roles, in
// no particular order.
template <class E, class Test>
bool pairsOfPieces(const std::vector<E>& edges, const std::vector<uint8_t>& fresh, const std::vector<int32_t>& first,
                   const std::vector<std::pair<int32_t, int32_t>>& met, Test&& test) {
  struct Box {
    int64_t minX, maxX, minY, maxY;
  };
  std::vector<Box> boxes(edges.size());
  for (size_t k = 0; k < edges.size(); ++k) {
    const E& e = edges[k];
    boxes[k] = {std::min(e.a.x, e.b.x), std::max(e.a.x, e.b.x), std::min(e.a.y, e.b.y), std::max(e.a.y, e.b.y)};
  }
  bool found = false;
  auto visit = [&](int32_t x, int32_t y) {
    const Box& u = boxes[x];
    const Box& v = boxes[y];
    if (u.maxX < v.minX || v.maxX < u.minX || u.maxY < v.minY || v.maxY < u.minY) return;
    // The edge that comes later in sweep order (larger smallest x, or equal and later in the list).
    const bool xLater = u.minX != v.minX ? u.minX > v.minX : x > y;
    const int32_t e = xLater ? x : y, f = xLater ? y : x;
    if (test(e, f, Seg{edges[e].a, edges[e].b}, Seg{edges[f].a, edges[f].b})) found = true;
  };
  // The pairs by their first edge in list order, so that the pieces are read roughly in order:
  // most pairs that meet are neighbours along a ring.
  const size_t parents = first.size() - 1;
  std::vector<int32_t> start(parents + 1, 0), other(met.size());
  for (const auto& [i, j] : met) ++start[std::min(i, j) + 1];
  for (size_t k = 0; k < parents; ++k) start[k + 1] += start[k];
  {
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (const auto& [i, j] : met) other[fill[std::min(i, j)]++] = std::max(i, j);
  }
  for (size_t i = 0; i < parents; ++i) {
    const int32_t x0 = first[i], x1 = first[i + 1];
    for (int32_t x = x0; x < x1; ++x) {
      for (int32_t y = x + 1; y < x1; ++y) visit(x, y);
    }
    for (int32_t m = start[i]; m < start[i + 1]; ++m) {
      const int32_t j = other[m];
      // Pieces are fresh exactly when their edge was cut; two uncut edges were looked at already.
      if (!fresh[x0] && !fresh[first[j]]) continue;
      for (int32_t x = x0; x < x1; ++x) {
        for (int32_t y = first[j]; y < first[j + 1]; ++y) visit(x, y);
      }
    }
  }
  return found;
}

// Every edge that passes through the cell of a crossing's grid point is cut there too (see
// intersectPoints); appended to cuts, each edge's in (x, y) order. Only an edge whose box holds the
// point can meet its cell, so the points go on a grid of cells about an edge long, and each edge
// looks only at the points in the grid cells its box covers: the work follows the edges near a
// crossing rather than the pairs of a sweep over every edge.
void addCrossingCellCuts(const std::vector<engine::Edge>& edges, std::vector<IntPoint>& hot,
                         std::vector<engine::Cut>& cuts) {
  auto less = [](IntPoint u, IntPoint v) { return u.x != v.x ? u.x < v.x : u.y < v.y; };
  std::sort(hot.begin(), hot.end(), less);
  hot.erase(std::unique(hot.begin(), hot.end()), hot.end());
  const size_t m = hot.size(), n = edges.size();
  if (m == 0 || n == 0) return;
  const int64_t minX = hot.front().x, maxX = hot.back().x;
  int64_t minY = INT64_MAX, maxY = INT64_MIN;
  for (IntPoint p : hot) {
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  auto span = [](int64_t lo, int64_t hi) { return static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo); };
  // The mean edge extent, from a sample of the edges: it only sizes the grid.
  const size_t stride = std::max<size_t>(n / 4096, 1);
  double extentSum = 0;
  size_t sampled = 0;
  for (size_t k = 0; k < n; k += stride, ++sampled) {
    const engine::Edge& e = edges[k];
    extentSum += static_cast<double>(std::max(span(std::min(e.a.x, e.b.x), std::max(e.a.x, e.b.x)),
                                              span(std::min(e.a.y, e.b.y), std::max(e.a.y, e.b.y))));
  }
  // Cells a power of two about a mean edge extent wide, at most about 32 m + 64 of them: most are
  // empty, so that most edges find nothing in the few cells their boxes cover and are done.
  const uint64_t spanX = span(minX, maxX), spanY = span(minY, maxY);
  const double cell = std::max(extentSum / static_cast<double>(sampled), 1.0);
  int shift = 0;
  while (shift < 63 && std::ldexp(1.0, shift + 1) <= cell) ++shift;
  while (shift < 63 && static_cast<double>((spanX >> shift) + 1) * static_cast<double>((spanY >> shift) + 1) >
                           32.0 * static_cast<double>(m) + 64) {
    ++shift;
  }
  const size_t cols = static_cast<size_t>(spanX >> shift) + 1, rows = static_cast<size_t>(spanY >> shift) + 1;
  auto colOf = [&](int64_t x) { return static_cast<size_t>(span(minX, x) >> shift); };
  auto rowOf = [&](int64_t y) { return static_cast<size_t>(span(minY, y) >> shift); };
  std::vector<int32_t> start(cols * rows + 1, 0);
  for (IntPoint p : hot) ++start[rowOf(p.y) * cols + colOf(p.x) + 1];
  for (size_t k = 0; k < cols * rows; ++k) start[k + 1] += start[k];
  std::vector<IntPoint> points(m);
  {
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (IntPoint p : hot) points[fill[rowOf(p.y) * cols + colOf(p.x)]++] = p;
  }

  for (size_t k = 0; k < n; ++k) {
    const IntPoint a = edges[k].a, b = edges[k].b;
    const int64_t x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    const int64_t y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    if (x1 < minX || x0 > maxX || y1 < minY || y0 > maxY) continue;
    const size_t before = cuts.size();
    auto visit = [&](IntPoint p) {
      if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1 || p == a || p == b) return;
      if (segmentMeetsCell(a, b, p)) cuts.push_back({static_cast<int32_t>(k), p});
    };
    const size_t c0 = colOf(std::max(x0, minX)), c1 = colOf(std::min(x1, maxX));
    const size_t r0 = rowOf(std::max(y0, minY)), r1 = rowOf(std::min(y1, maxY));
    if ((c1 - c0 + 1) * (r1 - r0 + 1) > 64) {
      // A long edge: the points in its x range, found in the sorted list.
      auto it = std::lower_bound(hot.begin(), hot.end(), IntPoint{x0, INT64_MIN}, less);
      for (; it != hot.end() && it->x <= x1; ++it) visit(*it);
    } else {
      for (size_t r = r0; r <= r1; ++r) {
        for (size_t c = c0; c <= c1; ++c) {
          for (int32_t q = start[r * cols + c]; q < start[r * cols + c + 1]; ++q) visit(points[q]);
        }
      }
    }
    if (cuts.size() - before > 1) {
      std::sort(cuts.begin() + static_cast<std::ptrdiff_t>(before), cuts.end(),
                [&](const engine::Cut& u, const engine::Cut& v) { return less(u.p, v.p); });
    }
  }
}

// The grid point of a proper crossing of edges e and f.
struct CrossingAt {
  IntPoint p;
  int32_t e, f;
};

// The working tables of addNearCrossingCellCuts, kept over the rounds of one operation.
struct CellCutWork {
  std::vector<int32_t> slot;   // by edge: its place among the crossing edges, or -1
  std::vector<int32_t> stamp;  // by edge: the last point it was looked at for
  std::vector<int32_t> start, list;
  std::vector<engine::Cut> found;
};

// addCrossingCellCuts for edges with small coordinates after the first round, given the pairs its
// search tested (every pair whose boxes meet). There a crossing's grid point lies in the boxes of
// both its edges (it is computed far closer than half a unit to the true crossing, and rounding
// keeps it within their integer bounds), and an edge through its cell holds it in its box as well;
// so that edge's box meets the crossing edges' boxes, and the search tested it against them. Only
// the edges tested against a crossing's edges are looked at: the work follows the crossings rather
// than every edge. The same cuts as addCrossingCellCuts, in the same order. In a tangle, where the
// crossing edges were tested against many others, looking at every edge once is cheaper: then
// nothing is added and false returned.
bool addNearCrossingCellCuts(const std::vector<engine::Edge>& edges, std::vector<CrossingAt>& crossings,
                             const std::vector<std::pair<int32_t, int32_t>>& tested, CellCutWork& w,
                             std::vector<engine::Cut>& cuts) {
  const size_t n = edges.size();
  w.slot.assign(n, -1);
  int32_t slots = 0;
  for (const CrossingAt& c : crossings) {
    for (int32_t e : {c.e, c.f}) {
      if (w.slot[e] < 0) w.slot[e] = slots++;
    }
  }
  // The edges tested against each crossing edge, grouped by its slot.
  w.start.assign(static_cast<size_t>(slots) + 1, 0);
  for (const auto& [i, j] : tested) {
    if (w.slot[i] >= 0) ++w.start[w.slot[i] + 1];
    if (w.slot[j] >= 0) ++w.start[w.slot[j] + 1];
  }
  for (int32_t k = 0; k < slots; ++k) w.start[k + 1] += w.start[k];
  w.list.resize(w.start.back());
  {
    std::vector<int32_t> fill(w.start.begin(), w.start.end() - 1);
    for (const auto& [i, j] : tested) {
      if (w.slot[i] >= 0) w.list[fill[w.slot[i]]++] = j;
      if (w.slot[j] >= 0) w.list[fill[w.slot[j]]++] = i;
    }
  }
  size_t work = 0;
  for (const CrossingAt& c : crossings) {
    work += static_cast<size_t>(w.start[w.slot[c.e] + 1] - w.start[w.slot[c.e]]) +
            static_cast<size_t>(w.start[w.slot[c.f] + 1] - w.start[w.slot[c.f]]);
  }
  if (work > 8 * n) return false;
  // Each point once: the crossings at one point (the same crossing found again, or several edges
  // crossing there) share their edges' neighbours, each edge looked at once.
  std::sort(crossings.begin(), crossings.end(), [](const CrossingAt& u, const CrossingAt& v) {
    return u.p.x != v.p.x ? u.p.x < v.p.x : u.p.y < v.p.y;
  });
  w.stamp.assign(n, -1);
  w.found.clear();
  int32_t point = -1;
  auto visit = [&](int32_t k, IntPoint p) {
    if (w.stamp[k] == point) return;
    w.stamp[k] = point;
    const IntPoint a = edges[k].a, b = edges[k].b;
    if (p == a || p == b || !segmentMeetsCell<true>(a, b, p)) return;
    w.found.push_back({k, p});
  };
  for (size_t c = 0; c < crossings.size(); ++c) {
    const IntPoint p = crossings[c].p;
    if (c == 0 || p != crossings[c - 1].p) ++point;
    // The crossing edges themselves hold p already (or end there).
    w.stamp[crossings[c].e] = point;
    w.stamp[crossings[c].f] = point;
    for (int32_t e : {crossings[c].e, crossings[c].f}) {
      const int32_t s = w.slot[e];
      for (int32_t k = w.start[s]; k < w.start[s + 1]; ++k) visit(w.list[k], p);
    }
  }
  // By edge, and each edge's points in (x, y) order.
  w.start.assign(static_cast<size_t>(n) + 1, 0);
  for (const engine::Cut& c : w.found) ++w.start[c.edge + 1];
  for (size_t k = 0; k < n; ++k) w.start[k + 1] += w.start[k];
  const size_t base = cuts.size();
  cuts.resize(base + w.found.size());
  for (const engine::Cut& c : w.found) cuts[base + w.start[c.edge]++] = c;
  for (size_t at = base; at < cuts.size();) {
    size_t end = at + 1;
    while (end < cuts.size() && cuts[end].edge == cuts[at].edge) ++end;
    if (end - at > 1) {
      std::sort(cuts.begin() + static_cast<std::ptrdiff_t>(at), cuts.begin() + static_cast<std::ptrdiff_t>(end),
                [](const engine::Cut& u, const engine::Cut& v) { return u.p.x != v.p.x ? u.p.x < v.p.x : u.p.y < v.p.y; });
    }
    at = end;
  }
  return true;
}

// std::stable_sort, by insertion for the few elements it mostly gets (a crossing's four edges, an
// edge's few cuts), where std::stable_sort would allocate a buffer every time. A stable order is
// unique, so both give the same result.
template <class T, class Less>
void stableSort(T* first, T* last, Less less) {
  if (last - first > 16) {
    std::stable_sort(first, last, less);
    return;
  }
  for (T* i = first + (first != last); i < last; ++i) {
    T v = *i;
    T* j = i;
    for (; j > first && less(v, *(j - 1)); --j) *j = *(j - 1);
    *j = v;
  }
}

// Whether two different points cut one edge at the same position along it: then the order in
// which they were recorded decides how the edge is cut.
bool cutsTie(IntPoint a, IntPoint b, std::span<const IntPoint> points) {
  if (points.size() < 2) return false;
  const int64_t dx = sub(b.x, a.x), dy = sub(b.y, a.y);
  auto key = [&](IntPoint p) { return static_cast<i128>(sub(p.x, a.x)) * dx + static_cast<i128>(sub(p.y, a.y)) * dy; };
  if (points.size() <= 8) {  // the usual few: every pair, without sorting or allocating
    i128 keys[8];
    for (size_t k = 0; k < points.size(); ++k) keys[k] = key(points[k]);
    for (size_t k = 1; k < points.size(); ++k) {
      for (size_t m = 0; m < k; ++m) {
        if (keys[k] == keys[m] && points[k] != points[m]) return true;
      }
    }
    return false;
  }
  std::vector<std::pair<i128, IntPoint>> keyed;
  keyed.reserve(points.size());
  for (IntPoint p : points) {
    keyed.push_back({key(p), p});
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& u, const auto& v) { return u.first < v.first; });
  for (size_t k = 1; k < keyed.size(); ++k) {
    if (keyed[k].first == keyed[k - 1].first && keyed[k].second != keyed[k - 1].second) return true;
  }
  return false;
}

// Cuts the edge a -> b at the given points (in recording order): sorted by their exact position
// along the edge, equal positions in recording order; repeated points and points equal to the
// current start make no new edge. emit(from, to) for every new edge.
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
  stableSort(s, s + points.size(), [](const Split& u, const Split& v) { return u.key < v.key; });
  IntPoint cur = a;
  for (size_t k = 0, run = 0; k < points.size(); ++k) {
    if (k > 0 && s[k].key != s[k - 1].key) run = k;
    // Points tied at one position come once each, first recorded first: a point that many edges
    // recorded, interleaved with another at the same position, would otherwise send the edge back
    // and forth between the two once for every recording, and each piece would be cut again in the
    // next round, the pieces multiplying without end.
    bool again = s[k].p == cur;
    for (size_t m = run; m < k && !again; ++m) again = s[m].p == s[k].p;
    if (!again) {
      emit(cur, s[k].p);
      cur = s[k].p;
    }
  }
  if (cur != b) emit(cur, b);
}

}  // namespace

// ---- The operations on BoolEdge lists ----

IntPoint toIntPoint(Vec2 p, double scale) {
  return {roundToGrid(p.x * scale), roundToGrid(p.y * scale)};
}

Vec2 toVec2(IntPoint q, double scale) {
  return {static_cast<double>(q.x) / scale, static_cast<double>(q.y) / scale};
}

void addRingEdges(std::vector<BoolEdge>& edges, const Polygons& rings, int operand, double scale) {
  ringEdges(rings, scale, [&](IntPoint a, IntPoint b, size_t) { edges.push_back({a, b, operand, {}}); });
}

bool intersectEdges(BoolEdge& e, BoolEdge& f, std::vector<IntPoint>* crossings) {
  return intersectPoints(
      e.a, e.b, f.a, f.b, [&](bool onE, IntPoint p) { (onE ? e : f).splits.push_back(p); },
      [&](IntPoint p) {
        if (crossings) crossings->push_back(p);
      });
}

bool findIntersections(std::vector<BoolEdge>& edges) {
  SweepWork work;
  return sweep<true>(edges, nullptr, work, [&](int32_t i, int32_t j, const Seg&, const Seg&) {
    return intersectEdges(edges[i], edges[j]);
  });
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
  engine::compactEdges(edges, compact, pending);
  if (!engine::resolveIntersections(compact, std::move(pending))) return;
  edges.clear();
  edges.reserve(compact.size());
  for (const engine::Edge& e : compact) edges.push_back({e.a, e.b, e.operand, {}});
}

// ---- The compact edges inside the engine ----

namespace engine {

void compactEdges(const std::vector<BoolEdge>& edges, std::vector<Edge>& compact, std::vector<Cut>& pending) {
  compact.reserve(compact.size() + edges.size());
  for (const BoolEdge& e : edges) {
    for (IntPoint p : e.splits) pending.push_back({static_cast<int32_t>(compact.size()), p});
    compact.push_back({e.a, e.b, e.operand});
  }
}

void addRingEdges(std::vector<Edge>& edges, const Polygons& rings, int operand, double scale) {
  size_t points = 0;
  for (const Polyline& r : rings) points += r.size();
  reserveLarge(edges, edges.size() + points);
  ringEdges(rings, scale, [&](IntPoint a, IntPoint b, size_t) { edges.push_back({a, b, operand}); });
}

bool resolveIntersections(std::vector<Edge>& edges, std::vector<Cut> pending) {
  std::vector<Cut> cuts = std::move(pending);
  std::vector<uint8_t> fresh;
  std::vector<int32_t> start, newCount;
  std::vector<IntPoint> grouped;
  std::vector<Edge> replaced;
  SweepWork work;
  // Room for the edges after the first round of cuts, which seldom doubles them: one block for
  // every round.
  work.reserve(2 * edges.size());
  cuts.reserve(cuts.size() + edges.size() / 2);
  std::vector<CrossingAt> crossings;
  // The pairs tested in the first round, when coordinates are small (see addNearCrossingCellCuts).
  // Later rounds seldom find crossings and look at every edge when they do.
  std::vector<std::pair<int32_t, int32_t>> tested;
  bool recordTested = false;
  // After the first round: the pairs it tested and where each edge's pieces went, when every cut
  // lay inside its edge's box (see pairsOfPieces).
  std::vector<std::pair<int32_t, int32_t>> met;
  std::vector<int32_t> first;
  bool piecesInside = false;
  CellCutWork cellWork;
  // Cuts lie on the edges, inside their boxes: when the ends are small, every later point is too.
  bool allSmall = true;
  for (const Edge& e : edges) allSmall = allSmall && small(e.a) && small(e.b);
  for (const Cut& c : cuts) allSmall = allSmall && small(c.p);
  auto record = [&](int32_t i, int32_t j, const Seg& e, const Seg& f) {
    auto cut = [&](bool onE, IntPoint p) { cuts.push_back({onE ? i : j, p}); };
    auto crossing = [&](IntPoint p) { crossings.push_back({p, i, j}); };
    if (!allSmall) return intersectPoints<false>(e.a, e.b, f.a, f.b, cut, crossing);
    if (recordTested) tested.push_back({i, j});
    if (neighboursApart(e.a, e.b, f.a, f.b)) return false;
    return intersectPoints<true>(e.a, e.b, f.a, f.b, cut, crossing);
  };
  auto cutsOf = [&](size_t k) {
    return std::span<const IntPoint>(grouped.data() + start[k], start[k + 1] - start[k]);
  };
  auto anyCutsTie = [&] {  // cutsTie on any edge; only edges with two cuts or more can tie
    for (size_t k = 0; k < edges.size(); ++k) {
      if (start[k + 1] - start[k] > 1 && cutsTie(edges[k].a, edges[k].b, cutsOf(k))) return true;
    }
    return false;
  };
  auto group = [&] {  // the cuts of each edge, in recording order
    const size_t n = edges.size();
    start.assign(n + 1, 0);
    for (const Cut& c : cuts) ++start[c.edge + 1];
    for (size_t k = 0; k < n; ++k) start[k + 1] += start[k];
    grouped.resize(cuts.size());
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (const Cut& c : cuts) grouped[fill[c.edge]++] = c.p;
    cuts.clear();
  };
  for (int pass = 0; pass < 4; ++pass) {
    crossings.clear();
    tested.clear();
    recordTested = allSmall && pass == 0;
    size_t freshCount = 0;
    if (pass > 0) {
      for (uint8_t f : fresh) freshCount += f;
    }
    bool found;
    if (pass == 1 && piecesInside && 3 * freshCount >= edges.size()) {
      // Many pieces of the first round: only pairs that met before, or pieces of one edge (fewer
      // go to pairsWithFresh below). As there, the order of the tests matters only when points
      // tie on an edge.
      found = pairsOfPieces(edges, fresh, first, met, record);
      if (found) {
        group();
        const bool tie = anyCutsTie();
        if (tie) found = sweep<true>(edges, &fresh, work, record);
        if (tie && found) group();
      }
    } else if (pass > 0 && 3 * freshCount < edges.size()) {
      // Few edges were cut: only pairs with one of them are tested, in no particular order. That
      // order matters only when two different points cut one edge at the same position; then the
      // round is done again by the sweep.
      found = pairsWithFresh(edges, fresh, record);
      if (found) {
        group();
        const bool tie = anyCutsTie();
        if (tie) found = sweep<true>(edges, &fresh, work, record);
        if (tie && found) group();
      }
    } else if (pass == 0 && !cuts.empty()) {
      // Cuts recorded before come first on their edges; keep the exact order throughout.
      found = sweep<true>(edges, nullptr, work, record);
      if (found) group();
    } else {
      // The pairs in no particular order, as above; the order of the sweep's walk is needed only
      // when points tie on an edge.
      const std::vector<uint8_t>* f = pass == 0 ? nullptr : &fresh;
      found = sweep<false>(edges, f, work, record);
      if (found) {
        group();
        const bool tie = anyCutsTie();
        if (tie) {
          tested.clear();
          found = sweep<true>(edges, f, work, record);
          group();
        }
      }
    }
    if (!found) return pass > 0;
    const size_t n = edges.size();
    if (!crossings.empty()) {
      cuts.clear();
      for (size_t k = 0; k < n; ++k) {
        for (IntPoint p : cutsOf(k)) cuts.push_back({static_cast<int32_t>(k), p});
      }
      if (!recordTested || !addNearCrossingCellCuts(edges, crossings, tested, cellWork, cuts)) {
        std::vector<IntPoint> hot;
        hot.reserve(crossings.size());
        for (const CrossingAt& c : crossings) hot.push_back(c.p);
        addCrossingCellCuts(edges, hot, cuts);
      }
      group();
    }

    // Each edge is replaced in place by the edges it is cut into, working from the end of the list:
    // those of the edges before edge k take at least k places, so nothing is overwritten unread.
    newCount.assign(n, 1);
    size_t total = 0;
    for (size_t k = 0; k < n; ++k) {
      if (start[k + 1] - start[k] == 1 && grouped[start[k]] != edges[k].a && grouped[start[k]] != edges[k].b) {
        newCount[k] = 2;  // one cut inside the edge: the common case, without sorting
      } else if (start[k] != start[k + 1]) {
        int32_t count = 0;
        cutEdge(edges[k].a, edges[k].b, cutsOf(k), [&](IntPoint, IntPoint) { ++count; });
        newCount[k] = count;
      }
      total += newCount[k];
    }
    // Grown as the vector itself would grow, into storage advised for huge pages.
    if (total > edges.capacity()) reserveLarge(edges, std::max(total, 2 * edges.capacity()));
    piecesInside = recordTested;
    if (recordTested) {
      met.swap(tested);
      first.resize(n + 1);
      first[n] = static_cast<int32_t>(total);
    }
    edges.resize(total);
    fresh.resize(total);
    size_t pos = total;
    for (size_t k = n; k-- > 0;) {
      const Edge e = edges[k];
      if (start[k] == start[k + 1]) {
        edges[--pos] = e;
        fresh[pos] = 0;
        if (recordTested) first[k] = static_cast<int32_t>(pos);
        continue;
      }
      if (piecesInside) {
        for (IntPoint p : cutsOf(k)) piecesInside = piecesInside && withinBox(p, e.a, e.b);
      }
      replaced.clear();
      if (newCount[k] == 2 && start[k + 1] - start[k] == 1) {
        const IntPoint p = grouped[start[k]];
        replaced.push_back({e.a, p, e.operand});
        replaced.push_back({p, e.b, e.operand});
      } else {
        cutEdge(e.a, e.b, cutsOf(k), [&](IntPoint u, IntPoint v) { replaced.push_back({u, v, e.operand}); });
      }
      pos -= replaced.size();
      for (size_t m = 0; m < replaced.size(); ++m) {
        edges[pos + m] = replaced[m];
        fresh[pos + m] = 1;
      }
      if (recordTested) first[k] = static_cast<int32_t>(pos);
    }
  }
  return true;
}

}  // namespace engine

// ---- Vertex table ----

namespace {

inline size_t slotFor(size_t cap, IntPoint p) {
  return IntPointHash{}(p) & (cap - 1);
}

void growPointIndex(PointIndex& t, const std::vector<IntPoint>& points, size_t atLeast) {
  size_t cap = t.slots.empty() ? 64 : t.slots.size() * 2;
  while (cap < 2 * atLeast) cap *= 2;
  if (cap > t.slots.capacity()) {
    t.slots.clear();
    reserveLarge(t.slots, cap);
  }
  t.slots.assign(cap, -1);
  for (size_t v = 0; v < points.size(); ++v) {
    size_t s = slotFor(cap, points[v]);
    while (t.slots[s] >= 0) s = (s + 1) & (cap - 1);
    t.slots[s] = static_cast<int32_t>(v);
  }
}

}  // namespace

int32_t findVertex(const PlanarGraph& g, IntPoint p) {
  const PointIndex& t = g.pointIndex;
  if (t.slots.empty()) return -1;
  const size_t mask = t.slots.size() - 1;
  for (size_t s = slotFor(t.slots.size(), p);; s = (s + 1) & mask) {
    const int32_t v = t.slots[s];
    if (v < 0) return -1;
    if (g.points[v] == p) return v;
  }
}

int32_t vertexIndex(PlanarGraph& g, IntPoint p) {
  PointIndex& t = g.pointIndex;
  if ((t.count + 1) * 2 > t.slots.size()) growPointIndex(t, g.points, t.count + 1);
  const size_t mask = t.slots.size() - 1;
  size_t s = slotFor(t.slots.size(), p);
  for (;; s = (s + 1) & mask) {
    const int32_t v = t.slots[s];
    if (v < 0) break;
    if (g.points[v] == p) return v;
  }
  const int32_t index = static_cast<int32_t>(g.points.size());
  t.slots[s] = index;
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
  reserveLarge(g.points, edges.size());
  growPointIndex(g.pointIndex, g.points, edges.size());
  // (lo, hi) -> graph edge, open addressing; a slot holds the index of the edge in `all`.
  size_t cap = 64;
  while (cap < edges.size() * 2) cap *= 2;
  std::vector<int32_t> table;
  reserveLarge(table, cap);
  table.assign(cap, -1);
  const size_t mask = cap - 1;
  std::vector<GraphEdge> all;
  reserveLarge(all, edges.size());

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
    while (table[s] >= 0 && !(all[table[s]].lo == lo && all[table[s]].hi == hi)) s = (s + 1) & mask;
    if (table[s] < 0) {
      table[s] = static_cast<int32_t>(all.size());
      all.push_back({lo, hi, {0, 0}});
    }
    all[table[s]].winding[e.operand] += ia < ib ? 1 : -1;
  }
  table.clear();
  table.shrink_to_fit();

  // The edges whose windings all cancelled go; the others keep their order.
  size_t kept = 0;
  for (const GraphEdge& ge : all) {
    if (ge.winding[0] != 0 || ge.winding[1] != 0) all[kept++] = ge;
  }
  all.resize(kept);
  g.edges = std::move(all);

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
        stableSort(dirs.data(), dirs.data() + dirs.size(), angleLess);
      }
      for (int32_t k = begin; k < end; ++k) g.adjacency[k] = dirs[k - begin].half;
    }
    for (int32_t k = begin; k < end; ++k) g.position[g.adjacency[k]] = k - begin;
  }
  return g;
}

}  // namespace

PlanarGraph buildPlanarGraph(const std::vector<BoolEdge>& edges) {
  return buildGraph(edges);
}

PlanarGraph engine::buildPlanarGraph(const std::vector<engine::Edge>& edges) {
  return buildGraph(edges);
}

}  // namespace mirsel
