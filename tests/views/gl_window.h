// The OpenGL context of the views' pixel tests: one X11 window on the build tree's Xvfb (llvmpipe),
// current for the whole test process; and pixels read back from targets.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gpu/gpu.h"

namespace mirsel {

void ensureViewsGlContext();

// RGBA8 pixels of a target, bottom row first.
struct ViewPixels {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* at(int32_t x, int32_t y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};
ViewPixels readPixels(const GpuTarget& target);
// Writes the pixels as a PNG, top row first as a viewer shows it, through Pillow.
void writePng(const ViewPixels& p, const std::string& path);

}  // namespace mirsel
