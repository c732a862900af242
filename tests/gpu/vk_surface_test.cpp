// Windows on the Vulkan backend against real servers: a private Xvfb (xwd reads the server's own
// picture of the window) for X11. The picture on the screen must be the window target turned
// upright, whatever the window's size.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "support/platform/xserver.h"
#include "base/errors.h"
#include "support/gpu/gl_context.h"
#include "gpu/vk_surface_internal.h"
#include "platform/x11_internal.h"
#include "platform/x11lib.h"
#include "platform/x11window.h"
#include "support/testsupport.h"
#include "support/gpu/vk_glslang.h"
#include "vk_testing.h"

namespace mirsel {
namespace {

using testsupport::EnvVar;

// The picture of a window as `xwd -id` takes it from the server, bottom row first like a read-back.
Pixels vsScreenPicture(unsigned long window, const std::string& name) {
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", window);
  const std::string path = testsupport::scratchPath(name + ".xwd");
  std::string out;
  EXPECT_EQ(testsupport::runTool({"xwd", "-silent", "-id", id, "-out", path}, out), 0) << out;
  const std::string dump = testsupport::readFile(path);
  auto word = [&](size_t i) -> uint32_t {
    if (4 * i + 4 > dump.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(dump.data()) + 4 * i;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  };
  const uint32_t header = word(0), width = word(4), height = word(5), byteOrder = word(7), bits = word(11),
                 pitch = word(12), colours = word(19);
  Pixels p;
  if (bits != 32) {
    ADD_FAILURE() << "xwd gave " << bits << " bits a pixel";
    return p;
  }
  p.width = static_cast<int32_t>(width);
  p.height = static_cast<int32_t>(height);
  p.rgba.assign(size_t(width) * height * 4, 255);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = size_t(header) + size_t(colours) * 12 + size_t(y) * pitch + size_t(x) * 4;
      if (at + 4 > dump.size()) return p;
      const auto* b = reinterpret_cast<const unsigned char*>(dump.data()) + at;
      // A 24-bit TrueColor pixel: blue in the lowest byte.
      const uint32_t v = byteOrder == 0 ? (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0])
                                        : (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
      uint8_t* out = p.at(static_cast<int32_t>(x), static_cast<int32_t>(height - 1 - y));
      out[0] = uint8_t(v >> 16);
      out[1] = uint8_t(v >> 8);
      out[2] = uint8_t(v);
    }
  }
  savePng(p, testsupport::scratchPath(name + ".png"));
  return p;
}

// A frame whose top half is a red band over blue, with green growing to the right so that a
// mirrored picture shows too. Written straight into the window target, bottom row first.
void vsPaintBandFrame(WindowSurface& s) {
  VkTexture& colour = *s.target->colorAttachments[0].texture;
  const int32_t w = colour.width, h = colour.height;
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
      const bool band = y >= h / 2;
      p[0] = band ? 255 : 0;
      p[1] = static_cast<uint8_t>(x * 255 / std::max(w - 1, 1));
      p[2] = band ? 0 : 255;
      p[3] = 255;
    }
  }
  uploadTextureRegion(colour, 0, 0, 0, w, h, rgba.data(), 0);
}

class VsX11Window : public vktest::VkLiveTest {
 protected:
  void SetUp() override {
    VkLiveTest::SetUp();
    bindX11Libraries();
    ASSERT_FALSE(server.display.empty());
  }
  // Shows a band frame and gives the server's picture and the read-back of the window.
  std::pair<Pixels, Pixels> showBand(X11Window& w, const std::string& name) {
    w.makeCurrent();
    vsPaintBandFrame(*w.vkSurface);
    w.swap();
    gpuFinish();
    x11::api.XSync(w.display(), 0);
    Pixels back;
    back.width = w.vkSurface->target->width;
    back.height = w.vkSurface->target->height;
    back.rgba.resize(size_t(back.width) * back.height * 4);
    gpuReadWindowPixels(0, 0, back.width, back.height, back.rgba.data());
    return {vsScreenPicture(w.windowId(), name), back};
  }
  testutil::PrivateXvfb server;
  EnvVar display{"DISPLAY", server.display};
  EnvVar unpaced{"MIRSEL_UNPACED", std::nullopt};
  vktest::VkBackendScope scope;
};

