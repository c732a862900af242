// Three commands on the selected 3D components: group the selected top-level components, dissolve
// the selected top-level groups, and add closed vectors around each selected component's footprint.
#pragma once
#include <cstdint>
#include <vector>

#include "relief/relief.h"

namespace mirsel {

struct AppContext;

bool groupSelectedComponents(AppContext& app);
bool ungroupSelectedComponents(AppContext& app);
bool componentBoundaryVectors(AppContext& app);
// The footprint sampler: 1 inside the mask (or everywhere without one), 0 outside.
double maskSample(int32_t col, int32_t row, const Mask& mask, int32_t width);

}  // namespace mirsel
