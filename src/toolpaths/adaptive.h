// Adaptive clearing: the material of a region removed by cuts whose radial engagement never
// exceeds the stepover. Each enclosed area is opened by an entry circle at its deepest point; then
// the planner repeatedly finds the edge between cleared and uncleared material nearest the tool,
// starts a cut at one end of it and follows the material, travelling between cuts through cleared
// space where it can. Geometry only: tool-centre polylines in the plane, turned into moves by the
// calling operation.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/adaptivegrid.h"

namespace mirsel {

enum AdaptiveCutKind : uint8_t {
  ackLink = 0,   // reached along `link` through cleared cells
  ackLift = 1,   // no keep-down way: the tool leaves the cut to reach it; `link` empty
  ackEntry = 2,  // by an entry circle, ending at entryCentre + (entryRadius, 0), then along `link`
};

struct AdaptiveCut {
  AdaptiveCutKind kind = ackLink;
  Vec2 entryCentre;
  double entryRadius = 0;
  Polyline link;  // from the tool position before the cut to the cut's first point
  Polyline path;  // tool-centre points of the cut, at least one
  std::vector<float> engagement;
};

struct BoundaryPass {
  Polyline points;
  bool closed = false;  // the whole ring
};

struct AdaptiveResult {
  std::vector<AdaptiveCut> cuts;
  std::vector<BoundaryPass> boundaryPasses;
  double cellSize = 0;
  double reachThreshold = 0;
  double cutLength = 0;
  double linkLength = 0;
  double uncutArea = 0;  // mm^2 of target material left
};

// Plans the clearing of the region (non-zero fill: where the tool centre may go) with the tool
// starting at (startX, startY). Raises OpStopped.
AdaptiveResult adaptiveClear(const Polygons& region, const AdaptiveParams& params, double startX,
                             double startY);
// The parts of the region's rings that lie next to material, for wall passes.
std::vector<BoundaryPass> boundaryPasses(const AdaptiveGrid& grid, const Polygons& region,
                                         const AdaptiveParams& params);
// One end of the frontier through cell, the one from which cutting along the tangent leads along it.
int32_t chooseCutStart(AdaptiveGrid& grid, int32_t cell, bool climb, Vec2 position);
// The maximal stretches (start, length) of flags equal to value around a ring, in ring order.
std::vector<std::pair<int32_t, int32_t>> circularRuns(const std::vector<uint8_t>& flags, uint8_t value);

}  // namespace mirsel
