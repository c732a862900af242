// The OpenGL context of the benchmarks that draw: one small X11 window on the display's driver
// (llvmpipe under the tests' Xvfb will do), made once per process and current on return. The window
// itself is never shown to anyone; benchmarks draw into their own targets.
#pragma once
#include <memory>

#include "platform/x11lib.h"
#include "platform/x11window.h"

namespace mirsel {

inline void ensureBenchGl() {
  static std::shared_ptr<X11Window> window = [] {
    bindX11Libraries();
    setMesaOverrides();
    return createX11Window("mirsel bench", 64, 64, false);  // current, with GL loaded
  }();
  window->makeCurrent();
}

}  // namespace mirsel
