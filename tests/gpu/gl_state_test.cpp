// Clears, frames, timers, read-back, shaders and the driver on llvmpipe; the repairs to meshes and
// targets; the executable's own libraries.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "base/errors.h"
#include "support/gpu/gl_context.h"
#include "gpu/gl_api.h"
#include "gpu/gl_driver.h"
#include "gpu/gl_internal.h"
#include "gpu/gpu.h"
#include "gpu/gpu_recording.h"
#include "platform/x11lib.h"
#include "support/platform/testutil.h"

namespace mirsel {
namespace {

using namespace gl;

// The -1 survives when the query fails, because glGetIntegerv writes nothing on an error, so an
// unknown name cannot pass for a binding of 0.
GLint getInt(GLenum name) {
  GLint v = -1;
  glGetIntegerv(name, &v);
  return v;
}

// Takes what stands between the key and the end of its line. On a last line without a newline,
// find gives npos and substr cuts the huge count down to the rest of the text.
std::string lineValue(const std::string& text, const std::string& key) {
  size_t at = text.find(key);
  if (at == std::string::npos) return "(missing)";
  at += key.size();
  return text.substr(at, text.find('\n', at) - at);
}

// Each test gets a mesh with no attributes and no buffers, so a draw of three vertices takes its
// positions from the shader alone, and a shader that paints white.
class GlState : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    full = gpuNewMesh(0, {}, 0, {}, false);
    white = gpuNewShader(kFullVertex, kWhite);
  }
  void TearDown() override {
    gpuDestroyMesh(full);
    // A GL error left over by the test body fails the test here, so a test that provokes one on
    // purpose has to drain it before it ends.
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
  }
  GpuMesh full;
  GpuShader white;
};

TEST_F(GlState, DriverCheckAndStringsAgainstGlxinfo) {
  // loadGl resolves the entry points through the given lookup and returns what checkGlDriver
  // judges; an empty string means that the driver will do.
  auto missing = loadGl([](const char* name) { return glxProcAddress(name, nullptr); });
  EXPECT_EQ(checkGlDriver(missing), "");
  GpuInfo info = gpuInfo();
  // glxinfo runs as a process of its own with its own context, which makes its strings an
  // independent source to compare with.
  std::string glx = testutil::run("glxinfo -B 2>/dev/null");
  ASSERT_NE(glx, "") << "glxinfo (mesa-utils) did not run";
  EXPECT_EQ(info.vendor, lineValue(glx, "OpenGL vendor string: "));
  EXPECT_EQ(info.renderer, lineValue(glx, "OpenGL renderer string: "));
  EXPECT_EQ(parseGlVersion(info.version), (std::pair<int32_t, int32_t>{3, 3}));
  EXPECT_NE(info.shadingLanguage, "");
  EXPECT_EQ(gpuMemoryReport(), "");
}

TEST_F(GlState, NoWindowSystemOrGlLibraryLinked) {
  char self[PATH_MAX];
  // readlink adds no terminating zero, so one byte of the buffer is held back for the zero written
  // below.
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  std::string libs = testutil::run(std::string("ldd '") + self + "'");
  // Proves that ldd really listed something; on empty output the searches for absent libraries
  // below would all pass.
  ASSERT_NE(libs.find("libc.so"), std::string::npos) << libs;
  for (const char* lib : {"libGL", "libEGL", "libX11", "libOpenGL", "libvulkan"}) {
    EXPECT_EQ(libs.find(lib), std::string::npos) << lib << " in\n" << libs;
  }
}

