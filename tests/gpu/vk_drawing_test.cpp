// The Vulkan drawing half on lavapipe: read-back conversions and clipping, asynchronous read-back,
// uniform locations and writes, fans, scissors, sample counts, descriptor pools, line widths,
// skipped draws and the caches that keep steady drawing free of new pipelines and uploads.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <vector>

#include "draw_cases.h"
#include "support/gpu/gl_context.h"
#include "gpu/vk_drawing.h"
#include "support/testsupport.h"
#include "texture_cases.h"
#include "support/gpu/vk_glslang.h"
#include "vk_testing.h"

namespace mirsel {
namespace {

using namespace vkapi;

// Runs the drawing calls against the live Vulkan device. The mesh has no vertices or attributes,
// so programs drawn with it must work out their positions from the vertex number.
class VkDrawing : public vktest::VkLiveTest {
 protected:
  // Declared before the mesh, so it is set up before the mesh is made and outlives it.
  vktest::VkBackendScope scope;
  GpuMesh none = gpuNewMesh(0, {}, 0, {}, false);
  // Fills the current target with the program.
  void fill(const GpuShader& s) {
    gpuUseShader(s);
    gpuDraw(none, PrimitiveKind::triangles, 0, 3);
  }
};

// Adds both texels so that one pixel shows what each sampler read. Alpha comes from uPlain alone,
// because the integer part adds 0 to it.
const char* const kVkSamplers = R"(#version 330 core
uniform sampler2D uPlain;
uniform usampler2D uUint;
out vec4 fragColor;
void main() {
  vec4 a = texelFetch(uPlain, ivec2(0, 0), 0);
  uvec4 b = texelFetch(uUint, ivec2(0, 0), 0);
  fragColor = vec4(a.rgb, a.a) + vec4(float(b.x), float(b.y), float(b.z), 0.0);
}
)";

// Gives the values' bytes in the machine's own order, as they lie in a texel. T has to be named by
// the caller, since plain literals would otherwise be taken as int.
template <class T>
std::vector<uint8_t> vkBytesOf(std::initializer_list<T> values) {
  std::vector<uint8_t> out(values.size() * sizeof(T));
  std::memcpy(out.data(), values.begin(), out.size());
  return out;
}

TEST(VkReadbackConversion, TexelTable) {
  struct Row {
    TextureFormat format;
    std::vector<uint8_t> texel;
    std::array<uint8_t, 4> want;
  };
  // Channels a format lacks read as 0, a missing alpha as 255. Values are clamped to 0..1, scaled
  // to 255 and rounded: 512 of 1023 gives 127.6, so 128, and a two-bit alpha of 1 of 3 gives 85.
  // Integer texels give opaque black whatever they hold.
  const std::vector<Row> rows = {
      {TextureFormat::r8, {77}, {77, 0, 0, 255}},
      {TextureFormat::rgb10A2, vkBytesOf<uint32_t>({0xFFFFFFFFu}), {255, 255, 255, 255}},
      {TextureFormat::rgb10A2, vkBytesOf<uint32_t>({1023u | 512u << 10 | 1u << 30}), {255, 128, 0, 85}},
      {TextureFormat::rgba16, vkBytesOf<uint16_t>({32768, 0, 65535, 13107}), {128, 0, 255, 51}},
      {TextureFormat::r32F, vkBytesOf<float>({2.0f}), {255, 0, 0, 255}},
      {TextureFormat::r32F, vkBytesOf<float>({-1.0f}), {0, 0, 0, 255}},
      {TextureFormat::rg32F, vkBytesOf<float>({0.2f, 0.4f}), {51, 102, 0, 255}},
      {TextureFormat::rgba32F, vkBytesOf<float>({0.1f, 0.3f, 0.5f, 0.7f}), {26, 77, 128, 179}},
      // Half floats 0.5, 1.0, 0.0, 0.25: read like 32-bit floats.
      {TextureFormat::rgba16F, vkBytesOf<uint16_t>({0x3800, 0x3C00, 0x0000, 0x3400}), {128, 255, 0, 64}},
      {TextureFormat::rgba32UI, vkBytesOf<uint32_t>({10, 200, 7, 9}), {0, 0, 0, 255}},
  };
  for (const Row& r : rows) EXPECT_EQ(convertTexel(r.format, r.texel.data()), r.want) << formatName(r.format);
}

// No draw happens between begin and end, so the clear has to be carried out for its own sake and
// not wait for a first draw.
TEST_F(VkDrawing, ClearWithoutDrawReadsBackInEveryFormat) {
  struct Row {
    TextureFormat format;
    std::array<float, 4> clear;
    std::array<uint8_t, 4> want;
  };
  const std::vector<Row> rows = {
      {TextureFormat::rgba8, {1, 0.5f, 0, 1}, {255, 128, 0, 255}},
      {TextureFormat::rgba16F, {0.5f, 1, 0, 0.25f}, {128, 255, 0, 64}},
      {TextureFormat::r32F, {2, 0, 0, 0}, {255, 0, 0, 255}},
      {TextureFormat::r32F, {-1, 0, 0, 0}, {0, 0, 0, 255}},
      {TextureFormat::rgba16, {0.5f, 1, 0, 0.2f}, {128, 255, 0, 51}},
      // Whatever colour the clear asks for, an unsigned integer target clears to zero.
      {TextureFormat::rgba32UI, {1, 1, 1, 1}, {0, 0, 0, 255}},
  };
  for (const Row& r : rows) {
    GpuTarget t = gpuNewTarget(3, 2, false, 0, r.format, false);
    gpuBeginTarget(t, clearColor(r.clear[0], r.clear[1], r.clear[2], r.clear[3], false));
    gpuEndTarget(nullptr);
    Pixels p = readTarget(t);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ((std::array<uint8_t, 4>{p.rgba[i * 4], p.rgba[i * 4 + 1], p.rgba[i * 4 + 2], p.rgba[i * 4 + 3]}), r.want)
          << formatName(r.format) << " texel " << i;
    if (r.format == TextureFormat::rgba32UI) {
      // The converted read-back shows opaque black for any integer texel, so it cannot prove the
      // clear. The raw bytes can: 6 texels of 16 bytes, all zero.
      auto* target = static_cast<VkTarget*>(t.get());
      EXPECT_EQ(vktest::vkReadTexture(*target->colorAttachments[0].texture, 0), std::string(16 * 6, '\0'));
    }
    gpuDestroyTarget(t);
  }
}

TEST_F(VkDrawing, ReadsOutsideTheTarget) {
  GpuTarget t = gpuNewTarget(4, 4, true, 0, TextureFormat::rgba8, false);
  gpuBeginTarget(t, clearColor(1, 0, 0, 1, true));
  gpuEndTarget(nullptr);
  // The filler tells a byte written as zero from one that was never touched.
  std::vector<uint8_t> out(4 * 4 * 4, 0xAB);
  // Asks for columns 2 to 5 of a target 4 wide: the first two of each row are red, and the other
  // two lie outside and must come back as zeros.
  gpuReadTargetPixels(t, 2, 0, 4, 4, out.data());
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const uint8_t* px = &out[(y * 4 + x) * 4];
      std::array<uint8_t, 4> want = x < 2 ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{0, 0, 0, 0};
      EXPECT_EQ((std::array<uint8_t, 4>{px[0], px[1], px[2], px[3]}), want) << x << ", " << y;
    }
  }
  EXPECT_EQ(gpuReadDepthAt(t, 1, 1), 1.0f);  // cleared
  // One point beyond each edge. Outside the target, as in a target without depth, the answer is
  // the far depth 1.
  for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, 4}, {0, -1}}) EXPECT_EQ(gpuReadDepthAt(t, x, y), 1.0f);
  GpuTarget noDepth = gpuNewTarget(2, 2, false, 0, TextureFormat::rgba8, false);
  EXPECT_EQ(gpuReadDepthAt(noDepth, 0, 0), 1.0f);
  gpuDestroyTarget(t);
  gpuDestroyTarget(noDepth);
}

