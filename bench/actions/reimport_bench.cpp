// Re-importing a 3D model, as the Import 3D Model form does whenever a placement setting changes: a
// 1,000,000-triangle binary STL through the calculation worker, once with the file unchanged (the
// worker's mesh cache answers) and once touched before each import (the file is parsed again). The
// parse alone is timed too, beside stl_load.py, which times python3-stl (numpy-stl) loading the
// same file. The file is written to $TMPDIR (or /tmp) on first use.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "actions/calcworker.h"
#include "relief/mesh.h"

namespace mirsel {
namespace {

// A wavy surface of 500 x 1000 quads (two triangles each), 100 x 50 mm.
const std::string& benchStl() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/mirsel-bench-1m.stl";
    Mesh m;
    const int nx = 1000, ny = 500;
    auto at = [](int i, int j) {
      const double x = i * 0.1, y = j * 0.1;
      return Vec3{x, y, 2 + std::sin(x * 0.3) * std::cos(y * 0.2)};
    };
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        addTriangle(m, at(i, j), at(i + 1, j), at(i + 1, j + 1));
        addTriangle(m, at(i, j), at(i + 1, j + 1), at(i, j + 1));
      }
    writeBinaryStl(m, p);
    return p;
  }();
  return path;
}

ModelImportRequest benchRequest() {
  ModelImportRequest r;
  r.path = benchStl();
  r.fitWidth = 100;
  r.reliefCell = 0.25;
  r.centre = {150, 100};
  r.slice = 0;
  r.stockRect = Bounds{0, 0, 300, 200};
  return r;
}

void importOnce(const ModelImportRequest& r) {
  postModelRequest(r);
  CalcWorkerState& w = calcWorkerState();
  while (!w.modelDone.load()) std::this_thread::sleep_for(std::chrono::microseconds(50));
  if (!takeModelResult().error.empty()) std::abort();
}

void BM_LoadStl1M(benchmark::State& state) {
  const std::string& path = benchStl();
  for (auto _ : state) benchmark::DoNotOptimize(loadMesh(path));
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_LoadStl1M)->Unit(benchmark::kMillisecond);

void BM_ReimportCacheHit(benchmark::State& state) {
  const ModelImportRequest r = benchRequest();
  importOnce(r);
  for (auto _ : state) importOnce(r);
  state.counters["reads"] = calcWorkerState().meshFilesRead.load();
  stopCalcWorker();
}
BENCHMARK(BM_ReimportCacheHit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReimportCacheMiss(benchmark::State& state) {
  const ModelImportRequest r = benchRequest();
  int64_t stamp = 1000000000;
  for (auto _ : state) {
    struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ++stamp;
    utimensat(AT_FDCWD, r.path.c_str(), times, 0);
    importOnce(r);
  }
  state.counters["reads"] = calcWorkerState().meshFilesRead.load();
  stopCalcWorker();
}
BENCHMARK(BM_ReimportCacheMiss)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace mirsel
