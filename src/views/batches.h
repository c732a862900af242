// Geometry built on the CPU and drawn by the GPU: coloured line segments (LineBatch), lit flat-shaded
// triangles (MeshBatch), the swept-cutter mesh of a toolpath (SweepGeometry), and pictures lying on
// a level plane. A batch keeps its vertices, remembers that they changed, and sends them to its GPU
// mesh only before the next draw after a change.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/types.h"
#include "gpu/gpu.h"

namespace mirsel {

struct Renderer3D;

using Rgba8 = std::array<uint8_t, 4>;

struct LineVertex {
  float x, y, z;
  Rgba8 color;
};
static_assert(sizeof(LineVertex) == 16);

struct MeshVertex {
  float x, y, z;
  float nx, ny, nz;
  Rgba8 color;
};
static_assert(sizeof(MeshVertex) == 28);

struct LineBatch {
  GpuMesh mesh;
  std::vector<LineVertex> vertices;  // two a segment
  int64_t uploadedCount = 0;
  bool dirty = true;
};
using LineBatchRef = std::shared_ptr<LineBatch>;

struct MeshBatch {
  GpuMesh mesh;
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // three a triangle
  bool dirty = true;
  int64_t uploadedIndexCount = 0;
};
using MeshBatchRef = std::shared_ptr<MeshBatch>;

struct SweepGeometry {
  GpuMesh mesh;
  int32_t sweepIndexCount = 0;  // the swept volume's indices, from index 0
  int32_t cutterFirst = 0, cutterCount = 0;
};
using SweepGeometryRef = std::shared_ptr<SweepGeometry>;

// Each component clamped to 0..1, times 255, truncated to a byte.
Rgba8 rgba8FromFloats(double r, double g, double b, double a);

// Line batches.
LineBatchRef newLineBatch();
void addLineSegment(LineBatch& batch, Vec3 p0, Vec3 p1, Rgba8 color);
void clearLineBatch(LineBatch& batch);
int64_t lineVertexCount(const LineBatch& batch);
// Sends the vertices when they changed; OverflowError when they pass the GPU layer's 32-bit byte
// count (nothing is sent then).
void uploadLineBatch(LineBatch& batch);

// Mesh batches.
MeshBatchRef newMeshBatch();
void clearMeshBatch(MeshBatch& batch);
void addTriangle(MeshBatch& batch, Vec3 p0, Vec3 p1, Vec3 p2, Rgba8 color);
void addQuad(MeshBatch& batch, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Rgba8 color);
void addQuadColors(MeshBatch& batch, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Rgba8 c0, Rgba8 c1,
                   Rgba8 c2, Rgba8 c3);
// An axis-aligned box of twelve triangles, every face facing out when x0 < x1, y0 < y1, z0 < z1.
void addBox(MeshBatch& batch, double x0, double y0, double z0, double x1, double y1, double z1,
            Rgba8 color);
// Sends vertices and indices when they changed; OverflowError as for line batches.
void uploadMeshBatch(MeshBatch& batch);
// Draws the batch lit (or unlit) through the renderer's meshProg. screenSpace: model alone places
// the vertices in clip space. After a translucent draw (alpha < 1) alpha blending stays on.
void drawMeshBatch(Renderer3D& renderer, MeshBatch& batch, const Mat4& model, double alpha, bool cull,
                   bool unlit, bool screenSpace, bool noDepth);

// Swept-cutter geometry.
SweepGeometryRef newSweepGeometry(const void* vertexBytes, int64_t vertexByteCount,
                                  const uint32_t* indices, int64_t indexCount, int32_t cutterFirst,
                                  int32_t cutterCount);
// Frees the GPU buffers at once, ahead of the holder's release.
void deleteGpuGeometry(SweepGeometry& sweep);
void deleteGpuGeometry(MeshBatch& batch);

// The texture on the level rectangle x0..x1, y0..y1 at height z; its first row lies along y1, its
// first column along x0. Leaves blending and the depth test on.
void drawTexturedQuad(Renderer3D& renderer, const GpuTexture& texture, double x0, double y0, double x1,
                      double y1, double z, double alpha, double depthBias);

}  // namespace mirsel