PFN_vkGetFenceStatus gVkRealFenceStatus = nullptr;

TEST_F(VkDrawing, AsyncReadbackPendingThenReadyAndFailedAfterAFailedSubmit) {
  GpuTarget t = gpuNewTarget(2, 2, false, 0, TextureFormat::rgba8, false);
  gpuBeginTarget(t, clearColor(0, 1, 0, 1, false));
  gpuEndTarget(nullptr);
  GpuReadback r;
  {
    // The inner block limits the replaced entry to the first query; the waiting query after it
    // needs the driver's real answer.
    vktest::VkTableGuard guard;
    gVkRealFenceStatus = vkCtx().vk.vkGetFenceStatus;
    // Keeps the fence unfinished however fast the device is, so the pending state can be seen on
    // every run.
    vkCtx().vk.vkGetFenceStatus = [](VkDevice, VkHandle) -> VkResult { return VK_NOT_READY; };
    r = gpuStartReadback(t, 0, 0, 2, 2);
    EXPECT_EQ(gpuReadbackReady(r, false), ReadbackStatus::pending);
  }
  // With true the call waits for the copy to finish, so ready is the only good answer here.
  EXPECT_EQ(gpuReadbackReady(r, true), ReadbackStatus::ready);
  std::vector<uint8_t> got(16);
  ASSERT_TRUE(gpuReadbackData(r, got.data()));
  // Looks at the green byte of each of the four texels, which the clear set to full.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(got[size_t(i) * 4 + 1], 255);
  gpuDestroyReadback(r);

  std::string err = vktest::vkCaptureStderr([&] {
    vktest::VkTableGuard guard;
    // The read-back is still handed out when its submit fails; the failure shows in its status and
    // on stderr, not as an exception.
    vkCtx().vk.vkQueueSubmit = [](VkQueue, uint32_t, const VkSubmitInfo*, VkHandle) -> VkResult { return -1; };
    r = gpuStartReadback(t, 0, 0, 2, 2);
  });
  EXPECT_NE(err.find("could not be sent"), std::string::npos);
  EXPECT_EQ(gpuReadbackReady(r, true), ReadbackStatus::failed);
  // The failure was deliberate, so the shared flag is lowered before anything later looks at it.
  vkCtx().validationError = false;
  gpuDestroyReadback(r);
  gpuDestroyTarget(t);
}

