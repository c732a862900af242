// Paths of lines, bulge arcs and cubic Béziers: building, standard shapes, arc geometry, evaluation
// on one segment, transforms, reversal and 45-degree snapping.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

// The circle data of one arc segment.
struct ArcGeom {
  Vec2 center;
  double radius = 0;
  double startAngle = 0;  // angle of the start point from the centre, in [-pi, pi]
  double endAngle = 0;    // startAngle + sweep, not wrapped
  double sweep = 0;       // 4 * atan(bulge), positive counter-clockwise
  bool ccw = false;
};

// A drag vector held to the nearest multiple of 45 degrees, and that angle.
struct Snap45 {
  Vec2 vec;
  double angle = 0;
};

// The bulge of a quarter circle, tan(pi / 8).
inline constexpr double kQuarterBulge = 0.41421356237309503;

// Building. The segment data given to lineTo, arcTo, cubicTo and quadTo goes on the vertex before
// the appended one; on an empty path they only append the point.
Path newPath(bool closed);
void moveTo(Path& path, double x, double y);
void lineTo(Path& path, double x, double y);
void arcTo(Path& path, double x, double y, double bulge);
void cubicTo(Path& path, double c1x, double c1y, double c2x, double c2y, double x, double y);
void quadTo(Path& path, double cx, double cy, double x, double y);
// Sets closed; drops a last vertex that repeats the first within 1e-7.
void closePath(Path& path);
Path pathFromPoints(const std::vector<Vec2>& points, bool closed);

// Standard shapes: closed and counter-clockwise, except arcPath, which is open.
Path rectPath(double x, double y, double w, double h);
Path roundedRectPath(double x, double y, double w, double h, double r);
Path circlePath(double cx, double cy, double r);
Path ellipsePath(double cx, double cy, double rx, double ry);
// The same within tol of the exact ellipse (Béziers cut finer than quarters where needed).
Path ellipsePath(double cx, double cy, double rx, double ry, double tol);
Path starPath(double cx, double cy, double outer, double inner, int points, double rotation);
Path polygonPath(double cx, double cy, double r, int sides, double rotation);
Path arcPath(double cx, double cy, double r, double a0, double a1, bool ccw);

// Arc geometry.
double bulgeForSweep(double sweep);
ArcGeom arcFromBulge(Vec2 p0, Vec2 p1, double bulge);
Vec2 arcPointAt(const ArcGeom& arc, double t);
double bulgeFromCenter(Vec2 p0, Vec2 p1, Vec2 center, bool ccw);
// The bulge of the arc about centre from start to end: the sweep between the two angles about the
// centre is taken in (0, 2 pi] counter-clockwise or in [-2 pi, 0) clockwise, so equal ends give a
// full turn.
double arcBulge(Vec2 start, Vec2 end, Vec2 centre, bool counterClockwise);

// Access and evaluation. startPoint, endPoint, nextPoint, pointAt and tangentAt raise IndexError
// for an empty path or a vertex index outside it.
int segmentCount(const Path& path);
Vec2 startPoint(const Path& path);
Vec2 endPoint(const Path& path);
Vec2 nextPoint(const Path& path, int i);
Vec2 cubicPoint(Vec2 p0, Vec2 c1, Vec2 c2, Vec2 p3, double t);
Vec2 cubicDerivative(Vec2 p0, Vec2 c1, Vec2 c2, Vec2 p3, double t);
Vec2 pointAt(const Path& path, int i, double t);
// Unit direction of travel on segment i at t; (0, 0) where the segment has no direction.
Vec2 tangentAt(const Path& path, int i, double t);

// The number of cubic Béziers that draw an arc of this sweep and radius within tol: one per
// quarter turn or part of one, more where a quarter's cubic strays further than tol (1.8e-5 of the
// radius times the sixth power of its sweep in radians). An infinite tol gives the quarters.
int arcCubicPieces(double sweep, double radius, double tol);
// The largest factor by which the map stretches a length.
double affineStretch(const Affine2& m);

// Transform, direction and snapping.
// Arcs stay arcs under a similarity (bulges negated when mirrored); otherwise each becomes cubic
// Béziers of at most a quarter turn, and with tol so many that the mapped curve keeps within tol of
// the mapped arc.
Path transformPath(const Path& path, const Affine2& m);
Path transformPath(const Path& path, const Affine2& m, double tol);
Path reversePath(const Path& path);
Path reversePathKeepStart(const Path& path);
int reversedVertexIndex(int n, bool closed, int i);
// The path travelled the other way with a closed path's old first vertex first again, and where
// vertex i of an n-vertex path lands in it. The node-editing tools keep their selection with these.
Path reverseKeepingStart(const Path& path);
int32_t reversedNodeIndex(int32_t n, bool closed, int32_t i);
Snap45 snap45(double dx, double dy);

}  // namespace mirsel
