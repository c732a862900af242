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

// A point in homogeneous form (x·w, y·w, w).
struct DxfHomogeneous {
  double x = 0, y = 0, w = 1;
};

// One piece of the curve as a rational Bézier of the curve's degree: its homogeneous control points.
struct DxfBezierPiece {
  std::array<DxfHomogeneous, kDxfMaxSplineDegree + 1> h;
  size_t degree = 0;
};

DxfHomogeneous dxfMix(const DxfHomogeneous& a, const DxfHomogeneous& b, double t) {
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.w + t * (b.w - a.w)};
}

// The curve's Bézier form between a and b inside knot span k: control point j is the blossom at
// (a repeated degree - j times, b repeated j times), which de Boor's steps give when step r takes
// its own parameter.
DxfBezierPiece bezierOfSpan(const NurbsCurve& curve, size_t k, double a, double b) {
  const size_t p = static_cast<size_t>(curve.degree);
  const std::vector<double>& u = curve.knots;
  const bool weighted = !curve.weights.empty();
  DxfBezierPiece piece;
  piece.degree = p;
  std::array<DxfHomogeneous, kDxfMaxSplineDegree + 1> d;
  for (size_t j = 0; j <= p; ++j) {
    for (size_t i = 0; i <= p; ++i) {
      const Vec2 c = curve.ctrl[i + k - p];
      const double w = weighted ? curve.weights[i + k - p] : 1.0;
      d[i] = {c.x * w, c.y * w, w};
    }
    for (size_t r = 1; r <= p; ++r) {
      const double t = r <= p - j ? a : b;
      for (size_t i = p; i >= r; --i) {
        const double lo = u[i + k - p];
        const double span = u[i + 1 + k - r] - lo;
        const double alpha = span < 1e-15 ? 0.0 : (t - lo) / span;
        d[i] = dxfMix(d[i - 1], d[i], alpha);
      }
    }
    piece.h[j] = d[p];
  }
  return piece;
}

// A homogeneous point as a point, by the rule of evalNurbsInSpan.
Vec2 dxfProject(const DxfHomogeneous& h, bool weighted) {
  if (weighted && std::fabs(h.w) > 1e-15) return {h.x / h.w, h.y / h.w};
  return {h.x, h.y};
}

// The two halves of a piece by de Casteljau's steps at its middle.
void splitPiece(const DxfBezierPiece& in, DxfBezierPiece& left, DxfBezierPiece& right) {
  const size_t p = in.degree;
  left.degree = right.degree = p;
  std::array<DxfHomogeneous, kDxfMaxSplineDegree + 1> d = in.h;
  left.h[0] = d[0];
  right.h[p] = d[p];
  for (size_t r = 1; r <= p; ++r) {
    for (size_t i = 0; i + r <= p; ++i) d[i] = dxfMix(d[i], d[i + 1], 0.5);
    left.h[r] = d[0];
    right.h[p - r] = d[p - r];
  }
}

struct NurbsSpanFlattener {
  bool weighted;
  double tolerance;
  DxfPointBudget& budget;
  Polyline& out;

  void append(Vec2 p) {
    budget.take(1);
    out.push_back(p);
  }

  // Whether the piece keeps within the tolerance of its chord. With every weight above 0 each point
  // of the piece is a mean of its control points with weights of one sign, so the piece lies in
  // their hull, and control points within the tolerance of the chord segment bound all of it (the
  // points sampled between them would not: a sharp turn passes between samples). With a weight of
  // 0 or below there is no such bound, and the points at a quarter, a half and three quarters of the
  // piece decide.
  bool flat(const DxfBezierPiece& piece) const {
    const size_t p = piece.degree;
    const Vec2 p0 = dxfProject(piece.h[0], weighted), p1 = dxfProject(piece.h[p], weighted);
    bool positive = true;
    for (size_t j = 0; j <= p; ++j) positive = positive && piece.h[j].w > 1e-300;
    if (positive) {
      for (size_t j = 1; j < p; ++j)
        if (!(distToSegment(p0, p1, dxfProject(piece.h[j], weighted)) <= tolerance)) return false;
      return true;
    }
    for (double t : {0.25, 0.5, 0.75}) {
      std::array<DxfHomogeneous, kDxfMaxSplineDegree + 1> d = piece.h;
      for (size_t r = 1; r <= p; ++r)
        for (size_t i = 0; i + r <= p; ++i) d[i] = dxfMix(d[i], d[i + 1], t);
      if (!(distToSegment(p0, p1, dxfProject(d[0], weighted)) <= tolerance)) return false;
    }
    return true;
  }

  void flatten(DxfBezierPiece piece, int depth) {
    // The first half by a nested call, the second by going round again: the stack stays shallow.
    for (;;) {
      if (depth > kDxfMaxSpanDepth || flat(piece)) {
        append(dxfProject(piece.h[piece.degree], weighted));
        return;
      }
      ++depth;
      DxfBezierPiece left, right;
      splitPiece(piece, left, right);
      flatten(left, depth);
      piece = right;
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
      // The kept vertex's bulge belonged to the segment of no length; the segment that goes on from
      // here is the repeated vertex's, and so is its bulge.
      bs.back() = b;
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
  budget.take(1);
  out.push_back(evalNurbs(curve, start));
  NurbsSpanFlattener flattener{!curve.weights.empty(), tolerance, budget, out};
  for (size_t i = 0; i + 1 < breaks.size(); ++i) {
    double a = breaks[i], b = breaks[i + 1], m = a + 0.5 * (b - a);
    // Between two break points the curve is one rational Bézier, whose control points bound it;
    // each half of it is cut until its control points keep to its chord.
    DxfBezierPiece left, right;
    splitPiece(bezierOfSpan(curve, findKnotSpan(curve, m), a, b), left, right);
    flattener.flatten(left, 0);
    flattener.flatten(right, 0);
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
