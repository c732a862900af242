// A 1920 x 1080 frame of the 3D renderer on the display's driver (llvmpipe under Xvfb): a million
// line segments from a LineBatch and a million lit triangles from a MeshBatch, drawn through the
// renderer and the gpu* front end, beside the same buffers and programs drawn with OpenGL calls
// made straight into libGL. Each frame is finished (glFinish) inside the timing, so the figures are
// whole frames. Needs an X display with GLX (the tests' Xvfb will do).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "geometry/vec.h"
#include "gpu/gl_api.h"
#include "gpu/gl_internal.h"
#include "gpu/gpu.h"
#include "platform/x11lib.h"
#include "platform/x11window.h"
#include "../support/benchgl.h"
#include "views/batches.h"
#include "views/camera.h"
#include "views/renderer3d.h"

// libGL's own exports, declared here as the program never links them.
extern "C" {
// C linkage carries no type information, so nothing checks these against libGL: sizes are
// pointer-wide, booleans are unsigned char and enums are unsigned, as its binary interface has
// them.
void glBindBuffer(unsigned target, unsigned buffer);
void glBufferData(unsigned target, std::ptrdiff_t size, const void* data, unsigned usage);
void glBindVertexArray(unsigned array);
void glGenVertexArrays(int n, unsigned* arrays);
void glGenBuffers(int n, unsigned* buffers);
void glEnableVertexAttribArray(unsigned index);
void glVertexAttribPointer(unsigned index, int size, unsigned type, unsigned char normalized, int stride,
                           const void* pointer);
void glUseProgram(unsigned program);
int glGetUniformLocation(unsigned program, const char* name);
void glUniformMatrix4fv(int location, int count, unsigned char transpose, const float* value);
void glUniform1f(int location, float v);
void glUniform1i(int location, int v);
void glUniform3f(int location, float x, float y, float z);
void glEnable(unsigned cap);
void glDisable(unsigned cap);
void glDepthMask(unsigned char flag);
void glDrawArrays(unsigned mode, int first, int count);
void glDrawElements(unsigned mode, int count, unsigned type, const void* indices);
void glFinish();
}

