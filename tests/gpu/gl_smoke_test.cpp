/*
 * Clears a 4 x 4 target to orange and reads its 64 bytes back through the real driver; the green
 * of 0.5 comes back as 128, since 127.5 rounds up.
 */
#include <gtest/gtest.h>

#include "gl_context.h"
#include "gpu/gpu.h"

namespace mirsel {
namespace {

TEST(GlSmoke, ClearTarget) {
  ensureGlContext();
  GpuInfo info = gpuInfo();
  std::printf("%s | %s | %s\n", info.vendor.c_str(), info.renderer.c_str(), info.version.c_str());
  GpuTarget t = gpuNewTarget(4, 4, false, 0, tfRGBA8, false);
  gpuBeginTarget(t, clearColor(1, 0.5, 0, 1, false));
  gpuEndTarget(nullptr);
  uint8_t px[64];
  gpuReadTargetPixels(t, 0, 0, 4, 4, px);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 128);
  EXPECT_EQ(px[2], 0);
  gpuDestroyTarget(t);
}

}  // namespace
}  // namespace mirsel
