// Textures, samplers, mipmaps, multisampled targets, blits and depth on llvmpipe, each compared with
// values the test computes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/gpu/gl_context.h"
#include "texture_cases.h"
#include "gpu/gl_api.h"
#include "gpu/gl_internal.h"
#include "gpu/gpu.h"

namespace mirsel {
namespace {

// Holds the one mesh that the tests and the shared cases draw with; it has no attributes, so the
// shaders place its three vertices themselves.
class GlTextures : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    full = gpuNewMesh(0, {}, 0, {}, false);
  }
  void TearDown() override { gpuDestroyMesh(full); }
  // Draws the whole target with the shader, whose uniforms `setup` sets.
  void fill(const GpuShader& shader, double z = 0) {
    gpuUseShader(shader);
    gpuSetUniformInt(shader, "uTex", 0);
    // A z of 0 lies in the middle of the clip range and is stored as depth 0.5, which the depth
    // test below counts on.
    gpuSetUniformFloat(shader, "uZ", z);
    gpuDraw(full, PrimitiveKind::triangles, 0, 3);
  }
  Pixels drawInto(int32_t w, int32_t h, const GpuShader& shader, const GpuTexture& tex) {
    return texturecases::drawWith(full, w, h, shader, tex);
  }
  GpuMesh full;
};

TEST_F(GlTextures, EveryFormatUploadedAndSampled) { texturecases::checkEveryFormatSampled(full); }

TEST_F(GlTextures, FourSampleTargetResolved) { texturecases::checkFourSampleResolve(full); }

TEST_F(GlTextures, SamplerOverrideDepthTestsAndBlendModes) {
  texturecases::checkSamplerOverride(full);
  texturecases::checkDepthTestsAndBlendModes(full);
}

TEST_F(GlTextures, SharedSamplerAndMipmapAverages) {
  GpuShader at = gpuNewShader(kFullVertex, texturecases::kSampleLod);
  // Draws one pixel with the given coordinates and mip level and returns its red. The uniforms are
  // set before drawInto and stay with the program, so they hold for that draw.
  auto sample = [&](const GpuTexture& tex, float u, float v, float lod) {
    gpuUseShader(at);
    gpuSetUniformVec2(at, "uUv", u, v);
    gpuSetUniformFloat(at, "uLod", lod);
    Pixels p = drawInto(1, 1, at, tex);
    return int(p.at(0, 0)[0]);
  };
  // At u = 0.5 the sample lies on the border of the two texels: nearest takes the second, linear
  // gives 127.5. At u = 0 it lies half a texel before the first: repeat mixes in the last for
  // 127.5, clamping gives 0.
  const uint8_t blackWhite[] = {0, 0, 0, 255, 255, 255, 255, 255};
  GpuTexture nearestRepeat = gpuNewTexture(2, 1, TextureFormat::rgba8, blackWhite, false, false);
  GpuTexture linearRepeat = gpuNewTexture(2, 1, TextureFormat::rgba8, blackWhite, true, false);

  EXPECT_EQ(sample(nearestRepeat, 0.5f, 0.5f, 0), 255);  // nearest: the second texel
  EXPECT_NEAR(sample(linearRepeat, 0.0f, 0.5f, 0), 128, 1);  // repeat: wraps to the last texel
  // The shared sampler, linear and clamped, wins over the settings of both textures while it is
  // bound. Unbinding it has to bring their own settings back.
  gpuBindSampler(0, true);
  EXPECT_NEAR(sample(nearestRepeat, 0.5f, 0.5f, 0), 128, 1);  // linear between the two
  EXPECT_EQ(sample(linearRepeat, 0.0f, 0.5f, 0), 0);          // clamped to the first texel
  gpuBindSampler(0, false);
  EXPECT_EQ(sample(nearestRepeat, 0.5f, 0.5f, 0), 255);
  EXPECT_NEAR(sample(linearRepeat, 0.0f, 0.5f, 0), 128, 1);

  for (const GpuTexture& t : {nearestRepeat, linearRepeat}) gpuDestroyTexture(t);
  texturecases::checkMipmapAverages(full);
}

