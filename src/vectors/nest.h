// Nesting: the options of a nest, the shapes and requests handed to the nesting worker, how shapes
// become regions and how shapes lying inside one another travel as one part (a group), with the
// other side's vectors riding on the part they lie under. Placement, the search and the worker
// are in nestsearch.h and nestworker.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

enum class NestCorner : uint8_t { bottomLeft = 0, bottomRight = 1, topLeft = 2, topRight = 3 };

struct NestSettings {
  double partSpacing = 8;   // least distance between two parts; negative counts as 0
  double borderGap = 4;     // least distance between a part and the container's boundary
  int32_t rotations = 4;    // turns tried, k * 360 / rotations degrees; below 1 counts as 1
  bool mirrorParts = false;
  bool allowInside = true;  // holes of a part stay free for other parts
  NestCorner nestFrom = NestCorner::bottomLeft;
  bool alongY = false;
  double cellSize = 0;      // raster cell edge; 0 or less chooses it from the container
};

// One design object as the nest sees it.
struct NestShape {
  std::vector<Path> paths;  // closed contours in job coordinates
  Polygons polylines;       // open contours, flattened
  Bounds rect;              // used only when isRect
  bool isRect = false;
};

struct NestRequest {
  std::vector<NestShape> parts;
  std::vector<NestShape> riders;
  Polygons container;
  NestSettings settings;
  int32_t maxSheets = 1;
  double timeLimit = 10;  // seconds of search after the first nest; 0 until stopped, negative none
};

struct NestGrouping {
  std::vector<std::vector<int32_t>> groups;    // indices into parts, ascending; ordered by first member
  std::vector<std::vector<int32_t>> ridersOf;  // one entry per group: indices into riders
};

struct NestPlacement {
  bool placed = false;
  Affine2 transform{0, 0, 0, 0, 0, 0};  // moves the group from the design to its place
};

struct NestResult {
  std::vector<int32_t> sheetOf;  // per group, or -1
  std::vector<NestPlacement> placements;
  int32_t sheetCount = 0;
  int32_t placedCount = 0;
  double usedLength = 0;
  double utilisation = 0;
  std::vector<int32_t> order;
  std::vector<int32_t> orients;
  int32_t nestsTried = 0;
  bool complete = false;
};

void initNestSettings(NestSettings& settings);
// "Bottom left", "Bottom right", "Top left", "Top right", or "" for other values.
std::string nestCornerText(NestCorner corner);

// The rings of positive (counter-clockwise) area.
Polygons outerRings(const Polygons& polys);

Polygons shapeRegion(const NestShape& shape);
bool liesInside(const Polygons& a, const Polygons& b);
std::vector<std::vector<int32_t>> groupParts(const std::vector<Polygons>& regions);
Polygons groupRegion(const std::vector<NestShape>& members);
bool overlapsOutline(const Polygons& a, const Polygons& b);
std::vector<std::vector<int32_t>> assignRiders(const std::vector<Polygons>& groupRegions,
                                               const std::vector<Polygons>& riderRegions);

}  // namespace mirsel
