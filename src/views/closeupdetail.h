// Finer pictures for the 3D view where components carry detail finer than the model grid: the
// window of coarse cells to refine and how many halvings of the cell fit a budget of cells, and
// bringing a local stock simulation up to the main one's move a bounded slice at a time.
#pragma once
#include <cstdint>

#include "geometry/types.h"

namespace mirsel {

struct StockSim;

inline constexpr int64_t kDetailCellBudget = 4000000;
inline constexpr int32_t kCatchUpMovesPerCall = 4000;

struct DetailWindow {
  bool ok = false;
  double originX = 0, originY = 0;  // lower-left corner
  double cell = 0;                  // the coarse cell / 2^level
  int32_t cols = 0, rows = 0;       // fine cells
  int32_t i0 = 0, j0 = 0, i1 = 0, j1 = 0;  // coarse cells, i0 <= i < i1
  int32_t level = 0;
};

// The coarse cells of the grid (origin, cell, cols x rows) under the bounds with a millimetre of
// margin, refined by the most halvings (at least one) towards targetCell whose fine cells stay
// within the budget; not ok when none fits.
DetailWindow refineWindow(const Bounds& bounds, double targetCell, double originX, double originY, double cell,
                          int32_t cols, int32_t rows, int64_t budget);

// Steps the simulation towards target moves, at most kCatchUpMovesPerCall a call, starting again
// from the uncut block when it is past the target; true when it has done exactly target.
bool catchUpSim(StockSim& sim, int32_t target);

}  // namespace mirsel
