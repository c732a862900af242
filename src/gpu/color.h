// Colours of everything drawn on screen: straight (not premultiplied) RGBA in 0..1.
#pragma once

namespace mirsel {

struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
};

inline bool operator==(const Color& x, const Color& y) {
  return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

// Four components given in double precision, kept as float.
inline Color rgba(double r, double g, double b, double a) {
  return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), static_cast<float>(a)};
}

inline constexpr Color white{1, 1, 1, 1};
inline constexpr Color black{0, 0, 0, 1};
inline constexpr Color transparent{0, 0, 0, 0};

}  // namespace mirsel
