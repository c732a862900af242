// Where a path crosses other paths (and, on request, itself), exactly on lines, arcs and Béziers,
// and the parameter of a point on one segment. A position on a path is i + t: segment i (the one
// starting at vertex i) at fraction t along its own parameter (the line, the arc's angle, the
// Bézier's curve parameter).
#pragma once

#include <vector>

#include "geometry/types.h"

namespace mirsel {

// One segment as a polyline for the crossing search.
struct SegmentSample {
  Polyline points;             // start, inner samples, end
  std::vector<double> params;  // the segment fraction of each point
  Bounds bounds;
  Path segment;                // open, two vertices: the start vertex with its segment data, then the end
};

struct PieceCrossing {
  bool found = false;
  double t = 0;  // along the first piece, 0..1
  double u = 0;  // along the second piece, 0..1
};

SegmentSample sampleSegment(const Path& path, int segment, double tol);
// Two straight pieces p1 p2 and q1 q2; they may miss each other by up to 1e-7 at their ends.
PieceCrossing segmentCrossing(Vec2 p1, Vec2 p2, Vec2 q1, Vec2 q2);
// The derivative of segment i's point with respect to its fraction.
Vec2 segmentDerivative(const Path& path, int segment, double t);
// Newton's method on A(ta) = B(tb); the fractions change only when the result is a better crossing.
void refineCrossing(const SegmentSample& a, const SegmentSample& b, double& ta, double& tb);
// Appends s + ta for every crossing of the first sample with the second.
void crossSamples(const SegmentSample& a, const SegmentSample& b, int s, std::vector<double>& out, bool skipStart,
                  bool skipEnd);
// The sorted positions where the path is to be cut by the others (and by itself when asked).
std::vector<double> cutParameters(const Path& path, const std::vector<Path>& others, bool selfCrossings);
// The fraction of segment i's point nearest q, starting from the guess.
double segmentParamAt(const Path& path, int segment, Vec2 q, double guess);
double closestOnCubic(Vec2 p0, Vec2 c1, Vec2 c2, Vec2 p3, Vec2 q, double t);

}  // namespace mirsel
