// The 3D preview of a 500,000-move job into a 2000 x 2000-cell block, drawn at 1500 x 900 on the
// display's driver (llvmpipe under Xvfb): frames of the preview playing at the default speed and of
// a run to the end (the driver with the 3D view's GPU timer, the stock's top and sides drawn, each
// frame finished as a present would). fps and simulated moves/s are the counters to read, beside the
// bare rate of cutting the same job at once (stepSim(-1)); bench_simulation's plain height-map loop
// runs the same kind of moves (its ball-nose raster) for the peer's moves/s.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "../support/benchgl.h"
#include "frameapp.h"
#include "../support/simmove.h"
#include "gpu/gpu.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "tools/tool.h"
#include "ui/context.h"
#include "views/camera.h"
#include "views/renderer3d.h"
#include "views/simdisplay.h"
#include "views/simdriver.h"
#include "views/view3dresources.h"
#include "views/viewsstate.h"

namespace {

using namespace mirsel;

constexpr int32_t kWidth = 1500, kHeight = 900;
constexpr double kSide = 200, kTop = 20, kBottom = 0;
constexpr int32_t kMoves = 500000;
constexpr int32_t kResolution = 2000;

// A ball-nose raster of 2 mm pieces, lines 0.2 mm apart over the block and over again, at a wavy
// depth: the same moves as the simulation benchmark's raster, five times as many.
std::vector<SimMove> rasterJob() {
  std::vector<SimMove> out;
  out.reserve(kMoves);
  for (int i = 0; out.size() < size_t(kMoves); ++i) {
    const int line = i / 100, k = i % 100;
    const double y = std::fmod(line * 0.2, kSide);
    const double x0 = k * 2.0, x1 = x0 + 2.0;
    const double z0 = 15 + 3 * std::sin(x0 * 0.05) * std::cos(y * 0.04);
    const double z1 = 15 + 3 * std::sin(x1 * 0.05) * std::cos(y * 0.04);
    out.push_back(benchSimMove(x0, y, z0, x1, y, z1));
  }
  return out;
}

struct Preview {
  Renderer3DRef renderer;
  GpuTarget scene;
  AppContext app;
};

Preview& preview() {
  static Preview p = [] {
    ensureBenchGl();
    Preview p;
    p.renderer = newIsoRenderer(kWidth, kHeight, Bounds3{{0, 0, kBottom}, {kSide, kSide, kTop}});
    ensureView3DTargets(kWidth, kHeight, false);  // the 3D view's timers, which the driver reads
    p.scene = gpuNewTarget(kWidth, kHeight, true, 0, TextureFormat::rgba8, false);
    p.app.ui = std::make_shared<UiContext>();
    return p;
  }();
  return p;
}

StockSimRef newJobSim(bool snapshots) {
  StockSimRef sim = newStockSim(0, 0, kSide, kSide, kBottom, kTop, kResolution);
  sim->noSnapshots = !snapshots;
  SimToolRun run;
  run.tool = newTool("ball", ToolKind::ballNose, 6);
  run.moveCount = kMoves;
  sim->moves = rasterJob();
  sim->toolRuns = {run};
  resetStock(*sim);
  return sim;
}

// One frame of the preview: the driver's step with the time since the last frame, then the stock
// drawn and the GPU finished, as the present would wait for it.
void previewFrame(Preview& p, StockSim& sim, PreviewSim& driven, SimTimer& timer, double dt) {
  p.app.ui->dt = dt;
  advanceSimulationWith(p.app, driven, timer);
  gpuBeginTarget(p.scene, clearColor(0.1, 0.1, 0.1, 1, true));
  drawSimSurface(sim, *p.renderer, 0, 1, true, HoleRect{});
  drawSimSides(sim, *p.renderer, 0, 1);
  gpuEndTarget(nullptr);
  gpuFinish();
}

using Clock = std::chrono::steady_clock;
double secondsBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Playing at the default speed for as many frames as the benchmark runs.
void BM_PreviewPlaying(benchmark::State& state) {
  Preview& p = preview();
  StockSimRef sim = newJobSim(true);
  const std::unique_ptr<PreviewSim> driven = previewSimOf(*sim);
  const std::unique_ptr<SimTimer> timer = simTimerOf();
  ViewsState& v = viewsOf(p.app);
  v = ViewsState{};
  v.simSpeed = 40;
  p.app.edit.simPlaying = true;
  Clock::time_point last = Clock::now();
  const int32_t doneBefore = sim->done;
  for (auto _ : state) {
    const Clock::time_point now = Clock::now();
    previewFrame(p, *sim, *driven, *timer, secondsBetween(last, now));
    last = now;
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["moves/s"] = benchmark::Counter(double(sim->done - doneBefore), benchmark::Counter::kIsRate);
  releaseSimGpu(*sim);
}

// A run to the end of the whole job from the start, frame after frame.
void BM_PreviewRunToEnd(benchmark::State& state) {
  Preview& p = preview();
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    StockSimRef sim = newJobSim(true);
    const std::unique_ptr<PreviewSim> driven = previewSimOf(*sim);
    const std::unique_ptr<SimTimer> timer = simTimerOf();
    ViewsState& v = viewsOf(p.app);
    v = ViewsState{};
    beginRunToEnd(p.app, kResolution);
    gpuFinish();
    state.ResumeTiming();
    Clock::time_point last = Clock::now();
    while (p.app.edit.simRunningToEnd) {
      const Clock::time_point now = Clock::now();
      previewFrame(p, *sim, *driven, *timer, secondsBetween(last, now));
      last = now;
      ++frames;
    }
    state.PauseTiming();
    if (sim->done != kMoves) state.SkipWithError("the run stopped before the end");
    releaseSimGpu(*sim);
    state.ResumeTiming();
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["moves/s"] =
      benchmark::Counter(double(kMoves), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["frames"] = double(frames) / double(state.iterations());
}

// The same job cut at once, without frames or snapshots: the bare simulation's rate.
void BM_BareStepSim(benchmark::State& state) {
  preview();
  StockSimRef sim = newJobSim(false);
  for (auto _ : state) {
    state.PauseTiming();
    resetStock(*sim);
    gpuFinish();
    state.ResumeTiming();
    stepSim(*sim, -1);
    gpuFinish();
  }
  state.counters["moves/s"] = benchmark::Counter(double(kMoves), benchmark::Counter::kIsIterationInvariantRate);
  releaseSimGpu(*sim);
}

}  // namespace

// Rates over the wall clock: llvmpipe draws on its own threads.
BENCHMARK(BM_PreviewPlaying)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();
BENCHMARK(BM_PreviewRunToEnd)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BareStepSim)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
