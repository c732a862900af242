// The draw table that both backends' tests run: primitives drawn into a 16 x 16 target with
// kPixelVertex and kColorFragment, and the pixels the test computes for each (which pixel centres
// the primitives cover), over black.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/gpu/gl_context.h"
#include "gpu/gpu.h"

namespace mirsel::drawcases {

using Rgba = std::array<uint8_t, 4>;
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kYellow{255, 255, 0, 255};
constexpr uint32_t kRestart = 0xFFFFFFFFu;

inline V v(float x, float y, Rgba c) { return {x, y, c[0], c[1], c[2], c[3]}; }

inline std::vector<VertexAttr> vertexAttrs() {
  return {vertexAttr(0, VertexAttrKind::float32, 2, 0), vertexAttr(1, VertexAttrKind::unorm8, 4, 8)};
}
inline std::vector<VertexAttr> offsetAttrs() { return {vertexAttr(2, VertexAttrKind::float32, 2, 0)}; }

// Without offsets the instance stride is 0 and there are no instance attributes; without indices
// the mesh is made unindexed. Vertex and instance sizes are passed in bytes, but the index count
// is a number of elements.
inline GpuMesh meshOf(const std::vector<V>& verts, const std::vector<std::array<float, 2>>& offsets = {},
               const std::vector<uint32_t>& indices = {}) {
  GpuMesh m = gpuNewMesh(sizeof(V), vertexAttrs(), offsets.empty() ? 0 : 8,
                         offsets.empty() ? std::vector<VertexAttr>{} : offsetAttrs(), !indices.empty());
  gpuSetMeshVertices(m, verts.data(), int32_t(verts.size() * sizeof(V)), BufferUsage::static_);
  if (!offsets.empty()) gpuSetMeshInstances(m, offsets.data(), int32_t(offsets.size() * 8), BufferUsage::static_);
  if (!indices.empty()) gpuSetMeshIndices(m, indices.data(), int32_t(indices.size()), BufferUsage::static_);
  return m;
}

// The pixel centres strictly inside the triangle get its colour. A centre exactly on an edge would
// leave the answer to the driver's tie rule, so the test's shapes never have one.
inline void paintTriangle(Pixels& p, V a, V b, V c) {
  // Twice the signed area of p0, p1 and (x, y), so its sign tells on which side of the edge the
  // point lies. For (2, 3), (6, 3), (2, 8) and the centre (2.5, 3.5) the three values are 2, 15.5
  // and 2.5, alike in sign, so the pixel is inside.
  auto edge = [](V p0, V p1, double x, double y) {
    return double(p1.x - p0.x) * (y - p0.y) - double(p1.y - p0.y) * (x - p0.x);
  };
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) {
      double cx = x + 0.5, cy = y + 0.5;
      double e0 = edge(a, b, cx, cy), e1 = edge(b, c, cx, cy), e2 = edge(c, a, cx, cy);
      // This tests the endless line through each edge, not just the edge itself, so a centre far
      // outside the triangle can fail the test too. Choose the vertices of new shapes with that in
      // mind.
      if (e0 == 0 || e1 == 0 || e2 == 0) {
        ADD_FAILURE() << "pixel centre " << cx << ", " << cy << " lies on an edge";
      }
      // Both signs count as inside because neighbouring triangles of a strip turn opposite ways.
      if ((e0 > 0 && e1 > 0 && e2 > 0) || (e0 < 0 && e1 < 0 && e2 < 0)) {
        // The whole triangle gets the colour of its first vertex, with no blending between
        // corners, so the three must share one colour.
        std::memcpy(p.at(x, y), &a.r, 4);
      }
    }
  }
}

inline V moved(V a, std::array<float, 2> d) { return {a.x + d[0], a.y + d[1], a.r, a.g, a.b, a.a}; }

// Triangles as a list, a strip (restart index splits it) or a fan would make them.
inline void paintPrimitives(Pixels& p, PrimitiveKind kind, const std::vector<V>& verts,
                     std::array<float, 2> offset = {0, 0}) {
  // Takes vertices already in drawing order and knows nothing of indices, so a caller paints each
  // strip between restarts with its own call. Leftover vertices of a list are dropped, and kinds
  // other than these three paint nothing.
  if (kind == PrimitiveKind::triangles) {
    for (size_t i = 0; i + 2 < verts.size(); i += 3) {
      paintTriangle(p, moved(verts[i], offset), moved(verts[i + 1], offset), moved(verts[i + 2], offset));
    }
  } else if (kind == PrimitiveKind::triangleStrip) {
    for (size_t i = 0; i + 2 < verts.size(); ++i) {
      paintTriangle(p, moved(verts[i], offset), moved(verts[i + 1], offset), moved(verts[i + 2], offset));
    }
  } else if (kind == PrimitiveKind::triangleFan) {
    for (size_t i = 1; i + 1 < verts.size(); ++i) {
      paintTriangle(p, moved(verts[0], offset), moved(verts[i], offset), moved(verts[i + 1], offset));
    }
  }
}