TEST_F(VkDrawing, ShaderErrorsPassUnchanged) {
  const char* broken = "#version 330 core\nout vec4 fragColor;\nvoid main() {\n  fragColor = vec4(1.0;\n}\n";
  try {
    gpuNewShader(kFullVertex, broken);
    ADD_FAILURE() << "compiled";
  } catch (const GlslError& e) {
    // Searching backwards from position 0 tests for a prefix. The line has to be 4, counted in the
    // source as the caller wrote it, so nothing added ahead of it may shift the numbers.
    EXPECT_EQ(std::string(e.what()).rfind("fragment shader, line 4: ", 0), 0u) << e.what();
  }
}

TEST(VkFan, IndicesKeepTheWinding) {
  // Five vertices from 10 make three triangles around vertex 10. Each is the fan triangle turned
  // so that its last vertex leads: 10, 11, 12 becomes 12, 10, 11. Turning keeps the winding, and
  // Vulkan by default takes flat values from the first vertex where OpenGL takes them from the
  // last.
  EXPECT_EQ(fanIndices(10, 5), (std::vector<uint32_t>{12, 10, 11, 13, 10, 12, 14, 10, 13}));
  EXPECT_TRUE(fanIndices(0, 2).empty());
}

// A location holds the uniform's index in the low 16 bits and the array element above them.
// Negative values are set apart: -1 means not found, and the first sampler is -2.
TEST_F(VkDrawing, UniformLocationsAndWrites) {
  const char* frag = R"(#version 330 core
uniform float uOne;
uniform vec4 colors[4];
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = colors[1] * uOne + texture(uTex, vec2(0.5)); }
)";
  GpuShader g = gpuNewShader(kFullVertex, frag);
  auto& s = *static_cast<VkShader*>(g.get());
  const int32_t colors = gpuUniformLocation(g, "colors");
  ASSERT_GE(colors, 0);
  struct Row {
    const char* name;
    int32_t want;
  };
  // The lookup does not compare the element with the array's length, so colors[32767] gets a
  // location although the array has 4 elements. Staying inside the array is left to the write.
  const std::vector<Row> rows = {
      {"colors[2]", (2 << 16) | colors},
      {"colors[0]", colors},
      {"colors[x]", -1},
      {"colors[32767]", (32767 << 16) | colors},
      {"colors[32768]", -1},  // would reach the sign bit and name a sampler
      {"colors[-1]", -1},
      {"colors[]", -1},
      {"colors[99999999999]", -1},
      {"uTex", -2},
      {"uTex[1]", -1},
      {"missing", -1},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(gpuUniformLocation(g, r.name), r.want) << r.name;
    // Names that were not found are cached as well, so asking for them again needs no new search;
    // at() would throw if the entry were absent.
    EXPECT_EQ(s.names.at(r.name), r.want) << r.name << " is cached";
  }
  // For element 0 the location is simply the index into the uniforms.
  const UniformMember& one = s.compiled.uniforms[size_t(gpuUniformLocation(g, "uOne"))];
  const UniformMember& arr = s.compiled.uniforms[size_t(colors)];
  // Copies the four bytes out instead of casting the pointer, as the byte buffer promises no
  // alignment for a float.
  auto bytesAt = [&](int32_t offset) {
    float f;
    std::memcpy(&f, s.uniformBytes.data() + offset, 4);
    return f;
  };
  // A vec4 into a float writes its first 4 bytes only.
  gpuSetUniformVec4(g, "uOne", 1, 2, 3, 4);
  EXPECT_EQ(bytesAt(one.offset), 1.0f);
  // The three writes that follow name an element or a uniform that does not exist. Each must be
  // dropped without changing a byte, or it would land on a neighbour or past the block.
  const std::vector<uint8_t> before = s.uniformBytes;
  gpuSetUniformVec4(g, "colors[5]", 9, 9, 9, 9);  // element 5 of 4
  gpuSetUniformIntAt(g, 7, 5);                     // an index past the program's uniforms
  // Element 1 of uniform 40: the index must be checked after the element bits are taken off.
  gpuSetUniformIntAt(g, (1 << 16) | 40, 5);
  EXPECT_EQ(s.uniformBytes, before);
  gpuSetUniformVec4(g, "colors[3]", 0.5, 0, 0, 0);
  // Elements lie a stride apart, so colors[3] starts three strides after the array's offset.
  EXPECT_EQ(bytesAt(arr.offset + 3 * arr.stride), 0.5f);
  // An int naming a sampler moves its texture unit, not the block.
  const std::vector<uint8_t> block = s.uniformBytes;
  gpuSetUniformInt(g, "uTex", 3);
  // uTex is the program's first sampler, so its unit is in slot 0.
  EXPECT_EQ(s.units[0], 3);
  EXPECT_EQ(s.uniformBytes, block);
  // Unchanged values do not mark the program dirty.
  s.dirty = false;
  // Writes the value already stored. The flag was lowered by hand just before, so only this write
  // could raise it.
  gpuSetUniformVec4(g, "colors[3]", 0.5, 0, 0, 0);
  EXPECT_FALSE(s.dirty);

  // Hides the fixture's mesh of the same name for the rest of this test.
  GpuShader none = gpuNewShader(kFullVertex, kWhite);
  EXPECT_EQ(static_cast<VkShader*>(none.get())->uniformBytes.size(), 16u);
}

