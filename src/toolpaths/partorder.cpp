/*
 * Reorders the separate cuts of a toolpath so that one part is finished before the next and less
 * is travelled between them. The moves are split into pieces that each start and end at safe
 * height. Pieces whose cuts come close together, or lie one inside another, are joined into a part
 * and keep their given relative order. A greedy nearest-first walk then picks the sequence, and it
 * replaces the given one only if its route is shorter. The move list is assigned only at the very
 * end, so each early return leaves the order as it was.
 */
#include "toolpaths/partorder.h"

#include <algorithm>
#include <cmath>

#include "geometry/grid.h"
#include "geometry/polyline.h"
#include "toolpaths/progress.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

// Bounds the memory and time of the owner grid; each enlargement of the cell by 1.5 cuts the cell
// count by 2.25.
constexpr double kMaxGridCellsPartorder = 4000000;

}  // namespace

// Ends because joinParts only ever points a root at a smaller index, so the walk goes steadily
// down to an entry that is its own parent.
int32_t partRoot(const PartSets& sets, int32_t i) {
  while (sets.parent[static_cast<size_t>(i)] != i) i = sets.parent[static_cast<size_t>(i)];
  return i;
}

// The smaller root wins: joining 1 and 2 sets parent[2] = 1, joining 0 and 2 then sets parent[1] =
// 0, and all three share root 0.
void joinParts(PartSets& sets, int32_t i, int32_t j) {
  int32_t ri = partRoot(sets, i), rj = partRoot(sets, j);
  if (ri != rj) sets.parent[static_cast<size_t>(std::max(ri, rj))] = std::min(ri, rj);
}

// Counts only the level travel from each exit to the next entry; the cutting inside the pieces is
// the same in any order and would cancel out in the comparison.
double routeLength(const std::vector<Piece>& pieces, const std::vector<int32_t>& order, Vec2 start) {
  double total = 0;
  Vec2 at = start;
  for (int32_t k : order) {
    const Piece& p = pieces[static_cast<size_t>(k)];
    total += dist(at, p.entry);
    at = p.exit;
  }
  return total;
}

// A cheap test ahead of the exact distance: the segment lies within its box, so a point farther
// than d from the box is farther from the segment too. For a box from (0, 0) to (10, 0) and the
// point (13, 4), the squared distance is 9 + 16 = 25, so d = 4 rejects it. The slack leaves d = 5
// to the exact test.
bool boxFarther(Vec2 p, Vec2 a, Vec2 b, double d) {
  double dx = 0, dy = 0;
  double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  if (p.x < x0)
    dx = x0 - p.x;
  else if (p.x > x1)
    dx = p.x - x1;
  if (p.y < y0)
    dy = y0 - p.y;
  else if (p.y > y1)
    dy = p.y - y1;
  return dx * dx + dy * dy > d * d * 1.000000001 + 1e-18;
}

