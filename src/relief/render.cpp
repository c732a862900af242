// Rendering a component's field from its shared source through a 2 x 2 map: lattice-aligned maps
// (moves, mirrors, quarter turns, their scalings) through separable weight tables, any other map by
// supersampling; the peak of the source is kept so that filtering never lowers a component's top.
#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "relief/relief_internal.h"
#include "relief/resample.h"

namespace mirsel {

using relief_detail::toInt32Checked;

namespace {

// Chooses the way of filling in resampleSource: aligned keeps source columns as columns, quarter
// swaps columns and rows, and general is all the rest.
enum class MapKind { aligned, quarter, general };

// The tolerance grows with the larger row of the matrix, so the answer does not depend on the
// scale. {2, 0, 0, -3} is aligned, {0, -2, 2, 0} is quarter and {1, 1, -1, 1} is general.
MapKind mapKind(const double m[4]) {
  double tol = 1e-9 * std::max(std::fabs(m[0]) + std::fabs(m[1]), std::fabs(m[2]) + std::fabs(m[3]));
  if (std::fabs(m[1]) <= tol && std::fabs(m[2]) <= tol) return MapKind::aligned;
  if (std::fabs(m[0]) <= tol && std::fabs(m[3]) <= tol) return MapKind::quarter;
  return MapKind::general;
}

// Stands for "nothing covered": a single cell with mask 0 at the lattice cell that holds (ax, ay),
// so that callers need not handle empty data. Flooring puts -0.5 in cell -1.
SourceRaster emptyRaster(double ax, double ay) {
  SourceRaster r;
  r.x0 = toInt32Checked(std::floor(ax));
  r.y0 = toInt32Checked(std::floor(ay));
  r.data.assign(1, 0.0f);
  r.mask.assign(1, 0);
  return r;
}

// Where a source point lands on the lattice, in cells.
struct LatticeMap {
  // Points at the caller's four numbers, so the map must not outlive them.
  const double* m;
  double ax, ay, cx, cy, cell;
  // The source point (cx, cy) lands on (ax, ay). With m = {2, 0, 0, 2}, cell 1, centre (2, 2) and
  // ax = ay = 10, the source corner (0, 0) lands at (6, 6) and (4, 4) at (14, 14).
  Vec2 operator()(double sx, double sy) const {
    return {ax + (m[0] * (sx - cx) + m[1] * (sy - cy)) / cell, ay + (m[2] * (sx - cx) + m[3] * (sy - cy)) / cell};
  }
};

// A source without a mask counts as inside everywhere; with one, at() throws if the mask is too
// short for k.
uint8_t sourceMaskByte(const GridSource& s, size_t k) { return s.mask.empty() ? 255 : s.mask.at(k); }

// Coverage and value of every cell of the area, through two separable tables.
void fillAligned(const GridSource& src, const double m[4], double ax, double ay, double cell, int32_t x0, int32_t y0,
                 int32_t W, int32_t H, bool quarter, std::vector<double>& cov, std::vector<double>& val) {
  const HeightGrid& g = src.grid;
  WeightTable cols, rows;
  if (!quarter) {
    // This is LatticeMap solved for the source: sx = (X - ax) * cell / m[0] + cx, split into the
    // scale and shift that axisWeights takes. With m[0] = 2, cell 1, cx = 2 and ax = 10, lattice
    // cell 6 covers source 0 to 0.5. A negative m[0] gives a negative scale, which mirrors.
    cols = axisWeights(g.w, W, x0, cell / m[0], src.cx - ax * cell / m[0]);
    rows = axisWeights(g.h, H, y0, cell / m[3], src.cy - ay * cell / m[3]);
  } else {
    // In a quarter turn, moving along a target row moves along a source column, so the column
    // table is built over the source's height and the row table over its width.
    cols = axisWeights(g.h, W, x0, cell / m[1], src.cy - ax * cell / m[1]);
    rows = axisWeights(g.w, H, y0, cell / m[2], src.cx - ay * cell / m[2]);
  }
  // Must come before the loops, which index the mask without a bounds check.
  relief_detail::checkMaskSize(src.mask, g);
  const float* heights = g.data.data();
  const uint8_t* mask = src.mask.empty() ? nullptr : src.mask.data();
  const double* mw = relief_detail::kMaskWeights.w;
  const size_t sw = static_cast<size_t>(g.w);
  // Row pairs outer, column pairs inner for every cell, as in a per-cell loop, but a whole target
  // row at a time so that the source is read along its rows.
  for (int32_t r = 0; r < H; ++r) {
    // The sums are added to what the arrays hold, so the caller has to pass cov and val filled
    // with zeros.
    double* e = cov.data() + static_cast<size_t>(r) * static_cast<size_t>(W);
    double* v = val.data() + static_cast<size_t>(r) * static_cast<size_t>(W);
    for (int32_t p = rows.starts[r]; p < rows.starts[r + 1]; ++p) {
      const size_t ri = static_cast<size_t>(rows.indices[p]);
      const double wr = rows.weights[p];
      for (int32_t c = 0; c < W; ++c) {
        double ve = v[c], ee = e[c];
        for (int32_t q = cols.starts[c]; q < cols.starts[c + 1]; ++q) {
          const size_t ci = static_cast<size_t>(cols.indices[q]);
          // In a quarter turn ci is a source row and ri a source column, the reverse of the
          // aligned case.
          const size_t k = quarter ? ci * sw + ri : ri * sw + ci;
          const uint8_t b = mask ? mask[k] : 255;
          // The height under a zero mask byte is not read at all, so whatever is stored there,
          // even NaN, cannot reach the result.
          if (b == 0) continue;
          const double w = wr * cols.weights[q];
          // The height is weighted by area only, and just the coverage takes the mask byte into
          // account. Nothing divides by coverage later, so the height of an edge cell counts as
          // already reduced by its partial mask.
          ve += w * heights[k];
          ee += w * mw[b];
        }
        v[c] = ve;
        e[c] = ee;
      }
    }
  }
}

void fillSupersampled(const GridSource& src, const double m[4], double ax, double ay, double cell, int32_t x0,
                      int32_t y0, int32_t W, int32_t H, std::vector<double>& cov, std::vector<double>& val) {
  // The caller has refused a determinant near 0, so the division by it below is sound.
  double det = m[0] * m[3] - m[2] * m[1];
  double i00 = m[3] / det, i01 = -m[1] / det, i10 = -m[2] / det, i11 = m[0] / det;
  auto subsamples = [&](double a, double b) {
    // The hypotenuse is the distance in source cells that one lattice step covers, and one sample
    // is taken per source cell: 2.5 gives 3 samples. The small subtraction stops 2.0000001 from
    // becoming 3. NaN is replaced before the clamp, as converting it to an integer would be
    // undefined.
    double n = std::ceil(std::hypot(a, b) * cell - 1e-6);
    return static_cast<int32_t>(std::clamp(std::isnan(n) ? 1.0 : n, 1.0, 32.0));
  };
  int32_t nx = subsamples(i00, i10), ny = subsamples(i01, i11);
  relief_detail::checkMaskSize(src.mask, src.grid);
  const float* heights = src.grid.data.data();
  const uint8_t* mask = src.mask.empty() ? nullptr : src.mask.data();
  double inv = 1.0 / (static_cast<double>(nx) * ny);
  for (int32_t r = 0; r < H; ++r)
    for (int32_t c = 0; c < W; ++c) {
      double e = 0, v = 0;
      for (int32_t p = 0; p < nx; ++p)
        for (int32_t q = 0; q < ny; ++q) {
          // Samples sit at the centres of equal parts of the cell: with nx = 2 they are at 0.25
          // and 0.75.
          double px = x0 + static_cast<double>(c) + (p + 0.5) / nx, py = y0 + static_cast<double>(r) + (q + 0.5) / ny;
          double dx = (px - ax) * cell, dy = (py - ay) * cell;
          // Taking off 0.5 moves from coordinates in which cell i has its centre at i + 0.5 to the
          // sampler's, in which the centre is at i.
          double sx = i00 * dx + i01 * dy + src.cx - 0.5, sy = i10 * dx + i11 * dy + src.cy - 0.5;
          double ce, ve;
          relief_detail::sampleMaskedRaw(heights, mask, src.grid.w, src.grid.h, sx, sy, false, ce, ve);
          e += ce;
          v += ve;
        }
      size_t t = static_cast<size_t>(r) * static_cast<size_t>(W) + static_cast<size_t>(c);
      cov[t] = e * inv;
      val[t] = v * inv;
    }
}

// Raises the result at the cell under the source's highest point to that height.
void keepPeak(const GridSource& src, const LatticeMap& map, double z, double base, SourceRaster& out) {
  // Averaging flattens a sharp top, so this runs on the finished raster and puts the one highest
  // height back.
  const HeightGrid& g = src.grid;
  bool any = false;
  float peak = 0;
  size_t at = 0;
  for (size_t k = 0; k < g.data.size(); ++k) {
    if (sourceMaskByte(src, k) == 0 || std::isnan(g.data[k])) continue;
    // The flag, not a starting value of 0, decides the first candidate, so a source whose heights
    // are all negative works too. Of equal peaks the first in row order is kept.
    if (!any || g.data[k] > peak) {
      peak = g.data[k];
      at = k;
      any = true;
    }
  }
  if (!any) return;
  // Turns the index back into column and row: in a grid 5 wide, 13 is column 3, row 2, whose
  // centre is (3.5, 2.5).
  double i = static_cast<double>(at % static_cast<size_t>(g.w)), j = static_cast<double>(at / static_cast<size_t>(g.w));
  Vec2 p = map(i + 0.5, j + 0.5);
  double fx = std::floor(p.x) - out.x0, fy = std::floor(p.y) - out.y0;
  // The peak may lie outside the clipped or cropped raster. The negated form also refuses NaN,
  // before the conversion to an index.
  if (!(fx >= 0 && fx < out.w && fy >= 0 && fy < out.h)) return;
  size_t t = static_cast<size_t>(fy) * static_cast<size_t>(out.w) + static_cast<size_t>(fx);
  if (out.mask[t] == 0) return;
  // Uses the same height formula as resampleSource, with the target cell's own coverage for the
  // base, and can only raise the cell.
  float lifted = static_cast<float>(peak * z + maskWeight(out.mask[t]) * base);
  if (lifted > out.data[t]) out.data[t] = lifted;
}

}  // namespace

SourceRaster resampleSource(const GridSource& source, const double m[4], double ax, double ay, double cell, double z,
                            double base, const ClipRect& clip) {
  const HeightGrid& g = source.grid;
  double det = m[0] * m[3] - m[2] * m[1];
  // The tests are negated so that a NaN cell size or determinant ends here as well.
  if (!(cell > 0) || g.w <= 0 || g.h <= 0 || !(std::fabs(det) >= 1e-18)) return emptyRaster(ax, ay);

  // The lattice area that the mapped source covers.
  LatticeMap map{m, ax, ay, source.cx, source.cy, cell};
  // The map is affine, so the four mapped corners bound the whole source.
  const Vec2 corners[4] = {map(0, 0), map(g.w, 0), map(0, g.h), map(g.w, g.h)};
  double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
  for (const Vec2& p : corners) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  // The margin absorbs rounding error: corners at 2.9999999995 and 7.0000000005 give the 4 cells
  // from 3 to 7 and not 6 cells with a nearly empty one on each side.
  double fx0 = std::floor(minX + 1e-9), fy0 = std::floor(minY + 1e-9);
  int64_t x0 = toInt32Checked(fx0), y0 = toInt32Checked(fy0);
  // Sizes are measured in double first: an extreme map gives an area far beyond the limits.
  double fw = std::max(std::ceil(maxX - 1e-9) - fx0, 1.0), fh = std::max(std::ceil(maxY - 1e-9) - fy0, 1.0);
  if (std::isnan(fw) || std::isnan(fh)) return emptyRaster(ax, ay);
  // The clip's upper bounds are exclusive: an area from 6 to 14 under a clip from 0 to 10 leaves
  // the 4 cells 6 to 9.
  double lx = std::max<double>(clip.minX, x0), hx = std::min<double>(clip.maxX, x0 + fw);
  double ly = std::max<double>(clip.minY, y0), hy = std::min<double>(clip.maxY, y0 + fh);
  if (!(hx > lx) || !(hy > ly)) return emptyRaster(ax, ay);
  double aw = hx - lx, ah = hy - ly;
  if (aw > kGridMaxSide || ah > kGridMaxSide || aw * ah > static_cast<double>(kGridMaxCells)) {
    SourceRaster r = emptyRaster(ax, ay);
    // Lets applySourceMapping tell an area beyond the limits from one that is merely empty.
    r.tooLarge = true;
    return r;
  }
  x0 = static_cast<int64_t>(lx);
  y0 = static_cast<int64_t>(ly);
  int32_t W = static_cast<int32_t>(aw), H = static_cast<int32_t>(ah);

  size_t n = static_cast<size_t>(W) * static_cast<size_t>(H);
  // Both start at zero, which fillAligned relies on.
  std::vector<double> cov(n), val(n);
  MapKind kind = mapKind(m);
  if (kind == MapKind::general)
    fillSupersampled(source, m, ax, ay, cell, static_cast<int32_t>(x0), static_cast<int32_t>(y0), W, H, cov, val);
  else
    fillAligned(source, m, ax, ay, cell, static_cast<int32_t>(x0), static_cast<int32_t>(y0), W, H,
                kind == MapKind::quarter, cov, val);

  // Crop a general map's result to the cells it covers.
  int32_t cx0 = W, cy0 = H, cx1 = -1, cy1 = -1;
  for (int32_t r = 0; r < H; ++r)
    for (int32_t c = 0; c < W; ++c)
      if (cov[static_cast<size_t>(r) * static_cast<size_t>(W) + static_cast<size_t>(c)] >= kCoverageMin) {
        cx0 = std::min(cx0, c), cx1 = std::max(cx1, c);
        cy0 = std::min(cy0, r), cy1 = std::max(cy1, r);
      }
  // Must be tested before the next line, which overwrites the crop for aligned and quarter maps
  // and would hide that nothing was covered.
  if (cx1 < 0) return emptyRaster(ax, ay);
  if (kind != MapKind::general) cx0 = 0, cy0 = 0, cx1 = W - 1, cy1 = H - 1;

  SourceRaster out;
  out.w = cx1 - cx0 + 1;
  out.h = cy1 - cy0 + 1;
  out.x0 = static_cast<int32_t>(x0 + cx0);
  out.y0 = static_cast<int32_t>(y0 + cy0);
  out.data.assign(static_cast<size_t>(out.w) * static_cast<size_t>(out.h), 0.0f);
  out.mask.assign(out.data.size(), 0);
  for (int32_t r = 0; r < out.h; ++r)
    for (int32_t c = 0; c < out.w; ++c) {
      size_t s = static_cast<size_t>(r + cy0) * static_cast<size_t>(W) + static_cast<size_t>(c + cx0);
      if (!(cov[s] >= kCoverageMin)) continue;
      // Rounding can push the sum of the weights slightly above 1.
      double x = std::isnan(cov[s]) ? 1 : std::min(cov[s], 1.0);
      size_t t = static_cast<size_t>(r) * static_cast<size_t>(out.w) + static_cast<size_t>(c);
      out.mask[t] = coverageByte(x);
      // The base is scaled by the weight of the stored mask byte, not by the exact coverage, so
      // height and mask agree with each other.
      out.data[t] = static_cast<float>(val[s] * z + relief_detail::kMaskWeights.w[out.mask[t]] * base);
    }
  keepPeak(source, map, z, base, out);
  return out;
}

// Everything is built in locals and moved into c at the end, so when the result is too large the
// component keeps its old field, mask and link.
bool applySourceMapping(Component& c, const GridSourcePtr& source, const double m[4], double ax, double ay, double z,
                        double base, double cell, double originX, double originY) {
  double tol = 1e-9 * cell;
  MapKind kind = mapKind(m);
  // True when one source cell is exactly as large as one lattice cell, mirrored or turned or not;
  // only then can a small shift avoid blurring.
  bool snap = (kind == MapKind::aligned && std::fabs(std::fabs(m[0]) - cell) <= tol &&
               std::fabs(std::fabs(m[3]) - cell) <= tol) ||
              (kind == MapKind::quarter && std::fabs(std::fabs(m[1]) - cell) <= tol &&
               std::fabs(std::fabs(m[2]) - cell) <= tol);
  if (snap) {
    // Put the source's corner on a lattice corner so that source cells fall exactly on lattice cells.
    double kx = ax - (m[0] * source->cx + m[1] * source->cy) / cell;
    double ky = ay - (m[2] * source->cx + m[3] * source->cy) / cell;
    // With the corner at 3.3 the whole map moves by -0.3, at most half a cell either way.
    ax += std::round(kx) - kx;
    ay += std::round(ky) - ky;
  }
  SourceRaster r = resampleSource(*source, m, ax, ay, cell, z, base);
  if (r.tooLarge) return false;
  auto field = std::make_shared<HeightGrid>();
  field->w = r.w;
  field->h = r.h;
  field->ox = originX + r.x0 * cell;
  field->oy = originY + r.y0 * cell;
  field->cell = cell;
  field->data = std::move(r.data);
  auto ref = std::make_shared<SourceRef>();
  ref->source = source;
  std::copy(m, m + 4, ref->m);
  // Stored as the distance from the field's centre, so the link stays right when cellX or cellY
  // moves. With ax = 10.5, x0 = 8 and w = 4 the centre is at 10, and ox is half a cell.
  ref->ox = (ax - (r.w * 0.5 + r.x0)) * cell;
  ref->oy = (ay - (r.h * 0.5 + r.y0)) * cell;
  ref->z = z;
  ref->base = base;
  // Taken while r.mask still holds its data; it is moved into the component two lines further on.
  ref->hash = fieldHash(*field, r.mask);
  c.field = std::move(field);
  c.mask = std::move(r.mask);
  c.cellX = r.x0;
  c.cellY = r.y0;
  c.ref = std::move(ref);
  return true;
}

// In lattice cells, not in lengths; the component must have a field.
Vec2 fieldCentre(const Component& c) { return {c.cellX + c.field->w * 0.5, c.cellY + c.field->h * 0.5}; }

}  // namespace mirsel
