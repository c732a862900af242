// The parts both nesting benchmarks nest: 100 mixed outlines (rectangles, L shapes, triangles,
// octagons) of 40 to 300 mm, counter-clockwise, for a 1220 x 2440 mm sheet. Plain C++17, since
// the peer library's benchmark is built in that dialect.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

namespace mirsel::benchnest {

using Ring = std::vector<std::pair<double, double>>;

inline std::vector<Ring> mixedParts() {
  std::vector<Ring> parts;
  for (int k = 0; k < 100; ++k) {
    const double w = 40 + (k * 37) % 260, h = 40 + (k * 53) % 200;
    Ring r;
    switch (k % 4) {
      case 0:
        r = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        break;
      case 1:
        r = {{0, 0}, {w, 0}, {w, h / 3}, {w / 3, h / 3}, {w / 3, h}, {0, h}};
        break;
      case 2:
        r = {{0, 0}, {w, 0}, {w / 2, h}};
        break;
      default:
        for (int i = 0; i < 8; ++i) {
          const double a = (i + 0.5) * 3.141592653589793 / 4;
          r.push_back({w / 2 + w / 2 * std::cos(a), w / 2 + w / 2 * std::sin(a)});
        }
        break;
    }
    // Spread out in the design so that no part lies inside another.
    for (auto& p : r) p.first += 3000 + 400.0 * k;
    parts.push_back(r);
  }
  return parts;
}

inline double ringArea(const Ring& r) {
  double a = 0;
  for (size_t i = 0; i < r.size(); ++i) {
    const auto& p = r[i];
    const auto& q = r[(i + 1) % r.size()];
    a += p.first * q.second - q.first * p.second;
  }
  return a / 2;
}

inline constexpr double kSheetW = 1220, kSheetH = 2440, kSpacing = 8, kGap = 4;

}  // namespace mirsel::benchnest
