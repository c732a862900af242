// Pointer gestures given twice: as xdotool commands to a real X11 window and as the scripted input
// events a window no display backs receives, so that a test can compare what the two runs leave.
#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/glyphatlas.h"
#include "gpu/gpu.h"
#include "platform/input.h"
#include "platform/recordingwindow.h"
#include "platform/window.h"
#include "platform/x11window.h"
#include "support/platform/xserver.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace mirsel::x11test {

// One gesture step: a pointer move, a button going down or up, or a wheel step up, at a point of
// the window.
struct GestureStep {
  enum Kind { move, down, up, wheelUp } kind;
  double x = 0, y = 0;
  int button = 1;  // X numbering: 1 left, 2 middle, 3 right
};

inline InputEvent scriptedGesture(const GestureStep& s) {
  const MouseButton button = s.button == 2 ? MouseButton::middle : s.button == 3 ? MouseButton::right : MouseButton::left;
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

// The UI of the tests' frames over the window: a Canvas pipeline, DejaVu Sans, scale 1.
inline void attachTestUi(AppContext& app, const WindowRef& window) {
  app.canvas = newCanvasPipeline();
  GlyphAtlasPtr font = loadGlyphAtlas(uitest::kDejaVu);
  app.ui = newUiContext(window, app.canvas, font, font);
  app.ui->scale = 1;
}

// Plays the steps on a real window of a private X server through xdotool. setScene(app) readies
// the context, draw(app) draws the view of each frame, afterStep(app, frame) may draw more frames
// once a step's events are in, and done(app) reads the outcome while the window still stands.
template <typename SetScene, typename Draw, typename AfterStep, typename Done>
void playThroughX11(const std::string& title, int32_t w, int32_t h, const std::vector<GestureStep>& steps,
                    SetScene&& setScene, Draw&& draw, AfterStep&& afterStep, Done&& done) {
  testutil::PrivateXvfb server("1024x768x24");
  EXPECT_FALSE(server.display.empty());
  std::optional<testsupport::EnvVar> display;
  display.emplace("DISPLAY", server.display);
  {
    WindowRef window = newWindow(title, w, h, false);
    auto* x11 = dynamic_cast<X11Window*>(window->platform.get());
    EXPECT_TRUE(x11);
    if (!x11) return;
    makeCurrent(*window);
    AppContext app;
    app.window = window;
    attachTestUi(app, window);
    setScene(app);
    auto frame = [&](const std::vector<InputEvent>& events) {
      for (const InputEvent& e : events) handleUiEvent(*app.ui, e);
      gpuBeginWindowFrame(w, h, 0, 0, 0, 1, true);
      beginUiFrame(*app.ui, 1.0 / 60);
      draw(app);
      endUiFrame(*app.ui);
      swapBuffers(*window);
    };
    auto settle = [&] {
      drawArrivingEvents(*window, frame);
      afterStep(app, frame);
    };
    frame({});
    frame({});
    settle();
    const std::string id = std::to_string(x11->windowId());
    for (const GestureStep& s : steps) {
      EXPECT_EQ(testsupport::runTool(xdotoolGesture(s, id)), 0);
      settle();
    }
    frame({});
    done(app);
    releaseCanvasGpu(*app.canvas);
  }
  display.reset();
}

// The same steps as scripted events, one frame each, on a window no display backs.
template <typename SetScene, typename Draw, typename AfterStep, typename Done>
void playScripted(int32_t w, int32_t h, const std::vector<GestureStep>& steps, SetScene&& setScene, Draw&& draw,
                  AfterStep&& afterStep, Done&& done) {
  auto window = std::make_shared<Window>();
  window->platform = std::make_shared<RecordingPlatformWindow>(w, h, 1.0);
  window->width = w;
  window->height = h;
  window->scale = 1.0;
  AppContext app;
  attachTestUi(app, window);
  setScene(app);
  auto frame = [&](const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) handleUiEvent(*app.ui, e);
    beginUiFrame(*app.ui, 1.0 / 60);
    draw(app);
    endUiFrame(*app.ui);
  };
  frame({});
  frame({});
  for (const GestureStep& s : steps) {
    frame({scriptedGesture(s)});
    afterStep(app, frame);
  }
  frame({});
  done(app);
  releaseCanvasGpu(*app.canvas);
}

}  // namespace mirsel::x11test
