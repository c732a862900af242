// Frames of the height-field terrain at 1500 x 900 on the display's driver (llvmpipe under Xvfb):
// a 2000 x 2000 and a 4096 x 4096 surface drawn with its levels of detail and block classes (top,
// underside and sides, as the stock is drawn), beside a peer written for this benchmark: the same
// heights as one full-resolution indexed grid (triangle strips with primitive restart) drawn with
// OpenGL calls made straight into libGL, lit by a minimal program of its own. Each frame is finished
// inside the timing. The counters carry the terrain's vertices and triangles, the class pass's time
// over the whole surface, and the frames it takes the classes to settle after a 64 x 64 edit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "geometry/vec.h"
#include "gpu/gl_api.h"
#include "gpu/gpu.h"
#include "platform/x11lib.h"
#include "platform/x11window.h"
#include "../support/benchgl.h"
#include "simulation/heightsurface.h"
#include "simulation/surfaceuploads.h"
#include "views/blockclasses.h"
#include "views/camera.h"
#include "views/renderer3d.h"
#include "views/terrain.h"
#include "views/terrainpasses.h"

// libGL's own exports, declared here as the program never links them.
extern "C" {
// Linking by C name checks no types, so these must agree in width with GL's own: unsigned for its
// enums and object names, unsigned char for its booleans, ptrdiff_t for buffer sizes.
void glBindBuffer(unsigned target, unsigned buffer);
void glBufferData(unsigned target, std::ptrdiff_t size, const void* data, unsigned usage);
void glBindVertexArray(unsigned array);
void glGenVertexArrays(int n, unsigned* arrays);
void glGenBuffers(int n, unsigned* buffers);
void glEnableVertexAttribArray(unsigned index);
void glVertexAttribPointer(unsigned index, int size, unsigned type, unsigned char normalized, int stride,
                           const void* pointer);
void glUseProgram(unsigned program);
unsigned glCreateShader(unsigned type);
void glShaderSource(unsigned shader, int count, const char* const* string, const int* length);
void glCompileShader(unsigned shader);
unsigned glCreateProgram();
void glAttachShader(unsigned program, unsigned shader);
void glLinkProgram(unsigned program);
int glGetUniformLocation(unsigned program, const char* name);
void glUniformMatrix4fv(int location, int count, unsigned char transpose, const float* value);
void glUniform3f(int location, float x, float y, float z);
void glEnable(unsigned cap);
void glDisable(unsigned cap);
void glPrimitiveRestartIndex(unsigned index);
void glDrawElements(unsigned mode, int count, unsigned type, const void* indices);
void glFinish();
}