TEST_F(GlState, ClearOpensMasksAndScissorThenPutsThemBack) {
  GpuTarget t = gpuNewTarget(4, 4, true, 0, TextureFormat::rgba8, true);
  gpuBeginTarget(t, clearColor(0, 0, 0, 1, true));
  gpuSetDepthTest(true);
  gpuUseShader(white);
  gpuSetUniformFloat(white, "uZ", 0.0);
  // Lays down a depth that differs from the clear value, so that the 1.0 expected after the second
  // clear can only come from that clear.
  gpuDraw(full, PrimitiveKind::triangles, 0, 3);  // depth 0.5 everywhere
  gpuSetDepthTest(false);
  gpuEndTarget(nullptr);
  ASSERT_EQ(gpuReadDepthAt(t, 3, 3), 0.5f);

  // Each of these three settings would hold back a plain glClear: the masks stop colour and depth,
  // and the scissor box leaves only pixel (0, 0). The clear has to lift them all and then put them
  // back.
  gpuSetColorMask(false);
  gpuSetDepthWrite(false);
  gpuSetScissor(0, 0, 1, 1);
  gpuBeginTarget(t, clearColor(0.2, 0.4, 0.6, 1, true));
  gpuEndTarget(nullptr);
  // All 16 pixels have the new colour, not just the one in the scissor box: 0.2, 0.4 and 0.6 times
  // 255 are 51, 102 and 153.
  EXPECT_EQ(pixelDiff(readTarget(t), blankPixels(4, 4, {51, 102, 153, 255})), "");
  EXPECT_EQ(gpuReadDepthAt(t, 3, 3), 1.0f);
  // Starts as all ones, so a query that wrote nothing would fail the check that the mask is still
  // closed.
  GLboolean mask[4] = {1, 1, 1, 1};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_FALSE(mask[0] || mask[1] || mask[2] || mask[3]);
  GpuState s = gpuSaveState();
  EXPECT_FALSE(s.depthWrite);
  EXPECT_TRUE(s.scissorTest);
  EXPECT_EQ(s.scissorBox.width, 1);

  // Neither flag: nothing is touched, not even the scissor test.
  gpuSetColorMask(true);
  gpuBeginTarget(t, ClearOp{});
  EXPECT_TRUE(gpuScissorEnabled());
  gpuEndTarget(nullptr);
  // The colour mask is open by now, so an unwanted clear would show; the pixels are still those of
  // the clear before.
  EXPECT_EQ(pixelDiff(readTarget(t), blankPixels(4, 4, {51, 102, 153, 255})), "");

  gpuSetDepthWrite(true);
  gpuClearScissor();
  gpuDestroyTarget(t);
}

TEST_F(GlState, SaveAndRestoreState) {
  gpuSetScissor(1, 2, 3, 4);
  gpuSetBlendMode(BlendMode::alpha);
  gpuSetDepthTest(false);
  gpuSetDepthWrite(false);
  GpuState saved = gpuSaveState();
  // Moves each saved setting away from its saved value, so that none of the checks after the
  // restore can pass by chance.
  gpuSetScissor(5, 6, 7, 8);
  gpuClearScissor();
  gpuSetBlend(false);
  gpuSetDepthTest(true);
  gpuSetDepthWrite(true);
  gpuRestoreState(saved);
  GpuState now = gpuSaveState();
  // Blending counts as on because the alpha mode was set before the save, although gpuSetBlend
  // turned it off in between.
  EXPECT_TRUE(now.scissorTest && now.blend && !now.depthTest && !now.depthWrite);
  EXPECT_EQ(now.scissorBox.x, 1);
  EXPECT_EQ(now.scissorBox.height, 4);
  // Choosing the face to cull does not switch culling on: GL_CULL_FACE is still disabled after
  // both calls.
  gpuSetCullFront(true);
  EXPECT_EQ(getInt(GL_CULL_FACE_MODE), int(GL_FRONT));
  gpuSetCullFront(false);
  EXPECT_EQ(getInt(GL_CULL_FACE_MODE), int(GL_BACK));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  gpuSetBlendMode(BlendMode::none);
  EXPECT_FALSE(gpuBlendEnabled());
  gpuClearScissor();
  gpuSetDepthWrite(true);
}

