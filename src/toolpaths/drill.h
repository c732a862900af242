// The Drill operation: one hole per chosen vector (the middle of a closed one, the start of an open
// one), plunged straight down from the safe height, in pecks with retracts between when asked, with
// a dwell at the bottom; holes nearest first from home.
#pragma once

#include <string>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// A peck depth so small that the hole would take more than kMaxPasses pecks is raised to that count.
Toolpath drillOp(const std::vector<Path>& paths, const Tool& tool, const DrillParams& params, const OpSetup& setup,
                 const std::string& name);

}  // namespace mirsel
