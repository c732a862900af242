/*
 * Turns depth ranges into pass lists, orders points, writes paths as moves and chooses where
 * closed rings start. The depth functions share appendDepths, with the number of passes either
 * given or derived from a step by stepCount. The ring functions look for a segment and a fraction
 * along it, which rotateRing turns into a new first point. Rings are closed implicitly: the last
 * point joins the first and is not repeated.
 */
#include "toolpaths/buildutil.h"

#include <algorithm>
#include <cmath>

#include "geometry/boolean.h"
#include "geometry/path.h"
#include "geometry/polyline.h"

namespace mirsel {

namespace {

// ceil(x - 1e-9) as a pass count of at least 1 and at most kMaxPasses (1 for NaN).
int32_t passCount(double x) {
  // The small allowance keeps a quotient such as 3.0000000001 at 3 passes. The upper limit is
  // compared as a double, before the cast, because a value out of int32_t range must not be cast.
  double n = std::ceil(x - 1e-9);
  if (!(n >= 1)) return 1;
  return n > kMaxPasses ? kMaxPasses : static_cast<int32_t>(n);
}

int32_t stepCount(double span, double step) {
  return step > 0 ? passCount(span / step) : 1;
}

// Each depth is worked out from a rather than added to the one before, so rounding does not build
// up. A span of 7.5 with step 2 gives 4 passes: 1.875, 3.75, 5.625 and 7.5 below a.
void appendDepths(std::vector<double>& out, double a, double span, int32_t n) {
  for (int32_t i = 1; i <= n; ++i) out.push_back(a + i * span / n);
}

}  // namespace

Toolpath newOpToolpath(std::string name, std::string opKind, Tool tool, const OpSetup& setup) {
  Toolpath tp = newToolpath(std::move(name), std::move(opKind), std::move(tool));
  tp->safeZ = setup.safeZ;
  tp->homeX = setup.homeX;
  tp->homeY = setup.homeY;
  tp->homeZ = setup.homeZ;
  return tp;
}

void retractToSafe(ToolpathData& tp) {
  if (tp.moves.empty()) return;
  Vec3 p = lastPosition(tp);
  rapidMove(tp, p.x, p.y, tp.safeZ);
}

std::vector<double> evenDepths(double a, double b, double step) {
  // Written as a negation so that a NaN depth also ends here.
  if (!(b - a > 1e-9)) return {b};
  std::vector<double> out;
  appendDepths(out, a, b - a, stepCount(b - a, step));
  return out;
}

// Unlike evenDepths, this does not test the order of a and b: with b equal to a it gives n equal
// depths, and with b below a they run backwards.
std::vector<double> countDepths(double a, double b, int32_t n) {
  n = std::clamp(n, 1, kMaxPasses);
  std::vector<double> out;
  appendDepths(out, a, b - a, n);
  return out;
}

std::vector<double> passDepthList(double start, double final, double step, int mode, int32_t count,
                                  double lastPass, const std::vector<double>& listed) {
  const double span = final - start;
  if (!(span > 1e-9)) return {final};
  std::vector<double> out;
  // Listed depths may come unsorted, repeated or out of range. From 0 to 10, the list 8, 3,
  // 3.00005, 12 gives 3, 8, 10: near-duplicates and depths at or beyond the ends go, and final is
  // added.
  if (PassMode(mode) == PassMode::list) {
    std::vector<double> inside;
    for (double d : listed)
      if (d > start + 1e-4 && d < final - 1e-4) inside.push_back(d);
    std::sort(inside.begin(), inside.end());
    for (double d : inside)
      if (out.empty() || d > out.back() + 1e-4) out.push_back(d);
    out.push_back(final);
    return out;
  }
  const bool byCount = PassMode(mode) == PassMode::count;
  // The last pass is set apart and the rest h divided evenly. A span of 10 with lastPass 1 and
  // step 3 gives 3, 6, 9, 10, as does a count of 4. A last pass as deep as the whole span, or a
  // count of 1, is ignored.
  if (lastPass > 1e-9 && lastPass < span - 1e-9 && (count > 1 || !byCount)) {
    double h = span - lastPass;
    if (byCount) {
      appendDepths(out, start, h, std::clamp(count - 1, 1, kMaxPasses));
    } else if (h <= 1e-9) {
      out.push_back(final - lastPass);
    } else {
      appendDepths(out, start, h, stepCount(h, step));
    }
    out.push_back(final);
    return out;
  }
  appendDepths(out, start, span, byCount ? std::clamp(count, 1, kMaxPasses) : stepCount(span, step));
  return out;
}

std::vector<double> passDepths(double start, double final, double step, const PassSettings& settings) {
  return passDepthList(start, final, step, int(settings.mode), settings.count, settings.lastPass, settings.depths);
}

std::vector<int32_t> nearestNeighbourOrder(const std::vector<Vec2>& points, Vec2 from) {
  const size_t n = points.size();
  std::vector<int32_t> order;
  order.reserve(n);
  std::vector<uint8_t> visited(n, 0);
  Vec2 cur = from;
  for (size_t step = 0; step < n; ++step) {
    size_t best = n;
    double bestD = 0;
    for (size_t i = 0; i < n; ++i) {
      if (visited[i]) continue;
      double d = distSq(points[i], cur);
      // best == n means none chosen yet. Taking the first unvisited point without comparing keeps
      // best a valid index even when distances are NaN. The search takes time quadratic in the
      // number of points.
      if (best == n || d < bestD) {
        best = i;
        bestD = d;
      }
    }
    visited[best] = 1;
    order.push_back(static_cast<int32_t>(best));
    cur = points[best];
  }
  return order;
}

void appendPathAsMoves(ToolpathData& tp, const Path& path, double z, double tol) {
  const size_t n = path.verts.size();
  const int segs = segmentCount(path);
  Polyline pts;
  for (int i = 0; i < segs; ++i) {
    const PathVertex& v = path.verts[static_cast<size_t>(i)];
    // The modulo leads the closing segment of a closed path back to vertex 0.
    Vec2 q = path.verts[(static_cast<size_t>(i) + 1) % n].p;
    pts.clear();
    if (v.kind == SegmentKind::arc && std::fabs(v.bulge) >= 1e-12 && dist(v.p, q) >= 1e-12) {
      ArcGeom g = arcFromBulge(v.p, q, v.bulge);
      if (std::fabs(g.sweep) <= 4.71238898038469 && g.radius <= 5000) {
        // The arc is complete in one move, so the feed loop at the end is skipped.
        arcMove(tp, q.x, q.y, z, g.center.x, g.center.y, g.ccw, 0);
        continue;
      }
      flattenArc(v.p, q, v.bulge, tol, pts, false);
    } else if (v.kind == SegmentKind::bezier) {
      flattenCubic(v.p, v.c1, v.c2, q, tol, pts, false);
    } else {
      // A line, or an arc too flat or too short to have a circle: straight to its end.
      pts.push_back(q);
    }
    for (Vec2 p : pts) feedMove(tp, p.x, p.y, z, 0);
  }
}

Polygons closedRegion(const std::vector<Path>& paths, double tol) {
  std::vector<Path> closed;
  for (const Path& p : paths)
    if (p.closed && p.verts.size() > 2) closed.push_back(p);
  return regionOfPaths(closed, tol);
}

// In the square (0,0), (10,0), (10,10), (0,10), i = 0 and t = 0.3 give (3,0), (10,0), (10,10),
// (0,10), (0,0), one point more than before. An index out of range returns the ring unchanged.
Polyline rotateRing(const Polyline& ring, int32_t i, double t) {
  const size_t n = ring.size();
  if (n == 0 || i < 0 || static_cast<size_t>(i) >= n) return ring;
  const size_t a = static_cast<size_t>(i), b = (a + 1) % n;
  Vec2 p = lerp(ring[a], ring[b], t);
  Polyline out;
  out.reserve(n + 1);
  size_t first = b;
  if (dist(p, ring[a]) <= 1e-6)
    first = a;
  else if (dist(p, ring[b]) > 1e-6)
    out.push_back(p);
  for (size_t k = 0; k < n; ++k) out.push_back(ring[(first + k) % n]);
  return out;
}

namespace {

struct NearestSegment {
  int32_t index = 0;
  double t = 0;
  double d = 0;
  Vec2 q;
};

// An empty ring would yield index 0 although it has no segment, so callers must rule that out
// first. On equal distances the lowest index stays.
NearestSegment nearestSegment(const Polyline& ring, Vec2 p) {
  NearestSegment best;
  const size_t n = ring.size();
  for (size_t k = 0; k < n; ++k) {
    SegmentPoint s = closestOnSegment(ring[k], ring[(k + 1) % n], p);
    double d = dist(s.point, p);
    if (k == 0 || d < best.d) best = {static_cast<int32_t>(k), s.t, d, s.point};
  }
  return best;
}

}  // namespace

Polyline alignRingStart(const Polyline& ring, const Polyline& source, double tol) {
  if (ring.size() <= 2 || source.size() <= 2) return ring;
  const size_t n = ring.size();
  const Vec2 s = source[0];
  std::vector<NearestSegment> segs(n);
  double dmin = 0;
  for (size_t k = 0; k < n; ++k) {
    SegmentPoint sp = closestOnSegment(ring[k], ring[(k + 1) % n], s);
    segs[k] = {static_cast<int32_t>(k), sp.t, dist(sp.point, s), sp.point};
    if (k == 0 || segs[k].d < dmin) dmin = segs[k].d;
  }
  // u arrives at the source's first point and v leaves it, so w lies along the corner's bisector.
  // Its length is 2 sin(turn / 2), and the threshold of 0.05 below means a turn of nearly 3
  // degrees; less counts as straight.
  Vec2 u = normalized(s - source.back(), 1e-9);
  Vec2 v = normalized(source[1] - s, 1e-9);
  Vec2 w = u - v;
  double bw = length(w);
  int32_t chosen = -1;
  if (bw > 0.05) {
    // Around a rounded corner many segments are about equally near s, with differences from
    // flattening. All within this margin compete.
    double limit = dmin + std::max(2 * tol, 1e-4);
    double bestScore = -1;
    for (size_t k = 0; k < n; ++k) {
      if (!(segs[k].d <= limit)) continue;
      Vec2 dq = segs[k].q - s;
      double lq = length(dq);
      // The cosine between the bisector and the direction from s to the ring, with either side
      // allowed. At a square corner the middle of the rounding scores 1 and its ends about 0.71. A
      // ring through s itself has no direction and scores 1.
      double score = lq <= 1e-9 ? 1 : std::fabs(dot(dq, w)) / (lq * bw);
      if (score > bestScore) {
        bestScore = score;
        chosen = static_cast<int32_t>(k);
      }
    }
  }
  // No clear corner: take the first nearest segment. The exact comparison works because dmin was
  // copied from one of these distances.
  if (chosen < 0) {
    for (size_t k = 0; k < n; ++k)
      if (segs[k].d == dmin) {
        chosen = static_cast<int32_t>(k);
        break;
      }
  }
  if (chosen < 0) return ring;  // distances of NaN: leave the ring as it is
  return rotateRing(ring, chosen, segs[static_cast<size_t>(chosen)].t);
}

Polyline rotateRingToNearest(const Polyline& ring, Vec2 p) {
  if (ring.empty()) return ring;
  NearestSegment s = nearestSegment(ring, p);
  return rotateRing(ring, s.index, s.t);
}

// Adds the whole segments before the nearest one and the fraction of that one. On a 10 mm square
// from (0,0) through (10,0), a point at (12,4) gives 10 + 0.4 * 10 = 14.
double arcLengthAtNearest(const Polyline& ring, Vec2 p) {
  if (ring.empty()) return 0;
  NearestSegment s = nearestSegment(ring, p);
  const size_t n = ring.size();
  double len = 0;
  for (int32_t k = 0; k < s.index; ++k)
    len += dist(ring[static_cast<size_t>(k)], ring[(static_cast<size_t>(k) + 1) % n]);
  size_t k = static_cast<size_t>(s.index);
  return len + s.t * dist(ring[k], ring[(k + 1) % n]);
}

}  // namespace mirsel
