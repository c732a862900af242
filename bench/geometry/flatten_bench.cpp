// Flattening of paths made of many arcs and Béziers, at the tolerances the program uses: 0.01 mm
// for toolpaths and lengths, 0.001 mm for fine work, 0.1 mm for previews.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/vec.h"

namespace mirsel {
namespace {

// A closed wavy outline of n segments alternating arcs (both ways) and Béziers around a circle of
// radius 100.
Path wavyPath(int n) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> jitter(-4, 4);
  std::uniform_real_distribution<double> bulge(-1.5, 1.5);
  Path p = newPath(false);
  auto at = [&](int i) {
    double a = 2 * 3.141592653589793 * i / n;
    return Vec2{100 * std::cos(a) + jitter(rng), 100 * std::sin(a) + jitter(rng)};
  };
  Vec2 first = at(0);
  moveTo(p, first.x, first.y);
  for (int i = 1; i <= n; ++i) {
    Vec2 q = i == n ? first : at(i);
    if (i % 2) {
      arcTo(p, q.x, q.y, bulge(rng));
    } else {
      Vec2 s = p.verts.back().p;
      Vec2 c1 = lerp(s, q, 0.3) + Vec2{jitter(rng), jitter(rng)} * 2.0;
      Vec2 c2 = lerp(s, q, 0.7) + Vec2{jitter(rng), jitter(rng)} * 2.0;
      cubicTo(p, c1.x, c1.y, c2.x, c2.y, q.x, q.y);
    }
  }
  closePath(p);
  return p;
}

void BM_FlattenPath(benchmark::State& state) {
  Path p = wavyPath(static_cast<int>(state.range(0)));
  double tol = 1.0 / static_cast<double>(state.range(1));
  size_t points = 0;
  for (auto _ : state) {
    Polyline pl = flattenPath(p, tol);
    points = pl.size();
    benchmark::DoNotOptimize(pl.data());
  }
  state.counters["points"] = static_cast<double>(points);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points));
}
// Second argument: 1 / tolerance.
BENCHMARK(BM_FlattenPath)->Args({1000, 10})->Args({1000, 100})->Args({1000, 1000})->Args({10000, 100});

void BM_FlattenPathTransformed(benchmark::State& state) {
  // Under a non-uniform scale every arc becomes Béziers first.
  Path p = wavyPath(static_cast<int>(state.range(0)));
  Affine2 m = mulAffine(rotation(0.3), scaling(1.5, 0.8));
  for (auto _ : state) {
    Polyline pl = flattenPath(transformPath(p, m), 0.01);
    benchmark::DoNotOptimize(pl.data());
  }
}
BENCHMARK(BM_FlattenPathTransformed)->Arg(1000);

void BM_PathLengthAndBounds(benchmark::State& state) {
  Path p = wavyPath(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(pathLength(p));
    benchmark::DoNotOptimize(pathBounds(p));
  }
}
BENCHMARK(BM_PathLengthAndBounds)->Arg(1000);

}  // namespace
}  // namespace mirsel
