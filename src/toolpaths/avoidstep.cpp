/*
 * Trims a toolpath against avoid areas in two passes over its move list. applyAvoidAreas first has
 * dropCutsInRegion write the moves anew without the cutting inside the areas, then has routeRapids
 * deal with the rapids, including those the first pass added, so the order matters. During the
 * first pass a TrimState carries the output position and the held-back rapids to emitKeptMove,
 * which adds a re-entry when cutting was interrupted. firstRoutedMove stands apart and only reads
 * a move list.
 */
#include "toolpaths/avoidstep.h"

#include <algorithm>
#include <cmath>

#include "geometry/boolean.h"
#include "geometry/polyline.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

// The ends are returned as they are, so that a piece ending at t = 1 meets the next move without a
// rounding gap.
Vec3 along(Vec3 a, Vec3 b, double t) {
  if (t == 0) return a;
  if (t == 1) return b;
  return a + (b - a) * t;
}

}  // namespace

AvoidStepResult applyAvoidAreas(ToolpathData& tp, const std::vector<AvoidShape>& shapes) {
  if (shapes.empty() || tp.moves.empty()) return {};
  double r = tp.tool ? toolRadius(*tp.tool) : 0;
  Region blocked = avoidRegion(shapes, r, kAvoidNeverEnter);
  Region passOver = avoidRegion(shapes, r, kAvoidPassOver);
  Region cutRegion = blocked;
  if (!passOver.polys.empty()) {
    Polygons both = blocked.polys;
    both.insert(both.end(), passOver.polys.begin(), passOver.polys.end());
    cutRegion.polys = unionPolygons(both, FillRule::nonZero, 10000);
    cutRegion.bounds = polygonsBounds(cutRegion.polys);
  }
  if (cutRegion.polys.empty()) return {};
  AvoidStepResult result;
  result.leftOut = dropCutsInRegion(tp, cutRegion);
  RouteGraph graph;
  // cutRegion took its copy of blocked earlier; nothing below reads blocked again.
  graph.region = std::move(blocked);
  result.blocked = routeRapids(tp, graph, passOver);
  estimateToolpathTime(tp, 3000);
  return result;
}

void emitKeptMove(Vec3 start, const Move& move, TrimState& st) {
  if (st.lifted) {
    double s = st.toolpath->safeZ;
    // Travel height: the safe Z, or the tool's own height when it already stands higher. With
    // safeZ 5, the tool at z -2 and a cut resuming at z -2, the moves are up to 5, across at 5,
    // plunge to -2.
    double g = std::max(s, st.pos.z);
    if (st.pos.z < s - 1e-9) st.out.push_back(rapidTo(st.pos.x, st.pos.y, s));
    if (std::fabs(st.pos.x - start.x) > 1e-9 || std::fabs(st.pos.y - start.y) > 1e-9)
      st.out.push_back(rapidTo(start.x, start.y, g));
    Move plunge;
    plunge.kind = MoveKind::plunge;
    plunge.x = start.x;
    plunge.y = start.y;
    plunge.z = start.z;
    plunge.rate = move.rate;
    // From above the safe Z, rapid down to it first, so that only the rest of the way is taken at
    // the plunge rate.
    if (g > s + 1e-9 && start.z < s - 1e-9) {
      st.out.push_back(rapidTo(start.x, start.y, s));
      st.out.push_back(plunge);
    } else if (start.z < g - 1e-9) {
      st.out.push_back(plunge);
    } else if (start.z > g + 1e-9) {
      // A cut that resumes above the travel height: rise straight to it, so that the kept move
      // still starts where it did.
      st.out.push_back(rapidTo(start.x, start.y, start.z));
    }
    st.lifted = false;
  } else {
    st.out.insert(st.out.end(), st.pending.begin(), st.pending.end());
  }
  // After a lift the held-back rapids are dropped here unwritten, because the re-entry above
  // already leads to start.
  st.pending.clear();
  st.out.push_back(move);
  st.pos = moveEnd(move);
}

