// The curve steps of the DXF reader: polylines with bulges, rational B-splines and fit-point
// splines.
#include <array>
#include <cmath>

#include "geometry/path.h"
#include "geometry/polyline.h"
#include "importexport/dxf_internal.h"

namespace mirsel {

namespace {

bool dxfRepeats(Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) <= 1e-9 && std::fabs(a.y - b.y) <= 1e-9; }

// A half span is cut in two at most this many times: at most 4096 segments each.
constexpr int kDxfMaxSpanDepth = 11;

struct NurbsSpanFlattener {
  const NurbsCurve& curve;
  size_t span;  // the knot span of every parameter handed to this flattener
  double tolerance;
  DxfPointBudget& budget;
  Polyline& out;

  void append(Vec2 p) {
    budget.take(1);
    out.push_back(p);
  }

  // The span t0 .. t1 from p0 to p1 with pm at its middle. The points a quarter and three quarters
  // along, which decide whether it is flat, are the middles of its halves when it is not.
  void flatten(double t0, double t1, Vec2 p0, Vec2 pm, Vec2 p1, int depth) {
    // The first half by a nested call, the second by going round again: the stack stays shallow.
    for (;;) {
      if (depth > kDxfMaxSpanDepth) {
        append(p1);
        return;
      }
      double tm = t0 + 0.5 * (t1 - t0);
      Vec2 q1 = evalNurbsInSpan(curve, t0 + 0.25 * (t1 - t0), span);
      Vec2 q3 = evalNurbsInSpan(curve, t0 + 0.75 * (t1 - t0), span);
      if (distToSegment(p0, p1, pm) <= tolerance && distToSegment(p0, p1, q1) <= tolerance &&
          distToSegment(p0, p1, q3) <= tolerance) {
        append(p1);
        return;
      }
      ++depth;
      flatten(t0, tm, p0, q1, pm, depth);
      t0 = tm;
      p0 = pm;
      pm = q3;
    }
  }
};

}  // namespace

Path bulgePath(const std::vector<Vec2>& points, const std::vector<double>& bulges, bool closed) {
  std::vector<Vec2> pts;
  std::vector<double> bs;
  for (size_t i = 0; i < points.size(); ++i) {
    double b = i < bulges.size() ? bulges[i] : 0.0;
    if (!pts.empty() && dxfRepeats(points[i], pts.back())) {
      // The repeated vertex may carry the arc that the kept one lacks.
      if (std::fabs(bs.back()) < 1e-12) bs.back() = b;
      continue;
    }
    pts.push_back(points[i]);
    bs.push_back(b);
  }
  if (closed && pts.size() >= 2 && dxfRepeats(pts.back(), pts.front())) {
    pts.pop_back();
    bs.pop_back();
  }
  Path path = newPath(false);
  if (pts.size() < 2) return path;
  moveTo(path, pts[0].x, pts[0].y);
  for (size_t i = 1; i < pts.size(); ++i) arcTo(path, pts[i].x, pts[i].y, bs[i - 1]);
  if (closed) {
    arcTo(path, pts[0].x, pts[0].y, bs.back());
    closePath(path);
  }
  return path;
}

size_t findKnotSpan(const NurbsCurve& curve, double t) {
  size_t n = curve.ctrl.size();
  size_t p = static_cast<size_t>(curve.degree);
  const std::vector<double>& u = curve.knots;
  if (t >= u[n]) return n - 1;
  if (t <= u[p]) return p;
  // Halving [p, n) always ends, whatever order a damaged file gives its knots.
  size_t lo = p, hi = n;
  while (hi - lo > 1) {
    size_t mid = lo + (hi - lo) / 2;
    if (t < u[mid])
      hi = mid;
    else
      lo = mid;
  }
  return lo;
}

Vec2 evalNurbs(const NurbsCurve& curve, double t) { return evalNurbsInSpan(curve, t, findKnotSpan(curve, t)); }

