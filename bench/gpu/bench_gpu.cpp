// A frame as the UI's batch renderer draws it (100 000 vertices streamed, 200 draws, each behind its
// own scissor rectangle, a texture change every fourth draw) through the gpu* front end, beside the
// same OpenGL calls made straight into libGL, and the same frame through the Vulkan backend into an
// off-screen target. All time the processor's side only: the driver finishes each frame outside
// the timing. Needs an X display with GLX (the tests' Xvfb will do) and, for Vulkan, a device
// (VK_ICD_FILENAMES picks lavapipe) and glslangValidator while the compiler gives no SPIR-V.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gpu/gl_api.h"
#include "gpu/gl_internal.h"
#include "gpu/gpu.h"
#include "gpu/gpu_backend.h"
#include "gpu/vk_backend.h"
#include "gpu/vk_drawing.h"
#include "platform/x11lib.h"
#include "platform/x11window.h"
#include "../support/benchgl.h"
#include "../../tests/support/gpu/vk_glslang.h"

// libGL's own exports, declared here as the program never links them.
extern "C" {
void glBindBuffer(unsigned target, unsigned buffer);
// With no GL header to check them, these signatures must agree with libGL's ABI by hand: sizes are
// pointer-wide, hence ptrdiff_t, and GLboolean is an unsigned char.
void glBufferData(unsigned target, std::ptrdiff_t size, const void* data, unsigned usage);
void glBindVertexArray(unsigned array);
void glGenVertexArrays(int n, unsigned* arrays);
void glGenBuffers(int n, unsigned* buffers);
void glEnableVertexAttribArray(unsigned index);
void glVertexAttribPointer(unsigned index, int size, unsigned type, unsigned char normalized,
                           int stride, const void* pointer);
void glUseProgram(unsigned program);
void glUniform2f(int location, float x, float y);
void glUniform1i(int location, int v);
void glEnable(unsigned cap);
void glDisable(unsigned cap);
void glBlendEquation(unsigned mode);
void glBlendFunc(unsigned s, unsigned d);
void glScissor(int x, int y, int w, int h);
void glActiveTexture(unsigned unit);
void glBindTexture(unsigned target, unsigned texture);
void glDrawArrays(unsigned mode, int first, int count);
void glFinish();
}

namespace {

using namespace mirsel;

constexpr int kVertices = 100000;
constexpr int kDraws = 200;
// 100 000 / 200 gives 500 vertices a draw, which is not a multiple of three. The draws therefore
// ask for 500 - 500 % 3 = 498, or 166 whole triangles, and leave the last two vertices of each
// range unused.
constexpr int kPerDraw = kVertices / kDraws;

// The layout is repeated by hand in the attribute set-ups: position at byte 0, uv at 8, colour at
// 16, 20 bytes in all. Reordering or resizing a field means changing those offsets for the front
// end, the direct GL array and the Vulkan mesh.
struct CanvasVertex {
  float x, y, u, v;
  uint8_t r, g, b, a;
};

// Positions are in pixels: with uSize 64, x = 0 maps to -1 and x = 64 to 1 in clip space. The
// locations 0 to 2 must match the attribute indices given to each mesh.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uSize;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos / uSize * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* kFragmentShader = R"(#version 330 core
uniform sampler2D uTex;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUv) * vColor; }
)";

// The front end draws from mesh, while directArray and directBuffer are raw GL objects holding the
// same layout for the direct benchmark. Both use the one shader, the one texture set and the one
// vertex list, so the two frames differ only in who makes the calls.
struct Scene {
  std::vector<CanvasVertex> vertices;
  GpuShader shader;
  GpuMesh mesh;
  std::vector<GpuTexture> textures;
  unsigned directArray = 0, directBuffer = 0;
};