TEST_F(VkDrawing, UnchangedUniformsUploadAndBindOnce) {
  GpuShader g = gpuNewShader(kFullVertex, kWhite);
  GpuTarget t = gpuNewTarget(4, 4, false, 0, TextureFormat::rgba8, false);
  // Sends what was recorded earlier, so the counts below start with a new batch.
  submitBatch(true, 0, 0);
  gpuBeginTarget(t, clearColor(0, 0, 0, 1, false));
  gpuUseShader(g);
  gpuSetUniformFloat(g, "uZ", 0.25);
  // The counters keep running across tests, so only differences from this copy mean anything.
  const VkDescriptorCounters before = vkDescriptorCounters();
  gpuDraw(none, PrimitiveKind::triangles, 0, 3);
  gpuDraw(none, PrimitiveKind::triangles, 0, 3);
  // The second draw finds the same values and reuses both the upload and the binding of the first.
  EXPECT_EQ(vkDescriptorCounters().uniformUploads - before.uniformUploads, 1);
  EXPECT_EQ(vkDescriptorCounters().uniformBinds - before.uniformBinds, 1);
  gpuSetUniformFloat(g, "uZ", 0.5);
  gpuDraw(none, PrimitiveKind::triangles, 0, 3);
  // One changed uniform calls for one more upload: two in all for three draws.
  EXPECT_EQ(vkDescriptorCounters().uniformUploads - before.uniformUploads, 2);
  gpuEndTarget(nullptr);
  gpuDestroyTarget(t);
}

TEST_F(VkDrawing, ScissorsSkipOrClip) {
  GpuShader white = gpuNewShader(kFullVertex, kWhite);
  struct Row {
    const char* name;
    std::array<int32_t, 4> scissor;
    // The range is half open, so equal ends mean that nothing is painted.
    int32_t x0, x1;  // the columns painted white, all rows
  };
  // Vulkan allows no negative scissor offset, so the rectangle is cut to the target first. Start
  // -2 with width 5 ends at column 3 and leaves columns 0 to 2; start -10 with width 5 ends at -5
  // and leaves nothing, so the draw is skipped.
  const std::vector<Row> rows = {
      {"left of the target", {-10, 0, 5, 4}, 0, 0},
      {"partly outside", {-2, -2, 5, 10}, 0, 3},
      {"right part", {2, 0, 100, 4}, 2, 4},
  };
  for (const Row& r : rows) {
    GpuTarget t = gpuNewTarget(4, 4, false, 0, TextureFormat::rgba8, false);
    gpuBeginTarget(t, clearColor(0, 0, 0, 1, false));
    gpuSetScissor(r.scissor[0], r.scissor[1], r.scissor[2], r.scissor[3]);
    fill(white);
    // The scissor is shared state and not part of the target, so it would carry over into the next
    // row.
    gpuClearScissor();
    gpuEndTarget(nullptr);
    Pixels want = blankPixels(4, 4, {0, 0, 0, 255});
    for (int y = 0; y < 4; ++y)
      for (int x = r.x0; x < r.x1; ++x) std::memset(want.at(x, y), 255, 4);
    EXPECT_EQ(pixelDiff(readTarget(t), want), "") << r.name;
    gpuDestroyTarget(t);
  }
}

