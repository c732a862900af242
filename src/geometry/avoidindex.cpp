/*
 * Sorts the edges of a region into a uniform grid, so that point and segment tests look only at
 * edges nearby. makeRegionIndex fills two lists, edges per cell for crossings and distances and
 * edges per row for winding numbers, then settles in advance whether each cell without edges lies
 * inside. The queries only read the finished index. While it is not usable, the split, winding and
 * distance queries apply the same test to every edge instead, and the cell state is reported as
 * undecided.
 */
#include "geometry/avoidindex.h"

#include <algorithm>
#include <cmath>

#include "geometry/polyline.h"

namespace mirsel {

namespace {

constexpr int32_t kMaxCellsPerSide = 1024;

// Calls fn(cx, cy) for every cell that the segment a -> b, widened by margin on every side, may
// touch. Conservative: it may name a few cells more, never fewer.
template <typename Fn>
void forCorridorCells(const RegionIndex& g, Vec2 a, Vec2 b, double margin, Fn&& fn) {
  double ylo = std::min(a.y, b.y) - margin, yhi = std::max(a.y, b.y) + margin;
  int32_t r0 = indexCellCoord(ylo, g.originY, g.cellSize, g.rows);
  int32_t r1 = indexCellCoord(yhi, g.originY, g.cellSize, g.rows);
  if (r1 < 0 || r0 >= g.rows) return;
  r0 = std::max(r0, 0);
  r1 = std::min(r1, g.rows - 1);
  double dy = b.y - a.y;
  // A level segment keeps its full x range in every row, since the clipping below divides by dy.
  bool flat = std::fabs(dy) <= 1e-300;
  double sxlo = std::min(a.x, b.x), sxhi = std::max(a.x, b.x);
  for (int32_t r = r0; r <= r1; ++r) {
    double xlo = sxlo, xhi = sxhi;
    if (!flat) {
      // Clips the segment to the row, widened by margin, so a slanted segment names only the
      // columns it passes there. With no margin, (0,0) to (10,10) in the row from y 5 to 10 gives
      // t 0.5 to 1 and x 5 to 10.
      double band0 = g.originY + r * g.cellSize - margin;
      double band1 = g.originY + (r + 1) * g.cellSize + margin;
      double t0 = (band0 - a.y) / dy, t1 = (band1 - a.y) / dy;
      if (t0 > t1) std::swap(t0, t1);
      t0 = std::max(t0, 0.0);
      t1 = std::min(t1, 1.0);
      if (t0 > t1) continue;
      double x0 = a.x + (b.x - a.x) * t0, x1 = a.x + (b.x - a.x) * t1;
      xlo = std::min(x0, x1);
      xhi = std::max(x0, x1);
    }
    int32_t c0 = indexCellCoord(xlo - margin, g.originX, g.cellSize, g.cols);
    int32_t c1 = indexCellCoord(xhi + margin, g.originX, g.cellSize, g.cols);
    if (c1 < 0 || c0 >= g.cols) continue;
    c0 = std::max(c0, 0);
    c1 = std::min(c1, g.cols - 1);
    for (int32_t c = c0; c <= c1; ++c) fn(c, r);
  }
}

}  // namespace

// Each early return leaves usable false but the edge arrays complete, which is what the queries'
// walk over every edge relies on.
RegionIndex makeRegionIndex(const Region& region) {
  RegionIndex g;
  for (const Polyline& ring : region.polys) {
    size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
      g.starts.push_back(ring[i]);
      g.ends.push_back(ring[(i + 1) % n]);
    }
  }
  const size_t edges = g.starts.size();
  // Edge numbers are stored as int32_t in the lists, hence the upper limit.
  if (edges == 0 || edges > static_cast<size_t>(INT32_MAX)) return g;
  Bounds b;
  for (size_t k = 0; k < edges; ++k) {
    // Starts alone give the whole box, because each edge's end is the start of another edge in its
    // closed ring.
    extend(b, g.starts[k]);
    g.maxEdgeLength = std::max(g.maxEdgeLength, dist(g.starts[k], g.ends[k]));
  }
  double w = b.maxX - b.minX, h = b.maxY - b.minY;
  if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(g.maxEdgeLength)) return g;
  // The floor of 1e-3 keeps the cell size above zero even when all points coincide.
  double size = std::max({w, h, 1e-3});
  // About one edge per cell on average; a thin region gets cells no thinner than its extent allows.
  double area = std::max(w, size / kMaxCellsPerSide) * std::max(h, size / kMaxCellsPerSide);
  // A 100 by 50 region with 200 edges gets sqrt(5000 / 200) = 5 as cell size, and so 21 columns
  // and 11 rows once the pads are added.
  g.cellSize = std::max(std::sqrt(area / static_cast<double>(edges)), size / kMaxCellsPerSide);
  g.pad = 2e-4 + 1e-9 * size;
  // Two pads of room on each side keep every edge, widened by one pad, within the grid.
  g.originX = b.minX - 2 * g.pad;
  g.originY = b.minY - 2 * g.pad;
  g.cols = std::clamp(static_cast<int32_t>(std::ceil((w + 4 * g.pad) / g.cellSize)), 1, kMaxCellsPerSide);
  g.rows = std::clamp(static_cast<int32_t>(std::ceil((h + 4 * g.pad) / g.cellSize)), 1, kMaxCellsPerSide);
  // The cell size is grown when the clamp cut a side short, so that the grid still covers the box.
  g.cellSize = std::max({g.cellSize, (w + 4 * g.pad) / g.cols, (h + 4 * g.pad) / g.rows});

  // Cells: count, then fill (compressed rows).
  const size_t cells = static_cast<size_t>(g.cols) * static_cast<size_t>(g.rows);
  std::vector<int32_t> count(cells + 1, 0);
  for (size_t k = 0; k < edges; ++k)
    forCorridorCells(g, g.starts[k], g.ends[k], g.pad,
                     [&](int32_t cx, int32_t cy) { ++count[static_cast<size_t>(cy) * g.cols + cx + 1]; });
  // Turns the counts into start positions: cells with 2, 0 and 3 edges give 0, 2, 2, 5.
  for (size_t i = 0; i < cells; ++i) count[i + 1] += count[i];
  // Copied before the fill, which moves the entries of count forward as write positions. Both
  // passes must visit the same cells, or the lists would run into each other.
  g.cellStart = count;
  g.cellEdges.assign(static_cast<size_t>(g.cellStart[cells]), 0);
  for (size_t k = 0; k < edges; ++k)
    forCorridorCells(g, g.starts[k], g.ends[k], g.pad, [&](int32_t cx, int32_t cy) {
      g.cellEdges[count[static_cast<size_t>(cy) * g.cols + cx]++] = static_cast<int32_t>(k);
    });

  // Rows.
  std::vector<int32_t> rcount(static_cast<size_t>(g.rows) + 1, 0);
  auto rowRange = [&](size_t k, int32_t& r0, int32_t& r1) {
    double lo = std::min(g.starts[k].y, g.ends[k].y) - g.pad;
    double hi = std::max(g.starts[k].y, g.ends[k].y) + g.pad;
    r0 = std::max(indexCellCoord(lo, g.originY, g.cellSize, g.rows), 0);
    r1 = std::min(indexCellCoord(hi, g.originY, g.cellSize, g.rows), g.rows - 1);
  };
  for (size_t k = 0; k < edges; ++k) {
    int32_t r0, r1;
    rowRange(k, r0, r1);
    for (int32_t r = r0; r <= r1; ++r) ++rcount[r + 1];
  }
  for (int32_t r = 0; r < g.rows; ++r) rcount[r + 1] += rcount[r];
  g.rowStart = rcount;
  g.rowEdges.assign(static_cast<size_t>(g.rowStart[g.rows]), 0);
  for (size_t k = 0; k < edges; ++k) {
    int32_t r0, r1;
    rowRange(k, r0, r1);
    for (int32_t r = r0; r <= r1; ++r) g.rowEdges[rcount[r]++] = static_cast<int32_t>(k);
  }
  // Set once the row lists are complete and before the states are computed, because indexWinding
  // uses the rows only on a usable index and would otherwise walk every edge for each empty cell.
  g.usable = true;
  g.cellState.assign(cells, -1);
  for (int32_t cy = 0; cy < g.rows; ++cy)
    for (int32_t cx = 0; cx < g.cols; ++cx) {
      size_t i = static_cast<size_t>(cy) * g.cols + cx;
      // Cells with edges stay at -1. An empty one has no edge within a pad of it, so the winding
      // number cannot change across it and its centre answers for all its points.
      if (g.cellStart[i] != g.cellStart[i + 1]) continue;
      double x = g.originX + (cx + 0.5) * g.cellSize, y = g.originY + (cy + 0.5) * g.cellSize;
      g.cellState[i] = indexWinding(g, x, y) != 0 ? 1 : 0;
    }
  return g;
}

// Appends the parameters where a -> b should be cut because of edge k, unsorted. An edge met in
// several cells adds the same values again, so callers sort and skip pieces of no length.
void indexSplitAt(const RegionIndex& g, size_t k, Vec2 a, Vec2 b, double vertexSplit,
                  std::vector<double>& out) {
  const Vec2 p = g.starts[k], q = g.ends[k];
  // Boxes apart by more than the pad can neither cross nor hold a corner near the segment.
  const double m = g.pad;
  if (std::max(p.x, q.x) < std::min(a.x, b.x) - m || std::min(p.x, q.x) > std::max(a.x, b.x) + m ||
      std::max(p.y, q.y) < std::min(a.y, b.y) - m || std::min(p.y, q.y) > std::max(a.y, b.y) + m)
    return;
  SegmentCrossing c = segmentIntersection(a, b, p, q);
  if (c.found) out.push_back(c.t);
  // Off the segment's line by more than vertexSplit: not near it either.
  const Vec2 d = b - a;
  // The cross product is the distance from the line times the length of d, so comparing squares
  // needs no root or division. With d = (10, 0) and a corner 0.001 off, 1e-4 exceeds 1e-8 * 100
  // and the corner is dropped.
  const double side = cross(d, p - a);
  if (side * side > vertexSplit * vertexSplit * lengthSq(d)) return;
  // Only the edge's start is tested; its end is the start of the next edge in the ring and is
  // handled there.
  SegmentPoint sp = closestOnSegment(a, b, p);
  if (distSq(sp.point, p) <= vertexSplit * vertexSplit) out.push_back(sp.t);
}

void indexSplits(const RegionIndex& g, Vec2 a, Vec2 b, double vertexSplit, std::vector<double>& out) {
  // A crossing may lie up to 1e-9 of either segment's length beyond its ends.
  double margin = g.pad + 2e-9 * (dist(a, b) + g.maxEdgeLength);
  if (!g.usable || !std::isfinite(margin)) {
    for (size_t k = 0; k < g.starts.size(); ++k) indexSplitAt(g, k, a, b, vertexSplit, out);
    return;
  }
  forCorridorCells(g, a, b, margin, [&](int32_t cx, int32_t cy) {
    size_t i = static_cast<size_t>(cy) * g.cols + cx;
    for (int32_t j = g.cellStart[i]; j < g.cellStart[i + 1]; ++j)
      indexSplitAt(g, static_cast<size_t>(g.cellEdges[j]), a, b, vertexSplit, out);
  });
}

int32_t indexWinding(const RegionIndex& g, double x, double y) {
  // The same half-open rule and arithmetic as the winding number of a ring, summed over the
  // edges that can meet the horizontal line through y.
  auto contribution = [&](size_t k) {
    Vec2 a = g.starts[k], b = g.ends[k];
    double side = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
    // Counts edges to the right of the point: for (4,0) to (4,4) and the point (1,2), side is 12
    // and the result 1. Including only the lower end counts a corner shared by two rising edges
    // once, and level edges never count.
    if (a.y <= y && y < b.y && side > 0) return 1;
    if (b.y <= y && y < a.y && side < 0) return -1;
    return 0;
  };
  int32_t w = 0;
  if (!g.usable) {
    for (size_t k = 0; k < g.starts.size(); ++k) w += contribution(k);
    return w;
  }
  int32_t r = indexCellCoord(y, g.originY, g.cellSize, g.rows);
  // No edge reaches a row outside the grid, so the sum there is 0.
  if (r < 0 || r >= g.rows) return 0;
  for (int32_t j = g.rowStart[r]; j < g.rowStart[r + 1]; ++j)
    w += contribution(static_cast<size_t>(g.rowEdges[j]));
  return w;
}

// Returns 1 for inside, 0 for outside and -1 when the cell cannot tell, in which case the caller
// has to run the full winding and edge tests.
int32_t indexCellState(const RegionIndex& g, double x, double y) {
  if (!g.usable) return -1;
  int32_t cx = indexCellCoord(x, g.originX, g.cellSize, g.cols);
  int32_t cy = indexCellCoord(y, g.originY, g.cellSize, g.rows);
  if (cx < 0 || cy < 0 || cx >= g.cols || cy >= g.rows) return -1;
  return g.cellState[static_cast<size_t>(cy) * g.cols + cx];
}

bool indexEdgeWithin(const RegionIndex& g, double x, double y, double distance) {
  Vec2 p{x, y};
  if (!g.usable) {
    for (size_t k = 0; k < g.starts.size(); ++k)
      if (distToSegment(g.starts[k], g.ends[k], p) <= distance) return true;
    return false;
  }
  // Any edge within distance is listed in some cell of this square. An edge may be tested more
  // than once, which does not alter the answer.
  double m = distance + g.pad;
  int32_t c0 = std::max(indexCellCoord(x - m, g.originX, g.cellSize, g.cols), 0);
  int32_t c1 = std::min(indexCellCoord(x + m, g.originX, g.cellSize, g.cols), g.cols - 1);
  int32_t r0 = std::max(indexCellCoord(y - m, g.originY, g.cellSize, g.rows), 0);
  int32_t r1 = std::min(indexCellCoord(y + m, g.originY, g.cellSize, g.rows), g.rows - 1);
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t c = c0; c <= c1; ++c) {
      size_t i = static_cast<size_t>(r) * g.cols + c;
      for (int32_t j = g.cellStart[i]; j < g.cellStart[i + 1]; ++j) {
        size_t k = static_cast<size_t>(g.cellEdges[j]);
        if (distToSegment(g.starts[k], g.ends[k], p) <= distance) return true;
      }
    }
  return false;
}

}  // namespace mirsel
