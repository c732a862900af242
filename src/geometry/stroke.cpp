// Stroke outline: one ring around the polyline (right side forward, a half circle around the end,
// the other side backward, a half circle around the start), cleaned by a union under the positive
// rule, which removes its overlaps and inner loops. And the drawn line's outline: overlapping
// quadrilaterals and discs for an anti-aliased non-zero fill.
#include "geometry/stroke.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/boolean.h"
#include "geometry/offset.h"
#include "geometry/polyline.h"

namespace mirsel {

namespace {

inline Vec2 rightOfStroke(Vec2 u, double d) {
  return {d * u.y, -d * u.x};
}

// One side of the stroke along P, then the half circle around its last point.
void strokeSide(const Polyline& P, double radius, double tolerance, Polyline& out) {
  const size_t n = P.size();
  Vec2 v{0, 0};
  for (size_t i = 0; i + 1 < n; ++i) {
    const Vec2 u = normalized(P[i + 1] - P[i], 1e-9);
    const Vec2 off = rightOfStroke(u, radius);
    if (i == 0) {
      out.push_back(P[0] + off);
    } else {
      const Vec2 qPrev = P[i] + rightOfStroke(v, radius);
      const double cross = v.x * u.y - u.x * v.y;
      const double dot = v.x * u.x + v.y * u.y;
      out.push_back(qPrev);
      if (cross > 0 || (std::fabs(cross) < 1e-9 && dot < 0)) {
        arcPoints(P[i].x, P[i].y, radius, std::atan2(qPrev.y - P[i].y, qPrev.x - P[i].x),
                  std::atan2(off.y, off.x), true, tolerance, out);
      } else {
        out.push_back(P[i]);
        out.push_back(P[i] + off);
      }
    }
    out.push_back(P[i + 1] + off);
    v = u;
  }
  const Vec2 c = P[n - 1];
  arcPoints(c.x, c.y, radius, std::atan2(-v.x, v.y), std::atan2(v.x, -v.y), true, tolerance, out);
}

}  // namespace

Polygons strokePolyline(const Polyline& points, double radius, double tolerance) {
  if (points.empty() || !(radius > 0)) return {};
  Polyline P = dedupPoints(points, 1e-9, false);
  if (P.size() == 1) {
    double n = 1;
    if (radius > tolerance) {
      double step = 2 * std::acos(std::max(1 - tolerance / radius, -1.0));
      if (!(step >= 0.001)) step = 0.001;
      n = std::max(std::ceil(2 * std::numbers::pi / step), 1.0);
    }
    const int count = static_cast<int>(std::min(n, 720.0));
    if (count < 3) return {};
    Polyline ring;
    for (int k = 1; k <= count; ++k) {
      double theta = 2 * std::numbers::pi * k / count;
      ring.push_back({P[0].x + radius * std::cos(theta), P[0].y + radius * std::sin(theta)});
    }
    return unionPolygons({ring}, FillRule::positive, 10000);
  }
  Polyline ring;
  strokeSide(P, radius, tolerance, ring);
  std::reverse(P.begin(), P.end());
  strokeSide(P, radius, tolerance, ring);
  return unionPolygons({ring}, FillRule::positive, 10000);
}

}  // namespace mirsel

namespace mirsel {

Polyline circlePolygon(double cx, double cy, double r) {
  // Fine enough that a circle of any size shows no facets at the pixel sizes strokes are drawn.
  const double count = std::clamp(std::trunc(3 * r), 8.0, 48.0);
  const int n = static_cast<int>(std::isfinite(count) ? count : 8.0);
  Polyline ring;
  ring.reserve(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    const double a = 2 * std::numbers::pi * k / n;
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return ring;
}

Polygons strokeOutline(const Polyline& points, bool closed, double width, std::string_view cap,
                       std::string_view join) {
  Polygons rings;
  forEachStrokeRing(points, closed, width, cap, join, [&rings](const Polyline& r) { rings.push_back(r); });
  return rings;
}

void forEachStrokeRing(const Polyline& points, bool closed, double width, std::string_view cap,
                       std::string_view join, const std::function<void(const Polyline&)>& ring) {
  if (points.size() < 2) return;
  const bool loop = closed && points.size() > 2;
  const bool open = !closed;
  const double half = width / 2;
  // The line's points with the closing point of a loop, without copying the line.
  const size_t last = loop ? points.size() : points.size() - 1;
  const auto at = [&points](size_t i) { return points[i < points.size() ? i : 0]; };
  Polyline quad(4);
  for (size_t i = 0; i < last; ++i) {
    Vec2 a = at(i), b = at(i + 1);
    const double len = dist(a, b);
    if (!(len >= 1e-9)) continue;
    const Vec2 d = (b - a) / len;
    if (open && cap == "square") {
      if (i == 0) a -= d * half;
      if (i + 1 == last) b += d * half;
    }
    const Vec2 n = perp(d) * half;
    quad[0] = a - n, quad[1] = b - n, quad[2] = b + n, quad[3] = a + n;
    ring(quad);
  }
  // Joins and round caps are circles of one size, as fine as the width asks: one circle about the
  // origin, moved to each point into one buffer, so that a long line costs no allocation per join.
  const bool joins = !(join == "bevel" && width <= 2.5);
  const bool caps = open && cap == "round";
  if (!joins && !caps) return;
  const Polyline unit = circlePolygon(0, 0, half);
  Polyline disc(unit.size());
  const auto discAt = [&](Vec2 c) {
    for (size_t k = 0; k < unit.size(); ++k) disc[k] = {c.x + unit[k].x, c.y + unit[k].y};
    ring(disc);
  };
  if (joins) {
    for (size_t i = 1; i < last; ++i) discAt(at(i));
    if (loop) discAt(at(0));
  }
  if (caps) {
    discAt(at(0));
    discAt(at(last));
  }
}

}  // namespace mirsel
