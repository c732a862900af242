// The texture memory budget of MIRSEL_GL_MEMORY_MB. The variable is read once per process, on the
// first large texture; CTest runs every case in a process of its own, and each case also starts the
// backend's reading afresh so that a run of the whole executable agrees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/errors.h"
#include "support/gpu/gl_context.h"
#include "gpu/gl_api.h"
#include "gpu/gl_internal.h"
#include "gpu/gpu.h"

namespace mirsel {
namespace {

constexpr int64_t kMiB = 1048576;

class GlBudget : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    glState().memoryBudget = -1;
    base = glState().textureBytes;
  }
  void TearDown() override {
    for (const GpuTexture& t : made) gpuDestroyTexture(t);
    EXPECT_EQ(glState().textureBytes, base);
    ::unsetenv("MIRSEL_GL_MEMORY_MB");
  }
  // Textures of `mib` MiB each (RGBA8, 2048 texels wide).
  void count(int mib, int times) {
    for (int i = 0; i < times; ++i) made.push_back(gpuNewTexture(2048, mib * 128, TextureFormat::rgba8, nullptr, false, true));
  }
  std::string refusal(int32_t w, int32_t h, TextureFormat f) {
    try {
      made.push_back(gpuNewTexture(w, h, f, nullptr, false, true));
    } catch (const GpuMemoryError& e) {
      return e.what();
    }
    return "";
  }
  int64_t base = 0;
  std::vector<GpuTexture> made;
};

TEST_F(GlBudget, SixtyFourMiBRefusesWhatWouldPassIt) {
  ::setenv("MIRSEL_GL_MEMORY_MB", "64", 1);
  count(15, 4);
  ASSERT_EQ(glState().textureBytes, base + 60 * kMiB);
  EXPECT_EQ(refusal(1024, 1024, TextureFormat::rgba32F),
            "The GPU is out of memory, for a texture of 1024 x 1024 (tfRGBA32F)");
  EXPECT_EQ(glState().textureBytes, base + 60 * kMiB);
  EXPECT_EQ(refusal(1024, 1024, TextureFormat::rgba8), "");  // 4 MiB more fits

  // A texture given new contents past the budget ends up holding nothing.
  GpuTexture grown = made.back();
  EXPECT_THROW(gpuSetTextureData(grown, 2048, 2048, nullptr, false, true), GpuMemoryError);
  EXPECT_FALSE(gpuTextureValid(grown));
  EXPECT_EQ(glState().textureBytes, base + 60 * kMiB);
}

TEST_F(GlBudget, ReadOnceOnTheFirstLargeTexture) {
  ::setenv("MIRSEL_GL_MEMORY_MB", "1", 1);
  EXPECT_EQ(refusal(2047, 1024, TextureFormat::rgba8), "");  // below 8 MiB: never checked
  EXPECT_NE(refusal(2048, 1024, TextureFormat::rgba8), "");  // exactly 8 MiB: checked, and over
  ::setenv("MIRSEL_GL_MEMORY_MB", "0", 1);
  EXPECT_NE(refusal(2048, 1024, TextureFormat::rgba8), "");
}

TEST_F(GlBudget, TextThatIsNotANumberMeansNoBudget) {
  for (const char* text : {"64MB", "abc", "-5", "0", " 64", "99999999999999999999"}) {
    glState().memoryBudget = -1;
    ::setenv("MIRSEL_GL_MEMORY_MB", text, 1);
    EXPECT_EQ(refusal(2048, 1024, TextureFormat::rgba8), "") << text;
    EXPECT_EQ(glState().memoryBudget, 0) << text;
  }
}

TEST_F(GlBudget, FourGiBBudgetWorks) {
  ::setenv("MIRSEL_GL_MEMORY_MB", "4096", 1);
  // Counts as large as the budget without making them: the total is the backend's own number.
  glState().textureBytes = base + 4090 * kMiB;
  EXPECT_NE(refusal(1024, 1024, TextureFormat::rgba32F), "");
  EXPECT_EQ(glState().memoryBudget, 4096 * kMiB);
  glState().textureBytes = base + 4000 * kMiB;
  EXPECT_EQ(refusal(1024, 1024, TextureFormat::rgba32F), "");
  glState().textureBytes -= 4000 * kMiB;
}

TEST_F(GlBudget, FailedTargetLeavesThePreviousFramebufferAndNothingMade) {
  ::setenv("MIRSEL_GL_MEMORY_MB", "64", 1);
  count(25, 2);
  GpuTarget current = gpuNewTarget(4, 4, false, 0, TextureFormat::rgba8, false);
  gpuBeginTarget(current, ClearOp{});
  gl::GLint fb = 0;
  gl::glGetIntegerv(gl::GL_DRAW_FRAMEBUFFER_BINDING, &fb);
  ASSERT_NE(fb, 0);
  struct Case {
    TextureFormat color;
    bool depthTexture;
  } cases[] = {
      {TextureFormat::rgba32F, false},  // the colour texture fails
      {TextureFormat::rgba8, true},     // the colour texture (8 MiB) fits, its depth texture does not
  };
  for (const Case& c : cases) {
    EXPECT_THROW(gpuNewTarget(c.color == TextureFormat::rgba8 ? 2048 : 1024, 1024, true, 0, c.color, c.depthTexture),
                 GpuMemoryError);
    gl::GLint draw = 0, read = 0;
    gl::glGetIntegerv(gl::GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    gl::glGetIntegerv(gl::GL_READ_FRAMEBUFFER_BINDING, &read);
    EXPECT_EQ(draw, fb);
    EXPECT_EQ(read, fb);
    EXPECT_EQ(glState().textureBytes, base + 50 * kMiB + 64);
  }
  gpuEndTarget(nullptr);
  gpuDestroyTarget(current);
}

}  // namespace
}  // namespace mirsel
