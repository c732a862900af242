// The remaining stock of a 500,000-move toolpath simulated into a 2000 x 2000 block on the
// display's driver (llvmpipe under Xvfb): in slices of frames, as the batch preparation runs it
// (frames at 60 per second, each slice sized to half the frame gap, 6 to 40 ms), beside the same
// simulation in one call as the synchronous calculation runs it. Counters: frames, the mean and
// the longest slice in milliseconds of wall time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "actions/batches.h"
#include "actions/stockbefore.h"
#include "gpu/gl_api.h"
#include "gpu/gl_driver.h"
#include "gpu/gpu.h"
#include "platform/x11lib.h"
#include "platform/x11window.h"
#include "../support/benchgl.h"
#include "relief/relief.h"
#include "simulation/stocksim.h"
#include "tools/tool.h"
#include "toolpaths/toolpath.h"

namespace {

using namespace mirsel;
using Clock = std::chrono::steady_clock;

constexpr int32_t kMoves = 500000;


// A 6 mm end mill in a raster of 0.5 mm moves over a 200 x 200 mm block, 2 mm deep.
StockSimRequest request() {
  Toolpath tp = newToolpath("Raster", "Pocket", newTool("End Mill 6", ToolKind::endMill, 6));
  rapidMove(*tp, 5, 5, 5);
  feedMove(*tp, 5, 5, -2, 1000);
  for (int32_t i = 2; i < kMoves; ++i) {
    const int32_t row = (i / 380) % 380, col = i % 380;
    const double x = (row % 2 == 0) ? 5 + col * 0.5 : 195 - col * 0.5;
    feedMove(*tp, x, 5 + row * 0.5, -2, 1000);
  }
  StockSimRequest r;
  r.needed = true;
  r.toolpaths = {tp};
  r.origin = {0, 0};
  r.size = {200, 200};
  r.bottomZ = -20;
  r.topZ = 0;
  r.resolution = 2000;
  return r;
}

const StockSimRequest& sharedRequest() {
  static const StockSimRequest r = request();
  return r;
}

void BM_PreSimulationInSlices(benchmark::State& state) {
  ensureBenchGl();
  const StockSimRequest& r = sharedRequest();
  double frames = 0, sliceMs = 0, longest = 0;
  for (auto _ : state) {
    StockSimJobPtr job = startStockSim(r);
    Clock::time_point frame = Clock::now();
    for (bool done = false; !done;) {
      const Clock::time_point start = Clock::now();
      done = advanceStockSim(*job, 0.5);
      gpuFinish();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      frames += 1;
      sliceMs += ms;
      longest = std::max(longest, ms);
      frame += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(frame);
      frame = std::max(frame, Clock::now());
    }
    benchmark::DoNotOptimize(readSimulatedStock(*job));
  }
  state.counters["frames"] = frames / double(state.iterations());
  state.counters["ms_per_frame"] = sliceMs / std::max(frames, 1.0);
  state.counters["longest_ms"] = longest;
}
BENCHMARK(BM_PreSimulationInSlices)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_SimulateStockNow(benchmark::State& state) {
  ensureBenchGl();
  const StockSimRequest& r = sharedRequest();
  for (auto _ : state) {
    HeightGridPtr g = simulateStockNow(r);
    benchmark::DoNotOptimize(g);
  }
}
BENCHMARK(BM_SimulateStockNow)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
