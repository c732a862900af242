/*
 * Gives the OpenGL tests a current context, shared shader texts and ways to read, build, compare
 * and save pixels. One window and its context serve the whole process, and a call to
 * ensureGlContext makes that context current again. readTarget and blankPixels both yield tightly
 * packed RGBA8 buffers, so pixelDiff can hold a drawn picture against one built by hand.
 */
#include "gl_context.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "gpu/gl_api.h"
#include "gpu/gl_driver.h"
#include "platform/x11lib.h"
#include "platform/x11window.h"


namespace mirsel {

// Vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3), a triangle that contains the whole
// -1..1 square.
const char* const kFullVertex = R"(#version 330 core
uniform float uZ;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  gl_Position = vec4(p, uZ, 1.0);
}
)";
const char* const kWhite = R"(#version 330 core
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";
// Pixel positions map to -1..1 with y upwards: in a target 200 wide, x = 50 gives 50 / 200 * 2 - 1
// = -0.5.
const char* const kPixelVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aOffset;
uniform vec2 uSize;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = vec4((aPos + aOffset) / uSize * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* const kColorFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

void ensureGlContext() {
  // Kept to the end of the process: closing it would unload the driver before the leak check, which
  // could then no longer tell the driver's own allocations by their library.
  static auto* window = [] {
    bindX11Libraries();
    setMesaOverrides();
    // The shared pointer itself lives on the heap and is never deleted, so no static destructor
    // closes the window at exit.
    return new std::shared_ptr<X11Window>(createX11Window("mirsel gpu tests", 64, 64, false));
  }();
  (*window)->makeCurrent();
  // The window filled the table with its first context; tests of fake entry points empty it behind
  // them, and then it is filled again here.
  if (!gl::glGetString) loadGl([](const char* name) { return glxProcAddress(name, nullptr); });
}

Pixels readTarget(const GpuTarget& target) {
  Pixels p;
  p.width = target->width;
  p.height = target->height;
  p.rgba.resize(size_t(p.width) * p.height * 4);
  gpuReadTargetPixels(target, 0, 0, p.width, p.height, p.rgba.data());
  return p;
}

Pixels blankPixels(int32_t width, int32_t height, std::array<uint8_t, 4> color) {
  Pixels p;
  p.width = width;
  p.height = height;
  p.rgba.resize(size_t(width) * height * 4);
  for (size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = color[i % 4];
  return p;
}

std::string pixelDiff(const Pixels& got, const Pixels& want, int tolerance) {
  if (got.width != want.width || got.height != want.height) return "sizes differ";
  std::string out;
  int shown = 0;
  for (int32_t y = 0; y < got.height; ++y) {
    for (int32_t x = 0; x < got.width; ++x) {
      const uint8_t* g = got.at(x, y);
      const uint8_t* w = want.at(x, y);
      bool differ = false;
      for (int c = 0; c < 4; ++c) differ |= std::abs(int(g[c]) - int(w[c])) > tolerance;
      // The count also limits the report to six pixels. The tolerance is per channel and
      // inclusive: with 2, 100 against 102 passes and 103 is listed.
      if (differ && shown++ < 6) {
        char line[128];
        std::snprintf(line, sizeof line, "(%d, %d): got %d %d %d %d, want %d %d %d %d\n", x, y, g[0],
                      g[1], g[2], g[3], w[0], w[1], w[2], w[3]);
        out += line;
      }
    }
  }
  return out;
}

void savePng(const Pixels& p, const std::string& path) {
  std::string raw = path + ".rgba";
  FILE* f = std::fopen(raw.c_str(), "wb");
  if (!f) return;
  // Rows are stored bottom first and Pillow's frombytes expects the top row first, so they are
  // written in reverse.
  for (int32_t y = p.height - 1; y >= 0; --y) std::fwrite(p.at(0, y), 1, size_t(p.width) * 4, f);
  std::fclose(f);
  std::string cmd = "/usr/bin/python3 -c \"import sys; from PIL import Image; "
                    "Image.frombytes('RGBA', (" + std::to_string(p.width) + ", " +
                    std::to_string(p.height) + "), open(sys.argv[1], 'rb').read()).save(sys.argv[2])\" '" +
                    raw + "' '" + path + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not write %s\n", path.c_str());
  std::remove(raw.c_str());
}

}  // namespace mirsel
