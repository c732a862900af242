// What the X11 and the Wayland window keep alike: the drawing surface's size in pixels, the content
// scale, the close flag, the touch gestures and the events not yet handed out, with the operations
// of PlatformWindow that only read or set them. Each backend adds its own handles and state.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gesture.h"
#include "platform/window.h"

namespace mirsel {

struct WindowSurface;  // the GPU layer's Vulkan surface of a window

class BackendWindow : public PlatformWindow {
 public:
  int32_t width() override { return pixelWidth; }
  int32_t height() override { return pixelHeight; }
  double scale() override { return scale_; }
  void setHitTest(HitTest test) override { gestures.hitTest = std::move(test); }
  bool closeRequested() override { return closeRequested_; }
  void clearCloseRequested() override { closeRequested_ = false; }
  void modalChanged(bool) override {}

  int32_t pixelWidth = 0, pixelHeight = 0;  // the drawing surface
  double scale_ = 1.0;
  bool closeRequested_ = false;
  GestureState gestures;
  std::vector<InputEvent> queue;  // handed out, and emptied, by events()
  std::shared_ptr<WindowSurface> vkSurface;  // on the Vulkan backend: what the window draws through
};

}  // namespace mirsel