Vec2 evalNurbsInSpan(const NurbsCurve& curve, double t, size_t k) {
  size_t p = static_cast<size_t>(curve.degree);
  const std::vector<double>& u = curve.knots;
  bool weighted = !curve.weights.empty();
  struct Homogeneous {
    double x, y, w;
  };
  std::array<Homogeneous, kDxfMaxSplineDegree + 1> d;
  for (size_t j = 0; j <= p; ++j) {
    Vec2 c = curve.ctrl[j + k - p];
    double w = weighted ? curve.weights[j + k - p] : 1.0;
    d[j] = {c.x * w, c.y * w, w};
  }
  for (size_t r = 1; r <= p; ++r) {
    for (size_t j = p; j >= r; --j) {
      double lo = u[j + k - p];
      double span = u[j + 1 + k - r] - lo;
      double alpha = span < 1e-15 ? 0.0 : (t - lo) / span;
      d[j] = {(1 - alpha) * d[j - 1].x + alpha * d[j].x, (1 - alpha) * d[j - 1].y + alpha * d[j].y,
              (1 - alpha) * d[j - 1].w + alpha * d[j].w};
    }
  }
  const Homogeneous& h = d[p];
  if (weighted && std::fabs(h.w) > 1e-15) return {h.x / h.w, h.y / h.w};
  return {h.x, h.y};
}

Polyline flattenNurbs(const NurbsCurve& curve, double tolerance, DxfPointBudget& budget) {
  size_t n = curve.ctrl.size();
  size_t p = static_cast<size_t>(curve.degree);
  const std::vector<double>& u = curve.knots;
  Polyline out;
  double start = u[p], end = u[n];
  if (!(start < end)) {
    budget.take(2);
    out = {curve.ctrl.front(), curve.ctrl.back()};
    return out;
  }
  std::vector<double> breaks{start};
  for (size_t k = p + 1; k < n; ++k)
    if (u[k] > start + 1e-12 && u[k] < end - 1e-12 && u[k] > breaks.back() + 1e-12) breaks.push_back(u[k]);
  breaks.push_back(end);
  Vec2 p0 = evalNurbs(curve, start);
  budget.take(1);
  out.push_back(p0);
  for (size_t i = 0; i + 1 < breaks.size(); ++i) {
    double a = breaks[i], b = breaks[i + 1], m = a + 0.5 * (b - a);
    // Between two break points every parameter lies in one knot span: it is looked up once, not
    // at each of the thousands of points (a search through a long knot vector misses the cache).
    NurbsSpanFlattener flattener{curve, findKnotSpan(curve, m), tolerance, budget, out};
    Vec2 pm = evalNurbsInSpan(curve, m, flattener.span), p1 = evalNurbsInSpan(curve, b, flattener.span);
    flattener.flatten(a, m, p0, evalNurbsInSpan(curve, a + 0.25 * (b - a), flattener.span), pm, 0);
    flattener.flatten(m, b, pm, evalNurbsInSpan(curve, a + 0.75 * (b - a), flattener.span), p1, 0);
    p0 = p1;
  }
  return out;
}

Path fitPointSpline(const std::vector<Vec2>& points, bool closed) {
  size_t m = points.size();
  Path path = newPath(false);
  if (m == 0) return path;
  moveTo(path, points[0].x, points[0].y);
  for (size_t i = 0; i + 1 < m; ++i) {
    Vec2 before = i > 0 ? points[i - 1] : (closed ? points[m - 1] : points[0]);
    Vec2 after = i + 2 < m ? points[i + 2] : (closed || m == 2 ? points[1] : points[m - 1]);
    Vec2 c1 = points[i] + (points[i + 1] - before) / 6.0;
    Vec2 c2 = points[i + 1] - (after - points[i]) / 6.0;
    cubicTo(path, c1.x, c1.y, c2.x, c2.y, points[i + 1].x, points[i + 1].y);
  }
  if (closed) closePath(path);
  return path;
}

}  // namespace mirsel
