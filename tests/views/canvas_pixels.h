// The Canvas pixel tests of the views: the recorded draw lists flushed into a fresh target and read
// back, and pixels addressed as the screen counts them.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>

#include "support/gpu/gl_context.h"
#include "ui/canvas.h"

namespace mirsel {

inline Pixels renderCanvasPixels(Canvas& canvas, int32_t width, int32_t height) {
  GpuTarget target = gpuNewTarget(width, height, false, 0, TextureFormat::rgba8, false);
  gpuBeginTarget(target, clearColor(0, 0, 0, 1, false));
  flushCanvas(canvas);
  gpuEndTarget(nullptr);
  Pixels p = readTarget(target);
  gpuDestroyTarget(target);
  return p;
}

// The pixel at screen (x, y), counted from the top row.
inline std::array<int, 3> rgbFromTop(const Pixels& p, double x, double y) {
  const uint8_t* c = p.at(int32_t(std::floor(x)), p.height - 1 - int32_t(std::floor(y)));
  return {c[0], c[1], c[2]};
}

}  // namespace mirsel
