// Nearest-edge queries over the edges of a set of rings through a uniform grid of buckets, and the
// picking queries on a single path: its nearest point and whether its outline touches a box.
// A grid is built once and then only read; queries may run on any thread meanwhile.
#pragma once

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

struct SegmentGrid {
  double cellSize = 1e-6;
  double originX = 0;
  double originY = 0;
  int32_t cols = 0;
  int32_t rows = 0;
  // cols * rows buckets row by row, cell (cx, cy) at cy * cols + cx; each lists the edges whose
  // bounding box overlaps the cell, in the order they were added.
  std::vector<std::vector<int32_t>> cells;
  // Edge k runs from starts[k] to ends[k].
  std::vector<Vec2> starts;
  std::vector<Vec2> ends;
};

struct SegmentHit {
  double dist = std::numeric_limits<double>::infinity();
  int32_t index = -1;  // -1 when no edge was found
};

struct PathHit {
  Vec2 point;
  double dist = std::numeric_limits<double>::infinity();  // infinite when the path has no segment
  int32_t segment = 0;
  double t = 0;  // 0 at the segment's start, 1 at its end
};

// A grid over every edge of every ring, closing edges included, with cells about as large as the
// radius most queries will use but never smaller than 1/256 of the rings' extent.
SegmentGrid newSegmentGrid(const Polygons& polys, double radius);

// The distance from (x, y) to the nearest edge when it is less than radius, else +infinity.
double nearestDistance(const SegmentGrid& grid, double x, double y, double radius);
// Whether nearestDistance(grid, x, y, hi) lies within [lo, hi], found with fewer edges measured.
bool nearestDistanceWithin(const SegmentGrid& grid, double x, double y, double lo, double hi);
// The nearest edge nearer than radius; among equal distances the one met first (lower row, then
// lower column, then added first).
SegmentHit nearestSegmentWithin(const SegmentGrid& grid, double x, double y, double radius);
// The nearest edge at any distance, searching with a doubling radius up to about twice the grid's
// extent; (+infinity, -1) beyond that or on a grid without edges.
SegmentHit nearestSegment(const SegmentGrid& grid, double x, double y);
// The start and end point of an edge; an index outside the edges raises IndexError.
std::pair<Vec2, Vec2> segmentAt(const SegmentGrid& grid, int32_t index);

// The point of the path nearest (x, y); Bezier segments are measured on their flattening at tol,
// with t counted in pieces of that flattening.
PathHit closestOnPath(const Path& path, double x, double y, double tol);
// Whether any point of segment p0 p1 lies in the closed box.
bool segmentTouchesBox(Vec2 p0, Vec2 p1, const Bounds& box);
// Whether the outline of the path (flattened at tol) touches the closed box. A box inside a closed
// shape that misses its outline does not touch it.
bool pathTouchesBox(const Path& path, const Bounds& box, double tol);
// The rubber band's test: a path whose bounds lie inside the rectangle touches it at once; else its
// outline, flattened at tol, must meet the rectangle.
bool pathTouchesRect(const Path& path, const Bounds& rect, double tol);

}  // namespace mirsel