double dropCutsInRegion(ToolpathData& tp, const Region& cutRegion) {
  TrimState st;
  st.toolpath = &tp;
  st.pos = {tp.homeX, tp.homeY, tp.homeZ};
  std::vector<FlatMove> flat = flattenMoves(tp, 0.01);
  std::vector<bool> hit(tp.moves.size(), false);
  std::shared_ptr<const RegionIndex> index = indexRegion(cutRegion);

  // Marks the arcs with at least one flattened chord entering the region. The others can then be
  // kept as true arcs instead of chords.
  Vec2 prev{tp.homeX, tp.homeY};
  for (const FlatMove& f : flat) {
    size_t src = static_cast<size_t>(f.source);
    if (isArcMove(tp.moves[src]) && !hit[src] &&
        segmentEntersRegion(cutRegion, index.get(), prev, {f.x, f.y}))
      hit[src] = true;
    prev = {f.x, f.y};
  }

  // cur follows the original moves, while st.pos follows what was written; the two differ once a
  // cut has been left out.
  Vec3 cur = st.pos;
  double left = 0;
  std::vector<Move> gathered;
  size_t k = 0;
  while (k < flat.size()) {
    const int32_t source = flat[k].source;
    const Move& m = tp.moves[static_cast<size_t>(source)];
    if (m.kind == MoveKind::rapid) {
      st.pending.push_back(m);
      cur = moveEnd(m);
      ++k;
      continue;
    }
    gathered.clear();
    const bool split = isArcMove(m) && hit[static_cast<size_t>(source)];
    for (; k < flat.size() && flat[k].source == source; ++k)
      if (split) gathered.push_back(static_cast<const Move&>(flat[k]));
    if (!split) gathered.push_back(m);

    for (const Move& q : gathered) {
      Vec3 end = moveEnd(q);
      std::vector<SegmentSpan> spans;
      if (!isArcMove(q)) spans = classifySegment(cutRegion, index.get(), {cur.x, cur.y}, {q.x, q.y});
      // A move wholly outside passes unchanged. An arc can only get here unsplit when none of its
      // chords was hit.
      if (isArcMove(q) || (spans.size() == 1 && !spans[0].inside)) {
        emitKeptMove(cur, q, st);
      } else {
        // A 10 mm feed with its inside span from t = 0.4 to 0.7 gives a 4 mm piece, 3 mm added to
        // left, and a 3 mm piece that starts with a re-entry.
        for (const SegmentSpan& span : spans) {
          Vec3 p0 = along(cur, end, span.t0), p1 = along(cur, end, span.t1);
          double len = length(p1 - p0);
          if (span.inside) {
            st.lifted = true;
            left += len;
          } else if (len > 1e-6) {
            Move piece = q;
            piece.x = p1.x;
            piece.y = p1.y;
            piece.z = p1.z;
            // A piece that also moves sideways is a cut, not a straight descent, so it does not
            // stay a plunge.
            if (q.kind == MoveKind::plunge && (std::fabs(p1.x - p0.x) > 1e-9 || std::fabs(p1.y - p0.y) > 1e-9))
              piece.kind = MoveKind::feed;
            // The dwell belongs to the end of the original move; only the piece that reaches that
            // end keeps it.
            if (length(p1 - end) > 1e-9) piece.dwell = 0;
            emitKeptMove(p0, piece, st);
          }
        }
      }
      cur = end;
    }
  }

  // The toolpath ended inside the region: lift from the last written position, then keep only
  // those closing rapids whose end lies outside.
  if (st.lifted) {
    if (st.pos.z < tp.safeZ - 1e-9) st.out.push_back(rapidTo(st.pos.x, st.pos.y, tp.safeZ));
    for (const Move& r : st.pending)
      if (!insideRegion(cutRegion, index.get(), r.x, r.y)) st.out.push_back(r);
  } else {
    st.out.insert(st.out.end(), st.pending.begin(), st.pending.end());
  }
  // The moves are replaced only here, since m and the lookups above refer to tp.moves throughout
  // the loop.
  if (left > 0) tp.moves = std::move(st.out);
  return left;
}

int32_t routeRapids(ToolpathData& tp, RouteGraph& blocked, const Region& passOver) {
  Vec3 cur{tp.homeX, tp.homeY, tp.homeZ};
  std::vector<Move> out;
  out.reserve(tp.moves.size());
  int32_t count = 0;
  const bool hasBlocked = !blocked.region.polys.empty(), hasPassOver = !passOver.polys.empty();
  std::shared_ptr<const RegionIndex> blockedIndex, passIndex;
  if (hasBlocked) blockedIndex = indexRegion(blocked.region);
  if (hasPassOver) passIndex = indexRegion(passOver);
  std::vector<Vec2> corners;
  for (const Move& m : tp.moves) {
    // A purely vertical rapid crosses nothing new in the plane and is copied as it is.
    if (m.kind == MoveKind::rapid && (std::fabs(m.x - cur.x) >= 1e-9 || std::fabs(m.y - cur.y) >= 1e-9)) {
      Vec2 a{cur.x, cur.y}, b{m.x, m.y};
      bool crossesBlocked = hasBlocked && segmentEntersRegion(blocked.region, blockedIndex.get(), a, b);
      // Passing over matters only when an end of the rapid lies below the safe Z.
      bool crossesPassOver = tp.safeZ - 1e-9 > std::min(m.z, cur.z) && hasPassOver &&
                             segmentEntersRegion(passOver, passIndex.get(), a, b);
      if (crossesBlocked || crossesPassOver) {
        corners.clear();
        // Without a detour the rapid is counted and still written, at the height h below.
        if (crossesBlocked && !findDetour(blocked, a, b, corners)) ++count;
        // With safeZ 5, a rapid from z -1 to z 2 rises to 5, travels there, and descends at its
        // target through the original move, which is always written last.
        double h = std::max({tp.safeZ, cur.z, m.z});
        if (cur.z < h - 1e-9) out.push_back(rapidTo(cur.x, cur.y, h));
        for (Vec2 c : corners) out.push_back(rapidTo(c.x, c.y, h));
        if (h - 1e-9 > m.z) out.push_back(rapidTo(m.x, m.y, h));
      }
    }
    out.push_back(m);
    cur = moveEnd(m);
  }
  tp.moves = std::move(out);
  return count;
}

// Finds the last leading rapid i, then the earliest rapid d from which the position in the plane
// stays the same, and picks the first of these no higher than the travel. For rapids to (0,0,20),
// (30,40,20), (30,40,5) and (30,40,1) with currentZ 10 and safeZ 5, i is 3, d is 1, the limit is
// 10, and the result is 2.
int32_t firstRoutedMove(const std::vector<Move>& moves, double currentZ, double safeZ) {
  if (moves.empty() || moves[0].kind != MoveKind::rapid) return 0;
  size_t i = 0;
  while (i + 1 < moves.size() && moves[i + 1].kind == MoveKind::rapid) ++i;
  if (i == 0) return 0;
  size_t d = i;
  while (d > 0 && std::fabs(moves[d - 1].x - moves[i].x) <= 1e-9 &&
         std::fabs(moves[d - 1].y - moves[i].y) <= 1e-9)
    --d;
  if (d >= i) return static_cast<int32_t>(i);
  double limit = std::max(currentZ, safeZ) + 1e-9;
  for (size_t j = d; j < i; ++j)
    if (moves[j].z <= limit) return static_cast<int32_t>(j);
  return static_cast<int32_t>(i);
}

}  // namespace mirsel
