/*
 * Opens top-level windows through one of two replaceable creators and records in one shared text
 * which window system was used. openPlatformWindow tries Wayland when it is forced or seems to be
 * present, and goes on to X11 when that attempt raises OSError. The text is kept between calls
 * until it is reset.
 */
#include "platform/chooser.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "base/errors.h"
#include "base/text.h"
#include "platform/x11window.h"

namespace mirsel {

namespace {

std::string description;

std::string envText(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

void writeStderr(const std::string& line) { (void)!::write(2, line.data(), line.size()); }

}  // namespace

WindowSystemCreators defaultWindowSystemCreators() {
  WindowSystemCreators c;
  c.wayland = createWlWindow;
  c.x11 = [](const std::string& title, int32_t w, int32_t h, bool maximized) -> std::shared_ptr<PlatformWindow> {
    return createX11Window(title, w, h, maximized);
  };
  return c;
}

WindowSystemCreators& windowSystemCreators() {
  static WindowSystemCreators creators = defaultWindowSystemCreators();
  return creators;
}


bool waylandAvailable() {
  // A set variable is enough here; whether a compositor answers shows only when a window is
  // created.
  if (!envText("WAYLAND_DISPLAY").empty()) return true;
  if (envText("XDG_SESSION_TYPE") == "wayland") {
    std::string socket = envText("XDG_RUNTIME_DIR") + "/wayland-0";
    struct stat st;
    if (::stat(socket.c_str(), &st) == 0) return true;
  }
  return false;
}

std::shared_ptr<PlatformWindow> openPlatformWindow(const std::string& title, int32_t width, int32_t height,
                                                   bool maximized) {
  std::string forced = lowerText(envText("MIRSEL_BACKEND"));
  bool forceX11 = forced == "x11";
  bool forceWayland = forced == "wayland";
  auto& creators = windowSystemCreators();
  // Values of MIRSEL_BACKEND other than these two force nothing.
  if (!forceX11 && (forceWayland || waylandAvailable())) {
    try {
      auto w = creators.wayland(title, width, height, maximized);
      description = "Wayland";
      return w;
    } catch (const OSError& e) {
      // Without an X display to fall back to, or with Wayland forced, the caller gets the Wayland
      // error itself.
      if (forceWayland || envText("DISPLAY").empty()) throw;
      description = std::string("XWayland (") + e.what() + ")";
      writeStderr(std::string("Mirsel: Wayland not used (") + e.what() + "), using X11\n");
    }
  }
  auto w = creators.x11(title, width, height, maximized);
  // After a fall-back the text already holds the Wayland failure, which must not be overwritten.
  if (description.empty())
    description = forceX11 && waylandAvailable() ? "XWayland (MIRSEL_BACKEND=x11)" : "X11";
  return w;
}

std::string backendDescription() { return description; }
void resetBackendDescription() { description.clear(); }

}  // namespace mirsel
