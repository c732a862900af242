/*
 * Gathers coloured lines and triangles in CPU vectors and passes them to GPU meshes. Adding or
 * clearing just sets the dirty flag; the next upload sends the data, records the count and clears
 * the flag. drawMeshBatch uploads by itself, while line batches are uploaded here but not drawn.
 * Sweep geometry goes to the GPU when it is created and keeps no CPU copy. The draw functions set
 * the GPU state they need and afterwards put parts of it to fixed values, not to what the caller
 * had.
 */
#include "views/batches.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/errors.h"
#include "geometry/vec.h"
#include "views/batches_internal.h"
#include "views/camera.h"
#include "views/renderer3d.h"

namespace mirsel {

namespace {

// Strides must match the attribute offsets and the data sent: three floats and four colour bytes
// make 16, six floats and a colour 28, ten floats 40, five floats 20.
constexpr int32_t kLineStride = 16;
constexpr int32_t kMeshStride = 28;
constexpr int32_t kSweepStride = 40;
constexpr int32_t kQuadStride = 20;

MeshVertex meshVertex(Vec3 p, Vec3 n, Rgba8 color) {
  return {float(p.x), float(p.y), float(p.z), float(n.x), float(n.y), float(n.z), color};
}

// The unit normal of the triangle's plane, or zero when its corners lie on a line.
Vec3 faceNormal(Vec3 p0, Vec3 p1, Vec3 p2) {
  // The normal follows the corner order by the right-hand rule, so swapping two corners turns it
  // round.
  Vec3 n = cross(p1 - p0, p2 - p0);
  double l = length(n);
  // The length is twice the triangle's area, so tiny triangles count as degenerate too, and the
  // division never meets a zero.
  return l >= 1e-9 ? n / l : Vec3{0, 0, 0};
}

}  // namespace

int32_t gpuByteCount(int64_t count, int64_t size, const char* what) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  // Dividing the limit avoids an overflow in the check itself, and size is tested before it
  // divides. At 28 bytes each, 76695844 vertices still fit and one more throws.
  if (count < 0 || size <= 0 || count > kMax / size)
    throw OverflowError(std::string("too many ") + what + " to send to the GPU: " + std::to_string(count));
  return int32_t(count * size);
}

// Half intensity gives 127.5 and is cut to 127; 2.0 is limited to 1 and gives 255.
Rgba8 rgba8FromFloats(double r, double g, double b, double a) {
  // Not a number counts as 0, which also keeps the conversion to a byte defined.
  auto byte = [](double v) { return uint8_t(v > 0 ? std::min(v, 1.0) * 255 : 0); };
  return {byte(r), byte(g), byte(b), byte(a)};
}

LineBatchRef newLineBatch() {
  auto b = std::make_shared<LineBatch>();
  // No index attribute is needed: the vertices are taken in pairs. The colour follows the three
  // position floats at byte 12.
  b->mesh = gpuNewMesh(kLineStride, {vertexAttr(0, VertexAttrKind::float32, 3, 0), vertexAttr(1, VertexAttrKind::unorm8, 4, 12)}, 0, {},
                       false);
  return b;
}

void addLineSegment(LineBatch& batch, Vec3 p0, Vec3 p1, Rgba8 color) {
  batch.vertices.push_back({float(p0.x), float(p0.y), float(p0.z), color});
  batch.vertices.push_back({float(p1.x), float(p1.y), float(p1.z), color});
  batch.dirty = true;
}

void clearLineBatch(LineBatch& batch) {
  // The vector keeps its capacity, so refilling a batch of similar size needs no new allocation.
  batch.vertices.clear();
  // Without the flag the next upload would return early and leave the old count in place.
  batch.dirty = true;
}

int64_t lineVertexCount(const LineBatch& batch) { return int64_t(batch.vertices.size()); }

void uploadLineBatch(LineBatch& batch) {
  if (!batch.dirty) return;
  int64_t n = lineVertexCount(batch);
  // This may throw, and it comes before any change, so the batch stays dirty with its former
  // count.
  int32_t bytes = gpuByteCount(n, kLineStride, "line vertices");
  // An emptied batch leaves the old data in the GPU buffer; the uploaded count of 0 is what
  // records that there is nothing to draw.
  if (n > 0) gpuSetMeshVertices(batch.mesh, batch.vertices.data(), bytes, BufferUsage::dynamic);
  batch.uploadedCount = n;
  batch.dirty = false;
}

MeshBatchRef newMeshBatch() {
  auto b = std::make_shared<MeshBatch>();
  b->mesh = gpuNewMesh(kMeshStride,
                       {vertexAttr(0, VertexAttrKind::float32, 3, 0), vertexAttr(1, VertexAttrKind::float32, 3, 12),
                        vertexAttr(2, VertexAttrKind::unorm8, 4, 24)},
                       0, {}, true);
  return b;
}

