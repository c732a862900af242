// Links over the material grid: the travel between cuts rewritten with what is known of the
// material still standing at each moment. A lift that comes back down where it left becomes a
// direct move; a lift over material that is already gone is lowered to the gap above what is left;
// the rapid part of a descent goes on down to the gap above the material below it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/pathopt.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// A coarse height map of the material a toolpath leaves, carved in machine order.
struct MaterialGrid {
  FloatGrid heights;    // highest material left at each cell point so far (starts at the top)
  FloatGrid clearance;  // inside the area the whole toolpath sweeps: distance (mm) to outside it
  double radius = 0.05;
  double top = 0;
  double edgeHeight = 0;  // cutter surface height near its edge, what a carved cell keeps above the tip
  Tool tool;
};

// One straight cutting segment waiting to be carved, with the move it came from.
struct CarveStep {
  int32_t source = 0;
  Vec3 a, b;
};

struct LinkState {
  int32_t cursor = 0;  // how many queued steps are carved
  std::vector<CarveStep> queue;
  MaterialGrid grid;
  double walkMax = 0;  // the highest clearance height met during a walk
};

MaterialGrid buildMaterialGrid(const ToolpathData& tp, double top, double gap);
// Lowers the heights along one cutting segment.
void carveSegment(MaterialGrid& grid, Vec3 a, Vec3 b);
// Carves the queued steps from the cursor on while their source is at most index.
void carveUpTo(LinkState& state, int32_t index);
// The lowest tool-tip height at (x, y) that clears the heights within reach.
double clearanceHeightAt(const MaterialGrid& grid, double x, double y);
// Whether the tool disc centred at (x, y) lies within the swept area.
bool clearAt(const MaterialGrid& grid, double x, double y);
// Calls test at the first point and then at steps of at most `step` along every segment; false at
// the first false; true for no points.
bool walkPolyline(const Polyline& points, double step, const std::function<bool(Vec2)>& test);
// Whether the open polyline stays inside the region without crossing its edges.
bool pathInsideRegion(const Polygons& region, const Polyline& points);
// m goes straight down from (x, y, z) as a feed or plunge.
bool isPlungeFrom(const Move& m, double x, double y, double z);

// Rewrites the travel between tp's cuts. Raises OpStopped, leaving the moves as they were.
void linkMoves(ToolpathData& tp, const PathOpt& opt, double topZ);

}  // namespace mirsel