TEST_F(VkDrawing, SkippedDraws) {
  GpuShader pix = gpuNewShader(kPixelVertex, kColorFragment);
  // Three corners only, enough for one triangle that would leave red pixels if either draw got
  // through.
  const std::vector<V> quad = {drawcases::v(0, 0, drawcases::kRed), drawcases::v(4, 0, drawcases::kRed),
                               drawcases::v(0, 4, drawcases::kRed)};
  // Same layout as the near mesh except that the colour sits at location 64; a 64-bit set can hold
  // only 0 to 63.
  GpuMesh far = gpuNewMesh(sizeof(V), {vertexAttr(0, VertexAttrKind::float32, 2, 0), vertexAttr(64, VertexAttrKind::unorm8, 4, 8)}, 0, {}, false);
  gpuSetMeshVertices(far, quad.data(), int32_t(quad.size() * sizeof(V)), BufferUsage::static_);
  GpuMesh near = drawcases::meshOf(quad);
  GpuTarget t = gpuNewTarget(4, 4, false, 0, TextureFormat::rgba8, false);
  const int32_t made = vkPipelinesMade();
  gpuBeginTarget(t, clearColor(0, 0, 0, 1, false));
  gpuUseShader(pix);
  gpuSetUniformVec2(pix, "uSize", 4, 4);
  gpuDraw(near, PrimitiveKind::points, 0, 3);  // no point pipelines
  gpuDraw(far, PrimitiveKind::triangles, 0, 3);  // a location beyond the 64-bit set
  gpuEndTarget(nullptr);
  // A skipped draw must stop before a pipeline is made, not merely paint nothing.
  EXPECT_EQ(vkPipelinesMade(), made);
  EXPECT_EQ(pixelDiff(readTarget(t), blankPixels(4, 4, {0, 0, 0, 255})), "");
  gpuDestroyTarget(t);
}

TEST_F(VkDrawing, UnboundSamplersReadDefaults) {
  GpuShader g = gpuNewShader(kFullVertex, kVkSamplers);
  GpuTarget t = gpuNewTarget(2, 2, false, 0, TextureFormat::rgba8, false);
  // Only the second word is set, so a correct integer read shows as full green.
  const uint32_t words[4] = {0, 1, 0, 0};
  GpuTexture uintTex = gpuNewTexture(1, 1, TextureFormat::rgba32UI, words, false, true);
  const uint8_t grey[4] = {100, 100, 100, 255};
  GpuTexture rgba = gpuNewTexture(1, 1, TextureFormat::rgba8, grey, false, true);
  struct Row {
    const char* name;
    std::function<void()> bind;
    std::array<uint8_t, 4> want;
  };
  // A texture of the wrong kind counts as nothing bound. With the unsigned texture on both units,
  // uPlain reads the default black and uUint adds green; with the float texture on both, uPlain
  // reads 100 and uUint adds zeros.
  const std::vector<Row> rows = {
      {"nothing bound: black and zeros", [] {}, {0, 0, 0, 255}},
      {"unsigned texture on both units", [&] { gpuBindTexture(uintTex, 3); gpuBindTexture(uintTex, 4); }, {0, 255, 0, 255}},
      {"float texture on both units", [&] { gpuBindTexture(rgba, 3); gpuBindTexture(rgba, 4); }, {100, 100, 100, 255}},
  };
  for (const Row& r : rows) {
    // Empties both units so that no row sees the textures of the row before.
    gpuClearTextureUnit(3, false);
    gpuClearTextureUnit(4, false);
    r.bind();
    // Half grey matches none of the expected colours, so a draw that was skipped would be noticed.
    gpuBeginTarget(t, clearColor(0.5, 0.5, 0.5, 0.5, false));
    gpuUseShader(g);
    gpuSetUniformInt(g, "uPlain", 3);
    gpuSetUniformInt(g, "uUint", 4);
    gpuDraw(none, PrimitiveKind::triangles, 0, 3);
    gpuEndTarget(nullptr);
    Pixels p = readTarget(t);
    EXPECT_EQ((std::array<uint8_t, 4>{p.rgba[0], p.rgba[1], p.rgba[2], p.rgba[3]}), r.want) << r.name;
  }
  // The units let go of the textures before these are destroyed.
  gpuClearTextureUnit(3, false);
  gpuClearTextureUnit(4, false);
  gpuDestroyTexture(uintTex);
  gpuDestroyTexture(rgba);
  gpuDestroyTarget(t);
}

