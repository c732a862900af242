// The toolpath optimiser that every calculated toolpath passes through: it cuts down the moves
// between cuts and the lines of G-code without changing what is cut. Part order, keep-down and
// lowered links, merged straight runs and fitted arcs, each as the user's PathOpt asks.
#pragma once

#include <vector>

#include "geometry/types.h"
#include "toolpaths/pathopt.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// Optimises tp's moves in place and sets its time estimate. topZ is the material top in the
// toolpath's coordinates. Raises OpStopped, leaving the moves partly rewritten.
void optimiseToolpath(ToolpathData& tp, const PathOpt& opt, double topZ);

// The time estimate at 3000 mm/min rapids (also stored in tp.time) plus a second per retract to
// safe height: what the optimiser compares two orders by.
double optimiserTime(ToolpathData& tp);

// Runs of collinear feed moves become one move.
void mergeStraightRuns(ToolpathData& tp);
// Runs of level feed moves along curves become arc moves of at most half a turn each.
void fitArcMoves(ToolpathData& tp);

// Douglas-Peucker in 3D: which points to keep so that every dropped one lies within tol of the
// kept line; with keepReversals every point where the direction turns by more than 90 degrees.
std::vector<bool> keepPoints(const std::vector<Vec3>& points, double tol, bool keepReversals);

// Both feeds with equal rate and power and no dwell.
bool mergeableFeeds(const Move& m1, const Move& m2);

}  // namespace mirsel
