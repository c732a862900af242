// Other programs on the clipboard for the paste tests: xclip on an X server and wl-copy on a
// Wayland compositor with data control (a private sway). Each keeps serving the bytes from the
// background; the window keeps answering its server meanwhile, as the main loop would.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/window.h"
#include "support/testsupport.h"
#include "sway.h"

namespace mirsel::testutil {

// Runs the command while the window reads its events; its standard output.
inline std::string runWhileX11Pumping(Window& window, const std::vector<std::string>& argv) {
  std::atomic<bool> done{false};
  std::string out;
  std::thread t([&] {
    testsupport::runTool(argv, &out, nullptr);
    done = true;
  });
  while (!done) {
    (void)pollEvents(window);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  t.join();
  return out;
}

// xclip offers the bytes under the type; waits until the window sees the offer.
template <typename Offered>
void offerWithXclip(Window& window, const std::string& bytes, const std::string& type, Offered offered) {
  const std::string file = testsupport::freshScratchPath("clip");
  testsupport::writeFile(file, bytes);
  // Its output goes nowhere, so that nothing waits for it to end.
  runWhileX11Pumping(window,
                     {"sh", "-c", "exec xclip -selection clipboard -t \"$1\" -i \"$2\" >/dev/null 2>&1", "sh", type, file});
  while (!offered(window)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Frames of a Wayland window for the given time.
inline void pumpWaylandWindow(Window& window, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    (void)pollEvents(window);
    makeCurrent(window);
    swapBuffers(window);
  }
}

// wl-copy with the bytes on its input under the type.
inline void offerWithWlCopy(Window& window, const std::string& bytes, const std::string& type) {
  const std::string in = testsupport::freshScratchPath("wl-in");
  testsupport::writeFile(in, bytes);
  std::atomic<bool> done{false};
  std::thread t([&] {
    testsupport::runTool({"sh", "-c", "exec wl-copy -t \"$1\" <\"$2\" >/dev/null 2>&1", "sh", type, in});
    done = true;
  });
  while (!done) pumpWaylandWindow(window, 0.01);
  t.join();
  pumpWaylandWindow(window, 0.3);
}

// A window of ours on a private headless sway (wl-copy needs the data control that weston lacks),
// with the environment that picks the Wayland backend; the window is given its first frames.
struct WaylandClipboardSession {
  std::optional<PrivateSway> sway;
  std::optional<testsupport::EnvVar> backend, graphics, session;
  WindowRef window;

  // False when the compositor did not start.
  bool start(const char* title) {
    sway.emplace();
    if (!sway->running()) return false;
    backend.emplace("MIRSEL_BACKEND", "wayland");
    graphics.emplace("MIRSEL_GRAPHICS", "gl");
    session.emplace("XDG_SESSION_TYPE", "wayland");
    window = newWindow(title, 320, 240, false);
    pumpWaylandWindow(*window, 0.3);
    return true;
  }
  ~WaylandClipboardSession() {
    if (window) closeWindow(*window);
  }
};

}  // namespace mirsel::testutil
