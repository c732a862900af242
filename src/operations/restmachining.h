// Rest machining: a freshly computed toolpath loses the cutting moves that would only cut air (above
// the material top, beyond the stock's edge, or through material the toolpaths above it already
// removed); the tool rapids over each gap at the safe height and plunges back where the next kept
// cut begins.
#pragma once

#include <array>
#include <vector>

#include "geometry/types.h"
#include "operations/cutsim.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// One ring of test points around the tool centre, at the height of the tool's surface there.
struct ProbeRing {
  double height = 0;
  std::array<Vec2, 16> offsets{};
};

// Outermost ring first; none for a tool of no radius.
std::vector<ProbeRing> toolProbeRings(const ToolData& tool);

// Whether the tool with its tip at (x, y, z) meets material of the stock.
bool toolTouchesMaterial(const RestStock& stock, const std::vector<ProbeRing>& rings, double x, double y, double z,
                         double tolerance);

// Applies the step in place; true when the moves were rebuilt or emptied. The toolpath changes
// only at the end, so a cancellation (OpStopped) leaves it as it was. The stock is only read.
bool applyRestMachining(ToolpathData& tp, const RestStock& stock, double tolerance);

}  // namespace mirsel
