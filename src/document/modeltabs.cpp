/*
 * Computes a tab's unit direction; for example (3, 0) with angle 90 gives (0, 1).
 */
#include "document/modeltabs.h"

#include <cmath>

namespace mirsel {

Vec2 modelTabDirection(const ModelTab& tab) {
  const double l = std::hypot(tab.dx, tab.dy);
  // The negated test also catches a NaN length.
  if (!(l > 1e-9)) return {0, 0};
  const double ux = tab.dx / l, uy = tab.dy / l;
  const double a = tab.angle * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  return {c * ux - s * uy, s * ux + c * uy};
}

}  // namespace mirsel
