// Avoid areas applied to computed toolpaths: cutting inside an area of either kind is left out,
// with a lift where a cut is interrupted and a plunge where it resumes, and every rapid that would
// cross a never-enter area is routed around it, every one that would cross a pass-over area below
// the safe Z lifted over it. Also where the writer and the simulation let a toolpath begin when its
// approach is replaced by a routed travel.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/avoid.h"
#include "geometry/types.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AvoidStepResult {
  double leftOut = 0;   // mm of cutting left out
  int32_t blocked = 0;  // rapids that crossed a never-enter area without a way round
};

// The working state of one run of dropCutsInRegion.
struct TrimState {
  bool lifted = false;  // cutting was just left out; the next kept cut must re-enter
  const ToolpathData* toolpath = nullptr;
  Vec3 pos;                   // end of the last move written to out
  std::vector<Move> out;      // the new moves
  std::vector<Move> pending;  // rapids read since the last kept cut
};

// Both passes on one toolpath; refreshes its time estimate. The caller stores the figures in the
// toolpath's avoidLeftOut and avoidBlocked.
AvoidStepResult applyAvoidAreas(ToolpathData& toolpath, const std::vector<AvoidShape>& shapes);
// Leaves out the cutting inside cutRegion; the moves change only when something was left out.
// Returns the 3D length left out.
double dropCutsInRegion(ToolpathData& toolpath, const Region& cutRegion);
// Appends a kept cut that starts at start, re-entering first when the tool is lifted.
void emitKeptMove(Vec3 start, const Move& move, TrimState& state);
// Routes every rapid around blocked and over passOver (below the safe Z); returns how many found
// no way round a never-enter area.
int32_t routeRapids(ToolpathData& toolpath, RouteGraph& blocked, const Region& passOver);

// The index of the first move to emit when the toolpath's leading rapids are replaced by a routed
// travel from a tool at height currentZ: the routed travel ends at that move's end point.
int32_t firstRoutedMove(const std::vector<Move>& moves, double currentZ, double safeZ);

}  // namespace mirsel
