// Moves and toolpaths as the operation step tests write them.
#pragma once

#include "toolpaths/toolpath.h"

namespace mirsel::camtest {

inline Move mv(MoveKind k, double x, double y, double z, double rate = 0) {
  return newMove(k, x, y, z, rate);
}

}  // namespace mirsel::camtest
