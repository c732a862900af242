// Flattening of arcs, Béziers and paths within a tolerance; lengths and boxes of paths; and the
// operations on the flattened forms: lengths and positions along polylines, area, orientation and
// winding of rings, point-in-region tests, closest points, segment crossings and clean-ups.
// A ring never repeats its first point at its end; its closing edge is implicit.
#pragma once

#include "geometry/types.h"

namespace mirsel {

// A position along a polyline.
struct PointOnPolyline {
  Vec2 point;
  Vec2 dir;             // unit direction of the segment; (0, 0) on a segment shorter than 1e-9
  int32_t segment = 0;  // the segment from point k to point k + 1 has index k
};

// The point of a segment nearest some point, and its parameter in [0, 1].
struct SegmentPoint {
  Vec2 point;
  double t = 0;
};

// Whether two segments meet, with the parameters t on the first and u on the second, in [0, 1].
struct SegmentCrossing {
  bool found = false;
  double t = 0;
  double u = 0;
};

// Flattening. Each appends to out the points after the start, ending exactly with the end point.
void flattenArc(Vec2 p0, Vec2 p1, double bulge, double tol, Polyline& out, bool includeStart);
void flattenCubicRec(Vec2 p0, Vec2 c1, Vec2 c2, Vec2 p3, double tol, Polyline& out, int depth);
void flattenCubic(Vec2 p0, Vec2 c1, Vec2 c2, Vec2 p3, double tol, Polyline& out, bool includeStart);
// The polyline of a path; a closed path gives a ring without a repeated closing point.
Polyline flattenPath(const Path& path, double tol);

// Lengths and boxes of paths.
double arcLength(Vec2 p0, Vec2 p1, double bulge);
double segmentLength(const Path& path, int i);
double pathLength(const Path& path);
Bounds arcBounds(Vec2 p0, Vec2 p1, double bulge);
Bounds cubicBounds(Vec2 p0, Vec2 c1, Vec2 c2, Vec2 p3);
Bounds pathBounds(const Path& path);

// Polylines and rings. pointAtLength raises IndexError on an empty polyline.
double polylineLength(const Polyline& points, bool closed);
PointOnPolyline pointAtLength(const Polyline& points, double dist, bool closed);
double polygonArea(const Polyline& ring);
bool isCcw(const Polyline& ring);
int windingNumber(const Polyline& ring, double x, double y);
bool insidePolygon(const Polyline& ring, double x, double y);
int windingNumberAll(const Polygons& polys, double x, double y);
bool insidePolygons(const Polygons& polys, double x, double y);
Bounds polygonsBounds(const Polygons& polys);

// Segments.
SegmentPoint closestOnSegment(Vec2 a, Vec2 b, Vec2 p);
double distToSegment(Vec2 a, Vec2 b, Vec2 p);
// The same in 3D; a segment shorter than 1e-9 counts as the point a.
double distToSegment3(Vec3 a, Vec3 b, Vec3 p);
SegmentCrossing segmentIntersection(Vec2 p1, Vec2 p2, Vec2 q1, Vec2 q2);

// Clean-up.
Polyline dedupPoints(const Polyline& points, double eps, bool closed);
Polyline densify(const Polyline& points, double spacing, bool closed);
Polyline dropCollinear(const Polyline& ring, double tol);

// How far along the polyline its point nearest to (x, y) lies, how far that point is, and the point;
// along 0 and distance +infinity for an empty polyline or an open one of one point.
struct PolylineProjection {
  double along = 0;
  double distance = 0;
  Vec2 point;
};
PolylineProjection projectOntoPolyline(const Polyline& points, double x, double y, bool closed);
// The point at the distance along: taken modulo the length on a closed polyline, clamped on an
// open one.
Vec2 pointAlongPolyline(const Polyline& points, double s, bool closed);

}  // namespace mirsel
