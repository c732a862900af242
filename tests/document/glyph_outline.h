// A glyph-like ring set of 5,000 edges for the rasteriser's tests and benchmark: a wavy outer
// contour and a hole of the other orientation, inside a 256-pixel picture.
#pragma once

#include <cmath>
#include <numbers>

#include "geometry/types.h"

namespace mirsel {

inline Polygons glyphLikeOutline() {
  Polyline outer, inner;
  for (int i = 0; i < 3000; ++i) {
    const double a = 2 * std::numbers::pi * i / 3000;
    const double r = 90 + 18 * std::sin(7 * a) + 4 * std::sin(41 * a);
    outer.push_back({128.3 + r * std::cos(a), 127.6 + r * std::sin(a)});
  }
  for (int i = 0; i < 2000; ++i) {
    const double a = -2 * std::numbers::pi * i / 2000;
    const double r = 35 + 9 * std::sin(5 * a);
    inner.push_back({121.1 + r * std::cos(a), 131.9 + r * std::sin(a)});
  }
  return {outer, inner};
}

}  // namespace mirsel
