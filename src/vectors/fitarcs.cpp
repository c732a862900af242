// Stretches of fitting points fitted with lines only, or with arcs and lines.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/simplify.h"
#include "vectors/fit_internal.h"

namespace mirsel {

namespace {
// Covers a stretch greedily from its start: at each step it finds how far a single line reaches
// within tolerance, and how far a line or an arc does, then appends an arc if that gets further
// and a line otherwise. Only the end of each piece is appended, so the result must already stand
// at point a. The fit tests leave the result untouched.
constexpr double kTwoPi = 2 * std::numbers::pi;
}

double angleBetween(Vec2 u, Vec2 v) {
  const double lu = length(u), lv = length(v);
  if (!(lu >= 1e-12) || !(lv >= 1e-12)) return 0;
  return std::acos(std::clamp(dot(u, v) / (lu * lv), -1.0, 1.0));
}

bool lineFits(const Polyline& pts, int a, int b, double tol) {
  const Vec2 pa = pts[size_t(a)], pb = pts[size_t(b)];
  // With almost no chord, a run may be a small loop, so only two neighbouring points pass as a
  // line.
  if (dist(pa, pb) < tol) return b - a < 2;
  for (int k = a + 1; k < b; ++k) {
    if (!(distToSegment(pa, pb, pts[size_t(k)]) <= tol)) return false;
  }
  return true;
}

ArcFit arcFits(const Polyline& pts, int a, int b, double tol) {
  if (b - a < 2) return {};
  const int m = a + (b - a) / 2;
  const Vec2 pa = pts[size_t(a)], pm = pts[size_t(m)], pb = pts[size_t(b)];
  // The circle through the first, middle and last point.
  const Vec2 u = pm - pa, v = pb - pa;
  const double d = 2 * cross(u, v);
  if (!(std::fabs(d) >= 1e-12)) return {};
  const double uu = lengthSq(u), vv = lengthSq(v);
  // For (0,0), (1,1), (2,0): d = -4, centre (1,0), radius 1. The turn is clockwise, the sweep -pi,
  // and the bulge tan(-pi/4) = -1.
  const Vec2 centre = pa + Vec2{(v.y * uu - u.y * vv) / d, (u.x * vv - v.x * uu) / d};
  const double r = dist(pa, centre);
  if (!(r <= 100000) || r < tol) return {};
  const bool ccw = cross(pm - pa, pb - pm) > 0;
  auto offCircle = [&](Vec2 p) { return !(std::fabs(dist(p, centre) - r) <= tol); };
  double sum = 0;
  double prevAngle = std::atan2(pa.y - centre.y, pa.x - centre.x);
  for (int k = a + 1; k <= b; ++k) {
    const Vec2 p = pts[size_t(k)], q = pts[size_t(k - 1)];
    // Testing the midpoint as well rejects samples so far apart that the chord between them leaves
    // the circle.
    if (offCircle(p) || offCircle((p + q) * 0.5)) return {};
    const double angle = std::atan2(p.y - centre.y, p.x - centre.x);
    double w = angle - prevAngle;
    // Brings the step into the arc's direction across the jump of atan2. A step backwards becomes
    // nearly a full turn, -0.1 turning into about 6.18, and fails the quarter-turn limit below.
    if (ccw && w < 0) w += kTwoPi;
    if (!ccw && w > 0) w -= kTwoPi;
    if (std::fabs(w) > std::numbers::pi / 2) return {};
    sum += w;
    prevAngle = angle;
  }
  // A full circle is never one arc: its ends would coincide.
  if (std::fabs(sum) > kTwoPi - 0.05) return {};
  return {true, std::tan(sum / 4)};
}

void fitLineSpan(const Polyline& pts, int a, int b, double tol, Path& result) {
  const Polyline run(pts.begin() + a, pts.begin() + b + 1);
  const Polyline kept = simplifyPolyline(run, tol);
  for (size_t k = 1; k < kept.size(); ++k) lineTo(result, kept[k].x, kept[k].y);
}

void fitArcSpan(const Polyline& pts, int a, int b, double tol, Path& result) {
  auto lineTest = [&](int from, int to) { return lineFits(pts, from, to, tol); };
  auto arcOrLine = [&](int from, int to) { return lineFits(pts, from, to, tol) || arcFits(pts, from, to, tol).ok; };
  int cur = a;
  while (cur < b) {
    const int lo = furthestReach(cur, b, lineTest);
    const int r = furthestReach(cur, b, arcOrLine);
    if (lo < r && cur + 2 <= r) {
      // The longer reach may have passed as a line, so the arc is tested again; if it fails, the
      // line to lo is used, which still advances by at least one point.
      const ArcFit arc = arcFits(pts, cur, r, tol);
      if (arc.ok) {
        arcTo(result, pts[size_t(r)].x, pts[size_t(r)].y, arc.bulge);
        cur = r;
        continue;
      }
    }
    lineTo(result, pts[size_t(lo)].x, pts[size_t(lo)].y);
    cur = lo;
  }
}

}  // namespace mirsel