// A line from one pixel centre to another along a row or a column covers the pixels from the first
// up to, not including, the last (the diamond-exit rule).
inline void paintLine(Pixels& p, V a, V b, std::array<float, 2> d = {0, 0}) {
  // The offset is added before the fraction is cut off, so a centre names its pixel: 1.5 to 9.5 in
  // row 5.5 gives n = 8 and paints x = 1 to 8 in row 5.
  int32_t x0 = int32_t(a.x + d[0]), y0 = int32_t(a.y + d[1]);
  int32_t x1 = int32_t(b.x + d[0]), y1 = int32_t(b.y + d[1]);
  int32_t n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int32_t i = 0; i < n; ++i) {
    int32_t x = x0 + (x1 > x0) * i - (x1 < x0) * i;
    int32_t y = y0 + (y1 > y0) * i - (y1 < y0) * i;
    std::memcpy(p.at(x, y), &a.r, 4);
  }
}

inline std::vector<V> pick(const std::vector<V>& verts, const std::vector<uint32_t>& idx) {
  std::vector<V> out;
  for (uint32_t i : idx) out.push_back(verts[i]);
  return out;
}

// One picture told twice: draw makes it on the GPU, expect computes it on the CPU. runDrawCase has
// already begun the target, put the shader in use and set uSize when it calls draw.
struct DrawCase {
  const char* name;
  std::function<void(GpuShader)> draw;  // draws into the current 16 x 16 target
  std::function<void(Pixels&)> expect;  // paints what it should give over black
};

// The primitive table: lists, strips with restart, fans, lines, instanced and indexed draws.
inline std::vector<DrawCase> primitiveDrawCases() {
  // Drawing starts at vertex 3, so the first red triangle must be absent; were the start ignored,
  // it would appear and the green one would be missing.
  const std::vector<V> tris = {v(2, 3, kRed),   v(6, 3, kRed),    v(2, 8, kRed),
                               v(6, 3, kRed),   v(6, 8, kRed),    v(2, 8, kRed),
                               v(8, 1, kGreen), v(15, 1, kGreen), v(8, 5, kGreen)};
  const std::vector<V> strip = {v(3, 2, kBlue), v(12, 2, kBlue), v(3, 8, kBlue), v(12, 8, kBlue),
                                v(12, 13, kBlue)};
  const std::vector<V> fan = {v(8, 8, kYellow), v(2, 4, kYellow), v(14, 1, kYellow),
                              v(12, 14, kYellow), v(3, 14, kYellow), v(2, 4, kYellow)};
  const std::vector<V> lines = {v(1.5f, 5.5f, kGreen), v(9.5f, 5.5f, kGreen),
                                v(12.5f, 2.5f, kRed), v(12.5f, 12.5f, kRed)};
  const std::vector<V> box = {v(0, 0, kRed), v(3, 0, kRed), v(0, 2, kRed),
                              v(3, 0, kRed), v(3, 2, kRed), v(0, 2, kRed)};
  const std::vector<std::array<float, 2>> offsets = {{1, 1}, {5, 9}, {10, 4}};
  const std::vector<V> quad = {v(2, 2, kGreen), v(9, 2, kGreen), v(2, 12, kGreen), v(9, 12, kGreen)};
  const std::vector<uint32_t> quadIdx = {0, 1, 2, 1, 3, 2};
  const std::vector<V> twoQuads = {v(0, 0, kBlue), v(3, 0, kBlue), v(0, 2, kBlue), v(3, 2, kBlue),
                                   v(5, 0, kBlue), v(7, 0, kBlue), v(5, 3, kBlue), v(7, 3, kBlue)};
  // Without the restart, vertices 2 and 3 would be joined to 4 and 5 by extra triangles between
  // the quads.
  const std::vector<uint32_t> stripIdx = {0, 1, 2, 3, kRestart, 4, 5, 6, 7};


  // The lambdas capture by copy because they run after this function has returned and its vectors
  // are gone.
  return {
      {"triangles from vertex 3",
       [=](GpuShader) { gpuDraw(meshOf(tris), PrimitiveKind::triangles, 3, 6); },
       [=](Pixels& p) { paintPrimitives(p, PrimitiveKind::triangles, {tris.begin() + 3, tris.end()}); }},
      {"strip",
       [=](GpuShader) { gpuDraw(meshOf(strip), PrimitiveKind::triangleStrip, 0, 4); },
       [=](Pixels& p) { paintPrimitives(p, PrimitiveKind::triangleStrip, {strip.begin(), strip.begin() + 4}); }},
      {"fan",
       [=](GpuShader) { gpuDraw(meshOf(fan), PrimitiveKind::triangleFan, 0, 6); },
       [=](Pixels& p) { paintPrimitives(p, PrimitiveKind::triangleFan, fan); }},
      {"lines",
       [=](GpuShader) { gpuDraw(meshOf(lines), PrimitiveKind::lines, 0, 4); },
       [=](Pixels& p) {
         paintLine(p, lines[0], lines[1]);
         paintLine(p, lines[2], lines[3]);
       }},
      {"instanced from instance 1, then from 0",
       [=](GpuShader) {
         GpuMesh m = meshOf(box, offsets);
         // Two instances from 1 land at (5, 9) and (10, 4). The next draw goes back to instance 0
         // with half the box at (1, 1), so a first instance left over from this draw would show.
         gpuDrawInstanced(m, PrimitiveKind::triangles, 0, 6, 2, 1);
         gpuDrawInstanced(m, PrimitiveKind::triangles, 0, 3, 1, 0);
       },
       [=](Pixels& p) {
         paintPrimitives(p, PrimitiveKind::triangles, box, offsets[1]);
         paintPrimitives(p, PrimitiveKind::triangles, box, offsets[2]);
         paintPrimitives(p, PrimitiveKind::triangles, {box.begin(), box.begin() + 3}, offsets[0]);
       }},
      {"instanced from instance 3",
       [=](GpuShader) {
         const std::vector<std::array<float, 2>> four = {{1, 1}, {5, 9}, {10, 4}, {12, 12}};
         gpuDrawInstanced(meshOf(box, four), PrimitiveKind::triangles, 0, 6, 1, 3);
       },
       [=](Pixels& p) { paintPrimitives(p, PrimitiveKind::triangles, box, {12, 12}); }},
      {"indexed from index 3",
       [=](GpuShader) { gpuDrawIndexed(meshOf(quad, {}, quadIdx), PrimitiveKind::triangles, 3, 3); },
       [=](Pixels& p) { paintPrimitives(p, PrimitiveKind::triangles, pick(quad, {1, 3, 2})); }},
      {"indexed instanced strips with restart",
       [=](GpuShader) {
         GpuBuffer b = gpuNewBuffer(stripIdx.data(), int32_t(stripIdx.size()));
         // The indices come from their own buffer, as the mesh is built without any. The second
         // quad shifted by 10 spans x 15 to 17, so only its first column is on the target;
         // paintTriangle stops at the same edge.
         gpuDrawIndexedInstanced(meshOf(twoQuads, offsets), PrimitiveKind::triangleStrip, b, 2, 1);
         gpuDestroyBuffer(b);
       },
       [=](Pixels& p) {
         for (int i : {1, 2}) {
           paintPrimitives(p, PrimitiveKind::triangleStrip, pick(twoQuads, {0, 1, 2, 3}), offsets[i]);
           paintPrimitives(p, PrimitiveKind::triangleStrip, pick(twoQuads, {4, 5, 6, 7}), offsets[i]);
         }
       }},
      {"indexed instanced points draw lines",
       [=](GpuShader) {
         std::vector<uint32_t> idx = {0, 1, 2, 3};
         GpuBuffer b = gpuNewBuffer(idx.data(), 4);
         // Here the points kind yields line segments from index pairs: with offset (1, 1),
         // vertices 0 and 1 paint x = 2 to 9 in row 6, and 2 and 3 paint y = 3 to 12 in column 13.
         gpuDrawIndexedInstanced(meshOf(lines, offsets), PrimitiveKind::points, b, 1, 0);
         gpuDestroyBuffer(b);
       },
       [=](Pixels& p) {
         paintLine(p, lines[0], lines[1], offsets[0]);
         paintLine(p, lines[2], lines[3], offsets[0]);
       }},
  };
}

// Draws one case into a fresh 16 x 16 target cleared to black and reads it back.
inline Pixels runDrawCase(const GpuShader& shader, const DrawCase& c) {
  GpuTarget t = gpuNewTarget(16, 16, false, 0, TextureFormat::rgba8, false);
  gpuBeginTarget(t, clearColor(0, 0, 0, 1, false));
  gpuUseShader(shader);
  gpuSetUniformVec2(shader, "uSize", 16, 16);
  c.draw(shader);
  gpuUnuseShader();
  gpuEndTarget(nullptr);
  Pixels got = readTarget(t);
  gpuDestroyTarget(t);
  return got;
}

