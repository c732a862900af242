// The 3D view's process-wide resources: targets that follow the view's size, and the background and
// stock-block geometry rebuilt only when their keys change, so that a steady frame uploads nothing.
#include "views/view3dresources.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "base/errors.h"
#include "document/document.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "tools/material.h"

namespace mirsel {

namespace {

std::unique_ptr<View3DResources>& resourcesSlot() {
  static std::unique_ptr<View3DResources> slot;
  return slot;
}

void makeRecordBatches(View3DResources& r) {
  r.backgroundMesh = newMeshBatch();
  r.stockBlockMesh = newMeshBatch();
  r.stockBottomMesh = newMeshBatch();
  r.stockEdgeLines = newLineBatch();
  r.modelOutlineLines = newLineBatch();
  r.spindleLine = newLineBatch();
  r.originAxisLines = newLineBatch();
  r.frameTimer = gpuNewTimer();
  r.simTimer = gpuNewTimer();
}

void destroyTargets(View3DResources& r) {
  if (r.sceneTarget) gpuDestroyTarget(r.sceneTarget);
  if (r.viewTarget) gpuDestroyTarget(r.viewTarget);
  r.sceneTarget = nullptr;
  r.viewTarget = nullptr;
}

// The multisampled scene target, or, when the GPU refuses it, a single-sample one in its place.
GpuTarget newSceneTarget(int32_t width, int32_t height, int32_t samples) {
  if (samples > 0) {
    try {
      return gpuNewTarget(width, height, true, samples, TextureFormat::rgba8, false);
    } catch (const std::exception&) {
      // Dropped: the view still shows, without antialiasing.
    }
  }
  return gpuNewTarget(width, height, true, 0, TextureFormat::rgba8, false);
}

Rgba8 materialBytes(MaterialSkin skin) {
  std::array<float, 3> c = skinBaseColor(skin);
  auto byte = [](float v) { return uint8_t(std::clamp(double(v), 0.0, 1.0) * 255.0); };
  return {byte(c[0]), byte(c[1]), byte(c[2]), 255};
}

void fillStockBlock(View3DResources& r, const Bounds& s, double zb, double zt, Rgba8 c) {
  clearMeshBatch(*r.stockBlockMesh);
  addBox(*r.stockBlockMesh, s.minX, s.minY, zb, s.maxX, s.maxY, zt, c);
  clearMeshBatch(*r.stockBottomMesh);
  // Turned downwards: seen from below.
  addQuad(*r.stockBottomMesh, {s.minX, s.minY, zb}, {s.minX, s.maxY, zb}, {s.maxX, s.maxY, zb},
          {s.maxX, s.minY, zb}, c);
}

void fillStockEdges(LineBatch& lines, const Bounds& s, double zb, double zt) {
  clearLineBatch(lines);
  const Vec3 corner[8] = {{s.minX, s.minY, zb}, {s.maxX, s.minY, zb}, {s.maxX, s.maxY, zb},
                          {s.minX, s.maxY, zb}, {s.minX, s.minY, zt}, {s.maxX, s.minY, zt},
                          {s.maxX, s.maxY, zt}, {s.minX, s.maxY, zt}};
  const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                            {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& e : edges) addLineSegment(lines, corner[e[0]], corner[e[1]], {90, 80, 70, 255});
}

void fillOriginAxes(LineBatch& lines, const Job& job) {
  clearLineBatch(lines);
  double side = std::isnan(job.height) ? job.width : std::min(job.width, job.height);
  double l = 0.15 * side;
  addLineSegment(lines, {0, 0, 0}, {l, 0, 0}, {220, 40, 40, 255});
  addLineSegment(lines, {0, 0, 0}, {0, l, 0}, {40, 170, 60, 255});
  addLineSegment(lines, {0, 0, 0}, {0, 0, l}, {40, 90, 220, 255});
}

}  // namespace

View3DResources::View3DResources() { stockKey.fill(std::numeric_limits<double>::quiet_NaN()); }

View3DResources* view3DResources() { return resourcesSlot().get(); }

void releaseView3DResources() {
  std::unique_ptr<View3DResources>& slot = resourcesSlot();
  if (!slot) return;
  destroyTargets(*slot);
  if (slot->frameTimer) gpuDestroyTimer(slot->frameTimer);
  if (slot->simTimer) gpuDestroyTimer(slot->simTimer);
  for (MeshBatchRef* m : {&slot->backgroundMesh, &slot->stockBlockMesh, &slot->stockBottomMesh,
                          &slot->modelTabMesh, &slot->otherSideMesh, &slot->laserConeMesh, &slot->laserGlowMesh})
    if (*m && (*m)->mesh) gpuDestroyMesh((*m)->mesh);
  for (LineBatchRef* l : {&slot->stockEdgeLines, &slot->modelOutlineLines, &slot->spindleLine,
                          &slot->traceLines, &slot->originAxisLines})
    if (*l && (*l)->mesh) gpuDestroyMesh((*l)->mesh);
  slot.reset();
}

void ensureView3DTargets(int32_t width, int32_t height, bool antialias) {
  std::unique_ptr<View3DResources>& slot = resourcesSlot();
  if (!slot) {
    slot = std::make_unique<View3DResources>();
    makeRecordBatches(*slot);
  }
  View3DResources& r = *slot;
  const int32_t samples = antialias ? 4 : 0;
  if (r.sceneTarget && r.width == width && r.height == height && r.sampleCount == samples) return;
  destroyTargets(r);
  // Stored before the target is made: a refused multisampled target leaves the count at 4, so the
  // next frames find nothing changed and do not ask again.
  r.sampleCount = samples;
  r.sceneTarget = newSceneTarget(width, height, samples);
  r.viewTarget = gpuNewTarget(width, height, true, 0, TextureFormat::rgba8, false);
  r.width = width;
  r.height = height;
}

void updateBackgroundGradient(Color top, Color bottom) {
  View3DResources* r = view3DResources();
  if (!r || !r->backgroundMesh) return;
  MeshBatch& mesh = *r->backgroundMesh;
  if (r->gradientKey[0] == top && r->gradientKey[1] == bottom && !mesh.vertices.empty()) return;
  r->gradientKey = {top, bottom};
  clearMeshBatch(mesh);
  const Rgba8 t = rgba8FromFloats(top.r, top.g, top.b, 1), b = rgba8FromFloats(bottom.r, bottom.g, bottom.b, 1);
  // In clip space just in front of the far plane, facing the viewer.
  const double z = 0.9999;
  addQuadColors(mesh, {-1, -1, z}, {1, -1, z}, {1, 1, z}, {-1, 1, z}, b, b, t, t);
}

void updateStockBlockMeshes(AppContext& app) {
  View3DResources* r = view3DResources();
  if (!r || !r->stockBlockMesh || !app.document) return;
  const Job& job = app.document->job;
  const Bounds s = stockRect(job);
  const double zb = jobStockBottomZ(job), zt = jobStockTopZ(job);
  const MaterialSkin m = materialKind(app);
  // The material rides on the top z, far below any length the job holds, so that a change of
  // material alone forces a rebuild.
  const std::array<double, 6> key{s.minX, s.minY, s.maxX, s.maxY, zb, zt + double(m) * 1e-7};
  if (key == r->stockKey && !r->stockBlockMesh->vertices.empty()) return;
  r->stockKey = key;
  fillStockBlock(*r, s, zb, zt, materialBytes(m));
  fillStockEdges(*r->stockEdgeLines, s, zb, zt);
  fillOriginAxes(*r->originAxisLines, job);
}

}  // namespace mirsel
