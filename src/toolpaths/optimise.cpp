/*
 * Reworks a toolpath's move list in stages, ending with a fresh time estimate. For cutting tools,
 * parts are reordered and links reworked first; when reordering changed the list, both orders are
 * linked and timed so that the quicker one survives. Straight runs are merged next and arcs fitted
 * last, since arc moves would break up the runs of feeds that merging looks for. A move holds only
 * its end point, so the merging and fitting passes carry the current position along, starting from
 * home.
 */
#include "toolpaths/optimise.h"

#include <cmath>
#include <utility>

#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/simplify.h"
#include "toolpaths/links.h"
#include "toolpaths/partorder.h"
#include "toolpaths/progress.h"

namespace mirsel {

namespace {

// Compares exactly, without tolerance: it tells optimiseToolpath whether orderParts changed the
// list, and so whether there are two orders to link and time.
bool sameMoveList(const std::vector<Move>& a, const std::vector<Move>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const Move& p = a[i];
    const Move& q = b[i];
    if (p.kind != q.kind || p.x != q.x || p.y != q.y || p.z != q.z || p.cx != q.cx || p.cy != q.cy ||
        p.rate != q.rate || p.power != q.power || p.dwell != q.dwell)
      return false;
  }
  return true;
}

Move feedTo(Vec2 p, double z, const Move& like) {
  Move m = newMove(MoveKind::feed, p.x, p.y, z, like.rate);
  m.power = like.power;
  return m;
}

}  // namespace

// A dwell bars merging, because the pause belongs to its point and would be lost if that point
// were dropped.
bool mergeableFeeds(const Move& m1, const Move& m2) {
  return m1.kind == MoveKind::feed && m2.kind == MoveKind::feed && m1.rate == m2.rate && m1.power == m2.power &&
         m1.dwell == 0 && m2.dwell == 0;
}

std::vector<bool> keepPoints(const std::vector<Vec3>& points, double tol, bool keepReversals) {
  const size_t n = points.size();
  std::vector<bool> keep(n, false);
  if (n == 0) return keep;
  keep[0] = true;
  keep[n - 1] = true;
  if (keepReversals && n > 2) {
    // Turning points are marked before simplifying, as a doubled-back line shows no deviation:
    // depths 0, -5, -1, -10 all lie on the segment from 0 to -10, so the retract would vanish.
    // Here steps of -5 and +4, then +4 and -9, give negative dot products, which keep both middle
    // points. Steps of 1e-9 or shorter have no usable direction.
    for (size_t k = 1; k + 1 < n; ++k) {
      Vec3 in = points[k] - points[k - 1], out = points[k + 1] - points[k];
      if (dot(in, in) > 1e-18 && dot(out, out) > 1e-18 && dot(in, out) < 0) keep[k] = true;
    }
  }
  // Each span between two kept points is simplified on its own; marks made in one never reach
  // another, so walking them one after the other is the same as walking them together.
  auto dist = [&](size_t a, size_t b, size_t k) { return distToSegment3(points[a], points[b], points[k]); };
  size_t prev = 0;
  for (size_t k = 1; k < n; ++k) {
    if (!keep[k]) continue;
    markDouglasPeuckerSpan(prev, k, tol, dist, keep);
    prev = k;
  }
  return keep;
}

void mergeStraightRuns(ToolpathData& tp) {
  const std::vector<Move>& mv = tp.moves;
  const size_t n = mv.size();
  std::vector<Move> out;
  out.reserve(n);
  Vec3 cur{tp.homeX, tp.homeY, tp.homeZ};
  size_t i = 0;
  while (i < n) {
    const Move& m = mv[i];
    if (m.kind == MoveKind::feed) {
      size_t j = i + 1;
      while (j < n && mergeableFeeds(m, mv[j])) ++j;
      if (j - i >= 2) {
        std::vector<Vec3> pts;
        pts.reserve(j - i + 1);
        // The run's start is not one of its moves, so pts is one longer than the run and move k
        // finds its flag at k - i + 1. The last flag is always set, so the run still ends at the
        // same point.
        pts.push_back(cur);
        for (size_t k = i; k < j; ++k) pts.push_back({mv[k].x, mv[k].y, mv[k].z});
        std::vector<bool> keep = keepPoints(pts, 0.002, tp.chipClearing);
        for (size_t k = i; k < j; ++k)
          if (keep[k - i + 1]) out.push_back(mv[k]);
        cur = pts.back();
        i = j;
        continue;
      }
    }
    out.push_back(m);
    cur = {m.x, m.y, m.z};
    ++i;
  }
  tp.moves = std::move(out);
}

