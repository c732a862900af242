// Offsets of closed rings (raw offset rings cleaned by a union under the positive rule and checked
// against the distance they should keep), of open polylines (raw curve cut where it comes too near
// the input and bridged again), and of paths.
#include "geometry/offset.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "geometry/boolean.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/segmentgrid.h"
#include "geometry/simplify.h"

namespace mirsel {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// The right-hand normal of unit direction u, scaled by d.
inline Vec2 rightOf(Vec2 u, double d) {
  return {d * u.y, -d * u.x};
}

inline Vec2 unitOrZero(Vec2 v) {
  return normalized(v, 1e-9);
}

}  // namespace

void arcPoints(double cx, double cy, double radius, double startAngle, double endAngle, bool ccw,
               double tolerance, Polyline& out) {
  double sweep = endAngle - startAngle;
  if (!std::isfinite(sweep)) return;
  // Whole turns beyond the first few carry no shape; cut them off so the loops below stay short.
  if (std::fabs(sweep) > 8 * kTwoPi) sweep = std::fmod(sweep, kTwoPi);
  if (ccw) {
    while (sweep < 0) sweep += kTwoPi;
  } else {
    while (sweep > 0) sweep -= kTwoPi;
  }
  if (std::fabs(sweep) < 1e-9) return;
  double n = 1;
  if (radius > tolerance) {
    double step = 2 * std::acos(std::max(1 - tolerance / radius, -1.0));
    if (!(step >= 0.001)) step = 0.001;
    n = std::max(std::ceil(std::fabs(sweep) / step), 1.0);
  }
  const int count = static_cast<int>(std::min(n, 720.0));
  for (int k = 1; k <= count; ++k) {
    double theta = startAngle + sweep * k / count;
    out.push_back({cx + radius * std::cos(theta), cy + radius * std::sin(theta)});
  }
}

JoinKind joinKindAt(Vec2 p, JoinKind def, const std::vector<JoinOverride>& overrides) {
  for (const JoinOverride& o : overrides) {
    if (distSq(p, o.p) <= 1e-8) return o.kind;
  }
  return def;
}

void addJoin(Vec2 p, Vec2 q1, Vec2 q2, Vec2 u1, Vec2 u2, double distance, double cross, bool reversal,
             double arcTolerance, JoinKind kind, Polyline& out) {
  out.push_back(q1);
  if (kind == JoinKind::bevel) {
    out.push_back(q2);
    return;
  }
  if (kind == JoinKind::miter) {
    if (!(std::fabs(cross) <= 1e-9) && !reversal) {
      double s = ((q2.x - q1.x) * u2.y - (q2.y - q1.y) * u2.x) / cross;
      if (s >= 0) {
        Vec2 m = q1 + u1 * s;
        if (dist(m, p) <= 4 * std::fabs(distance)) out.push_back(m);
      }
    }
    out.push_back(q2);
    return;
  }
  arcPoints(p.x, p.y, std::fabs(distance), std::atan2(q1.y - p.y, q1.x - p.x),
            std::atan2(q2.y - p.y, q2.x - p.x), distance > 0, arcTolerance, out);
}

Polyline rawOffsetRing(const Polyline& ring, double distance, double arcTolerance, JoinKind kind,
                       const std::vector<JoinOverride>& overrides) {
  Polyline out;
  const size_t n = ring.size();
  if (n < 3) return out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    const Vec2 p = ring[i];
    const Vec2 prev = ring[(i + n - 1) % n];
    const Vec2 next = ring[(i + 1) % n];
    const Vec2 u1 = unitOrZero(p - prev);
    const Vec2 u2 = unitOrZero(next - p);
    const Vec2 q1 = p + rightOf(u1, distance);
    const Vec2 q2 = p + rightOf(u2, distance);
    const double cross = u1.x * u2.y - u2.x * u1.y;
    const double dot = u1.x * u2.x + u1.y * u2.y;
    const bool reversal = std::fabs(cross) < 1e-9 && dot < 0;
    const bool separate = distSq(q1, q2) > 1e-18;
    if ((cross * distance > 1e-12 || reversal) && separate) {
      addJoin(p, q1, q2, u1, u2, distance, cross, reversal, arcTolerance, joinKindAt(p, kind, overrides),
              out);
    } else {
      // An inner corner: back through the input vertex. The loop lies inside the grown region, or
      // winds negatively when shrinking, so the union under the positive rule removes it.
      out.push_back(q1);
      if (separate) {
        out.push_back(p);
        out.push_back(q2);
      }
    }
  }
  return out;
}

