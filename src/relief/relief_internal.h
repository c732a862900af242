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

// Combines v into g by a component's mode, in float32.
inline float combineValue(uint8_t mode, float g, float v) {
  switch (mode) {
    case cmAdd:
      return g + v;
    case cmSubtract:
      return g - v;
    case cmMergeHigh:
      return (!std::isnan(v) && (v > g || std::isnan(g))) ? v : g;
    case cmMergeLow:
      return (!std::isnan(v) && (v < g || std::isnan(g))) ? v : g;
    case cmMultiply:
      return v * g;
    default:
      // Readers clamp the mode into 0..4; anything else combines as Add.
      return g + v;
  }
}

}  // namespace mirsel::relief_detail