// Built on the first call and shared afterwards. The GL context has to come first, as the shader,
// mesh and textures are made in it. The Scene is never deleted, so its handles are not released
// during process exit.
Scene& scene() {
  static Scene* s = [] {
    ensureBenchGl();
    auto* sc = new Scene;
    // Small triangles in the 64 x 64 window, so that the driver's raster work stays small.
    sc->vertices.resize(kVertices);
    for (int i = 0; i < kVertices; ++i) {
      // Vertices 0, 1 and 2 become (0,0), (2,1) and (2,3). The base is at most 59 and the offset
      // at most 1, so no coordinate passes 60 and everything stays inside the 64-pixel window.
      float base = float(i % 60);
      sc->vertices[i] = {base + float(i % 3 == 1), base + float(i % 3 == 2), 0.5f, 0.5f, 255, 255, 255, 255};
    }
    sc->shader = gpuNewShader(kVertexShader, kFragmentShader);
    std::vector<VertexAttr> attrs = {vertexAttr(0, VertexAttrKind::float32, 2, 0), vertexAttr(1, VertexAttrKind::float32, 2, 8),
                                     vertexAttr(2, VertexAttrKind::unorm8, 4, 16)};
    sc->mesh = gpuNewMesh(sizeof(CanvasVertex), attrs, 0, {}, false);
    uint8_t texel[4 * 16];
    // The 4 x 4 RGBA texels take 64 bytes, filled 0, 4, 8 up to 252, which still fits a byte.
    // Alpha varies from 12 to 252, so blending has real work to do.
    for (int i = 0; i < 64; ++i) texel[i] = uint8_t(i * 4);
    for (int i = 0; i < 8; ++i) sc->textures.push_back(gpuNewTexture(4, 4, TextureFormat::rgba8, texel, true, true));

    glGenVertexArrays(1, &sc->directArray);
    glBindVertexArray(sc->directArray);
    glGenBuffers(1, &sc->directBuffer);
    // glVertexAttribPointer records whichever buffer is bound at the time, so this binding must
    // precede the pointer calls below, and the vertex array must already be bound to store them.
    glBindBuffer(gl::GL_ARRAY_BUFFER, sc->directBuffer);
    for (unsigned a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
    glVertexAttribPointer(0, 2, gl::GL_FLOAT, 0, sizeof(CanvasVertex), nullptr);
    glVertexAttribPointer(1, 2, gl::GL_FLOAT, 0, sizeof(CanvasVertex), reinterpret_cast<void*>(8));
    // The 1 asks for normalised bytes, so 255 reaches the shader as 1.0, as unorm8 does in the
    // front end's mesh.
    glVertexAttribPointer(2, 4, gl::GL_UNSIGNED_BYTE, 1, sizeof(CanvasVertex), reinterpret_cast<void*>(16));
    glBindVertexArray(0);
    glBindBuffer(gl::GL_ARRAY_BUFFER, 0);
    return sc;
  }();
  return *s;
}

void BM_FrameThroughFrontEnd(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    gpuBeginWindowFrame(64, 64, 0, 0, 0, 1, false);
    gpuSetBlendMode(BlendMode::alpha);
    gpuUseShader(s.shader);
    gpuSetUniformVec2(s.shader, "uSize", 64, 64);
    gpuSetUniformInt(s.shader, "uTex", 0);
    // Each frame uploads 100 000 x 20 = 2 000 000 bytes, well within the int32_t size.
    gpuSetMeshVertices(s.mesh, s.vertices.data(), int32_t(s.vertices.size() * sizeof(CanvasVertex)),
                       BufferUsage::stream);
    gpuBindMesh(s.mesh);
    for (int d = 0; d < kDraws; ++d) {
      // Both coordinates change from one draw to the next, so no draw can reuse the previous
      // rectangle. Draw 59 gets (59, 9), whose 8-pixel box runs past the window's right edge.
      gpuSetScissor(d % 60, d % 50, 8, 8);
      // Draws 0, 4, 8 and so on bind textures 0, 1, 2, returning to texture 0 at draw 32; a frame
      // makes 50 binds.
      if (d % 4 == 0) gpuBindTexture(s.textures[(d / 4) % 8], 0);
      gpuDraw(s.mesh, PrimitiveKind::triangles, d * kPerDraw, kPerDraw - kPerDraw % 3);
    }
    gpuUnbindMesh();
    gpuClearScissor();
    gpuUnuseShader();
    // Waiting here, off the clock, keeps one frame's queued work from stalling the calls timed in
    // the next.
    state.PauseTiming();
    gpuFinish();
    state.ResumeTiming();
  }
  state.counters["draws"] = kDraws;
}
BENCHMARK(BM_FrameThroughFrontEnd)->Unit(benchmark::kMicrosecond);

