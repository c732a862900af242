// The composite rebuild of a busy model (20 overlapping masked components of every mode on a
// 2000 x 2000 lattice), which a drag runs every frame, and the rendering of a 2000 x 2000 source
// turned 30 degrees and scaled by 0.5. composite_numpy.py times the same composite in numpy on the
// same data (the "checksum" counters agree).
#include <benchmark/benchmark.h>

#include <cmath>

#include "relief/relief.h"
#include "geometry/path.h"
#include "relief/resample.h"
#include "relief/shape.h"
#include "relief/snapshot.h"
#include "relief/transform.h"

namespace mirsel {
namespace {

// Component k of the model; composite_numpy.py builds the same fields.
ComponentPtr benchComponent(int32_t k) {
  auto c = std::make_shared<Component>();
  c->id = k + 1;
  c->mode = static_cast<CombineMode>(k % 5);
  int32_t w = 700 + 13 * k, h = 600 + 11 * k;
  c->cellX = 50 + 61 * k;
  c->cellY = 40 + 53 * k;
  c->field = newHeightGrid(w, h, c->cellX, c->cellY, 1, 0.0f);
  c->mask.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i) {
      size_t at = static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i);
      c->field->data[at] = static_cast<float>((std::sin(i * 0.01 * (k + 1)) + std::cos(j * 0.013)) * 0.5 + 1 + k * 0.01);
      c->mask[at] = static_cast<uint8_t>((i * 7 + j * 3 + k) % 256);
    }
  return c;
}

void BM_UpdateComposite(benchmark::State& state) {
  auto r = std::make_shared<Relief>();
  r->width = r->height = 2000;
  r->cell = 1;
  for (int32_t k = 0; k < 20; ++k) r->components.push_back(benchComponent(k));
  for (auto _ : state) {
    r->dirty = true;
    updateRelief(*r);
    benchmark::DoNotOptimize(r->composite->data.data());
  }
  double sum = 0;
  for (float v : r->composite->data) sum += v;
  state.counters["checksum"] = sum;
}
BENCHMARK(BM_UpdateComposite)->Unit(benchmark::kMillisecond);

void BM_ResampleSourceTurned(benchmark::State& state) {
  GridSource s;
  s.grid.w = s.grid.h = 2000;
  s.grid.data.resize(2000 * 2000);
  s.mask.assign(2000 * 2000, 255);
  for (int32_t j = 0; j < 2000; ++j)
    for (int32_t i = 0; i < 2000; ++i)
      s.grid.data[static_cast<size_t>(j) * 2000 + static_cast<size_t>(i)] =
          static_cast<float>(std::sin(i * 0.02) * std::cos(j * 0.017) * 5 + 5);
  s.cx = s.cy = 1000;
  const double a = 30 * M_PI / 180, sc = 0.5, cell = 1;
  const double m[4] = {sc * cell * std::cos(a), -sc * cell * std::sin(a), sc * cell * std::sin(a), sc * cell * std::cos(a)};
  size_t cells = 0;
  for (auto _ : state) {
    SourceRaster r = resampleSource(s, m, 1000, 1000, cell, 1, 0);
    cells = r.data.size();
    benchmark::DoNotOptimize(r.data.data());
  }
  state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_ResampleSourceTurned)->Unit(benchmark::kMillisecond);

// 20 components (a few turned through their sources) on a 2000 x 1500 relief at 1 mm, rasterised at
// half the relief cell onto 4000 x 3000 cells, as a 3D toolpath asks for.
void BM_RasterizeSnapshots(benchmark::State& state) {
  auto r = std::make_shared<Relief>();
  r->width = 2000;
  r->height = 1500;
  r->cell = 1;
  for (int32_t k = 0; k < 20; ++k) {
    ComponentPtr c = benchComponent(k);
    c->cellY = 30 + 40 * k;
    if (k % 4 == 1) rotateComponent(*c, 25 + k);
    r->components.push_back(c);
  }
  updateRelief(*r);
  std::vector<ComponentSnapshot> snaps = snapshotComponents(*r, Bounds{-1e9, -1e9, 1e9, 1e9}, {});
  for (auto _ : state) {
    HeightGrid g = rasterizeSnapshotHeights(snaps, 0, 0, 0.5, 4000, 3000);
    benchmark::DoNotOptimize(g.data.data());
  }
}
BENCHMARK(BM_RasterizeSnapshots)->Unit(benchmark::kMillisecond);

// 300 glyph-like outlines (an "o" with its counter and a stem, in 15 lines of 20) at 0.1 mm cells.
void BM_BuildShapeText(benchmark::State& state) {
  std::vector<Path> paths;
  for (int32_t row = 0; row < 15; ++row)
    for (int32_t col = 0; col < 20; ++col) {
      double x = col * 6.0, y = row * 8.0;
      paths.push_back(ellipsePath(x + 2.2, y + 2.5, 2.2, 2.5));
      paths.push_back(ellipsePath(x + 2.2, y + 2.5, 1.3, 1.6));
      paths.push_back(rectPath(x + 3.9, y, 0.6, 6.5));
    }
  auto r = std::make_shared<Relief>();
  r->width = 1200;
  r->height = 1200;
  r->cell = 0.1;
  ShapeParams p;
  p.profile = ShapeProfile::round;
  for (auto _ : state) {
    ComponentPtr c = buildShapeComponent(*r, paths, p, "Shape");
    benchmark::DoNotOptimize(c->field->data.data());
  }
}
BENCHMARK(BM_BuildShapeText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirsel
