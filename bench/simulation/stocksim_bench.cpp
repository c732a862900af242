// Cutting 100k-move jobs (a ball-nose raster, V-bit carving, a form tool) into a 2000 x 2000 and a
// 4096 x 4096 simulated stock, every move cut at once (stepSim(-1)): the cut on the processor's
// cores, the block read back from and sent to the display's driver (llvmpipe under Xvfb), the GPU
// finished inside the timing; beside a peer written for this benchmark:
// a plain C++ height-map loop that lowers each cell under the cutter to its outline per move (the
// nearest point of the path, exact for level moves). A hobby 3D finishing job (500k short moves of a
// 6 mm ball over a curved surface, 0.2 mm apart) runs to its end on the 4096 x 4096 grid, as the
// program runs it: snapshots kept, the block grid told. Also a snapshot's and a whole read-back's
// time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "gpu/gl_api.h"
#include "gpu/gl_driver.h"
#include "gpu/gpu.h"
#include "platform/x11lib.h"
#include "platform/x11window.h"
#include "../support/benchgl.h"
#include "../support/simmove.h"
#include "simulation/stocksim.h"
#include "tools/cutter.h"
#include "tools/tool.h"

namespace {

using namespace mirsel;

constexpr double kSide = 200, kTop = 20, kBottom = 0;
constexpr int kMoves = 100000;
// The finishing job: 1000 passes 0.2 mm apart, each of 500 moves of 0.4 mm, back and forth.
constexpr int kFinishMoves = 500000;
constexpr int kFinishPerPass = 500;
constexpr int kFinishKind = 3;

int movesOf(int kind) { return kind == kFinishKind ? kFinishMoves : kMoves; }

double finishSurface(double x, double y) { return 15 + 3 * std::sin(x * 0.05) * std::cos(y * 0.04) + 0.5 * std::sin(x * 0.3 + y * 0.2); }

// 0: a ball-nose raster of 2 mm pieces over the block; 1: V-bit carving, short strokes at varying
// depth; 2: a form tool's raster; 3: the finishing job.
std::vector<SimMove> job(int kind) {
  std::vector<SimMove> out;
  if (kind == kFinishKind) {
    out.reserve(kFinishMoves);
    const double step = kSide / kFinishPerPass;
    for (int i = 0; i < kFinishMoves; ++i) {
      int pass = i / kFinishPerPass, k = i % kFinishPerPass;
      double y = 0.1 + pass * 0.2;
      double x0 = (pass % 2 ? kFinishPerPass - k : k) * step, x1 = x0 + (pass % 2 ? -step : step);
      out.push_back(benchSimMove(x0, y, finishSurface(x0, y), x1, y, finishSurface(x1, y)));
    }
    return out;
  }
  out.reserve(kMoves);
  const int perLine = 100;  // 2 mm pieces across 200 mm
  for (int i = 0; out.size() < size_t(kMoves); ++i) {
    int line = i / perLine, k = i % perLine;
    double y = std::fmod(line * 0.2, kSide);
    double x0 = k * 2.0, x1 = x0 + 2.0;
    if (kind == 1) {
      double z0 = 18 + std::sin(i * 0.37), z1 = 18 + std::sin((i + 1) * 0.37);
      double yy = std::fmod(line * 0.5, kSide);
      out.push_back(benchSimMove(x0, yy + std::sin(i * 0.1), z0, x1, yy + std::sin((i + 1) * 0.1), z1));
    } else {
      double z = 15 + 3 * std::sin(x0 * 0.05) * std::cos(y * 0.04);
      double zz = 15 + 3 * std::sin(x1 * 0.05) * std::cos(y * 0.04);
      out.push_back(benchSimMove(x0, y, z, x1, y, zz));
    }
  }
  return out;
}

Tool jobTool(int kind) {
  if (kind == 0 || kind == kFinishKind) return newTool("ball", ToolKind::ballNose, 6);
  if (kind == 1) {
    Tool t = newTool("vee", ToolKind::vBit, 12);
    t->includedAngle = 60;
    return t;
  }
  Tool t = newTool("form", ToolKind::formTool, 8);
  setFormProfile(*t, {{0, 0}, {1.5, 0.2}, {2.5, 1.2}, {4, 1.5}, {4, 10}});
  return t;
}

double cellsSwept(const std::vector<SimMove>& moves, double reach, double cell) {
  double sum = 0;
  for (const SimMove& m : moves) {
    double len = std::hypot(m.p1[0] - m.p0[0], m.p1[1] - m.p0[1]);
    sum += (len + 2 * reach) * 2 * reach / (cell * cell);
  }
  return sum;
}

void BM_StepSim(benchmark::State& state) {
  ensureBenchGl();
  int kind = int(state.range(0));
  auto res = int32_t(state.range(1));
  StockSimRef sim = newStockSim(0, 0, kSide, kSide, kBottom, kTop, res);
  sim->noSnapshots = true;
  Tool tool = jobTool(kind);
  SimToolRun run;
  run.tool = tool;
  run.moveCount = movesOf(kind);
  sim->moves = job(kind);
  sim->toolRuns = {run};
  for (auto _ : state) {
    state.PauseTiming();
    resetStock(*sim);
    gpuFinish();
    state.ResumeTiming();
    stepSim(*sim, -1);
    gpuFinish();
  }
  double reach = toolRadius(*tool);
  state.counters["moves/s"] = benchmark::Counter(double(movesOf(kind)), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["cells/s"] =
      benchmark::Counter(cellsSwept(sim->moves, reach, sim->cell), benchmark::Counter::kIsIterationInvariantRate);
  releaseSimGpu(*sim);
}

double profileAt(int kind, const ToolData& tool, double d) {
  if (kind == 0 || kind == kFinishKind) {
    double r = 3;
    return r - std::sqrt(std::max(0.0, r * r - d * d));
  }
  return toolHeightAt(tool, d);
}

// The peer: every cell within the cutter's radius of the path lowered to the cutter's outline at
// the nearest point of the move.
void BM_PeerHeightMap(benchmark::State& state) {
  int kind = int(state.range(0));
  auto res = int32_t(state.range(1));
  SimGrid g = simGridFor(kSide, kSide, res);
  std::vector<SimMove> moves = job(kind);
  Tool tool = jobTool(kind);
  double r = toolRadius(*tool);
  // The outline sampled finely once, as a loop of this kind would.
  std::vector<double> table(1025);
  for (size_t i = 0; i < table.size(); ++i) table[i] = profileAt(kind, *tool, r * double(i) / 1024);
  std::vector<float> heights(size_t(g.cols) * g.rows);
  for (auto _ : state) {
    std::fill(heights.begin(), heights.end(), float(kTop));
    for (const SimMove& m : moves) {
      double ax = m.p0[0], ay = m.p0[1], bx = m.p1[0], by = m.p1[1];
      double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
      int c0 = std::max(0, int((std::min(ax, bx) - r) / g.cell)), c1 = std::min(g.cols - 1, int((std::max(ax, bx) + r) / g.cell));
      int r0 = std::max(0, int((std::min(ay, by) - r) / g.cell)), r1 = std::min(g.rows - 1, int((std::max(ay, by) + r) / g.cell));
      for (int row = r0; row <= r1; ++row) {
        double wy = (row + 0.5) * g.cell;
        float* line = &heights[size_t(row) * g.cols];
        for (int col = c0; col <= c1; ++col) {
          double wx = (col + 0.5) * g.cell;
          double t = l2 > 1e-12 ? std::clamp(((wx - ax) * dx + (wy - ay) * dy) / l2, 0.0, 1.0) : 0.0;
          double d = std::hypot(wx - ax - t * dx, wy - ay - t * dy);
          if (d > r) continue;
          double z = m.p0[2] + t * (m.p1[2] - m.p0[2]) + table[size_t(d / r * 1024)];
          if (z < line[col]) line[col] = float(z);
        }
      }
    }
    benchmark::DoNotOptimize(heights.data());
  }
  state.counters["moves/s"] = benchmark::Counter(double(movesOf(kind)), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["cells/s"] =
      benchmark::Counter(cellsSwept(moves, r, g.cell), benchmark::Counter::kIsIterationInvariantRate);
}

// The finishing job to its end as the program runs it: the moves handed over afresh, snapshots
// taken on the way, the block grid told of every changed tile.
void BM_FinishingJobToTheEnd(benchmark::State& state) {
  ensureBenchGl();
  StockSimRef sim = newStockSim(0, 0, kSide, kSide, kBottom, kTop, 4096);
  SimToolRun run;
  run.tool = jobTool(kFinishKind);
  run.moveCount = kFinishMoves;
  const std::vector<SimMove> moves = job(kFinishKind);
  for (auto _ : state) {
    state.PauseTiming();
    clearSimJob(*sim);
    sim->moves = moves;
    sim->toolRuns = {run};
    resetStock(*sim);
    gpuFinish();
    state.ResumeTiming();
    while (!simFinished(*sim)) stepSim(*sim, -1);
    gpuFinish();
  }
  state.counters["moves/s"] = benchmark::Counter(double(kFinishMoves), benchmark::Counter::kIsIterationInvariantRate);
  releaseSimGpu(*sim);
}

void BM_SnapshotAndReadBack(benchmark::State& state) {
  ensureBenchGl();
  auto res = int32_t(state.range(0));
  bool readBack = state.range(1) != 0;
  StockSimRef sim = newStockSim(0, 0, kSide, kSide, kBottom, kTop, res);
  resetStock(*sim);
  SimSnapshot slot;
  slot.colourTex = gpuNewTexture(sim->cols, sim->rows, TextureFormat::rgba8, nullptr, false, true);
  slot.depthTex = gpuNewTexture(sim->cols, sim->rows, TextureFormat::depth32F, nullptr, false, true);
  slot.target = gpuNewTextureTarget(slot.colourTex, slot.depthTex);
  sim->snapshots.push_back(slot);
  sim->snapshotInterval = 1;
  for (auto _ : state) {
    if (readBack) {
      benchmark::DoNotOptimize(readStockHeights(*sim).data());
    } else {
      sim->snapshots[0].moveIndex = -1;
      takeSnapshot(*sim);
      gpuFinish();
    }
  }
  releaseSimGpu(*sim);
}

}  // namespace

// Rates over the wall clock: the cut runs on a thread per core, the GPU's work on other threads
// (llvmpipe) or another device.
BENCHMARK(BM_StepSim)->ArgsProduct({{0, 1, 2}, {2000, 4096}})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PeerHeightMap)->ArgsProduct({{0, 1, 2}, {2000, 4096}})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// The finishing job, cut beside the plain loop on the same grid, and run to its end.
BENCHMARK(BM_StepSim)->Args({kFinishKind, 4096})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PeerHeightMap)->Args({kFinishKind, 4096})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FinishingJobToTheEnd)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SnapshotAndReadBack)->ArgsProduct({{2000, 4096}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
