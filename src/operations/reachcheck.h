// The tool reach check: a cutter reaches only its flutes and relieved neck below the shank, so a
// toolpath that cuts deeper than that next to standing material drives the shank into it. A quick
// test says whether the full check is needed; the check simulates the toolpath's own cuts on the
// stock and looks around the tool above the reach for material; the summary becomes the warning.
#pragma once

#include <functional>
#include <string>

#include "geometry/types.h"
#include "relief/relief.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// The toolpath's summary of the check: hit counts the rubbing samples, excess is the largest
// height of material above the shank's lower end, values are where it was found (x, y and the tip's
// z), rubs is 1 when the shank is no wider than the cutter plus the sample step.
using ReachSummary = ShankCheck;

// Whether some cutting move ends more than 0.05 deeper than the tool reaches below top.
bool cutsBeyondReach(const ToolpathData& tp, double top);

// The full check over the surface the toolpaths above leave (none: flat stock at top) within the
// stock rectangle. Tests this thread's stop flag every few thousand pieces (OpStopped).
ReachSummary reachCheck(const ToolpathData& tp, const HeightGrid* surface, double top, const Bounds& stockRect);

// The warning shown for the toolpath's stored summary; empty when nothing rubs.
std::string reachWarningText(const ToolpathData& tp, const std::function<std::string(double)>& formatLength);

}  // namespace mirsel
