// Height-field filters: ramps for fade and tilt, the separable Gaussian, smoothing, the normalised
// blur and the height reduction search.
#include "relief/filters.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "relief/builders.h"
#include "relief/componentedits.h"
#include "relief/relief_internal.h"
#include "relief/resample.h"

namespace mirsel {

namespace {

// Both factors widen before the product: a 50000 x 50000 grid has 2.5 billion cells, more than
// int32_t can hold.
size_t cellCount(const HeightGrid& g) { return static_cast<size_t>(g.w) * static_cast<size_t>(g.h); }

// The mask when it has one byte a cell, else null (every cell inside with full weight).
const uint8_t* usableMask(const Mask& mask, const HeightGrid& g) {
  return mask.size() == cellCount(g) && !mask.empty() ? mask.data() : nullptr;
}

// One row of a padded copy convolved with the kernel: out[x] = sum k[i] src[x + i], src holding n
// repeated edge values on each side.
void convolveRow(const float* src, float* out, int32_t w, const std::vector<double>& k, int32_t n) {
  for (int32_t x = 0; x < w; ++x) {
    double s = 0;
    const float* p = src + x;
    // Tap 0 reads n cells left of the target, so p[n] is the centre; the caller must supply w + 2n
    // values.
    for (int32_t i = 0; i <= 2 * n; ++i) s += k[static_cast<size_t>(i)] * p[i];
    out[x] = static_cast<float>(s);
  }
}

// Dividing the weights by their sum lets a flat field keep its height. The radius must be above 0,
// since sigma 0 would give 0 / 0 at the centre; blurMasked sees to that. Radius 3 gives n = 3,
// sigma 1.5 and 7 taps.
std::vector<double> gaussKernel(double radius, int32_t& n) {
  n = std::max(1, static_cast<int32_t>(std::ceil(radius)));
  double sigma = radius / 2, sum = 0;
  std::vector<double> k(static_cast<size_t>(2 * n + 1));
  for (int32_t i = -n; i <= n; ++i) {
    double v = std::exp(-(static_cast<double>(i) * i) / (2 * sigma * sigma));
    k[static_cast<size_t>(i + n)] = v;
    sum += v;
  }
  for (double& v : k) v /= sum;
  return k;
}

}  // namespace

double rampWeight(double px, double py, double ax, double ay, double bx, double by, bool smooth) {
  double ex = bx - ax, ey = by - ay, L = ex * ex + ey * ey;
  if (!(L >= 1e-12)) return 0;
  // Projects the point onto the ramp, ignoring its sideways distance: on the ramp from (0, 0) to
  // (10, 0), the point (2.5, 7) gives 0.25, which smooth turns into 0.15625.
  double t = std::clamp(((px - ax) * ex + (py - ay) * ey) / L, 0.0, 1.0);
  if (smooth) t = t * t * (3 - 2 * t);
  return t;
}

HeightGridPtr fadeField(const HeightGrid& field, const Mask& mask, double cx, double cy, double ax, double ay,
                        double bx, double by, double amount, bool smooth) {
  auto out = std::make_shared<HeightGrid>(field);
  amount = std::clamp(amount, 0.0, 1.0);
  if (!(amount > 0) || field.h <= 0 || field.data.size() != cellCount(field)) return out;
  const uint8_t* m = usableMask(mask, field);
  for (int32_t j = 0; j < field.h; ++j)
    for (int32_t i = 0; i < field.w; ++i) {
      size_t k = static_cast<size_t>(j) * static_cast<size_t>(field.w) + static_cast<size_t>(i);
      if (m && m[k] == 0) continue;
      double w = rampWeight(cx + i * field.cell, cy + j * field.cell, ax, ay, bx, by, smooth);
      // A cell keeps 1 - w * amount of its height: at w 0.25 and amount 0.8, a height of 5 becomes
      // 4.
      if (w > 0) out->data[k] = static_cast<float>((1 - w * amount) * field.data[k]);
    }
  return out;
}

HeightGridPtr tiltField(const HeightGrid& field, const Mask& mask, double cx, double cy, double ax, double ay,
                        double bx, double by, double depth, bool smooth, double zScale,
                        std::vector<float>* removalMap, int32_t mapWidth, int32_t offsetX, int32_t offsetY) {
  auto out = std::make_shared<HeightGrid>(field);
  if (!(depth > 0) || field.h <= 0 || field.data.size() != cellCount(field)) return out;
  const double s = (zScale > 1e-9) ? zScale : 1e-9;
  const uint8_t* m = usableMask(mask, field);
  const bool useMap = removalMap && !removalMap->empty();
  for (int32_t j = 0; j < field.h; ++j)
    for (int32_t i = 0; i < field.w; ++i) {
      size_t k = static_cast<size_t>(j) * static_cast<size_t>(field.w) + static_cast<size_t>(i);
      if (m && m[k] == 0) continue;
      double E = field.data[k] * s;
      if (!(E > 0)) continue;
      double F = rampWeight(cx + i * field.cell, cy + j * field.cell, ax, ay, bx, by, smooth) * depth;
      int64_t idx = -1;
      if (useMap) {
        int64_t col = int64_t{offsetX} + i, row = int64_t{offsetY} + j;
        int64_t at = col + int64_t{mapWidth} * row;
        // Without the column test, a cell past the right edge would land on the next map row.
        // Cells off the map sink by the full amount and leave no record.
        if (row >= 0 && col >= 0 && col < mapWidth && at < static_cast<int64_t>(removalMap->size())) {
          idx = at;
          F -= (*removalMap)[static_cast<size_t>(at)];
        }
      }
      if (!(F > 0)) continue;
      double kept = std::max(E - F, 0.0);
      out->data[k] = static_cast<float>(kept / s);
      // Books the real loss, not the requested one, so that what a thin component cannot give is
      // left for the next. With F 1 and E 0.2 the map grows by 0.2, and a later component asked
      // for the same 1 there sinks by 0.8.
      if (idx >= 0) (*removalMap)[static_cast<size_t>(idx)] += static_cast<float>(E - kept);
    }
  return out;
}

HeightGridPtr tiltFieldSingle(const HeightGrid& field, const Mask& mask, double cx, double cy, double ax, double ay,
                              double bx, double by, double depth, bool smooth, double zScale) {
  return tiltField(field, mask, cx, cy, ax, ay, bx, by, depth, smooth, zScale, nullptr, 0, 0, 0);
}

// Rows go into tmp, then columns come back. The mask limits only which cells are written: heights
// outside it still flow into their neighbours, so callers that don't want that zero or weight
// those cells beforehand.
void blurMasked(HeightGrid& grid, double radius, const Mask& mask) {
  if (!(radius > 0.1) || grid.w <= 0 || grid.h <= 0 || grid.data.size() != cellCount(grid)) return;
  int32_t n = 0;
  std::vector<double> k = gaussKernel(radius, n);
  const int32_t w = grid.w, h = grid.h;
  const uint8_t* m = usableMask(mask, grid);

  // Rows into the temporary grid; each row padded with its edge values.
  std::vector<float> tmp(grid.data.size());
  std::vector<float> padded(static_cast<size_t>(w) + 2 * static_cast<size_t>(n));
  for (int32_t y = 0; y < h; ++y) {
    const float* row = grid.data.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    std::fill_n(padded.begin(), n, row[0]);
    std::copy_n(row, w, padded.begin() + n);
    std::fill_n(padded.begin() + n + w, n, row[w - 1]);
    convolveRow(padded.data(), tmp.data() + static_cast<size_t>(y) * static_cast<size_t>(w), w, k, n);
  }
  // Columns back into the grid, a whole row of sums at a time.
  std::vector<double> acc(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0);
    for (int32_t i = -n; i <= n; ++i) {
      // Clamping repeats the first and last row: at y = 0 with n = 2 the rows read are 0, 0, 0, 1,
      // 2.
      int32_t yy = std::clamp(y + i, 0, h - 1);
      const float* src = tmp.data() + static_cast<size_t>(yy) * static_cast<size_t>(w);
      double kv = k[static_cast<size_t>(i + n)];
      for (int32_t x = 0; x < w; ++x) acc[static_cast<size_t>(x)] += kv * src[x];
    }
    float* dst = grid.data.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    const uint8_t* mrow = m ? m + static_cast<size_t>(y) * static_cast<size_t>(w) : nullptr;
    for (int32_t x = 0; x < w; ++x)
      if (!mrow || mrow[x] != 0) dst[x] = static_cast<float>(acc[static_cast<size_t>(x)]);
  }
}

