// The polygon boolean engine and the operations built on it.
//
// Regions are combined on an integer grid: every coordinate is multiplied by a scale (10000 grid
// units per millimetre everywhere, so one unit is 0.1 µm) and rounded, every crossing and touching
// of edges is resolved exactly on that grid (crossings snap rounded: every edge passing within the
// cell of a rounded crossing or of a vertex is cut there too), and the planar arrangement that
// results is classified face by face under one fill rule per operand. Results are normalised:
// outer rings counter-clockwise, holes clockwise (y up), no self-intersections, no ring passing a
// point twice, every point a grid point.
//
// Only coordinates that overflow the 64-bit grid raise (OverflowError); degenerate input gives an
// empty result. The grid, the planar graph and the faces are in boolean_internal.h.
#pragma once

#include <vector>

#include "geometry/types.h"

namespace mirsel {

// ---- Operations ----

Polygons unionPolygons(const Polygons& polys, FillRule rule, double scale);
Polygons booleanOp(const Polygons& a, const Polygons& b, BoolOp op, FillRule ruleA, FillRule ruleB,
                   double scale);
Polygons differencePolygons(const Polygons& a, const Polygons& b);  // a minus b
Polygons intersectPolygons(const Polygons& a, const Polygons& b);
Polygons unionPolygonSets(const Polygons& a, const Polygons& b);
Polygons xorPolygons(const Polygons& a, const Polygons& b);
// Closed paths (open ones close implicitly) flattened and united under the non-zero rule.
Polygons unionPaths(const std::vector<Path>& paths, double tolerance);
// The area that the paths enclose under the even-odd rule: nested paths make holes and islands.
Polygons regionOfPaths(const std::vector<Path>& paths, double tolerance);
// The sum of the signed ring areas: holes, being clockwise, subtract.
double polygonsArea(const Polygons& polys);

}  // namespace mirsel
