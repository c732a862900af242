// Running the stock simulation of an operation's earlier toolpaths on the GPU and reading the
// remaining stock back as heights: at once for the synchronous calculation, or a slice per frame
// through the batch preparation.
#include <chrono>
#include <memory>
#include <utility>

#include "actions/stockbefore.h"
#include "base/errors.h"
#include "gpu/gpu.h"
#include "relief/relief.h"
#include "simulation/stocksim.h"

namespace mirsel {

namespace {

int64_t steadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

CalcSeams defaultCalcSeams() {
  CalcSeams s;
  s.monotonicNanos = steadyNanos;
  s.newTimer = [] { return gpuNewTimer(); };
  s.timerBusy = [](const GpuTimer& t) { return gpuTimerBusy(t); };
  s.beginTimer = [](const GpuTimer& t, int32_t tag) { gpuBeginTimer(t, tag); };
  s.endTimer = [](const GpuTimer& t) { gpuEndTimer(t); };
  s.destroyTimer = [](const GpuTimer& t) { gpuDestroyTimer(t); };
  return s;
}

// A simulation that is read back rather than shown: no colour per move, and no snapshots for going
// back, so the first step may cut every move at once.
void configureReadBackSim(StockSim& sim) {
  sim.colourByMove = false;
  sim.noSnapshots = true;
}

// Every stock simulation draws on the GPU. Without a drawing context current on this thread (no
// window yet, or a caller off the frame) the driver's calls would touch a context that is not there
// and end the process; the calculation is refused in words instead. A context reports its renderer;
// a thread without one reads an empty name.
void requireGraphicsContext() {
  if (gpuInfo().renderer.empty())
    throw GpuStartError("The remaining stock cannot be simulated: no graphics context is ready");
}

// The other side ends after the moves loaded so far; the block is turned over there.
void markSideChange(StockSim& sim, bool flipHorizontal) {
  sim.mark = simMoveCount(sim);
  sim.flipHorizontal = flipHorizontal;
}

}  // namespace

CalcSeams& calcSeams() {
  static CalcSeams seams = defaultCalcSeams();
  return seams;
}

void resetCalcSeams() { calcSeams() = defaultCalcSeams(); }

StockSimJobPtr startStockSim(const StockSimRequest& request) {
  if (request.toolpaths.empty()) return nullptr;
  requireGraphicsContext();
  StockSimRef sim = newStockSim(request.origin.x, request.origin.y, request.size.x, request.size.y, request.bottomZ,
                                request.topZ, request.resolution);
  try {
    configureReadBackSim(*sim);
    resetStock(*sim);
    const int32_t n = static_cast<int32_t>(request.toolpaths.size());
    for (int32_t i = 0; i < n; ++i) {
      if (i == request.otherSideCount && request.otherSideCount > 0) markSideChange(*sim, request.flipHorizontal);
      const Toolpath& tp = request.toolpaths[size_t(i)];
      if (!tp) continue;
      Toolpath moved = shiftToolpathZ(tp, request.zShift);
      addToolpathToSim(*sim, *moved, tp->color);
    }
    if (request.otherSideCount > 0 && request.otherSideCount >= n) markSideChange(*sim, request.flipHorizontal);
  } catch (...) {
    releaseSimGpu(*sim);
    throw;
  }
  auto job = std::make_shared<StockSimJob>();
  job->sim = std::move(sim);
  job->timer = calcSeams().newTimer();
  return job;
}

void dropStockSimJob(StockSimJob& job) {
  if (job.sim) releaseSimGpu(*job.sim);
  if (job.timer) calcSeams().destroyTimer(job.timer);
  job.sim.reset();
  job.timer.reset();
}

HeightGridPtr readSimulatedStock(StockSimJob& job) {
  if (!job.sim) return nullptr;
  StockSim& sim = *job.sim;
  HeightGridPtr grid;
  try {
    auto g = std::make_shared<HeightGrid>();
    g->w = sim.cols;
    g->h = sim.rows;
    g->ox = sim.originX;
    g->oy = sim.originY;
    g->cell = sim.cell;
    g->data = readStockHeights(sim);
    grid = std::move(g);
  } catch (...) {
    dropStockSimJob(job);
    throw;
  }
  dropStockSimJob(job);
  return grid;
}

HeightGridPtr simulateStockNow(const StockSimRequest& request) {
  StockSimJobPtr job = startStockSim(request);
  if (!job) return nullptr;
  try {
    stepSim(*job->sim, -1);
  } catch (...) {
    dropStockSimJob(*job);
    throw;
  }
  return readSimulatedStock(*job);
}

}  // namespace mirsel
