// Draws on Mesa's llvmpipe into off-screen targets, read back bottom row first and compared with
// pixels that the test computes: which pixel centres the primitives cover.
#include <gtest/gtest.h>

#include "draw_cases.h"
#include "gl_context.h"
#include "gpu/gpu.h"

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

}  // namespace
}  // namespace mirsel
