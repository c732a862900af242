// Delaunay triangulation at the size centre lines feed it: about 15,000 boundary samples shifted by
// a tiny jitter, and for comparison the same number of points scattered uniformly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "geometry/delaunay.h"

namespace mirsel {
namespace {

// A grid of points 0.2 apart, each moved by at most 2e-6: almost every quadruple is nearly
// co-circular, the hardest case for the in-circle filter.
std::vector<Vec2> jitteredGrid(int n) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> j(-2e-6, 2e-6);
  const int cols = static_cast<int>(std::sqrt(n * 1.5));
  std::vector<Vec2> pts;
  for (int k = 0; k < n; ++k) pts.push_back({(k % cols) * 0.2 + j(rng), (k / cols) * 0.2 + j(rng)});
  return pts;
}

// Samples 0.1 apart along the outlines of 40 wavy rings, jittered as centre lines do.
std::vector<Vec2> jitteredOutlines(int n) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> j(-1e-6, 1e-6);
  std::vector<Vec2> pts;
  const int per = n / 40;
  for (int r = 0; r < 40; ++r) {
    const double cx = (r % 8) * 30.0, cy = (r / 8) * 30.0;
    for (int k = 0; k < per; ++k) {
      const double a = 2 * 3.141592653589793 * k / per;
      const double rad = 10 + 2 * std::sin(7 * a);
      pts.push_back({cx + rad * std::cos(a) + j(rng), cy + rad * std::sin(a) + j(rng)});
    }
  }
  return pts;
}

std::vector<Vec2> uniform(int n) {
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> u(0, 100);
  std::vector<Vec2> pts;
  for (int k = 0; k < n; ++k) pts.push_back({u(rng), u(rng)});
  return pts;
}

void run(benchmark::State& state, const std::vector<Vec2>& pts) {
  int32_t tris = 0;
  for (auto _ : state) {
    Triangulation t = triangulate(pts);
    tris = triangleCount(t);
    benchmark::DoNotOptimize(t.triangles.data());
  }
  state.counters["triangles"] = tris;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
}

void BM_TriangulateJitteredGrid(benchmark::State& state) {
  run(state, jitteredGrid(static_cast<int>(state.range(0))));
}
void BM_TriangulateJitteredOutlines(benchmark::State& state) {
  run(state, jitteredOutlines(static_cast<int>(state.range(0))));
}
void BM_TriangulateUniform(benchmark::State& state) {
  run(state, uniform(static_cast<int>(state.range(0))));
}

BENCHMARK(BM_TriangulateJitteredGrid)->Arg(15000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangulateJitteredOutlines)->Arg(15000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangulateUniform)->Arg(15000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirsel
