// The bucket index over the edges of an avoid region. It answers the crossing, winding and
// edge-distance questions of the region's tests with the same arithmetic as a walk over every
// edge, visiting only the edges near the point or segment asked about.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/avoid.h"

namespace mirsel {

struct RegionIndex {
  // Edge k runs from starts[k] to ends[k]; every ring's closing edge included, in ring order.
  std::vector<Vec2> starts;
  std::vector<Vec2> ends;
  // False when the region has no edge or a coordinate that is not finite: then every query walks
  // all edges.
  bool usable = false;
  double originX = 0;
  double originY = 0;
  double cellSize = 1;
  int32_t cols = 0;
  int32_t rows = 0;
  double pad = 0;  // how far beyond its own box an edge was entered into cells
  double maxEdgeLength = 0;
  // Cell (cx, cy) lists cellEdges[cellStart[i] .. cellStart[i + 1]) with i = cy * cols + cx: the
  // edges whose padded box meets it.
  std::vector<int32_t> cellStart;
  std::vector<int32_t> cellEdges;
  // Row cy lists rowEdges[rowStart[cy] .. rowStart[cy + 1]): the edges whose padded y range meets
  // the row, each once.
  std::vector<int32_t> rowStart;
  std::vector<int32_t> rowEdges;
};

RegionIndex makeRegionIndex(const Region& region);

// Appends the parameter of every crossing of a -> b with an edge near it; an edge may be reported
// more than once (equal parameters make empty pieces, which classification skips).
void indexCrossings(const RegionIndex& index, Vec2 a, Vec2 b, std::vector<double>& out);
// The non-zero winding number of the region's rings about (x, y).
int32_t indexWinding(const RegionIndex& index, double x, double y);
// Whether some edge lies within distance of (x, y) (distance small against the cell size).
bool indexEdgeWithin(const RegionIndex& index, double x, double y, double distance);

}  // namespace mirsel
