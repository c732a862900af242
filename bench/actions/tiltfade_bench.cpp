// One drag frame of the Tilt and Fade preview: applyTiltFade of four overlapping 1200 x 1200 cell
// components on a 2000 x 2000 cell model, recomputed from their original fields with the end point
// moved a little each frame. tiltfade_numpy.py beside this file times the same fade and tilt in
// numpy; both print the sum of the new heights as a check.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/tiltfade.h"
#include "state/appcontext.h"

namespace mirsel {
namespace {

constexpr int kLattice = 2000;
constexpr int kSide = 1200;
constexpr int kOffset = 800;

// The dome every component carries: 5 mm at its middle, a ripple on top.
HeightGridPtr domeField(double cell) {
  HeightGridPtr g = newHeightGrid(kSide, kSide, 0, 0, cell, 0);
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i) {
      const double u = (i + 0.5) / kSide - 0.5, v = (j + 0.5) / kSide - 0.5;
      g->data[size_t(j) * kSide + size_t(i)] =
          static_cast<float>(5 * std::max(0.1, 1 - 2 * (u * u + v * v)) + 0.2 * std::sin(i * 0.05) * std::cos(j * 0.07));
    }
  return g;
}

struct Scene {
  AppContext app;
  std::vector<int32_t> ids;
};

void buildScene(Scene& s, TiltFadeMode mode) {
  s.app.document = makeDocument();
  ActionsState& a = actionsOf(s.app);
  a.activeRelief = newRelief(500, 500, 0, 0, kLattice);
  Relief& r = *a.activeRelief;
  TiltFadeState& st = tiltFadeOf(s.app);
  for (int k = 0; k < 4; ++k) {
    ComponentPtr c = newComponent(r, "Dome", "shape");
    c->field = domeField(r.cell);
    c->cellX = (k % 2) * kOffset;
    c->cellY = (k / 2) * kOffset;
    addComponent(r, c, true);
    s.ids.push_back(c->id);
    st.tiltFadeOriginals.push_back({c->field, 0});
  }
  updateRelief(r);
  st.tiltFadeIds = s.ids;
  st.tiltFadeTops = componentTops(s.app, s.ids);
  st.tiltFadeMode = mode;
  st.tiltFadeAmount = 60;
  st.smoothBlend = true;
  st.startX = 250;
  st.startY = 250;
  st.endX = 250;
}

double heightSum(Scene& s) {
  double sum = 0;
  for (int32_t id : s.ids)
    for (float v : findComponent(*actionsOf(s.app).activeRelief, id)->field->data) sum += v;
  return sum;
}

void runFrames(benchmark::State& state, TiltFadeMode mode) {
  Scene s;
  buildScene(s, mode);
  TiltFadeState& st = tiltFadeOf(s.app);
  int frame = 0;
  for (auto _ : state) {
    st.endY = -10 - 0.1 * (frame++ % 10);  // the drag moves the end point a little every frame
    std::vector<HeightGridPtr> fields = applyTiltFade(s.app, s.ids);
    benchmark::DoNotOptimize(fields.data());
  }
  st.endY = -10;
  applyTiltFade(s.app, s.ids);
  state.counters["hsum"] = heightSum(s);
  state.counters["ms_per_frame"] =
      benchmark::Counter(double(state.iterations()) / 1000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FadeDragFrame(benchmark::State& state) { runFrames(state, TiltFadeMode::fade); }
void BM_TiltDragFrame(benchmark::State& state) { runFrames(state, TiltFadeMode::tilt); }

BENCHMARK(BM_FadeDragFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TiltDragFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace mirsel