namespace {

using namespace mirsel;

constexpr int32_t kWidth = 1500, kHeight = 900;
// The side of a cell in world units: 2000 cells span 200 units, 4096 span 409.6.
constexpr double kCell = 0.1;

// Takes cell indices, not world positions. The plateau is tested first, so it covers x below 400
// in every row. Beyond it, rows past v = 150 rise by 1.5 every 12 units (u = 50 gives floor(4.17)
// * 1.5 = 6), and the rest is waves between 8.7 and 19.3.
float heightAt(int x, int y) {
  double u = x * kCell, v = y * kCell;
  if (u < 40) return 20;  // a flat plateau
  if (v > 150) return float(std::floor(u / 12) * 1.5);  // terraces
  return float(14 + 5 * std::sin(u * 0.05) * std::cos(v * 0.07) + 0.3 * std::sin(u * 1.3 + v * 0.9));
}


// Both scenes go through here, so the terrain and its peer are seen from the same view for the
// same n. The peer takes its matrix from the renderer afterwards and sets no camera itself.
void aim(Renderer3D& r, int n) {
  double size = n * kCell;
  r.camera = OrbitCamera{};
  r.camera.viewWidth = kWidth, r.camera.viewHeight = kHeight, r.camera.aspect = double(kWidth) / kHeight;
  setNamedView(r.camera, "iso");
  fitCameraToBox(r.camera, Bounds3{{0, 0, 0}, {size, size, 25}}, kWidth, kHeight, 20);
  setViewSize(r, kWidth, kHeight);
}

struct TerrainScene {
  Renderer3DRef renderer;
  HeightSurfaceRef surface;
  std::vector<float> heights;
  GpuTarget target;
  double classPassMs = 0;
  int settleFrames = 0;
};

// Used for the timed frames and for settling alike. The finish at the end makes the caller wait
// for the drawing itself, not just for its commands to be queued.
void drawStockFrame(TerrainScene& s) {
  Renderer3D& r = *s.renderer;
  gpuBeginTarget(s.target, clearColor(0.1, 0.1, 0.1, 1, true));
  TopPass top;
  top.cutThrough = true;
  top.bottomZ = 0;
  drawTerrainTop(r, *s.surface, top);
  StockPass stock;
  stock.bottomZ = 0;
  drawTerrainBottom(r, *s.surface, stock);
  drawTerrainSides(r, *s.surface, stock);
  gpuEndTarget(nullptr);
  gpuFinish();
}

// Drawing is the only thing in the loop that can move the pending work on. At least one frame is
// drawn even if nothing is pending, so the result is never 0, and 1000 can also mean that the
// limit ended the loop.
int framesToSettle(TerrainScene& s) {
  int frames = 0;
  do {
    drawStockFrame(s);
    ++frames;
  } while ((s.surface->pendingBlocks > 0 || !s.surface->readbacks.empty()) && frames < 1000);
  return frames;
}

// Builds the scene for a size once and keeps it, as the benchmark function may be entered several
// times while the library looks for an iteration count. The class pass and the edit are therefore
// measured once per size, during this set-up.
TerrainScene& terrainScene(int n) {
  static std::map<int, std::unique_ptr<TerrainScene>> scenes;
  auto& slot = scenes[n];
  if (slot) return *slot;
  ensureBenchGl();
  slot = std::make_unique<TerrainScene>();
  TerrainScene& s = *slot;
  s.renderer = newRenderer3D();
  aim(*s.renderer, n);
  s.surface = newHeightSurface(n, n, 0, 0, kCell);
  s.heights.resize(size_t(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) s.heights[size_t(y) * n + x] = heightAt(x, y);
  setSurfaceHeights(*s.surface, int64_t(s.heights.size()), s.heights.data());
  s.target = gpuNewTarget(kWidth, kHeight, true, 0, TextureFormat::rgba8, false);
  framesToSettle(s);
  // The class passes over every cell, finished.
  SurfaceParams params = s.surface->classParams;
  markSurfaceAllDirty(*s.surface);
  // Empties the GPU's queue before the clock starts, so that earlier work isn't counted; the
  // finish after the update brings the pass itself into the time.
  gpuFinish();
  auto t0 = std::chrono::steady_clock::now();
  updateBlockClasses(*s.renderer, *s.surface, params);
  gpuFinish();
  s.classPassMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  // Nothing may be left over from the full pass, or its frames would be counted as the edit's.
  framesToSettle(s);
  // A 64 x 64 brush edit in the middle of the view, then frames until its classes are home.
  int x0 = n / 2, y0 = n / 2;
  for (int y = y0; y < y0 + 64; ++y)
    for (int x = x0; x < x0 + 64; ++x) s.heights[size_t(y) * n + x] -= 3;
  // For n = 2000 the region is cells 1000 to 1063 both ways; the whole array goes along with its
  // row length n.
  setSurfaceHeightsRegion(*s.surface, x0, y0, 64, 64, int64_t(s.heights.size()), s.heights.data(), n);
  s.settleFrames = framesToSettle(s);
  return s;
}

void BM_TerrainFrame(benchmark::State& state) {
  TerrainScene& s = terrainScene(int(state.range(0)));
  for (auto _ : state) drawStockFrame(s);
  // Read once the loop has ended, while classPassMs and settleFrames64 below come from the set-up
  // and not from the timed frames.
  const TerrainFrameCounts& c = s.surface->counts;
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["vertices"] = double(c.vertices);
  state.counters["triangles"] = double(c.triangles);
  state.counters["blocks"] = c.blocksDrawn;
  state.counters["simplified"] = c.blocksSimplified;
  state.counters["classPassMs"] = s.classPassMs;
  state.counters["settleFrames64"] = s.settleFrames;
}
BENCHMARK(BM_TerrainFrame)->Arg(2000)->Arg(4096)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

// The peer: every cell a vertex, rows of triangle strips with primitive restart.
struct GridScene {
  unsigned array = 0, program = 0;
  // Counts the restart markers too, as glDrawElements needs.
  int indexCount = 0;
  Renderer3DRef renderer;  // for the camera alone
  GpuTarget target;
};

unsigned compile(unsigned type, const char* source) {
  unsigned sh = glCreateShader(type);
  // With null for the lengths, GL reads the source up to its terminating zero.
  glShaderSource(sh, 1, &source, nullptr);
  glCompileShader(sh);
  return sh;
}

GridScene& gridScene(int n) {
  static std::map<int, std::unique_ptr<GridScene>> scenes;
  auto& slot = scenes[n];
  if (slot) return *slot;
  ensureBenchGl();
  slot = std::make_unique<GridScene>();
  GridScene& g = *slot;
  g.renderer = newRenderer3D();
  aim(*g.renderer, n);
  std::vector<float> vertices(size_t(n) * n * 3);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float* v = &vertices[(size_t(y) * n + x) * 3];
      // Vertices sit at cell centres: cell 0 is at 0.05, cell 1 at 0.15.
      v[0] = float((x + 0.5) * kCell), v[1] = float((y + 0.5) * kCell), v[2] = heightAt(x, y);
    }
  std::vector<uint32_t> indices;
  // Each of the n - 1 strips takes two indices per column and one marker: 1999 * 4001 = 7,997,999
  // for n = 2000.
  indices.reserve(size_t(n - 1) * (2 * n + 1));
  for (int y = 0; y + 1 < n; ++y) {
    for (int x = 0; x < n; ++x) {
      // The farther row comes first, so that triangles run counter-clockwise seen from above: with
      // n = 2000 the first is 2000, 0, 2001.
      indices.push_back(uint32_t((y + 1) * n + x));
      indices.push_back(uint32_t(y * n + x));
    }
    // Ends the strip; without it, stray triangles would join the end of this row to the start of
    // the next. The largest real index, 4096 * 4096 - 1, stays far below this value.
    indices.push_back(0xFFFFFFFFu);
  }
  g.indexCount = int(indices.size());
  glGenVertexArrays(1, &g.array);
  // The vertex array records the attribute layout and the index buffer bound below, so a frame
  // needs to bind only this.
  glBindVertexArray(g.array);
  unsigned buffers[2];
  glGenBuffers(2, buffers);
  glBindBuffer(gl::GL_ARRAY_BUFFER, buffers[0]);
  glBufferData(gl::GL_ARRAY_BUFFER, std::ptrdiff_t(vertices.size() * 4), vertices.data(), gl::GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // A stride of 12 bytes is three floats, and the null pointer means offset 0 in the bound buffer.
  glVertexAttribPointer(0, 3, gl::GL_FLOAT, 0, 12, nullptr);
  glBindBuffer(gl::GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
  glBufferData(gl::GL_ELEMENT_ARRAY_BUFFER, std::ptrdiff_t(indices.size() * 4), indices.data(), gl::GL_STATIC_DRAW);
  glBindVertexArray(0);
  g.program = glCreateProgram();
  glAttachShader(g.program, compile(0x8B31, R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uVP;
out vec3 vWorld;
void main() { vWorld = aPos; gl_Position = uVP * vec4(aPos, 1.0); }
)"));
  // The normal comes from the screen derivatives of the position, so vertices carry none and each
  // triangle is shaded flat. It is turned to face up, and brightness runs from 0.3 for faces
  // turned from the light to 1.0 for those square to it.
  glAttachShader(g.program, compile(0x8B30, R"(#version 330 core
in vec3 vWorld;
uniform vec3 uLightDir;
out vec4 fragColor;
void main() {
  vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
  if (n.z < 0.0) n = -n;
  fragColor = vec4(vec3(0.75, 0.6, 0.4) * (0.3 + 0.7 * max(dot(n, normalize(uLightDir)), 0.0)), 1.0);
}
)"));
  glLinkProgram(g.program);
  g.target = gpuNewTarget(kWidth, kHeight, true, 0, TextureFormat::rgba8, false);
  return g;
}

void BM_DirectGlFullGrid(benchmark::State& state) {
  int n = int(state.range(0));
  GridScene& g = gridScene(n);
  Renderer3D& r = *g.renderer;
  for (auto _ : state) {
    gpuBeginTarget(g.target, clearColor(0.1, 0.1, 0.1, 1, true));
    glUseProgram(g.program);
    glUniformMatrix4fv(glGetUniformLocation(g.program, "uVP"), 1, 0, r.viewProj.m.data());
    glUniform3f(glGetUniformLocation(g.program, "uLightDir"), float(r.lightDir.x), float(r.lightDir.y),
                float(r.lightDir.z));
    glEnable(gl::GL_DEPTH_TEST);
    // Restart works only while enabled and with the same index as gridScene wrote. It is switched
    // off after the draw, as the state belongs to the context and would reach later draws.
    glEnable(gl::GL_PRIMITIVE_RESTART);
    glPrimitiveRestartIndex(0xFFFFFFFFu);
    glBindVertexArray(g.array);
    glDrawElements(gl::GL_TRIANGLE_STRIP, g.indexCount, gl::GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    glDisable(gl::GL_PRIMITIVE_RESTART);
    glUseProgram(0);
    gpuEndTarget(nullptr);
    glFinish();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["vertices"] = double(n) * n;
  // Worked out, not measured: a strip of 2n vertices gives 2(n - 1) triangles, so n = 2000 makes
  // 7,992,002.
  state.counters["triangles"] = 2.0 * (n - 1) * (n - 1);
}
// Same sizes and wall-clock timing as BM_TerrainFrame, so the two fps figures can be compared.
BENCHMARK(BM_DirectGlFullGrid)->Arg(2000)->Arg(4096)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

}  // namespace