TEST_F(VsX11Window, FramesShowUprightThroughResizes) {
  std::shared_ptr<X11Window> w = createX11Window("vs", 64, 48, false);
  ASSERT_TRUE(w->vkSurface);
  WindowSurface& s = *w->vkSurface;
  EXPECT_EQ(s.swapchain, 0u) << "the swapchain waits for the first present";
  auto [screen, back] = showBand(*w, "vk-window-64x48");
  ASSERT_EQ(screen.width, 64);
  ASSERT_EQ(screen.height, 48);
  EXPECT_EQ(pixelDiff(screen, back, 0), "");
  const uint8_t* top = screen.at(0, 47);  // the top-left pixel as the screen shows it
  EXPECT_EQ(top[0], 255);
  EXPECT_EQ(top[2], 0);
  EXPECT_EQ(screen.at(63, 0)[1], 255) << "green grows to the right";
  // Lavapipe lists B8G8R8A8_SRGB first; the plain format is taken.
  ASSERT_GE(s.images.size(), 3u);
  EXPECT_EQ(s.images[0]->vkFormat, 44u);
  EXPECT_EQ(s.acquireSlots.size(), s.images.size() + 1);
  EXPECT_EQ(s.presentSemaphores.size(), s.images.size());
  EXPECT_EQ(s.presentMode, kPresentFifo);

  // The server's resize reaches the surface through the window's events; the next present makes
  // a swapchain of the new size.
  const vkapi::VkHandle first = s.swapchain;
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", w->windowId());
  std::string out;
  ASSERT_EQ(testsupport::runTool({"xdotool", "windowsize", id, "90", "70"}, out), 0) << out;
  for (int i = 0; i < 200 && w->pixelWidth != 90; ++i) {
    w->events();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(s.target->width, 90);
  ASSERT_EQ(s.target->height, 70);
  auto [screen2, back2] = showBand(*w, "vk-window-90x70");
  EXPECT_NE(s.swapchain, first);
  EXPECT_EQ(s.width, 90);
  EXPECT_EQ(s.height, 70);
  ASSERT_EQ(screen2.width, 90);
  EXPECT_EQ(pixelDiff(screen2, back2, 0), "");
  EXPECT_EQ(screen2.at(0, 69)[0], 255);

  // No size is a one-pixel target; presenting it still works.
  resizeWindowSurface(s, 0, 0);
  EXPECT_EQ(s.target->width, 1);
  EXPECT_EQ(s.target->height, 1);
  EXPECT_EQ(vkTargetStack().windowTarget, s.target);
  w->makeCurrent();
  w->swap();
  w->destroy();
  EXPECT_FALSE(w->vkSurface);
  EXPECT_FALSE(vkTargetStack().windowTarget);
}

TEST_F(VsX11Window, PacingFollowsMirselUnpaced) {
  struct Case {
    std::optional<std::string> env;
    uint32_t mode;
  };
  for (const Case& c : {Case{"1", kPresentImmediate}, Case{"true", kPresentFifo}, Case{"0", kPresentFifo},
                        Case{"", kPresentFifo}, Case{std::nullopt, kPresentFifo}}) {
    EnvVar env("MIRSEL_UNPACED", c.env);
    std::shared_ptr<X11Window> w = createX11Window("vs", 32, 32, false);
    w->makeCurrent();
    w->swap();
    EXPECT_EQ(w->vkSurface->presentMode, c.mode) << c.env.value_or("(unset)");
    // A child window never asks for pacing.
    std::shared_ptr<X11Window> child = createX11ChildWindow(w, "child", 20, 20);
    ASSERT_TRUE(child->vkSurface);
    child->makeCurrent();
    child->swap();
    EXPECT_EQ(child->vkSurface->presentMode, kPresentImmediate);
    EXPECT_EQ(vkTargetStack().windowTarget, child->vkSurface->target);
    w->destroy();  // the child's surface goes first, with the display it presents through
    EXPECT_FALSE(child->vkSurface);
  }
}

// The surface of a minimised window: the driver reports 0 x 0 as its extent and as the least and
// greatest image extents.
vkapi::VkVoidFn vsRealCaps = nullptr;
vkapi::VkResult vsMinimisedCaps(vkapi::VkPhysicalDevice gpu, vkapi::VkHandle surface, uint32_t* caps) {
  using Caps = vkapi::VkResult (*)(vkapi::VkPhysicalDevice, vkapi::VkHandle, uint32_t*);
  const vkapi::VkResult r = reinterpret_cast<Caps>(vsRealCaps)(gpu, surface, caps);
  for (int i = 2; i < 8; ++i) caps[i] = 0;  // the three extents, after the two image counts
  return r;
}

TEST_F(VsX11Window, AMinimisedWindowShowsNothingAndKeepsItsSwapchain) {
  std::shared_ptr<X11Window> w = createX11Window("vs", 40, 30, false);
  WindowSurface& s = *w->vkSurface;
  w->makeCurrent();
  w->swap();
  const vkapi::VkHandle before = s.swapchain;
  ASSERT_NE(before, 0u);
  const int32_t served = s.nextSlot;
  {
    vktest::VkTableGuard guard;
    vsRealCaps = vkCtx().vk.vkGetPhysicalDeviceSurfaceCapabilitiesKHR;
    vkCtx().vk.vkGetPhysicalDeviceSurfaceCapabilitiesKHR = reinterpret_cast<vkapi::VkVoidFn>(vsMinimisedCaps);
    s.width = -1;  // as after a present the driver called out of date
    w->makeCurrent();
    w->swap();
    EXPECT_EQ(s.swapchain, before);
    EXPECT_EQ(s.nextSlot, served) << "nothing was acquired";
  }
  // Restored: the next present makes a swapchain again and shows the frame.
  auto [screen, back] = showBand(*w, "vk-window-restored");
  EXPECT_NE(s.swapchain, before);
  EXPECT_EQ(s.width, 40);
  EXPECT_EQ(pixelDiff(screen, back, 0), "");
  w->destroy();
}

// The driver's answer that the GPU is gone, given at the acquire of a swapchain image (no image was
// handed out, nothing signalled) or after a real present.
vkapi::VkResult vsLostAcquire(vkapi::VkDevice, vkapi::VkHandle, uint64_t, vkapi::VkHandle, vkapi::VkHandle,
                              uint32_t*) {
  return vkapi::VK_ERROR_DEVICE_LOST;
}
vkapi::VkVoidFn vsRealPresent = nullptr;
vkapi::VkResult vsLostAfterPresent(vkapi::VkQueue queue, const void* info) {
  using Present = vkapi::VkResult (*)(vkapi::VkQueue, const void*);
  reinterpret_cast<Present>(vsRealPresent)(queue, info);
  return vkapi::VK_ERROR_DEVICE_LOST;
}

// A GPU lost while a frame is shown reaches the caller as GpuLostError naming the step, after the
// lost-GPU handler ran; the window can still be closed.
TEST_F(VsX11Window, ALostGpuAtAcquireOrPresentIsReported) {
  struct Case {
    const char* step;
    vkapi::VkVoidFn vkapi::VkTable::*entry;
    vkapi::VkVoidFn replacement;
    const char* detail;
  };
  const Case cases[] = {
      {"acquire", &vkapi::VkTable::vkAcquireNextImageKHR, reinterpret_cast<vkapi::VkVoidFn>(vsLostAcquire),
       "no picture of the window could be had"},
      {"present", &vkapi::VkTable::vkQueuePresentKHR, reinterpret_cast<vkapi::VkVoidFn>(vsLostAfterPresent),
       "the window's picture could not be shown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    std::shared_ptr<X11Window> w = createX11Window("vs", 32, 24, false);
    w->makeCurrent();
    w->swap();  // a swapchain exists, so the next frame goes straight to the step
    int handled = 0;
    setGpuLostHandler([&] {
      ++handled;
      return std::string("Saved a copy.");
    });
    std::string message;
    {
      vktest::VkTableGuard guard;
      vsRealPresent = vkCtx().vk.vkQueuePresentKHR;
      vkCtx().vk.*c.entry = c.replacement;
      w->makeCurrent();
      try {
        w->swap();
      } catch (const GpuLostError& e) {
        message = e.what();
      }
    }
    setGpuLostHandler(nullptr);
    EXPECT_EQ(handled, 1);
    EXPECT_NE(message.find(c.detail), std::string::npos) << message;
    EXPECT_NE(message.find("Saved a copy."), std::string::npos) << message;
    w->destroy();
    EXPECT_FALSE(w->vkSurface);
  }
}

TEST(VsChoices, FormatAndPresentMode) {
  constexpr uint32_t srgb = 50, bgra = 44, rgba = 37, other = 64;
  struct FormatCase {
    std::vector<VkSurfaceFormatChoice> offered;
    uint32_t format, colorSpace;
  };
  for (const FormatCase& c : {FormatCase{{{srgb, 0}, {bgra, 0}}, bgra, 0}, FormatCase{{{other, 3}, {rgba, 1}}, rgba, 1},
                              FormatCase{{{other, 3}, {srgb, 0}}, other, 3}}) {
    VkSurfaceFormatChoice got = chooseSurfaceFormat(c.offered);
    EXPECT_EQ(got.format, c.format);
    EXPECT_EQ(got.colorSpace, c.colorSpace);
  }
  struct ModeCase {
    bool paced;
    std::vector<uint32_t> offered;
    uint32_t mode;
  };
  for (const ModeCase& c : {ModeCase{true, {kPresentImmediate, kPresentMailbox, kPresentFifo}, kPresentFifo},
                            ModeCase{false, {kPresentFifo, kPresentImmediate, kPresentMailbox}, kPresentImmediate},
                            ModeCase{false, {kPresentMailbox, kPresentFifo}, kPresentMailbox},
                            ModeCase{false, {kPresentFifo}, kPresentFifo}, ModeCase{false, {}, kPresentFifo}})
    EXPECT_EQ(choosePresentMode(c.paced, c.offered), c.mode);
}

}  // namespace
}  // namespace mirsel
