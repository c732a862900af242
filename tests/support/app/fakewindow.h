// What the shell's tests on the recording platform window share: a monotonic clock that only the
// test moves, and the main window with its canvas and UI.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/window.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace mirsel::apptest {

inline const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Nanoseconds of the test's clock; setMonotonicClock(fakeClock) puts it in place.
inline int64_t fakeNow = 0;
inline int64_t fakeClock() { return fakeNow; }
inline void advanceMs(double ms) { fakeNow += int64_t(ms * 1e6); }

// The context's main window on the platform window, width x height pixels, with its canvas and UI.
inline void attachMainWindow(AppContext& app, std::shared_ptr<PlatformWindow> platform, int32_t width,
                             int32_t height) {
  auto window = std::make_shared<Window>();
  window->platform = std::move(platform);
  window->width = width;
  window->height = height;
  app.window = window;
  app.canvas = newCanvasPipeline();
  auto font = loadGlyphAtlas(kDejaVu);
  app.ui = newUiContext(window, app.canvas, font, font);
}

}  // namespace mirsel::apptest
