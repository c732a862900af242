// Offcut removal: a flood over the solid cells of the read-back block, and a patch that lowers the
// piece's cells while every other cell keeps the very depth it had.
#include "simulation/offcut.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "simulation/stocksim_internal.h"

namespace mirsel {

namespace {

// One byte per cell: 1 where material stands above the floor (the other side's surface, or the
// stock bottom on a single-sided block).
std::vector<uint8_t> solidMask(const StockSim& sim, const std::vector<float>& depths) {
  const double range = sim.zTop - sim.zBottom;
  const bool withOther = sim.otherHeights && sim.otherHeights->size() >= depths.size();
  std::vector<uint8_t> mask(depths.size());
  for (size_t k = 0; k < depths.size(); ++k) {
    // The heights as readStockHeights gives them, so that solid means what the read-back shows.
    double h = double(float(sim.zBottom + double(depths[k]) * range));
    double floor = withOther ? double((*sim.otherHeights)[k]) : sim.zBottom;
    mask[k] = h > floor + 1e-5 ? 1 : 0;
  }
  return mask;
}

// The clicked cell, in 64 bits so that a far-away click cannot wrap; false when not a number.
bool clickedCell(const StockSim& sim, double x, double y, int64_t& cx, int64_t& cy) {
  double fx = std::floor((x - sim.originX) / sim.cell), fy = std::floor((y - sim.originY) / sim.cell);
  if (!std::isfinite(fx) || !std::isfinite(fy)) return false;
  const double far = 4e9;  // well outside any grid, and still a 64-bit integer with room to spare
  cx = int64_t(std::clamp(fx, -far, far));
  cy = int64_t(std::clamp(fy, -far, far));
  return true;
}

// The solid cell nearest (cx, cy) within the square of radius cells, scanned row by row from the
// lowest row; on equal distance the first found stays. -1 when there is none.
int64_t nearestSolidCell(const std::vector<uint8_t>& mask, int32_t cols, int32_t rows, int64_t cx,
                         int64_t cy, int64_t radius) {
  int64_t y0 = std::max<int64_t>(cy - radius, 0), y1 = std::min<int64_t>(cy + radius, rows - 1);
  int64_t x0 = std::max<int64_t>(cx - radius, 0), x1 = std::min<int64_t>(cx + radius, cols - 1);
  int64_t best = -1, bestD2 = 0;
  for (int64_t row = y0; row <= y1; ++row)
    for (int64_t col = x0; col <= x1; ++col) {
      int64_t k = row * cols + col;
      if (!mask[size_t(k)]) continue;
      int64_t d2 = (col - cx) * (col - cx) + (row - cy) * (row - cy);
      if (best < 0 || d2 < bestD2) best = k, bestD2 = d2;
    }
  return best;
}

CellBounds pieceBounds(const std::vector<int32_t>& cells, int32_t cols) {
  CellBounds b = emptyCellBounds();
  for (int32_t k : cells) growCellBounds(b, k % cols, k / cols, k % cols, k / cols);
  return b;
}

// The depths over the piece's rectangle as they are, with the piece's own cells at the bottom.
std::vector<float> loweredPatch(const std::vector<float>& depths, const std::vector<int32_t>& cells,
                                int32_t cols, const CellBounds& b) {
  const int32_t w = b.maxX - b.minX + 1, h = b.maxY - b.minY + 1;
  std::vector<float> patch(size_t(w) * size_t(h));
  for (int32_t row = 0; row < h; ++row)
    for (int32_t col = 0; col < w; ++col)
      patch[size_t(row) * w + col] = depths[size_t(b.minY + row) * cols + size_t(b.minX + col)];
  for (int32_t k : cells) patch[size_t(k / cols - b.minY) * w + size_t(k % cols - b.minX)] = 0.0f;
  return patch;
}

}  // namespace

CellBounds emptyCellBounds() { return CellBounds{}; }

void growCellBounds(CellBounds& bounds, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  bounds.minX = std::min(bounds.minX, x0);
  bounds.minY = std::min(bounds.minY, y0);
  bounds.maxX = std::max(bounds.maxX, x1);
  bounds.maxY = std::max(bounds.maxY, y1);
}

SolidPiece floodSolidCells(const std::vector<uint8_t>& mask, int32_t cols, int32_t rows, int32_t start) {
  SolidPiece piece;
  if (cols <= 0 || rows <= 0) return piece;
  const size_t total = size_t(cols) * size_t(rows);
  if (mask.size() < total || start < 0 || size_t(start) >= total) return piece;
  std::vector<uint8_t> visited(total, 0);
  visited[size_t(start)] = 1;
  piece.cells.push_back(start);
  for (size_t i = 0; i < piece.cells.size(); ++i) {
    const int32_t row = piece.cells[i] / cols, col = piece.cells[i] % cols;
    for (int32_t r = std::max(row - 1, 0); r <= std::min(row + 1, rows - 1); ++r)
      for (int32_t c = std::max(col - 1, 0); c <= std::min(col + 1, cols - 1); ++c) {
        const size_t k = size_t(r) * size_t(cols) + size_t(c);
        if (!mask[k] || visited[k]) continue;
        visited[k] = 1;
        piece.cells.push_back(int32_t(k));
      }
  }
  for (size_t k = 0; k < total; ++k)
    if (mask[k] && !visited[k]) {
      piece.separate = true;
      break;
    }
  return piece;
}

OffcutResult removeOffcut(StockSim& sim, double x, double y, int32_t radius) {
  if (sim.cols <= 0 || sim.rows <= 0 || !sim.simTarget) return OffcutResult::noMaterial;
  // Phase 1: which cells hold material.
  const std::vector<float> depths = readStockDepths(sim);
  const std::vector<uint8_t> mask = solidMask(sim, depths);
  // Phase 2: the material nearest the click.
  int64_t cx = 0, cy = 0;
  if (!clickedCell(sim, x, y, cx, cy)) return OffcutResult::noMaterial;
  const int64_t start = nearestSolidCell(mask, sim.cols, sim.rows, cx, cy, std::max(radius, 0));
  if (start < 0) return OffcutResult::noMaterial;
  // Phase 3: its piece, and whether it stands apart.
  const SolidPiece piece = floodSolidCells(mask, sim.cols, sim.rows, int32_t(start));
  if (!piece.separate) return OffcutResult::lastPiece;
  // Phase 4: lower the piece on the top surface; the colours stay.
  DrawStateScope keep;
  const CellBounds b = pieceBounds(piece.cells, sim.cols);
  const std::vector<float> patch = loweredPatch(depths, piece.cells, sim.cols, b);
  gpuSetScissorTest(false);
  writeStockDepths(sim, b.minX, b.minY, b.maxX - b.minX + 1, b.maxY - b.minY + 1, patch, {}, false);
  // Phase 5: and on the other side, so that no material is left between the two surfaces.
  if (sim.otherHeights && sim.otherHeights->size() >= depths.size()) {
    auto other = std::make_shared<std::vector<float>>(*sim.otherHeights);
    for (int32_t k : piece.cells) (*other)[size_t(k)] = float(sim.zBottom);
    setOtherSide(sim, std::move(other), sim.otherColours);
  }
  return OffcutResult::removed;
}

}  // namespace mirsel
