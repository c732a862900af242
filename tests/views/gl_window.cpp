/*
 * Gives the views' pixel tests an OpenGL context, copies a target's pixels into memory and saves
 * them as a PNG through a Python child process. The window is created on the first call, and later
 * calls only make it current again. The context has to be current before pixels are read.
 */
#include "gl_window.h"

#include <cstdio>
#include <memory>

#include "gpu/gl_api.h"
#include "gpu/gl_driver.h"
#include "platform/x11lib.h"
#include "platform/x11window.h"
#include "support/testsupport.h"

namespace mirsel {

void ensureViewsGlContext() {
  // Kept to the end of the process: closing it would unload the driver before the leak check.
  static auto* window = [] {
    bindX11Libraries();
    setMesaOverrides();
    return new std::shared_ptr<X11Window>(createX11Window("mirsel views tests", 64, 64, false));
  }();
  (*window)->makeCurrent();
  // A null glGetString means that the entry points are not loaded yet, so loading is skipped on
  // later calls.
  if (!gl::glGetString) loadGl([](const char* name) { return glxProcAddress(name, nullptr); });
}

ViewPixels readPixels(const GpuTarget& target) {
  ViewPixels p;
  p.width = target->width;
  p.height = target->height;
  p.rgba.resize(size_t(p.width) * p.height * 4);
  gpuReadTargetPixels(target, 0, 0, p.width, p.height, p.rgba.data());
  return p;
}

void writePng(const ViewPixels& p, const std::string& path) {
  std::string raw = path + ".rgba";
  std::string bytes;
  // Rows are held bottom first, so they are written from the last down to 0.
  for (int32_t y = p.height - 1; y >= 0; --y)
    bytes.append(reinterpret_cast<const char*>(p.at(0, y)), size_t(p.width) * 4);
  testsupport::writeFile(raw, bytes);
  std::string script = "import sys\nfrom PIL import Image\nImage.frombytes('RGBA', (" +
                       std::to_string(p.width) + ", " + std::to_string(p.height) +
                       "), open(sys.argv[1], 'rb').read()).save(sys.argv[2])\n";
  if (testsupport::runTool({"/usr/bin/python3", "-c", script, raw, path}) != 0)
    std::fprintf(stderr, "could not write %s\n", path.c_str());
  std::remove(raw.c_str());
}

}  // namespace mirsel
