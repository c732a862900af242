// Area clearing: one region of tool-centre positions at one floor height turned into moves, by
// concentric offset rings, a back-and-forth raster or adaptive clearing, with the wall ring before,
// after or not at all; links stay down inside the region, every other entry ramps or plunges.
// Also the region operations several operations share: areas with their islands in nearest order,
// inward offset levels, raster lines clipped to a region, whether a straight move stays inside,
// where a closed ring should start and how the tool ramps into it.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/adaptiveclear.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// One straight piece of a raster line.
struct Segment {
  Vec2 a, b;
};

// The working record of one clearRegion call.
struct ClearCtx {
  bool reverse = false;  // conventional cutting: every ring reversed before it is cut
  double lastX = 0, lastY = 0, lastZ = 0;
  double cutZ = 0;
  Polygons linkRegion;  // the region grown by twice the tolerance, so moves along its edge count as inside
  ToolpathData* toolpath = nullptr;
  double safeZ = 0;
  double entryZ = 0;  // where an entry after a retract may start
  RampSettings ramp;
  double tolerance = 0.01;
};

// Clears the region at cutZ, appending to tp. An empty region appends nothing. Raises OpStopped
// from adaptive clearing.
void clearRegion(ToolpathData& tp, const Polygons& region, PocketStrategy strategy, double stepover,
                 double rasterAngle, CutDirection direction, ProfilePassOrder profilePass, double cutZ,
                 double safeZ, double tolerance, const RampSettings& ramp, double entryZ,
                 const AdaptiveSettings& adaptive);
// Cuts one closed ring at the floor, entering it from wherever the tool is.
void cutRing(const Polyline& ring, ClearCtx& ctx);
// Brings the tool to the first point and down to the floor; the vertex at which a linear ramp on a
// closed ring ended, or 0.
int32_t linkToRing(const Polyline& points, bool closed, ClearCtx& ctx);
// Enters the polyline at its first point from fromZ down to toZ: plunge (kind 0), linear ramp (1) or
// zigzag ramp (2) over at most `distance`; the first vertex after a linear ramp on a closed ring,
// else 0.
int32_t rampIntoRing(ToolpathData& tp, const Polyline& points, bool closed, double fromZ, double toZ,
                     RampKind kind, double distance, double rate);
// The closed ring rotated to begin at a well-placed vertex near (x, y): where a flattened arc begins
// when that lies no farther along the ring than the point lies from it, else the nearest vertex.
Polyline ringStartNear(const Polyline& ring, double x, double y);
// Whether the straight move a -> b stays inside the region (non-zero rule).
bool segmentInsideRegion(const Polygons& region, double ax, double ay, double bx, double by);
// The region, then its successive inward offsets by step, until one is empty or maxCount exist.
// Nothing for a step that is not a number above 1e-6.
std::vector<Polygons> offsetLevels(const Polygons& region, double step, double tolerance, int32_t maxCount);
// Parallel lines spacing apart in the direction angle (degrees), each clipped to the region; lines
// that miss it are left out. Nothing for a spacing that is not a number above 1e-6.
std::vector<std::vector<Segment>> rasterLines(const Polygons& region, double spacing, double angle);
// The pieces of a -> b inside the region, in order from a.
std::vector<Segment> clipSegmentToRegion(const Polygons& region, double ax, double ay, double bx, double by);
// The areas of a region: each outer ring with the islands inside it.
std::vector<Polygons> groupIslands(const Polygons& region);
// One area of every ring when areaFirst is off; else the areas nearest-first from (x, y).
std::vector<Polygons> orderAreas(const Polygons& region, bool areaFirst, double x, double y);
// The radius a tool cuts with at its tip: half the tip diameter of pointed kinds, else its radius;
// fallback without a tool.
double flatRadius(const Tool& tool, double fallback);
// Whether a stepover can drive clearing: a number above 1e-6.
bool usableStepover(double stepover);
// A stepover of 0 would clear nothing and one that is not a number would never end: a missing tool
// or an unusable stepover raises ValueError, in words the user can act on, before any work.
void requireToolStepover(const Tool& tool);

}  // namespace mirsel