TEST_F(GlState, TargetStackNestsAndEndFrameDropsIt) {
  // The window frame lies below the targets. Its viewport of 64 and the target widths 8 and 4 all
  // differ, so the viewport width alone tells which of them is current.
  gpuBeginWindowFrame(64, 64, 0, 0, 0, 1, true);
  GpuTarget a = gpuNewTarget(8, 8, false, 0, TextureFormat::rgba8, false);
  GpuTarget b = gpuNewTarget(4, 2, false, 0, TextureFormat::rgba8, false);
  GpuTarget c = gpuNewTarget(2, 2, false, 0, TextureFormat::rgba8, false);
  gpuBeginTarget(a, ClearOp{});
  gpuBeginTarget(b, ClearOp{});
  EXPECT_EQ(gpuGetViewport().width, 4);
  // Ending b goes back to a, not straight to the window, and brings back both the framebuffer and
  // the viewport of a.
  gpuEndTarget(nullptr);
  EXPECT_EQ(gpuGetViewport().width, 8);
  EXPECT_EQ(getInt(GL_DRAW_FRAMEBUFFER_BINDING), int(static_cast<GlTarget&>(*a).framebuffer));
  gpuEndTarget(nullptr);
  EXPECT_EQ(gpuGetViewport().width, 64);
  EXPECT_EQ(getInt(GL_DRAW_FRAMEBUFFER_BINDING), 0);

  // A frame cut short with three targets begun, a program in use and a mesh bound.
  gpuBeginTarget(a, ClearOp{});
  gpuBeginTarget(b, ClearOp{});
  gpuBeginTarget(c, ClearOp{});
  gpuUseShader(white);
  gpuBindMesh(full);
  gpuEndFrame();
  EXPECT_EQ(getInt(GL_DRAW_FRAMEBUFFER_BINDING), 0);
  EXPECT_EQ(getInt(GL_READ_FRAMEBUFFER_BINDING), 0);
  EXPECT_EQ(getInt(GL_CURRENT_PROGRAM), 0);
  EXPECT_EQ(getInt(GL_VERTEX_ARRAY_BINDING), 0);
  // The driver's binding and the recorded mesh are checked apart, since draws bind the recorded
  // one again. A stale record would bring an old mesh back in the next frame.
  EXPECT_EQ(glState().boundMesh, 0u);
  EXPECT_TRUE(glState().targetStack.empty());
  gpuEndTarget(a);  // an empty stack: nothing at all, even with a resolve target
  EXPECT_EQ(getInt(GL_DRAW_FRAMEBUFFER_BINDING), 0);
  for (const GpuTarget& t : {a, b, c}) gpuDestroyTarget(t);
}

TEST_F(GlState, WindowFrameClearsAndReadsBack) {
  // Left on from before the frame, this box would limit the clear to one corner pixel, and the
  // block read at (10, 10) would miss the colour.
  gpuSetScissor(0, 0, 1, 1);
  gpuBeginWindowFrame(64, 64, 1, 0.5, 0, 1, true);
  EXPECT_FALSE(gpuScissorEnabled());
  GpuRect v = gpuGetViewport();
  EXPECT_EQ(v.width, 64);
  EXPECT_EQ(v.height, 64);
  std::vector<uint8_t> px(4 * 4 * 4);
  gpuReadWindowPixels(10, 10, 4, 4, px.data());
  for (size_t i = 0; i < px.size(); i += 4) {
    EXPECT_EQ(px[i], 255);
    EXPECT_NEAR(px[i + 1], 128, 1);
    EXPECT_EQ(px[i + 2], 0);
  }
}