void BM_FrameDirectGl(benchmark::State& state) {
  Scene& s = scene();
  // These downcasts hold only because scene() makes its objects through the GL backend.
  unsigned program = static_cast<GlShader&>(*s.shader).program;
  int sizeLocation = gpuUniformLocation(s.shader, "uSize");
  int texLocation = gpuUniformLocation(s.shader, "uTex");
  std::vector<unsigned> names;
  for (const GpuTexture& t : s.textures) names.push_back(static_cast<GlTexture&>(*t).name);
  for (auto _ : state) {
    // The frame still opens through the front end, so both GL benchmarks pay the same for it; the
    // drawing calls after it go straight to libGL.
    gpuBeginWindowFrame(64, 64, 0, 0, 0, 1, false);
    glEnable(gl::GL_BLEND);
    glBlendEquation(gl::GL_FUNC_ADD);
    glBlendFunc(gl::GL_SRC_ALPHA, gl::GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program);
    // glUniform calls write to the program in use, so the program must be bound before them.
    glUniform2f(sizeLocation, 64, 64);
    glUniform1i(texLocation, 0);
    glBindBuffer(gl::GL_ARRAY_BUFFER, s.directBuffer);
    // Respecifying the whole store lets the driver hand out fresh memory instead of waiting for
    // draws still reading the old one.
    glBufferData(gl::GL_ARRAY_BUFFER, std::ptrdiff_t(s.vertices.size() * sizeof(CanvasVertex)),
                 s.vertices.data(), gl::GL_STREAM_DRAW);
    glBindVertexArray(s.directArray);
    for (int d = 0; d < kDraws; ++d) {
      glEnable(gl::GL_SCISSOR_TEST);
      glScissor(d % 60, d % 50, 8, 8);
      if (d % 4 == 0) {
        glActiveTexture(gl::GL_TEXTURE0);
        glBindTexture(gl::GL_TEXTURE_2D, names[(d / 4) % 8]);
      }
      glDrawArrays(gl::GL_TRIANGLES, d * kPerDraw, kPerDraw - kPerDraw % 3);
    }
    glBindVertexArray(0);
    glDisable(gl::GL_SCISSOR_TEST);
    glUseProgram(0);
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
  state.counters["draws"] = kDraws;
}
BENCHMARK(BM_FrameDirectGl)->Unit(benchmark::kMicrosecond);

// The same frame through the Vulkan backend. The backend is switched for this benchmark only; its
// program, mesh and textures are Vulkan's own.
void BM_FrameThroughVulkan(benchmark::State& state) {
  // This must come before the backend switch below, since the first call creates the scene's GL
  // objects. Only its vertices are used here.
  Scene& s = scene();
  setGpuBackendSlot(GpuBackendKind::vulkan, &vulkanBackendOps());
  const GpuBackendKind saved = gpuBackend;
  gpuBackend = GpuBackendKind::vulkan;
  // The hook is installed before gpuNewShader so that it is in place when the GLSL sources need
  // SPIR-V words.
  vkShaderSeams().fillWords = vktest::vkGlslangWords;
  GpuShader shader = gpuNewShader(kVertexShader, kFragmentShader);
  std::vector<VertexAttr> attrs = {vertexAttr(0, VertexAttrKind::float32, 2, 0), vertexAttr(1, VertexAttrKind::float32, 2, 8),
                                   vertexAttr(2, VertexAttrKind::unorm8, 4, 16)};
  GpuMesh mesh = gpuNewMesh(sizeof(CanvasVertex), attrs, 0, {}, false);
  uint8_t texel[4 * 16];
  for (int i = 0; i < 64; ++i) texel[i] = uint8_t(i * 4);
  std::vector<GpuTexture> textures;
  for (int i = 0; i < 8; ++i) textures.push_back(gpuNewTexture(4, 4, TextureFormat::rgba8, texel, true, true));
  // The target has the window's 64 x 64 size, so the same uSize and scissor rectangles apply.
  GpuTarget target = gpuNewTarget(64, 64, false, 0, TextureFormat::rgba8, false);
  auto frame = [&] {
    gpuBeginTarget(target, clearColor(0, 0, 0, 1, false));
    gpuSetBlendMode(BlendMode::alpha);
    gpuUseShader(shader);
    gpuSetUniformVec2(shader, "uSize", 64, 64);
    gpuSetUniformInt(shader, "uTex", 0);
    gpuSetMeshVertices(mesh, s.vertices.data(), int32_t(s.vertices.size() * sizeof(CanvasVertex)), BufferUsage::stream);
    for (int d = 0; d < kDraws; ++d) {
      gpuSetScissor(d % 60, d % 50, 8, 8);
      if (d % 4 == 0) gpuBindTexture(textures[(d / 4) % 8], 0);
      gpuDraw(mesh, PrimitiveKind::triangles, d * kPerDraw, kPerDraw - kPerDraw % 3);
    }
    gpuClearScissor();
    gpuUnuseShader();
    gpuEndTarget(nullptr);
    gpuEndFrame();
  };
  frame();  // warm-up: the pipeline is made here
  gpuFinish();
  // Taken after the warm-up, so the counter reported below shows only pipelines made during the
  // measured frames; anything above 0 means their times include pipeline creation.
  const int32_t made = vkPipelinesMade();
  for (auto _ : state) {
    frame();
    state.PauseTiming();
    gpuFinish();
    state.ResumeTiming();
  }
  state.counters["draws"] = kDraws;
  state.counters["pipelines made after warm-up"] = double(vkPipelinesMade() - made);
  // These objects belong to Vulkan, so they are destroyed, and the device finished, while
  // gpuBackend still selects it. Restoring the saved backend first would send them to the wrong
  // one.
  for (const GpuTexture& t : textures) gpuDestroyTexture(t);
  gpuDestroyMesh(mesh);
  gpuDestroyTarget(target);
  gpuFinish();
  gpuBackend = saved;
}
BENCHMARK(BM_FrameThroughVulkan)->Unit(benchmark::kMicrosecond);

}  // namespace
