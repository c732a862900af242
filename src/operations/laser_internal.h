// What the laser generators share: the height the beam burns at, the line interval, and the one way
// they travel with the beam off.
#pragma once

#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// The material top raised by the tool's focal length and the focus offset.
double laserBurnHeight(const Tool& tool, const OpSetup& setup, double zOffset);
// The tool's power clamped to 0 .. 100 (0 without a tool or for a power that is not a number).
double laserPower(const Tool& tool);
// The tool's line interval; 0.01 when that is not a number above 0.01.
double laserLineInterval(const Tool& tool);
// A rapid to (x, y, z) unless the last move already ends there (within 1e-9 in XY and in height).
void laserMoveTo(ToolpathData& tp, double x, double y, double z);

}  // namespace mirsel
