// Touch-plate probing: the plain Grbl-dialect lines (G38.2, G10 L20, G4, G90/G91, M0) that find the
// work zero with a plate and the probe input, and the operator texts the machine panel shows.
#pragma once

#include <string>
#include <vector>

#include "post/gcodewriter.h"

namespace mirsel {

// Lines without line endings; empty when no axis is to be probed.
std::vector<std::string> probingGcode(const ProbeSetup& setup, double toolDiameter, const GcodeJob& job,
                                      bool inch);
std::string probePlacementText(const ProbeSetup& setup);
std::string probeCornerName(ProbeCorner corner);
// Whether the corner lies on the stock's left side; at its front side.
bool probeCornerOnLeft(ProbeCorner corner);
bool probeCornerAtFront(ProbeCorner corner);
bool probingWanted(const ProbeSetup& setup);
ProbeSetup probeSetupAfterChange(const ProbeSetup& setup);
// Whether X and Y are both probed, and then where the tool stands after probing, in job coordinates.
bool probedCornerXY(const ProbeSetup& setup, const GcodeJob& job, double& x, double& y);

}  // namespace mirsel
