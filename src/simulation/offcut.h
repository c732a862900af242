// Taking a freed piece out of a simulated block: the piece of material under a clicked point is
// found by flooding its solid cells, and when it stands apart from the rest its cells are lowered to
// the stock bottom on both surfaces. It reads and writes the whole grid at once: for a click, never
// for every frame. Main thread only, with the graphics context current.
#pragma once
#include <cstdint>
#include <vector>

#include "simulation/stocksim.h"

namespace mirsel {

// An integer cell rectangle, inclusive; empty while a minimum exceeds its maximum.
struct CellBounds {
  int32_t minX = 2147483647, minY = 2147483647;
  int32_t maxX = -1, maxY = -1;
};
CellBounds emptyCellBounds();
void growCellBounds(CellBounds& bounds, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// The solid cells 8-connected to start, in the order they were reached, and whether any solid cell
// of the grid lies outside them. A start outside the grid, or a mask shorter than the grid, gives
// no cells.
struct SolidPiece {
  std::vector<int32_t> cells;
  bool separate = false;
};
SolidPiece floodSolidCells(const std::vector<uint8_t>& mask, int32_t cols, int32_t rows, int32_t start);

enum class OffcutResult : int32_t {
  noMaterial = 0,  // no material within the radius: nothing changed
  lastPiece = 1,   // the piece found is all the material left: nothing changed
  removed = 2,     // the piece was lowered to the stock bottom
};
// Finds the solid cell nearest the point (mm) within radius cells and removes its piece when it is
// separate from the rest.
OffcutResult removeOffcut(StockSim& sim, double x, double y, int32_t radius);

}  // namespace mirsel