double smoothingWidth(double percent) {
  double p = std::clamp(percent, 0.0, 100.0) / 100;
  // The square keeps low settings gentle: 50 percent gives 3 cells and 100 gives 12, while below
  // about 9 percent the width stays under the 0.1 that smoothing needs.
  return 12 * p * p;
}

void smoothComponent(Component& c, double width, bool keepOutline) {
  // A group is left alone, since composeGroup would rebuild its field from the children and lose
  // the result.
  if (!c.field || !(width > 0.1) || hasChildren(c)) return;
  HeightGrid& f = *c.field;
  if (f.data.size() != cellCount(f)) return;
  const uint8_t* m = usableMask(c.mask, f);
  if (keepOutline) {
    HeightGrid copy = f;
    // Zeroing the cells outside makes heights near the outline fall towards 0, instead of letting
    // whatever is stored out there leak in.
    if (m)
      for (size_t k = 0; k < copy.data.size(); ++k)
        if (m[k] == 0) copy.data[k] = 0;
    blurMasked(copy, width, {});
    for (size_t k = 0; k < f.data.size(); ++k)
      if (!m || m[k] != 0) f.data[k] = copy.data[k];
    return;
  }
  // The blur reaches ceil(width) cells, so one more leaves a rim without weight: width 2.5 pads 4
  // cells a side. The size stays a double until checkBlockSize has seen it, ahead of the int32_t
  // casts.
  const double padD = std::ceil(width) + 1;
  checkBlockSize(f.w + 2 * padD, f.h + 2 * padD);
  const auto pad = static_cast<int32_t>(padD);
  const int32_t W = f.w + 2 * pad, H = f.h + 2 * pad;
  int32_t cellX = relief_detail::addChecked(c.cellX, -int64_t{pad}), cellY = relief_detail::addChecked(c.cellY, -int64_t{pad});
  // The origin and the lattice position move back by the same pad, so each old cell keeps its
  // place in the relief.
  HeightGridPtr heights = newHeightGrid(W, H, f.ox - pad * f.cell, f.oy - pad * f.cell, f.cell, 0.0f);
  HeightGrid weights = *heights;
  for (int32_t j = 0; j < f.h; ++j)
    for (int32_t i = 0; i < f.w; ++i) {
      size_t k = static_cast<size_t>(j) * static_cast<size_t>(f.w) + static_cast<size_t>(i);
      double wt = m ? maskWeight(m[k]) : 1.0;
      if (!(wt > 0)) continue;
      size_t t = static_cast<size_t>(j + pad) * static_cast<size_t>(W) + static_cast<size_t>(i + pad);
      heights->data[t] = f.data[k];
      weights.data[t] = static_cast<float>(wt);
    }
  // Unlike in maskedBlur, the heights are not divided by the blurred weights, so they slope
  // towards 0 across the old edge while the weights become its partial mask.
  blurMasked(*heights, width, {});
  blurMasked(weights, width, {});
  Mask mask(heights->data.size(), 0);
  for (size_t k = 0; k < mask.size(); ++k) {
    if (weights.data[k] > 0.01f) {
      mask[k] = coverageByte(weights.data[k]);
    } else {
      heights->data[k] = 0;
    }
  }
  c.field = std::move(heights);
  c.mask = std::move(mask);
  c.cellX = cellX;
  c.cellY = cellY;
  cropComponentToMask(c);
}

