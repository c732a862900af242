// Loading a 1,000,000-triangle binary STL, and rasterising it into a mesh component at a 0.1 mm model
// cell. stl_numpy.py loads the same file with numpy for comparison. The file is made on first use
// (a 100 x 200 mm wavy terrain of 500 x 1000 squares) at $MIRSEL_BENCH_STL or /tmp.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "relief/componentmesh.h"
#include "relief/mesh.h"

namespace mirsel {
namespace {

std::string benchStl() {
  const char* env = std::getenv("MIRSEL_BENCH_STL");
  std::string path = env ? env : "/tmp/mirsel-bench-terrain-1m.stl";
  if (access(path.c_str(), R_OK) == 0) return path;
  Mesh m;
  auto z = [](double x, double y) { return 4 + 2 * std::sin(x * 0.11) * std::cos(y * 0.07) + 0.5 * std::sin((x + y) * 0.9); };
  for (int j = 0; j < 1000; ++j)
    for (int i = 0; i < 500; ++i) {
      double x0 = 0.2 * i, y0 = 0.2 * j, x1 = x0 + 0.2, y1 = y0 + 0.2;
      addTriangle(m, {x0, y0, z(x0, y0)}, {x1, y0, z(x1, y0)}, {x1, y1, z(x1, y1)});
      addTriangle(m, {x0, y0, z(x0, y0)}, {x1, y1, z(x1, y1)}, {x0, y1, z(x0, y1)});
    }
  writeBinaryStl(m, path);
  return path;
}

void BM_LoadStl1M(benchmark::State& state) {
  std::string path = benchStl();
  size_t tris = 0;
  for (auto _ : state) {
    MeshPtr m = loadStl(path);
    tris = m->triangles.size();
    benchmark::DoNotOptimize(m->vertices.data());
  }
  state.counters["triangles"] = static_cast<double>(tris);
  state.counters["tri_per_s"] = benchmark::Counter(static_cast<double>(tris) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadStl1M)->Unit(benchmark::kMillisecond);

void BM_RasterizeMeshComponent1M(benchmark::State& state) {
  MeshPtr m = loadStl(benchStl());
  size_t cells = 0;
  for (auto _ : state) {
    MeshPlacement p = rasterizeMeshComponent(*m, 0, 0, 0.1, 1, 0, 0, 0);
    cells = p.heights.size();
    benchmark::DoNotOptimize(p.heights.data());
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["tri_per_s"] =
      benchmark::Counter(static_cast<double>(m->triangles.size()) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RasterizeMeshComponent1M)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirsel
