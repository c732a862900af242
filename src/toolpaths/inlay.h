// The Inlay operation: one half of an inlay from closed vectors, the female pocket or the male plug
// that fits it upside down. It reshapes the region for the male half and hands it to V-Carve (for a
// V-bit-like tool) or to Pocket (any other tool), then labels what comes back as inlay toolpaths.
// The depth rules beside it are shared with the forms and the Inlay Wizard.
#pragma once

#include <string>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// A V-Bit or Engraving tool whose half angle lies strictly inside (1e-6, pi/2 - 1e-6); false for none.
bool isVBitLike(const Tool& tool);
// The depth over which the walls of the two halves touch, never below 0.
double inlayWallDepth(const Tool& tool, const InlayParams& params);
// How deep the male half is cut.
double inlayMaleCutDepth(const Tool& tool, const InlayParams& params);
// Every ring mirrored left-right about the middle of the region's bounds, its points reversed so
// that outer rings stay outer and holes stay holes.
Polygons mirrorRegionX(const Polygons& region);
// The region the half cuts: the vectors' region for the female half; for the male half the band
// round the plug (mirrored when asked), its inner edge the outline shrunk by the side gap.
Polygons inlayCutRegion(const Polygons& region, const Tool& tool, const InlayParams& params, double tol);
// The toolpaths of the called operation, kind text "Inlay", named with " (Male)" or " (Female)".
std::vector<Toolpath> inlayOp(const std::vector<Path>& paths, const Tool& tool, const InlayParams& params,
                              const OpSetup& setup, const std::string& name);

}  // namespace mirsel