HeightGridPtr maskedBlur(const HeightGrid& field, const Mask& mask, double width) {
  auto out = std::make_shared<HeightGrid>(field);
  if (!(width > 0.1) || field.data.size() != cellCount(field)) return out;
  const uint8_t* m = usableMask(mask, field);
  HeightGrid wgt = field;
  // Weighting the heights before the blur and dividing afterwards takes masked-out cells out of
  // the average: an inside height of 4 and an outside one of 100 with equal kernel shares give
  // (0.5 * 4) / 0.5 = 4. Cells with almost no weight in reach keep their own height.
  for (size_t k = 0; k < field.data.size(); ++k) {
    double wt = m ? maskWeight(m[k]) : 1.0;
    wgt.data[k] = static_cast<float>(wt);
    out->data[k] = static_cast<float>(wt * field.data[k]);
  }
  blurMasked(*out, width, {});
  blurMasked(wgt, width, {});
  for (size_t k = 0; k < field.data.size(); ++k)
    out->data[k] = wgt.data[k] > 1e-4f ? static_cast<float>(static_cast<double>(out->data[k]) / wgt.data[k])
                                       : field.data[k];
  return out;
}

bool maskIncludes(const Mask& mask, size_t cellCount, size_t index) {
  if (mask.empty() || mask.size() != cellCount) return true;
  return index < mask.size() && mask[index] != 0;
}

double peakAfterReduce(const HeightGrid& field, const HeightGrid& base, const Mask& mask, double t) {
  const size_t n = std::min(field.data.size(), base.data.size());
  double peak = 0;
  for (size_t k = 0; k < n; ++k) {
    if (!maskIncludes(mask, field.data.size(), k)) continue;
    double v = field.data[k] - (1 - t) * base.data[k];
    if (v > peak) peak = v;  // NaN never counts
  }
  return peak;
}

ReduceResult reduceHeight(const HeightGrid& field, const HeightGrid& base, const Mask& mask, double fraction) {
  if (base.data.size() != field.data.size()) throw IndexError("the smoothed base does not match the field");
  const size_t n = field.data.size();
  double peak = 0;
  for (size_t k = 0; k < n; ++k)
    if (maskIncludes(mask, n, k) && field.data[k] > peak) peak = field.data[k];
  ReduceResult r;
  r.grid = std::make_shared<HeightGrid>(field);
  if (fraction >= 1 || !(peak > 0)) return r;
  double target = peak * std::clamp(fraction, 0.0, 1.0);
  std::vector<float>& g = r.grid->data;
  double p0 = peakAfterReduce(field, base, mask, 0);
  // Even with the base gone the details are too tall, so they are scaled as well. A peak of 10
  // over a base of 7 with fraction 0.2 has p0 3 and target 2, so f is 2/3.
  if (p0 > target) {
    double f = target / std::max(p0, 1e-9);
    for (size_t k = 0; k < n; ++k)
      g[k] = static_cast<float>(std::max((static_cast<double>(field.data[k]) - base.data[k]) * f, 0.0));
    r.keep = 0;
    return r;
  }
  // Bisection works because a larger share leaves a higher peak, as long as the base is not
  // negative. A single cell of 10 over a base of 8 with target 5 ends near 0.375; 30 halvings
  // narrow the range to about 1e-9.
  double lo = 0, hi = 1;
  for (int i = 0; i < 30; ++i) {
    double mid = (lo + hi) / 2;
    if (peakAfterReduce(field, base, mask, mid) > target)
      hi = mid;
    else
      lo = mid;
  }
  r.keep = (lo + hi) / 2;
  // The reduction applies to every cell, also outside the mask; the mask only steers the search
  // for the share.
  for (size_t k = 0; k < n; ++k)
    g[k] = static_cast<float>(std::max(static_cast<double>(field.data[k]) - (1 - r.keep) * base.data[k], 0.0));
  return r;
}

}  // namespace mirsel
