// Changing a height surface's textures from the CPU: a whole height grid, a rectangle of heights
// changed by a brush, a whole colour grid, a rectangle of colours, one colour for every cell. Every
// upload that changes heights keeps the surface's raw height range and marks the changed cells, so
// that the next frame's level of detail sees the new shape. Too short a source is no error: the
// upload does not happen (whole grids) or stops at the last row the source holds (rectangles).
#pragma once
#include <cstdint>

#include "simulation/heightsurface.h"

namespace mirsel {

void setSurfaceHeights(HeightSurface& s, int64_t count, const float* heights);
void setSurfaceHeightsRegion(HeightSurface& s, int32_t x0, int32_t y0, int32_t w, int32_t h,
                             int64_t sourceLength, const float* source, int64_t sourceStride);
void setSurfaceColors(HeightSurface& s, int64_t length, const uint8_t* rgba);
void setSurfaceColorsRegion(HeightSurface& s, int32_t x, int32_t y, int32_t w, int32_t h,
                            int64_t length, const uint8_t* rgba);
void fillSurfaceColor(HeightSurface& s, const uint8_t rgba[4]);

// The range rules, apart for the tables. A whole upload: the first value sets both ends; each
// further value lowers the minimum when smaller, else raises the maximum when larger (a NaN moves
// neither). A region widens the range it is given the same way; it never narrows.
struct RawRange {
  double min = 0, max = 0;
};
RawRange rawRangeOf(const float* values, int64_t count);
void widenRawRange(RawRange& r, const float* values, int64_t count);

}  // namespace mirsel
