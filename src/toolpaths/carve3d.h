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

// The lowest height the tool's tip may take at any point of the plane without cutting into a cell
// of the model, the cells taken as their centres as the tip surface takes them. Between the
// surface's own lattice points it is evaluated over the cutter, never read off the lattice: the
// bilinear reading of a surface that bulges between its samples lies below it.
struct TipProbe {
  const HeightGrid* grid = nullptr;
  const ToolData* tool = nullptr;
  double radius = 0;
  double highest = 0;            // the model's highest cell
  bool risesOutward = false;     // the cutter never dips lower further from its axis
};
TipProbe newTipProbe(const HeightGrid& grid, const ToolData& tool);
// -infinity where no cell lies under the cutter.
double lowestTipAt(const TipProbe& probe, double x, double y);

// The working record of one finishing run.
struct FinishCtx {
  double lastX = 0, lastY = 0, lastZ = 0;
  double stepover = 0;
  OpSetup setup;
  Finish3dParams params;
  Polygons linkRegion;  // the boundary grown by max(cell / 2, 2 x tolerance)
  HeightGridPtr tip;    // without allowance
  TipProbe probe;       // the same surface between its lattice points; unset: the tip grid is read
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
// The points densified to spacing and draped on the probe's surface plus offset, clamped to
// low..high, with points put in wherever the straight move between two of them would leave the
// surface by more than a quarter of the tolerance, and moves across a cliff of the surface kept at
// its top. Straight moves between the points then stay above the surface to within that quarter.
std::vector<Vec3> drapeOnSurface(const TipProbe& probe, const Polyline& points, double spacing, double offset,
                                 double low, double high, double tolerance);
// The points the tool may go straight between: a Douglas-Peucker pass that drops a point only when
// it lies on the straight move in the plane and at most `above` under it in height, never over it,
// so the simplified path never runs lower than the points it was given.
std::vector<Vec3> simplifyAboveSurface(const std::vector<Vec3>& points, double above);
// Whether feeding along the draped link from the tool's position takes no longer than lifting to
// the model top plus the gap and plunging to startZ.
bool drapeBeatsLift(const std::vector<Vec3>& link, double startZ, const FinishCtx& ctx);

}  // namespace mirsel