// A measurement is collected by a later begin, not by its own end. The tags 11, 22 and 33 show
// which one arrived: the third begin delivers 11.
TEST_F(GlState, TimersReportTheFirstMeasurementTwoBeginsLater) {
  GpuTimer fresh = gpuNewTimer();
  ASSERT_TRUE(fresh->enabled) << "llvmpipe offers timer queries";
  EXPECT_FALSE(gpuTimerBusy(fresh));
  EXPECT_FALSE(gpuTimerBusy(nullptr));
  // A null timer is accepted: it is not busy, and beginning it does nothing that the checks below
  // would notice.
  gpuBeginTimer(nullptr, 1);
  GpuTarget t = gpuNewTarget(256, 256, false, 0, TextureFormat::rgba8, false);
  gpuBeginTarget(t, ClearOp{});
  gpuUseShader(white);
  gpuBeginTimer(fresh, 11);
  // Twenty draws over 256 x 256 pixels give the first measurement enough work to reach the 0.001
  // ms asked for below.
  for (int i = 0; i < 20; ++i) gpuDraw(full, PrimitiveKind::triangles, 0, 3);
  gpuEndTimer(fresh);
  EXPECT_EQ(fresh->lastMs, 0.0);
  gpuBeginTimer(fresh, 22);
  gpuDraw(full, PrimitiveKind::triangles, 0, 3);
  gpuEndTimer(fresh);
  // Lets the queued drawing complete, so that the first result is there when the third begin looks
  // for it.
  gpuFinish();
  gpuBeginTimer(fresh, 33);
  gpuEndTimer(fresh);
  EXPECT_GE(fresh->lastMs, 0.001);
  EXPECT_EQ(fresh->lastTag, 11);
  gpuEndTarget(nullptr);
  gpuDestroyTimer(fresh);
  EXPECT_FALSE(fresh->enabled);
  gpuDestroyTarget(t);
}

TEST_F(GlState, AsyncReadbackEqualsTheDirectRead) {
  GpuTarget t = gpuNewTarget(8, 4, false, 0, TextureFormat::rgba8, false);
  gpuBeginTarget(t, clearColor(0.1, 0.2, 0.3, 0.4, false));
  // Set after the clear, so the background covers the whole target and only x 2 to 4, y 1 to 2
  // turn white.
  gpuSetScissor(2, 1, 3, 2);
  gpuUseShader(white);
  gpuDraw(full, PrimitiveKind::triangles, 0, 3);
  gpuClearScissor();
  gpuEndTarget(nullptr);
  // The rectangle takes x 1 to 5 and y 1 to 2, with background on both sides of the white square,
  // so a shifted or wrongly strided read would show.
  GpuReadback rb = gpuStartReadback(t, 1, 1, 5, 2);
  EXPECT_EQ(gpuReadbackReady(rb, true), ReadbackStatus::ready);
  // The different fill values, 9 and 7, keep two buffers that nobody wrote from comparing equal.
  std::vector<uint8_t> async(5 * 2 * 4, 9), direct(5 * 2 * 4, 7);
  EXPECT_TRUE(gpuReadbackData(rb, async.data()));
  gpuReadTargetPixels(t, 1, 1, 5, 2, direct.data());
  EXPECT_EQ(async, direct);
  EXPECT_EQ(direct[0], 26);   // (1, 1) is outside the white square
  EXPECT_EQ(direct[4], 255);  // (2, 1) inside it
  gpuDestroyReadback(rb);
  gpuDestroyReadback(rb);  // a second time finds nothing to release
  // At 4 bytes a pixel the first size needs 2^34 bytes, and its pixel count of 2^32 would already
  // wrap to 0 in 32 bits. The second needs exactly 2^31, one more than an int32_t holds.
  EXPECT_THROW(gpuStartReadback(t, 0, 0, 65536, 65536), OverflowError);
  EXPECT_THROW(gpuStartReadback(t, 0, 0, 32768, 16384), OverflowError);
  gpuDestroyTarget(t);
}

