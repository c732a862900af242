// The reader's working parts, apart so that tests can reach the spline and bulge steps directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/types.h"
#include "importexport/dxfreader.h"

namespace mirsel {

// One group of the file; the value is a view into the text being read, trimmed of white space.
struct DxfPair {
  int32_t code = 0;
  std::string_view value;
};

// A rational B-spline as a SPLINE entity gives it.
struct NurbsCurve {
  std::vector<Vec2> ctrl;
  std::vector<double> weights;  // empty, or one per control point
  std::vector<double> knots;
  int32_t degree = 3;
};

// Splines of a higher degree give no shape: the work of one curve point grows with its square.
inline constexpr int32_t kDxfMaxSplineDegree = 32;

// The number of points one drawing may still produce; taking more raises the reader's ValueError.
struct DxfPointBudget {
  size_t left = kDxfMaxPoints;
  void take(size_t n);
};

// The text without a leading byte-order mark, cut into groups; a line that is not a group code is
// skipped on its own, so that a stray line costs only itself.
std::vector<DxfPair> readDxfPairs(std::string_view text);

// A value as a float (0 when it is not a finite number) and as an integer (a float truncated
// toward zero; 0 when it is neither or lies outside 32 bits).
double dxfNumber(std::string_view value);
int32_t dxfInteger(std::string_view value);

// The reader with its point budget given (tests use small ones); `pairCount` receives the number
// of groups read.
DxfDrawing parseDxfBudget(std::string_view text, size_t maxPoints, size_t* pairCount);

// Vertices with the bulge of the segment each one starts; repeated vertices dropped.
Path bulgePath(const std::vector<Vec2>& points, const std::vector<double>& bulges, bool closed);

// The knot span of t in [degree, ctrl.size() - 1]; it terminates on unsorted knots too.
size_t findKnotSpan(const NurbsCurve& curve, double t);
Vec2 evalNurbs(const NurbsCurve& curve, double t);
// The same in a knot span the caller already knows (any span in [degree, ctrl.size() - 1]).
Vec2 evalNurbsInSpan(const NurbsCurve& curve, double t, size_t span);
// Points within the tolerance of the curve over its whole domain; the budget bounds their number.
Polyline flattenNurbs(const NurbsCurve& curve, double tolerance, DxfPointBudget& budget);
// Cubic Béziers through the fit points, each tangent parallel to the chord of its neighbours.
Path fitPointSpline(const std::vector<Vec2>& points, bool closed);

// The writer's steps: a handle number as upper-case hexadecimal, and whether a path is one whole
// circle (every segment an arc of the same circle, the sweeps adding up to a turn).
std::string dxfHandle(unsigned long long n);
bool circleOfPath(const Path& path, Vec2& centre, double& radius);

}  // namespace mirsel
