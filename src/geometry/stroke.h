// The region a disc covers when moved along an open polyline.
#pragma once

#include <functional>
#include <string_view>

#include "geometry/types.h"

namespace mirsel {

// The outline of the polyline widened by radius on both sides, with round caps and round outer
// corners, as normalised rings; a single point gives a circle. Empty input or radius <= 0 gives
// nothing.
Polygons strokePolyline(const Polyline& points, double radius, double tolerance);

// Rings, all counter-clockwise with y up, whose non-zero fill is the line drawn `width` wide: one
// quadrilateral per segment, round joins at the inner vertices (every vertex of a closed line) as
// circles of 8 to 48 points, and the line's ends by cap. The rings overlap; they are meant for an
// anti-aliased fill, not for booleans. cap: "butt", "square" or "round"; join: "miter", "bevel" or
// "round" (a bevel join of a line at most 2.5 wide adds nothing; any other join is drawn round).
// A closed list of more than two points joins its last point to its first.
// A regular polygon standing for the circle: trunc(3 r) points, at least 8 and at most 48 (8 for a
// radius that is no number), counter-clockwise with y up, the first on the positive x axis.
Polyline circlePolygon(double cx, double cy, double r);

Polygons strokeOutline(const Polyline& points, bool closed, double width, std::string_view cap,
                       std::string_view join);
// The same rings handed out one at a time, in the same order, for a caller that paints them as
// they come instead of holding a long line's rings all at once.
void forEachStrokeRing(const Polyline& points, bool closed, double width, std::string_view cap,
                       std::string_view join, const std::function<void(const Polyline&)>& ring);

}  // namespace mirsel
