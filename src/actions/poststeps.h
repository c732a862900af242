// The steps after a generator: draping over the remaining stock, trimming rest-machining toolpaths
// to the material that remains, optimising, leaving model tabs standing, routing around keep-out
// areas, stopping at the material bottom and shifting into machine Z. Runs on the calculating
// thread on toolpaths no other thread sees yet; a cancelled calculation is noticed between them.
#pragma once

#include <vector>

#include "actions/calcrequest.h"
#include "relief/relief.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// Brings the generator's toolpaths (top-zero) into their final form in place; raises OpStopped when
// the calculation is cancelled, leaving them half-processed.
void applyPostSteps(const CalcRequest& request, std::vector<Toolpath>& toolpaths);
// (x, y, h(x, y) - offset + z) with h the grid's bilinear height.
Vec3 drapePoint(double x, double y, double z, const HeightGrid& grid, double offset);
// Lays the cuts and plunges over the grid's surface, cuts split into pieces of at most
// max(2 cells, 0.25 mm); rapids keep their Z. Nothing without grid or moves.
void drapeToolpath(ToolpathData& tp, const HeightGrid* grid, double offset);
// Adds the request's machine Z of the material top to every Z, the safe Z and the home Z.
void shiftToolpathsZ(const CalcRequest& request, std::vector<Toolpath>& toolpaths);

}  // namespace mirsel
