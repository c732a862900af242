// Reduce Height's live preview on one component of 2000 x 2000 cells (0.1 mm cells, a swell with
// ripples and a mask with holes): a frame in which only "New height" moved reruns the bisection on
// the kept smooth base; a frame in which "Keep details up to" moved blurs the base again first.
// bench/panels/reduce_numpy.py times the same bisection (and the blur) with numpy.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "actions/actionsstate.h"
#include "actions/modelcommands.h"
#include "document/document.h"
#include "panels/componentpreviews.h"
#include "relief/relief.h"
#include "state/appcontext.h"

namespace {

using namespace mirsel;

constexpr int32_t kSide = 2000;

struct ReduceBenchModel {
  AppContext app;
  ReduceBenchModel() {
    app.document = makeDocument();
    ActionsState& a = actionsOf(app);
    a.activeRelief = newRelief(200, 200, 0, 0, kSide);
    a.sideReliefs[0] = a.activeRelief;
    Relief& model = *a.activeRelief;
    ComponentPtr c = newComponent(model, "Swell", "shape");
    c->field = newHeightGrid(kSide, kSide, 0, 0, model.cell, 0.0f);
    c->mask.assign(size_t(kSide) * kSide, 1);
    for (int32_t j = 0; j < kSide; ++j)
      for (int32_t i = 0; i < kSide; ++i) {
        const size_t k = size_t(j) * kSide + size_t(i);
        c->field->data[k] = float(6 + 4 * std::sin(i * 0.003) * std::cos(j * 0.002) + 0.4 * std::sin(i * 0.21 + j * 0.13));
        if ((i * 3 + j * 5) % 7 == 0) c->mask[k] = 0;
      }
    c->baseHeight = 1;
    addComponent(model, c, true);
    updateRelief(model);
    a.selectedComponentIds = {c->id};
    a.activeComponentId = c->id;
    ModelFormsState& forms = modelFormsOf(app);
    forms.newHeightPercent = 60;
    forms.keepDetailsUpTo = 2;
    updateReducePreview(app);
  }
};

ReduceBenchModel& benchModel() {
  static ReduceBenchModel model;
  return model;
}

// Moves one setting between two values each iteration, so every frame has a new preview key.
template <typename Move>
void runReducePreview(benchmark::State& state, Move move) {
  ReduceBenchModel& m = benchModel();
  ModelFormsState& forms = modelFormsOf(m.app);
  bool flip = false;
  for (auto _ : state) {
    move(forms, flip);
    flip = !flip;
    updateReducePreview(m.app);
  }
  state.counters["blurs"] = double(componentPreviewsOf(m.app).reduce.baseComputations);
}

void BM_ReducePreviewNewHeight(benchmark::State& state) {
  runReducePreview(state, [](ModelFormsState& f, bool flip) { f.newHeightPercent = flip ? 60 : 61; });
}
BENCHMARK(BM_ReducePreviewNewHeight)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReducePreviewDetailSize(benchmark::State& state) {
  runReducePreview(state, [](ModelFormsState& f, bool flip) { f.keepDetailsUpTo = flip ? 2.0 : 2.1; });
}
BENCHMARK(BM_ReducePreviewDetailSize)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
