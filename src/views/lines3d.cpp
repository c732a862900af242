/*
 * Draws line batches and instanced direction arrows for the 3D view. A line pass uploads its
 * batch, chooses the plain or the raised program, sets the uniforms and issues one draw; the
 * raised program also gets the surface heights and the size of a pixel in world units. Arrows
 * collect in their own batch and are uploaded at the next draw when it is marked dirty. Both
 * passes leave their shader and depth test setting in place, so the next pass has to set its own.
 */
#include "views/lines3d.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "views/camera.h"

namespace mirsel {

namespace {

// A texel v of the surface's heights is at world z = v x first + second.
Vec2 surfaceZ(const SurfaceParams& p) {
  // In depth mode v runs from near at 0 to far at 1. With near 2, far 10, scale 1 and no offset, z
  // = 8v + 2, so v 0.5 lies at 6.
  if (p.depthMode)
    return {(double(p.depthFar) - p.depthNear) * p.zScale, double(p.depthNear) * p.zScale + p.zOffset};
  return {p.zScale, p.zOffset};
}

void setSurfaceUniforms(const GpuShader& prog, const HeightSurface& s, int32_t unit, const char* suffix) {
  // The suffix selects one of two uniform sets in the same program; each surface needs a texture
  // unit of its own, or the second would replace the first.
  std::string x(suffix);
  gpuBindTexture(s.classParams.heightTex, unit);
  gpuSetUniformInt(prog, "uSurf" + x, unit);
  gpuSetUniformVec2(prog, "uOrigin" + x, s.origin.x, s.origin.y);
  gpuSetUniformFloat(prog, "uCell" + x, s.cell);
  gpuSetUniformIVec2(prog, "uSize" + x, s.cols, s.rows);
  Vec2 z = surfaceZ(s.classParams);
  gpuSetUniformVec2(prog, "uZ" + x, z.x, z.y);
}

void setRaisedUniforms(Renderer3D& r, const LineSurfaces& surfaces) {
  const GpuShader& p = r.raisedLineProg;
  const OrbitCamera& cam = r.camera;
  const HfTuning& tune = r.hfTuning;
  double raise = tune.off * tune.tol;  // pixels
  double t = std::tan(cam.fov / 2);
  if (cam.ortho) {
    double den = 2 * t * cam.distance;
    // m is the pixels per world unit, the same at any depth in an orthographic view. With
    // viewHeight 1000, t 0.5 and distance 200, the view spans 200 units, m is 5 and a raise of one
    // pixel is 0.2 units.
    double m = den <= 1e-9 ? 1e9 : cam.viewHeight / den;
    gpuSetUniformVec2(p, "uRaise", raise / std::max(m, 1e-9), 0);
  } else {
    double h = cam.viewHeight <= 1 ? 1 : cam.viewHeight;
    // In perspective a pixel covers more the farther away it is, so the second component is a rate
    // per unit of depth: with h 1000 and t 0.5 it is 0.001 for each pixel of raise, or 0.2 units
    // at depth 200.
    gpuSetUniformVec2(p, "uRaise", 0, raise * 2 * t / h);
  }
  gpuSetUniformInt(p, "uUnder", surfaces.under ? 1 : 0);
  GpuRect v = gpuGetViewport();
  gpuSetUniformVec4(p, "uView", v.x, v.y, std::max(v.width, 1), std::max(v.height, 1));
  // Half a pixel's height per unit of depth, from the viewport actually drawn to; uPixel has the
  // same two parts as uRaise, a fixed length and a rate by depth.
  double k = t / std::max(v.height, 1);
  if (cam.ortho)
    gpuSetUniformVec2(p, "uPixel", 2 * cam.distance * k, 0);
  else
    gpuSetUniformVec2(p, "uPixel", 0, 2 * k);
  CameraBasis b = cameraBasis(cam);
  gpuSetUniformVec3(p, "uRight", b.right.x, b.right.y, b.right.z);
  gpuSetUniformVec3(p, "uUp", b.up.x, b.up.y, b.up.z);
  gpuSetUniformFloat(p, "uEps", tune.eps);
  setSurfaceUniforms(p, *surfaces.surfaceA, 7, "A");
  const HeightSurface* b2 = surfaces.surfaceB;
  if (b2 && b2->fragShaded) {
    gpuSetUniformInt(p, "uHasB", 1);
    setSurfaceUniforms(p, *b2, 8, "B");
    gpuSetUniformVec4(p, "uBoxB", surfaces.boxB[0], surfaces.boxB[1], surfaces.boxB[2], surfaces.boxB[3]);
  } else {
    gpuSetUniformInt(p, "uHasB", 0);
    // The program's second sampler still refers to some unit when there is no second surface;
    // sharing the first one's unit keeps it on a height texture.
    gpuSetUniformInt(p, "uSurfB", 7);
  }
}

}  // namespace

void drawLines3D(Renderer3D& r, LineBatch& batch, const Mat4& viewProj, bool depthTest, double lineWidth,
                 bool clipBelow, double clipZ, double depthBias, const LineSurfaces& surfaces) {
  // The upload comes first because the count tested next is the uploaded one.
  uploadLineBatch(batch);
  if (batch.uploadedCount == 0) return;
  // Raising needs the depth test, since without it no surface hides the lines, and a surface with
  // class parameters, since setRaisedUniforms reads its height texture from them. Otherwise the
  // plain program runs, the only one that uses depthBias.
  bool raised = depthTest && surfaces.surfaceA && surfaces.surfaceA->fragShaded && r.hfTuning.ease &&
                surfaces.surfaceA->hasClassParams;
  const GpuShader& prog = raised ? r.raisedLineProg : r.lineProg;
  gpuUseShader(prog);
  if (raised)
    setRaisedUniforms(r, surfaces);
  else
    gpuSetUniformFloat(prog, "uDepthBias", depthBias);
  gpuSetUniformMat4(prog, "uVP", viewProj);
  gpuSetUniformInt(prog, "uClipBelow", clipBelow ? 1 : 0);
  gpuSetUniformFloat(prog, "uClipZ", clipZ);
  gpuSetDepthTest(depthTest);
  // Only the faded share is blended when blending was off: the lines' own alpha is not.
  bool blendForThis = false;
  if (raised) {
    blendForThis = !gpuBlendEnabled();
    gpuSetUniformInt(prog, "uOpaque", blendForThis ? 1 : 0);
    if (blendForThis) {
      gpuSetBlendMode(BlendMode::alpha);
      gpuSetBlend(true);
    }
  }
  gpuSetLineWidth(lineWidth);
  gpuDraw(batch.mesh, PrimitiveKind::lines, 0, static_cast<int32_t>(batch.uploadedCount));
  // Switches off only what this call switched on, so blending enabled by the caller stays enabled.
  if (blendForThis) gpuSetBlend(false);
}

void drawLineBatch(Renderer3D& r, LineBatch& batch, bool depthTest, double lineWidth, bool clipBelow,
                   double clipZ, double depthBias, const LineSurfaces& surfaces) {
  drawLines3D(r, batch, r.viewProj, depthTest, lineWidth, clipBelow, clipZ, depthBias, surfaces);
}

ArrowBatchRef newArrowBatch() {
  auto b = std::make_shared<ArrowBatch>();
  // The offsets mirror ArrowInstance: tip at 0, direction at 12, gap at 24, room at 28, colour at
  // 32. Reordering its fields means changing them here too; the static_assert checks only the
  // total of 36 bytes.
  b->mesh = gpuNewMesh(0, {},
                       sizeof(ArrowInstance),
                       {vertexAttr(0, VertexAttrKind::float32, 3, 0), vertexAttr(1, VertexAttrKind::float32, 3, 12),
                        vertexAttr(2, VertexAttrKind::float32, 1, 24), vertexAttr(3, VertexAttrKind::float32, 1, 28),
                        vertexAttr(4, VertexAttrKind::unorm8, 4, 32)},
                       false);
  return b;
}

void clearArrowBatch(ArrowBatch& batch) {
  batch.instances.clear();
  // Marking the batch matters even if nothing is added afterwards: the next draw then uploads zero
  // arrows instead of repeating the old ones.
  batch.dirty = true;
}

void addArrow(ArrowBatch& batch, Vec3 tip, Vec3 d, double gap, double room, Rgba8 color) {
  batch.instances.push_back({float(tip.x), float(tip.y), float(tip.z), float(d.x), float(d.y), float(d.z),
                             float(gap), float(room), color});
}

void drawArrows(Renderer3D& r, ArrowBatch& batch, const Mat4& viewProj, double minPx, double maxPx,
                double widthPx, double minGap, bool depthTest, bool clipBelow, double clipZ) {
  if (batch.dirty) {
    // Counted in 64 bits because the upload takes a 32-bit size. At 36 bytes each, 59,652,323
    // arrows still fit; one more throws before anything is uploaded, and the batch stays dirty.
    int64_t bytes = static_cast<int64_t>(batch.instances.size()) * int64_t{sizeof(ArrowInstance)};
    if (bytes > std::numeric_limits<int32_t>::max()) throw OverflowError("too many arrows for one draw");
    gpuSetMeshInstances(batch.mesh, batch.instances.data(), static_cast<int32_t>(bytes), BufferUsage::dynamic);
    batch.uploadedCount = static_cast<int64_t>(batch.instances.size());
    batch.dirty = false;
  }
  if (batch.uploadedCount == 0) return;
  const GpuShader& p = r.arrowProg;
  gpuUseShader(p);
  gpuSetUniformMat4(p, "uVP", viewProj);
  GpuRect v = gpuGetViewport();
  gpuSetUniformVec2(p, "uViewport", std::max(v.width, 1), std::max(v.height, 1));
  gpuSetUniformFloat(p, "uLength", batch.lengthMm);
  gpuSetUniformVec2(p, "uSizePx", minPx, maxPx);
  gpuSetUniformFloat(p, "uWidth", widthPx);
  gpuSetUniformFloat(p, "uMinGap", minGap);
  gpuSetUniformInt(p, "uClipBelow", clipBelow ? 1 : 0);
  gpuSetUniformFloat(p, "uClipZ", clipZ);
  gpuSetDepthTest(depthTest);
  // Twelve vertices make four triangles, repeated for each uploaded arrow.
  gpuDrawInstanced(batch.mesh, PrimitiveKind::triangles, 0, 12, static_cast<int32_t>(batch.uploadedCount), 0);
}

double pixelsPerUnit(const Mat4& m, Vec3 p) {
  GpuRect v = gpuGetViewport();
  // The matrix is stored by columns, so entries 1, 5 and 9 are the second row, and their length is
  // the largest change of clip y for one world unit. With a length of 2, w 100 and a viewport 800
  // high, the result is 400 x 2 / 100 = 8 pixels.
  double row1 = std::sqrt(double(m.m[1]) * m.m[1] + double(m.m[5]) * m.m[5] + double(m.m[9]) * m.m[9]);
  double w = double(m.m[3]) * p.x + double(m.m[7]) * p.y + double(m.m[11]) * p.z + double(m.m[15]);
  // For a point at or behind the eye w is zero or negative; the floor gives a very large size
  // instead of a division by zero or a negative one.
  return std::max(v.height, 1) * 0.5 * row1 / std::max(w, 1e-9);
}

}  // namespace mirsel
