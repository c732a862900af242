// Sculpting: one dab of a circular brush on a component's height field, the field growing where the
// brush reaches past it, and the composite recomputed over the dab's cells only.
#pragma once

#include <cstdint>
#include <vector>

#include "relief/queries.h"
#include "relief/relief.h"

namespace mirsel {

enum class SculptBrush : uint8_t {
  smooth = 0,
  deposit = 1,
  carve = 2,
  flatten = 3,
  smudge = 4,
};
// "Smooth", "Deposit", "Carve", "Flatten", "Smudge"; "" outside the table.
const char* sculptBrushLabel(SculptBrush brush);

struct SculptParams {
  SculptBrush brush = SculptBrush::smooth;
  double diameter = 0;
  double strength = 0;
  bool keepFootprint = false;
  bool keepHeightRange = false;
  double rangeLow = 0;  // raw heights, taken at the start of each stroke
  double rangeHigh = 0;
};

void initSculptParams(SculptParams& params);

// The field snapshot a dab reads from: w x h float32 heights, row by row.
struct SculptSnapshot {
  int32_t w = 0;
  int32_t h = 0;
  std::vector<float> data;
};
double sampleSnapshot(double fx, double fy, const SculptSnapshot& snapshot);

// Makes the field cover the lattice box, with a margin of 8 cells; new cells have height 0 and lie
// outside the mask. OverflowError when the grown field would pass the grid limits.
void growComponentField(const Relief& relief, Component& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// One dab at world point (px, py); reference is the stroke's raw reference height and the motion the
// displacement in mm since the previous dab. Returns the changed lattice box, empty for none.
CellBox sculptComponent(Relief& relief, const ComponentPtr& c, double px, double py, const SculptParams& params,
                        double reference, double motionX, double motionY);

}  // namespace mirsel
