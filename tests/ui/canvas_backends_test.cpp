// One Canvas frame (rounded rects, rings, text, an image, two clips) drawn by OpenGL on llvmpipe
// and by Vulkan on lavapipe. The backend is chosen once per process, so each draws in a child
// process of this test executable (the CanvasBackendsChild suite, told its backend by a variable);
// the parent compares the two read-backs and keeps both pictures as PNGs in the scratch folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/gpu/vk_glslang.h"
#include "support/ui/canvas_gl.h"
#include "gpu/vk_drawing.h"
#include "support/testsupport.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

constexpr int32_t kBackendsW = 200, kBackendsH = 120;

void drawBackendsFrame(Canvas& c, GlyphAtlas& atlas, const GpuTexture& image) {
  beginCanvas(c, kBackendsW, kBackendsH);
  const Color teal = makeColor(0.1f, 0.7f, 0.6f, 1), amber = makeColor(1, 0.7f, 0.1f, 1);
  const Color white = makeColor(1, 1, 1, 1), veil = makeColor(0.3f, 0.3f, 0.9f, 0.6f);
  fillRoundRect(c, {8, 8, 80, 44}, 10, teal);
  strokeRoundRect(c, {100, 8, 90, 44}, 7, 3, amber);
  strokeCircle(c, {40, 85}, 22, 4, white);
  strokeCircle(c, {40, 85}, 10, 2, amber);
  drawImage(c, image, {150, 60, 40, 40}, white, 0, 0, 1, 1);
  pushClip(c, {70, 60, 60, 25});
  drawText(c, atlas, "Mirsel Wg", 66, 80, 16, white);
  popClip(c);
  pushClip(c, {60, 90, 80, 25});
  fillRoundRect(c, {50, 80, 100, 40}, 12, veil);
  drawText(c, atlas, "AVA", 75, 110, 18, amber);
  popClip(c);
}

std::string backendsPath(const std::string& backend, const char* ext) {
  return testsupport::scratchPath("canvas-" + backend + ext);
}

TEST(CanvasBackendsChild, Frame) {
  const char* backend = std::getenv("MIRSEL_CANVAS_BACKEND");
  // CTest never runs a ...Child suite alone; its parent names the backend.
  ASSERT_NE(backend, nullptr) << "run by CanvasBackends.SameOnVulkanAsOnOpenGL";
  const bool vulkan = std::string(backend) == "vk";
  std::unique_ptr<vktest::VkBackendScope> scope;
  if (vulkan) {
    scope = std::make_unique<vktest::VkBackendScope>();
  } else {
    ensureGlContext();
  }
  CanvasPtr canvas = newCanvasPipeline();
  GlyphAtlasPtr atlas = loadGlyphAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  std::vector<uint8_t> texels(16 * 16 * 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      uint8_t* p = &texels[size_t(y * 16 + x) * 4];
      p[0] = uint8_t(x * 16);
      p[1] = uint8_t(y * 16);
      p[2] = (x / 4 + y / 4) % 2 ? 255 : 40;
      p[3] = 255;
    }
  GpuTexture image = gpuNewTexture(16, 16, TextureFormat::rgba8, texels.data(), false, true);
  drawBackendsFrame(*canvas, *atlas, image);
  Pixels first = uitest::renderCanvas(*canvas);
  const int32_t pipelines = vkPipelinesMade();
  // The same frame again: on Vulkan every pipeline it needs exists already.
  drawBackendsFrame(*canvas, *atlas, image);
  Pixels again = uitest::renderCanvas(*canvas);
  if (vulkan) {
    EXPECT_EQ(vkPipelinesMade(), pipelines);
    EXPECT_EQ(vkCtx().validationMessages, 0);
    EXPECT_FALSE(vkCtx().validationError);
  }
  EXPECT_EQ(first.rgba, again.rgba);
  savePng(first, backendsPath(backend, ".png"));
  testsupport::writeFile(backendsPath(backend, ".rgba"),
                         std::string_view(reinterpret_cast<const char*>(first.rgba.data()), first.rgba.size()));
  gpuDestroyTexture(image);
  releaseCanvasGpu(*canvas);
}

TEST(CanvasBackends, SameOnVulkanAsOnOpenGL) {
  std::vector<std::string> pictures;
  for (const char* backend : {"gl", "vk"}) {
    setenv("MIRSEL_CANVAS_BACKEND", backend, 1);
    setenv("MIRSEL_TEST_OWNER", testsupport::scratchOwner().c_str(), 1);
    std::string out;
    const int rc = testsupport::runTool({"/proc/self/exe", "--gtest_filter=CanvasBackendsChild.Frame"}, out);
    unsetenv("MIRSEL_CANVAS_BACKEND");
    unsetenv("MIRSEL_TEST_OWNER");
    ASSERT_EQ(rc, 0) << backend << ":\n" << out;
    EXPECT_EQ(out.find("Vulkan: "), std::string::npos) << out;
    pictures.push_back(testsupport::readFile(backendsPath(backend, ".rgba")));
    std::remove(backendsPath(backend, ".rgba").c_str());
    ASSERT_EQ(pictures.back().size(), size_t(kBackendsW) * kBackendsH * 4) << backend;
  }
  const std::string& gl = pictures[0];
  const std::string& vk = pictures[1];
  // A pixel whose 3 x 3 neighbourhood is one colour in the OpenGL picture lies inside a shape (or
  // outside all): it must agree exactly. Edge pixels may differ by the rasterisers' rounding, up
  // to 16 levels a channel.
  auto at = [](const std::string& p, int x, int y, int ch) { return uint8_t(p[(size_t(y) * kBackendsW + x) * 4 + ch]); };
  int inner = 0, badInner = 0, badEdge = 0;
  std::string firstBad;
  for (int y = 1; y + 1 < kBackendsH; ++y)
    for (int x = 1; x + 1 < kBackendsW; ++x) {
      bool uniform = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          for (int ch = 0; ch < 4; ++ch) uniform &= at(gl, x + dx, y + dy, ch) == at(gl, x, y, ch);
      int diff = 0;
      for (int ch = 0; ch < 4; ++ch) diff = std::max(diff, std::abs(int(at(gl, x, y, ch)) - int(at(vk, x, y, ch))));
      inner += uniform;
      const bool bad = uniform ? diff > 0 : diff > 16;
      (uniform ? badInner : badEdge) += bad;
      if (bad && firstBad.empty()) firstBad = std::to_string(x) + ", " + std::to_string(y);
    }
  EXPECT_GT(inner, kBackendsW * kBackendsH / 2);
  EXPECT_EQ(badInner, 0) << "first at " << firstBad;
  EXPECT_EQ(badEdge, 0) << "first at " << firstBad;
}

}  // namespace
}  // namespace mirsel
