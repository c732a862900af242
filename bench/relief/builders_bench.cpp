// The component builders and the Gaussian on a block of 2000 x 2000 cells: a two-rail sweep between
// curved rails (one section, and three blended), an extrusion round a circle, and blurMasked of
// radius 8 with a mask. blur_scipy.py times scipy.ndimage on the same heights (the "checksum"
// counters agree).
#include <benchmark/benchmark.h>

#include <cmath>

#include "geometry/path.h"
#include "relief/filters.h"
#include "relief/sweep.h"

namespace mirsel {
namespace {

constexpr int32_t kCells = 2000;
constexpr double kCell = 0.05;  // 100 mm across

ReliefPtr benchRelief() {
  auto r = std::make_shared<Relief>();
  r->width = r->height = kCells;
  r->cell = kCell;
  return r;
}

Path archSection(double sagitta) {
  Path p = newPath(false);
  moveTo(p, 0, 0);
  arcTo(p, 10, 0, -2 * sagitta / 10);
  return p;
}

void countCells(benchmark::State& state, const Component& c) {
  const int64_t cells = int64_t{c.field->w} * c.field->h;
  state.SetItemsProcessed(state.iterations() * cells);
  state.counters["cells"] = static_cast<double>(cells);
}

void BM_TwoRailSweep(benchmark::State& state) {
  auto r = benchRelief();
  SweepInput in;
  in.rail0 = newPath(false);
  moveTo(in.rail0, 0, 0);
  cubicTo(in.rail0, 30, 10, 70, -10, 100, 0);
  in.rail1 = newPath(false);
  moveTo(in.rail1, 0, 100);
  cubicTo(in.rail1, 30, 90, 70, 110, 100, 100);
  in.sections = {archSection(3)};
  if (state.range(0) == 3) in.sections = {archSection(3), archSection(1), archSection(5)};
  ComponentPtr c;
  for (auto _ : state) {
    c = buildTwoRailSweep(*r, in);
    benchmark::DoNotOptimize(c->field->data.data());
  }
  countCells(state, *c);
}
BENCHMARK(BM_TwoRailSweep)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_ExtrudeCircle(benchmark::State& state) {
  auto r = benchRelief();
  ExtrudeInput in;
  in.drive = circlePath(50, 50, 45);
  in.section = archSection(3);
  ComponentPtr c;
  for (auto _ : state) {
    c = buildExtrude(*r, in);
    benchmark::DoNotOptimize(c->field->data.data());
  }
  countCells(state, *c);
}
BENCHMARK(BM_ExtrudeCircle)->Unit(benchmark::kMillisecond);

// The heights and mask blur_scipy.py makes too.
HeightGrid blurInput(Mask& mask) {
  HeightGrid g;
  g.w = g.h = kCells;
  g.data.resize(static_cast<size_t>(kCells) * kCells);
  mask.resize(g.data.size());
  for (int32_t j = 0; j < kCells; ++j)
    for (int32_t i = 0; i < kCells; ++i) {
      size_t k = static_cast<size_t>(j) * kCells + static_cast<size_t>(i);
      g.data[k] = static_cast<float>(std::sin(i * 0.01) + std::cos(j * 0.013) + ((i * 7 + j * 3) % 17) * 0.05);
      mask[k] = (i * 3 + j * 5) % 7 == 0 ? 0 : 1;
    }
  return g;
}

void BM_BlurMaskedRadius8(benchmark::State& state) {
  Mask mask;
  const HeightGrid input = blurInput(mask);
  HeightGrid g = input;
  for (auto _ : state) {
    state.PauseTiming();
    g.data = input.data;
    state.ResumeTiming();
    blurMasked(g, 8, mask);
    benchmark::DoNotOptimize(g.data.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kCells} * kCells);
  double sum = 0;
  for (size_t k = 0; k < g.data.size(); ++k)
    if (mask[k]) sum += g.data[k];
  state.counters["checksum"] = sum;
}
BENCHMARK(BM_BlurMaskedRadius8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirsel
