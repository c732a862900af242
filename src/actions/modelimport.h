// A 3D model import placed on the job: the loaded mesh turned to the chosen up axis and quarter
// turn, scaled to the asked width, centred on the asked point, cut at the slice plane and rasterised
// for this side (and mirrored for the other side of a double-sided job), and measured for the side
// profile of the import form. Runs on the calculation worker; the request and the result cross the
// threads by moving, never by sharing.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "geometry/types.h"
#include "relief/componentmesh.h"
#include "relief/mesh.h"

namespace mirsel {

struct ModelImportRequest {
  std::string path;
  double fitWidth = 0;      // mm along X; 0 or less uses defaultWidth
  double defaultWidth = 0;  // 0.8 x the smaller stock side
  Vec2 centre;              // where the middle of the footprint goes
  Vec2 reliefOrigin;
  double reliefCell = 0;
  UpAxis up = UpAxis::top;
  int32_t turns = 0;  // quarter turns about Z, modulo 4
  double slice = 0;   // fraction of the model's height where the slice plane lies
  bool otherSide = false;
  uint8_t flipAxis = 0;  // 1 mirrors across the stock's vertical centre line, else the horizontal one
  Bounds stockRect;
  bool preview = false;
  std::string key;
};

inline constexpr int32_t kProfileColumns = 120;
inline constexpr int32_t kProfileMaxRows = 400;

// What the import form's preview keeps of a result.
struct ModelImportInfo {
  std::string key;
  Vec2 footprint;  // scaled width and depth
  double height = 0;
  Vec2 extent;  // oriented mesh before scaling
  double meshHeight = 0;
  double sliceDepth = 0;  // scaled height of the slice plane above the model's bottom
  std::array<float, kProfileColumns> profileTop{};
  std::array<float, kProfileColumns> profileBottom{};
  int32_t triangleCount = 0;
  std::string error;
};

struct ModelImportResult {
  std::string error;
  MeshPlacement thisSideGrid;
  MeshPlacement otherSideGrid;
  bool hasOtherSide = false;
  double width = 0;
  Vec2 position;  // lower-left corner of the footprint on this side
  ModelImportInfo info;
  bool preview = false;
};

// The placement of the mesh the request asks for. Raises ValueError before rasterising anything
// when the turned mesh has no width along X or its footprint would exceed the model grid limits;
// errors of the rasterisers pass through.
ModelImportResult placeImportedModel(const Mesh& mesh, const ModelImportRequest& request);

}  // namespace mirsel
