/*
 * Puts detour rapids round keep-out regions into a toolpath's moves before the first cut, and
 * finds the same kind of detour for the way home. Both functions first build the regions for the
 * tool radius and stop early when there are none.
 */
#include "post/avoidseam.h"

#include <cstddef>

#include "toolpaths/avoidstep.h"

namespace mirsel {

std::vector<Move> routeToolpathMoves(const std::vector<AvoidShape>& shapes, double toolRadius, double safeZ,
                                     Vec3 from, const std::vector<Move>& moves) {
  AvoidRegions avoid = buildAvoidRegions(shapes, toolRadius);
  if (avoidRegionsEmpty(avoid)) return moves;
  std::vector<Move> out;
  out.reserve(moves.size());
  const auto first = static_cast<size_t>(firstRoutedMove(moves, from.z, safeZ));
  // Detours start at the tracked position, not at the end of the dropped rapids.
  Vec3 at = from;
  bool routing = true;
  std::vector<Vec3> route;
  for (size_t i = first; i < moves.size(); i++) {
    const Move& m = moves[i];
    if (routing && m.kind == MoveKind::rapid) {
      route.clear();
      // The route goes in front of m, which is still written itself below; without a route m
      // stands alone.
      if (routeAroundAvoids(avoid, safeZ, at, {m.x, m.y, m.z}, route)) {
        for (const Vec3& p : route) {
          Move r;
          r.kind = MoveKind::rapid;
          r.x = p.x;
          r.y = p.y;
          r.z = p.z;
          out.push_back(r);
        }
      }
    } else if (m.kind != MoveKind::rapid) {
      // Never set back to true, so rapids after the first cut are copied unrouted.
      routing = false;
    }
    out.push_back(m);
    at = {m.x, m.y, m.z};
  }
  return out;
}

std::vector<Vec3> routeHome(const std::vector<AvoidShape>& shapes, double toolRadius, double safeZ, Vec3 from,
                            Vec3 to) {
  AvoidRegions avoid = buildAvoidRegions(shapes, toolRadius);
  std::vector<Vec3> route;
  if (avoidRegionsEmpty(avoid) || !routeAroundAvoids(avoid, safeZ, from, to, route)) return {};
  return route;
}

}  // namespace mirsel