Polygons offsetPolygons(const Polygons& rings, double distance, double tolerance, JoinKind kind,
                        const std::vector<JoinOverride>& overrides) {
  const double ad = std::fabs(distance);
  if (ad < 1e-12) return rings;
  if (rings.empty()) return {};
  Polygons raw;
  raw.reserve(rings.size());
  for (const Polyline& ring : rings) {
    Polyline r = rawOffsetRing(ring, distance, 0.6 * tolerance, kind, overrides);
    if (r.size() > 2) raw.push_back(std::move(r));
  }
  if (raw.empty()) return {};
  Polygons united = unionPolygons(raw, FillRule::positive, 10000);
  raw.clear();

  // Rings that mostly keep the wrong distance from the input are artefacts of the raw rings.
  bool miter = kind == JoinKind::miter;
  for (const JoinOverride& o : overrides) miter = miter || o.kind == JoinKind::miter;
  const double slack = 0.001 * ad + tolerance + 0.0005;
  const double maxD = (miter ? 4 * ad : ad) + slack;
  const double minD = ad - slack;
  const SegmentGrid grid = newSegmentGrid(rings, maxD);
  Polygons result;
  result.reserve(united.size());
  for (Polyline& r : united) {
    // Counting stops once the rest of the points could no longer drop the ring.
    const size_t n = r.size();
    size_t wrong = 0;
    for (size_t k = 0; k < n && 3 * (wrong + n - k) > n; ++k) {
      if (!nearestDistanceWithin(grid, r[k].x, r[k].y, minD, maxD)) ++wrong;
      if (3 * wrong > n) break;
    }
    if (3 * wrong > n) continue;
    Polyline kept = r.size() < 4 ? std::move(r) : simplifyClosed(r, 0.4 * tolerance);
    if (kept.size() >= 3) result.push_back(std::move(kept));
  }
  return result;
}

namespace {

// The deduplicated input of an open offset with the nearness limit of one call.
struct NearInput {
  const Polyline& P;
  double limit;

  // The segments on a grid of square cells (segment i in every cell its box covers; segments
  // covering many cells in `big`), so that each question looks only at the segments near it. The
  // answers are those of a scan over all segments in order.
  bool useGrid = false;
  double ox = 0, oy = 0, cell = 1;
  int cols = 0, rows = 0;
  std::vector<int32_t> start, cells, big;
  double maxSegment = 0, span = 0;

