// Small procedures that the toolpath generators share: the depth passes, the order in which
// separate cuts are visited, a path emitted as feed and arc moves at one depth, the region a set of
// closed vectors encloses, and where a closed offset contour starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// A new toolpath with the setup's safe height and home position.
Toolpath newOpToolpath(std::string name, std::string opKind, Tool tool, const OpSetup& setup);
// The top of a toolpath: a rapid straight up to its safe height when it has moves.
void retractToSafe(ToolpathData& tp);

// Most depth passes one cut is split into, whatever a tiny pass depth asks for.
inline constexpr int32_t kMaxPasses = 10000;

// Depths a + i * (b - a) / n for i = 1 .. n, with n the passes of at most `step` each (one pass when
// step <= 0); [b] when b is not below a.
std::vector<double> evenDepths(double a, double b, double step);
// Depths a + i * (b - a) / n for i = 1 .. n, n below 2 taken as 1.
std::vector<double> countDepths(double a, double b, int32_t n);
// The pass list of the pass settings' fields (mode 0: by depth, 1: by count, 2: listed), always
// ending with `final`. start and final are depths, positive downward; step <= 0 means no limit.
std::vector<double> passDepthList(double start, double final, double step, int mode, int32_t count,
                                  double lastPass, const std::vector<double>& listed);
// The depth passes of a cut from start to final (depths, positive downward) of at most `step` each
// (step <= 0: no limit), as the pass settings ask; the last is always final exactly.
std::vector<double> passDepths(double start, double final, double step, const PassSettings& settings);

// Indices of points visited greedily from `from`, nearest first (the lowest index wins ties).
std::vector<int32_t> nearestNeighbourOrder(const std::vector<Vec2>& points, Vec2 from);

// Feed and arc moves (rate 0) along the path at height z, from where the tool stands (the path's
// first vertex). Arcs of more than three quarters of a turn or of radius above 5000, and Béziers,
// are flattened within tol.
void appendPathAsMoves(ToolpathData& tp, const Path& path, double z, double tol);

// The region the closed paths of more than two vertices enclose (even-odd rule, holes included).
Polygons closedRegion(const std::vector<Path>& paths, double tol);

// The ring started at fraction t of its segment i (a new first point unless that lies within 1e-6
// of one of the segment's ends).
Polyline rotateRing(const Polyline& ring, int32_t i, double t);
// The ring started where its source contour's first point falls on it: at a corner of the source,
// in the middle of the ring's rounded corner along the corner's bisector.
Polyline alignRingStart(const Polyline& ring, const Polyline& source, double tol);
// The ring started at its point nearest p.
Polyline rotateRingToNearest(const Polyline& ring, Vec2 p);
// Length along the ring from its start to its point nearest p.
double arcLengthAtNearest(const Polyline& ring, Vec2 p);

}  // namespace mirsel
