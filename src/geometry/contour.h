// Closed outlines at one iso level of a scalar field sampled on a regular grid (marching squares).
//
// The field is never stored: a callback gives the value of sample (column, row), which lies at
// (originX + (column + 0.5) * cell, originY + (row + 0.5) * cell), rows running toward +y. The grid
// is padded on every side by a ring of points below the level, so every outline closes, also where
// a shape touches the edge. A value at or above the level is inside; NaN is outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "base/progress.h"
#include "geometry/types.h"

namespace mirsel {

using SampleFn = std::function<double(int32_t column, int32_t row)>;

// One piece of outline inside one cell, with the inside on its right; edgeA and edgeB identify the
// grid edges on which a and b lie (edges of a padded grid W points wide: the edge from (i, j) to
// (i + 1, j) is 2 (W j + i), the one from (i, j) to (i, j + 1) is 2 (W j + i) + 1). Keys are 64-bit
// so that no grid size overflows them.
struct ContourSegment {
  Vec2 a;
  Vec2 b;
  int64_t edgeA = 0;
  int64_t edgeB = 0;
};

// The outlines at `level`. With unite false every ring runs counter-clockwise around inside areas
// and clockwise around holes; with unite true the rings are united under the non-zero rule on the
// 0.1 µm grid (merging pieces that touch). A tolerance above 0 simplifies every ring with
// Douglas-Peucker. progress, when given, is called as progress(row, rows + 1) at cell rows 0, 64,
// 128, ... up to rows; an exception raised by it or by sample ends the call and propagates.
Polygons traceContours(int32_t cols, int32_t rows, const SampleFn& sample, double originX, double originY,
                       double cell, double level, double tolerance, bool unite, const ProgressFn& progress);

// The same outlines of a field held as floats, sample (column, row) at values[column + row * stride]:
// the cells are read a row of bits at a time, and only crossed cells' values are read.
Polygons traceContoursInGrid(int32_t cols, int32_t rows, const float* values, size_t stride, double originX,
                             double originY, double cell, double level, double tolerance, bool unite,
                             const ProgressFn& progress);

}  // namespace mirsel
