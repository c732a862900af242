// A test with a private Xvfb and one X11 window on it, for tests that move focus, pointer or the
// clipboard (all server-wide) and must not meet the other tests' windows.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/x11_internal.h"
#include "platform/x11lib.h"
#include "platform/x11window.h"
#include "testutil.h"
#include "xserver.h"

namespace mirsel::testutil {

class PrivateWindowTest : public testing::Test {
 protected:
  PrivateXvfb server;
  std::optional<EnvVar> display;
  std::shared_ptr<X11Window> w;

  // The window's logical size; the title names the test's subject.
  void openWindow(const char* title, int32_t width, int32_t height) {
    if (!std::getenv("DISPLAY")) GTEST_FAIL() << "no X display";
    ASSERT_FALSE(server.display.empty());
    display.emplace("DISPLAY", server.display);
    bindX11Libraries();
    w = createX11Window(title, width, height, false);
  }
  void TearDown() override {
    if (w) w->destroy();
  }
  // A command run while the window answers the X server, as the main loop would.
  std::string runPumping(const std::string& command) {
    std::atomic<bool> done{false};
    std::string out;
    std::thread t([&] {
      out = run(command);
      done = true;
    });
    while (!done) {
      w->events();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    t.join();
    return out;
  }
  // Whether another client took the clipboard within two seconds.
  bool ownedByOther() {
    for (int i = 0; i < 400; ++i) {
      const auto o = x11::api.XGetSelectionOwner(w->display(), w->atomClipboard_);
      if (o != 0 && o != w->windowId()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
};

}  // namespace mirsel::testutil
