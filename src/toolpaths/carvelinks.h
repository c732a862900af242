// The geometry V-Carve uses between its carved strokes: the simplification of a 3D stroke, and the
// height at which a V-bit-like tool may cross from one stroke to the next inside the carving without
// touching the walls, when that beats lifting clear of the material.
#pragma once

#include <vector>

#include "geometry/types.h"
#include "toolpaths/clearing.h"
#include "toolpaths/opparams.h"
#include "tools/tool.h"

namespace mirsel {

// What the link test needs of one V-Carve calculation.
struct CarveLinkCtx {
  double tolerance = 0.01;
  double tipRadius = 0;
  double tanHalfAngle = 0;
  std::vector<Segment> walls;  // every edge of the carved region's rings
  double sampling = 0.05;
  Tool tool;
  double carveTop = 0;  // the material top less the start depth
  OpSetup setup;
  double plungeRate = 1, feedRate = 1;  // mm/min, at least 1
};

// The points a Douglas-Peucker simplification keeps at the tolerance (3D distances), in order.
std::vector<Vec3> simplifyPolyline3(const std::vector<Vec3>& points, double tolerance);
// The z at which the tool may travel straight from a to b without touching the walls, cutting no
// deeper than maxDepth below the carving top; +infinity when it must lift instead.
double carveLinkHeight(double ax, double ay, double az, double bx, double by, double bz, double maxDepth,
                       const CarveLinkCtx& ctx);
// How deep below its tip's top a V-bit-like tool is halfWidth wide.
double vbitDepthAt(const ToolData& tool, double halfWidth);

}  // namespace mirsel
