// Clean polygons from the staircase outlines that contour tracing of pictures produces: the
// significant corners are found with Douglas-Peucker, thinned to a minimum spacing, and each one is
// moved to where the straight lines fitted to the outline on either side of it meet.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

// A line through point with unit direction dir; dir is (0, 0) for a degenerate stretch.
struct FittedLine {
  Vec2 point;
  Vec2 dir;
};

// One vertex of a simplified outline: the point of the traced ring that was kept, and the corner it
// moves to.
struct OutlineVertex {
  Vec2 traced;
  Vec2 corner;
};

// The closed ring (its closing edge implicit) with few vertices and straight sides. Rings of fewer
// than 4 points, a tolerance of 0 or less, and results of 2 points or fewer give the ring unchanged.
Polyline simplifyClosedPolyline(const Polyline& ring, double tolerance);

// The same simplification, each output corner paired with the ring point it was moved from (a ring
// given back unchanged pairs every point with itself). On a curve the corners lie slightly outside
// the outline while the kept points lie on it, so arcs belong through the kept points.
std::vector<OutlineVertex> simplifyClosedOutline(const Polyline& ring, double tolerance);

// Marks in keep the points between first and last that Douglas-Peucker keeps at tolerance (a point
// is kept when it lies strictly farther than tolerance from its span's chord); the two ends are the
// caller's to mark.
void markDouglasPeucker(const Polyline& points, int32_t first, int32_t last, double tolerance,
                        std::vector<bool>& keep);

// The least-squares line of the ring's stretch from point i0 forward (indices wrapping) to point i1,
// weighted by length: through its centroid, along its principal axis, pointing from p[i0] toward
// p[i1].
FittedLine fitLine(const Polyline& ring, int32_t i0, int32_t i1);

}  // namespace mirsel
