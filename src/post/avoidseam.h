// Where the G-code writer meets keep-out (avoid area) routing: the lead-in rapids of a toolpath are
// replaced by a travel routed around the job's avoid areas, and the way home is routed the same way.
#pragma once

#include <vector>

#include "geometry/avoid.h"
#include "geometry/types.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// The moves of one toolpath as they are to be written from the tracked position `from`: the leading
// rapids that a routed travel replaces are dropped, and every further rapid before the first cut is
// preceded by the rapids of its detour. safeZ is the toolpath's safe height. With no keep-out
// region for this tool the moves come back unchanged.
std::vector<Move> routeToolpathMoves(const std::vector<AvoidShape>& shapes, double toolRadius, double safeZ,
                                     Vec3 from, const std::vector<Move>& moves);

// The rapid points of the way home from `from` to `to` past the keep-out areas; empty when there is
// no detour or no route.
std::vector<Vec3> routeHome(const std::vector<AvoidShape>& shapes, double toolRadius, double safeZ, Vec3 from,
                            Vec3 to);

}  // namespace mirsel