TEST_F(GlState, ShaderErrorsAndUniforms) {
  const std::string badVertex = "#version 330 core\nvoid main() { gl_Position = nothing; }\n";
  try {
    // Both sources are bad, yet the message has to end with the vertex source, so the vertex stage
    // is the one reported.
    gpuNewShader(badVertex, "also not compiled");
    FAIL() << "no error";
  } catch (const ValueError& e) {
    std::string m = e.what();
    EXPECT_EQ(m.rfind("Shader compile error:\n", 0), 0u) << m;
    EXPECT_TRUE(m.ends_with("\n--- source ---\n" + badVertex)) << m;
  }
  // This fragment shader compiles, as helper is valid, but has no main, so the error can only
  // appear when the program is linked.
  const char* noMain = R"(#version 330 core
out vec4 fragColor;
void helper() { fragColor = vec4(1.0); }
)";
  try {
    gpuNewShader(kFullVertex, noMain);
    FAIL() << "no error";
  } catch (const ValueError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Shader link error: ", 0), 0u) << e.what();
  }
  // An output under another name still links.
  gpuNewShader(kFullVertex, "#version 330 core\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n");

  const char* arrays = R"(#version 330 core
uniform float uArr[3];
uniform ivec2 uPair;
out vec4 fragColor;
void main() { fragColor = vec4(uArr[0], uArr[1], uArr[2], float(uPair.y) / 255.0); }
)";
  GpuShader s = gpuNewShader(kFullVertex, arrays);
  auto& cache = static_cast<GlShader&>(*s).uniformCache;
  EXPECT_EQ(gpuUniformLocation(s, "uNope"), -1);
  // A name that is not found is cached with its -1 as well: two lookups leave one entry.
  EXPECT_EQ(gpuUniformLocation(s, "uNope"), -1);
  EXPECT_EQ(cache.size(), 1u);
  const float values[3] = {0.2f, 0.4f, 0.6f};
  gpuUseShader(s);
  gpuSetUniformFloats(s, "uArr", values, 0);
  EXPECT_EQ(cache.size(), 1u);  // count 0 does not look the name up
  gpuSetUniformFloats(s, "uArr", values, 3);
  ASSERT_EQ(cache.size(), 2u);
  // The driver lists an array under the name of its first element, so the setter has to get from
  // uArr to uArr[0] for the values to arrive.
  EXPECT_EQ(cache[1].name, "uArr[0]");
  int32_t pair = gpuUniformLocation(s, "uPair");
  EXPECT_GE(pair, 0);
  // The shader divides the second component by 255, so 102 becomes an alpha of 0.4 and is read
  // back as 102. The 1 is not used by the shader.
  gpuSetUniformIVec2At(s, pair, 1, 102);
  GpuTarget t = gpuNewTarget(1, 1, false, 0, TextureFormat::rgba8, false);
  gpuBeginTarget(t, ClearOp{});
  gpuDraw(full, PrimitiveKind::triangles, 0, 3);
  gpuEndTarget(nullptr);
  Pixels p = readTarget(t);
  EXPECT_EQ(pixelDiff(p, blankPixels(1, 1, {51, 102, 153, 102}), 1), "");
  gpuDestroyTarget(t);

  std::string depth = gpuDepthExtension();
  if (hasGlExtension("GL_ARB_conservative_depth")) {
    EXPECT_EQ(depth.size(), 91u);
    // The text goes in right behind the version line, because GLSL wants #version before
    // everything else.
    gpuNewShader(kFullVertex, "#version 330 core\n" + depth +
                                  "\nout vec4 fragColor;\nvoid main() { gl_FragDepth = 1.0; "
                                  "fragColor = vec4(1.0); }\n");
  } else {
    EXPECT_EQ(depth, "");
  }
}

