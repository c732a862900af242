/*
 * Turns a dense closed ring into a few corners. The ring is cut into two open halves,
 * Douglas-Peucker marks the significant points of each, close neighbours are thinned out, and a
 * length-weighted line is fitted to the ring between consecutive survivors. Each corner then moves
 * to where the lines on its two sides cross, or near its old place if they hardly turn. Results
 * too small to enclose an area give way to the input ring.
 */
#include "geometry/outline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/errors.h"
#include "geometry/polyline.h"
#include "geometry/simplify.h"

namespace mirsel {

void markDouglasPeucker(const Polyline& points, int32_t first, int32_t last, double tolerance,
                        std::vector<bool>& keep) {
  const auto n = static_cast<int64_t>(points.size());
  if (first < 0 || last < 0 || first >= n || last >= n || keep.size() < points.size()) {
    throw IndexError("markDouglasPeucker: index outside the polyline");
  }
  // Spans do not wrap: a stretch across the closing edge must first be copied into one run, as
  // simplifyClosedOutline does.
  if (last <= first) return;
  markDouglasPeuckerSpan(
      static_cast<size_t>(first), static_cast<size_t>(last), tolerance,
      [&](size_t a, size_t b, size_t k) { return distToSegment(points[a], points[b], points[k]); }, keep);
}

FittedLine fitLine(const Polyline& ring, int32_t i0, int32_t i1) {
  const auto n = static_cast<int32_t>(ring.size());
  if (i0 < 0 || i1 < 0 || i0 >= n || i1 >= n) throw IndexError("fitLine: index outside the ring");
  const Vec2 p0 = ring[static_cast<size_t>(i0)], p1 = ring[static_cast<size_t>(i1)];
  auto chordLine = [&] {
    const Vec2 d = p1 - p0;
    const double len = length(d);
    return FittedLine{p0, len > 1e-9 ? d / len : Vec2{0, 0}};
  };
  if (i0 == i1) return chordLine();

  // Moments of the stretch taken as a uniform wire: integrals along every segment.
  double s = 0, mx = 0, my = 0, sxx = 0, syy = 0, sxy = 0;
  // With n = 10, i0 = 8 and i1 = 1 this visits the segments 8-9, 9-0 and 0-1.
  for (int32_t k = i0; k != i1; k = (k + 1) % n) {
    const Vec2 d = ring[static_cast<size_t>(k)], e = ring[static_cast<size_t>((k + 1) % n)];
    const double h = dist(d, e);
    if (!(h > 0)) continue;
    s += h;
    mx += h * (d.x + e.x) / 2;
    my += h * (d.y + e.y) / 2;
    // Exact integral of x squared along the segment: from x = 0 to 3 over length 3 it gives 3 * 9
    // / 3 = 9.
    sxx += h * (d.x * e.x + d.x * d.x + e.x * e.x) / 3;
    syy += h * (d.y * e.y + d.y * d.y + e.y * e.y) / 3;
    sxy += h * (d.x * d.y + e.x * e.y + (d.x * e.y + d.y * e.x) / 2) / 3;
  }
  if (!(s > 0)) return chordLine();

  const Vec2 c{mx / s, my / s};
  const double vxx = sxx / s - c.x * c.x, vyy = syy / s - c.y * c.y, vxy = sxy / s - c.x * c.y;
  Vec2 dir;
  if (!(std::fabs(vxy) < 1e-14 && std::fabs(vxx - vyy) < 1e-14)) {
    // Direction of largest spread: a vertical stretch gives atan2(0, negative) = pi, hence theta =
    // pi / 2.
    const double theta = std::atan2(2 * vxy, vxx - vyy) / 2;
    dir = {std::cos(theta), std::sin(theta)};
  } else {
    dir = p1 - p0;  // no principal axis: a round stretch
  }
  if (lengthSq(dir) < 1e-18) dir = {1, 0};
  const double len = length(dir);
  dir = len > 1e-9 ? dir / len : Vec2{0, 0};
  // The axis comes without a sense; the corner search and callers rely on it running from p0 to
  // p1.
  if (dot(p1 - p0, dir) < 0) dir = -dir;
  return {c, dir};
}

namespace {

std::vector<OutlineVertex> unchanged(const Polyline& ring) {
  std::vector<OutlineVertex> out;
  out.reserve(ring.size());
  for (Vec2 p : ring) out.push_back({p, p});
  return out;
}

}  // namespace

Polyline simplifyClosedPolyline(const Polyline& ring, double tolerance) {
  const std::vector<OutlineVertex> vertices = simplifyClosedOutline(ring, tolerance);
  Polyline out;
  out.reserve(vertices.size());
  for (const OutlineVertex& v : vertices) out.push_back(v.corner);
  return out;
}

std::vector<OutlineVertex> simplifyClosedOutline(const Polyline& ring, double tolerance) {
  const size_t n = ring.size();
  if (n < 4 || !(tolerance > 0)) return unchanged(ring);
  if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max()) - 1) {
    return unchanged(ring);  // beyond int32 indices
  }

  // Split at point 0 and the point farthest from it; both halves get Douglas-Peucker.
  size_t d = 1;
  double far = distSq(ring[0], ring[1]);
  for (size_t k = 2; k < n; ++k) {
    const double q = distSq(ring[0], ring[k]);
    if (q > far) {
      far = q;
      d = k;
    }
  }
  std::vector<bool> keep(n, false);
  keep[0] = keep[d] = true;
  markDouglasPeucker(ring, 0, static_cast<int32_t>(d), tolerance, keep);
  // The second half runs over the closing edge, so it is copied with ring[0] appended. For n = 10
  // and d = 6 it holds points 6, 7, 8, 9, 0, and entry j is ring point d + j.
  Polyline half(ring.begin() + static_cast<std::ptrdiff_t>(d), ring.end());
  half.push_back(ring[0]);
  std::vector<bool> keepHalf(half.size(), false);
  keepHalf.front() = keepHalf.back() = true;
  markDouglasPeucker(half, 0, static_cast<int32_t>(half.size() - 1), tolerance, keepHalf);
  for (size_t j = 0; j < n - d; ++j) {
    if (keepHalf[j]) keep[d + j] = true;
  }

  // Corners closer together than the spacing collapse to the first of them, also across the
  // closing edge.
  const double minSpacing = std::max(tolerance, 1.0);
  std::vector<int32_t> kept;
  for (size_t k = 0; k < n; ++k) {
    if (!keep[k]) continue;
    // Measured from the last accepted corner: at spacing 1, corners at 0, 0.6 and 1.2 along a line
    // leave 0 and 1.2.
    if (kept.empty() || dist(ring[k], ring[static_cast<size_t>(kept.back())]) >= minSpacing) {
      kept.push_back(static_cast<int32_t>(k));
    }
  }
  if (kept.size() > 1 &&
      dist(ring[static_cast<size_t>(kept.back())], ring[static_cast<size_t>(kept[0])]) < minSpacing) {
    kept.pop_back();
  }
  const size_t m = kept.size();
  if (m <= 2) return unchanged(ring);

  std::vector<FittedLine> lines(m);
  for (size_t i = 0; i < m; ++i) lines[i] = fitLine(ring, kept[i], kept[(i + 1) % m]);

  std::vector<OutlineVertex> out;
  for (size_t i = 0; i < m; ++i) {
    const FittedLine& before = lines[(i + m - 1) % m];
    const FittedLine& after = lines[i];
    const Vec2 F = before.point, G = before.dir, H = after.point, J = after.dir;
    const Vec2 K = ring[static_cast<size_t>(kept[i])];
    Vec2 N = K;
    const double gj = cross(G, J);
    // For unit directions this is the sine of the turn, so 0.17 is about 10 degrees; a degenerate
    // side with direction (0, 0) fails the test too.
    if (std::fabs(gj) > 0.17) {
      // The two sides meet at a clear angle: the corner is where their lines cross, unless that
      // lies far out (a thin spike).
      const double t = cross(H - F, J) / gj;
      const Vec2 O = F + t * G;
      if (dist(O, K) <= 2 * tolerance + 1) N = O;
    }
    // A crossing exactly at K also lands here, harmlessly: both feet are then K itself.
    if (N == K) {
      // No usable crossing: halfway between the vertex's feet on the two lines.
      N = ((H + dot(K - H, J) * J) + (F + dot(K - F, G) * G)) / 2;
    }
    // Corners within 1e-6 of the previous one are dropped together with their traced point, which
    // keeps the pairs matched.
    if (out.empty() || distSq(out.back().corner, N) > 1e-12) out.push_back({K, N});
  }
  if (out.size() >= 2 && distSq(out.back().corner, out.front().corner) <= 1e-12) out.pop_back();
  return out.size() > 2 ? out : unchanged(ring);
}

}  // namespace mirsel
