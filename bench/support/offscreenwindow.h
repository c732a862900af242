// A window that no display backs, for benchmarks whose UI draws into their own targets: w x h
// pixels at scale 1 on the recording platform window.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/recordingwindow.h"
#include "platform/window.h"

namespace mirsel {

inline WindowRef offscreenWindow(int32_t width, int32_t height) {
  auto window = std::make_shared<Window>();
  window->platform = std::make_shared<RecordingPlatformWindow>(width, height, 1.0);
  window->width = width;
  window->height = height;
  window->scale = 1;
  return window;
}

}  // namespace mirsel
