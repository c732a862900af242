// A finishing raster of about a million moves (1000 lines of 1000 moves, 0.2 mm apart) with a 3 mm
// ball nose over a 200 mm square stock surface of 2000 x 2000 cells: rest machining against a
// surface roughed to 0.3 above the model on one half and finished on the other, and the reach
// check of a tool that reaches 2 mm below its shank. Beside them, a plain carve of the same moves
// that lowers every cell in the tool's reach at every sample (no block maxima, no radius shrinking,
// no skipped rows): what carving costs without the means the steps use for speed. The counter
// "pieces" is straight pieces per second.
#include <benchmark/benchmark.h>

#include <cmath>

#include "operations/cutsim.h"
#include "operations/reachcheck.h"
#include "operations/restmachining.h"
#include "tools/cutter.h"

namespace mirsel {
namespace {

constexpr int32_t kCells = 2000;
constexpr double kCell = 0.1;

double model(double x, double y) {
  return -2.5 + 2 * std::sin(x / 15) * std::cos(y / 20);
}

HeightGridPtr roughedStock() {
  HeightGridPtr g = newHeightGrid(kCells, kCells, 0, 0, kCell, 0);
  for (int32_t j = 0; j < kCells; ++j)
    for (int32_t i = 0; i < kCells; ++i) {
      double x = (i + 0.5) * kCell, y = (j + 0.5) * kCell;
      g->data[static_cast<size_t>(j) * kCells + static_cast<size_t>(i)] =
          static_cast<float>(model(x, y) + (x < 100 ? 0.3 : -0.01));
    }
  return g;
}

Toolpath finishingRaster() {
  Tool t = newTool("b", ToolKind::ballNose, 3);
  t->fluteLength = 2;
  t->shankDiameter = 3;
  Toolpath tp = newToolpath("finish", "3D Finishing", t);
  tp->safeZ = 5;
  tp->homeZ = 20;
  for (int32_t line = 0; line < 1000; ++line) {
    double y = 0.1 + line * 0.2;
    tp->moves.push_back({MoveKind::rapid, 0.1, y, 5});
    for (int32_t k = 0; k < 1000; ++k) {
      double x = 0.1 + k * 0.2;
      Move m;
      m.kind = MoveKind::feed;
      m.x = x;
      m.y = y;
      m.z = model(x, y);
      tp->moves.push_back(m);
    }
    tp->moves.push_back({MoveKind::rapid, tp->moves.back().x, y, 5});
  }
  return tp;
}

RestStock stockOf(HeightGridPtr surface) {
  RestStock s;
  s.maxX = s.maxY = kCells * kCell;
  s.top = 0;
  s.surface = std::move(surface);
  return s;
}

size_t cuttingPieces(const ToolpathData& tp) {
  size_t n = 0;
  for (const Move& m : tp.moves) n += m.kind != MoveKind::rapid;
  return n;
}

void BM_RestMachining(benchmark::State& state) {
  Toolpath base = finishingRaster();
  RestStock stock = stockOf(roughedStock());
  size_t kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Toolpath tp = std::make_shared<ToolpathData>(*base);
    state.ResumeTiming();
    applyRestMachining(*tp, stock, 1e-4);
    kept = tp->moves.size();
  }
  state.counters["pieces"] = benchmark::Counter(static_cast<double>(cuttingPieces(*base)) * state.iterations(),
                                                benchmark::Counter::kIsRate);
  state.counters["movesKept"] = static_cast<double>(kept);
}

void BM_ReachCheck(benchmark::State& state) {
  Toolpath tp = finishingRaster();
  HeightGridPtr surface = roughedStock();
  Bounds rect{0, 0, kCells * kCell, kCells * kCell};
  int32_t rubs = 0;
  for (auto _ : state) rubs = reachCheck(*tp, surface.get(), 0, rect).hit;
  state.counters["pieces"] = benchmark::Counter(static_cast<double>(cuttingPieces(*tp)) * state.iterations(),
                                                benchmark::Counter::kIsRate);
  state.counters["rubs"] = rubs;
}

// Every sample of every piece lowers every cell within the tool radius.
void plainCarve(HeightGrid& g, const std::vector<double>& profile, double step, const ToolpathData& tp) {
  double r = (static_cast<double>(profile.size()) - 1) * step;
  Vec3 p{tp.homeX, tp.homeY, tp.homeZ};
  for (const Move& m : tp.moves) {
    Vec3 e{m.x, m.y, m.z};
    if (m.kind != MoveKind::rapid) {
      double len = length(e - p);
      int64_t n = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(len / (g.cell / 2))));
      for (int64_t s = 0; s <= n; ++s) {
        Vec3 c = p + (e - p) * (static_cast<double>(s) / static_cast<double>(n));
        int64_t i0 = std::max<int64_t>(0, static_cast<int64_t>(std::ceil((c.x - r - g.ox) / g.cell - 0.5)));
        int64_t i1 = std::min<int64_t>(g.w - 1, static_cast<int64_t>(std::floor((c.x + r - g.ox) / g.cell - 0.5)));
        int64_t j0 = std::max<int64_t>(0, static_cast<int64_t>(std::ceil((c.y - r - g.oy) / g.cell - 0.5)));
        int64_t j1 = std::min<int64_t>(g.h - 1, static_cast<int64_t>(std::floor((c.y + r - g.oy) / g.cell - 0.5)));
        for (int64_t j = j0; j <= j1; ++j)
          for (int64_t i = i0; i <= i1; ++i) {
            double d = std::hypot(g.ox + (i + 0.5) * g.cell - c.x, g.oy + (j + 0.5) * g.cell - c.y);
            auto k = static_cast<size_t>(std::ceil(d / step));
            if (d > r || k >= profile.size()) continue;
            float& v = g.data[static_cast<size_t>(j * g.w + i)];
            double h = c.z + profile[k];
            if (h < v) v = static_cast<float>(h);
          }
      }
    }
    p = e;
  }
}

void BM_PlainCarve(benchmark::State& state) {
  Toolpath tp = finishingRaster();
  HeightGridPtr surface = roughedStock();
  std::vector<double> profile = toolProfileSamples(*tp->tool, 0.005);
  for (auto _ : state) {
    state.PauseTiming();
    HeightGridPtr g = copyHeightGrid(*surface);
    state.ResumeTiming();
    plainCarve(*g, profile, 0.005, *tp);
    benchmark::DoNotOptimize(g->data.data());
  }
  state.counters["pieces"] = benchmark::Counter(static_cast<double>(cuttingPieces(*tp)) * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

// The carving of the same moves through the shared simulation, for the carve on its own.
void BM_CutSimCarve(benchmark::State& state) {
  Toolpath tp = finishingRaster();
  HeightGridPtr surface = roughedStock();
  std::vector<double> profile = toolProfileSamples(*tp->tool, 0.005);
  for (auto _ : state) {
    state.PauseTiming();
    CutSim sim = newCutSim(copyHeightGrid(*surface), profile, 0.005);
    state.ResumeTiming();
    Vec3 p{tp->homeX, tp->homeY, tp->homeZ};
    for (const Move& m : tp->moves) {
      if (m.kind != MoveKind::rapid) carveSegment(sim, p.x, p.y, p.z, m.x, m.y, m.z);
      p = {m.x, m.y, m.z};
    }
    benchmark::DoNotOptimize(sim.surface->data.data());
  }
  state.counters["pieces"] = benchmark::Counter(static_cast<double>(cuttingPieces(*tp)) * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

BENCHMARK(BM_RestMachining)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ReachCheck)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_CutSimCarve)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_PlainCarve)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace mirsel
