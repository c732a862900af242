// Pointer gestures given twice: as xdotool commands to a real X11 window and as the scripted input
// events a window no display backs receives, so that a test can compare what the two runs leave.
#pragma once
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/input.h"
#include "platform/window.h"
#include "support/ui_fixture.h"

namespace mirsel::x11test {

// One gesture step: a pointer move, a button going down or up, or a wheel step up, at a point of
// the window.
struct GestureStep {
  enum Kind { move, down, up, wheelUp } kind;
  double x = 0, y = 0;
  int button = 1;  // X numbering: 1 left, 2 middle, 3 right
};

inline InputEvent scriptedGesture(const GestureStep& s) {
  const uint8_t button = s.button == 2 ? mbMiddle : s.button == 3 ? mbRight : mbLeft;
  switch (s.kind) {
    case GestureStep::down: return uitest::pressAt(s.x, s.y, button);
    case GestureStep::up: return uitest::releaseAt(s.x, s.y, button);
    case GestureStep::wheelUp: {
      InputEvent e = uitest::wheel(1);
      e.x = s.x;
      e.y = s.y;
      return e;
    }
    default: return uitest::moveTo(s.x, s.y);
  }
}

inline std::vector<std::string> xdotoolGesture(const GestureStep& s, const std::string& window) {
  switch (s.kind) {
    case GestureStep::down: return {"xdotool", "mousedown", std::to_string(s.button)};
    case GestureStep::up: return {"xdotool", "mouseup", std::to_string(s.button)};
    case GestureStep::wheelUp: return {"xdotool", "click", "4"};
    default:
      return {"xdotool", "mousemove", "--sync", "--window", window, std::to_string(int(s.x)), std::to_string(int(s.y))};
  }
}

// Each event its own frame, as the main loop would see them arrive; a step's events are in once the
// server has been quiet for a while.
template <typename DrawFrame>
void drawArrivingEvents(Window& window, DrawFrame&& drawFrame) {
  auto last = std::chrono::steady_clock::now();
  for (int polls = 0; polls < 300; ++polls) {
    const std::vector<InputEvent> got = pollEvents(window);
    for (const InputEvent& e : got) drawFrame(std::vector<InputEvent>{e});
    if (!got.empty()) last = std::chrono::steady_clock::now();
    if (std::chrono::steady_clock::now() - last > std::chrono::milliseconds(150)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace mirsel::x11test
