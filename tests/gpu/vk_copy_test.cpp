// Copies, blits, mipmaps and texture contents on lavapipe under the validation layer: the clipping
// of copy rectangles, which path each copy takes (an image copy, or a draw with one of the copy
// programs) and what it leaves recorded, mip chains, depth copies from plain and multisampled
// scenes, and replaced texture contents. The blits, mipmaps and depth copies that OpenGL also
// runs are in vk_draw_test.cpp.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/gpu/gl_context.h"
#include "gpu/vk_drawing.h"
#include "support/gpu/vk_glslang.h"
#include "vk_testing.h"

namespace mirsel {
namespace {

using namespace vkapi;

// Each row feeds one rectangle through clipCopyRect and compares all six numbers afterwards. An
// offset before an edge is moved to 0, the opposite offset moves by the same amount and the extent
// shrinks to match. With sx = -10, sx becomes 0, dx becomes 10 and the width falls from 100 to 90.
TEST(VcClipCopyRect, CornersMoveAndTheRectangleNarrows) {
  struct ClipCase {
    const char* name;
    std::array<int32_t, 4> sizes;  // source w, h, destination w, h
    std::array<int32_t, 6> in;     // sx, sy, dx, dy, w, h
    // The expected return value: true while a rectangle with some width and height is left. The
    // two false rows end with a width of 0 and of -10.
    bool any;
    std::array<int32_t, 6> out;
  };
  const ClipCase cases[] = {
      {"source x before the edge", {100, 100, 100, 100}, {-10, 0, 0, 0, 100, 100}, true, {0, 0, 10, 0, 90, 100}},
      {"source y before the edge", {100, 100, 100, 100}, {0, -7, 0, 3, 50, 50}, true, {0, 0, 0, 10, 50, 43}},
      {"destination before both edges", {100, 100, 100, 100}, {0, 0, -5, -6, 100, 100}, true, {5, 6, 0, 0, 95, 94}},
      {"narrow source", {50, 20, 100, 100}, {10, 5, 0, 0, 100, 100}, true, {10, 5, 0, 0, 40, 15}},
      {"narrow destination", {100, 100, 30, 40}, {0, 0, 20, 10, 100, 100}, true, {0, 0, 20, 10, 10, 30}},
      {"past the source", {100, 100, 100, 100}, {100, 0, 0, 0, 10, 10}, false, {100, 0, 0, 0, 0, 10}},
      {"all before the edge", {100, 100, 100, 100}, {-20, 0, 0, 0, 10, 10}, false, {0, 0, 20, 0, -10, 10}},
  };
  for (const ClipCase& c : cases) {
    // A copy, because clipCopyRect takes the six numbers by reference and rewrites them in place.
    auto v = c.in;
    const bool any = clipCopyRect(c.sizes[0], c.sizes[1], c.sizes[2], c.sizes[3], v[0], v[1], v[2], v[3], v[4], v[5]);
    EXPECT_EQ(any, c.any) << c.name;
    // The rectangle is compared only where something is left to copy, so the out values of the two
    // false rows are not checked.
    if (c.any) {
      EXPECT_EQ(v, c.out) << c.name;
    }
  }
}

// Counts of the copy, blit and draw commands recorded while it lives; the commands still run.
struct VcCounts {
  int copies = 0, blits = 0, draws = 0;
};
// The counters sit behind a function with static storage because the wrappers that raise them are
// lambdas without captures, which is what lets them convert to plain Vulkan function pointers.
VcCounts& vcCounts() {
  static VcCounts counts;
  return counts;
}
// Swaps three entries of the device table for wrappers that count and then call the real function.
// Two of these must not be alive at once: the second would save the first one's wrapper as the
// real function, and that wrapper would then call itself without end.
struct VcCountingScope {
  // As a member it is constructed before the constructor body changes the table, and it is
  // destroyed with the scope.
  vktest::VkTableGuard guard;
  // Static for the same reason as the counters: the wrappers have no object through which to reach
  // them.
  static inline PFN_vkCmdCopyImage realCopy = nullptr;
  static inline PFN_vkCmdBlitImage realBlit = nullptr;
  static inline PFN_vkCmdDraw realDraw = nullptr;
  VcCountingScope() {
    // Counts start from zero in each scope, so a test can open several in turn and compare exact
    // numbers.
    vcCounts() = {};
    VkTable& vk = vkCtx().vk;
    realCopy = vk.vkCmdCopyImage;
    realBlit = vk.vkCmdBlitImage;
    realDraw = vk.vkCmdDraw;
    vk.vkCmdCopyImage = [](VkCommandBuffer cmd, VkHandle a, int32_t la, VkHandle b, int32_t lb, uint32_t n,
                           const VkImageCopy* r) {
      ++vcCounts().copies;
      realCopy(cmd, a, la, b, lb, n, r);
    };
    vk.vkCmdBlitImage = [](VkCommandBuffer cmd, VkHandle a, int32_t la, VkHandle b, int32_t lb, uint32_t n,
                           const VkImageBlit* r, uint32_t filter) {
      ++vcCounts().blits;
      realBlit(cmd, a, la, b, lb, n, r, filter);
    };
    vk.vkCmdDraw = [](VkCommandBuffer cmd, uint32_t count, uint32_t instances, uint32_t first, uint32_t firstInstance) {
      ++vcCounts().draws;
      realDraw(cmd, count, instances, first, firstInstance);
    };
  }
};

class VcCopyLive : public vktest::VkLiveTest {
 protected:
  // Declared ahead of full and white because members are initialised in this order: the mesh and
  // shader are made through the gpu front end while this scope exists, and are released before it
  // ends.
  vktest::VkBackendScope scope;
  GpuMesh full = gpuNewMesh(0, {}, 0, {}, false);
  GpuShader white = gpuNewShader(kFullVertex, kWhite);
  // Depth 0.25 over the left half of the current target and 0.75 over its right half.
  void drawHalves(int32_t w, int32_t h) {
    gpuSetDepthTest(true);
    // With the always comparison both draws write their depth whatever the target already holds.
    gpuSetDepthFunc(DepthFunc::always);
    gpuUseShader(white);
    // uZ runs from -1 to 1 and depth from 0 to 1, so -0.5 gives 0.25 and 0.5 gives 0.75. Each draw
    // covers only its own half because the viewport is narrowed to w / 2.
    for (auto [x, z] : {std::pair{0, -0.5}, {w / 2, 0.5}}) {
      gpuSetViewport(x, 0, w / 2, h);
      gpuSetUniformFloat(white, "uZ", z);
      gpuDraw(full, PrimitiveKind::triangles, 0, 3);
    }
    // Only the depth state is put back. The white shader stays bound and the viewport stays on the
    // right half, so callers that need another viewport set it afterwards.
    gpuSetDepthFunc(DepthFunc::less);
    gpuSetDepthTest(false);
  }
};

// Each texel spells out its own position, so a shifted, mirrored or swapped copy shows up as wrong
// bytes: texel (5, 3) is 5, 3, 6, 200. Positions stay distinct up to 256 in each direction, where
// the bytes wrap.
std::vector<uint8_t> vcNumberedTexels(int32_t w, int32_t h) {
  std::vector<uint8_t> texels(size_t(w) * size_t(h) * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &texels[(size_t(y) * size_t(w) + size_t(x)) * 4];
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = uint8_t(x ^ y);
      p[3] = 200;
    }
  return texels;
}

// The source x of -10 is clipped to 0 and the destination x moves to 10, so source columns 0 to 89
// land in columns 10 to 99. Columns 0 to 9 must still hold the zeros that a texture made without
// data starts with.
TEST_F(VcCopyLive, CopyFromBeforeTheSourceEdgeLandsMoved) {
  std::vector<uint8_t> texels = vcNumberedTexels(100, 100);
  auto source = newVkTexture(100, 100, TextureFormat::rgba8, texels.data(), false, true);
  auto dest = newVkTexture(100, 100, TextureFormat::rgba8, nullptr, false, true);
  copyTextureRect(*source, 0, *dest, 0, -10, 0, 0, 0, 100, 100);
  const std::string got = vktest::vkReadTexture(*dest, 0);
  std::string want(100 * 100 * 4, '\0');
  // Builds the expected picture row by row: 90 texels, 360 bytes, from the start of the source row
  // to ten texels into the destination row.
  for (int y = 0; y < 100; ++y) std::memcpy(&want[size_t(y * 100 + 10) * 4], &texels[size_t(y * 100) * 4], 90 * 4);
  EXPECT_TRUE(got == want);
  destroyVkTexture(*source);
  destroyVkTexture(*dest);
}

// Runs each copy in the middle of another target's drawing, counts the commands it records, then
// checks that the target, shader and draw state are as they were. A copy made by a draw has to set
// its own program, viewport and switches, so this is where a missed restore would show.
TEST_F(VcCopyLive, EachCopyTakesItsPathAndKeepsTheState) {
  std::vector<uint8_t> texels = vcNumberedTexels(4, 4);
  GpuTexture tex = gpuNewTexture(4, 4, TextureFormat::rgba8, texels.data(), false, true);
  GpuTarget source = gpuNewTextureTarget(tex, nullptr);
  GpuTarget plain = gpuNewTarget(4, 4, false, 0, TextureFormat::rgba8, false);
  GpuTarget half = gpuNewTarget(4, 4, false, 0, TextureFormat::rgba16F, false);
  GpuTarget depthOnly = gpuNewTextureTarget(nullptr, gpuNewTexture(4, 4, TextureFormat::depth32F, nullptr, false, true));
  // The counts are exact: a case with 0 and 0 must end without recording a copy or a draw.
  struct PathCase {
    const char* name;
    std::function<void()> run;
    int copies, draws;
  };
  const std::vector<PathCase> cases = {
      {"same format", [&] { gpuBlitTargets(source, plain, 0, 0, 4, 4, 0, 0, true, false, false, false); }, 1, 0},
      {"RGBA8 into RGBA16F", [&] { gpuBlitTargets(source, half, 0, 0, 4, 4, 0, 0, true, false, false, false); }, 0, 1},
      {"mirrored", [&] { gpuBlitTargets(source, plain, 0, 0, 4, 4, 0, 0, true, false, false, true); }, 0, 1},
      {"no colour on one side", [&] { gpuBlitTargets(source, depthOnly, 0, 0, 4, 4, 0, 0, true, true, true, false); }, 0, 0},
      {"nothing inside", [&] { gpuBlitTargets(source, plain, 4, 0, 4, 4, 0, 0, true, false, false, false); }, 0, 0},
      {"a layer onto itself",
       [&] {
         // The two 2 x 2 rectangles lie wholly inside the 4 x 4 texture, so clipping is not what
         // stops this copy. They share texel (1, 1), and the copy is skipped because source and
         // destination are the same layer.
         auto& t = *std::static_pointer_cast<VkTexture>(tex);
         copyTextureRect(t, 0, t, 0, 0, 0, 1, 1, 2, 2);
       },
       0, 0},
  };
  GpuTarget outer = gpuNewTarget(8, 8, true, 0, TextureFormat::rgba8, false);
  for (const PathCase& c : cases) {
    // Inside another target with its own state, which the copy must leave alone.
    gpuBeginTarget(outer, clearColor(0, 0, 0, 1, true));
    // The values differ from what a full 4 x 4 copy would set, such as the viewport 1, 2, 3, 4, so
    // state left behind by the copy cannot pass for the original.
    gpuUseShader(white);
    gpuSetViewport(1, 2, 3, 4);
    gpuSetBlendMode(BlendMode::add);
    gpuSetScissor(0, 0, 5, 5);
    gpuSetDepthTest(true);
    gpuSetColorMask(true);
    // Taken by value, so what the copy does to the live state cannot reach it.
    const VkDrawState before = vkDrawState();
    // Read after outer has begun, so that the barriers of beginning it are not charged to the
    // copy. A skipped copy must not even have changed an image's layout.
    const int32_t barriers = vkCtx().barrierCount;
    {
      VcCountingScope counting;
      c.run();
      EXPECT_EQ(vcCounts().copies, c.copies) << c.name;
      EXPECT_EQ(vcCounts().draws, c.draws) << c.name;
    }
    if (c.copies + c.draws == 0) {
      EXPECT_EQ(vkCtx().barrierCount, barriers) << c.name << ": nothing recorded";
    }
    const VkDrawState after = vkDrawState();
    EXPECT_EQ(after.viewport, before.viewport) << c.name;
    EXPECT_TRUE(after.blendOn && after.scissorOn && after.depthTest && after.colorMask) << c.name;
    EXPECT_EQ(after.scissorRect, before.scissorRect) << c.name;
    EXPECT_EQ(after.depthFunc, before.depthFunc) << c.name;
    EXPECT_EQ(currentVkTarget(), outer.get()) << c.name;
    EXPECT_EQ(currentVkShader().get(), white.get()) << c.name;
    // Undoes the state set above, so that each case starts from the same point.
    gpuSetDepthTest(false);
    gpuClearScissor();
    gpuSetBlendMode(BlendMode::none);
    gpuUnuseShader();
    gpuEndTarget(nullptr);
  }
  // The program exists by now because the cases that draw have used it.
  EXPECT_NE(vkCopyPrograms().colorCopy, nullptr);
  // The half-float target got the picture through the colour copy program.
  Pixels want = blankPixels(4, 4, {0, 0, 0, 0});
  // Only one case writes to half, so it still holds the unmirrored picture. The tolerance of 1
  // allows for rounding on the way through half floats.
  std::memcpy(want.rgba.data(), texels.data(), texels.size());
  EXPECT_EQ(pixelDiff(readTarget(half), want, 1), "");
  for (const GpuTarget& t : {source, plain, half, outer}) gpuDestroyTarget(t);
  gpuDestroyTexture(gpuTargetDepth(depthOnly));
  gpuDestroyTexture(tex);
}

// The texels of one mip level, rows packed; a level smaller than asked makes the validation layer
// report the copy.
std::string vcReadLevel(VkTexture& t, int32_t level, int32_t w, int32_t h) {
  VulkanContext& c = vkCtx();
  const int64_t size = int64_t{bytesPerTexel(t.format)} * w * h;
  VkBufferRec buffer = newVkBuffer(size, MemoryKind::mkReadback);
  VkCommandBuffer cmd = frameCommands();
  transitionImage(cmd, t, kRestingLayout, kLayoutTransferSrc, 0, level, 0);
  // The zeroed row length and image height tell Vulkan that rows are tightly packed, which is why
  // size needs no padding: a 2 x 1 RGBA8 level takes 8 bytes.
  VkBufferImageCopy region{};
  region.imageSubresource = {textureAspect(t), static_cast<uint32_t>(level), 0, 1};
  region.imageExtent = {static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1};
  c.vk.vkCmdCopyImageToBuffer(cmd, t.image, kLayoutTransferSrc, buffer.buffer, 1, &region);
  transitionImage(cmd, t, kLayoutTransferSrc, kRestingLayout, 0, level, 0);
  // The first argument makes the call wait for the batch; without that the mapped memory could be
  // read before the copy had run.
  submitBatch(true, 0, 0);
  std::string bytes(reinterpret_cast<const char*>(buffer.memory.mapped), static_cast<size_t>(size));
  deferDestroy(deferredBuffer, buffer.buffer, buffer.memory);
  return bytes;
}

TEST_F(VcCopyLive, MipChainsAndTexturesLeftWithout) {
  // A 5 x 3 texture of one colour: every level, 5 x 3, 2 x 1 and 1 x 1, holds that colour.
  const std::vector<uint8_t> colour = {40, 90, 160, 250};
  std::vector<uint8_t> texels;
  for (int i = 0; i < 15; ++i) texels.insert(texels.end(), colour.begin(), colour.end());
  GpuTexture odd = gpuNewTexture(5, 3, TextureFormat::rgba8, texels.data(), true, true);
  auto& t = *std::static_pointer_cast<VkTexture>(odd);
  {
    VcCountingScope counting;
    gpuGenerateMipmaps(odd);
    // One blit for each level after the first: 5 x 3 to 2 x 1, then 2 x 1 to 1 x 1.
    EXPECT_EQ(vcCounts().blits, 2);
    EXPECT_EQ(vcCounts().copies, 1);  // level 0 into the new image
  }
  ASSERT_EQ(t.mipLevels, 3);
  const std::array<std::array<int32_t, 2>, 3> sizes = {{{5, 3}, {2, 1}, {1, 1}}};
  for (int32_t level = 0; level < 3; ++level) {
    const auto [w, h] = sizes[size_t(level)];
    const std::string got = vcReadLevel(t, level, w, h);
    for (int32_t i = 0; i < w * h; ++i)
      EXPECT_EQ(got.substr(size_t(i) * 4, 4), std::string(colour.begin(), colour.end())) << "level " << level;
  }
  // Again on the existing chain: only the blits.
  {
    VcCountingScope counting;
    gpuGenerateMipmaps(odd);
    EXPECT_EQ(vcCounts().blits, 2);
    EXPECT_EQ(vcCounts().copies, 0);
  }
  gpuDestroyTexture(odd);

  // Textures that keep their one level: formats that cannot be blitted or filtered, a single
  // texel and an array.
  VulkanContext& c = vkCtx();
  const uint32_t r32f = vkFormatOf(TextureFormat::r32F);
  ASSERT_TRUE(formatSupports(r32f, 0x400));
  const VkFlags realFeatures = c.formatFeatures[r32f];
  // Clears the linear filtering bit in the context's own feature table, so that R32F is treated as
  // a format that cannot be filtered. The assertion that can leave the test comes before this
  // change, and the checks after it do not return early, so the real value is put back at the end.
  c.formatFeatures[r32f] = realFeatures & ~VkFlags{0x1000};
  struct KeptCase {
    const char* name;
    TextureFormat format;
    int32_t w, h, layers;
  };
  const KeptCase kept[] = {
      {"R32F without linear filtering", TextureFormat::r32F, 4, 4, 0}, {"RGBA32UI", TextureFormat::rgba32UI, 4, 4, 0},
      {"32-bit depth", TextureFormat::depth32F, 4, 4, 0},              {"depth and stencil", TextureFormat::depth24Stencil8, 4, 4, 0},
      {"one texel", TextureFormat::rgba8, 1, 1, 0},                    {"array", TextureFormat::rgba8, 4, 4, 2},
  };
  for (const KeptCase& k : kept) {
    // Filled in by hand and passed to make, because gpuNewTexture takes no layer count and one
    // case needs an array of two.
    auto tex = std::make_shared<VkTexture>();
    tex->width = k.w;
    tex->height = k.h;
    tex->format = k.format;
    tex->layers = k.layers;
    make(*tex, false);
    const VkHandle image = tex->image;
    {
      VcCountingScope counting;
      gpuGenerateMipmaps(tex);
      EXPECT_EQ(vcCounts().blits + vcCounts().copies, 0) << k.name;
    }
    EXPECT_EQ(tex->mipLevels, 1) << k.name;
    // The same handle shows that the image was not remade with room for more levels.
    EXPECT_EQ(tex->image, image) << k.name;
    destroyVkTexture(*tex);
  }
  c.formatFeatures[r32f] = realFeatures;
}

// The scene holds 0.25 on the left and 0.75 on the right. Its viewport is set to the right half,
// and the copy puts that part at the corner of dest: columns 0 to 3 become 0.75 and columns 4 to 7
// keep the cleared 1.0. The halves meet on a pixel boundary, so the four samples of a pixel agree
// and the same values hold for both sample counts.
TEST_F(VcCopyLive, ViewportDepthFromPlainAndFourSampleScenes) {
  for (int32_t samples : {0, 4}) {
    SCOPED_TRACE(samples);
    GpuTarget scene = gpuNewTarget(8, 8, true, samples, TextureFormat::rgba8, false);
    GpuTarget dest = gpuNewTarget(8, 8, true, 0, TextureFormat::rgba8, false);
    GpuTarget noDepth = gpuNewTarget(8, 8, false, 0, TextureFormat::rgba8, false);
    gpuBeginTarget(dest, clearColor(0, 0, 0, 1, true));
    gpuEndTarget(nullptr);
    gpuBeginTarget(scene, clearColor(0, 0, 0, 1, true));
    drawHalves(8, 8);
    gpuSetViewport(4, 0, 4, 8);
    // A destination without depth is refused with false, while the scene stays current for the
    // copy that follows.
    EXPECT_FALSE(gpuCopyViewportDepth(noDepth));
    {
      VcCountingScope counting;
      EXPECT_TRUE(gpuCopyViewportDepth(dest));
      // A multisampled depth image cannot be copied as it is: the multisample program draws it.
      EXPECT_EQ(vcCounts().copies, samples ? 0 : 1);
      EXPECT_EQ(vcCounts().draws, samples ? 1 : 0);
    }
    // The copy happens in the middle of the scene's drawing, so the shader, target and viewport
    // must survive it, also when the copy itself is a draw.
    EXPECT_EQ(currentVkShader().get(), white.get());
    EXPECT_EQ(currentVkTarget(), scene.get());
    EXPECT_EQ(gpuGetViewport().x, 4);
    gpuEndTarget(nullptr);
    // The first and last rows together show that the copy covered the full height.
    for (int y : {0, 7}) {
      for (int x = 0; x < 8; ++x)
        EXPECT_NEAR(gpuReadDepthAt(dest, x, y), x < 4 ? 0.75f : 1.0f, 1e-6) << x << ", " << y;
    }
    // The whole scene's depth into a fresh target.
    GpuTarget whole = gpuNewTarget(8, 8, true, 0, TextureFormat::rgba8, false);
    gpuCopyTargetDepth(scene, whole);
    for (int x = 0; x < 8; ++x) EXPECT_NEAR(gpuReadDepthAt(whole, x, 3), x < 4 ? 0.25f : 0.75f, 1e-6) << x;
    for (const GpuTarget& t : {scene, dest, noDepth, whole}) gpuDestroyTarget(t);
  }
  // Made by the four-sample round of the loop; the pipeline shows that it was drawn with.
  EXPECT_NE(vkCopyPrograms().msDepthCopy, nullptr);
  EXPECT_FALSE(vkCopyPrograms().msDepthCopy->pipelines.empty());
  // Without a current target there is nothing to copy from.
  GpuTarget dest = gpuNewTarget(4, 4, true, 0, TextureFormat::rgba8, false);
  EXPECT_FALSE(gpuCopyViewportDepth(dest));
  gpuDestroyTarget(dest);
}

TEST_F(VcCopyLive, SetTextureDataRemakesTheImage) {
  const uint8_t four[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  GpuTexture tex = gpuNewTexture(2, 2, TextureFormat::rgba8, four, false, true);
  gpuGenerateMipmaps(tex);
  // The reference stays good through both replacements: the texture object is kept and only the
  // image inside it changes.
  auto& t = *std::static_pointer_cast<VkTexture>(tex);
  const VkHandle first = t.image;
  const uint8_t three[12] = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
  // The last two arguments choose linear filtering and clamping, so true, false turns both linear
  // and repeat on, and false, true further down turns both off. The mip chain made above is
  // dropped with the old image.
  gpuSetTextureData(tex, 3, 1, three, true, false);
  EXPECT_NE(t.image, first);
  EXPECT_TRUE(gpuTextureValid(tex));
  EXPECT_EQ(t.width, 3);
  EXPECT_EQ(t.mipLevels, 1);
  EXPECT_TRUE(t.linear && t.repeat);
  EXPECT_EQ(vktest::vkReadTexture(t, 0), std::string(reinterpret_cast<const char*>(three), 12));
  // Without data the new texels read as zeros, 2 x 1 x 4 = 8 bytes, and not as what the texture
  // held before.
  gpuSetTextureData(tex, 2, 1, nullptr, false, true);
  EXPECT_EQ(vktest::vkReadTexture(t, 0), std::string(8, '\0'));
  EXPECT_FALSE(t.linear || t.repeat);
  gpuDestroyTexture(tex);
  EXPECT_FALSE(gpuTextureValid(tex));
}

}  // namespace
}  // namespace mirsel
