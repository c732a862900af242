#include "actions/modelimport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/floattext.h"
#include "relief/relief.h"

namespace mirsel {

namespace {

constexpr double kNoWidth = 1e-9;

struct Placement {
  Vec2 extent;
  double meshHeight = 0;
  double width = 0;
  double scale = 0;
  Vec2 footprint;
  Vec2 position;
  double sliceZ = 0;
};

// Scale, footprint and slice plane of the turned mesh. A model without width along X would be
// scaled by about 1e9 and its footprint would ask the rasteriser for kilometres of cells, so both
// are refused here, before anything is allocated.
Placement measurePlacement(const Mesh& m, const ModelImportRequest& request) {
  Placement p;
  p.extent = {m.boundsMax.x - m.boundsMin.x, m.boundsMax.y - m.boundsMin.y};
  p.meshHeight = m.boundsMax.z - m.boundsMin.z;
  p.width = request.fitWidth > 0 ? request.fitWidth : request.defaultWidth;
  if (!(p.extent.x >= kNoWidth)) throw ValueError("the model has no width along X");
  p.scale = p.width / std::max(p.extent.x, kNoWidth);
  p.footprint = {p.extent.x * p.scale, p.extent.y * p.scale};
  p.position = {request.centre.x - 0.5 * p.footprint.x, request.centre.y - 0.5 * p.footprint.y};
  if (request.reliefCell > 0) {
    double cols = std::ceil(p.footprint.x / request.reliefCell);
    double rows = std::ceil(p.footprint.y / request.reliefCell);
    if (!(cols <= kGridMaxSide && rows <= kGridMaxSide && cols * rows <= double(kGridMaxCells)))
      throw ValueError("the model is too large for the model grid at this width (" + formatFloat(cols) + " x " +
                       formatFloat(rows) + " cells)");
  }
  p.sliceZ = m.boundsMin.z + std::clamp(request.slice, 0.0, 1.0) * p.meshHeight;
  return p;
}

// The other side's corner: the footprint mirrored across the stock's centre line of the flip axis.
Vec2 otherSideCorner(const ModelImportRequest& request, const Placement& p) {
  const Bounds& s = request.stockRect;
  if (request.flipAxis == 1) return {s.minX + s.maxX - p.position.x - p.footprint.x, p.position.y};
  return {p.position.x, s.minY + s.maxY - p.position.y - p.footprint.y};
}

bool heightPresent(float v) {
  return !std::isnan(v) && v != -std::numeric_limits<float>::infinity();
}

// The model seen from the front, one column per 120th of its width: the highest top and the lowest
// underside over all rows, scaled above the model's bottom; NaN where a column holds nothing.
void measureSideProfile(const Mesh& m, const Placement& p, ModelImportInfo& info) {
  const double w = std::max(p.extent.x, kNoWidth) / kProfileColumns;
  const int32_t rows = int32_t(std::clamp(std::ceil(p.extent.y / w), 1.0, double(kProfileMaxRows)));
  const std::vector<float> top =
      rasterizeHeightfield(m, m.boundsMin.x, m.boundsMin.y, w, kProfileColumns, rows, 2, false);
  const std::vector<float> under =
      rasterizeHeightfield(m, m.boundsMin.x, m.boundsMin.y, w, kProfileColumns, rows, 2, true);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int32_t i = 0; i < kProfileColumns; ++i) {
    bool anyTop = false, anyUnder = false;
    double highest = 0, lowest = 0;
    for (int32_t r = 0; r < rows; ++r) {
      const float t = top[size_t(r) * kProfileColumns + size_t(i)];
      if (heightPresent(t) && (!anyTop || t > highest)) highest = t, anyTop = true;
      const float u = under[size_t(r) * kProfileColumns + size_t(i)];
      if (heightPresent(u) && (!anyUnder || -double(u) < lowest)) lowest = -double(u), anyUnder = true;
    }
    info.profileTop[size_t(i)] = anyTop ? float((highest - m.boundsMin.z) * p.scale) : nan;
    info.profileBottom[size_t(i)] = anyUnder ? float((lowest - m.boundsMin.z) * p.scale) : nan;
  }
}

}  // namespace

ModelImportResult placeImportedModel(const Mesh& mesh, const ModelImportRequest& request) {
  MeshPtr m = orientMesh(mesh, request.up, request.turns);
  const Placement p = measurePlacement(*m, request);
  ModelImportResult result;
  result.width = p.width;
  result.position = p.position;
  result.thisSideGrid = rasterizeMeshComponent(*m, request.reliefOrigin.x, request.reliefOrigin.y, request.reliefCell,
                                               p.scale, p.position.x, p.position.y, p.sliceZ);
  if (request.otherSide) {
    MeshPtr m2 = flipMesh(*m, request.flipAxis == 1);
    const Vec2 corner = otherSideCorner(request, p);
    result.otherSideGrid = rasterizeMeshComponent(*m2, request.reliefOrigin.x, request.reliefOrigin.y,
                                                  request.reliefCell, p.scale, corner.x, corner.y, -p.sliceZ);
    result.hasOtherSide = true;
  }
  ModelImportInfo& info = result.info;
  info.footprint = p.footprint;
  info.extent = p.extent;
  info.meshHeight = p.meshHeight;
  info.height = p.meshHeight * p.scale;
  info.sliceDepth = (p.sliceZ - m->boundsMin.z) * p.scale;
  info.triangleCount = int32_t(mesh.triangles.size());
  measureSideProfile(*m, p, info);
  return result;
}

}  // namespace mirsel
