// Rasters over the plane: making grids, converting between world and cell coordinates, filling
// regions into a byte grid by scan lines, and the exact Euclidean distance field of a byte grid.
// Cell (cx, cy) stands for its sample point origin + (cx, cy) * cellSize, its lower-left corner.
#pragma once

#include <cstdint>
#include <span>

#include "geometry/types.h"

namespace mirsel {

// Grids with every cell 0. A cols * rows product beyond the 32-bit range raises OverflowError, a
// negative size std::range_error; nothing is allocated then.
ByteGrid newByteGrid(int32_t cols, int32_t rows, double originX, double originY, double cellSize);
FloatGrid newFloatGrid(int32_t cols, int32_t rows, double originX, double originY, double cellSize);

// Continuous cell coordinates of a world point, not rounded.
Vec2 worldToCell(const ByteGrid& grid, double x, double y);
Vec2 worldToCell(const FloatGrid& grid, double x, double y);
// The world point of continuous cell coordinates.
Vec2 cellToWorld(const ByteGrid& grid, double cx, double cy);
Vec2 cellToWorld(const FloatGrid& grid, double cx, double cy);

// The cell indices [lo, hi] along one axis of count cells (cell apart from origin) that a range
// [a, b] touches: floor((a - origin) / cell) to ceil((b - origin) / cell). Clamped to the grid
// before conversion, so a wild coordinate cannot overflow the integer; empty (hi < lo) when nothing
// of it lies on the grid or a bound is NaN.
void cellSpan(double a, double b, double origin, double cell, int32_t count, int32_t& lo, int32_t& hi);
// The same for the cells whose sample points lie within [a, b]: ceil to floor.
void innerCellSpan(double a, double b, double origin, double cell, int32_t count, int32_t& lo, int32_t& hi);

// Sets to value every cell whose sample point lies inside polys, by the even-odd or the non-zero
// rule; the other cells keep what they held. A sample point exactly on an edge counts as inside,
// except on edges met by the half-open rule (a ring's top edge stays outside).
void fillPolygons(const Polygons& polys, ByteGrid& grid, uint8_t value, bool evenOdd);

// The squared distance transform of f[0 .. n): out[q] = min over i of (q - i)^2 + f[i], in cells.
// f and out may be the same sequence. An n beyond either sequence raises IndexError.
void distanceTransform1d(std::span<const double> f, int32_t n, std::span<double> out);

// For every cell equal to value, the distance in world units from its sample point to the nearest
// sample point of a cell not equal to value; 0 for every other cell. With no such cell at all the
// distance is about 1e10 * cellSize.
FloatGrid distanceField(const ByteGrid& grid, uint8_t value);

}  // namespace mirsel