  NearInput(const Polyline& points, double lim) : P(points), limit(lim) {
    const size_t segs = P.size() < 2 ? 0 : P.size() - 1;
    if (segs < 16) return;
    double minX = P[0].x, maxX = P[0].x, minY = P[0].y, maxY = P[0].y, total = 0;
    for (size_t i = 0; i < P.size(); ++i) {
      minX = std::min(minX, P[i].x);
      maxX = std::max(maxX, P[i].x);
      minY = std::min(minY, P[i].y);
      maxY = std::max(maxY, P[i].y);
      if (i + 1 < P.size()) {
        const double l = dist(P[i], P[i + 1]);
        total += l;
        maxSegment = std::max(maxSegment, l);
      }
    }
    span = std::max(maxX - minX, maxY - minY);
    if (!std::isfinite(span) || !std::isfinite(total)) return;
    cell = std::max({limit, total / static_cast<double>(segs), span / 1024, 1e-9});
    cols = static_cast<int>(std::min((maxX - minX) / cell, 4096.0)) + 1;
    rows = static_cast<int>(std::min((maxY - minY) / cell, 4096.0)) + 1;
    cell = std::max(cell, std::max((maxX - minX) / cols, (maxY - minY) / rows) * (1 + 1e-12));
    ox = minX;
    oy = minY;
    start.assign(static_cast<size_t>(cols) * rows + 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t i = 0; i < segs; ++i) {
        const int x0 = col(std::min(P[i].x, P[i + 1].x)), x1 = col(std::max(P[i].x, P[i + 1].x));
        const int y0 = row(std::min(P[i].y, P[i + 1].y)), y1 = row(std::max(P[i].y, P[i + 1].y));
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > 64) {
          if (pass == 0) big.push_back(static_cast<int32_t>(i));
          continue;
        }
        for (int cy = y0; cy <= y1; ++cy) {
          for (int cx = x0; cx <= x1; ++cx) {
            const size_t c = static_cast<size_t>(cy) * cols + cx;
            if (pass == 0) {
              ++start[c + 1];
            } else {
              cells[start[c]++] = static_cast<int32_t>(i);
            }
          }
        }
      }
      if (pass == 0) {
        for (size_t c = 0; c + 1 < start.size(); ++c) start[c + 1] += start[c];
        cells.resize(start.back());
      } else {
        for (size_t c = start.size() - 1; c > 0; --c) start[c] = start[c - 1];
        start[0] = 0;
      }
    }
    useGrid = true;
  }

  int col(double x) const { return std::clamp(static_cast<int>((x - ox) / cell), 0, cols - 1); }
  int row(double y) const { return std::clamp(static_cast<int>((y - oy) / cell), 0, rows - 1); }

  // visit(i) for every segment whose box may meet the box [x0, x1] x [y0, y1] (some more than
  // once), until it returns true; true then.
  template <class Visit>
  bool anyNear(double x0, double y0, double x1, double y1, Visit&& visit) const {
    const size_t segs = P.size() < 2 ? 0 : P.size() - 1;
    if (!useGrid || !(x0 <= x1 && y0 <= y1) || !std::isfinite(x0 + x1 + y0 + y1) || x1 - x0 > span ||
        y1 - y0 > span) {
      for (size_t i = 0; i < segs; ++i) {
        if (visit(i)) return true;
      }
      return false;
    }
    const double ext = ox + cols * cell, eyt = oy + rows * cell;
    if (x1 < ox || y1 < oy || x0 > ext || y0 > eyt) {
      for (int32_t i : big) {
        if (visit(static_cast<size_t>(i))) return true;
      }
      return false;
    }
    for (int cy = row(y0), cy1 = row(y1); cy <= cy1; ++cy) {
      for (int cx = col(x0), cx1 = col(x1); cx <= cx1; ++cx) {
        const size_t c = static_cast<size_t>(cy) * cols + cx;
        for (int32_t k = start[c]; k < start[c + 1]; ++k) {
          if (visit(static_cast<size_t>(cells[k]))) return true;
        }
      }
    }
    for (int32_t i : big) {
      if (visit(static_cast<size_t>(i))) return true;
    }
    return false;
  }

  // A little more than the rounding of the coordinates, so that no box test leaves out a segment
  // that the exact measures would find.
  double slack(Vec2 x) const { return 1e-9 * (1 + std::fabs(x.x) + std::fabs(x.y) + span); }

  bool clear(Vec2 x) const {
    const double r = limit + slack(x);
    return !anyNear(x.x - r, x.y - r, x.x + r, x.y + r,
                    [&](size_t i) { return distToSegment(P[i], P[i + 1], x) < limit; });
  }

  // As clear, but the two segments at corner c need only keep `nearLimit` away: the straight cut
  // across an outer corner (a bevel) runs nearer the corner than the offset distance.
  bool clearOfCorner(Vec2 x, size_t c, double nearLimit) const {
    const double r = std::max(limit, nearLimit) + slack(x);
    return !anyNear(x.x - r, x.y - r, x.x + r, x.y + r, [&](size_t i) {
      const bool own = i + 1 == c || i == c;
      return distToSegment(P[i], P[i + 1], x) < (own ? nearLimit : limit);
    });
  }

  // The nearest point of P: the first segment (in order) at the smallest squared distance.
  Vec2 closest(Vec2 x) const {
    if (P.size() < 2) return {0, 0};
    Vec2 best{0, 0};
    double bestD = std::numeric_limits<double>::infinity();
    size_t bestI = 0;
    auto consider = [&](size_t i) {
      const Vec2 q = closestOnSegment(P[i], P[i + 1], x).point;
      const double d = distSq(q, x);
      if (d < bestD || (d == bestD && i < bestI)) {
        bestD = d;
        bestI = i;
        best = q;
      }
      return false;
    };
    if (useGrid && std::isfinite(x.x) && std::isfinite(x.y)) {
      // Search squares of growing size: once the best lies within the square's half side, no
      // segment outside the square can be as near.
      for (double r = cell; r <= 2 * span + 2 * cell; r *= 2) {
        bestD = std::numeric_limits<double>::infinity();
        anyNear(x.x - r, x.y - r, x.x + r, x.y + r, consider);
        if (std::sqrt(bestD) + slack(x) < r) return best;
      }
    }
    bestD = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i + 1 < P.size(); ++i) {
      const Vec2 q = closestOnSegment(P[i], P[i + 1], x).point;
      const double d = distSq(q, x);
      if (d < bestD) {
        bestD = d;
        best = q;
      }
    }
    return best;
  }

  double distance(Vec2 x) const { return length(x - closest(x)); }

  // Whether segment a-b meets P (segmentIntersection allows a hair beyond either segment's ends).
  bool segmentHits(Vec2 a, Vec2 b) const {
    const double m = 1e-8 * (dist(a, b) + maxSegment) + slack(a) + slack(b);
    return anyNear(std::min(a.x, b.x) - m, std::min(a.y, b.y) - m, std::max(a.x, b.x) + m,
                   std::max(a.y, b.y) + m,
                   [&](size_t i) { return segmentIntersection(a, b, P[i], P[i + 1]).found; });
  }
};

