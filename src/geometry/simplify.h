// Lighter forms of dense polylines and drawing over regions: Douglas-Peucker simplification of open
// polylines and rings, replacing runs of points by circular arcs, and covering a region with parallel
// hatch lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

// The Douglas-Peucker walk over the points first..last of any polyline, given farthest(b, c): the
// first point strictly between b and c at the largest distance from their chord, and that distance
// ({b + 1, -1} when none is larger than -1). The point is marked in keep (keep[k] = true) when its
// distance is strictly above tol, and both halves are walked again; the ends are the caller's to mark.
template <class Farthest, class Keep>
void markDouglasPeuckerFarthest(size_t first, size_t last, double tol, Farthest&& farthest, Keep& keep) {
  std::vector<std::pair<size_t, size_t>> stack{{first, last}};
  while (!stack.empty()) {
    const auto [b, c] = stack.back();
    stack.pop_back();
    if (c <= b + 1) continue;
    const auto [e, far] = farthest(b, c);
    if (far > tol) {
      keep[e] = true;
      stack.push_back({b, e});
      stack.push_back({e, c});
    }
  }
}

// The same walk with dist(a, b, k), the distance of point k from the chord of points a and b. A NaN
// distance never wins.
template <class Dist, class Keep>
void markDouglasPeuckerSpan(size_t first, size_t last, double tol, Dist&& dist, Keep& keep) {
  markDouglasPeuckerFarthest(
      first, last, tol,
      [&](size_t b, size_t c) {
        size_t e = b + 1;
        double far = -1;
        for (size_t k = b + 1; k < c; ++k) {
          const double d = dist(b, c, k);
          if (d > far) {
            far = d;
            e = k;
          }
        }
        return std::pair<size_t, double>{e, far};
      },
      keep);
}

// The points that Douglas-Peucker keeps at tolerance tol, in their order; the first and the last
// are always kept, and a point is kept only when it lies strictly farther than tol from the chord
// of its span. Two points or fewer come back unchanged.
Polyline simplifyPolyline(const Polyline& points, double tol);

// A ring simplified in two halves split at point 0 and the point farthest from it, which are both
// kept; the result starts at point 0. Rings of fewer than four points, a tol of 0 or less, and
// results of two points or fewer give the input unchanged.
Polyline simplifyClosed(const Polyline& ring, double tol);

// A path through a subset of the points: runs of at least four points that lie, with their chords'
// midpoints, within tol of one circle become one arc (radius between tol and 1e6, sweep below
// 2 pi - 0.01); the rest stay straight lines.
Path fitArcs(const Polyline& points, double tol, bool closed);

// Parallel segments covering polys by the even-odd rule: lines of direction (cos angle, sin angle),
// spacing apart, one through (originX, originY), limited to the band of clip when clip is not empty
// and to maxLines lines. Each segment is (start, end).
std::vector<std::pair<Vec2, Vec2>> hatchSegments(const Polygons& polys, double spacing, double angle,
                                                 double originX, double originY, const Bounds& clip,
                                                 int32_t maxLines);

}  // namespace mirsel
