// Reading the Canvas's draw list as data: vertex colours compared with the colours drawn.
#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "gpu/color.h"

namespace mirsel {

// The vertex colour as the canvas stores it (bytes) against a colour, within one step of rounding.
inline bool sameStoredColor(const std::array<uint8_t, 4>& got, const Color& c) {
  const double want[4] = {c.r, c.g, c.b, c.a};
  for (int k = 0; k < 4; ++k)
    if (std::abs(double(got[size_t(k)]) - want[k] * 255) > 1) return false;
  return true;
}

}  // namespace mirsel