TEST_F(GlTextures, BlitFlipsWithTheScissorOn) {
  texturecases::checkColorBlits();
  // The window stays the current target.
  gl::GLint draw = -1;
  // The blits bind framebuffers of their own; the -1 set above keeps a failed query from looking
  // like the window's 0.
  gl::glGetIntegerv(gl::GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  EXPECT_EQ(draw, 0);
}

TEST_F(GlTextures, NilTextureEmptiesTheUnit) { texturecases::checkNilTextureEmptiesTheUnit(full); }

TEST_F(GlTextures, UnsignedIntegerBlits) { texturecases::checkUintBlits(full); }

TEST_F(GlTextures, DepthBlitsAndCopies) { texturecases::checkDepthBlits(full); }

TEST_F(GlTextures, DepthReadsAndViewportDepthCopies) {
  GpuShader white = gpuNewShader(kFullVertex, kWhite);
  // The last flag asks for depth as a texture that can be sampled. Without it, as for scene below,
  // the target still has depth but gpuTargetDepth gives null.
  GpuTarget withTexture = gpuNewTarget(8, 8, true, 0, TextureFormat::rgba8, true);
  ASSERT_NE(gpuTargetDepth(withTexture), nullptr);
  EXPECT_EQ(gpuTargetDepth(withTexture)->format, TextureFormat::depth32F);
  EXPECT_TRUE(gpuTargetHasDepth(withTexture));
  gpuBeginTarget(withTexture, clearColor(0, 0, 0, 1, true));
  gpuEndTarget(nullptr);
  EXPECT_EQ(gpuReadDepthAt(withTexture, 3, 3), 1.0f);

  // A scene target (depth buffer) drawn at depth 0.5.
  GpuTarget scene = gpuNewTarget(8, 8, true, 0, TextureFormat::rgba8, false);
  GpuTarget same = gpuNewTarget(8, 8, true, 0, TextureFormat::rgba8, false);
  EXPECT_EQ(gpuTargetDepth(scene), nullptr);
  EXPECT_TRUE(gpuTargetHasDepth(scene));
  // Cleared to depth 1, so a 0.5 found in this target later must have come from the copy.
  gpuBeginTarget(same, clearColor(0, 0, 0, 1, true));
  gpuEndTarget(nullptr);
  gpuBeginTarget(scene, clearColor(0, 0, 0, 1, true));
  gpuSetDepthTest(true);
  gpuSetDepthFunc(DepthFunc::less);
  fill(white, 0.0);
  gpuSetDepthTest(false);
  // The source is the current target, so scene has to stay begun until both copies have been
  // tried.
  EXPECT_TRUE(gpuCopyViewportDepth(same));
  // A depth blit needs equal formats on both sides. The refusal is reported as false, and the
  // target keeps its 1.0, as checked further down.
  EXPECT_FALSE(gpuCopyViewportDepth(withTexture));  // 32-bit float depth against 24-bit
  gl::GLint draw = -1, read = -1;
  gl::glGetIntegerv(gl::GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  gl::glGetIntegerv(gl::GL_READ_FRAMEBUFFER_BINDING, &read);
  EXPECT_EQ(draw, int(static_cast<GlTarget&>(*scene).framebuffer));
  EXPECT_EQ(read, draw);
  gpuEndTarget(nullptr);

  // Depth in 24 bits has no exact 0.5, since half of 2^24 - 1 is not whole; the error of about
  // 3e-8 is well inside the tolerance.
  EXPECT_NEAR(gpuReadDepthAt(scene, 2, 5), 0.5f, 1e-6);
  EXPECT_NEAR(gpuReadDepthAt(same, 2, 5), 0.5f, 1e-6);
  EXPECT_EQ(gpuReadDepthAt(withTexture, 2, 5), 1.0f);
  // No depth is negative, so a -1 that is left would show a value the read did not write.
  std::vector<float> depths(64, -1.0f);
  gpuReadTargetDepth(same, 0, 0, 8, 8, depths.data());
  for (float d : depths) EXPECT_NEAR(d, 0.5f, 1e-6);
  for (const GpuTarget& t : {withTexture, scene, same}) gpuDestroyTarget(t);
}

}  // namespace
}  // namespace mirsel