TEST_F(VkDrawing, NineSamplerSetsShareAPoolUntil170) {
  std::string frag = "#version 330 core\n";
  // Builds a program with nine samplers, uT0 to uT8. All are used in the sum, so the compiler has
  // no reason to drop one.
  for (int i = 0; i < 9; ++i) frag += "uniform sampler2D uT" + std::to_string(i) + ";\n";
  frag += "out vec4 fragColor;\nvoid main() {\n  vec4 c = vec4(0.0);\n";
  for (int i = 0; i < 9; ++i) frag += "  c += texture(uT" + std::to_string(i) + ", vec2(0.5));\n";
  frag += "  fragColor = c;\n}\n";
  GpuShader g = gpuNewShader(kFullVertex, frag);
  const uint8_t a[4] = {1, 0, 0, 255}, b[4] = {0, 1, 0, 255};
  GpuTexture ta = gpuNewTexture(1, 1, TextureFormat::rgba8, a, false, true), tb = gpuNewTexture(1, 1, TextureFormat::rgba8, b, false, true);
  GpuTarget t = gpuNewTarget(1, 1, false, 0, TextureFormat::rgba8, false);
  gpuBeginTarget(t, clearColor(0, 0, 0, 1, false));
  gpuUseShader(g);
  // Sampler k reads unit k, so the loop below changes a set just by binding textures.
  for (int k = 0; k < 9; ++k) gpuSetUniformInt(g, "uT" + std::to_string(k), k);
  // Ends the batch so far, so the descriptor pools counted below hold only the sets of this loop.
  submitBatch(true, 0, 0);
  VulkanContext& c = vkCtx();
  // Set i binds the textures of the bits of i, so every set differs from the others.
  for (int i = 0; i < 171; ++i) {
    // For i = 5, binary 101, units 0 and 2 get tb and the others ta. Nine bits allow 512 patterns,
    // so 171 draws never repeat one and no earlier set can serve again.
    for (int k = 0; k < 9; ++k) gpuBindTexture((i >> k) & 1 ? tb : ta, k);
    gpuDraw(none, PrimitiveKind::triangles, 0, 3);
    // The 170th draw. Each set of nine samplers takes 3 units, so 170 sets make 510; one more
    // would need 513 and opens a second pool.
    if (i == 169) {
      EXPECT_EQ(c.batchDescriptorPools.size(), 1u);
      EXPECT_EQ(c.poolSetUnits, 510);
    }
  }
  // Checked before the target ends, while the batch that owns the pools is still being recorded.
  EXPECT_EQ(c.batchDescriptorPools.size(), 2u);
  gpuEndTarget(nullptr);
  for (int k = 0; k < 9; ++k) gpuClearTextureUnit(k, false);
  gpuDestroyTexture(ta);
  gpuDestroyTexture(tb);
  gpuDestroyTarget(t);
}

