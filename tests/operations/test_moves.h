// Moves and toolpaths as the operation step tests write them.
#pragma once

#include "toolpaths/toolpath.h"

namespace mirsel::camtest {

inline Move mv(MoveKind k, double x, double y, double z, double rate = 0) {
  Move m;
  m.kind = k;
  m.x = x;
  m.y = y;
  m.z = z;
  m.rate = rate;
  return m;
}

}  // namespace mirsel::camtest
