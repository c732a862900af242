// The Pocket operation: everything inside the chosen closed vectors cleared down to the cut depth,
// islands left standing, level by level with the area-clearing engine; optionally the bulk first by
// a larger clearance tool in a toolpath of its own, and a separate finishing pass round the walls.
#pragma once

#include <string>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// The clearance toolpath (" [Clear]") first when a larger tool fits, then the main tool's, which
// carries the finishing pass. Raises OpStopped, and ValueError for a tool whose stepover cannot
// drive the clearing.
std::vector<Toolpath> pocketOp(const std::vector<Path>& paths, const Tool& tool, const PocketParams& params,
                               const OpSetup& setup, const std::string& name);
// Everything but the finishing pass.
std::vector<Toolpath> pocketCore(const std::vector<Path>& paths, const Tool& tool, const PocketParams& params,
                                 const OpSetup& setup, const std::string& name);

}  // namespace mirsel
