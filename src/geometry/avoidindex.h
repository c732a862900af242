// The bucket index over the edges of an avoid region. It answers the crossing, winding and
// edge-distance questions of the region's tests with the same arithmetic as a walk over every
// edge, visiting only the edges near the point or segment asked about.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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
  // Per cell: -1 when some edge is listed in it; else 1 when the cell lies inside the region, 0
  // when outside. A cell without edges is more than pad from every edge, and pad is more than
  // the band of the inside test, so its every point answers that test alike.
  std::vector<int8_t> cellState;
};

RegionIndex makeRegionIndex(const Region& region);

// floor((v - origin) / cell) clamped into [-1, limit] before it becomes an integer, so that huge
// or infinite values never overflow the conversion.
inline int32_t indexCellCoord(double v, double origin, double cell, int32_t limit) {
  double c = std::floor((v - origin) / cell);
  if (!(c >= -1)) return -1;
  if (c > limit) return limit;
  return static_cast<int32_t>(c);
}

// Calls visit(cx, cy, reach) for the cells that the segment a -> b, widened by margin, may touch,
// in the order the segment passes them (rows in its y direction, cells of a row in its x
// direction), until visit returns false. reach is the parameter up to which the segment has run
// through the cells visited so far: every point of it with a smaller parameter lies in one of
// them. Conservative: it may name a few cells more, never fewer.
template <typename Visit>
void forCorridorCellsInOrder(const RegionIndex& g, Vec2 a, Vec2 b, double margin, Visit&& visit) {
  const double dy = b.y - a.y, dx = b.x - a.x;
  const double ylo = std::min(a.y, b.y) - margin, yhi = std::max(a.y, b.y) + margin;
  int32_t r0 = indexCellCoord(ylo, g.originY, g.cellSize, g.rows);
  int32_t r1 = indexCellCoord(yhi, g.originY, g.cellSize, g.rows);
  if (r1 < 0 || r0 >= g.rows) return;
  r0 = std::max(r0, 0);
  r1 = std::min(r1, g.rows - 1);
  const bool flat = std::fabs(dy) <= 1e-300;
  const bool up = dy >= 0, right = dx >= 0;
  const double sxlo = std::min(a.x, b.x), sxhi = std::max(a.x, b.x);
  const double inf = std::numeric_limits<double>::infinity();
  for (int32_t k = 0; k <= r1 - r0; ++k) {
    const int32_t r = up ? r0 + k : r1 - k;
    const double y0 = g.originY + r * g.cellSize, y1 = g.originY + (r + 1) * g.cellSize;
    double xlo = sxlo, xhi = sxhi;
    if (!flat) {
      double t0 = (y0 - margin - a.y) / dy, t1 = (y1 + margin - a.y) / dy;
      if (t0 > t1) std::swap(t0, t1);
      t0 = std::max(t0, 0.0);
      t1 = std::min(t1, 1.0);
      if (t0 > t1) continue;
      double x0 = a.x + dx * t0, x1 = a.x + dx * t1;
      xlo = std::min(x0, x1);
      xhi = std::max(x0, x1);
    }
    // The segment has left the row once y passes its far edge.
    const double rowReach = flat ? inf : ((up ? y1 : y0) - a.y) / dy;
    int32_t c0 = indexCellCoord(xlo - margin, g.originX, g.cellSize, g.cols);
    int32_t c1 = indexCellCoord(xhi + margin, g.originX, g.cellSize, g.cols);
    if (c1 < 0 || c0 >= g.cols) continue;
    c0 = std::max(c0, 0);
    c1 = std::min(c1, g.cols - 1);
    for (int32_t j = 0; j <= c1 - c0; ++j) {
      const int32_t c = right ? c0 + j : c1 - j;
      double cellReach = inf;
      if (std::fabs(dx) > 1e-300) {
        double xEdge = g.originX + (right ? c + 1 : c) * g.cellSize;
        cellReach = (xEdge - a.x) / dx;
      }
      if (!visit(c, r, std::min(rowReach, cellReach))) return;
    }
  }
}

// Appends the parameter of every crossing of a -> b with an edge, and of the point of a -> b
// nearest each ring corner that lies within vertexSplit of it; an edge may be reported more than
// once (equal parameters make empty pieces, which classification skips).
void indexSplits(const RegionIndex& index, Vec2 a, Vec2 b, double vertexSplit, std::vector<double>& out);
// The same for edge k alone (its start being its ring's corner).
void indexSplitAt(const RegionIndex& index, size_t k, Vec2 a, Vec2 b, double vertexSplit,
                  std::vector<double>& out);
// The non-zero winding number of the region's rings about (x, y).
int32_t indexWinding(const RegionIndex& index, double x, double y);
// The state of the cell holding (x, y): 1 inside, 0 outside, -1 when it holds edges or lies off
// the grid (then the full tests decide).
int32_t indexCellState(const RegionIndex& index, double x, double y);
// Whether some edge lies within distance of (x, y) (distance small against the cell size).
bool indexEdgeWithin(const RegionIndex& index, double x, double y, double distance);

}  // namespace mirsel
