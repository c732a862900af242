#include "geometry/simplify.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "geometry/path.h"
#include "geometry/polyline.h"

namespace mirsel {

Polyline simplifyPolyline(const Polyline& points, double tol) {
  const size_t n = points.size();
  if (n <= 2) return points;
  std::vector<char> keep(n, 0);
  keep[0] = keep[n - 1] = 1;
  // Distances are never negative, so a tolerance below 0 behaves as 0: a point on the chord is
  // never kept.
  const double limit = std::max(tol, 0.0);
  // markDouglasPeuckerSpan with distToSegment, the same distances measured the same way, but each
  // chord's terms are formed once, and only the points whose squared distance comes near the
  // largest have their distance taken: the margin lies far above the rounding of either measure, so
  // no other point could be the farthest. Squares too small to be accurate, or too large to be
  // finite, leave every point to be measured; a NaN square is always measured.
  std::vector<Vec2> offs(n);
  markDouglasPeuckerFarthest(
      0, n - 1, limit,
      [&](size_t b, size_t c) {
        const Vec2 a = points[b], ab = points[c] - a;
        const double l2 = lengthSq(ab);
        double maxSq = 0;
        for (size_t k = b + 1; k < c; ++k) {
          const Vec2 p = points[k];
          // p less closestOnSegment(a, points[c], p)
          Vec2 q = a;
          if (!(l2 < 1e-18)) q = a + ab * std::clamp(dot(p - a, ab) / l2, 0.0, 1.0);
          offs[k] = {p.x - q.x, p.y - q.y};
          maxSq = std::max(maxSq, lengthSq(offs[k]));
        }
        const double below = maxSq > 1e-290 && maxSq <= std::numeric_limits<double>::max()
                                 ? maxSq * (1 - 1e-9)
                                 : -std::numeric_limits<double>::infinity();
        size_t e = b + 1;
        double far = -1;
        for (size_t k = b + 1; k < c; ++k) {
          if (lengthSq(offs[k]) < below) continue;
          const double d = std::hypot(offs[k].x, offs[k].y);
          if (d > far) {
            far = d;
            e = k;
          }
        }
        return std::pair<size_t, double>{e, far};
      },
      keep);
  Polyline out;
  for (size_t k = 0; k < n; ++k) {
    if (keep[k]) out.push_back(points[k]);
  }
  return out;
}

Polyline simplifyClosed(const Polyline& ring, double tol) {
  const size_t n = ring.size();
  if (n < 4 || !(tol > 0)) return ring;
  size_t c = 1;
  double far = distSq(ring[0], ring[1]);
  for (size_t k = 2; k < n; ++k) {
    double d = distSq(ring[0], ring[k]);
    if (d > far) {
      far = d;
      c = k;
    }
  }
  Polyline a(ring.begin(), ring.begin() + std::ptrdiff_t(c) + 1);
  Polyline b(ring.begin() + std::ptrdiff_t(c), ring.end());
  b.push_back(ring[0]);
  Polyline sa = simplifyPolyline(a, tol);
  Polyline sb = simplifyPolyline(b, tol);
  Polyline out(sa.begin(), sa.end() - 1);
  out.insert(out.end(), sb.begin(), sb.end() - 1);
  if (out.size() <= 2) return ring;
  return out;
}

namespace {

// The bulge of an arc from points[j] through points[j + 1 .. e] (indices mod n) when all of them and
// the midpoints of their chords lie within tol of the circle through the first, middle and end point;
// false when the run is not such an arc. Every test is written so that a NaN fails it.
bool arcThrough(const Polyline& pts, size_t j, size_t e, double tol, double& bulge) {
  const size_t n = pts.size();
  auto P = [&](size_t k) { return pts[k % n]; };
  const Vec2 A = P(j), M = P(j + (e - j) / 2), E = P(e);
  const Vec2 a = M - A, b = E - A;
  const double D = 2 * cross(a, b);
  if (!(std::fabs(D) >= 1e-12)) return false;
  const double aa = lengthSq(a), bb = lengthSq(b);
  const Vec2 C{A.x + (b.y * aa - a.y * bb) / D, A.y + (a.x * bb - b.x * aa) / D};
  const double R = length(A - C);
  if (!(R <= 1e6 && R >= tol)) return false;
  const bool ccw = cross(M - A, E - M) > 0;
  const double twoPi = 2 * std::numbers::pi;
  double sweep = 0;
  for (size_t k = j + 1; k <= e; ++k) {
    const Vec2 pk = P(k), prev = P(k - 1);
    if (!(std::fabs(length(pk - C) - R) <= tol)) return false;
    double step = std::atan2(pk.y - C.y, pk.x - C.x) - std::atan2(prev.y - C.y, prev.x - C.x);
    if (ccw && step < 0) step += twoPi;
    if (!ccw && step > 0) step -= twoPi;
    if (!(std::fabs(step) <= std::numbers::pi)) return false;
    sweep += step;
  }
  if (!(std::fabs(sweep) <= 6.2731853071795864)) return false;
  for (size_t k = j; k < e; ++k) {
    const Vec2 mid = (P(k) + P(k + 1)) * 0.5;
    if (!(std::fabs(length(mid - C) - R) <= tol)) return false;
  }
  bulge = std::tan(sweep / 4);
  return true;
}

}  // namespace

Path fitArcs(const Polyline& points, double tol, bool closed) {
  const size_t n = points.size();
  Path path = newPath(closed);
  if (n <= 2) {
    for (Vec2 p : points) lineTo(path, p.x, p.y);
    if (closed) closePath(path);
    return path;
  }
  moveTo(path, points[0].x, points[0].y);
  const size_t last = closed ? n : n - 1;
  size_t j = 0;
  while (j < last) {
    double g = 0;
    size_t accepted = j + 1;
    for (size_t e = j + 2; e <= last; ++e) {
      double bulge;
      if (!arcThrough(points, j, e, tol, bulge)) break;
      g = bulge;
      accepted = e;
    }
    if (accepted >= j + 3 && std::fabs(g) > 1e-9) {
      const Vec2 p = points[accepted % n];
      arcTo(path, p.x, p.y, g);
      j = accepted;
    } else {
      const Vec2 p = points[(j + 1) % n];
      lineTo(path, p.x, p.y);
      j += 1;
    }
  }
  if (closed) closePath(path);
  return path;
}

std::vector<std::pair<Vec2, Vec2>> hatchSegments(const Polygons& polys, double spacing, double angle,
                                                 double originX, double originY, const Bounds& clip,
                                                 int32_t maxLines) {
  std::vector<std::pair<Vec2, Vec2>> out;
  if (polys.empty() || !(spacing > 0)) return out;
  const Vec2 origin{originX, originY};
  const Vec2 u{std::cos(angle), std::sin(angle)};
  const Vec2 w{-std::sin(angle), std::cos(angle)};
  auto offset = [&](Vec2 p) { return dot(p - origin, w); };

  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  bool anyPoint = false;
  for (const Polyline& ring : polys) {
    for (Vec2 p : ring) {
      const double s = offset(p);
      lo = std::min(lo, s);
      hi = std::max(hi, s);
      anyPoint = true;
    }
  }
  if (!anyPoint) return out;
  if (!isEmpty(clip)) {
    const double corners[4] = {offset({clip.minX, clip.minY}), offset({clip.maxX, clip.minY}),
                               offset({clip.maxX, clip.maxY}), offset({clip.minX, clip.maxY})};
    lo = std::max(lo, *std::min_element(corners, corners + 4));
    hi = std::min(hi, *std::max_element(corners, corners + 4));
    if (!(lo <= hi)) return out;
  }

  const double first = std::ceil(lo / spacing) * spacing;
  std::vector<double> xs;
  for (int32_t line = 0; line < maxLines; ++line) {
    const double d = first + double(line) * spacing;
    if (!(d <= hi)) break;
    xs.clear();
    for (const Polyline& ring : polys) {
      const size_t n = ring.size();
      for (size_t i = 0; i < n; ++i) {
        const Vec2 p = ring[i], q = ring[(i + 1) % n];
        const double sp = offset(p) - d, sq = offset(q) - d;
        // A point on the line counts as below it, so an edge along the line crosses nothing.
        if ((sp > 0) == (sq > 0)) continue;
        const Vec2 x = p + (q - p) * (sp / (sp - sq));
        xs.push_back(dot(x - origin, u));
      }
    }
    if (xs.size() < 2) continue;
    // NaN positions from non-finite input would break the ordering the sort relies on.
    xs.erase(std::remove_if(xs.begin(), xs.end(), [](double v) { return std::isnan(v); }), xs.end());
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      if (xs[k + 1] - xs[k] > 1e-9)
        out.push_back({origin + u * xs[k] + w * d, origin + u * xs[k + 1] + w * d});
    }
  }
  return out;
}

}  // namespace mirsel