TEST_F(VkDrawing, TargetsSamplesAndLineWidths) {
  GpuTarget ms = gpuNewTarget(4, 4, true, 8, TextureFormat::rgba8, false);
  auto* target = static_cast<VkTarget*>(ms.get());
  // The count asked for is lowered to what the device supports, but must not fall to 1, or the
  // target would no longer be multisampled.
  EXPECT_EQ(target->msaaSamples, supportedSamples(8));
  EXPECT_GE(target->msaaSamples, 2);
  // A multisampled target hands out no colour texture.
  EXPECT_EQ(gpuTargetColor(ms), nullptr);
  EXPECT_TRUE(gpuTargetHasDepth(ms));
  // Same formats and depth kind share a pass class; a readable depth makes another.
  GpuTarget a = gpuNewTarget(4, 4, true, 0, TextureFormat::rgba8, false), b = gpuNewTarget(8, 2, true, 0, TextureFormat::rgba8, false);
  GpuTarget readable = gpuNewTarget(4, 4, true, 0, TextureFormat::rgba8, true);
  // The size is not part of the key: 4 by 4 and 8 by 2 agree, so pipelines can be shared between
  // them.
  EXPECT_EQ(static_cast<VkTarget*>(a.get())->passKeyId, static_cast<VkTarget*>(b.get())->passKeyId);
  EXPECT_NE(static_cast<VkTarget*>(a.get())->passKeyId, static_cast<VkTarget*>(readable.get())->passKeyId);

  VulkanContext& c = vkCtx();
  // Wide lines are an optional feature, so these checks run only where the device can draw a line
  // that wide.
  if (c.features.flag[kFeatureWideLines] && c.properties.limits.lineWidthRange[1] >= 2.6f) {
    EXPECT_EQ(vkLineWidth(2.6), 2.5);
    gpuSetLineWidth(2.6);
    // From bit 12 up the word holds the line width in quarters: 2.5 gives 10. Triangles keep 4,
    // which is width 1, so a change of line width does not lead to new triangle pipelines.
    EXPECT_EQ(pipelineStateWord(*static_cast<VkTarget*>(a.get()), PrimitiveKind::lines) >> 12, 10);
    EXPECT_EQ(pipelineStateWord(*static_cast<VkTarget*>(a.get()), PrimitiveKind::triangles) >> 12, 4);
    // The width is shared state; later draws expect 1.
    gpuSetLineWidth(1.0);
  }
  // The depth bits are 0 when the target has no depth, whatever the test switch says.
  GpuTarget flat = gpuNewTarget(4, 4, false, 0, TextureFormat::rgba8, false);
  gpuSetDepthTest(true);
  // The mask 0xF0 picks out the depth bits, 4 to 7 of the state word.
  EXPECT_EQ(pipelineStateWord(*static_cast<VkTarget*>(flat.get()), PrimitiveKind::triangles) & 0xF0, 0);
  EXPECT_NE(pipelineStateWord(*static_cast<VkTarget*>(a.get()), PrimitiveKind::triangles) & 0xF0, 0);
  gpuSetDepthTest(false);
  for (const GpuTarget& t : {ms, a, b, readable, flat}) gpuDestroyTarget(t);
}

TEST_F(VkDrawing, ReturningToATargetLoadsAndKeepsItsFramebuffer) {
  GpuShader white = gpuNewShader(kFullVertex, kWhite);
  GpuTarget a = gpuNewTarget(4, 4, false, 0, TextureFormat::rgba8, false), b = gpuNewTarget(4, 4, false, 0, TextureFormat::rgba8, false);
  gpuBeginTarget(a, clearColor(1, 0, 0, 1, false));
  gpuSetScissor(0, 0, 2, 4);
  fill(white);  // the left half white over red
  gpuClearScissor();
  // Read after the first draw into a, to be compared once a has been left and entered again.
  const VkHandle framebuffer = static_cast<VkTarget*>(a.get())->framebuffer;
  // Begins b while a is still open. Targets nest, so the first gpuEndTarget below goes back to a
  // and the second closes it.
  gpuBeginTarget(b, clearColor(0, 0, 1, 1, false));
  fill(white);
  gpuEndTarget(nullptr);
  // Set only after b has ended, so that it limits the draw into a.
  gpuSetScissor(3, 0, 1, 4);
  fill(white);  // back in a without a new clear: the right column only
  gpuClearScissor();
  gpuEndTarget(nullptr);
  EXPECT_EQ(static_cast<VkTarget*>(a.get())->framebuffer, framebuffer);
  Pixels want = blankPixels(4, 4, {255, 0, 0, 255});
  // Columns 0 and 1 come from the first fill and column 3 from the second. Column 2 is still red,
  // which shows that returning loaded the old contents and did not clear them again.
  for (int y = 0; y < 4; ++y)
    for (int x : {0, 1, 3}) std::memset(want.at(x, y), 255, 4);
  EXPECT_EQ(pixelDiff(readTarget(a), want), "");
  gpuDestroyTarget(a);
  gpuDestroyTarget(b);
}

// Counts of what the driver was asked to destroy while a test wrapped the entries.
int gVkModulesDestroyed = 0, gVkPipelinesDestroyed = 0;
// The driver's own entries, kept in globals so that the wrappers, which cannot capture, can still
// pass the call on.
vkapi::PFN_vkDestroyHandle gVkRealModuleDestroy = nullptr, gVkRealPipelineDestroy = nullptr;

