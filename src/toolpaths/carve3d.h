// The 3D operations over a machining model: Roughing clears the material above the model in
// horizontal slices, leaving an allowance; Finishing lays flat passes over the boundary, drapes them
// onto the tool-tip surface and links them along the surface or by lifting, whichever is quicker.
// Their parameter records (Rough3dParams, Finish3dParams) stand with every other kind's in
// toolpaths/opparams.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "geometry/types.h"
#include "relief/relief.h"
#include "toolpaths/machmodel.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// The working record of one finishing run.
struct FinishCtx {
  double lastX = 0, lastY = 0, lastZ = 0;
  double stepover = 0;
  OpSetup setup;
  Finish3dParams params;
  Polygons linkRegion;  // the boundary grown by max(cell / 2, 2 x tolerance)
  HeightGridPtr tip;    // without allowance
  double spacing = 0.05;
  double bottom = 0, top = 0;
  double feedPerSec = 1.0 / 60, plungePerSec = 1.0 / 60;
  ToolpathData* toolpath = nullptr;
};

Toolpath rough3dOp(const MachiningModel& model, const Tool& tool, const Rough3dParams& params,
                   const Polygons& boundary, const OpSetup& setup, const std::string& name);

Toolpath finish3dOp(const MachiningModel& model, const Tool& tool, const Finish3dParams& params,
                    const Polygons& boundary, const OpSetup& setup, const std::string& name);
// Appends one draped pass with its way in from where the tool stands.
void appendFinishPass(const std::vector<Vec3>& pass, FinishCtx& ctx);
// The points densified to spacing, each at the grid's height plus offset, clamped to low..high.
std::vector<Vec3> drapeLine(const HeightGrid& grid, const Polyline& points, double spacing, double offset,
                            double low, double high);
// Whether feeding along the draped link from the tool's position takes no longer than lifting to
// the model top plus the gap and plunging to startZ.
bool drapeBeatsLift(const std::vector<Vec3>& link, double startZ, const FinishCtx& ctx);

}  // namespace mirsel
