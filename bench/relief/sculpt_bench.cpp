// One sculpt dab of each brush (10 mm brush on 0.1 mm cells of a 2000 x 2000 relief, the partial
// composite update included; a frame has 16 ms), and the rope builder over a 300 x 200 mm set of
// drives, in cells per second.
#include <benchmark/benchmark.h>

#include <cmath>

#include "geometry/path.h"
#include "relief/ropebuild.h"
#include "relief/sculpt.h"

namespace mirsel {
namespace {

struct SculptScene {
  ReliefPtr relief;
  ComponentPtr c;
};

SculptScene sculptScene() {
  SculptScene s;
  s.relief = std::make_shared<Relief>();
  s.relief->width = s.relief->height = 2000;
  s.relief->cell = 0.1;
  s.relief->legacyZ = true;
  s.c = std::make_shared<Component>();
  s.c->id = 1;
  s.c->field = newHeightGrid(2000, 2000, 0, 0, 0.1, 0.0f);
  for (int32_t j = 0; j < 2000; ++j)
    for (int32_t i = 0; i < 2000; ++i)
      s.c->field->data[static_cast<size_t>(j) * 2000 + i] = static_cast<float>(std::sin(i * 0.01) * std::cos(j * 0.013));
  s.relief->components.push_back(s.c);
  s.relief->components.push_back(std::make_shared<Component>(*s.c));  // a second layer to combine
  updateComposite(*s.relief);
  return s;
}

void BM_SculptDab(benchmark::State& state) {
  SculptScene s = sculptScene();
  SculptParams p;
  initSculptParams(p);
  p.brush = static_cast<SculptBrush>(state.range(0));
  p.keepFootprint = true;
  double x = 50;
  for (auto _ : state) {
    x = x > 150 ? 50 : x + 0.7;
    CellBox b = sculptComponent(*s.relief, s.c, x, 100, p, 0.2, 0.7, 0);
    benchmark::DoNotOptimize(b);
  }
  state.SetLabel(sculptBrushLabel(p.brush));
}
BENCHMARK(BM_SculptDab)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_BuildRope(benchmark::State& state) {
  ReliefPtr r = std::make_shared<Relief>();
  r->width = 3000;
  r->height = 2000;
  r->cell = 0.1;
  // A border loop, two diagonals crossing it and each other, and a wave: 300 x 200 mm.
  std::vector<Path> drives = {pathFromPoints({{10, 10}, {290, 10}, {290, 190}, {10, 190}}, true),
                              pathFromPoints({{0, 0}, {300, 200}}, false), pathFromPoints({{0, 200}, {300, 0}}, false)};
  Path wave;
  for (int i = 0; i <= 300; ++i) {
    PathVertex pv;
    pv.p = {static_cast<double>(i), 100 + 40 * std::sin(i * 0.05)};
    wave.verts.push_back(pv);
  }
  drives.push_back(wave);
  RopeParams p = defaultRopeParams();
  int64_t cells = 0;
  for (auto _ : state) {
    ComponentPtr c = buildRope(*r, drives, p, nullptr, "Rope");
    cells = int64_t{c->field->w} * c->field->h;
    benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations() * cells);
  state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_BuildRope)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirsel
