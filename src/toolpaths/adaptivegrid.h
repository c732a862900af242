// The raster that adaptive clearing plans on: where the tool centre may stand, which cells still
// hold material (a byte per cell, anti-aliased where a disc's edge crossed it), which material must
// be cleared, and for every cell how much of that still lies under the tool standing there. The
// tool's disc is cut out of it as the tool moves. One grid per clearing call, owned by that call.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

struct AdaptiveParams {
  double toolRadius = 0;   // mm
  double stepover = 0;     // largest radial engagement, mm
  bool climb = false;      // material on the right of travel
  double entryRadius = 0;  // largest entry circle, mm
  Bounds materialBounds;   // no material outside it; ignored unless it has width and height
  Polygons emptyRegions;   // no material inside them (non-zero rule)
  std::function<bool(double, double)> hasMaterial;  // where there is material to clear; absent: everywhere
  int32_t maxCells = 0;                             // 0 or less: 4,000,000
};

struct AdaptiveGrid {
  int32_t cols = 0, rows = 0;  // cols 0: the empty grid
  Vec2 origin;
  double cellSize = 0;
  double radiusCells = 0;
  std::vector<float> edgeDistance;  // mm from the cell point to the nearest point outside the region
  float reachThreshold = 0;
  std::vector<uint8_t> reach;  // the tool centre may stand here
  bool anyReach = false;
  std::vector<uint8_t> cuttable;  // material may be present
  std::vector<uint8_t> material;  // 255 full .. 0 none
  std::vector<uint8_t> target;    // must be cleared
  std::vector<uint16_t> density;  // uncleared target cells in the reduced disc around the cell
  int32_t discRadius = 1;
  std::vector<int32_t> discHalfWidths;
  std::vector<uint8_t> done;  // failed starts; never a frontier again
  int32_t targetLeft = 0;
  // Search scratch: a cell is visited in the current search when its visitStamp equals stamp.
  std::vector<int32_t> visitStamp;
  std::vector<int32_t> parent;
  std::vector<float> cost;
  int32_t stamp = 0;
  std::vector<int32_t> queue;
};

AdaptiveGrid buildAdaptiveGrid(const Polygons& region, const AdaptiveParams& params);
Vec2 cellPoint(const AdaptiveGrid& grid, int32_t index);
// Removes the tool's disc centred at (x, y) from the material.
void cutDisc(AdaptiveGrid& grid, double x, double y);
void removeTargetCell(AdaptiveGrid& grid, int32_t column, int32_t row);
// Material under the tool's disc centred at (x, y), in cell areas.
double engagementAt(const AdaptiveGrid& grid, double x, double y);
// The tool centre may stand at (x, y): the interpolated edge distance reaches the threshold.
bool centreAllowed(const AdaptiveGrid& grid, double x, double y);
// In reach with no uncleared target material in the reduced disc.
bool isFreeCell(const AdaptiveGrid& grid, int32_t index);
// Free, not done, beside a cell in reach that still has target material around it.
bool isFrontier(const AdaptiveGrid& grid, int32_t index);
// The cell nearest (x, y) when free, else the nearest free cell of the 7 x 7 block around it; -1.
int32_t freeCellNear(const AdaptiveGrid& grid, double x, double y);
// The frontier cell nearest (x, y) over the whole grid; -1.
int32_t nearestFrontier(const AdaptiveGrid& grid, double x, double y);
// The first frontier cell reached from index through free cells, breadth first; -1.
int32_t frontierFrom(AdaptiveGrid& grid, int32_t index);
// The frontier cells connected to index, breadth first from it, with their parents in grid.parent.
std::vector<int32_t> traceFrontier(AdaptiveGrid& grid, int32_t index);
// Unit direction towards the remaining target material, or (0, 0).
Vec2 densityGradient(const AdaptiveGrid& grid, int32_t index);
// Along the material boundary, material on the right of travel when climb is set.
Vec2 frontierTangent(const AdaptiveGrid& grid, int32_t index, bool climb);
// Every sample every half cell from a to b falls on a free cell.
bool lineClear(const AdaptiveGrid& grid, Vec2 a, Vec2 b);
// A cuttable cell lies within radius cells of (x, y).
bool materialNear(const AdaptiveGrid& grid, double x, double y, double radius);

}  // namespace mirsel
