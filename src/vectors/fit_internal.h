// The working parts of curve fitting, shared by fit.cpp, the line and arc fitters and the cubic
// fitter: the sampled input, the fitting context with its break tests, and the stretch fitters.
#pragma once

#include <algorithm>
#include <vector>

#include "geometry/types.h"
#include "vectors/fit.h"

namespace mirsel {

// The input after sampling: isVertex is true where a point starts a segment of the input (or ends
// an open input).
struct SampledPath {
  Polyline points;
  std::vector<bool> isVertex;
  bool closed = false;
};

// One fitPath call's view of its points. For a closed input the fitting points repeat point 0 at
// index n, so a closed outline is fitted as the run 0..n.
struct FitContext {
  int n = 0;               // distinct sampled points
  Polyline pts;            // the fitting points
  std::vector<bool> isVertex;  // parallel to pts
  bool closed = false;
  std::vector<int> corners;    // ascending

  bool isBreak(int i) const;
  bool keepJunction(int i) const;
};

// Sampling, smoothing, corners and clean-up of fitPath.
SampledPath samplePath(const Path& path, double spacing, double flattenTol);
void smoothAlongPath(Polyline& points, const std::vector<int>& indices, double sigma, bool closed);
double cornerAngleAt(const Polyline& points, bool closed, int i, double arm);
std::vector<int> detectCorners(const Polyline& points, const std::vector<bool>& isVertex, bool closed,
                               double threshold, double arm);
void removeCollinear(Path& path, double tol, const std::vector<Vec2>& keep);

// Lines and arcs over the stretch a..b of the fitting points, appended to result.
double angleBetween(Vec2 u, Vec2 v);
bool lineFits(const Polyline& pts, int a, int b, double tol);
struct ArcFit {
  bool ok = false;
  double bulge = 0;
};
ArcFit arcFits(const Polyline& pts, int a, int b, double tol);
void fitLineSpan(const Polyline& pts, int a, int b, double tol, Path& result);
void fitArcSpan(const Polyline& pts, int a, int b, double tol, Path& result);

// How far from a the test keeps passing: doubling probes, then bisection.
template <class Test>
int furthestReach(int a, int b, Test test) {
  int good = a + 1, bad = b + 1;
  long long step = 1;
  for (;;) {
    const int j = int(std::min<long long>(a + 1 + step, b));
    if (test(a, j)) {
      good = j;
      bad = b + 1;
    } else if (bad > b) {
      bad = j;
    }
    if (a + 1 + step >= b) break;
    step *= 2;
  }
  int hi = bad > good ? bad : b + 1;
  while (hi - good >= 2) {
    const int mid = good + (hi - good) / 2;
    if (test(a, mid))
      good = mid;
    else
      hi = mid;
  }
  return good;
}

// Cubic Bézier pieces of a curve stretch.
struct FitSegment {
  int first = 0;
  int last = 0;
  Vec2 startTangent;  // leaving p_first into the piece
  Vec2 endTangent;    // leaving p_last back into the piece
  bool isLine = false;
  Vec2 ctrl[4];
};

struct FitAttempt {
  bool ok = false;
  FitSegment segment;
  int split = 0;
};

FitAttempt fitSegment(const FitContext& ctx, int first, int last, Vec2 t1, Vec2 t2, double tol);
void fitCurveSpan(const FitContext& ctx, int a, int b, Vec2 t1, Vec2 t2, double tol,
                  std::vector<FitSegment>& out, int depth);
void mergeSegments(const FitContext& ctx, std::vector<FitSegment>& list, double tol);

}  // namespace mirsel
