// Curve fitting of a traced outline of about 40,000 points, for each kind of fit and three
// tolerances, beside Douglas-Peucker simplification of the same points as the speed floor; and
// the crossing search between two paths of 2,000 segments.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "geometry/contour.h"
#include "geometry/path.h"
#include "geometry/simplify.h"
#include "vectors/crossings.h"
#include "vectors/fit.h"

namespace mirsel {
namespace {

// A wavy blob traced at 0.01 mm cells, as the bitmap tracer hands outlines to fitting.
const Polyline& tracedOutline() {
  static const Polyline outline = [] {
    const double cell = 0.01;
    const int32_t size = 9000;
    SampleFn blob = [&](int32_t c, int32_t r) {
      const double x = (c + 0.5) * cell - 45, y = (r + 0.5) * cell - 45;
      const double a = std::atan2(y, x);
      return 38 + 4 * std::sin(7 * a) + 1.5 * std::sin(23 * a) - std::hypot(x, y);
    };
    const Polygons rings = traceContours(size, size, blob, 0, 0, cell, 0, 0, false, nullptr);
    Polyline best;
    for (const Polyline& r : rings) {
      if (r.size() > best.size()) best = r;
    }
    return best;
  }();
  return outline;
}

void BM_FitPath(benchmark::State& state) {
  const Polyline& pts = tracedOutline();
  const Path input = pathFromPoints(pts, true);
  FitSettings s = defaultFitSettings();
  s.fit = FitKind(state.range(0));
  s.tolerance = double(state.range(1)) / 100;
  int segments = 0;
  for (auto _ : state) {
    const Path out = fitPath(input, s);
    segments = segmentCount(out);
    benchmark::DoNotOptimize(out.verts.data());
  }
  state.SetLabel(fitKindText(s.fit));
  state.counters["points"] = double(pts.size());
  state.counters["segments"] = segments;
  state.counters["points/s"] = benchmark::Counter(double(pts.size()), benchmark::Counter::kIsIterationInvariantRate);
}
// Arguments: the kind (0 curves, 1 arcs, 2 lines), the tolerance in hundredths of a millimetre.
BENCHMARK(BM_FitPath)
    ->ArgsProduct({{0, 1, 2}, {1, 10, 50}})
    ->Unit(benchmark::kMillisecond);

void BM_SimplifyPolyline(benchmark::State& state) {
  const Polyline& pts = tracedOutline();
  const double tol = double(state.range(0)) / 100;
  size_t kept = 0;
  for (auto _ : state) {
    const Polyline out = simplifyPolyline(pts, tol);
    kept = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["points"] = double(pts.size());
  state.counters["segments"] = double(kept - 1);
  state.counters["points/s"] = benchmark::Counter(double(pts.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SimplifyPolyline)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// Two wavy closed paths of 2,000 segments each (lines, arcs and Béziers in turn) that cross
// each other about 40 times.
Path wavyRing(double radius, double waves, double phase) {
  Path p = newPath(false);
  const int n = 2000;
  auto at = [&](int k) {
    const double a = 2 * std::numbers::pi * k / n;
    const double r = radius + 3 * std::sin(waves * a + phase);
    return Vec2{r * std::cos(a), r * std::sin(a)};
  };
  moveTo(p, at(0).x, at(0).y);
  for (int k = 1; k <= n; ++k) {
    const Vec2 q = at(k % n);
    if (k % 3 == 0) {
      arcTo(p, q.x, q.y, 0.01);
    } else if (k % 3 == 1) {
      const Vec2 a = at(k - 1);
      cubicTo(p, a.x + (q.x - a.x) / 3, a.y + (q.y - a.y) / 3 + 0.01, a.x + 2 * (q.x - a.x) / 3,
              a.y + 2 * (q.y - a.y) / 3 - 0.01, q.x, q.y);
    } else {
      lineTo(p, q.x, q.y);
    }
  }
  closePath(p);
  return p;
}

void BM_CutParameters(benchmark::State& state) {
  const Path a = wavyRing(50, 20, 0), b = wavyRing(51, 17, 1);
  const bool self = state.range(0) != 0;
  size_t cuts = 0;
  for (auto _ : state) {
    const std::vector<double> c = cutParameters(a, {b}, self);
    cuts = c.size();
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["cuts"] = double(cuts);
}
BENCHMARK(BM_CutParameters)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirsel
