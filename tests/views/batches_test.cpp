// Line and mesh batches on the recording backend: what they build, when they upload, what they draw
// and which drawing state they leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/errors.h"
#include "geometry/vec.h"
#include "gpu/gpu_recording.h"
#include "views/batches.h"
#include "views/batches_internal.h"
#include "views/renderer3d.h"

namespace mirsel {
namespace {

// Searching backwards from position 0 can match only at the start, so this counts the recorded
// calls that begin with prefix. How much of the call is given matters: "gpuDraw(" counts plain
// draws alone, while "gpuDraw" also counts gpuDrawIndexed.
int countPrefix(const std::vector<std::string>& calls, const std::string& prefix) {
  return int(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

Vec3 vertexPos(const MeshVertex& v) { return {v.x, v.y, v.z}; }
Vec3 vertexNormal(const MeshVertex& v) { return {v.nx, v.ny, v.nz}; }

// Pins three rules of the conversion: channels are clamped to 0..1, scaled by 255 and cut down
// rather than rounded, and NaN becomes 0. So 0.5 gives 127.5 and then 127, 0.999 gives 254.745 and
// then 254, while -1 and 2 end at 0 and 255.
TEST(Batches, Rgba8FromFloats) {
  struct Case {
    double r, g, b, a;
    Rgba8 want;
  } cases[] = {{1, 0.5, -1, 2, {255, 127, 0, 255}},
               {0, 1.0 / 255, 0.999, 0.2, {0, 1, 254, 51}},
               {std::nan(""), 0.1, 0.25, 1, {0, 25, 63, 255}}};
  for (const Case& k : cases) EXPECT_EQ(rgba8FromFloats(k.r, k.g, k.b, k.a), k.want) << k.r << " " << k.g;
}

TEST(Batches, TrianglesAndQuads) {
  RecordingGpu gpu;
  // The scope refers to the recorder, so gpu has to be declared first. Locals go in reverse order,
  // so a batch declared after the scope is released while the recorder is still in place.
  RecordingGpuScope scope(gpu);
  MeshBatchRef b = newMeshBatch();
  EXPECT_TRUE(b->dirty);
  // The edges (2, 0, 0) and (0, 3, 0) have the cross product (0, 0, 6), which normalises to +z:
  // counter-clockwise corners face the viewer.
  addTriangle(*b, {0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {1, 2, 3, 4});
  EXPECT_EQ(vertexNormal(b->vertices[0]), (Vec3{0, 0, 1}));
  // Corners on a line have no face to face: the zero normal.
  addTriangle(*b, {0, 0, 0}, {1, 1, 1}, {3, 3, 3}, {1, 2, 3, 4});
  EXPECT_EQ(vertexNormal(b->vertices[3]), (Vec3{0, 0, 0}));
  EXPECT_EQ(b->indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
  clearMeshBatch(*b);
  // A quad with a colour per corner shares its four vertices between the triangles 0 1 2 and 0 2
  // 3. The indices start at 0 again because the batch was cleared just before.
  addQuadColors(*b, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {1, 0, 0, 255}, {2, 0, 0, 255}, {3, 0, 0, 255},
                {4, 0, 0, 255});
  ASSERT_EQ(b->vertices.size(), 4u);
  EXPECT_EQ(b->vertices[3].color[0], 4);
  EXPECT_EQ(b->indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  // The single-colour quad shares nothing: it adds two separate triangles of three vertices, so 4
  // + 6 = 10, and its indices carry on from 4.
  addQuad(*b, {0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}, {9, 9, 9, 9});
  EXPECT_EQ(b->vertices.size(), 10u);
  EXPECT_EQ(std::vector<uint32_t>(b->indices.begin() + 6, b->indices.end()),
            (std::vector<uint32_t>{4, 5, 6, 7, 8, 9}));
}

// Every face of a box faces out, or in when x0 > x1; both hold the same corners.
TEST(Batches, BoxFacesOutwardOrInward) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  struct Case {
    double x0, x1, sign;
  } cases[] = {{1, 5, 1}, {5, 1, -1}};
  for (const Case& k : cases) {
    MeshBatchRef b = newMeshBatch();
    addBox(*b, k.x0, -2, 0, k.x1, 3, 4, {10, 20, 30, 255});
    // Six faces of two triangles with three corners each make 36 vertices. None are shared, so
    // triangle t owns vertices 3t to 3t + 2, which the loop below relies on.
    ASSERT_EQ(b->vertices.size(), 36u);
    ASSERT_EQ(b->indices.size(), 36u);
    // The midpoint of the box, (1 + 5) / 2, (-2 + 3) / 2 and (0 + 4) / 2, is the same for both
    // rows because swapping x0 and x1 moves no corner.
    Vec3 centre{3, 0.5, 2};
    for (size_t t = 0; t < 12; ++t) {
      Vec3 p0 = vertexPos(b->vertices[3 * t]), p1 = vertexPos(b->vertices[3 * t + 1]),
           p2 = vertexPos(b->vertices[3 * t + 2]);
      Vec3 n = vertexNormal(b->vertices[3 * t]);
      EXPECT_NEAR(length(n), 1, 1e-6);
      // The stored normal is the winding's, and it points away from (or towards) the centre.
      Vec3 w = cross(p1 - p0, p2 - p0);
      EXPECT_GT(dot(w, n), 0) << "triangle " << t;
      // For the face at x = 5 the centroid lies 2 beyond the centre in x. An outward normal gives
      // +2; in the swapped box the normal is reversed and gives -2, which sign -1 turns positive
      // again.
      EXPECT_GT(k.sign * dot((p0 + p1 + p2) / 3 - centre, n), 0) << "triangle " << t;
    }
  }
}

TEST(Batches, LineBatchUploadsOnlyAfterChanges) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  LineBatchRef b = newLineBatch();
  EXPECT_EQ(gpu.calls.back(), "gpuNewMesh(#1, 16, 2, 0, 0, false)");
  EXPECT_TRUE(b->dirty);
  // Drops the recorded creation call, so the checks that follow see only what the uploads send.
  gpu.clear();
  uploadLineBatch(*b);  // new and empty: nothing sent
  EXPECT_TRUE(gpu.calls.empty());
  EXPECT_FALSE(b->dirty);
  addLineSegment(*b, {0, 0, 0}, {1, 2, 3}, {255, 0, 0, 255});
  addLineSegment(*b, {4, 5, 6}, {7, 8, 9.5}, {0, 255, 0, 128});
  EXPECT_EQ(lineVertexCount(*b), 4);
  EXPECT_EQ(b->vertices[3].z, 9.5f);
  EXPECT_EQ(b->vertices[3].color, (Rgba8{0, 255, 0, 128}));
  uploadLineBatch(*b);
  uploadLineBatch(*b);  // unchanged: not sent again
  // Two segments are four vertices of 16 bytes, hence 64. The single entry shows that the second
  // upload found the batch clean and sent nothing.
  EXPECT_EQ(gpu.calls, std::vector<std::string>{"gpuSetMeshVertices(#1, 64, 1)"});
  EXPECT_EQ(b->uploadedCount, 4);
  gpu.clear();
  clearLineBatch(*b);
  EXPECT_EQ(lineVertexCount(*b), 0);
  uploadLineBatch(*b);
  EXPECT_TRUE(gpu.calls.empty());
  EXPECT_EQ(b->uploadedCount, 0);
}

// The GPU layer counts bytes in 32 bits: a batch past that is refused before anything is sent.
TEST(Batches, ByteCountsPastThirtyTwoBitsOverflow) {
  // The limit is that of a signed 32-bit count, 2147483647 bytes. With 16-byte vertices, 134217727
  // of them take 2147483632 and fit, and one more takes 2147483648 and does not. Each size is
  // tried on both sides of that edge; zero is accepted and a negative count is refused with the
  // same error.
  struct Case {
    int64_t count, size;
    bool fits;
  } cases[] = {{134217727, 16, true},  {134217728, 16, false}, {76695844, 28, true},
               {76695845, 28, false},  {536870911, 4, true},   {536870912, 4, false},
               {0, 16, true},          {-1, 16, false}};
  for (const Case& k : cases) {
    if (k.fits) {
      EXPECT_EQ(gpuByteCount(k.count, k.size, "line vertices"), k.count * k.size);
    } else {
      EXPECT_THROW(gpuByteCount(k.count, k.size, "line vertices"), OverflowError) << k.count;
    }
  }
}

TEST(Batches, MeshDrawsAndTheStateItLeaves) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  Renderer3DRef r = newRenderer3D();
  gpu.clear();
  MeshBatchRef b = newMeshBatch();
  // The handles as the recording names them: the batch's mesh, and the program a draw uses.
  ASSERT_EQ(countPrefix(gpu.calls, "gpuNewMesh(#"), 1);
  // "gpuNewMesh(" is 11 characters long, so this takes the text from the # up to the first comma.
  // The handle is read from the recording because the renderer was created first on the same
  // recorder.
  const std::string mesh = gpu.calls[0].substr(11, gpu.calls[0].find(',') - 11);
  // A new batch is dirty and empty: drawing it sends and draws nothing.
  gpu.clear();
  drawMeshBatch(*r, *b, mat4Identity(), 1, false, false, false, false);
  EXPECT_TRUE(gpu.calls.empty());
  EXPECT_FALSE(b->dirty);

  addBox(*b, 0, 0, 0, 1, 1, 1, {200, 100, 50, 255});
  // Blending is set by hand to false here and to true for the second opaque draw. Trying both
  // values shows that an opaque draw leaves the setting alone rather than forcing one.
  gpu.state.blend = false;
  drawMeshBatch(*r, *b, mat4Identity(), 1, true, false, false, false);
  // 36 box vertices of 28 bytes make 1008.
  EXPECT_EQ(countPrefix(gpu.calls, "gpuSetMeshVertices(" + mesh + ", 1008, 0)"), 1);
  EXPECT_EQ(countPrefix(gpu.calls, "gpuSetMeshIndices(" + mesh + ", 36, 0)"), 1);
  EXPECT_EQ(countPrefix(gpu.calls, "gpuDrawIndexed(" + mesh + ", 1, 0, 36)"), 1);
  // The last shader bound wins. "gpuUseShader(" is 13 characters, and taking 14 less than the full
  // length also drops the closing bracket, leaving the handle with its #.
  std::string prog;
  for (const std::string& c : gpu.calls)
    if (c.rfind("gpuUseShader(#", 0) == 0) prog = c.substr(13, c.size() - 14);
  ASSERT_FALSE(prog.empty());
  EXPECT_FALSE(gpu.state.blend);  // opaque: blending as it was
  EXPECT_TRUE(gpu.state.depthTest && gpu.state.depthWrite);
  EXPECT_FALSE(gpu.cullFace);
  gpu.state.blend = true;
  drawMeshBatch(*r, *b, mat4Identity(), 1, false, false, false, false);
  EXPECT_TRUE(gpu.state.blend);

  // Translucent: blended without depth writes, and blending stays on afterwards.
  gpu.state.blend = false;
  gpu.clear();
  drawMeshBatch(*r, *b, mat4Identity(), 0.5, false, true, true, true);
  EXPECT_EQ(countPrefix(gpu.calls, "gpuSetMeshVertices"), 0);  // unchanged since the last upload
  EXPECT_EQ(countPrefix(gpu.calls, "gpuSetBlendMode(1)"), 1);
  EXPECT_EQ(countPrefix(gpu.calls, "gpuSetDepthWrite(false)"), 1);
  EXPECT_EQ(countPrefix(gpu.calls, "gpuSetDepthTest(false)"), 1);
  EXPECT_EQ(countPrefix(gpu.calls, "gpuSetUniformInt(" + prog + ", uUnlit, 1)"), 1);
  EXPECT_EQ(countPrefix(gpu.calls, "gpuSetUniformFloat(" + prog + ", uAlpha, 0.5)"), 1);
  // Blending was false before this draw and is true after it, whereas the depth test and depth
  // writes, both switched off during the draw, are back on. Code that draws next must not count on
  // blending being restored.
  EXPECT_TRUE(gpu.state.blend);
  EXPECT_TRUE(gpu.state.depthTest && gpu.state.depthWrite);

  // Cleared: the next draw uploads nothing and draws nothing.
  clearMeshBatch(*b);
  gpu.clear();
  drawMeshBatch(*r, *b, mat4Identity(), 1, false, false, false, false);
  // Without a bracket the prefix covers both plain and indexed draws.
  EXPECT_EQ(countPrefix(gpu.calls, "gpuDraw"), 0);
  EXPECT_EQ(b->uploadedIndexCount, 0);
}

TEST(Batches, TexturedQuadsDrawOnlyNonEmptyRectangles) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  Renderer3DRef r = newRenderer3D();
  GpuTexture tex = gpuNewTexture(2, 2, TextureFormat::rgba8, nullptr, false, true);
  struct Case {
    double x0, y0, x1, y1;
    bool draws;
  } cases[] = {{0, 0, 0, 5, false}, {0, 5, 3, 5, false}, {3, 0, 1, 5, false}, {0, 0, 3, 5, true}};
  // Zero width, zero height and x1 below x0 each draw nothing; only the last row is a real
  // rectangle. The recording is cleared on every pass, so the checks after the loop see that last
  // row's calls alone.
  for (const Case& k : cases) {
    gpu.clear();
    drawTexturedQuad(*r, tex, k.x0, k.y0, k.x1, k.y1, 1, 1, 0);
    EXPECT_EQ(countPrefix(gpu.calls, "gpuDraw("), k.draws ? 1 : 0) << k.x0 << " " << k.x1;
  }
  EXPECT_TRUE(r->quadMesh);
  EXPECT_EQ(countPrefix(gpu.calls, "gpuSetMeshVertices"), 1);
  EXPECT_EQ(countPrefix(gpu.calls, "gpuClearTextureUnit(0, false)"), 1);
  EXPECT_TRUE(gpu.state.blend && gpu.state.depthTest && gpu.state.depthWrite);
  gpu.clear();
  // A null texture returns before any GPU call, even though the rectangle itself could be drawn.
  drawTexturedQuad(*r, nullptr, 0, 0, 3, 5, 1, 1, 0);
  EXPECT_TRUE(gpu.calls.empty());
}

TEST(Batches, SweepGeometryAndEarlyRelease) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  // 40 floats of 4 bytes are 160 bytes, the size passed below.
  std::vector<float> bytes(40, 0.0f);  // four 40-byte vertices
  std::vector<uint32_t> idx{0, 1, 2, 0, 2, 3};
  SweepGeometryRef s = newSweepGeometry(bytes.data(), 160, idx.data(), 6, 3, 3);
  EXPECT_EQ(s->sweepIndexCount, 6);
  EXPECT_EQ(s->cutterFirst, 3);
  // The mesh is #1 because this test creates no renderer or other mesh before it.
  EXPECT_EQ(countPrefix(gpu.calls, "gpuNewMesh(#1, 40, 4, 0, 0, true)"), 1);
  EXPECT_EQ(countPrefix(gpu.calls, "gpuSetMeshVertices(#1, 160, 0)"), 1);
  EXPECT_EQ(countPrefix(gpu.calls, "gpuSetMeshIndices(#1, 6, 0)"), 1);
  // Destroys the GPU mesh while s still holds the geometry object, without waiting for the last
  // reference to go.
  deleteGpuGeometry(*s);
  EXPECT_EQ(gpu.calls.back(), "gpuDestroyMesh(#1)");
  gpu.clear();
  // Null pointers are accepted together with zero sizes: the mesh is created, but no vertex or
  // index upload follows.
  SweepGeometryRef empty = newSweepGeometry(nullptr, 0, nullptr, 0, 0, 0);
  EXPECT_EQ(gpu.calls.size(), 1u);  // the mesh alone
}

}  // namespace
}  // namespace mirsel
