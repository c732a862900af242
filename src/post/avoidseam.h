// The one place where the G-code writer meets keep-out (avoid area) routing. Avoid-area routing
// plugs in here: these functions get their bodies from the geometry kernel's route planner; until
// then they leave every move as it is, so a job with keep-out shapes is written as without them.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// One keep-out shape of a job: its polygons, its clearance in mm and whether the tool may pass over
// it (kind 1) or must never enter it (kind 0).
struct AvoidShape {
  Polygons polys;
  double clearance = 0;
  uint8_t kind = 0;
};

// The moves of one toolpath as they are to be written from the tracked position `from`: the routed
// approach replaces the lead-in rapids, and every rapid before the first cut is preceded by the
// rapids of its detour. trackedZ is from.z, safeZ the toolpath's safe height.
std::vector<Move> routeToolpathMoves(const std::vector<AvoidShape>& shapes, double toolRadius, double safeZ,
                                     Vec3 from, const std::vector<Move>& moves);

// The rapid points of the way home from `from` to `to` past the keep-out areas; empty when there is
// no detour or no route.
std::vector<Vec3> routeHome(const std::vector<AvoidShape>& shapes, double toolRadius, double safeZ, Vec3 from,
                            Vec3 to);

}  // namespace mirsel
