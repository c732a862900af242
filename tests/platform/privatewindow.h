// A test with a private Xvfb and one X11 window on it, for tests that move focus, pointer or the
// clipboard (all server-wide) and must not meet the other tests' windows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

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
};

}  // namespace mirsel::testutil