void clearMeshBatch(MeshBatch& batch) {
  batch.vertices.clear();
  batch.indices.clear();
  batch.dirty = true;
}

// Each triangle gets three vertices of its own, since a shared corner could hold just one normal
// and the faces would no longer look flat.
void addTriangle(MeshBatch& batch, Vec3 p0, Vec3 p1, Vec3 p2, Rgba8 color) {
  Vec3 n = faceNormal(p0, p1, p2);
  // Taken before the vertices are added, so it is the index of the first one.
  uint32_t m = uint32_t(batch.vertices.size());
  batch.vertices.push_back(meshVertex(p0, n, color));
  batch.vertices.push_back(meshVertex(p1, n, color));
  batch.vertices.push_back(meshVertex(p2, n, color));
  batch.indices.insert(batch.indices.end(), {m, m + 1, m + 2});
  batch.dirty = true;
}

// Split along the diagonal from p0 to p2. Each half has its own normal, so the four corners need
// not lie in one plane.
void addQuad(MeshBatch& batch, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Rgba8 color) {
  addTriangle(batch, p0, p1, p2, color);
  addTriangle(batch, p0, p2, p3, color);
}

void addQuadColors(MeshBatch& batch, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Rgba8 c0, Rgba8 c1, Rgba8 c2,
                   Rgba8 c3) {
  // One normal from the first three corners serves all four vertices, so p3 should lie in their
  // plane. The vertices are shared by both triangles, and each corner keeps its own colour.
  Vec3 n = faceNormal(p0, p1, p2);
  uint32_t m = uint32_t(batch.vertices.size());
  batch.vertices.push_back(meshVertex(p0, n, c0));
  batch.vertices.push_back(meshVertex(p1, n, c1));
  batch.vertices.push_back(meshVertex(p2, n, c2));
  batch.vertices.push_back(meshVertex(p3, n, c3));
  batch.indices.insert(batch.indices.end(), {m, m + 1, m + 2, m, m + 2, m + 3});
  batch.dirty = true;
}

void addBox(MeshBatch& batch, double x0, double y0, double z0, double x1, double y1, double z1,
            Rgba8 color) {
  // Corner order decides which way a face looks, both for its normal and for culling. Exchanging
  // the limits of one axis turns the box inside out.
  auto tri = [&](Vec3 a, Vec3 b, Vec3 c) { addTriangle(batch, a, b, c, color); };
  // Top and bottom.
  tri({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1});
  tri({x0, y0, z1}, {x1, y1, z1}, {x0, y1, z1});
  tri({x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0});
  tri({x0, y0, z0}, {x1, y1, z0}, {x1, y0, z0});
  // Front (y0) and right (x1).
  tri({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1});
  tri({x0, y0, z0}, {x1, y0, z1}, {x0, y0, z1});
  tri({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1});
  tri({x1, y0, z0}, {x1, y1, z1}, {x1, y0, z1});
  // Back (y1) and left (x0).
  tri({x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1});
  tri({x1, y1, z0}, {x0, y1, z1}, {x1, y1, z1});
  tri({x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1});
  tri({x0, y1, z0}, {x0, y0, z1}, {x0, y1, z1});
}

void uploadMeshBatch(MeshBatch& batch) {
  if (!batch.dirty) return;
  int64_t nv = int64_t(batch.vertices.size()), ni = int64_t(batch.indices.size());
  // Both counts are checked before either is sent, so a batch never goes half uploaded.
  int32_t vertexBytes = gpuByteCount(nv, kMeshStride, "mesh vertices");
  gpuByteCount(ni, 4, "mesh indices");
  if (nv > 0) gpuSetMeshVertices(batch.mesh, batch.vertices.data(), vertexBytes, BufferUsage::static_);
  if (ni > 0) gpuSetMeshIndices(batch.mesh, batch.indices.data(), int32_t(ni), BufferUsage::static_);
  // Set after both sends have been made, so the count describes the data in the GPU buffers. It is
  // also set to 0 for an emptied batch, which drawMeshBatch then skips.
  batch.uploadedIndexCount = ni;
  batch.dirty = false;
}

