// A component handle drag on a 4096 x 4096-cell component: one preview of a 17-degree turn and of a
// 1.3 scale at cell steps 1, 2, 4 and 8 (the new field, the recomposed cells, the overlay), beside
// OpenCV's warpAffine and resize (float32, linear) of the same grid; and sculpting dabs of a 10 mm
// brush on a 0.5 mm model grid.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "actions/actionsstate.h"
#include "relief/relief.h"
#include "relief/resample.h"
#include "relief/transform.h"
#include "relief/sculpt.h"
#include "state/appcontext.h"
#include "views/componentdrag.h"
#include "views/modelstate.h"
#include "views/sculpting.h"

namespace mirsel {
namespace {

constexpr int32_t kSide = 4096;

float heightAt(int32_t i, int32_t j) {
  return static_cast<float>(2 + std::sin(i * 0.01) * std::cos(j * 0.013) + 0.001 * ((i * 7 + j * 13) % 97));
}

struct DragScene {
  AppContext app;
  ReliefPtr relief;
  ComponentPtr c;
  std::vector<int32_t> selected;
  DragScene() {
    // A 2.5 mm margin of cells around the component on a 0.5 mm grid, room for the 1.3 scale.
    relief = newRelief(kSide * 0.5 * 1.5, kSide * 0.5 * 1.5, 0, 0, static_cast<int32_t>(kSide * 1.5));
    c = newComponent(*relief, "c", "bench");
    c->field = newHeightGrid(kSide, kSide, 0, 0, relief->cell, 0);
    for (int32_t j = 0; j < kSide; ++j)
      for (int32_t i = 0; i < kSide; ++i) c->field->data[static_cast<size_t>(j) * kSide + i] = heightAt(i, j);
    c->cellX = c->cellY = kSide / 8;
    addComponent(*relief, c, false);
    updateRelief(*relief);
    selected = {c->id};
    actionsOf(app).activeRelief = relief;
    actionsOf(app).selectedComponentIds = selected;
  }
};

void previewAtStep(benchmark::State& state, bool rotate) {
  DragScene scene;
  int32_t step = static_cast<int32_t>(state.range(0));
  beginComponentDrag(scene.app, rotate ? 10 : 7, 0, 0, false, false);
  ComponentDrag& d = modelViewOf(scene.app).componentDrag;
  // The component has no source link to re-render from, so every step resamples its field.
  for (ComponentDragItem& item : d.items) item.source = nullptr;
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    if (rotate) d.angle = flip ? 17 : 17.000001;
    else d.sx = d.sy = flip ? 1.3 : 1.300001;
    d.previewStep = step;
    d.previewMs = 10;  // between the thresholds: the step stays
    applyComponentDrag(scene.app, false);
    benchmark::DoNotOptimize(scene.relief->composite->data.data());
  }
  state.SetLabel("step " + std::to_string(step));
}

void BM_PreviewRotate17(benchmark::State& state) { previewAtStep(state, true); }
void BM_PreviewScale13(benchmark::State& state) { previewAtStep(state, false); }
BENCHMARK(BM_PreviewRotate17)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewScale13)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// The resampling alone, the part of a preview that the step thins out.
void BM_RotateGrid17(benchmark::State& state) {
  DragScene scene;
  int32_t step = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    RotatedGrid r = rotateGrid(*scene.c->field, scene.c->mask, 0, 0, 17, step);
    benchmark::DoNotOptimize(r.grid.data.data());
  }
}
void BM_ResizeGrid13(benchmark::State& state) {
  DragScene scene;
  int32_t step = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    MaskedGrid g = resizeGrid(*scene.c->field, scene.c->mask, 1.3, 1.3, step);
    benchmark::DoNotOptimize(g.grid.data.data());
  }
}
BENCHMARK(BM_RotateGrid17)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeGrid13)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

cv::Mat benchGrid() {
  cv::Mat m(kSide, kSide, CV_32F);
  for (int32_t j = 0; j < kSide; ++j)
    for (int32_t i = 0; i < kSide; ++i) m.at<float>(j, i) = heightAt(i, j);
  return m;
}

void BM_OpenCvWarpAffine17(benchmark::State& state) {
  cv::setNumThreads(1);
  cv::Mat src = benchGrid(), dst;
  // The turned grid's bounding size, as the preview's field.
  double a = 17 * M_PI / 180;
  int side = static_cast<int>(std::ceil(kSide * (std::cos(a) + std::sin(a))));
  cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(kSide / 2.0f, kSide / 2.0f), 17, 1.0);
  m.at<double>(0, 2) += (side - kSide) / 2.0;
  m.at<double>(1, 2) += (side - kSide) / 2.0;
  for (auto _ : state) {
    cv::warpAffine(src, dst, m, cv::Size(side, side), cv::INTER_LINEAR);
    benchmark::DoNotOptimize(dst.data);
  }
}
BENCHMARK(BM_OpenCvWarpAffine17)->Unit(benchmark::kMillisecond);

void BM_OpenCvResize13(benchmark::State& state) {
  cv::setNumThreads(1);
  cv::Mat src = benchGrid(), dst;
  for (auto _ : state) {
    cv::resize(src, dst, cv::Size(), 1.3, 1.3, cv::INTER_LINEAR);
    benchmark::DoNotOptimize(dst.data);
  }
}
BENCHMARK(BM_OpenCvResize13)->Unit(benchmark::kMillisecond);

void BM_SculptDab10mm(benchmark::State& state) {
  AppContext app;
  ReliefPtr relief = newRelief(200, 200, 0, 0, 400);
  ComponentPtr c = newComponent(*relief, "c", "bench");
  c->field = newHeightGrid(400, 400, 0, 0, relief->cell, 0);
  for (int32_t j = 0; j < 400; ++j)
    for (int32_t i = 0; i < 400; ++i) c->field->data[static_cast<size_t>(j) * 400 + i] = heightAt(i * 10, j * 10);
  addComponent(*relief, c, false);
  updateRelief(*relief);
  std::vector<int32_t> selected{c->id};
  actionsOf(app).activeRelief = relief;
  actionsOf(app).selectedComponentIds = selected;
  ModelViewState& mv = modelViewOf(app);
  mv.sculpt.brush = static_cast<SculptBrush>(state.range(0));
  mv.sculpt.diameter = 10;
  double x = 50;
  for (auto _ : state) {
    x = x > 150 ? 50 : x + 2;
    sculptDab(app, c, x, 100, 2, 0);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(sculptBrushLabel(mv.sculpt.brush));
}
BENCHMARK(BM_SculptDab10mm)
    ->Arg(int(SculptBrush::smooth))
    ->Arg(int(SculptBrush::deposit))
    ->Arg(int(SculptBrush::smudge));

}  // namespace
}  // namespace mirsel
