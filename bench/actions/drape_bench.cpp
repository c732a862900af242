// Draping a long toolpath over the remaining stock, as a projected operation's post-step does: a
// raster of 1,000,000 half-millimetre cuts over a 2000 x 2000 cell surface of 0.25 mm cells. The
// same drape in numpy and scipy's map_coordinates is timed by drape_scipy.py beside this file;
// both print the sum of the draped Z as a check. The drape writes a new 72 MB move list each time; on
// machines where first touches of fresh pages are dear (virtual machines), they cost more than the
// drape itself: MALLOC_MMAP_THRESHOLD_=1000000000 keeps the freed list for the next round and shows
// the drape alone (run the script with the same setting for a fair comparison).
#include <benchmark/benchmark.h>

#include <cmath>

#include "actions/poststeps.h"
#include "relief/relief.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

constexpr int kCells = 2000;
constexpr double kCell = 0.25;
constexpr int kRows = 1000, kPerRow = 1000;

HeightGridPtr benchSurface() {
  HeightGridPtr g = newHeightGrid(kCells, kCells, 0, 0, kCell, 0);
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i)
      g->data[size_t(j) * kCells + size_t(i)] =
          static_cast<float>(-2 + std::sin(i * 0.01) + std::cos(j * 0.013) + ((i * 7 + j * 3) % 17) * 0.05);
  return g;
}

// Zigzag rows 0.5 mm apart, each of kPerRow cuts of 0.5 mm, 1 mm deep.
std::vector<Move> benchRaster() {
  std::vector<Move> moves;
  moves.reserve(size_t(kRows) * kPerRow);
  for (int r = 0; r < kRows; ++r)
    for (int k = 1; k <= kPerRow; ++k) {
      const double x = (r % 2 == 0 ? k : kPerRow - k) * 0.5;
      moves.push_back(newMove(MoveKind::feed, x, r * 0.5, -1, 1000));
    }
  return moves;
}

void BM_DrapeRaster(benchmark::State& state) {
  const HeightGridPtr grid = benchSurface();
  const std::vector<Move> raster = benchRaster();
  Toolpath tp = newToolpath("Raster", "Pocket", newTool("End Mill 6", ToolKind::endMill, 6));
  tp->homeX = tp->homeY = 0;
  tp->homeZ = -1;
  double sum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tp->moves = raster;
    state.ResumeTiming();
    drapeToolpath(*tp, grid.get(), 0.5);
    benchmark::DoNotOptimize(tp->moves.data());
  }
  for (const Move& m : tp->moves) sum += m.z;
  state.SetItemsProcessed(state.iterations() * int64_t(raster.size()));
  state.counters["zsum"] = sum;
  state.counters["out"] = double(tp->moves.size());
}
BENCHMARK(BM_DrapeRaster)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace mirsel
