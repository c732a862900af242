// The region a disc covers when moved along an open polyline.
#pragma once

#include "geometry/types.h"

namespace mirsel {

// The outline of the polyline widened by radius on both sides, with round caps and round outer
// corners, as normalised rings; a single point gives a circle. Empty input or radius <= 0 gives
// nothing.
Polygons strokePolyline(const Polyline& points, double radius, double tolerance);

}  // namespace mirsel
