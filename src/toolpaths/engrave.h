// The Engrave operation: the tool runs along each chosen vector, open or closed, at one depth below
// the material top, in one pass and without offset; vectors nearest first from home, each entered at
// its own first vertex.
#pragma once

#include <string>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

Toolpath engraveOp(const std::vector<Path>& paths, const Tool& tool, double depth, const OpSetup& setup,
                   const std::string& name);

}  // namespace mirsel
