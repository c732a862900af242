// Orientation and in-circle tests whose sign is exact for any finite float64 input.
//
// A cheap floating-point evaluation is accepted when it clears a forward error bound; otherwise the
// determinant is evaluated exactly with floating-point expansions (a sum of non-overlapping float64
// components). The returned magnitude only approximates the determinant; the sign is always right.
#pragma once

#include <vector>

namespace mirsel {

// Non-overlapping components ordered by increasing magnitude whose exact sum is the value. Never
// empty: zero is [0.0]. The last component is the largest and carries the sign of the whole.
using Expansion = std::vector<double>;

// (ax - cx)(by - cy) - (ay - cy)(bx - cx): positive when a, b, c run counter-clockwise (y up),
// negative when clockwise, zero when collinear. NaN input gives NaN.
double orient2d(double ax, double ay, double bx, double by, double cx, double cy);

// Positive when d lies inside the circle through a, b, c taken counter-clockwise, negative outside,
// zero on it; the signs reverse for clockwise a, b, c.
double incircle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);

// Exact arithmetic on expansions. Every result is a new expansion with zero components dropped,
// except twoDiff, which keeps a zero error term: {error term, rounded a - b}.
Expansion twoDiff(double a, double b);
Expansion expansionSum(const Expansion& e, const Expansion& f);
Expansion scaleExpansion(const Expansion& e, double b);
Expansion expansionProduct(const Expansion& e, const Expansion& f);
Expansion negateExpansion(const Expansion& e);
Expansion expansionDiff(const Expansion& e, const Expansion& f);

}  // namespace mirsel
