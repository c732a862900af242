// A model tab's outward direction, which the calculation, the views and the side panel all read.
#pragma once

#include "document/document.h"
#include "geometry/types.h"

namespace mirsel {

// (dx, dy) made unit length (zero when shorter than 1e-9), turned counter-clockwise by the angle.
Vec2 modelTabDirection(const ModelTab& tab);

}  // namespace mirsel
