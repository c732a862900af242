/*
 * Folds the cells into a minimum and maximum that start inverted at +inf and -inf, so a still
 * inverted range means no number was seen.
 */
#include "relief/gridrange.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mirsel {

std::pair<double, double> gridHeightRange(const HeightGrid* grid) {
  if (!grid) return {0, 0};
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (float v : grid->data) {
    if (std::isnan(v)) continue;
    lo = std::min(lo, double(v));
    hi = std::max(hi, double(v));
  }
  if (lo > hi) return {0, 0};
  return {lo, hi};
}

}  // namespace mirsel
