// Fitting a design box into a square picture: the box centred, its longer side spanning the square
// less a margin on each side, its y axis turned to point down as pixels do.
#pragma once

#include <cstdint>

#include "geometry/types.h"

namespace mirsel {

// A design point (x, y) goes to the pixel (offsetX + (x - minX) scale, offsetY - (y - minY) scale).
struct SquareFit {
  double scale = 1;
  Bounds bounds;
  double offsetX = 0;
  double offsetY = 0;
};

// A box without extent is taken as 1e-9 wide, so the scale stays finite.
SquareFit fitToSquare(const Bounds& bounds, int32_t size, double margin);

}  // namespace mirsel
