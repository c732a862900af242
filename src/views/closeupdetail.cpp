#include "views/closeupdetail.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "simulation/stocksim.h"

namespace mirsel {
namespace {

// Coarse cell index of x, clamped into int32 so that far bounds cannot overflow.
int64_t cellIndex(double v) { return int64_t(std::clamp(v, -1e15, 1e15)); }

}  // namespace

DetailWindow refineWindow(const Bounds& b, double targetCell, double originX, double originY, double cell,
                          int32_t cols, int32_t rows, int64_t budget) {
  DetailWindow w;
  if (b.minX > b.maxX || b.minY > b.maxY || std::isinf(targetCell) || !(cell > 0)) return w;
  const int64_t i0 = std::max<int64_t>(0, cellIndex(std::floor((b.minX - 1 - originX) / cell)));
  const int64_t j0 = std::max<int64_t>(0, cellIndex(std::floor((b.minY - 1 - originY) / cell)));
  const int64_t i1 = std::min<int64_t>(cols, cellIndex(std::ceil((b.maxX + 1 - originX) / cell)));
  const int64_t j1 = std::min<int64_t>(rows, cellIndex(std::ceil((b.maxY + 1 - originY) / cell)));
  if (i0 >= i1 || j0 >= j1) return w;
  const double halvings = std::floor(std::log2(cell / targetCell) + 1e-9);
  // Levels past 30 cannot fit any budget of int64 cells over a window of at least one cell.
  int32_t level = std::isnan(halvings) ? 1 : int32_t(std::clamp(halvings, 1.0, 30.0));
  const int64_t coarse = (i1 - i0) * (j1 - j0);  // at most 2^62
  for (; level >= 1; --level) {
    // 4^level fine cells per coarse one; a product past the budget only rejects the level.
    const int64_t perCoarse = int64_t{1} << (2 * level);
    if (coarse > budget / perCoarse) continue;
    w.ok = true;
    w.originX = originX + double(i0) * cell;
    w.originY = originY + double(j0) * cell;
    w.cell = cell / double(int64_t{1} << level);
    w.cols = int32_t((i1 - i0) << level);
    w.rows = int32_t((j1 - j0) << level);
    w.i0 = int32_t(i0), w.j0 = int32_t(j0), w.i1 = int32_t(i1), w.j1 = int32_t(j1);
    w.level = level;
    return w;
  }
  return w;
}

bool catchUpSim(StockSim& sim, int32_t target) {
  if (target < sim.done) resetStock(sim);
  if (sim.done >= target) return sim.done == target;
  stepSim(sim, std::min(target - sim.done, kCatchUpMovesPerCall));
  return sim.done == target;
}

}  // namespace mirsel
