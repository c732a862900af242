// The built-in pictures of the example projects: drawn here, so the program carries no picture
// files for them. Each is a board of wood with a carving of its own, 256 x 256 RGBA.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/examples.h"
#include "app/welcome.h"
#include "codecs/image.h"
#include "codecs/png.h"

namespace mirsel {

namespace {

constexpr int kSide = 256;

// Whether the point lies in the carving of the example: a shape of its own per row of the table.
bool carved(int32_t index, double x, double y) {
  const double dx = x - 128, dy = y - 128, r = std::hypot(dx, dy), a = std::atan2(dy, dx);
  switch (index % 10) {
    case 0: return (std::abs(dx) < 70 && dy > -10 && dy < 60) || (dy <= -10 && dy > -70 && std::abs(dx) < 80 + dy);
    case 1: return r < 40 + 50 * std::abs(std::sin(a));
    case 2: return r < 90 && r > 70;
    case 3: return std::abs(dx) < 100 && std::abs(dy) < 60 && !(std::abs(dx) < 90 && std::abs(dy) < 50);
    case 4: return std::abs(dx) + std::abs(dy) < 80;
    case 5: return std::hypot(dx + 40, dy) < 35 || std::hypot(dx - 40, dy) < 35;
    case 6: return std::sin(x / 9) * std::sin(y / 9) > 0.4;
    case 7: return std::abs(std::abs(dx) - 95) < 8 || std::abs(std::abs(dy) - 95) < 8;
    case 8: return std::abs(r - 60 - 20 * std::sin(3 * a)) < 9;
    default: return std::abs(dx) < 100 && std::abs(dy) < 100 && !(std::abs(dx) < 70 && std::abs(dy) < 70);
  }
}

}  // namespace

std::string builtinExamplePng(int32_t index) {
  if (index < 0 || index >= int32_t(exampleProjects().size())) return {};
  Image image = newImage(kSide, kSide, 4);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const double grain = 0.06 * std::sin(y * 0.11 + 3 * std::sin(x * 0.013 + index));
      double r = 0.87 + grain, g = 0.68 + grain, b = 0.44 + grain;
      if (carved(index, x, y)) {
        r *= 0.55;
        g *= 0.5;
        b *= 0.45;
      }
      uint8_t* px = &image->data[size_t(y * kSide + x) * 4];
      px[0] = uint8_t(std::clamp(r, 0.0, 1.0) * 255);
      px[1] = uint8_t(std::clamp(g, 0.0, 1.0) * 255);
      px[2] = uint8_t(std::clamp(b, 0.0, 1.0) * 255);
      px[3] = 255;
    }
  return encodePng(image, true);
}

}  // namespace mirsel
