// A job or model segment as it reaches the screen: the 2D view's projector and the 3D camera both
// answer with the part of it that is in view.
#pragma once

#include "geometry/types.h"

namespace mirsel {

// The part of a segment that is in view, projected; ok false when nothing of it is.
struct ScreenSegment {
  bool ok = false;
  Vec2 a, b;
};

}  // namespace mirsel
