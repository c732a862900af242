// Toolpaths, vector outlines and other line overlays of the 3D view, and the direction arrows along
// toolpaths. Lines lie on the stock or the model, drawn as height-field surfaces; a line drawn at
// its own depth would flicker in and out of the surface it lies on, so the line pass either pulls
// every line a little towards the eye (plain lines) or, over a surface shaded per fragment, lifts it
// out of that surface by a fraction of a pixel and fades the share the surface hides (raised lines).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/types.h"
#include "gpu/gpu.h"
#include "simulation/heightsurface.h"
#include "views/batches.h"
#include "views/renderer3d.h"

namespace mirsel {

// The surfaces a line pass is told about: the one the lines lie on, a finer patch drawn in its place
// over boxB, and whether the lines lie outside an underside (then none is tested).
struct LineSurfaces {
  const HeightSurface* surfaceA = nullptr;
  const HeightSurface* surfaceB = nullptr;
  double boxB[4] = {0, 0, 0, 0};  // x0, y0, x1, y1
  bool under = false;
};

void drawLines3D(Renderer3D& r, LineBatch& batch, const Mat4& viewProj, bool depthTest, double lineWidth,
                 bool clipBelow, double clipZ, double depthBias, const LineSurfaces& surfaces);
// With the renderer's own view-projection.
void drawLineBatch(Renderer3D& r, LineBatch& batch, bool depthTest, double lineWidth, bool clipBelow,
                   double clipZ, double depthBias, const LineSurfaces& surfaces);

struct ArrowInstance {
  float x, y, z;     // the tip, on the path
  float dx, dy, dz;  // the path's direction there
  float gap;         // world distance to the arrow kept before
  float room;        // world room beside the path for the wings
  Rgba8 color;
};
static_assert(sizeof(ArrowInstance) == 36);

struct ArrowBatch {
  GpuMesh mesh;
  std::vector<ArrowInstance> instances;
  int64_t uploadedCount = 0;
  bool dirty = true;
  double lengthMm = 0;  // an arrow's length on the material, scaled with the view
};
using ArrowBatchRef = std::shared_ptr<ArrowBatch>;

ArrowBatchRef newArrowBatch();
void clearArrowBatch(ArrowBatch& batch);
// Appends without marking the batch changed: an owner clears it before refilling.
void addArrow(ArrowBatch& batch, Vec3 tip, Vec3 direction, double gap, double room, Rgba8 color);
// Arrows between minPx and maxPx long, widthPx thick; one closer to the arrow before than minGap
// sizes, without room for its wings, or heading at the eye is left out.
void drawArrows(Renderer3D& r, ArrowBatch& batch, const Mat4& viewProj, double minPx, double maxPx,
                double widthPx, double minGap, bool depthTest, bool clipBelow, double clipZ);

// Pixels one world unit covers at p: what the arrow program computes as unitPx.
double pixelsPerUnit(const Mat4& viewProj, Vec3 p);

}  // namespace mirsel
