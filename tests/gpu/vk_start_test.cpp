// The graphics start-up with the Vulkan backend in its slot: a computer without a Vulkan driver
// falls back to OpenGL and says why; with lavapipe, MIRSEL_GRAPHICS=vk opens the main window on a
// Vulkan surface. The first case must run before the process has a Vulkan device.
#include <gtest/gtest.h>

#include <algorithm>

#include "gpu/gpu_backend.h"
#include "gpu/vk_backend.h"
#include "gpu/vk_surface_internal.h"
#include "platform/graphics.h"
#include "platform/x11lib.h"
#include "platform/x11window.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using testsupport::EnvVar;

// Puts the Vulkan backend in its slot and, afterwards, the former one back. The notes and the
// status are globals, so they are cleared to keep one test's messages out of the next.
class VsStart : public ::testing::Test {
 protected:
  void SetUp() override {
    bindX11Libraries();
    saved_ = setGpuBackendSlot(GpuBackendKind::vulkan, &vulkanBackendOps());
    graphicsNotes.clear();
    graphicsStatus.clear();
  }
  void TearDown() override {
    setGpuBackendSlot(GpuBackendKind::vulkan, saved_);
    gpuBackend = GpuBackendKind::openGL;
  }
  testsupport::ScratchDir config{"vs-start"};
  // Declared after config, whose folder it names, so the settings and the pipeline cache stay
  // inside the scratch folder.
  EnvVar xdg{"XDG_CONFIG_HOME", config.str()};
  EnvVar backend{"MIRSEL_BACKEND", std::nullopt};
  EnvVar wayland{"WAYLAND_DISPLAY", std::nullopt};
  GpuBackendOps* saved_ = nullptr;
};

TEST_F(VsStart, WithoutAVulkanDriverOpenGLStartsAndTheNoteSaysWhy) {
  EnvVar graphics("MIRSEL_GRAPHICS", std::nullopt);
  // This file is never written, so the Vulkan loader finds no driver. With MIRSEL_GRAPHICS unset,
  // the wish for Vulkan comes from the settings file below.
  EnvVar icd("VK_ICD_FILENAMES", config.str("no-driver.json"));
  std::filesystem::create_directories(config.str("mirsel"));
  ASSERT_TRUE(testsupport::writeFile(config.str("mirsel/settings.json"), "{\"graphics\": \"vulkan\"}"));
  WindowRef w = startGraphics("Mirsel", 200, 150, false);
  EXPECT_EQ(gpuBackend, GpuBackendKind::openGL);
  // The cache path is set even though the start ends on OpenGL.
  EXPECT_EQ(pipelineCachePath, config.str("mirsel/vulkan-pipelines.bin"));
  ASSERT_EQ(graphicsNotes.size(), 1u);
  EXPECT_EQ(graphicsNotes[0], "Mirsel is drawing with OpenGL. Vulkan could not start: This computer has no Vulkan driver");
  EXPECT_FALSE(vkCtx().device);
  closeWindow(*w);
}

TEST_F(VsStart, MirselGraphicsVkOpensTheMainWindowOnAVulkanSurface) {
  EnvVar graphics("MIRSEL_GRAPHICS", "vk");
  WindowRef w = startGraphics("Mirsel", 200, 150, false);
  EXPECT_EQ(gpuBackend, GpuBackendKind::vulkan);
  EXPECT_TRUE(graphicsNotes.empty());
  auto* x = dynamic_cast<X11Window*>(w->platform.get());
  ASSERT_TRUE(x);
  ASSERT_TRUE(x->vkSurface);
  // Opening the window also makes its surface the current window target; closing it must clear
  // that again, as the last check shows.
  EXPECT_EQ(vkTargetStack().windowTarget, x->vkSurface->target);
  EXPECT_EQ(x->vkSurface->target->width, w->width);
  makeCurrent(*w);
  gpuBeginWindowFrame(w->width, w->height, 0.2, 0.4, 0.6, 1, true);
  gpuEndFrame();
  swapBuffers(*w);
  std::vector<uint8_t> pixel(4);
  // Read after the swap, so the target must keep its picture through a present. The clear colour
  // times 255 gives the bytes: 0.2 is 51, 0.4 is 102 and 0.6 is 153.
  gpuReadWindowPixels(0, 0, 1, 1, pixel.data());
  EXPECT_EQ(pixel, (std::vector<uint8_t>{51, 102, 153, 255}));
  closeWindow(*w);
  EXPECT_FALSE(vkTargetStack().windowTarget);
}

}  // namespace
}  // namespace mirsel