void drawMeshBatch(Renderer3D& renderer, MeshBatch& batch, const Mat4& model, double alpha, bool cull,
                   bool unlit, bool screenSpace, bool noDepth) {
  // Must come first: it updates the count that the next line and the draw call read.
  uploadMeshBatch(batch);
  if (batch.uploadedIndexCount == 0) return;
  const GpuShader& prog = renderer.meshProg;
  gpuUseShader(prog);
  gpuSetUniformMat4(prog, "uVP", screenSpace ? mat4Identity() : renderer.viewProj);
  gpuSetUniformMat4(prog, "uModel", model);
  gpuSetUniformInt(prog, "uUnlit", unlit ? 1 : 0);
  Vec3 l = renderer.lightDir, eye = cameraEye(renderer.camera);
  gpuSetUniformVec3(prog, "uLightDir", l.x, l.y, l.z);
  gpuSetUniformVec3(prog, "uEye", eye.x, eye.y, eye.z);
  gpuSetUniformFloat(prog, "uAlpha", alpha);
  // Without the depth test the batch shows over whatever is already drawn.
  gpuSetDepthTest(!noDepth);
  if (alpha < 1) {
    gpuSetBlendMode(BlendMode::alpha);
    // A translucent surface must not write depth, or things drawn later behind it would be hidden.
    gpuSetDepthWrite(false);
  }
  gpuSetCullFace(cull);
  // The cast can't lose anything: the upload has checked that four times this count fits in 32
  // bits.
  gpuDrawIndexed(batch.mesh, PrimitiveKind::triangles, 0, int32_t(batch.uploadedIndexCount));
  gpuSetDepthWrite(true);
  gpuSetCullFace(false);
  if (noDepth) gpuSetDepthTest(true);
}

SweepGeometryRef newSweepGeometry(const void* vertexBytes, int64_t vertexByteCount, const uint32_t* indices,
                                  int64_t indexCount, int32_t cutterFirst, int32_t cutterCount) {
  // The count is already in bytes, hence the size of 1. Both checks run before the mesh is made,
  // so a throw leaves no GPU object behind.
  int32_t bytes = gpuByteCount(vertexByteCount, 1, "swept-mesh bytes");
  gpuByteCount(indexCount, 4, "swept-mesh indices");
  auto s = std::make_shared<SweepGeometry>();
  s->mesh = gpuNewMesh(kSweepStride,
                       {vertexAttr(0, VertexAttrKind::float32, 3, 0), vertexAttr(1, VertexAttrKind::float32, 3, 12),
                        vertexAttr(2, VertexAttrKind::float32, 3, 24), vertexAttr(3, VertexAttrKind::float32, 1, 36)},
                       0, {}, true);
  if (bytes > 0) gpuSetMeshVertices(s->mesh, vertexBytes, bytes, BufferUsage::static_);
  if (indexCount > 0) gpuSetMeshIndices(s->mesh, indices, int32_t(indexCount), BufferUsage::static_);
  s->sweepIndexCount = int32_t(indexCount);
  s->cutterFirst = cutterFirst;
  s->cutterCount = cutterCount;
  return s;
}

void deleteGpuGeometry(SweepGeometry& sweep) {
  if (sweep.mesh) gpuDestroyMesh(sweep.mesh);
}

void deleteGpuGeometry(MeshBatch& batch) {
  if (batch.mesh) gpuDestroyMesh(batch.mesh);
}

void drawTexturedQuad(Renderer3D& renderer, const GpuTexture& texture, double x0, double y0, double x1,
                      double y1, double z, double alpha, double depthBias) {
  // Written as negations so that a coordinate that is not a number is refused along with an empty
  // or reversed rectangle.
  if (!gpuTextureValid(texture) || !(x0 < x1) || !(y0 < y1)) return;
  // Made on first use and kept in the renderer; later quads reuse the mesh and replace its four
  // vertices.
  if (!renderer.quadMesh)
    renderer.quadMesh = gpuNewMesh(kQuadStride, {vertexAttr(0, VertexAttrKind::float32, 3, 0), vertexAttr(1, VertexAttrKind::float32, 2, 12)},
                                   0, {}, false);
  // A strip whose first texture row lies along y1 and first column along x0.
  const float fz = float(z);
  // In a strip, corners 0, 1, 2 and 1, 2, 3 make the two triangles, so this zigzag order must
  // stay. Each row is a position followed by its texture coordinates.
  const float quad[4][5] = {{float(x0), float(y1), fz, 0, 0},
                            {float(x1), float(y1), fz, 1, 0},
                            {float(x0), float(y0), fz, 0, 1},
                            {float(x1), float(y0), fz, 1, 1}};
  gpuSetMeshVertices(renderer.quadMesh, quad, int32_t(sizeof quad), BufferUsage::stream);
  const GpuShader& prog = renderer.quadProg;
  gpuUseShader(prog);
  gpuSetUniformMat4(prog, "uVP", renderer.viewProj);
  gpuSetUniformFloat(prog, "uAlpha", alpha);
  gpuSetUniformFloat(prog, "uDepthBias", depthBias);
  gpuBindTexture(texture, 0);
  gpuSetDepthTest(true);
  gpuSetBlendMode(BlendMode::alpha);
  // The picture is tested against depth but doesn't write it, so it can't hide what is drawn
  // later.
  gpuSetDepthWrite(false);
  gpuSetCullFace(false);
  gpuDraw(renderer.quadMesh, PrimitiveKind::triangleStrip, 0, 4);
  gpuClearTextureUnit(0, false);
  gpuSetDepthWrite(true);
}

}  // namespace mirsel
