// Cut Component by Vectors: the cells of the active component whose centres lie inside the selected
// closed vectors move to a new component, are copied to one, or are deleted. Only the mask changes:
// heights are never resampled, and each cell goes wholly to one side by its centre. A group is baked
// into one component first. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;

enum CutByVectorsMode : int32_t {
  cvMoveToNew = 0,  // the original keeps the rest
  cvCopyToNew = 1,  // the original stays as it is
  cvDelete = 2,     // nothing new is made
};

// The object's cutting regions appended to the list: one entry per object (a group's children each
// give their own), made of the rings of its closed paths flattened at 0.05 mm; pictures give none.
void objectRegions(const DocObjectData& object, std::vector<Polygons>& regions);
// Inside when, for some entry, an odd number of its rings wind around the point (so a ring inside a
// ring of the same object is a hole, while separate objects that overlap both cut).
bool insideAnyRegion(const std::vector<Polygons>& regions, double x, double y);

// Step "Cut component" (two of them when a group is baked first).
void cutComponentByVectors(AppContext& app, int32_t mode);

}  // namespace mirsel
