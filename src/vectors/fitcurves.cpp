// Stretches of fitting points fitted with cubic Béziers and lines: a least-squares cubic with fixed
// end tangents, improved by Newton steps on its parameters and split at its worst point, then a
// merge pass that joins neighbouring pieces where one cubic still fits.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "geometry/path.h"
#include "vectors/fit_internal.h"

namespace mirsel {

namespace {

constexpr int kMaxDepth = 40;

// The plain square root is several times faster than hypot, and these lengths never overflow
// where a fit can succeed: an overflow only makes a fit fail.
double fastDist(Vec2 a, Vec2 b) { return std::sqrt(distSq(a, b)); }

Vec2 unitOrZeroFitcurves(Vec2 d) {
  const double l = length(d);
  return l > 1e-9 ? d / l : Vec2{0, 0};
}

// The tangent at an inner point, pointing backwards along the run.
Vec2 backTangent(const Polyline& p, int c) {
  return unitOrZeroFitcurves(p[size_t(c - 1)] - p[size_t(c + 1)]);
}

std::vector<double> chordParameters(const Polyline& p, int first, int last) {
  std::vector<double> u(size_t(last - first + 1), 0.0);
  for (int k = 1; k <= last - first; ++k) u[size_t(k)] = u[size_t(k - 1)] + fastDist(p[size_t(first + k)], p[size_t(first + k - 1)]);
  const double total = u.back();
  if (total > 0 && u.size() > 1) {
    for (double& x : u) x /= total;
  }
  return u;
}

void generateBezier(const Polyline& p, int first, int last, Vec2 t1, Vec2 t2, const std::vector<double>& u,
                    Vec2 ctrl[4]) {
  const Vec2 p0 = p[size_t(first)], p3 = p[size_t(last)];
  double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
  for (int k = 0; k <= last - first; ++k) {
    const double t = u[size_t(k)], s = 1 - t;
    const double b0 = s * s * s, b1 = 3 * t * s * s, b2 = 3 * t * t * s, b3 = t * t * t;
    const Vec2 a1 = t1 * b1, a2 = t2 * b2;
    c11 += dot(a1, a1);
    c12 += dot(a1, a2);
    c22 += dot(a2, a2);
    const Vec2 d = p[size_t(first + k)] - (p0 * (b0 + b1) + p3 * (b2 + b3));
    x1 += dot(a1, d);
    x2 += dot(a2, d);
  }
  const double det = c11 * c22 - c12 * c12;
  double alphaL = 0, alphaR = 0;
  if (std::fabs(det) > 1e-12) {
    alphaL = (x1 * c22 - x2 * c12) / det;
    alphaR = (c11 * x2 - c12 * x1) / det;
  }
  const double s = dist(p0, p3);
  // Handles that are tiny, negative or overlong: fall back to a third of the chord.
  if (!(alphaL >= 1e-6 * s) || !(alphaR >= 1e-6 * s) || alphaL > 2 * s || alphaR > 2 * s) alphaL = alphaR = s / 3;
  ctrl[0] = p0;
  ctrl[1] = p0 + t1 * alphaL;
  ctrl[2] = p3 + t2 * alphaR;
  ctrl[3] = p3;
}

Vec2 bezierAt(const Vec2 c[4], double t) { return cubicPoint(c[0], c[1], c[2], c[3], t); }

struct FitError {
  double err = 0;
  int split = 0;
};

FitError maxFitError(const Polyline& p, int first, int last, const Vec2 c[4], const std::vector<double>& u) {
  FitError e{0, (first + last) / 2};
  for (int k = first + 1; k <= last - 1; ++k) {
    const double d = fastDist(bezierAt(c, u[size_t(k - first)]), p[size_t(k)]);
    if (d > e.err) {
      e.err = d;
      e.split = k;
    }
  }
  return e;
}

void reparameterise(const Polyline& p, int first, const Vec2 c[4], std::vector<double>& u) {
  for (size_t k = 0; k < u.size(); ++k) {
    const double t = u[k], s = 1 - t;
    const Vec2 q = bezierAt(c, t);
    const Vec2 d1 = (c[1] - c[0]) * (3 * s * s) + (c[2] - c[1]) * (6 * s * t) + (c[3] - c[2]) * (3 * t * t);
    const Vec2 d2 = (c[2] - c[1] * 2 + c[0]) * (6 * s) + (c[3] - c[2] * 2 + c[1]) * (6 * t);
    const Vec2 diff = q - p[size_t(first) + k];
    const double num = dot(diff, d1), den = dot(d1, d1) + dot(diff, d2);
    if (std::fabs(den) > 1e-12) u[k] = std::clamp(t - num / den, 0.0, 1.0);
  }
}

// The failure memory of one merge pass: (first, last, tag) triples packed into one key.
struct FailureMemory {
  std::unordered_set<uint64_t> known;
  static uint64_t key(int first, int last, int tag) {
    return (uint64_t(uint32_t(first)) << 34) ^ (uint64_t(uint32_t(last)) << 2) ^ uint64_t(-tag);
  }
  bool has(int first, int last, int tag) const { return known.count(key(first, last, tag)) != 0; }
  void add(int first, int last, int tag) { known.insert(key(first, last, tag)); }
};

}  // namespace

FitAttempt fitSegment(const FitContext& ctx, int first, int last, Vec2 t1, Vec2 t2, double tol) {
  const Polyline& p = ctx.pts;
  FitAttempt at;
  at.segment.first = first;
  at.segment.last = last;
  at.segment.startTangent = t1;
  at.segment.endTangent = t2;
  at.segment.ctrl[0] = at.segment.ctrl[1] = p[size_t(first)];
  at.segment.ctrl[2] = at.segment.ctrl[3] = p[size_t(last)];
  at.split = first + (last - first) / 2;
  auto asLine = [&]() {
    at.ok = true;
    at.segment.isLine = true;
    return at;
  };

  bool lineFlag = false;
  bool cubic = last - first >= 2 && !lineFits(p, first, last, tol);
  if (!cubic) {
    const Vec2 chord = unitOrZeroFitcurves(p[size_t(last)] - p[size_t(first)]);
    if (last - first < 2) return asLine();
    // A straight run becomes a line only where it leaves its neighbours without a kink, unless its
    // end is a corner or a path end.
    if ((!ctx.isBreak(first) && angleBetween(t1, chord) >= 0.05) ||
        (!ctx.isBreak(last) && angleBetween(-t2, chord) >= 0.05)) {
      lineFlag = true;
    } else {
      return asLine();
    }
  }

  std::vector<double> u = chordParameters(p, first, last);
  Vec2* c = at.segment.ctrl;
  generateBezier(p, first, last, t1, t2, u, c);
  FitError e = maxFitError(p, first, last, c, u);
  if (e.err >= tol && e.err < 30 * tol) {
    for (int it = 0; it < 24; ++it) {
      const double before = e.err;
      reparameterise(p, first, c, u);
      generateBezier(p, first, last, t1, t2, u, c);
      e = maxFitError(p, first, last, c, u);
      if (e.err < tol || e.err > 0.995 * before) break;
    }
  }
  at.ok = e.err < tol;
  at.split = std::clamp(e.split, first + 1, last - 1);
  if (!at.ok && lineFlag) return asLine();
  return at;
}

void fitCurveSpan(const FitContext& ctx, int a, int b, Vec2 t1, Vec2 t2, double tol, std::vector<FitSegment>& out,
                  int depth) {
  const FitAttempt at = fitSegment(ctx, a, b, t1, t2, tol);
  if (at.ok || depth > kMaxDepth || b - a < 2) {
    FitSegment s = at.segment;
    if (!at.ok) s.isLine = true;
    out.push_back(s);
    return;
  }
  // Split near the worst point, preferring a vertex of the input.
  const int span = b - a;
  const int limit = span < 8 ? 2 : span / 4 + 1;
  int c = at.split;
  for (int i = 0; i < limit; ++i) {
    const int lo = at.split - i, hi = at.split + i;
    if (lo > a && ctx.isVertex[size_t(lo)]) {
      c = lo;
      break;
    }
    if (hi < b && ctx.isVertex[size_t(hi)]) {
      c = hi;
      break;
    }
  }
  const Polyline& p = ctx.pts;
  Vec2 d = p[size_t(c - 1)] - p[size_t(c + 1)];
  if (length(d) < 1e-12) d = p[size_t(c)] - p[size_t(c + 1)];
  const Vec2 tc = unitOrZeroFitcurves(d);
  fitCurveSpan(ctx, a, c, t1, tc, tol, out, depth + 1);
  fitCurveSpan(ctx, c, b, -tc, t2, tol, out, depth + 1);
}

void mergeSegments(const FitContext& ctx, std::vector<FitSegment>& list, double tol) {
  FailureMemory memory;
  // Tries one fit over first..last unless it is known to fail; remembers a failure.
  auto tryFit = [&](int first, int last, Vec2 t1, Vec2 t2, int tag, FitSegment& out) {
    if (memory.has(first, last, tag)) return false;
    const FitAttempt at = fitSegment(ctx, first, last, t1, t2, tol);
    if (!at.ok) {
      memory.add(first, last, tag);
      return false;
    }
    out = at.segment;
    return true;
  };
  bool changed = true;
  while (changed) {
    changed = false;
    size_t j = 0;
    while (j + 1 < list.size()) {
      const FitSegment s1 = list[j], s2 = list[j + 1];
      if (ctx.keepJunction(s1.last)) {
        ++j;
        continue;
      }
      FitSegment merged;
      if (tryFit(s1.first, s2.last, s1.startTangent, s2.endTangent, -1, merged)) {
        list[j] = merged;
        list.erase(list.begin() + std::ptrdiff_t(j + 1));
        changed = true;
        continue;
      }
      if (j + 2 >= list.size() || ctx.keepJunction(s2.last)) {
        ++j;
        continue;
      }
      const FitSegment s3 = list[j + 2];
      if (tryFit(s1.first, s3.last, s1.startTangent, s3.endTangent, -1, merged)) {
        list[j] = merged;
        list.erase(list.begin() + std::ptrdiff_t(j + 1), list.begin() + std::ptrdiff_t(j + 3));
        changed = true;
        continue;
      }
      // Three pieces into two: try a new junction spread over the middle half of the run.
      const int lo = s1.first + (s1.last - s1.first) / 4;
      const int hi = s3.last - (s3.last - s3.first) / 4;
      bool resplit = false;
      for (int i = 0; i <= 12 && !resplit; ++i) {
        const int y = lo + int((int64_t(hi - lo) * i) / 12);
        if (y <= s1.first || y >= s3.last) continue;
        const Vec2 ty = backTangent(ctx.pts, y);
        FitSegment left, right;
        if (!tryFit(s1.first, y, s1.startTangent, ty, -2, left)) continue;
        if (!tryFit(y, s3.last, -ty, s3.endTangent, -3, right)) continue;
        list[j] = left;
        list[j + 1] = right;
        list.erase(list.begin() + std::ptrdiff_t(j + 2));
        changed = true;
        resplit = true;
      }
      if (!resplit) ++j;
    }
  }
}

}  // namespace mirsel
