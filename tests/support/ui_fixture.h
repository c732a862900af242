// A UI context over a window that no display backs (the recording platform window) and the
// recording GPU backend, with helpers that run scripted frames of input events. Any module whose
// tests run UI frames (it names ui, gpu and platform) uses it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "gpu/gpu_recording.h"
#include "platform/recordingwindow.h"
#include "ui/context.h"

namespace mirsel::uitest {

inline const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* const kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

inline InputEvent moveTo(double x, double y) {
  InputEvent e;
  e.kind = InputEventKind::pointerMove;
  e.x = x;
  e.y = y;
  return e;
}
inline InputEvent pressAt(double x, double y, MouseButton button = MouseButton::left) {
  InputEvent e = moveTo(x, y);
  e.kind = InputEventKind::press;
  e.button = button;
  return e;
}
inline InputEvent releaseAt(double x, double y, MouseButton button = MouseButton::left) {
  InputEvent e = moveTo(x, y);
  e.kind = InputEventKind::release;
  e.button = button;
  return e;
}
inline InputEvent keyEvent(Key key, uint8_t modifiers = 0, bool down = true) {
  InputEvent e;
  e.kind = down ? InputEventKind::keyDown : InputEventKind::keyUp;
  e.key = key;
  e.modifiers = modifiers;
  return e;
}
inline InputEvent wheel(double dy) {
  InputEvent e;
  e.kind = InputEventKind::wheel;
  e.dy = dy;
  return e;
}

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override { makeUi(800, 600, 1.0); }
  void makeUi(int32_t w, int32_t h, double scale) {
    platform = std::make_shared<RecordingPlatformWindow>(w, h, scale);
    window = std::make_shared<Window>();
    window->platform = platform;
    window->width = w;
    window->height = h;
    window->scale = scale;
    canvas = newCanvasPipeline();
    if (!font) font = loadGlyphAtlas(kDejaVu);
    if (!bold) bold = loadGlyphAtlas(kDejaVuBold);
    ui = newUiContext(window, canvas, font, bold);
  }
  // One frame: the events, then beginUiFrame, the drawing, endUiFrame.
  void frame(const std::vector<InputEvent>& events, const std::function<void()>& draw = {}, double dt = 1.0 / 60) {
    for (const InputEvent& e : events) handleUiEvent(*ui, e);
    beginUiFrame(*ui, dt);
    if (draw) draw();
    endUiFrame(*ui);
  }

  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  std::shared_ptr<RecordingPlatformWindow> platform;
  WindowRef window;
  CanvasPtr canvas;
  GlyphAtlasPtr font, bold;
  UiContextPtr ui;
};

}  // namespace mirsel::uitest
