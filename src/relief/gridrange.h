// The lowest and highest height of a whole grid, such as a model's composite.
#pragma once

#include <utility>

#include "relief/relief.h"

namespace mirsel {

// NaN cells are left out; (0, 0) for a missing grid or one without a number.
std::pair<double, double> gridHeightRange(const HeightGrid* grid);

}  // namespace mirsel
