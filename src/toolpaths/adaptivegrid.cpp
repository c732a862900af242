/*
 * Turns a region into a raster and keeps it current while a tool disc is cut out of it.
 * buildAdaptiveGrid comes first: it marks where the centre may stand, what material lies in reach
 * and how many target cells surround each cell. cutDisc then lowers the material bytes and,
 * through removeTargetCell, those counts, so the free and frontier tests follow each cut at once.
 * The searches share one stamp and its scratch arrays, so a new search makes the marks of the one
 * before it stale.
 */
#include "toolpaths/adaptivegrid.h"

#include <algorithm>
#include <cmath>

#include "geometry/grid.h"
#include "geometry/polyline.h"

namespace mirsel {

namespace {

constexpr int kNeighbours[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// Rows or columns from max(0, ceil(a)) to min(count - 1, floor(b)); empty when hi < lo or NaN.
bool span(double a, double b, int32_t count, int32_t& lo, int32_t& hi) {
  // Clamping happens in double before the casts, so a huge value cannot overflow int32_t. NaN
  // passes through max and min here, and the negated comparison rejects it along with an empty
  // span.
  double l = std::max(std::ceil(a), 0.0);
  double h = std::min(std::floor(b), static_cast<double>(count - 1));
  if (!(l <= h)) return false;
  lo = static_cast<int32_t>(l);
  hi = static_cast<int32_t>(h);
  return true;
}

// The cells of the tool's disc at (x, y): inner cells whole, ring cells with their coverage.
template <typename Inner, typename Ring>
void forDisc(const AdaptiveGrid& g, double x, double y, Inner inner, Ring ring) {
  const double xc = (x - g.origin.x) / g.cellSize;
  const double yc = (y - g.origin.y) / g.cellSize;
  // Coverage falls from 1 to 0 across one cell centred on the rim. With radiusCells 12, a cell
  // 11.5 away is fully covered, one 12 away half and one 12.5 away not at all.
  const double rOut = g.radiusCells + 0.5;
  const double rIn = std::max(g.radiusCells - 0.5, 0.0);
  int32_t j0, j1;
  if (!span(yc - rOut, yc + rOut, g.rows, j0, j1)) return;
  for (int32_t j = j0; j <= j1; ++j) {
    const double dy = j - yc;
    const double D = rOut * rOut - dy * dy;
    if (D <= 0) continue;
    const double sd = std::sqrt(D);
    int32_t o0, o1;
    if (!span(xc - sd, xc + sd, g.cols, o0, o1)) continue;
    const double I = rIn * rIn - dy * dy;
    int32_t i0 = 1, i1 = 0;  // empty inner span
    if (I > 0) {
      const double si = std::sqrt(I);
      double l = std::max(static_cast<double>(o0), std::ceil(xc - si));
      double h = std::min(static_cast<double>(o1), std::floor(xc + si));
      if (l <= h) {
        i0 = static_cast<int32_t>(l);
        i1 = static_cast<int32_t>(h);
      }
    }
    for (int32_t c = o0; c <= o1; ++c) {
      if (c >= i0 && c <= i1) {
        inner(c, j);
      } else {
        const double dx = c - xc;
        double cov = rOut - std::sqrt(dx * dx + dy * dy);
        cov = cov < 0 ? 0 : (cov > 1 ? 1 : cov);
        ring(c, j, cov);
      }
    }
  }
}

bool inGrid(const AdaptiveGrid& g, int64_t c, int64_t r) {
  return c >= 0 && c < g.cols && r >= 0 && r < g.rows;
}

// The cell whose column and row are the nearest integers to (x, y) in cell units; false off the grid.
bool nearestCell(const AdaptiveGrid& g, double x, double y, int32_t& c, int32_t& r) {
  double fc = std::round((x - g.origin.x) / g.cellSize);
  double fr = std::round((y - g.origin.y) / g.cellSize);
  if (!(fc >= 0 && fc < g.cols && fr >= 0 && fr < g.rows)) return false;
  c = static_cast<int32_t>(fc);
  r = static_cast<int32_t>(fr);
  return true;
}

}  // namespace

Vec2 cellPoint(const AdaptiveGrid& grid, int32_t index) {
  int32_t c = index % grid.cols, r = index / grid.cols;
  return {grid.origin.x + grid.cellSize * c, grid.origin.y + grid.cellSize * r};
}

AdaptiveGrid buildAdaptiveGrid(const Polygons& region, const AdaptiveParams& params) {
  AdaptiveGrid g;
  const Bounds b = polygonsBounds(region);
  const double R = params.toolRadius;
  if (isEmpty(b) || !(R > 1e-6) || !(params.stepover > 1e-6)) return g;
  const double W = b.maxX - b.minX, H = b.maxY - b.minY;
  // Sizes beyond the float range cannot be gridded; they plan nothing.
  if (!std::isfinite(W) || !std::isfinite(H) || !std::isfinite(R) || !std::isfinite(params.stepover))
    return g;

  // The tool radius spans 12 to 24 cells, finer for a small stepover: R 6 and stepover 1.2 give
  // max(min(0.5, 0.3), 0.25) = 0.3, or 20 cells. The loop below then coarsens the cells by a tenth
  // at a time until the grid fits maxCells, so a big region can end with fewer.
  double cs = std::max(std::min(R / 12, params.stepover / 4), R / 24);
  const double maxCells = params.maxCells > 0 ? params.maxCells : 4000000.0;
  while (((W + 2 * R) / cs + 9) * ((H + 2 * R) / cs + 9) > maxCells) cs *= 1.1;
  // A centre anywhere in the region keeps its whole disc, soft rim included, on the grid.
  const double margin = 4 * cs + R;
  g.origin = {b.minX - margin, b.minY - margin};
  g.cols = static_cast<int32_t>(std::ceil((W + 2 * margin) / cs)) + 1;
  g.rows = static_cast<int32_t>(std::ceil((H + 2 * margin) / cs)) + 1;
  g.cellSize = cs;
  g.radiusCells = R / cs;
  const size_t n = static_cast<size_t>(g.cols) * static_cast<size_t>(g.rows);

  ByteGrid inside = newByteGrid(g.cols, g.rows, g.origin.x, g.origin.y, cs);
  fillPolygons(region, inside, 1, false);
  g.edgeDistance = distanceField(inside, 1).cells;

  // Reach asks for a little more than one cell of distance to the region's edge. No tool radius is
  // subtracted, so the region is taken as the area for the tool centre, not for the wall being
  // cut.
  g.reachThreshold = static_cast<float>(cs + 0.02);
  g.reach.assign(n, 0);
  ByteGrid outOfReach = newByteGrid(g.cols, g.rows, g.origin.x, g.origin.y, cs);
  for (size_t i = 0; i < n; ++i) {
    g.reach[i] = g.edgeDistance[i] >= g.reachThreshold;
    g.anyReach = g.anyReach || g.reach[i];
    outOfReach.cells[i] = !g.reach[i];
  }

  g.cuttable.assign(n, 0);
  ByteGrid empty = newByteGrid(g.cols, g.rows, g.origin.x, g.origin.y, cs);
  if (!params.emptyRegions.empty()) fillPolygons(params.emptyRegions, empty, 1, false);
  const Bounds& mb = params.materialBounds;
  const bool useBounds = mb.maxX > mb.minX && mb.maxY > mb.minY;
  for (int32_t r = 0; r < g.rows; ++r) {
    for (int32_t c = 0; c < g.cols; ++c) {
      size_t i = static_cast<size_t>(r) * static_cast<size_t>(g.cols) + static_cast<size_t>(c);
      if (empty.cells[i]) continue;
      double x = g.origin.x + cs * c, y = g.origin.y + cs * r;
      if (useBounds && (x < mb.minX || x > mb.maxX || y < mb.minY || y > mb.maxY)) continue;
      if (params.hasMaterial && !params.hasMaterial(x, y)) continue;
      g.cuttable[i] = 1;
    }
  }
  // With nowhere to stand, material, target and density stay empty, which cutDisc and the point
  // searches take as nothing to do. cuttable is already filled, so materialNear still answers.
  if (!g.anyReach) return g;

  const std::vector<float> reachDist = distanceField(outOfReach, 1).cells;
  g.material.assign(n, 0);
  g.target.assign(n, 0);
  // The outermost fifth of a stepover counts as material but not as target: with R 6 and stepover
  // 1.2, cells up to 6 from a reachable cell load the tool, but only those up to 5.76 have to be
  // cleared. The fringe therefore cannot keep a cell from becoming free.
  const double targetReach = R - 0.2 * params.stepover;
  for (size_t i = 0; i < n; ++i) {
    if (!g.cuttable[i] || !(reachDist[i] <= R)) continue;
    g.material[i] = 255;
    if (reachDist[i] <= targetReach) {
      g.target[i] = 1;
      ++g.targetLeft;
    }
  }

  // Counting over a smaller disc than the cut lets the cell nearest a cut centre drop to zero.
  // That cell lies at most 0.71 cells from the centre; with radiusCells 12 the counting disc is
  // 10, and 10.71 stays inside the 11.5 that cutDisc empties whole.
  g.discRadius = std::max(1, static_cast<int32_t>(std::floor(g.radiusCells - 1.25)));
  const int32_t dr = g.discRadius;
  g.discHalfWidths.resize(static_cast<size_t>(2 * dr + 1));
  // Half the width of each disc row: for radius 10, row 6 gives sqrt(64) = 8. The 1e-9 keeps a
  // root that lands just under a whole number from losing a cell.
  for (int32_t m = -dr; m <= dr; ++m)
    g.discHalfWidths[static_cast<size_t>(m + dr)] =
        static_cast<int32_t>(std::floor(std::sqrt(static_cast<double>(dr * dr - m * m)) + 1e-9));

  {
    // Running sums of target along each row, one entry longer than the row, so a count takes one
    // subtraction per disc row instead of a visit to each disc cell.
    const size_t stride = static_cast<size_t>(g.cols) + 1;
    std::vector<int32_t> P(stride * static_cast<size_t>(g.rows), 0);
    for (int32_t r = 0; r < g.rows; ++r)
      for (int32_t c = 0; c < g.cols; ++c)
        P[r * stride + c + 1] = P[r * stride + c] + g.target[static_cast<size_t>(r) * g.cols + c];
    g.density.assign(n, 0);
    for (int32_t y = 0; y < g.rows; ++y) {
      for (int32_t x = 0; x < g.cols; ++x) {
        int32_t sum = 0;
        for (int32_t m = -dr; m <= dr; ++m) {
          int32_t yy = y + m;
          if (yy < 0 || yy >= g.rows) continue;
          size_t row = static_cast<size_t>(yy) * stride;
          int32_t hw = g.discHalfWidths[static_cast<size_t>(m + dr)];
          int32_t hi = std::min(g.cols, x + hw + 1), lo = std::max(0, x - hw);
          sum += P[row + static_cast<size_t>(hi)] - P[row + static_cast<size_t>(lo)];
        }
        // The cell size limits the disc to a radius of 22 cells, about 1,500 cells in all, so the
        // count fits 16 bits.
        g.density[static_cast<size_t>(y) * g.cols + x] = static_cast<uint16_t>(sum);
      }
    }
  }

  g.done.assign(n, 0);
  g.visitStamp.assign(n, 0);
  g.parent.assign(n, -1);
  g.cost.assign(n, 0.0f);
  g.stamp = 0;
  return g;
}

// The disc is symmetric, so the cells that count this one are those in the same disc around it,
// and each loses one. The target flag stays set, so a second call for the same cell would subtract
// it twice and could wrap the unsigned densities; cutDisc calls just once, when the material byte
// drops below 128.
void removeTargetCell(AdaptiveGrid& grid, int32_t column, int32_t row) {
  size_t i = static_cast<size_t>(row) * static_cast<size_t>(grid.cols) + static_cast<size_t>(column);
  if (!grid.target[i]) return;
  --grid.targetLeft;
  const int32_t dr = grid.discRadius;
  for (int32_t m = -dr; m <= dr; ++m) {
    int32_t r = row + m;
    if (r < 0 || r >= grid.rows) continue;
    int32_t hw = grid.discHalfWidths[static_cast<size_t>(m + dr)];
    int32_t c0 = std::max(0, column - hw), c1 = std::min(grid.cols - 1, column + hw);
    uint16_t* d = &grid.density[static_cast<size_t>(r) * static_cast<size_t>(grid.cols)];
    for (int32_t c = c0; c <= c1; ++c) --d[c];
  }
}

void cutDisc(AdaptiveGrid& grid, double x, double y) {
  if (grid.material.empty()) return;
  forDisc(
      grid, x, y,
      [&](int32_t c, int32_t j) {
        uint8_t& m =
            grid.material[static_cast<size_t>(j) * static_cast<size_t>(grid.cols) + static_cast<size_t>(c)];
        if (m == 0) return;
        uint8_t was = m;
        m = 0;
        if (was >= 128) removeTargetCell(grid, c, j);
      },
      [&](int32_t c, int32_t j, double cov) {
        uint8_t& m =
            grid.material[static_cast<size_t>(j) * static_cast<size_t>(grid.cols) + static_cast<size_t>(c)];
        if (m == 0) return;
        // The byte keeps the lowest value left by a disc, so overlapping rims do not add up.
        // Coverage 0.25 leaves 191 and the cell still counts; 0.5 leaves 127, which is below 128
        // and counts as cleared.
        int32_t nv = static_cast<int32_t>((1 - cov) * 255);
        if (nv < m) {
          uint8_t was = m;
          m = static_cast<uint8_t>(nv);
          if (was >= 128 && nv < 128) removeTargetCell(grid, c, j);
        }
      });
}

// Uses the same coverage as cutDisc but changes nothing, so places can be tried before the tool
// goes there. Material outside the target counts too.
double engagementAt(const AdaptiveGrid& grid, double x, double y) {
  if (grid.material.empty()) return 0;
  double inner = 0, ring = 0;
  forDisc(
      grid, x, y,
      [&](int32_t c, int32_t j) {
        inner +=
            grid.material[static_cast<size_t>(j) * static_cast<size_t>(grid.cols) + static_cast<size_t>(c)];
      },
      [&](int32_t c, int32_t j, double cov) {
        ring +=
            grid.material[static_cast<size_t>(j) * static_cast<size_t>(grid.cols) + static_cast<size_t>(c)] *
            cov;
      });
  return (inner + ring) / 255;
}

bool centreAllowed(const AdaptiveGrid& grid, double x, double y) {
  const double fx = (x - grid.origin.x) / grid.cellSize;
  const double fy = (y - grid.origin.y) / grid.cellSize;
  const double fi = std::floor(fx), fj = std::floor(fy);
  // The last column and row are excluded because the interpolation reads the next cell both ways.
  if (!(fi >= 0 && fi < grid.cols - 1 && fj >= 0 && fj < grid.rows - 1)) return false;
  const int32_t i = static_cast<int32_t>(fi), j = static_cast<int32_t>(fj);
  const float tx = static_cast<float>(fx - i), ty = static_cast<float>(fy - j);
  const size_t a = static_cast<size_t>(j) * static_cast<size_t>(grid.cols) + static_cast<size_t>(i);
  const size_t b = a + static_cast<size_t>(grid.cols);
  const float* e = grid.edgeDistance.data();
  float v = (e[a] * (1.0f - tx) + e[a + 1] * tx) * (1.0f - ty) + (e[b] * (1.0f - tx) + e[b + 1] * tx) * ty;
  return v >= grid.reachThreshold;
}

// Reads density without a check, so the grid must have been built with some reach and the index
// must lie on it.
bool isFreeCell(const AdaptiveGrid& grid, int32_t index) {
  size_t i = static_cast<size_t>(index);
  return grid.reach[i] && grid.density[i] == 0;
}

bool isFrontier(const AdaptiveGrid& grid, int32_t index) {
  if (!isFreeCell(grid, index) || grid.done[static_cast<size_t>(index)]) return false;
  int32_t c = index % grid.cols, r = index / grid.cols;
  for (const auto& d : kNeighbours) {
    int32_t nc = c + d[0], nr = r + d[1];
    if (!inGrid(grid, nc, nr)) continue;
    size_t k = static_cast<size_t>(nr) * static_cast<size_t>(grid.cols) + static_cast<size_t>(nc);
    if (grid.reach[k] && grid.density[k] != 0) return true;
  }
  return false;
}

namespace {

// Cell k becomes best when there is none yet or its sample point lies nearer (x, y); bestD is the
// squared distance of best.
void keepNearer(const AdaptiveGrid& grid, int32_t k, double x, double y, int32_t& best, double& bestD) {
  const Vec2 p = cellPoint(grid, k);
  const double d = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
  if (best < 0 || d < bestD) {
    best = k;
    bestD = d;
  }
}

}  // namespace

int32_t freeCellNear(const AdaptiveGrid& grid, double x, double y) {
  if (grid.density.empty()) return -1;
  int32_t c, r;
  if (!nearestCell(grid, x, y, c, r)) return -1;
  int32_t here = r * grid.cols + c;
  if (isFreeCell(grid, here)) return here;
  int32_t best = -1;
  double bestD = 0;
  for (int32_t dy = -3; dy <= 3; ++dy) {
    for (int32_t dx = -3; dx <= 3; ++dx) {
      int32_t nc = c + dx, nr = r + dy;
      if (!inGrid(grid, nc, nr)) continue;
      int32_t k = nr * grid.cols + nc;
      if (!isFreeCell(grid, k)) continue;
      keepNearer(grid, k, x, y, best, bestD);
    }
  }
  return best;
}

// Scans the whole grid and measures straight across, so the cell found may be cut off from (x, y)
// by material. frontierFrom looks along free cells instead.
int32_t nearestFrontier(const AdaptiveGrid& grid, double x, double y) {
  if (grid.density.empty()) return -1;
  int32_t best = -1;
  double bestD = 0;
  const int32_t n = grid.cols * grid.rows;
  for (int32_t k = 0; k < n; ++k) {
    if (!isFrontier(grid, k)) continue;
    keepNearer(grid, k, x, y, best, bestD);
  }
  return best;
}

// The start itself is not tested for being free. Diagonal steps count the same as straight ones,
// so the result is the fewest steps away, not always the shortest distance.
int32_t frontierFrom(AdaptiveGrid& grid, int32_t index) {
  if (index < 0) return -1;
  const int32_t st = ++grid.stamp;
  std::vector<int32_t>& q = grid.queue;
  q.clear();
  grid.visitStamp[static_cast<size_t>(index)] = st;
  q.push_back(index);
  for (size_t head = 0; head < q.size(); ++head) {
    int32_t cell = q[head];
    if (isFrontier(grid, cell)) return cell;
    int32_t c = cell % grid.cols, r = cell / grid.cols;
    for (const auto& d : kNeighbours) {
      int32_t nc = c + d[0], nr = r + d[1];
      if (!inGrid(grid, nc, nr)) continue;
      int32_t k = nr * grid.cols + nc;
      if (grid.visitStamp[static_cast<size_t>(k)] == st || !isFreeCell(grid, k)) continue;
      grid.visitStamp[static_cast<size_t>(k)] = st;
      q.push_back(k);
    }
  }
  return -1;
}

std::vector<int32_t> traceFrontier(AdaptiveGrid& grid, int32_t index) {
  const int32_t st = ++grid.stamp;
  std::vector<int32_t> list{index};
  grid.parent[static_cast<size_t>(index)] = -1;
  grid.visitStamp[static_cast<size_t>(index)] = st;
  // The list serves as its own queue. Its size is checked before a cell is expanded, so the result
  // can pass 199,999 by at most eight cells.
  for (size_t k = 0; k < list.size() && list.size() <= 199999; ++k) {
    int32_t cell = list[k];
    int32_t c = cell % grid.cols, r = cell / grid.cols;
    for (const auto& d : kNeighbours) {
      int32_t nc = c + d[0], nr = r + d[1];
      if (!inGrid(grid, nc, nr)) continue;
      int32_t n = nr * grid.cols + nc;
      if (grid.visitStamp[static_cast<size_t>(n)] == st || !isFrontier(grid, n)) continue;
      grid.visitStamp[static_cast<size_t>(n)] = st;
      grid.parent[static_cast<size_t>(n)] = cell;
      list.push_back(n);
    }
  }
  return list;
}

Vec2 densityGradient(const AdaptiveGrid& grid, int32_t index) {
  int32_t c = index % grid.cols, r = index / grid.cols;
  double gx = 0, gy = 0;
  for (int32_t dy = -3; dy <= 3; ++dy) {
    for (int32_t dx = -3; dx <= 3; ++dx) {
      if (dx == 0 && dy == 0) continue;
      int32_t nc = c + dx, nr = r + dy;
      if (!inGrid(grid, nc, nr)) continue;
      // Dividing by the length turns the offset into a unit vector, so a neighbour pulls by its
      // count alone: one at (3, 0) with density 12 gives w 4 and adds 12 to gx.
      double w =
          grid.density[static_cast<size_t>(nr) * static_cast<size_t>(grid.cols) + static_cast<size_t>(nc)] /
          std::sqrt(static_cast<double>(dx * dx + dy * dy));
      gx += w * dx;
      gy += w * dy;
    }
  }
  double len = std::sqrt(gx * gx + gy * gy);
  if (len > 1e-9) return {gx / len, gy / len};
  return {0, 0};
}

// Turns the gradient a quarter: with material towards (1, 0), climb gives (0, 1), which leaves it
// on the right. A zero gradient gives a zero tangent.
Vec2 frontierTangent(const AdaptiveGrid& grid, int32_t index, bool climb) {
  Vec2 g = densityGradient(grid, index);
  return climb ? Vec2{-g.y, g.x} : Vec2{g.y, -g.x};
}

bool lineClear(const AdaptiveGrid& grid, Vec2 a, Vec2 b) {
  if (grid.density.empty()) return false;
  double n = std::ceil(dist(a, b) / (0.5 * grid.cellSize));
  // Catches equal points and NaN, so the divisor below is at least 1 and both ends are tested.
  if (!(n >= 1)) n = 1;
  // Each sample lands on its own cell at most; beyond the cell count the line cannot be clear
  // unless it is short, so a wild length is judged by the cells it would need.
  if (n > 4.0 * grid.cols * grid.rows + 4) return false;
  const int64_t count = static_cast<int64_t>(n);
  for (int64_t i = 0; i <= count; ++i) {
    Vec2 p = lerp(a, b, static_cast<double>(i) / static_cast<double>(count));
    int32_t c, r;
    if (!nearestCell(grid, p.x, p.y, c, r)) return false;
    if (!isFreeCell(grid, r * grid.cols + c)) return false;
  }
  return true;
}

// The radius is in cells while x and y are in millimetres. cutDisc does not touch cuttable, so
// this tells what was there when the grid was built, not what remains.
bool materialNear(const AdaptiveGrid& grid, double x, double y, double radius) {
  if (grid.cuttable.empty()) return false;
  const double xc = (x - grid.origin.x) / grid.cellSize;
  const double yc = (y - grid.origin.y) / grid.cellSize;
  int32_t j0, j1;
  if (!span(yc - radius, yc + radius, grid.rows, j0, j1)) return false;
  for (int32_t j = j0; j <= j1; ++j) {
    double h = std::sqrt(std::max(0.0, radius * radius - (j - yc) * (j - yc)));
    int32_t c0, c1;
    if (!span(xc - h, xc + h, grid.cols, c0, c1)) continue;
    for (int32_t c = c0; c <= c1; ++c)
      if (grid.cuttable[static_cast<size_t>(j) * static_cast<size_t>(grid.cols) + static_cast<size_t>(c)])
        return true;
  }
  return false;
}

}  // namespace mirsel
