// Component transforms in the XY plane (quarter turns, rotations, mirrors, scales) and changes of a
// relief's lattice. Each first re-renders from the component's source, composing the transform into
// the source map, so repeated transforms never blur; only when that is refused (a group, a result too
// large) are the field's own cells moved or resampled. Heights never change. The caller recomposes
// the groups above a transformed component and marks the relief dirty.
#pragma once

#include <cstdint>

#include "relief/relief.h"
#include "relief/resample.h"

namespace mirsel {

// T = (t0, t1, t2, t3) row by row, about the pivot (lattice cells), then shifted; false when the
// component has no field, has children, or the rendering is refused.
bool transformComponent(Component& c, const double t[4], double pivotX, double pivotY, double shiftX, double shiftY);
// The pivot for a quarter turn of a w x h field centred at (cx, cy): cell centres land on cell centres.
Vec2 snapCentre(double cx, double cy, int32_t w, int32_t h);
void rotateComponent90(Component& c, bool counterClockwise);
void rotateComponent(Component& c, double degrees);
void mirrorComponentX(Component& c);
void mirrorComponentY(Component& c);
void scaleComponent(Component& c, double sx, double sy);

struct RotatedGrid {
  HeightGrid grid;
  Mask mask;
  int32_t cellX = 0;
  int32_t cellY = 0;
};
// A copy of a field turned counter-clockwise by degrees about its centre, cropped to its covered cells.
RotatedGrid rotateGrid(const HeightGrid& grid, const Mask& mask, int32_t cellX, int32_t cellY, double degrees,
                       int32_t step);
// rotateGrid's coordinate function for warpGrid: target position to source cell-index coordinates.
Vec2 rotateLookup(double x, double y, double cosT, double sinT, int32_t targetW, int32_t targetH, int32_t w, int32_t h);

// ---- Lattice changes ----

void translateRelief(Relief& relief, double dx, double dy);
void resizeReliefGrid(Relief& relief, int32_t columns, int32_t rows);
// Re-places a component whose field corner lies at world (x, y) onto the lattice (newOx, newOy, newCell).
void moveToLattice(Component& c, double x, double y, double newOx, double newOy, double newCell);
// Gives the relief the lattice newRelief would give and re-places every component on it. A failure
// leaves the relief exactly as it was and passes the error on.
void setReliefLattice(Relief& relief, double width, double height, double ox, double oy, int32_t resolution);

}  // namespace mirsel