namespace {

using namespace mirsel;

constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr int kSegments = 1000000;
constexpr int kGrid = 708;  // 708 x 708 quads: 1 002 528 triangles

// Both benchmarks draw from this one scene. The batches hold the vertices on the processor's side;
// the array and buffer names belong to the direct path and stay 0 until directArrays fills them.
struct Scene {
  Renderer3DRef renderer;
  LineBatchRef lines;
  MeshBatchRef mesh;
  GpuTarget target;
  unsigned lineArray = 0, lineBuffer = 0;
  unsigned meshArray = 0, meshBuffer = 0, meshIndexBuffer = 0;
};

// The same vertex layouts as the batches' meshes.
void directArrays(Scene& s) {
  // Copies the batches' vertices into buffers of its own, so the batches must be complete and the
  // context current by now.
  glGenVertexArrays(1, &s.lineArray);
  glBindVertexArray(s.lineArray);
  glGenBuffers(1, &s.lineBuffer);
  glBindBuffer(gl::GL_ARRAY_BUFFER, s.lineBuffer);
  glBufferData(gl::GL_ARRAY_BUFFER, std::ptrdiff_t(s.lines->vertices.size() * sizeof(LineVertex)),
               s.lines->vertices.data(), gl::GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  // A line vertex is 16 bytes: three floats of position, then four colour bytes at offset 12,
  // normalised so that 255 reads as 1.0. These literals must follow any change to LineVertex.
  glVertexAttribPointer(0, 3, gl::GL_FLOAT, 0, 16, nullptr);
  glVertexAttribPointer(1, 4, gl::GL_UNSIGNED_BYTE, 1, 16, reinterpret_cast<void*>(12));

  glGenVertexArrays(1, &s.meshArray);
  glBindVertexArray(s.meshArray);
  glGenBuffers(1, &s.meshBuffer);
  glBindBuffer(gl::GL_ARRAY_BUFFER, s.meshBuffer);
  glBufferData(gl::GL_ARRAY_BUFFER, std::ptrdiff_t(s.mesh->vertices.size() * sizeof(MeshVertex)),
               s.mesh->vertices.data(), gl::GL_STATIC_DRAW);
  glGenBuffers(1, &s.meshIndexBuffer);
  // The index buffer binding is recorded in the bound vertex array, so it has to be made while
  // meshArray is bound; glDrawElements later finds it there.
  glBindBuffer(gl::GL_ELEMENT_ARRAY_BUFFER, s.meshIndexBuffer);
  glBufferData(gl::GL_ELEMENT_ARRAY_BUFFER, std::ptrdiff_t(s.mesh->indices.size() * 4), s.mesh->indices.data(),
               gl::GL_STATIC_DRAW);
  for (unsigned a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
  glVertexAttribPointer(0, 3, gl::GL_FLOAT, 0, 28, nullptr);
  // A mesh vertex is 28 bytes: two sets of three floats, at offsets 0 and 12, and four normalised
  // colour bytes at 24.
  glVertexAttribPointer(1, 3, gl::GL_FLOAT, 0, 28, reinterpret_cast<void*>(12));
  glVertexAttribPointer(2, 4, gl::GL_UNSIGNED_BYTE, 1, 28, reinterpret_cast<void*>(24));
  // The vertex array is unbound first, so later buffer bindings cannot alter it.
  glBindVertexArray(0);
  glBindBuffer(gl::GL_ARRAY_BUFFER, 0);
}

Scene& scene() {
  // Built on first use and held through a plain pointer that is never deleted, so no destructor
  // makes GL calls while the process exits.
  static Scene* s = [] {
    // Comes first because everything below creates GPU objects.
    ensureBenchGl();
    auto* sc = new Scene;
    sc->renderer = newRenderer3D();
    Renderer3D& r = *sc->renderer;
    // A wavy sheet of 300 x 200 mm under a million toolpath-like segments.
    sc->mesh = newMeshBatch();
    // Heights stay between -5 and 5, and the segments below run between z = 6 and 10, so the lines
    // lie above the sheet.
    auto height = [](double x, double y) { return 5 * std::sin(x * 0.05) * std::cos(y * 0.07); };
    const double sx = 300.0 / kGrid, sy = 200.0 / kGrid;
    for (int j = 0; j < kGrid; ++j)
      for (int i = 0; i < kGrid; ++i) {
        double x0 = i * sx, y0 = j * sy, x1 = x0 + sx, y1 = y0 + sy;
        addQuad(*sc->mesh, {x0, y0, height(x0, y0)}, {x1, y0, height(x1, y0)}, {x1, y1, height(x1, y1)},
                {x0, y1, height(x0, y1)}, {190, 150, 100, 255});
      }
    sc->lines = newLineBatch();
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 1);
    // The segments form one continuous random walk: each starts where the last ended, moves at
    // most 2 mm in x and in y, and is clamped to the sheet.
    Vec3 p{150, 100, 8};
    for (int k = 0; k < kSegments; ++k) {
      // Braced initialisers are evaluated left to right, so the random numbers go to x, y and z in
      // a fixed order.
      Vec3 q{std::clamp(p.x + (u(rng) - 0.5) * 4, 0.0, 300.0), std::clamp(p.y + (u(rng) - 0.5) * 4, 0.0, 200.0),
             6 + u(rng) * 4};
      addLineSegment(*sc->lines, p, q, {40, 90, 230, 255});
      p = q;
    }
    setNamedView(r.camera, "iso");
    // The box spans z from -5 to 10, which takes in both the sheet and the segments.
    fitCameraToBox(r.camera, Bounds3{{0, 0, -5}, {300, 200, 10}}, kWidth, kHeight, 20);
    setViewSize(r, kWidth, kHeight);
    uploadLineBatch(*sc->lines);
    uploadMeshBatch(*sc->mesh);
    directArrays(*sc);
    sc->target = gpuNewTarget(kWidth, kHeight, true, 0, TextureFormat::rgba8, false);
    return sc;
  }();
  return *s;
}

void BM_FrameThroughRenderer(benchmark::State& state) {
  Scene& s = scene();
  Renderer3D& r = *s.renderer;
  for (auto _ : state) {
    gpuBeginTarget(s.target, clearColor(0.1, 0.1, 0.1, 1, true));
    drawMeshBatch(r, *s.mesh, mat4Identity(), 1, false, false, false, false);
    // Called every frame although the batch has not changed since set-up, so whatever it costs
    // counts for this path; the direct path has no matching call.
    uploadLineBatch(*s.lines);
    gpuUseShader(r.lineProg);
    gpuSetUniformMat4(r.lineProg, "uVP", r.viewProj);
    // The same bias as in the direct path, as the two must draw the same picture to be compared.
    gpuSetUniformFloat(r.lineProg, "uDepthBias", 0.0005);
    gpuSetUniformInt(r.lineProg, "uClipBelow", 0);
    // The count is in vertices, two for each segment.
    gpuDraw(s.lines->mesh, PrimitiveKind::lines, 0, int32_t(s.lines->uploadedCount));
    gpuUnuseShader();
    gpuEndTarget(nullptr);
    // Waits for the frame to be drawn, so the timing covers rasterising as well as issuing the
    // calls.
    gpuFinish();
  }
  state.counters["segments"] = kSegments;
  state.counters["triangles"] = double(s.mesh->indices.size() / 3);
}
BENCHMARK(BM_FrameThroughRenderer)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_FrameDirectGl(benchmark::State& state) {
  Scene& s = scene();
  Renderer3D& r = *s.renderer;
  // The casts are unchecked and hold only while the front end runs on its OpenGL backend, whose
  // shader objects carry the program name.
  unsigned meshProgram = static_cast<GlShader&>(*r.meshProg).program;
  unsigned lineProgram = static_cast<GlShader&>(*r.lineProg).program;
  // The camera does not move during the loop, so the eye is worked out once.
  Vec3 eye = cameraEye(r.camera);
  const int meshIndices = int(s.mesh->indices.size());
  const int lineVertices = int(s.lines->vertices.size());
  for (auto _ : state) {
    // Binding and clearing the target goes through the front end here too, so the paths differ
    // only in how the scene is drawn.
    gpuBeginTarget(s.target, clearColor(0.1, 0.1, 0.1, 1, true));
    glUseProgram(meshProgram);
    // Uniform locations are looked up by name in every frame, and that cost is part of this path's
    // time.
    glUniformMatrix4fv(glGetUniformLocation(meshProgram, "uVP"), 1, 0, r.viewProj.m.data());
    // The temporary matrix lives until the call returns, which is enough because GL copies the
    // values.
    glUniformMatrix4fv(glGetUniformLocation(meshProgram, "uModel"), 1, 0, mat4Identity().m.data());
    glUniform1i(glGetUniformLocation(meshProgram, "uUnlit"), 0);
    glUniform3f(glGetUniformLocation(meshProgram, "uLightDir"), float(r.lightDir.x), float(r.lightDir.y),
                float(r.lightDir.z));
    glUniform3f(glGetUniformLocation(meshProgram, "uEye"), float(eye.x), float(eye.y), float(eye.z));
    glUniform1f(glGetUniformLocation(meshProgram, "uAlpha"), 1);
    // State is set explicitly instead of relying on what earlier front-end calls left behind; with
    // culling off, both sides of the sheet are drawn.
    glEnable(gl::GL_DEPTH_TEST);
    glDisable(gl::GL_CULL_FACE);
    glBindVertexArray(s.meshArray);
    // With an index buffer bound, the null pointer means offset 0 in that buffer.
    glDrawElements(gl::GL_TRIANGLES, meshIndices, gl::GL_UNSIGNED_INT, nullptr);
    glDepthMask(1);
    glUseProgram(lineProgram);
    glUniformMatrix4fv(glGetUniformLocation(lineProgram, "uVP"), 1, 0, r.viewProj.m.data());
    glUniform1f(glGetUniformLocation(lineProgram, "uDepthBias"), 0.0005f);
    glUniform1i(glGetUniformLocation(lineProgram, "uClipBelow"), 0);
    glBindVertexArray(s.lineArray);
    glDrawArrays(gl::GL_LINES, 0, lineVertices);
    // Leaves no array or program bound before control goes back to the front end.
    glBindVertexArray(0);
    glUseProgram(0);
    gpuEndTarget(nullptr);
    glFinish();
  }
  state.counters["segments"] = kSegments;
  state.counters["triangles"] = double(meshIndices / 3);
}
// Frames this heavy need at least three seconds of running to average over a useful number of
// them.
BENCHMARK(BM_FrameDirectGl)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
