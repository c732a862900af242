// Helpers of the OpenGL tests: one X11 window with an OpenGL 3.3 core context, current for the whole
// test process, and pixels read back from targets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gpu/gpu.h"

namespace mirsel {

// Shaders of several tests. A triangle over the whole target, made from the vertex number alone
// (for a mesh with no attributes), at depth uZ:
extern const char* const kFullVertex;
// Every fragment white:
extern const char* const kWhite;
// Vertices `V` at pixel positions (moved by a per-instance offset at location 2) in a target of
// uSize pixels, in their own colour (kColorFragment):
extern const char* const kPixelVertex;
extern const char* const kColorFragment;
struct V {
  float x, y;
  uint8_t r, g, b, a;
};

// Opens the window on first use (DISPLAY is the build tree's Xvfb) and makes its context current.
void ensureGlContext();

// RGBA8 pixels of a target, bottom row first.
struct Pixels {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* at(int32_t x, int32_t y) const { return &rgba[(size_t(y) * width + x) * 4]; }
  uint8_t* at(int32_t x, int32_t y) { return &rgba[(size_t(y) * width + x) * 4]; }
};
Pixels readTarget(const GpuTarget& target);
Pixels blankPixels(int32_t width, int32_t height, std::array<uint8_t, 4> color);

// "(x, y): r g b a" of the first pixels that differ by more than the tolerance, "" when none do.
std::string pixelDiff(const Pixels& got, const Pixels& want, int tolerance = 0);

// Writes the pixels as a PNG (top row first, as a viewer shows it) through Pillow, for looking at.
void savePng(const Pixels& p, const std::string& path);

}  // namespace mirsel
