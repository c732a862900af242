/*
 * Creates row-major cell grids, rasterises polygons into them and turns a byte grid into a field
 * of distances. Cell (cx, cy) is stored at cy * cols + cx and is sampled at origin + index *
 * cellSize, the convention shared by the span helpers, the coordinate conversions and the polygon
 * fill. New grids have their size checked before allocation, while filling and distance
 * measurement first check that a grid they are handed holds as many cells as its sides say. The
 * distance field comes from running one linear-time, one-dimensional transform over the columns
 * and then over the rows.
 */
#include "geometry/grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.h"

namespace mirsel {

namespace {

// The cell count of a grid of cols by rows, refused before anything is allocated when it does not
// fit the 32-bit range. A negative side is refused even when the product comes out positive.
size_t checkedCellCount(int32_t cols, int32_t rows) {
  if (cols < 0 || rows < 0) {
    throw std::range_error("grid size " + std::to_string(cols) + " x " + std::to_string(rows) +
                           " is negative");
  }
  // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits, while two 32-bit factors
  // always fit in 64.
  int64_t n = int64_t(cols) * int64_t(rows);
  if (n > std::numeric_limits<int32_t>::max()) {
    throw OverflowError("grid of " + std::to_string(cols) + " x " + std::to_string(rows) +
                        " cells is too large");
  }
  return size_t(n);
}

// A grid built by hand must still hold exactly its cells; otherwise every row index would be a guess.
template <class Grid>
size_t checkedCells(const Grid& grid) {
  // The signs are tested separately because -2 x -3 would otherwise match a grid of six cells.
  if (grid.cols < 0 || grid.rows < 0 ||
      uint64_t(grid.cells.size()) != uint64_t(int64_t(grid.cols) * int64_t(grid.rows))) {
    throw IndexError("grid of " + std::to_string(grid.cols) + " x " + std::to_string(grid.rows) +
                     " cells holds " + std::to_string(grid.cells.size()));
  }
  return grid.cells.size();
}

template <class Grid>
Grid makeGrid(int32_t cols, int32_t rows, double originX, double originY, double cellSize) {
  size_t n = checkedCellCount(cols, rows);
  Grid g;
  g.cols = cols;
  g.rows = rows;
  g.origin = {originX, originY};
  g.cellSize = cellSize;
  g.cells.assign(n, 0);
  return g;
}

// The lower envelope of the parabolas (q - i)^2 + f[i] (Felzenszwalb and Huttenlocher), with the
// caller's scratch: v holds n parabola positions, z n + 1 boundaries. f and out must not overlap.
void envelopeTransform(const double* f, int32_t n, double* out, std::vector<int32_t>& v,
                       std::vector<double>& z) {
  if (n <= 0) return;
  v.resize(size_t(n));
  z.resize(size_t(n) + 1);
  const double inf = std::numeric_limits<double>::infinity();
  int32_t k = 0;
  v[0] = 0;
  // The infinite boundaries are sentinels: parabola v[k] is lowest between z[k] and z[k + 1], so
  // the last one reaches to infinity and the second pass never walks past it.
  z[0] = -inf;
  z[1] = inf;
  for (int32_t q = 1; q < n; ++q) {
    double fq = f[q] + double(q) * double(q);
    double s;
    for (;;) {
      int32_t p = v[size_t(k)];
      // The position where parabolas p and q meet. As p < q the divisor is at least 2. If they
      // meet at or before p's own start, p is nowhere lowest and is dropped. For f = {0, 9, 0},
      // parabola 1 starts at 5, but parabola 2 meets it at -3, so it goes; 2 then meets 0 at 1,
      // and the output is {0, 1, 0}.
      s = (fq - (f[p] + double(p) * double(p))) / (2.0 * double(q) - 2.0 * double(p));
      // k > 0 only matters for infinite inputs, where s could sink to the -infinity sentinel.
      if (k > 0 && s <= z[size_t(k)]) {
        --k;
        continue;
      }
      break;
    }
    ++k;
    v[size_t(k)] = q;
    z[size_t(k)] = s;
    z[size_t(k) + 1] = inf;
  }
  // Since q only grows, k never has to move back, which keeps this pass linear too.
  k = 0;
  for (int32_t q = 0; q < n; ++q) {
    while (z[size_t(k) + 1] < double(q)) ++k;
    int32_t p = v[size_t(k)];
    double d = double(q - p);
    out[q] = d * d + f[p];
  }
}

// One edge meeting a scan line: dir is +1 where the edge runs toward larger y and -1 where it runs
// toward smaller y.
struct Crossing {
  double x;
  int dir;
};

}  // namespace

ByteGrid newByteGrid(int32_t cols, int32_t rows, double originX, double originY, double cellSize) {
  return makeGrid<ByteGrid>(cols, rows, originX, originY, cellSize);
}

FloatGrid newFloatGrid(int32_t cols, int32_t rows, double originX, double originY, double cellSize) {
  return makeGrid<FloatGrid>(cols, rows, originX, originY, cellSize);
}

namespace {

// Gives the inclusive range lo..hi within 0..count - 1, or 0..-1 when nothing is left, so that a
// loop from lo to hi runs zero times. Clamping comes before the casts because converting an
// out-of-range double to int32_t is undefined.
void clampedSpan(double l, double h, int32_t count, int32_t& lo, int32_t& hi) {
  l = std::max(l, 0.0);
  h = std::min(h, static_cast<double>(count - 1));
  // Negated so that NaN also ends here: std::max and std::min return their first argument when it
  // is NaN.
  if (!(l <= h)) {
    lo = 0;
    hi = -1;
    return;
  }
  lo = static_cast<int32_t>(l);
  hi = static_cast<int32_t>(h);
}

}  // namespace

// Rounds outward, so the span encloses a..b. With origin 0 and cell 2, the range 3..5 becomes
// 1.5..2.5 and gives cells 1 to 3; innerCellSpan gives just cell 2.
void cellSpan(double a, double b, double origin, double cell, int32_t count, int32_t& lo, int32_t& hi) {
  clampedSpan(std::floor((a - origin) / cell), std::ceil((b - origin) / cell), count, lo, hi);
}

// Rounds inward, keeping only cells whose sample position lies within a..b; a range that falls
// between two positions comes out empty.
void innerCellSpan(double a, double b, double origin, double cell, int32_t count, int32_t& lo, int32_t& hi) {
  clampedSpan(std::ceil((a - origin) / cell), std::floor((b - origin) / cell), count, lo, hi);
}

// The result is fractional and not clamped to the grid; whole numbers fall on the cells' sample
// positions. cellToWorld is the inverse.
Vec2 worldToCell(const ByteGrid& grid, double x, double y) {
  return {(x - grid.origin.x) / grid.cellSize, (y - grid.origin.y) / grid.cellSize};
}

Vec2 worldToCell(const FloatGrid& grid, double x, double y) {
  return {(x - grid.origin.x) / grid.cellSize, (y - grid.origin.y) / grid.cellSize};
}

Vec2 cellToWorld(const ByteGrid& grid, double cx, double cy) {
  return {grid.origin.x + cx * grid.cellSize, grid.origin.y + cy * grid.cellSize};
}

Vec2 cellToWorld(const FloatGrid& grid, double cx, double cy) {
  return {grid.origin.x + cx * grid.cellSize, grid.origin.y + cy * grid.cellSize};
}

// Works one row at a time: collects where the ring edges cross the row's y, sorts the crossings by
// x and fills the spans that the winding number puts inside. Other cells keep their contents, so
// successive calls can layer values.
void fillPolygons(const Polygons& polys, ByteGrid& grid, uint8_t value, bool evenOdd) {
  checkedCells(grid);
  std::vector<Crossing> crossings;
  const double lastCol = double(grid.cols) - 1.0;
  for (int32_t cy = 0; cy < grid.rows; ++cy) {
    const double y = grid.origin.y + double(cy) * grid.cellSize;
    crossings.clear();
    for (const Polyline& ring : polys) {
      const size_t n = ring.size();
      for (size_t i = 0; i < n; ++i) {
        Vec2 a = ring[i];
        Vec2 b = ring[(i + 1) % n];
        int dir;
        // Each edge includes its lower end and excludes its upper one, so an outline passing
        // through a vertex on the scan line is counted once. Horizontal edges match neither test,
        // which also keeps the division below from dividing by zero.
        if (a.y <= y && y < b.y) {
          dir = 1;
        } else if (b.y <= y && y < a.y) {
          dir = -1;
        } else {
          continue;
        }
        double x = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
        // Infinite coordinates can give no position at all; such a crossing cannot be sorted.
        if (std::isnan(x)) continue;
        crossings.push_back({x, dir});
      }
    }
    if (crossings.size() < 2) continue;
    std::stable_sort(crossings.begin(), crossings.end(),
                     [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
    uint8_t* row = grid.cells.data() + size_t(cy) * size_t(grid.cols);
    int64_t w = 0;
    // After adding crossing k, w is the winding number up to crossing k + 1. Crossings at 1, 3, 7
    // and 9 with directions +1, +1, -1, -1 give 1, 2, 1, 0: non-zero fills 1..9, even-odd only
    // 1..3 and 7..9.
    for (size_t k = 0; k + 1 < crossings.size(); ++k) {
      w += crossings[k].dir;
      bool inside = evenOdd ? (w % 2 != 0) : (w != 0);
      if (!inside) continue;
      // Clamped in floating point first, so that far-off or non-finite spans never reach an int.
      double lo = std::max(std::ceil((crossings[k].x - grid.origin.x) / grid.cellSize), 0.0);
      double hi = std::min(std::floor((crossings[k + 1].x - grid.origin.x) / grid.cellSize), lastCol);
      if (!(lo <= hi)) continue;
      // Both ends are included, so cells lying exactly on the outline are filled.
      std::fill(row + int64_t(lo), row + int64_t(hi) + 1, value);
    }
  }
}

void distanceTransform1d(std::span<const double> f, int32_t n, std::span<double> out) {
  if (n <= 0) return;
  if (size_t(n) > f.size() || size_t(n) > out.size()) {
    throw IndexError("distance transform of " + std::to_string(n) + " values over sequences of " +
                     std::to_string(f.size()) + " and " + std::to_string(out.size()));
  }
  std::vector<int32_t> v;
  std::vector<double> z;
  const double* src = f.data();
  std::vector<double> copy;
  // The transform reads f[p] while writing out, including positions already passed, so overlapping
  // input must be copied first.
  if (src < out.data() + n && out.data() < src + n) {
    copy.assign(src, src + n);
    src = copy.data();
  }
  envelopeTransform(src, n, out.data(), v, z);
}

// Cells equal to value get the distance to the nearest cell that differs, the others 0. The grid's
// border does not count as different: if every cell equals value, each result is about 1e10 *
// cellSize.
FloatGrid distanceField(const ByteGrid& grid, uint8_t value) {
  const size_t count = checkedCells(grid);
  FloatGrid result;
  result.cols = grid.cols;
  result.rows = grid.rows;
  result.origin = grid.origin;
  result.cellSize = grid.cellSize;
  result.cells.assign(count, 0.0f);
  if (count == 0) return result;

  const size_t cols = size_t(grid.cols);
  const size_t rows = size_t(grid.rows);
  std::vector<double> work(count);
  // Large but finite, because subtracting two infinities in the envelope would give NaN.
  for (size_t i = 0; i < count; ++i) work[i] = grid.cells[i] == value ? 1e20 : 0.0;

  std::vector<int32_t> v;
  std::vector<double> z;
  std::vector<double> line(std::max(cols, rows));
  std::vector<double> out(std::max(cols, rows));
  // Squared distances split by axis, so columns can go first and rows then add their share. With
  // the nearest differing cell 3 columns and 4 rows away, the column pass leaves 16 in that cell's
  // column, the row pass makes it 25, and the root gives 5 cells.
  for (size_t cx = 0; cx < cols; ++cx) {
    for (size_t cy = 0; cy < rows; ++cy) line[cy] = work[cy * cols + cx];
    envelopeTransform(line.data(), grid.rows, out.data(), v, z);
    for (size_t cy = 0; cy < rows; ++cy) work[cy * cols + cx] = out[cy];
  }
  for (size_t cy = 0; cy < rows; ++cy) {
    envelopeTransform(work.data() + cy * cols, grid.cols, out.data(), v, z);
    for (size_t cx = 0; cx < cols; ++cx) {
      // A distance beyond the float range (a huge cell size) is stored as infinity, not narrowed.
      const double d = std::sqrt(out[cx]) * grid.cellSize;
      result.cells[cy * cols + cx] =
          !(std::fabs(d) > std::numeric_limits<float>::max()) ? float(d) : float(std::copysign(INFINITY, d));
    }
  }
  return result;
}

}  // namespace mirsel
