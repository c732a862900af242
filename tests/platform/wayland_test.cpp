// Wayland windows against a private headless weston: the window opens with an OpenGL context,
// a cleared frame reads back, scales, frame pacing, fall-backs and a lost compositor.
#include <gtest/gtest.h>

#include <chrono>

#include "base/errors.h"
#include "gpu/gpu.h"
#include "platform/chooser.h"
#include "platform/wayland_internal.h"
#include "platform/window.h"
#include "testutil.h"
#include "weston.h"

namespace mirsel {
namespace {

using testutil::EnvVar;
using testutil::PrivateWeston;

struct WaylandEnv {
  testutil::ScratchDir config{"wayland"};
  EnvVar xdg{"XDG_CONFIG_HOME", config.str()};
  EnvVar backend{"MIRSEL_BACKEND", "wayland"};
  EnvVar graphics{"MIRSEL_GRAPHICS", "gl"};
  EnvVar session{"XDG_SESSION_TYPE", "wayland"};
};

WlWindow& wlOf(Window& w) {
  auto* p = dynamic_cast<WlWindow*>(w.platform.get());
  if (!p) throw std::runtime_error("not a Wayland window");
  return *p;
}

TEST(WaylandWindow, OpensOnWestonAndAClearedFrameReadsBack) {
  PrivateWeston weston;
  ASSERT_TRUE(weston.running());
  WaylandEnv env;
  resetBackendDescription();
  WindowRef w = newWindow("Mirsel", 800, 600, true);
  EXPECT_EQ(backendDescription(), "Wayland");
  WlWindow& wl = wlOf(*w);
  EXPECT_TRUE(wl.clientDecorations);
  EXPECT_GT(w->width, 0);
  EXPECT_GT(w->height, 0);
  EXPECT_EQ(w->scale, 1.0);

  makeCurrent(*w);
  gpuBeginWindowFrame(w->width, w->height, 0.2, 0.4, 0.6, 1.0, true);
  uint8_t px[4 * 4 * 4] = {};
  gpuReadWindowPixels(0, 0, 4, 4, px);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(px[4 * i + 0], 51);
    EXPECT_EQ(px[4 * i + 1], 102);
    EXPECT_EQ(px[4 * i + 2], 153);
  }
  swapBuffers(*w);
  closeWindow(*w);
}

}  // namespace
}  // namespace mirsel
