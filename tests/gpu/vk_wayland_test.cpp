// A Wayland window on the Vulkan backend against a private headless weston: its frames reach the
// screen upright, before and after the compositor gives it a new size.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/platform/weston.h"
#include "support/gpu/gl_context.h"
#include "gpu/vk_surface_internal.h"
#include "platform/chooser.h"
#include "platform/wayland_internal.h"
#include "platform/wllib.h"
#include "platform/window.h"
#include "support/testsupport.h"
#include "support/gpu/vk_glslang.h"
#include "vk_testing.h"

namespace mirsel {
namespace {

using testsupport::EnvVar;

// A frame with a red band over its top half and blue below, green growing to the right, written
// straight into the window target (bottom row first).
void vwPaintBand(WindowSurface& s) {
  VkTexture& colour = *s.target->colorAttachments[0].texture;
  const int32_t w = colour.width, h = colour.height;
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
      // Rows run from the bottom up, so the upper half is y >= h / 2: at a height of 300, rows 150
      // to 299 are red and 0 to 149 blue.
      p[0] = y >= h / 2 ? 255 : 0;
      // Runs from 0 at the left edge to 255 at the right. At a width of 400, x = 2 gives 510 / 399
      // = 1 and x = 399 gives 255. The max keeps a width of 1 from dividing by zero.
      p[1] = static_cast<uint8_t>(x * 255 / std::max(w - 1, 1));
      p[2] = y >= h / 2 ? 0 : 255;
      p[3] = 255;
    }
  uploadTextureRegion(colour, 0, 0, 0, w, h, rgba.data(), 0);
}

// The window's content as weston's screenshooter shows it, bottom row first: the band picture cut
// out of the screen.
Pixels vwScreenContent(const std::string& folder, const std::string& name) {
  std::string out;
  // Old screenshots go first, so that the script, which takes the last name in sorted order, can
  // only find the new one.
  testsupport::runTool({"sh", "-c", "cd '" + folder + "' && rm -f wayland-screenshot-*.png && weston-screenshooter"}, out);
  // Finds the window by its colours: the leftmost pure red or blue pixel gives the left edge, the
  // highest red and lowest blue in that column give top and bottom, and a walk along the bottom
  // row while blue is full and red is zero gives the right edge.
  const char* script = R"PY(
import glob, sys
from PIL import Image
shots = sorted(glob.glob(sys.argv[1] + '/wayland-screenshot-*.png'))
im = Image.open(shots[-1]).convert('RGB')
w, h = im.size
px = im.load()
# Green grows from 0 at the content's left column: pure red or blue lies in that column only.
reds = [(x, y) for y in range(h) for x in range(w) if px[x, y] == (255, 0, 0)]
blues = [(x, y) for y in range(h) for x in range(w) if px[x, y] == (0, 0, 255)]
x0 = min(x for x, y in reds + blues)
y0 = min(y for x, y in reds if x == x0)
y1 = max(y for x, y in blues if x == x0)
x1 = x0
while x1 + 1 < w and px[x1 + 1, y1][2] == 255 and px[x1 + 1, y1][0] == 0:
    x1 += 1
crop = im.crop((x0, y0, x1 + 1, y1 + 1))
crop.save(sys.argv[2] + '.png')
open(sys.argv[2] + '.rgb', 'wb').write(crop.tobytes())
print(crop.size[0], crop.size[1])
)PY";
  testsupport::writeFile(folder + "/content.py", script);
  const std::string stem = testsupport::scratchPath(name);
  out.clear();
  testsupport::runTool({"/usr/bin/python3", folder + "/content.py", folder, stem}, &out, nullptr);
  std::istringstream in(out);
  Pixels p;
  in >> p.width >> p.height;
  const std::string rgb = testsupport::readFile(stem + ".rgb");
  std::filesystem::remove(stem + ".rgb");
  // A script that failed prints no size, so the extraction fails. The length check also keeps the
  // loops below within the bytes read.
  if (!in || rgb.size() != size_t(p.width) * p.height * 3) {
    ADD_FAILURE() << "no window content on the screen: " << out;
    return Pixels{};
  }
  p.rgba.resize(size_t(p.width) * p.height * 4);
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x) {
      // The script writes the top row first, while the result starts at the bottom, so y = 0 takes
      // row height - 1.
      const char* s = &rgb[(size_t(p.height - 1 - y) * p.width + x) * 3];
      uint8_t* d = p.at(x, y);
      d[0] = uint8_t(s[0]);
      d[1] = uint8_t(s[1]);
      d[2] = uint8_t(s[2]);
      d[3] = 255;
    }
  return p;
}

