/*
 * Copies height and colour grids from CPU memory into a surface's two textures, whole or as a
 * rectangle. Each upload checks its arguments first and returns with nothing changed when they
 * don't fit the grid. Height uploads then bring rawMin and rawMax up to date and mark the changed
 * cells dirty; colour uploads end at the texture.
 */
#include "simulation/surfaceuploads.h"

#include <algorithm>
#include <vector>

namespace mirsel {

namespace {

// Widened to 64 bits before multiplying: 50000 x 50000 cells give 2,500,000,000, past a 32-bit
// int.
int64_t cellCount(const HeightSurface& s) { return int64_t{s.cols} * s.rows; }

}  // namespace

void widenRawRange(RawRange& r, const float* values, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    double v = values[i];
    // One test per value is enough while min <= max: a value below the minimum can't also be above
    // the maximum.
    if (v < r.min)
      r.min = v;
    else if (v > r.max)
      r.max = v;
  }
}

RawRange rawRangeOf(const float* values, int64_t count) {
  if (count <= 0) return {};
  RawRange r{values[0], values[0]};
  widenRawRange(r, values + 1, count - 1);
  return r;
}

void setSurfaceHeights(HeightSurface& s, int64_t count, const float* heights) {
  int64_t n = cellCount(s);
  if (count < n || n == 0 || !heights) return;
  gpuSetTextureData(s.heightTex, s.cols, s.rows, heights, false, true);
  // Scans the n values of the grid, not count, so surplus values in the source don't stretch the
  // range.
  RawRange r = rawRangeOf(heights, n);
  s.rawMin = r.min;
  s.rawMax = r.max;
  markSurfaceAllDirty(s);
}

void setSurfaceHeightsRegion(HeightSurface& s, int32_t x0, int32_t y0, int32_t w, int32_t h,
                             int64_t sourceLength, const float* source, int64_t sourceStride) {
  if (w <= 0 || h <= 0 || !source) return;
  // Only cells of the grid, read only from inside the source: a caller's rectangle that reaches past
  // either is cut to what both hold.
  if (x0 < 0 || y0 < 0 || int64_t{x0} + w > s.cols || int64_t{y0} + h > s.rows) return;
  if (sourceStride < int64_t{x0} + w) return;
  // The source is indexed by grid coordinates. With x0 2, y0 1, w 3, stride 10 and length 35, the
  // rows' last elements are 14, 24, 34 and 44, so three rows are held.
  int32_t held = 0;  // source rows hold their last element: a prefix of the rectangle's rows
  while (held < h && int64_t{x0} + w - 1 + (int64_t{y0} + held) * sourceStride < sourceLength) ++held;
  if (held == 0) return;
  std::vector<float> packed(static_cast<size_t>(w) * held);
  for (int32_t j = 0; j < held; ++j) {
    const float* row = source + x0 + (int64_t{y0} + j) * sourceStride;
    std::copy(row, row + w, packed.begin() + static_cast<ptrdiff_t>(j) * w);
  }
  gpuUpdateTextureRegion(s.heightTex, x0, y0, w, held, packed.data(), 0, 0);
  RawRange r{s.rawMin, s.rawMax};
  widenRawRange(r, packed.data(), static_cast<int64_t>(packed.size()));
  s.rawMin = r.min;
  s.rawMax = r.max;
  markSurfaceDirty(s, x0, y0, x0 + w - 1, y0 + held - 1);
}

void setSurfaceColors(HeightSurface& s, int64_t length, const uint8_t* rgba) {
  int64_t n = cellCount(s);
  if (length < n * 4 || n == 0 || !rgba) return;
  gpuSetTextureData(s.colorTex, s.cols, s.rows, rgba, false, true);
}

void setSurfaceColorsRegion(HeightSurface& s, int32_t x, int32_t y, int32_t w, int32_t h,
                            int64_t length, const uint8_t* rgba) {
  // Unlike the height source, rgba holds the rectangle alone, rows end to end: 3 x 2 cells need 24
  // bytes.
  if (w <= 0 || h <= 0 || !rgba || length < int64_t{w} * h * 4) return;
  if (x < 0 || y < 0 || int64_t{x} + w > s.cols || int64_t{y} + h > s.rows) return;
  gpuUpdateTextureRegion(s.colorTex, x, y, w, h, rgba, 0, 0);
}

void fillSurfaceColor(HeightSurface& s, const uint8_t rgba[4]) {
  int64_t n = cellCount(s);
  if (n == 0) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(n) * 4);
  for (size_t i = 0; i < bytes.size(); i += 4) std::copy(rgba, rgba + 4, bytes.begin() + i);
  gpuSetTextureData(s.colorTex, s.cols, s.rows, bytes.data(), false, true);
}

}  // namespace mirsel
