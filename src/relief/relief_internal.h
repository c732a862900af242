// Helpers shared by the relief module's own files: checked integer steps and the combine rule.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/errors.h"
#include "relief/relief.h"

namespace mirsel::relief_detail {

// A lattice position or size held in a double, as an int32; outside the range (or NaN) it is an
// overflow, since such a value comes from an extreme map or a damaged file.
inline int32_t toInt32Checked(double v) {
  if (!(v >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
        v <= static_cast<double>(std::numeric_limits<int32_t>::max())))
    throw OverflowError("lattice position out of range");
  return static_cast<int32_t>(v);
}

inline int32_t addChecked(int32_t a, int64_t b) {
  int64_t s = static_cast<int64_t>(a) + b;
  if (s < std::numeric_limits<int32_t>::min() || s > std::numeric_limits<int32_t>::max())
    throw OverflowError("lattice position out of range");
  return static_cast<int32_t>(s);
}

// w * h as a cell count that fits int32, else OverflowError.
inline int32_t cellCountChecked(int64_t w, int64_t h) {
  if (w < 0 || h < 0) throw OverflowError("grid size out of range");
  int64_t n = w * h;  // both fit int32, so the product fits int64
  if (n > std::numeric_limits<int32_t>::max()) throw OverflowError("grid size out of range");
  return static_cast<int32_t>(n);
}

// The size of a grid built from components spread over the lattice (a group's or a baked field):
// within the grid limits, else OverflowError, since a few components far apart would otherwise ask
// for gigabytes.
inline int32_t spreadGridCells(int64_t w, int64_t h) {
  if (w < 1 || h < 1 || w > kGridMaxSide || h > kGridMaxSide || w * h > kGridMaxCells)
    throw OverflowError("the combined field would be too large");
  return static_cast<int32_t>(w * h);
}

// The lattice newRelief makes for a stock: cell = longer side / max(resolution, 16), cells rounded
// (halves away from zero) and at least 2 each way.
struct LatticeSize {
  double cell = 1;
  int32_t cols = 2;
  int32_t rows = 2;
};
LatticeSize reliefLattice(double width, double height, int32_t resolution);

// Combines v into g by a component's mode, in float32.
inline float combineValue(CombineMode mode, float g, float v) {
  switch (mode) {
    case CombineMode::add:
      return g + v;
    case CombineMode::subtract:
      return g - v;
    case CombineMode::mergeHigh:
      return (!std::isnan(v) && (v > g || std::isnan(g))) ? v : g;
    case CombineMode::mergeLow:
      return (!std::isnan(v) && (v < g || std::isnan(g))) ? v : g;
    case CombineMode::multiply:
      return v * g;
    default:
      // Readers clamp the mode into 0..4; anything else combines as Add.
      return g + v;
  }
}

// Combines n heights of one field row into a target row: v = height * zScale + placedZ (in float64,
// rounded to float32) by the mode's rule; cells whose mask byte is 0 are skipped (mask may be null);
// covered cells get mask byte 1 in outMask when it is given.
template <CombineMode Mode>
void combineRowAs(float* dst, uint8_t* outMask, const float* src, const uint8_t* mask, size_t n, double zScale,
                  double placedZ) {
  // Written without branches on the cells so that the compiler can work on several at once.
  if (!mask) {
    for (size_t i = 0; i < n; ++i) {
      float v = static_cast<float>(static_cast<double>(src[i]) * zScale + placedZ);
      dst[i] = combineValue(Mode, dst[i], v);
    }
    if (outMask)
      for (size_t i = 0; i < n; ++i) outMask[i] = 1;
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    float v = static_cast<float>(static_cast<double>(src[i]) * zScale + placedZ);
    float r = combineValue(Mode, dst[i], v);
    dst[i] = mask[i] != 0 ? r : dst[i];
  }
  if (outMask)
    for (size_t i = 0; i < n; ++i) outMask[i] = mask[i] != 0 ? uint8_t{1} : outMask[i];
}

inline void combineRow(CombineMode mode, float* dst, uint8_t* outMask, const float* src, const uint8_t* mask, size_t n,
                       double zScale, double placedZ) {
  switch (mode) {
    case CombineMode::subtract: return combineRowAs<CombineMode::subtract>(dst, outMask, src, mask, n, zScale, placedZ);
    case CombineMode::mergeHigh: return combineRowAs<CombineMode::mergeHigh>(dst, outMask, src, mask, n, zScale, placedZ);
    case CombineMode::mergeLow: return combineRowAs<CombineMode::mergeLow>(dst, outMask, src, mask, n, zScale, placedZ);
    case CombineMode::multiply: return combineRowAs<CombineMode::multiply>(dst, outMask, src, mask, n, zScale, placedZ);
    default: return combineRowAs<CombineMode::add>(dst, outMask, src, mask, n, zScale, placedZ);
  }
}

// maskWeight of every byte, for inner loops.
struct MaskWeightTable {
  double w[256];
  MaskWeightTable() {
    for (int b = 0; b < 256; ++b) w[b] = maskWeight(static_cast<uint8_t>(b));
  }
};
inline const MaskWeightTable kMaskWeights;

// sampleMasked on raw arrays (mask may be null: no mask); the same sums in the same order.
inline void sampleMaskedRaw(const float* heights, const uint8_t* mask, int32_t w, int32_t h, double x, double y,
                            bool clamp, double& coverage, double& value) {
  double i = std::floor(x), j = std::floor(y);
  double fx = x - i, fy = y - j;
  const double ni[4] = {i, i + 1, i, i + 1};
  const double nj[4] = {j, j, j + 1, j + 1};
  const double u[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  coverage = 0;
  value = 0;
  if (w <= 0 || h <= 0) return;
  double maxI = w - 1.0, maxJ = h - 1.0;
  if (i >= 0 && i + 1 <= maxI && j >= 0 && j + 1 <= maxJ) {
    // All four neighbours inside: the same sums without the edge tests.
    size_t base = static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i);
    const size_t idx[4] = {base, base + 1, base + static_cast<size_t>(w), base + static_cast<size_t>(w) + 1};
    for (int k = 0; k < 4; ++k) {
      if (!(u[k] > 0)) continue;
      double m = 1;
      if (mask) {
        m = kMaskWeights.w[mask[idx[k]]];
        if (m <= 0) continue;
      }
      coverage += m * u[k];
      value += u[k] * heights[idx[k]];
    }
    return;
  }
  for (int k = 0; k < 4; ++k) {
    if (!(u[k] > 0)) continue;
    double ci = ni[k], cj = nj[k];
    if (clamp) {
      ci = ci < 0 ? 0 : (ci > maxI ? maxI : ci);
      cj = cj < 0 ? 0 : (cj > maxJ ? maxJ : cj);
    } else if (!(ci >= 0 && ci <= maxI && cj >= 0 && cj <= maxJ)) {
      continue;
    }
    size_t idx = static_cast<size_t>(cj) * static_cast<size_t>(w) + static_cast<size_t>(ci);
    double m = 1;
    if (mask) {
      m = kMaskWeights.w[mask[idx]];
      if (m <= 0) continue;
    }
    coverage += m * u[k];
    value += u[k] * heights[idx];
  }
}

// Every change of the composite raises the revision, so that caches keyed on it go stale.
inline void raiseRevision(Relief& relief) {
  if (relief.revision == std::numeric_limits<int32_t>::max()) throw OverflowError("relief revision overflow");
  ++relief.revision;
}

// A mask that is neither empty nor one byte a cell breaks the model's invariant.
inline void checkMaskSize(const Mask& mask, const HeightGrid& grid) {
  if (!mask.empty() && mask.size() != static_cast<size_t>(grid.w) * static_cast<size_t>(grid.h))
    throw IndexError("a mask does not match its grid");
  if (grid.data.size() != static_cast<size_t>(grid.w) * static_cast<size_t>(grid.h))
    throw IndexError("a grid's heights do not match its size");
}

}  // namespace mirsel::relief_detail
