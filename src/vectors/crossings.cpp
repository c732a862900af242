// Path crossings: each segment sampled into a short polyline, the polylines crossed piece by piece,
// and crossings on curved segments refined onto the exact curves.
#include "vectors/crossings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/vec.h"

namespace mirsel {

namespace {

// Finds where a path is crossed by other paths or by itself, as sorted parameters made of segment
// index plus position within the segment. cutParameters samples the segments once, crossSamples
// compares the samples pair by pair behind bounding box tests, and refineCrossing corrects hits
// that involve a curve. Raw hits may repeat, so cutParameters merges them at the end.
// segmentParamAt answers a separate question, the parameter on one segment that belongs to a given
// point.
constexpr double kCutSampleTol = 0.002;

// A piece count from a double that may be huge or not a number.
int pieceCount(double x, double lo, double hi) {
  // NaN fails this negated test and becomes lo, and huge values stop at hi below; converting
  // either straight to int would be undefined.
  if (!(x >= lo)) return int(lo);
  if (!(x <= hi)) return int(hi);
  return int(x);
}

// Both boxes grow by pad, so gaps of up to twice pad still count as overlap.
bool overlaps(const Bounds& a, const Bounds& b, double pad) {
  return !(a.maxX + pad < b.minX - pad || b.maxX + pad < a.minX - pad || a.maxY + pad < b.minY - pad ||
           b.maxY + pad < a.minY - pad);
}

Vec2 evalSegment(const Path& seg, double t) { return pointAt(seg, 0, t); }

}  // namespace

// The segment is also copied into a two-vertex path, so later evaluation uses segment 0 with the
// same parameter t.
SegmentSample sampleSegment(const Path& path, int segment, double tol) {
  SegmentSample s;
  const size_t n = path.verts.size();
  const PathVertex& v = path.verts[size_t(segment)];
  const Vec2 end = path.verts[(size_t(segment) + 1) % n].p;
  s.segment = newPath(false);
  s.segment.verts.push_back(v);
  PathVertex e;
  e.p = end;
  s.segment.verts.push_back(e);

  int pieces = 1;
  if (v.kind == SegmentKind::bezier) {
    const double l = dist(v.p, v.c1) + dist(v.c1, v.c2) + dist(v.c2, end);
    // The count grows with the root of the control polygon's length: length 8 at tolerance 0.002
    // gives the root of 4000, about 63.2, so 64 pieces.
    pieces = pieceCount(std::ceil(std::sqrt(l / tol)), 4, 2000);
  } else if (v.kind == SegmentKind::arc) {
    const ArcGeom arc = arcFromBulge(v.p, end, v.bulge);
    if (arc.radius > 1e-12) {
      // The angle whose chord strays from the arc by tol. For radius 1 and tol 0.002 it is about
      // 0.1265, so a half circle gets 25 pieces. The clamp keeps acos in its domain when tol
      // exceeds the diameter.
      const double step = 2 * std::acos(std::clamp(1 - tol / arc.radius, -1.0, 1.0));
      // The sweep is at most a full turn, so the count stays small; NaN falls to one piece.
      pieces = pieceCount(std::ceil(std::fabs(arc.sweep) / std::max(step, 0.001)), 1, 1e6);
    }
  }
  s.points.reserve(size_t(pieces) + 1);
  s.params.reserve(size_t(pieces) + 1);
  s.points.push_back(v.p);
  s.params.push_back(0);
  for (int k = 1; k < pieces; ++k) {
    const double t = double(k) / pieces;
    s.points.push_back(evalSegment(s.segment, t));
    s.params.push_back(t);
  }
  s.points.push_back(end);
  s.params.push_back(1);
  for (Vec2 p : s.points) extend(s.bounds, p);
  return s;
}

// Solves p1 + t d1 = q1 + u d2 with cross products. For (0,0)-(4,0) and (1,-1)-(1,1), c is 8, t is
// 2 / 8 = 0.25 and u is 4 / 8 = 0.5. Parallel, overlapping and zero-length pieces report nothing.
PieceCrossing segmentCrossing(Vec2 p1, Vec2 p2, Vec2 q1, Vec2 q2) {
  const Vec2 d1 = p2 - p1, d2 = q2 - q1, w = q1 - p1;
  const double c = cross(d1, d2);
  const double l1 = length(d1), l2 = length(d2);
  if (!(std::fabs(c) >= 1e-14 * std::max(1.0, l1 * l2))) return {};
  const double t = cross(w, d2) / c, u = cross(w, d1) / c;
  // A reach of 1e-7 in distance, converted to each piece's parameter, so a crossing right at a
  // joint is not lost to rounding; the result is then clamped to the piece.
  const double e1 = 1e-7 / std::max(l1, 1e-12), e2 = 1e-7 / std::max(l2, 1e-12);
  if (!(t >= -e1 && t <= 1 + e1 && u >= -e2 && u <= 1 + e2)) return {};
  return {true, std::clamp(t, 0.0, 1.0), std::clamp(u, 0.0, 1.0)};
}

Vec2 segmentDerivative(const Path& path, int segment, double t) {
  const PathVertex& v = path.verts[size_t(segment)];
  const Vec2 end = nextPoint(path, segment);
  if (v.kind == SegmentKind::bezier) return cubicDerivative(v.p, v.c1, v.c2, end, t);
  if (v.kind == SegmentKind::arc) {
    const ArcGeom arc = arcFromBulge(v.p, end, v.bulge);
    // An arc is run through at constant speed, so the derivative is the tangent scaled by the
    // arc's length. An arc without radius or sweep falls through to the chord.
    if (arc.radius > 1e-12 && arc.sweep != 0) return tangentAt(path, segment, t) * (std::fabs(arc.sweep) * arc.radius);
  }
  return end - v.p;
}

void refineCrossing(const SegmentSample& a, const SegmentSample& b, double& ta, double& tb) {
  const Vec2 start = evalSegment(a.segment, ta);
  double x = ta, y = tb;
  for (int it = 0; it < 12; ++it) {
    const Vec2 d = evalSegment(a.segment, x) - evalSegment(b.segment, y);
    if (length(d) < 1e-12) break;
    const Vec2 da = segmentDerivative(a.segment, 0, x), db = segmentDerivative(b.segment, 0, y);
    const double c = cross(da, db);
    // Near-parallel derivatives give no usable step, so the sampled parameters stay as they were.
    if (!(std::fabs(c) >= 1e-12 * std::max(1.0, length(da) * length(db)))) return;
    x = std::clamp(x + cross(db, d) / c, 0.0, 1.0);
    y = std::clamp(y + cross(da, d) / c, 0.0, 1.0);
  }
  const Vec2 pa = evalSegment(a.segment, x);
  // The refined pair is taken only if the curves really meet there and the point moved less than
  // 0.02; otherwise Newton may have wandered to a different crossing.
  if (dist(pa, evalSegment(b.segment, y)) < 1e-7 && dist(pa, start) < 0.02) {
    ta = x;
    tb = y;
  }
}

void crossSamples(const SegmentSample& a, const SegmentSample& b, int s, std::vector<double>& out, bool skipStart,
                  bool skipEnd) {
  constexpr double pad = 1e-6;
  if (!overlaps(a.bounds, b.bounds, pad)) return;
  // Between two lines the samples are the segments themselves, so there is nothing to refine.
  const bool curved = a.segment.verts[0].kind != SegmentKind::line || b.segment.verts[0].kind != SegmentKind::line;
  for (size_t i = 1; i < a.points.size(); ++i) {
    const Bounds pa = boundsOfPoints(a.points[i - 1], a.points[i]);
    if (!overlaps(pa, b.bounds, pad)) continue;
    for (size_t k = 1; k < b.points.size(); ++k) {
      const Bounds pb = boundsOfPoints(b.points[k - 1], b.points[k]);
      if (!overlaps(pa, pb, pad)) continue;
      const PieceCrossing x = segmentCrossing(a.points[i - 1], a.points[i], b.points[k - 1], b.points[k]);
      if (!x.found) continue;
      double ta = a.params[i - 1] + (a.params[i] - a.params[i - 1]) * x.t;
      double tb = b.params[k - 1] + (b.params[k] - b.params[k - 1]) * x.u;
      if (curved) refineCrossing(a, b, ta, tb);
      // Tested after refinement, since that can move a hit onto the shared vertex or away from it.
      if ((skipStart && ta <= 1e-4) || (skipEnd && ta >= 0.9999)) continue;
      out.push_back(double(s) + ta);
    }
  }
}

std::vector<double> cutParameters(const Path& path, const std::vector<Path>& others, bool selfCrossings) {
  const int n = segmentCount(path);
  if (n == 0) return {};
  std::vector<SegmentSample> own, theirs;
  own.reserve(size_t(n));
  for (int i = 0; i < n; ++i) own.push_back(sampleSegment(path, i, kCutSampleTol));
  for (const Path& o : others) {
    const int m = segmentCount(o);
    for (int i = 0; i < m; ++i) theirs.push_back(sampleSegment(o, i, kCutSampleTol));
  }

  std::vector<double> found;
  for (int s = 0; s < n; ++s) {
    for (const SegmentSample& t : theirs) crossSamples(own[size_t(s)], t, s, found, false, false);
    if (!selfCrossings) continue;
    // The vertex a segment shares with its neighbour is no crossing.
    const int before = s > 0 ? s - 1 : (path.closed ? n - 1 : -1);
    const int after = s + 1 < n ? s + 1 : (path.closed ? 0 : -1);
    for (int j = 0; j < n; ++j) {
      if (j == s) continue;
      // Each pair of segments is visited in both orders, so a self crossing yields a parameter on
      // both of its segments. On a closed path of two segments, j is both neighbours at once and
      // both ends are skipped.
      crossSamples(own[size_t(s)], own[size_t(j)], s, found, j == before, j == after);
    }
  }

  std::sort(found.begin(), found.end());
  std::vector<double> taken;
  const double dn = double(n);
  for (double p : found) {
    if (path.closed) {
      // On a closed path parameter n is the same point as 0. On an open path hits at the two ends
      // are dropped.
      if (p >= dn - 1e-9) p = 0;
    } else if (p <= 1e-6 || p >= dn - 1e-6) {
      continue;
    }
    bool repeat = false;
    for (double q : taken) {
      const double d = std::fabs(p - q);
      // The second test catches repeats across the seam: with n = 4, 0.000004 and 3.999998 differ
      // from a full round by 0.000006.
      if (d <= 1e-5 || (path.closed && std::fabs(d - dn) <= 1e-5)) {
        repeat = true;
        break;
      }
    }
    if (!repeat) taken.push_back(p);
  }
  // A hit moved from n to 0 was appended after larger values, so the list needs sorting again.
  std::sort(taken.begin(), taken.end());
  return taken;
}

// Newton's method on the dot product of b - q with the curve's derivative, which is zero where the
// distance is stationary. It settles near the starting t, so the caller's guess decides which such
// point is found.
double closestOnCubic(Vec2 p0, Vec2 c1, Vec2 c2, Vec2 p3, Vec2 q, double t) {
  for (int it = 0; it < 8; ++it) {
    const Vec2 b = cubicPoint(p0, c1, c2, p3, t), d1 = cubicDerivative(p0, c1, c2, p3, t);
    const Vec2 d2 = ((p0 - c1 * 2 + c2) * (1 - t) + (c1 - c2 * 2 + p3) * t) * 6;
    const double f = dot(b - q, d1), l = dot(d1, d1) + dot(b - q, d2);
    if (!(std::fabs(l) >= 1e-18)) break;
    const double next = std::clamp(t - f / l, 0.0, 1.0);
    if (std::fabs(next - t) < 1e-12) {
      t = next;
      break;
    }
    t = next;
  }
  return t;
}

double segmentParamAt(const Path& path, int segment, Vec2 q, double guess) {
  const PathVertex& v = path.verts[size_t(segment)];
  const Vec2 end = nextPoint(path, segment);
  if (v.kind == SegmentKind::bezier) return closestOnCubic(v.p, v.c1, v.c2, end, q, guess);
  if (v.kind == SegmentKind::arc) {
    const ArcGeom arc = arcFromBulge(v.p, end, v.bulge);
    if (arc.radius > 1e-12 && std::fabs(arc.sweep) >= 1e-12) {
      const double a = std::atan2(q.y - arc.center.y, q.x - arc.center.x);
      double t = (a - arc.startAngle) / arc.sweep;
      // One full turn expressed in t. For start 170 degrees, sweep 40 and a point at -170, t
      // starts at -8.5 and the period is 9; with guess 0.4 one period is added, giving 0.5.
      const double period = 2 * std::numbers::pi / std::fabs(arc.sweep);
      // Bounded: t and the guess are finite and a period is at least 1.
      for (int k = 0; k < 64 && t - guess > period / 2; ++k) t -= period;
      for (int k = 0; k < 64 && guess - t > period / 2; ++k) t += period;
      return std::clamp(t, 0.0, 1.0);
    }
  }
  return closestOnSegment(v.p, end, q).t;
}

}  // namespace mirsel
