// Laser Cut: the beam follows the vectors at the focus height, on them or half the beam width to a
// side, burning every feed and arc at its power; depth comes only from repeating the passes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "operations/laserparams.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// Most moves a wobble writes for one toolpath: beyond it the circles are sampled more coarsely.
inline constexpr double kMaxWobbleMoves = 2e7;

// sourceIds[i]: the id of the vector paths[i] came from (for hand-placed tabs).
Toolpath laserCutOp(const std::vector<Path>& paths, const Tool& tool, const LaserCutParams& params,
                    const OpSetup& setup, const std::string& name, const std::vector<int32_t>& sourceIds);

// Every burning move traced as circles of diameter `size` whose centre runs along it, one circle per
// `step` of travel; rapids and moves without power are kept as they are. The circles are sampled
// more coarsely where they would need more than about maxMoves moves.
std::vector<Move> wobbleMoves(const std::vector<Move>& moves, double startX, double startY, double startZ,
                              double step, double size, double maxMoves = kMaxWobbleMoves);

}  // namespace mirsel
