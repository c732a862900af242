/*
 * Takes one scale from the longer side, then centres both axes with it.
 */
#include "geometry/squarefit.h"

#include <algorithm>

namespace mirsel {

SquareFit fitToSquare(const Bounds& bounds, int32_t size, double margin) {
  SquareFit fit;
  fit.bounds = bounds;
  const double w = bounds.maxX - bounds.minX, h = bounds.maxY - bounds.minY;
  const double d = h > w ? h : w;  // w when h is no number
  fit.scale = (size - 2 * margin) / std::max(d, 1e-9);
  fit.offsetX = (size - fit.scale * w) / 2;
  // With size 100, scale 8 and h 10, minY lands at 90, maxY at 10.
  fit.offsetY = (size + fit.scale * h) / 2;
  return fit;
}

}  // namespace mirsel