TEST_F(GlState, OutOfMemoryTestIgnoresOtherErrorsAndClearsThem) {
  glEnable(0xFFFF);  // not a capability: GL_INVALID_ENUM
  // The answer is about running out of memory alone. The invalid enum is swallowed on the way, and
  // the next line and TearDown both depend on that.
  EXPECT_FALSE(gpuHadError());
  EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST_F(GlState, WrongBackendHandleLeavesTheDriverAlone) {
  GpuTexture tex = gpuNewTexture(1, 1, TextureFormat::rgba8, nullptr, false, true);
  gpuBindTexture(tex, 0);
  GLint before = getInt(GL_TEXTURE_BINDING_2D);
  RecordingGpu rec;
  // Declared outside the block so that the handle outlives the recording scope and can be given to
  // the GL backend.
  GpuTexture other;
  {
    RecordingGpuScope scope(rec);
    // Checked in both directions: a GL texture given to the recorder here, a recorded one given to
    // GL below. Each raises, and the binding on unit 0 stays as it was.
    EXPECT_THROW(gpuBindTexture(tex, 0), ConversionError);
    other = gpuNewTexture(1, 1, TextureFormat::rgba8, nullptr, false, true);
  }
  EXPECT_THROW(gpuDestroyTexture(other), ConversionError);
  EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), before);
  EXPECT_TRUE(gpuTextureValid(tex));
  gpuClearTextureUnit(0, false);
  EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), 0);
  gpuDestroyTexture(tex);
}

TEST_F(GlState, TextureCountsAndIdentity) {
  int64_t base = glState().textureBytes;
  GpuTexture a = gpuNewTexture(4, 2, TextureFormat::rgba16F, nullptr, false, true);
  // An rgba16F texel takes 8 bytes, so 4 x 2 texels count as 64.
  EXPECT_EQ(glState().textureBytes, base + 64);
  // New data of another size replaces the old amount in the count: 8 x 8 x 8 is 512, not 64 + 512.
  gpuSetTextureData(a, 8, 8, nullptr, true, true);
  EXPECT_EQ(glState().textureBytes, base + 512);
  // Copying the handle copies no texture: both name one object, so destroying it through either
  // invalidates it for both.
  GpuTexture b = a;
  EXPECT_TRUE(gpuSameTexture(a, b));
  gpuDestroyTexture(a);
  gpuDestroyTexture(b);  // the same texture again: uncounted once
  EXPECT_EQ(glState().textureBytes, base);
  EXPECT_FALSE(gpuTextureValid(a));
  // A destroyed texture compares equal to no texture at all, while a live one, such as c below,
  // does not.
  EXPECT_TRUE(gpuSameTexture(nullptr, a));
  GpuTexture c = gpuNewTexture(1, 1, TextureFormat::r8, nullptr, false, true);
  EXPECT_FALSE(gpuSameTexture(c, nullptr));
  gpuDestroyTexture(c);
}

TEST_F(GlState, IncompleteTargetRaisesAndLeavesTheBindings) {
  GpuTarget current = gpuNewTarget(4, 4, false, 0, TextureFormat::rgba8, false);
  gpuBeginTarget(current, ClearOp{});
  GLint fb = getInt(GL_DRAW_FRAMEBUFFER_BINDING);
  GLint maxSamples = 0;
  glGetIntegerv(0x8D57 /* GL_MAX_SAMPLES */, &maxSamples);
  try {
    // Eight times the driver's largest sample count cannot be met, which forces the failure after
    // the new framebuffer may already have been bound.
    gpuNewTarget(4, 4, true, maxSamples * 8, TextureFormat::rgba8, false);
    FAIL() << "no error";
  } catch (const ValueError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Framebuffer incomplete: 0x", 0), 0u) << e.what();
  }
  // The refused sample count can leave GL errors behind; they are drained here because TearDown
  // accepts none.
  while (glGetError() != GL_NO_ERROR) {
  }
  // The target begun before the failure has to be bound for drawing and reading again, or later
  // draws would land elsewhere.
  EXPECT_EQ(getInt(GL_DRAW_FRAMEBUFFER_BINDING), fb);
  EXPECT_EQ(getInt(GL_READ_FRAMEBUFFER_BINDING), fb);
  gpuEndTarget(nullptr);
  gpuDestroyTarget(current);
}