// A straight cut across outer corner `corner` of the input, from one point of the raw curve to the
// next; nearLimit is how near its two segments it may come.
struct Cut {
  size_t corner = 0;
  double nearLimit = 0;
};

}  // namespace

Polygons offsetOpenPolyline(const Polyline& points, double distance, double tolerance, JoinKind kind,
                            const std::vector<JoinOverride>& overrides) {
  const Polyline P = dedupPoints(points, 1e-9, false);
  const double ad = std::fabs(distance);
  if (ad < 1e-12 || P.size() < 2) return {P};
  const size_t n = P.size();
  const double tol = tolerance;

  const double limit = 0.999 * ad - tol;

  // The raw offset curve, with the straight cuts across outer corners that it makes.
  Polyline K;
  K.reserve(2 * n);
  std::vector<std::pair<size_t, Cut>> cuts;  // K index of the cut's start, the cut
  Vec2 v{0, 0};
  for (size_t i = 0; i + 1 < n; ++i) {
    const Vec2 u = unitOrZero(P[i + 1] - P[i]);
    const Vec2 off = rightOf(u, distance);
    if (i == 0) {
      K.push_back(P[0] + off);
    } else {
      const Vec2 qPrev = P[i] + rightOf(v, distance);
      const Vec2 qCur = P[i] + off;
      const double cross = v.x * u.y - u.x * v.y;
      const double dot = v.x * u.x + v.y * u.y;
      const bool reversal = std::fabs(cross) < 1e-9 && dot < 0;
      if (cross * distance > 1e-12 || reversal) {
        const size_t before = K.size();
        addJoin(P[i], qPrev, qCur, v, u, distance, cross, reversal, tol, joinKindAt(P[i], kind, overrides),
                K);
        // A bevel (or a mitre too long to keep) cuts straight from qPrev to qCur; its middle lies
        // only |d| cos(turn / 2) from the corner. The nearness test below would cut it away and
        // leave a gap at the corner, so the cut is measured against that distance at its own
        // corner. A reversal's cut runs through the corner itself and gets no such allowance.
        if (!reversal && K.size() - before == 2) {
          cuts.push_back({before, {i, std::min(limit, dist((qPrev + qCur) * 0.5, P[i]) - tol)}});
        }
      } else {
        const double s =
            dot > 0 ? std::fabs(cross * distance) / (dot + 1) : std::numeric_limits<double>::infinity();
        if (s <= 0.5 * dist(P[i - 1], P[i]) && s <= 0.5 * dist(P[i], P[i + 1])) {
          K.back() = P[i] + Vec2{v.y + u.y, -(v.x + u.x)} * (distance / (1 + dot));
        } else {
          // The curve doubles back here; the part near the input is cut away below.
          K.push_back(qPrev);
          K.push_back(qCur);
        }
      }
    }
    K.push_back(P[i + 1] + off);
    v = u;
  }

  // Densified segment by segment (the same points as densifying K whole), each point knowing the
  // corner cut it lies on, if any.
  const double step = std::max(4 * tol, 0.25 * ad);
  Polyline D;
  std::vector<const Cut*> onCut;
  {
    size_t nextCut = 0;
    for (size_t j = 0; j + 1 < K.size(); ++j) {
      while (nextCut < cuts.size() && cuts[nextCut].first < j) ++nextCut;
      const Cut* cut = nextCut < cuts.size() && cuts[nextCut].first == j ? &cuts[nextCut].second : nullptr;
      Polyline seg = densify({K[j], K[j + 1]}, step, false);
      seg.pop_back();
      for (Vec2 x : seg) {
        D.push_back(x);
        onCut.push_back(cut);
      }
    }
    D.push_back(K.back());
    onCut.push_back(nullptr);
  }
  const NearInput near(P, limit);
  auto clearAt = [&](Vec2 x, const Cut* cut) {
    return cut ? near.clearOfCorner(x, cut->corner, cut->nearLimit) : near.clear(x);
  };

  // Runs of the curve that keep clear of the input.
  std::vector<Polyline> runs;
  Polyline run;
  for (size_t k = 0; k < D.size(); ++k) {
    const Vec2 x = D[k];
    if (!clearAt(x, onCut[k])) {
      if (!run.empty()) {
        runs.push_back(run);
        run.clear();
      }
      continue;
    }
    // The middle between the run's last point (D[k - 1]) and x lies on the segment of D[k - 1].
    if (!run.empty() && !clearAt((run.back() + x) * 0.5, onCut[k - 1])) {
      runs.push_back(run);
      run.clear();
    }
    run.push_back(x);
  }
  if (!run.empty()) runs.push_back(std::move(run));

  // Bridge consecutive runs where a corner point between them keeps clear of the input.
  const double gap = 3 * step;
  const double snapMax = ad + 0.5 * tol;
  std::vector<Polyline> S;
  for (Polyline& C : runs) {
    if (S.empty()) {
      S.push_back(std::move(C));
      continue;
    }
    Polyline& last = S.back();
    bool accept = false;
    Vec2 x{0, 0};
    if (last.size() >= 2 && C.size() >= 2 && !(dist(last.back(), C[0]) > gap)) {
      const Vec2 a = last[last.size() - 2], b = last.back(), c = C[0], d = C[1];
      const Vec2 mid = (b + c) * 0.5;
      const double den = cross(b - a, d - c);
      x = mid;
      if (std::fabs(den) > 1e-12) {
        const Vec2 meet = a + (b - a) * (cross(c - a, d - c) / den);
        if (!(dist(meet, mid) > gap)) x = meet;
      }
      const Vec2 p = near.closest(x);
      const double e = dist(x, p);
      if (e > 1e-12 && (e > snapMax || e < limit)) x = p + (x - p) * (ad / e);
      accept = dist(x, near.closest(x)) >= limit && dist(x, b) <= gap && dist(x, c) <= gap &&
               near.distance((b + x) * 0.5) >= limit - tol && near.distance((x + c) * 0.5) >= limit - tol &&
               !near.segmentHits(b, x) && !near.segmentHits(x, c);
    }
    if (accept) {
      last.back() = x;
      last.insert(last.end(), C.begin() + 1, C.end());
    } else {
      S.push_back(std::move(C));
    }
  }

  Polygons result;
  for (const Polyline& s : S) {
    if (s.size() > 1) result.push_back(simplifyPolyline(s, 0.5 * tol));
  }
  return result;
}

std::vector<Path> offsetPath(const Path& path, double distance, double tolerance, JoinKind kind) {
  std::vector<Path> result;
  if (path.closed) {
    Polyline ring = flattenPath(path, tolerance);
    if (ring.size() < 3) return result;
    const bool clockwise = !isCcw(ring);
    if (clockwise) std::reverse(ring.begin(), ring.end());
    for (Polyline& r : offsetPolygons({ring}, distance, tolerance, kind, {})) {
      if (clockwise) std::reverse(r.begin(), r.end());
      result.push_back(fitArcs(r, 0.5 * tolerance, true));
    }
    return result;
  }
  const Polyline points = flattenPath(path, tolerance);
  for (const Polyline& p : offsetOpenPolyline(points, distance, tolerance, kind, {})) {
    result.push_back(fitArcs(p, 0.5 * tolerance, false));
  }
  return result;
}

}  // namespace mirsel
