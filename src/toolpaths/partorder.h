// Part order: a toolpath cut level by level (every shape at one depth, then every shape at the
// next) is cut at its retracts into pieces; pieces whose cuts touch, overlap or nest belong to one
// part, and the pieces are put in an order that finishes each part before travelling to the next,
// always to the nearest piece that may come next. Touching pieces keep the order they were given.
// The new order is kept only when it shortens the travel.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// A run of moves from the first one that goes below safe height to its retract.
struct Piece {
  int32_t first = 0;  // first move below safe height
  int32_t last = 0;   // the retract: first move after `first` that ends at or above safe height
  Vec2 entry;         // where the tool stands before `first` (at or above safe height)
  double entryZ = 0;
  Vec2 exit;  // XY end of the retract
  Bounds bounds;
  Polyline outline;  // XY points of the cutting moves, straightened at 0.05 mm
};

// Union-find of piece numbers; the root of a set is always its smallest number.
struct PartSets {
  std::vector<int32_t> parent;
};

int32_t partRoot(const PartSets& sets, int32_t i);
void joinParts(PartSets& sets, int32_t i, int32_t j);

// XY travel from start to the first piece's entry and from each exit to the next entry.
double routeLength(const std::vector<Piece>& pieces, const std::vector<int32_t>& order, Vec2 start);

// Whether p lies farther than d (with a hair of slack) outside the box of a and b.
bool boxFarther(Vec2 p, Vec2 a, Vec2 b, double d);

// Reorders tp's moves part by part, or leaves them exactly as they are. Raises OpStopped.
void orderParts(ToolpathData& tp);

}  // namespace mirsel
