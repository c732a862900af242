// Delaunay triangulation of a point set by an incremental sweep around a seed circle, with edge
// flips; every orientation and in-circle decision uses the exact predicates.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

// Triangle t is triangles[3t .. 3t+2], clockwise (y up). Half-edge e runs from triangles[e] to
// triangles[next(e)] with next(e) = e - e % 3 + (e + 1) % 3; halfedges[e] is the opposite half-edge
// in the neighbouring triangle, or -1 on the convex hull. hull lists the hull points clockwise.
struct Triangulation {
  std::vector<Vec2> points;  // the input, in input order
  std::vector<int32_t> triangles;
  std::vector<int32_t> halfedges;
  std::vector<int32_t> hull;
};

// Fewer than three points, or all of them collinear or coincident, give no triangles and an empty
// hull. A point within 1e-12 in both coordinates of the previously inserted one, and a point that
// sees no hull edge, are left out of the triangles (they stay in points).
Triangulation triangulate(const std::vector<Vec2>& points);

int32_t triangleCount(const Triangulation& t);

// The centre of the circle through a, b, c; the centroid when the three are (nearly) collinear.
Vec2 circumcenter(double ax, double ay, double bx, double by, double cx, double cy);
// The squared radius of that circle, unguarded: collinear points give infinity or NaN.
double circumradius2(double ax, double ay, double bx, double by, double cx, double cy);

}  // namespace mirsel
