// The choice of window system for each new top-level window: Wayland when a compositor runs,
// X11 otherwise, with a fall-back from Wayland to X11 (XWayland) and MIRSEL_BACKEND to force either.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/window.h"

namespace mirsel {

// A backend's window creator: (title, width, height in logical pixels, maximized).
using PlatformWindowCreator = std::function<std::shared_ptr<PlatformWindow>(
    const std::string& title, int32_t width, int32_t height, bool maximized)>;

struct WindowSystemCreators {
  PlatformWindowCreator wayland;
  PlatformWindowCreator x11;
};

// The creators openPlatformWindow calls; tests put fakes here. Default: createWlWindow, createX11Window.
WindowSystemCreators& windowSystemCreators();
// The real creators.
WindowSystemCreators defaultWindowSystemCreators();

std::shared_ptr<PlatformWindow> openPlatformWindow(const std::string& title, int32_t width, int32_t height,
                                                   bool maximized);
bool waylandAvailable();
// "Wayland", "X11", "XWayland (MIRSEL_BACKEND=x11)" or "XWayland (" + the Wayland failure + ")";
// empty until a window was opened.
std::string backendDescription();
// Tests start each case from an empty description.
void resetBackendDescription();

// The Wayland window creator; this build has no Wayland windows yet and raises OSError.
std::shared_ptr<PlatformWindow> createWlWindow(const std::string& title, int32_t width, int32_t height,
                                               bool maximized);

}  // namespace mirsel
