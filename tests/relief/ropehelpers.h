// Drive paths for rope tests.
#pragma once

#include <initializer_list>

#include "geometry/types.h"

namespace mirsel::relieftest {

// An open or closed path of straight edges through the points.
inline Path polyPath(std::initializer_list<Vec2> pts, bool closed) {
  Path p;
  p.closed = closed;
  for (Vec2 v : pts) {
    PathVertex pv;
    pv.p = v;
    p.verts.push_back(pv);
  }
  return p;
}

}  // namespace mirsel::relieftest