// Runs every case and compares with its computed pixels; the pictures go to MIRSEL_GPU_PNG when set.
inline void checkDrawCases(const GpuShader& shader, const std::vector<DrawCase>& cases, const std::string& prefix) {
  for (const DrawCase& c : cases) {
    Pixels want = blankPixels(16, 16, kBlack);
    c.expect(want);
    Pixels got = runDrawCase(shader, c);
    EXPECT_EQ(pixelDiff(got, want), "") << prefix << c.name;
    if (const char* dir = std::getenv("MIRSEL_GPU_PNG")) savePng(got, std::string(dir) + "/" + prefix + c.name + ".png");
  }
}

// The compiler's scheme at run time, which both backends must show alike: uniforms of several
// shapes read at their offsets, clip depth -w..w landing on 0..1, gl_FragCoord counted from the
// bottom-left pixel and gl_VertexID numbering the vertices.
inline void checkCompilerScheme() {
  // The parts read have unlike neighbours, so a wrong offset or array stride changes the colour:
  // uB.y is 0.4 between 0.9 and 0.1, and uC[2] is 0.6 after 0.1 and 0.3.
  const char* kUniformColour = R"(#version 330 core
uniform float uA;
uniform vec3 uB;
uniform float uC[3];
uniform mat4 uM;
out vec4 fragColor;
void main() { fragColor = uM * vec4(uA, uB.y, uC[2], 1.0); }
)";
  const char* kCoordColour = R"(#version 330 core
out vec4 fragColor;
void main() { fragColor = vec4(gl_FragCoord.x / 8.0, gl_FragCoord.y / 8.0, 0.0, 1.0); }
)";
  // A mesh without attributes or data: the vertex shader can tell its three vertices apart only by
  // gl_VertexID.
  GpuMesh none = gpuNewMesh(0, {}, 0, {}, false);
  auto drawFull = [&](const GpuShader& s, const GpuTarget& t, double z, const std::function<void()>& set) {
    gpuBeginTarget(t, clearColor(0, 0, 0, 1, true));
    gpuUseShader(s);
    gpuSetUniformFloat(s, "uZ", z);
    set();
    gpuDraw(none, PrimitiveKind::triangles, 0, 3);
    gpuUnuseShader();
    gpuEndTarget(nullptr);
  };

  GpuShader uniforms = gpuNewShader(kFullVertex, kUniformColour);
  GpuTarget t = gpuNewTarget(8, 8, true, 0, TextureFormat::rgba8, false);
  drawFull(uniforms, t, 0, [&] {
    gpuSetUniformFloat(uniforms, "uA", 0.2);
    gpuSetUniformVec3(uniforms, "uB", 0.9, 0.4, 0.1);
    const float c[3] = {0.1f, 0.3f, 0.6f};
    gpuSetUniformFloats(uniforms, "uC", c, 3);
    Mat4 m;
    m.m = {1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.1f, 0, 0, 1};  // column-major: x += 0.1, y halved
    gpuSetUniformMat4(uniforms, "uM", m);
  });
  Pixels got = readTarget(t);
  // Red is 0.2 + 0.1 = 0.3 and green 0.4 / 2 = 0.2. 0.3 * 255 = 76.5 lies between two bytes, hence
  // the tolerance of 1.
  const std::array<int, 4> want = {77, 51, 153, 255};  // (0.3, 0.2, 0.6, 1.0)
  for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(got.at(3, 4)[ch], want[size_t(ch)], 1) << "channel " << ch;

  GpuShader depth = gpuNewShader(kFullVertex, kWhite);
  // OpenGL writes depth only while the depth test is on. It is turned off again below so that
  // later draws are not affected.
  gpuSetDepthTest(true);
  // Clip depth z becomes (z + 1) / 2: -0.5 gives 0.25 and 0.5 gives 0.75.
  for (auto [z, d] : {std::pair{-0.5, 0.25f}, {0.0, 0.5f}, {0.5, 0.75f}}) {
    drawFull(depth, t, z, [] {});
    EXPECT_NEAR(gpuReadDepthAt(t, 2, 5), d, 1e-6) << "clip z " << z;
  }
  gpuSetDepthTest(false);

  GpuShader coord = gpuNewShader(kFullVertex, kCoordColour);
  drawFull(coord, t, 0, [] {});
  got = readTarget(t);
  Pixels wantCoord = blankPixels(8, 8, {0, 0, 0, 255});
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Pixel centres lie at x + 0.5, and the final 0.5 rounds to the nearest byte: x = 0 gives 16
      // and x = 7 gives 239. Green rises with y from the bottom row, so a flipped origin would
      // reverse it.
      wantCoord.at(x, y)[0] = uint8_t((x + 0.5) / 8 * 255 + 0.5);
      wantCoord.at(x, y)[1] = uint8_t((y + 0.5) / 8 * 255 + 0.5);
    }
  }
  EXPECT_EQ(pixelDiff(got, wantCoord, 1), "");
  gpuDestroyTarget(t);
  gpuDestroyMesh(none);
}

}  // namespace mirsel::drawcases
