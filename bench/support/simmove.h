// A straight stock-simulation move in the benchmarks' one colour.
#pragma once

#include "simulation/stocksim.h"

namespace mirsel {

inline SimMove benchSimMove(double x0, double y0, double z0, double x1, double y1, double z1) {
  SimMove m;
  m.p0 = {float(x0), float(y0), float(z0)};
  m.p1 = {float(x1), float(y1), float(z1)};
  m.colour = {0.3f, 0.5f, 0.8f, 1};
  return m;
}

}  // namespace mirsel
