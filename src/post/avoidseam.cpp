#include "post/avoidseam.h"

namespace mirsel {

std::vector<Move> routeToolpathMoves(const std::vector<AvoidShape>&, double, double, Vec3,
                                     const std::vector<Move>& moves) {
  return moves;
}

std::vector<Vec3> routeHome(const std::vector<AvoidShape>&, double, double, Vec3, Vec3) {
  return {};
}

}  // namespace mirsel
