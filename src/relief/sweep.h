// Components made from drawn vectors: cross sections swept between two rails, and one cross section
// carried along a drive curve. Both return a new component that is not yet part of the relief.
#pragma once

#include <string>
#include <vector>

#include "geometry/types.h"
#include "relief/relief.h"

namespace mirsel {

struct SweepInput {
  Path rail0;
  Path rail1;
  std::vector<Path> sections;  // in the order they were picked
  bool scaleWithWidth = false;
  bool sharpCorners = false;
  double baseHeight = 0;
  std::string name;
};

// A "sweep" component: each cross section's left end on rail0, its right end on rail1, several
// sections blended along the rails. Params: {"scaleWithWidth", "sharpCorners", "baseHeight", "rails",
// "section"}. A block past the model's grid limits raises OverflowError.
ComponentPtr buildTwoRailSweep(Relief& relief, const SweepInput& in);

struct ExtrudeInput {
  Path drive;
  Path section;
  bool sharpCorners = false;
  double baseHeight = 0;
  std::string name;
};

// An "extrude" component: the section centred on the drive, its left half on the drive's left
// (inside a closed drive). Params: {"sharpCorners", "baseHeight", "drive", "section"}. A block past
// the model's grid limits raises OverflowError.
ComponentPtr buildExtrude(Relief& relief, const ExtrudeInput& in);

}  // namespace mirsel