TEST_F(GlState, IndexedInstancedDrawGivesTheMeshItsIndicesBack) {
  // An 8 x 8 target; the mesh's own indices draw its left half, the other buffer's its right half.
  std::vector<V> quad = {{0, 0, 255, 0, 0, 255}, {4, 0, 255, 0, 0, 255}, {0, 8, 255, 0, 0, 255},
                         {4, 8, 255, 0, 0, 255}, {8, 0, 255, 0, 0, 255}, {8, 8, 255, 0, 0, 255}};
  // Vertices 0 to 3 span x 0 to 4, and vertices 1, 3, 4 and 5 span x 4 to 8. Each index list makes
  // two triangles that fill one half.
  std::vector<uint32_t> own = {0, 1, 2, 1, 3, 2};
  std::vector<uint32_t> other = {1, 4, 3, 4, 5, 3};
  float offsets[2] = {0, 0};
  // The stride of 12 is two floats, 8 bytes, then four colour bytes at offset 8. The offset per
  // instance is a second stream with a stride of 8.
  GpuMesh m = gpuNewMesh(12, {vertexAttr(0, VertexAttrKind::float32, 2, 0), vertexAttr(1, VertexAttrKind::unorm8, 4, 8)}, 8,
                         {vertexAttr(2, VertexAttrKind::float32, 2, 0)}, true);
  gpuSetMeshVertices(m, quad.data(), int32_t(quad.size() * sizeof(V)), BufferUsage::static_);
  gpuSetMeshInstances(m, offsets, 8, BufferUsage::static_);
  gpuSetMeshIndices(m, own.data(), 6, BufferUsage::static_);
  GpuBuffer b = gpuNewBuffer(other.data(), 6);
  EXPECT_TRUE(gpuBufferValid(b));
  GpuShader s = gpuNewShader(kPixelVertex, kColorFragment);
  GpuTarget t = gpuNewTarget(8, 8, false, 0, TextureFormat::rgba8, false);

  gpuBeginTarget(t, clearColor(0, 0, 0, 1, false));
  gpuUseShader(s);
  gpuSetUniformVec2(s, "uSize", 8, 8);
  // Draws one instance from the first, with indices from b in place of the mesh's own.
  gpuDrawIndexedInstanced(m, PrimitiveKind::triangles, b, 1, 0);
  gpuEndTarget(nullptr);
  Pixels right = blankPixels(8, 8, {0, 0, 0, 255});
  for (int y = 0; y < 8; ++y) {
    for (int x = 4; x < 8; ++x) right.at(x, y)[0] = 255;
  }
  EXPECT_EQ(pixelDiff(readTarget(t), right), "");

  // The element buffer binding belongs to the vertex array, so the array has to be bound to ask
  // for it. If b had stayed attached, later indexed draws of the mesh would use the wrong indices.
  glBindVertexArray(static_cast<GlMesh&>(*m).vertexArray);
  EXPECT_EQ(getInt(GL_ELEMENT_ARRAY_BUFFER_BINDING), int(static_cast<GlMesh&>(*m).indexBuffer));
  glBindVertexArray(0);
  gpuDestroyBuffer(b);
  EXPECT_FALSE(gpuBufferValid(b));

  gpuBeginTarget(t, clearColor(0, 0, 0, 1, false));
  gpuUseShader(s);
  // Run after b is gone: the left half can only come from the indices that the mesh owns.
  gpuDrawIndexed(m, PrimitiveKind::triangles, 0, 6);
  gpuEndTarget(nullptr);
  Pixels left = blankPixels(8, 8, {0, 0, 0, 255});
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 4; ++x) left.at(x, y)[0] = 255;
  }
  EXPECT_EQ(pixelDiff(readTarget(t), left), "");
  gpuDestroyMesh(m);
  gpuDestroyTarget(t);
}

