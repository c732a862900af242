// Rounding of pixel measures, on the path of every widget: the same results as std::round and
// std::floor (signed zeros, halves away from zero, infinities and NaN passed through) without the
// library call the baseline instruction set makes of them.
#pragma once

#include <cmath>
#include <cstdint>

namespace mirsel {

// At and beyond 2^52 every double is a whole number.
inline constexpr double kWholeFrom = 4503599627370496.0;

inline double roundPixel(double x) {
  if (!(std::abs(x) < kWholeFrom)) return x;
  double t = double(int64_t(x));  // toward zero
  const double f = x - t;         // exact
  if (f >= 0.5) t += 1;
  else if (f <= -0.5) t -= 1;
  return std::copysign(t, x);
}

inline double floorPixel(double x) {
  if (!(std::abs(x) < kWholeFrom)) return x;
  double t = double(int64_t(x));
  if (t > x) t -= 1;
  return std::copysign(t, x);
}

}  // namespace mirsel