// A destroyed program's modules and pipelines go once the batch that drew with it has finished; its
// draws after that show nothing.
TEST_F(VkDrawing, DestroyedProgramFreesItsModulesAndPipelinesAfterItsBatch) {
  texturecases::checkDestroyedProgramDrawsNothing(none);
  GpuShader white = gpuNewShader(kFullVertex, kWhite);
  GpuTarget t = gpuNewTarget(2, 2, false, 0, TextureFormat::rgba8, false);
  gpuBeginTarget(t, clearColor(0, 0, 0, 0, false));
  fill(white);
  gpuEndTarget(nullptr);
  // Counted before the program is destroyed, as its list of pipelines may not be there to ask
  // later.
  const size_t pipelines = static_cast<VkShader&>(*white).pipelines.size();
  ASSERT_GE(pipelines, 1u);
  // Made before the entries are replaced, so that it holds the driver's own ones to put back when
  // the test ends.
  vktest::VkTableGuard guard;
  VulkanContext& c = vkCtx();
  // Zeroed after the earlier check, which destroyed a program of its own.
  gVkModulesDestroyed = gVkPipelinesDestroyed = 0;
  gVkRealModuleDestroy = c.vk.vkDestroyShaderModule;
  gVkRealPipelineDestroy = c.vk.vkDestroyPipeline;
  c.vk.vkDestroyShaderModule = [](vkapi::VkDevice d, vkapi::VkHandle h, vkapi::VkAlloc a) {
    ++gVkModulesDestroyed;
    gVkRealModuleDestroy(d, h, a);
  };
  c.vk.vkDestroyPipeline = [](vkapi::VkDevice d, vkapi::VkHandle h, vkapi::VkAlloc a) {
    ++gVkPipelinesDestroyed;
    gVkRealPipelineDestroy(d, h, a);
  };
  gpuDestroyShader(white);
  // The fill was recorded but not waited for, so the modules must still exist right after the
  // call.
  EXPECT_EQ(gVkModulesDestroyed, 0) << "destroyed while its batch may still run";
  // Waits for the batch, after which the postponed destroys have to be done.
  gpuFinish();
  // One module each for the vertex and the fragment shader.
  EXPECT_EQ(gVkModulesDestroyed, 2);
  EXPECT_EQ(gVkPipelinesDestroyed, static_cast<int>(pipelines));
  gpuDestroyTarget(t);
}

// The largest texture side is the device's, as vulkaninfo reports it, and a texture that wide can
// be made.
TEST_F(VkDrawing, LargestTextureSideIsTheDevicesAndCanBeMade) {
  std::string info;
  ASSERT_EQ(testsupport::runTool({"vulkaninfo"}, &info), 0);
  // The match points into info, so the text must stay alive until the number has been read.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(maxImageDimension2D\s*=\s*(\d+))")));
  const int32_t side = gpuMaxTextureSize();
  EXPECT_EQ(side, std::stoi(m[1]));
  // A single row of one-byte texels reaches the full width with little memory, so a failure would
  // come from the side length and not from a lack of room.
  GpuTexture wide = gpuNewTexture(side, 1, TextureFormat::r8, nullptr, false, true);
  EXPECT_TRUE(gpuTextureValid(wide));
  gpuDestroyTexture(wide);
}

TEST_F(VkDrawing, SteadyFramesMakeNoPipelines) {
  GpuShader pix = gpuNewShader(kPixelVertex, kColorFragment);
  const std::vector<V> tri = {drawcases::v(0, 0, drawcases::kRed), drawcases::v(8, 0, drawcases::kRed),
                              drawcases::v(0, 8, drawcases::kRed)};
  GpuMesh m = drawcases::meshOf(tri);
  GpuTarget t = gpuNewTarget(8, 8, true, 0, TextureFormat::rgba8, false);
  // Six draws a frame: three blend modes, each with triangles and lines, and every pair needs a
  // pipeline of its own.
  auto frame = [&] {
    gpuBeginTarget(t, clearColor(0, 0, 0, 1, true));
    gpuUseShader(pix);
    gpuSetUniformVec2(pix, "uSize", 8, 8);
    for (BlendMode mode : {BlendMode::none, BlendMode::alpha, BlendMode::add}) {
      gpuSetBlendMode(mode);
      gpuDraw(m, PrimitiveKind::triangles, 0, 3);
      gpuDraw(m, PrimitiveKind::lines, 0, 2);
    }
    // The blend mode is shared state; put back so that each frame starts the same and other tests
    // are not affected.
    gpuSetBlendMode(BlendMode::none);
    gpuEndTarget(nullptr);
    gpuEndFrame();
    // Sends each frame as its own batch, so the pipelines must outlive the batch that first used
    // them.
    submitBatch(false, 0, 0);
  };
  frame();
  // Read after the first frame, which is allowed to make pipelines; the two that follow must find
  // all of them in the cache.
  const int32_t made = vkPipelinesMade();
  frame();
  frame();
  EXPECT_EQ(vkPipelinesMade(), made);
  gpuDestroyTarget(t);
}

}  // namespace
}  // namespace mirsel
