// The Edge Form operation: a form tool runs along the chosen vectors with its tip at one depth and
// its edge reaching sideways into the material, copying its profile onto the edge. An undercutting
// cutter cannot plunge or lift inside the material: it comes in along a lead, or plunges through a
// keyhole at the start and leaves through it or through an exit hole, and it may back out along its
// own track to clear chips. The reach is split into passes, each stepping further into the edge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// Most chip clearings on one cut: each re-runs the track cut so far, so a tiny interval is raised.
inline constexpr int32_t kMaxChipClearings = 1000;

Toolpath edgeFormOp(const std::vector<Path>& paths, const Tool& tool, const EdgeFormParams& params,
                    const OpSetup& setup, const std::string& name);
// The horizontal distance of pass k (1 .. passes) from the vectors.
double edgeFormOffset(const Tool& tool, const EdgeFormParams& params, int32_t k);

}  // namespace mirsel