void orderParts(ToolpathData& tp) {
  const std::vector<Move>& moves = tp.moves;
  const double g = tp.safeZ - 1e-6;
  const size_t n = moves.size();

  // 1. Pieces, from each descent below safe height to its retract.
  std::vector<Piece> pieces;
  size_t trail = 0;
  {
    Vec3 cur{tp.homeX, tp.homeY, tp.homeZ};
    size_t i = 0;
    while (i < n) {
      const Move& m = moves[i];
      // A piece runs from the first move that goes below safe height through the move that comes
      // back up, which is included. Its entry is the position before the descent, so the piece can
      // be replayed from there after any other piece.
      if (cur.z >= g && m.z < g) {
        size_t j = i;
        while (j < n && moves[j].z < g) ++j;
        if (j == n) return;  // ends below safe height
        Piece p;
        p.first = static_cast<int32_t>(i);
        p.last = static_cast<int32_t>(j);
        p.entry = {cur.x, cur.y};
        p.entryZ = cur.z;
        p.exit = {moves[j].x, moves[j].y};
        pieces.push_back(std::move(p));
        cur = {moves[j].x, moves[j].y, moves[j].z};
        i = j + 1;
        trail = i;
      } else if (m.kind != MoveKind::rapid) {
        return;  // a cut above safe height, or one outside any piece
      } else {
        cur = {m.x, m.y, m.z};
        ++i;
      }
    }
  }
  if (pieces.size() < 3) return;
  const int32_t count = static_cast<int32_t>(pieces.size());

  // 2. Outlines of the cutting moves.
  {
    std::vector<int32_t> pieceOf(n, -1);
    for (int32_t k = 0; k < count; ++k)
      for (int32_t i = pieces[static_cast<size_t>(k)].first; i <= pieces[static_cast<size_t>(k)].last; ++i)
        pieceOf[static_cast<size_t>(i)] = k;
    Vec2 at{tp.homeX, tp.homeY};
    for (const FlatMove& f : flattenMoves(tp, 0.05)) {
      Vec2 end{f.x, f.y};
      if (f.kind != MoveKind::rapid) {
        int32_t k = pieceOf[static_cast<size_t>(f.source)];
        if (k >= 0) {
          Piece& p = pieces[static_cast<size_t>(k)];
          if (p.outline.empty()) {
            p.outline.push_back(at);
            extend(p.bounds, at);
          }
          p.outline.push_back(end);
          extend(p.bounds, end);
        }
      }
      at = end;
    }
  }
  Bounds all;
  for (const Piece& p : pieces) {
    // A piece that cuts nothing has no bounds or first outline point for the steps below.
    if (p.outline.empty()) return;
    extend(all, {p.bounds.minX, p.bounds.minY});
    extend(all, {p.bounds.maxX, p.bounds.maxY});
  }

  // 3. The owner grid.
  const double R = std::max(tp.tool ? toolRadius(*tp.tool) : 0.0, 0.05);
  // A 6 mm tool gives R = 3 and cells of 1.5. Small tools stop at 0.25: an area of 3000 by 2000
  // would then need 96 million cells, so the cell grows four times, to about 1.27.
  double cell = std::max(0.5 * R, 0.25);
  const double margin = R + 2 * cell;
  const Vec2 origin{all.minX - margin, all.minY - margin};
  const double width = all.maxX - all.minX + 2 * margin;
  const double height = all.maxY - all.minY + 2 * margin;
  // Coordinates beyond the float range cannot be gridded; such a toolpath keeps its order.
  if (!std::isfinite(width) || !std::isfinite(height)) return;
  while ((width / cell) * (height / cell) > kMaxGridCellsPartorder) cell *= 1.5;
  const int32_t cols = static_cast<int32_t>(std::ceil(width / cell)) + 1;
  const int32_t rows = static_cast<int32_t>(std::ceil(height / cell)) + 1;
  std::vector<int32_t> owner(static_cast<size_t>(cols) * static_cast<size_t>(rows), -1);
  // 0.71 is just over half a cell's diagonal, so a spot within R of a cut has its nearest grid
  // point within D of that cut. Two cuts that reach the same spot therefore meet at a grid point.
  // The test errs on the side of joining: cuts somewhat more than 2R apart may be linked as well.
  const double D = R + 0.71 * cell;

  std::vector<std::vector<int32_t>> waitFor(pieces.size());
  std::vector<int32_t> lastSeen(pieces.size(), -1);
  PartSets sets;
  sets.parent.resize(pieces.size());
  for (int32_t k = 0; k < count; ++k) sets.parent[static_cast<size_t>(k)] = k;

  // 4. Pieces whose cuts come within reach of an earlier piece's cuts wait for it.
  for (int32_t p = 0; p < count; ++p) {
    const Polyline& ol = pieces[static_cast<size_t>(p)].outline;
    for (size_t s = 0; s + 1 < ol.size(); ++s) {
      Vec2 a = ol[s], b = ol[s + 1];
      int32_t c0, c1, r0, r1;
      cellSpan(std::min(a.x, b.x) - D, std::max(a.x, b.x) + D, origin.x, cell, cols, c0, c1);
      cellSpan(std::min(a.y, b.y) - D, std::max(a.y, b.y) + D, origin.y, cell, rows, r0, r1);
      for (int32_t r = r0; r <= r1; ++r) {
        for (int32_t c = c0; c <= c1; ++c) {
          int32_t& o = owner[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)];
          if (o == p) continue;
          Vec2 q{origin.x + c * cell, origin.y + r * cell};
          // Written as a negated <= so that a distance that is NaN skips the cell too.
          if (boxFarther(q, a, b, D) || !(distToSegment(a, b, q) <= D)) continue;
          // The owner is the latest piece to claim the cell, and waiting for it is enough: if 0, 1
          // and 2 claim a cell in turn, 1 waits for 0 and 2 for 1. lastSeen records each pair once
          // here, however many cells they share.
          if (o >= 0 && lastSeen[static_cast<size_t>(o)] != p) {
            lastSeen[static_cast<size_t>(o)] = p;
            waitFor[static_cast<size_t>(p)].push_back(o);
            joinParts(sets, o, p);
          }
          o = p;
        }
      }
    }
  }
  checkOpStop(0.5);

  // 5. A piece inside another's outline keeps its place before or after it.
  for (int32_t i = 0; i < count; ++i) {
    testOpStop();
    const Piece& pi = pieces[static_cast<size_t>(i)];
    for (int32_t j = 0; j < count; ++j) {
      if (j == i) continue;
      const Piece& pj = pieces[static_cast<size_t>(j)];
      const Bounds& bi = pi.bounds;
      const Bounds& bj = pj.bounds;
      bool inside = bj.minX >= bi.minX && bj.minY >= bi.minY && bj.maxX <= bi.maxX && bj.maxY <= bi.maxY;
      bool equal = bj.minX == bi.minX && bj.minY == bi.minY && bj.maxX == bi.maxX && bj.maxY == bi.maxY;
      if (!inside || equal) continue;
      // One point is enough to test, because outlines that cross have already been linked through
      // the grid.
      Vec2 f = pj.outline[0];
      if (!insidePolygon(pi.outline, f.x, f.y)) continue;
      // The later piece waits for the earlier, whichever is the outer one: an outline at 3 around
      // a hole at 1 makes 3 wait for 1. All waits thus point to lower indices and can form no
      // cycle.
      waitFor[static_cast<size_t>(std::max(i, j))].push_back(std::min(i, j));
      joinParts(sets, i, j);
    }
  }

  // 6. Counters and followers.
  std::vector<int32_t> pending(pieces.size());
  std::vector<std::vector<int32_t>> followers(pieces.size());
  for (int32_t k = 0; k < count; ++k) {
    // Steps 4 and 5 may both record the same pair. That is harmless, since the duplicate appears
    // in the count and in the followers alike and is taken off twice.
    pending[static_cast<size_t>(k)] = static_cast<int32_t>(waitFor[static_cast<size_t>(k)].size());
    for (int32_t o : waitFor[static_cast<size_t>(k)]) followers[static_cast<size_t>(o)].push_back(k);
  }
  std::vector<int32_t> root(pieces.size());
  for (int32_t k = 0; k < count; ++k) root[static_cast<size_t>(k)] = partRoot(sets, k);

  // 7. Greedy: the nearest piece of the current part that may come next, else the nearest at all.
  std::vector<int32_t> order;
  order.reserve(pieces.size());
  std::vector<char> placed(pieces.size(), 0);
  Vec2 position{tp.homeX, tp.homeY};
  // No root is -1, so the first choice falls through to the second pass and takes the nearest free
  // piece of any part.
  int32_t part = -1;
  while (static_cast<int32_t>(order.size()) < count) {
    int32_t best = -1;
    for (int pass = 0; pass < 2 && best < 0; ++pass) {
      double bestD = 0;
      for (int32_t k = 0; k < count; ++k) {
        size_t ks = static_cast<size_t>(k);
        if (placed[ks] || pending[ks] != 0) continue;
        if (pass == 0 && root[ks] != part) continue;
        double d = distSq(pieces[ks].entry, position);
        // The strict comparison lets the lower index, the earlier piece in the given order, win a
        // tie.
        if (best < 0 || d < bestD) {
          best = k;
          bestD = d;
        }
      }
    }
    if (best < 0) return;  // cannot happen: a piece only ever waits for earlier ones
    size_t bs = static_cast<size_t>(best);
    placed[bs] = 1;
    order.push_back(best);
    for (int32_t f : followers[bs]) --pending[static_cast<size_t>(f)];
    part = root[bs];
    position = pieces[bs].exit;
  }

  // 8. Keep the new order only when it travels less.
  std::vector<int32_t> given(pieces.size());
  for (int32_t k = 0; k < count; ++k) given[static_cast<size_t>(k)] = k;
  Vec2 home{tp.homeX, tp.homeY};
  // Nearest-first can end up with a longer route than the given one; gains within 1e-6 are treated
  // as rounding.
  if (routeLength(pieces, order, home) >= routeLength(pieces, given, home) - 1e-6) return;

  // 9. Rebuild.
  std::vector<Move> out;
  out.reserve(n + 2 * pieces.size());
  Vec3 cur{tp.homeX, tp.homeY, tp.homeZ};
  for (int32_t k : order) {
    const Piece& p = pieces[static_cast<size_t>(k)];
    // Rises in place before travelling: leaving at z = 5 for an entry at 20 gives a rapid straight
    // up to 20, then one across. The old rapids between pieces are not copied, as they led to
    // other neighbours.
    if (cur.z < p.entryZ - 1e-9) {
      out.push_back(rapidTo(cur.x, cur.y, p.entryZ));
      cur.z = p.entryZ;
    }
    Vec3 entry{p.entry.x, p.entry.y, p.entryZ};
    if (length(entry - cur) > 1e-9) {
      out.push_back(rapidTo(entry.x, entry.y, entry.z));
    }
    for (int32_t i = p.first; i <= p.last; ++i) out.push_back(moves[static_cast<size_t>(i)]);
    const Move& last = moves[static_cast<size_t>(p.last)];
    cur = {last.x, last.y, last.z};
  }
  // The rapids after the last given piece stay at the end, whichever piece now comes last.
  for (size_t i = trail; i < n; ++i) out.push_back(moves[i]);
  tp.moves = std::move(out);
}

}  // namespace mirsel
