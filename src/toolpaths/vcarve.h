// The V-Carve operation: a V-shaped tool runs along the centre lines of the chosen closed vectors,
// sinking at every point until its cone touches the nearest outline, so that the walls of the
// carving follow the vectors. Where the region is wider than the tool reaches (a flat depth, or the
// depth at which the tool cuts its full width) the carving gets a flat floor, outlined and cleared
// by the V-bit or by a larger clearance tool in a toolpath of its own. Deep carvings go in passes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// Most outline samples the centre lines are built from: a finer sampling step is raised to it.
inline constexpr double kMaxCarveSamples = 2e7;

// The clearance toolpath (" [Clear]") first when one is made, then the V-Carve toolpath. Raises
// OpStopped, and ValueError for a tool whose stepover cannot drive the floor clearing.
std::vector<Toolpath> vcarveOp(const std::vector<Path>& paths, const Tool& tool, const VCarveParams& params,
                               const OpSetup& setup, const std::string& name);
// The depth at which a V-shaped tool cuts its full diameter; +infinity when it never does.
double vbitFullWidthDepth(const ToolData& tool);
// The deepest point of a V-Carve below the material top, and whether it is a flat floor.
std::pair<double, bool> vcarveMaxDepth(const ToolData& tool, const VCarveParams& params);
// The outline sampling step: `sampling` when above 0, else the outline length / 15000 held to
// 0.05 .. 0.25; never finer than kMaxCarveSamples samples allow.
double vcarveSamplingStep(const Polygons& region, double sampling);

}  // namespace mirsel
