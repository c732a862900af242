// The two ways adaptive clearing moves the tool over its grid: walkCut follows the edge of the
// remaining material with the newly cut area per unit of travel held within a stepover-wide strip,
// and linkPath finds a keep-down way between two points through cleared cells only.
#pragma once

#include <vector>

#include "geometry/types.h"
#include "toolpaths/adaptivegrid.h"

namespace mirsel {

struct WalkResult {
  Polyline path;                  // tool-centre points, the start first
  std::vector<float> engagement;  // per point: area cut by the step ending there / area allowed
};

// Cuts from start along heading, at most stepLength per step, cutting every disc it steps on out
// of the grid. Raises OpStopped.
WalkResult walkCut(AdaptiveGrid& grid, const AdaptiveParams& params, Vec2 start, double heading,
                   double stepLength);
// A way from a to b over free cells, or empty when there is none. Leaves the material alone.
// Raises OpStopped.
Polyline linkPath(AdaptiveGrid& grid, Vec2 a, Vec2 b);

}  // namespace mirsel