// Reads the window through the backend as the reference for the screenshot. Both must start with
// the bottom row, or pixelDiff would compare mirrored pictures.
Pixels vwReadBack(const Window& w) {
  Pixels p;
  p.width = w.width;
  p.height = w.height;
  p.rgba.resize(size_t(p.width) * p.height * 4);
  gpuReadWindowPixels(0, 0, p.width, p.height, p.rgba.data());
  return p;
}

class VwWestonWindow : public vktest::VkLiveTest {
 protected:
  // Frames for a while: weston fades new windows in and takes a moment over a new size.
  void frames(Window& w, int count) {
    for (int i = 0; i < count; ++i) {
      // Events are handled before painting, and vwPaintBand reads the target's size afresh for
      // each frame, so the band fits the target after a resize.
      pollEvents(w);
      makeCurrent(w);
      vwPaintBand(*wl(w).vkSurface);
      swapBuffers(w);
    }
    // Waits for the last frame, so that a screenshot or read-back that follows does not race with
    // it.
    gpuFinish();
  }
  // Needs a window of the Wayland platform; the cast gives null for another kind.
  static WlWindow& wl(Window& w) { return *dynamic_cast<WlWindow*>(w.platform.get()); }

  testutil::PrivateWeston weston{{"--debug"}};  // the screenshooter needs it
  // Must stand before xdg, whose initialiser uses its path. Members are built in order of
  // declaration and before SetUp runs, so compositor and environment are in place when the device
  // is first asked for.
  testsupport::ScratchDir config{"vk-wayland"};
  EnvVar xdg{"XDG_CONFIG_HOME", config.str()};
  EnvVar backend{"MIRSEL_BACKEND", "wayland"};
  EnvVar session{"XDG_SESSION_TYPE", "wayland"};
  vktest::VkBackendScope scope;
};

TEST_F(VwWestonWindow, FramesShowUprightThroughAResize) {
  ASSERT_TRUE(weston.running());
  resetBackendDescription();
  WindowRef w = newWindow("vk", 400, 300, false);
  ASSERT_TRUE(wl(*w).vkSurface);
  EXPECT_EQ(wl(*w).vkSurface->target->width, 400);
  frames(*w, 60);
  Pixels screen = vwScreenContent(weston.runtime.str(), "vk-wayland-400x300");
  EXPECT_EQ(screen.width, 400);
  EXPECT_EQ(screen.height, 300);
  EXPECT_EQ(pixelDiff(screen, vwReadBack(*w), 1), "");

  request(wl(*w).xdgToplevel, wl::op::toplevelSetMaximized);
  // The compositor answers the request through events, so frames are pumped until the state
  // arrives, at most 100 of them; the assertion after the loop ends the test if it never does.
  for (int i = 0; i < 100 && !wl(*w).maximized; ++i) frames(*w, 1);
  ASSERT_TRUE(wl(*w).maximized);
  frames(*w, 30);
  WindowSurface& s = *wl(*w).vkSurface;
  EXPECT_GT(w->width, 400);
  EXPECT_EQ(s.target->width, w->width);
  EXPECT_EQ(s.target->height, w->height);
  EXPECT_EQ(s.width, w->width) << "the swapchain follows the window";
  screen = vwScreenContent(weston.runtime.str(), "vk-wayland-maximised");
  EXPECT_EQ(screen.width, w->width);
  EXPECT_EQ(screen.height, w->height);
  EXPECT_EQ(pixelDiff(screen, vwReadBack(*w), 1), "");
  closeWindow(*w);
  // Closing must not leave the target stack pointing at the closed window's target.
  EXPECT_FALSE(vkTargetStack().windowTarget);
}

}  // namespace
}  // namespace mirsel