TEST_F(GlState, CurrentMeshAcrossDrawsAndItsDestruction) {
  // Making a mesh binds its vertex array for a while; the next line checks that none stays bound.
  GpuMesh other = gpuNewMesh(0, {}, 0, {}, false);
  EXPECT_EQ(getInt(GL_VERTEX_ARRAY_BINDING), 0);
  gpuBindMesh(full);
  gpuUseShader(white);
  gpuDraw(other, PrimitiveKind::triangles, 0, 3);  // draws the other, then the bound one is bound again
  EXPECT_EQ(getInt(GL_VERTEX_ARRAY_BINDING), int(static_cast<GlMesh&>(*full).vertexArray));
  // An indexed draw ends with no vertex array bound, even for zero indices, while the record still
  // names full. The driver's binding and boundMesh may therefore differ between draws.
  gpuDrawIndexed(other, PrimitiveKind::triangles, 0, 0);
  EXPECT_EQ(getInt(GL_VERTEX_ARRAY_BINDING), 0);
  EXPECT_EQ(glState().boundMesh, static_cast<GlMesh&>(*full).vertexArray);

  // The bound mesh destroyed: no current mesh is left behind for the next draw to rebind.
  gpuBindMesh(other);
  gpuDestroyMesh(other);
  EXPECT_EQ(glState().boundMesh, 0u);
  gpuDraw(full, PrimitiveKind::triangles, 0, 3);
  // With the record cleared, the draw has nothing to bind again and ends at 0 instead of naming a
  // deleted vertex array.
  EXPECT_EQ(getInt(GL_VERTEX_ARRAY_BINDING), 0);
  EXPECT_EQ(glGetError(), GL_NO_ERROR);
  gpuUnbindMesh();
}

TEST_F(GlState, InstanceAttributesRepointedOnlyWhenTheFirstInstanceChanges) {
  GpuMesh m = gpuNewMesh(0, {}, 8, {vertexAttr(2, VertexAttrKind::float32, 2, 0)}, false);
  // Six floats make three instances of 8 bytes, so instance 2, the highest one drawn below, starts
  // at byte 16 and still fits.
  float offsets[6] = {0, 0, 0, 0, 0, 0};
  gpuSetMeshInstances(m, offsets, sizeof offsets, BufferUsage::dynamic);
  gpuUpdateMeshInstances(m, offsets, 8);
  gpuUseShader(white);
  auto& gm = static_cast<GlMesh&>(*m);
  gpuDrawInstanced(m, PrimitiveKind::triangles, 0, 3, 1, 2);
  // The mesh remembers which first instance its attributes point at. A draw has to compare with
  // this value, and changing the pointers without it would make later draws read the wrong
  // instance.
  EXPECT_EQ(gm.instanceBase, 2);
  gpuDrawInstanced(m, PrimitiveKind::triangles, 0, 3, 1, 2);
  EXPECT_EQ(gm.instanceBase, 2);
  // INT32_MAX times the stride of 8 does not fit the offset. The draw has to raise without leaving
  // the mesh bound, as the next line checks.
  EXPECT_THROW(gpuDrawInstanced(m, PrimitiveKind::triangles, 0, 3, 1, INT32_MAX), OverflowError);
  EXPECT_EQ(getInt(GL_VERTEX_ARRAY_BINDING), 0);
  gpuDrawInstanced(m, PrimitiveKind::triangles, 0, 3, 1, 0);
  EXPECT_EQ(gm.instanceBase, 0);
  // 2^29 indices of 4 bytes are 2^31 bytes, one past INT32_MAX. The size is refused before the
  // null data matters.
  EXPECT_THROW(gpuSetMeshIndices(m, nullptr, 1 << 29, BufferUsage::static_), OverflowError);
  EXPECT_THROW(gpuNewBuffer(nullptr, 1 << 29), OverflowError);
  gpuDestroyMesh(m);
}

}  // namespace
}  // namespace mirsel