void fitArcMoves(ToolpathData& tp) {
  const std::vector<Move>& mv = tp.moves;
  const size_t n = mv.size();
  std::vector<Move> out;
  out.reserve(n);
  Vec3 cur{tp.homeX, tp.homeY, tp.homeZ};
  size_t t = 0;
  while (t < n) {
    const Move& m = mv[t];
    // The first feed must be level with the point before it, since that point becomes the start of
    // the fitted curve. The last sloping move of a ramp is therefore copied, and a run can begin
    // only after it.
    if (m.kind == MoveKind::feed && std::abs(m.z - cur.z) <= 1e-7 && t + 1 < n) {
      size_t j = t + 1;
      while (j < n && mergeableFeeds(m, mv[j]) && std::abs(mv[j].z - cur.z) <= 1e-7) ++j;
      if (j - t > 2) {
        Polyline poly;
        poly.reserve(j - t + 1);
        poly.push_back({cur.x, cur.y});
        for (size_t k = t; k < j; ++k) poly.push_back({mv[k].x, mv[k].y});
        Path path = fitArcs(poly, 0.011, false);
        const double z = m.z;
        const int segs = segmentCount(path);
        for (int s = 0; s < segs; ++s) {
          const PathVertex& v = path.verts[static_cast<size_t>(s)];
          Vec2 p0 = v.p, p1 = nextPoint(path, s);
          // A straight piece, or an arc so flat that its bulge says nothing of its centre.
          if (v.kind != SegmentKind::arc || std::abs(v.bulge) < 1e-12) {
            out.push_back(feedTo(p1, z, m));
            continue;
          }
          ArcGeom g = arcFromBulge(p0, p1, v.bulge);
          if (g.radius <= 5000) {
            // Splits the sweep so that no arc exceeds half a turn: 270 degrees gives ceil(1.5) = 2
            // pieces of 135 each. The 1e-9 keeps a half turn with rounding noise in one piece.
            double k = std::ceil(std::abs(g.sweep) / M_PI - 1e-9);
            int pieces = k >= 1 ? static_cast<int>(k) : 1;
            for (int q = 1; q <= pieces; ++q) {
              Move a = feedTo(p1, z, m);
              a.kind = g.ccw ? MoveKind::arcCcw : MoveKind::arcCw;
              a.cx = g.center.x;
              a.cy = g.center.y;
              if (q < pieces) {
                double ang = g.startAngle + g.sweep * q / pieces;
                a.x = g.center.x + g.radius * std::cos(ang);
                a.y = g.center.y + g.radius * std::sin(ang);
              }
              out.push_back(a);
            }
          } else {
            // Arcs of very large radius go back to short lines. Points that coincide with the end
            // are skipped and the end is added once, exactly, so the next segment starts where
            // this one stops.
            Polyline pts;
            flattenArc(p0, p1, v.bulge, 0.011, pts, false);
            for (Vec2 p : pts)
              if (dist(p, p1) > 1e-9) out.push_back(feedTo(p, z, m));
            out.push_back(feedTo(p1, z, m));
          }
        }
        const Move& last = out.back();
        cur = {last.x, last.y, last.z};
        t = j;
        continue;
      }
    }
    out.push_back(m);
    cur = {m.x, m.y, m.z};
    ++t;
  }
  tp.moves = std::move(out);
}

double optimiserTime(ToolpathData& tp) {
  double total = estimateToolpathTime(tp, 3000);
  // A retract counts only on crossing this height: from z = -3 a rapid up to safe height adds a
  // second, and a further rapid across at that height adds nothing.
  const double g = tp.safeZ - 1e-6;
  double z = tp.homeZ;
  for (const Move& m : tp.moves) {
    if (m.kind == MoveKind::rapid && m.z >= g && z < g) total += 1;
    z = m.z;
  }
  return total;
}

void optimiseToolpath(ToolpathData& tp, const PathOpt& opt, double topZ) {
  if (!tp.tool || tp.moves.size() < 2 || !anyPathOpt(opt)) return;
  const bool laser = isLaserToolpath(tp);
  if (!laser) {
    const std::vector<Move> saved = tp.moves;
    if (opt.partsFirst && !tp.chipClearing && !tp.ordered) narrowProgress(0, 0.2, [&] { orderParts(tp); });
    if (opt.stayDown || opt.lowLifts || opt.rapidDown) {
      const bool same = sameMoveList(tp.moves, saved);
      narrowProgress(0.2, same ? 0.9 : 0.55, [&] { linkMoves(tp, opt, topZ); });
      if (!same) {
        std::vector<Move> reordered = tp.moves;
        double tA = optimiserTime(tp);
        // Links the given order as well, since the shorter route between parts need not be the
        // quicker one once links stay down. A tie goes to the new order; otherwise the linked
        // given order is already in tp.
        tp.moves = saved;
        narrowProgress(0.55, 0.9, [&] { linkMoves(tp, opt, topZ); });
        double tB = optimiserTime(tp);
        if (tA <= tB) tp.moves = std::move(reordered);
      }
    }
  }
  checkOpStop(0.9);
  if (opt.mergeLines) mergeStraightRuns(tp);
  if (opt.fitArcs && !laser) fitArcMoves(tp);
  checkOpStop(1);
  tp.clearedRegion.clear();
  // Needed even after optimiserTime, whose last stored time may belong to the discarded order and
  // predates merging and arc fitting.
  estimateToolpathTime(tp, 3000);
}

}  // namespace mirsel
