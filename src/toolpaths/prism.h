// The Prism Carve operation: V-bit bevels rising from the outline of closed vectors towards their
// inside. At every depth pass the tool follows the outline shrunk by the width its flank covers
// between that pass and the full depth, so the flank leaves one slope from the outline up to a ridge
// or a flat top.
#pragma once

#include <string>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

Toolpath prismOp(const std::vector<Path>& paths, const Tool& tool, const PrismParams& params, const OpSetup& setup,
                 const std::string& name);

}  // namespace mirsel
