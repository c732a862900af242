// Adaptive clearing of one region at one floor height as moves: the planner's passes entered by a
// helix or a plunge, fitted to arcs, joined over cleared ground by returns lifted a little off the
// floor (or by a retract when that is quicker), then the passes along the walls nearest-first, each
// ramped in at the slope of the spiral angle.
#pragma once

#include <cstdint>

#include "geometry/types.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// What a caller hands to adaptive clearing besides the region; all zero from callers that never
// clear adaptively.
struct AdaptiveSettings {
  double lift = 0;        // height of returns above the floor
  double helixAngle = 0;  // spiral angle, degrees
  Bounds stockBounds;
  Polygons cleared;  // material removed before this toolpath
  bool restFlag = false;
  InsideModelFn hasMaterialAt;  // may be empty
};

// The working values of one clearAdaptive call.
struct AdaptiveCtx {
  ToolpathData* toolpath = nullptr;
  double cutZ = 0;
  double entryZ = 0;
  double safeZ = 0;
  double testZ = 0;
  double tanSpiral = 0;
  bool climb = true;
  double plungeRate = 300;
  double feedRate = 1000;
  double lift = 0;
  double radius = 0;
};

AdaptiveSettings newAdaptiveSettings(double lift, double helixAngle, const OpSetup& setup, const Polygons& cleared);
// The context clearAdaptive works with (the entry height no higher than the safe height).
AdaptiveCtx newAdaptiveCtx(ToolpathData& tp, double stepover, CutDirection direction, double cutZ,
                           double safeZ, double entryZ, const AdaptiveSettings& settings);
// Plans and appends the adaptive clearing of the region at cutZ (stepover above 1e-6, flat radius
// above 0.001). Raises OpStopped between passes, leaving what was appended.
void clearAdaptive(ToolpathData& tp, const Polygons& region, double stepover, CutDirection direction,
                   double cutZ, double safeZ, double tolerance, double entryZ,
                   const AdaptiveSettings& settings);
// Down to the floor at (x, y) from the safe height, the last stretch from the entry height plunging.
void plungeEntry(double x, double y, const AdaptiveCtx& ctx);
// Down to the floor by a helix of radius r about (cx, cy), ending at (cx + r, cy).
void helixEntry(double cx, double cy, double r, const AdaptiveCtx& ctx);
// Along the points at the feed rate, lifted off the floor between rising and falling stretches.
void liftedReturn(const Polyline& points, const AdaptiveCtx& ctx);
// Whether feeding a distance S takes longer than a quarter more than retracting, crossing and coming
// back down.
bool liftBeatsFeed(double S, const AdaptiveCtx& ctx);

}  // namespace mirsel
