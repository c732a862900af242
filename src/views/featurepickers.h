// The single features of the selected vectors that two forms let the user click in the 2D view:
// the corners whose rounding the Moulding form sets one by one, and the crossings of the Rope form's
// curves where the user chooses the pass on top. The lists here are the ones the views draw; the
// rope's crossings are worked out once per change of what they depend on, not once per frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "relief/rope.h"

namespace mirsel {

struct AppContext;

struct PathCorner {
  Vec2 point;
  bool inside = false;
  Vec2 inDir, outDir;  // unit directions arriving at and leaving the corner
};

// The corners of every path of the selected vectors in order, by the Moulding's own corner rule.
std::vector<PathCorner> selectedPathCorners(AppContext& app);
// The index of the corner nearest (x, y) within radius (mm), the later one of equals; -1 none.
int32_t nearestCorner(AppContext& app, double x, double y, double radius);

// The object's first path; empty when the object or its paths are missing.
Path objectFirstPath(AppContext& app, int32_t id);
// The first paths of the rope's curves that have more than one vertex.
std::vector<Path> ropeCurvePaths(AppContext& app);
// The text that changes exactly when the rope's crossings may change: the crossing mode, the
// picks, the settings that shape the curves, and every vertex of the curves.
std::string ropeCrossingsKey(const std::vector<Path>& curves, const RopeParams& params);
// The rope's crossings, worked out again only when their key changed.
std::vector<RopeCrossing> ropeCrossingList(AppContext& app);
// The index of the crossing nearest (x, y) within radius (mm), the later one of equals; -1 none.
int32_t nearestRopeCrossing(AppContext& app, double x, double y, double radius);

// A click with Pick Crossings on: swaps the pass on top at the nearest crossing within tolerance.
bool pickRopeCrossing(AppContext& app, double x, double y, double tolerance);
// A click with Pick Corners on: turns the nearest corner within tolerance from sharp to round or
// back.
bool pickMouldingCorner(AppContext& app, double x, double y, double tolerance);

}  // namespace mirsel
