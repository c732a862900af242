// Draws on Mesa's llvmpipe into off-screen targets, read back bottom row first and compared with
// pixels that the test computes: which pixel centres the primitives cover.
#include <gtest/gtest.h>

#include <regex>

#include "draw_cases.h"
#include "support/gpu/gl_context.h"
#include "gpu/gl_api.h"
#include "gpu/gl_internal.h"
#include "gpu/gpu.h"
#include "support/testsupport.h"
#include "texture_cases.h"

namespace mirsel {
namespace {

TEST(GlDraw, PrimitiveTable) {
  ensureGlContext();
  GpuShader shader = gpuNewShader(kPixelVertex, kColorFragment);
  drawcases::checkDrawCases(shader, drawcases::primitiveDrawCases(), "");
}

TEST(GlDraw, CompilerSchemeAtRunTime) {
  ensureGlContext();
  drawcases::checkCompilerScheme();
}

// The driver frees the program: its name no longer names one, and it is not left in use.
TEST(GlDraw, DestroyedProgramIsFreed) {
  ensureGlContext();
  GpuMesh full = gpuNewMesh(0, {}, 0, {}, false);
  texturecases::checkDestroyedProgramDrawsNothing(full);
  GpuShader white = gpuNewShader(kFullVertex, kWhite);
  const gl::GLuint name = static_cast<GlShader&>(*white).program;
  ASSERT_NE(name, 0u);
  gpuUseShader(white);
  gpuDestroyShader(white);
  gl::GLint current = -1;
  gl::glGetIntegerv(gl::GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, 0);
  while (gl::glGetError() != gl::GL_NO_ERROR) {
  }
  gl::GLint status = 0;
  gl::glGetProgramiv(name, gl::GL_LINK_STATUS, &status);
  EXPECT_EQ(gl::glGetError(), gl::GL_INVALID_VALUE) << "program " << name << " is still there";
  EXPECT_EQ(gpuUniformLocation(white, "uZ"), -1);
  gpuDestroyMesh(full);
}

// The largest texture side is the driver's, and a texture that wide can be made.
TEST(GlDraw, LargestTextureSideIsTheDriversAndCanBeMade) {
  ensureGlContext();
  std::string limits;
  ASSERT_EQ(testsupport::runTool({"glxinfo", "-l"}, &limits), 0);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(limits, m, std::regex(R"(GL_MAX_TEXTURE_SIZE = (\d+))"))) << limits;
  const int32_t side = gpuMaxTextureSize();
  EXPECT_EQ(side, std::stoi(m[1]));
  GpuTexture wide = gpuNewTexture(side, 1, TextureFormat::r8, nullptr, false, true);
  EXPECT_TRUE(gpuTextureValid(wide));
  EXPECT_FALSE(gpuHadError());
  gpuDestroyTexture(wide);
}

}  // namespace
}  // namespace mirsel
