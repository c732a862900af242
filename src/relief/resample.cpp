// Resampling height grids with their masks: box-filter or linear weight tables per axis, applied
// separably; a masked bilinear sampler; a warp through a coordinate function; and the resize.
#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "relief/relief_internal.h"
#include "relief/resample.h"

namespace mirsel {

using relief_detail::cellCountChecked;
using relief_detail::toInt32Checked;

// Partial coverage stays apart from both ends: it gives at least 2, so a covered cell cannot read
// as outside, and at most 254, as 255 means full. 0.001 gives 2, 0.5 gives 128 and 0.997 gives
// 254. NaN gives 2.
uint8_t coverageByte(double x) {
  if (x >= 0.998) return 255;
  double r = std::round(x * 255);
  if (!(r >= 2)) r = 2;
  if (r > 254) r = 254;
  return static_cast<uint8_t>(r);
}

namespace {

// An index past either end becomes the edge cell: with count 4, index 4 gives 3 and -1 gives 0.
// The count must be at least 1, which the callers test, or the clamp's bounds would cross.
void addPair(WeightTable& t, double index, int32_t count, double weight) {
  // index is a whole number; clamping it in double keeps far-off positions from overflowing.
  t.indices.push_back(static_cast<int32_t>(std::clamp(index, 0.0, count - 1.0)));
  t.weights.push_back(weight);
}

// Target i owns the pairs from starts[i] up to starts[i + 1]. It must be called once per target,
// even for one without pairs, or the ranges of all later targets would shift.
void closeTarget(WeightTable& t) { t.starts.push_back(static_cast<int32_t>(t.indices.size())); }

// Linear interpolation at source coordinate c (cell i's centre at i + 0.5).
void linearPairs(WeightTable& t, double c, int32_t count) {
  // At c = 2.75, k is 2 and f is 0.25, so cell 2 gets 0.75 and cell 3 gets 0.25. On a cell's
  // centre f is 0 and a single pair is enough.
  double k = std::floor(c - 0.5), f = c - 0.5 - k;
  if (f < 1) addPair(t, k, count, 1 - f);
  if (f > 0) addPair(t, k + 1, count, f);
}

}  // namespace

// Target cell i covers the source from (i + offset) * scale + shift to the same for i + 1. What
// lies outside the source gets no pair, so the weights there sum to less than 1 and the coverage
// falls off; scaleWeights repeats the edge cells instead.
WeightTable axisWeights(int32_t sourceCount, int32_t targetCount, double offset, double scale, double shift) {
  WeightTable t;
  int32_t n = std::max(targetCount, 0);
  t.starts.reserve(static_cast<size_t>(n) + 1);
  t.starts.push_back(0);
  double as = std::fabs(scale);
  for (int32_t i = 0; i < n; ++i) {
    double a = (i + offset) * scale + shift, b = (i + 1 + offset) * scale + shift;
    if (std::isnan(a)) a = b;
    if (std::isnan(b)) b = a;
    // A negative scale, a mirrored axis, gives the ends in reverse order.
    double lo = std::min(a, b), hi = std::max(a, b);
    if (sourceCount > 0 && as >= 1) {
      // Box filter; the loop bounds are clamped to the source in double before any conversion.
      double first = std::max(std::floor(lo + 1e-9), 0.0);
      double last = std::min(sourceCount - 1.0, std::ceil(hi - 1e-9) - 1);
      // Each weight is the share of the span that lies in cell s. With scale 2.5 and no offset or
      // shift, target 0 spans 0 to 2.5: cells 0 and 1 get 0.4 each and cell 2 gets 0.2.
      for (double s = first; s <= last; s += 1) {
        double w = (std::min(hi, s + 1) - std::max(lo, s)) / as;
        if (w > 0) addPair(t, s, sourceCount, w);
      }
    } else if (sourceCount > 0) {
      double c = (lo + hi) / 2;
      // A middle outside the source yields no pairs. One within half a cell of an edge still gets
      // full weight: at 0.25 both pairs clamp to cell 0, with 0.25 and 0.75.
      if (c >= 0 && c <= sourceCount) linearPairs(t, c, sourceCount);
    }
    closeTarget(t);
  }
  return t;
}

// The factor is target cells per source cell, the inverse of the scale in axisWeights. Below 1
// each target averages its span, otherwise it interpolates at its centre.
WeightTable scaleWeights(int32_t sourceCount, int32_t targetCount, double factor) {
  WeightTable t;
  int32_t n = std::max(targetCount, 0);
  t.starts.reserve(static_cast<size_t>(n) + 1);
  t.starts.push_back(0);
  for (int32_t i = 0; i < n; ++i) {
    if (sourceCount > 0 && factor < 1) {
      double a = i / factor, b = (i + 1) / factor, span = b - a;
      if (!(span > 0)) {
        // A factor of 0 or below covers no source cell.
        closeTarget(t);
        continue;
      }
      double first = std::floor(a + 1e-9), last = std::ceil(b - 1e-9) - 1;
      // Cells past either end of the source all clamp onto its edge cell: their weights are summed
      // into one pair, so that a tiny factor cannot make an endless loop.
      if (first < 0) {
        double w = (std::min(b, 0.0) - a) / span;
        if (w > 0) addPair(t, 0, sourceCount, w);
        first = 0;
      }
      double inLast = std::min(last, sourceCount - 1.0);
      for (double s = first; s <= inLast; s += 1) {
        double w = (std::min(b, s + 1) - std::max(a, s)) / span;
        if (w > 0) addPair(t, s, sourceCount, w);
      }
      // The target count is rounded, so the last span can run past the source. Five cells at
      // factor 0.5 make 3 targets, the last spanning 4 to 6: cell 4 gets 0.5 for its own part and
      // 0.5 again for the part beyond, and the sum stays 1.
      if (last > sourceCount - 1.0) {
        double from = std::max(a, static_cast<double>(sourceCount));
        double w = (b - from) / span;
        if (w > 0) addPair(t, sourceCount - 1.0, sourceCount, w);
      }
    } else if (sourceCount > 0) {
      // At factor 2, target 1 has its centre at 0.75, which gives cell 0 the weight 0.75 and cell
      // 1 the weight 0.25.
      double c = (i + 0.5) / factor;
      if (std::isfinite(c)) linearPairs(t, c, sourceCount);
    }
    closeTarget(t);
  }
  return t;
}

// The tables must have been made for this grid's width and height, as their indices go into the
// heights without a bounds check.
MaskedGrid applyAxisWeights(const HeightGrid& grid, const Mask& mask, const WeightTable& columns,
                            const WeightTable& rows, bool makeMask) {
  int32_t W = columns.count(), H = rows.count();
  int32_t n = cellCountChecked(W, H);
  MaskedGrid out;
  out.grid = {W, H, grid.ox, grid.oy, grid.cell, std::vector<float>(static_cast<size_t>(n), 0.0f)};
  if (makeMask) out.mask.assign(static_cast<size_t>(n), 0);
  bool masked = !mask.empty();
  size_t sw = static_cast<size_t>(grid.w);
  for (int32_t r = 0; r < H; ++r) {
    for (int32_t c = 0; c < W; ++c) {
      double value = 0, coverage = 0;
      for (int32_t p = rows.starts[r]; p < rows.starts[r + 1]; ++p) {
        size_t rowBase = static_cast<size_t>(rows.indices[p]) * sw;
        double wr = rows.weights[p];
        for (int32_t q = columns.starts[c]; q < columns.starts[c + 1]; ++q) {
          size_t k = rowBase + static_cast<size_t>(columns.indices[q]);
          double m = 1;
          if (masked) {
            uint8_t b = mask.at(k);
            if (b == 0) continue;
            m = maskWeight(b);
          }
          double wq = columns.weights[q] * wr;
          // As in fillAligned, only the coverage is scaled by the mask, and the value is not
          // divided by it.
          value += wq * grid.data[k];
          coverage += wq * m;
        }
      }
      // A cell with too little coverage keeps height 0 and mask 0 from the initial fill.
      if (coverage >= kCoverageMin) {
        size_t t = static_cast<size_t>(r) * static_cast<size_t>(W) + static_cast<size_t>(c);
        out.grid.data[t] = static_cast<float>(value);
        if (makeMask) out.mask[t] = coverageByte(std::min(coverage, 1.0));
      }
    }
  }
  return out;
}

// Returns the coverage first and the value second.
std::pair<double, double> sampleMasked(const HeightGrid& grid, const Mask& mask, double x, double y, bool clamp) {
  relief_detail::checkMaskSize(mask, grid);
  double coverage, value;
  relief_detail::sampleMaskedRaw(grid.data.data(), mask.empty() ? nullptr : mask.data(), grid.w, grid.h, x, y, clamp,
                                 coverage, value);
  return {coverage, value};
}

// The lookup gets the centre of a target cell and returns a position for sampleMasked. With step 2
// or more it is called only at every step-th cell and the samples between are interpolated, which
// trades accuracy for fewer lookups.
MaskedGrid warpGrid(const HeightGrid& grid, const Mask& mask, int32_t w, int32_t h, const WarpLookup& lookup,
                    int32_t step, bool clamp, bool makeMask) {
  int32_t n = cellCountChecked(w, h);
  MaskedGrid out;
  out.grid = {w, h, grid.ox, grid.oy, grid.cell, std::vector<float>(static_cast<size_t>(n), 0.0f)};
  if (makeMask) out.mask.assign(static_cast<size_t>(n), 0);
  auto put = [&](int32_t c, int32_t r, double coverage, double value) {
    // The negated test also drops a NaN coverage.
    if (!(coverage >= kCoverageMin)) return;
    size_t t = static_cast<size_t>(r) * static_cast<size_t>(w) + static_cast<size_t>(c);
    out.grid.data[t] = static_cast<float>(value);
    if (makeMask) out.mask[t] = coverageByte(std::min(coverage, 1.0));
  };
  if (step <= 1) {
    for (int32_t r = 0; r < h; ++r)
      for (int32_t c = 0; c < w; ++c) {
        Vec2 s = lookup(c + 0.5, r + 0.5);
        auto [cov, val] = sampleMasked(grid, mask, s.x, s.y, clamp);
        put(c, r, cov, val);
      }
    return out;
  }
  // With no cells, the node positions below would be clamped to -1.
  if (w == 0 || h == 0) return out;
  // There is one node more than whole steps need, so that node p + 1 exists for every cell. With w
  // = 10 and step 4 the nodes are at 0, 4, 8 and, clamped to the last cell, 9.
  int64_t nx = (w - 1) / step + 2, ny = (h - 1) / step + 2;
  std::vector<double> cov(static_cast<size_t>(nx * ny)), val(static_cast<size_t>(nx * ny));
  for (int64_t q = 0; q < ny; ++q)
    for (int64_t p = 0; p < nx; ++p) {
      Vec2 s = lookup(std::min<int64_t>(p * step, w - 1) + 0.5, std::min<int64_t>(q * step, h - 1) + 0.5);
      auto [cv, vv] = sampleMasked(grid, mask, s.x, s.y, clamp);
      cov[static_cast<size_t>(q * nx + p)] = cv;
      val[static_cast<size_t>(q * nx + p)] = vv;
    }
  auto frac = [&](int64_t c, int64_t p, int32_t size) {
    // The last interval can be shorter than step, or empty: with w = 9 and step 4 the last two
    // nodes both sit at 8, and returning 0 avoids dividing by that zero distance.
    double d = static_cast<double>(std::min<int64_t>((p + 1) * step, size - 1) - p * step);
    return d == 0 ? 0.0 : (c - p * step) / d;
  };
  for (int32_t r = 0; r < h; ++r) {
    int64_t q = r / step;
    double fy = frac(r, q, h);
    for (int32_t c = 0; c < w; ++c) {
      int64_t p = c / step;
      double fx = frac(c, p, w);
      size_t a = static_cast<size_t>(q * nx + p), b = a + static_cast<size_t>(nx);
      auto lerp2 = [&](const std::vector<double>& v) {
        double lo = v[a] * (1 - fx) + v[a + 1] * fx, hi = v[b] * (1 - fx) + v[b + 1] * fx;
        return lo * (1 - fy) + hi * fy;
      };
      // Coverage and value are interpolated separately, and the coverage threshold is applied to
      // the interpolated result.
      put(c, r, lerp2(cov), lerp2(val));
    }
  }
  return out;
}

MaskedGrid resizeGrid(const HeightGrid& grid, const Mask& mask, double sx, double sy, int32_t step) {
  // Even a tiny factor leaves one cell per side.
  int32_t W = std::max(toInt32Checked(std::round(grid.w * sx)), 1);
  int32_t H = std::max(toInt32Checked(std::round(grid.h * sy)), 1);
  // Called for its check alone, so that an oversized result is caught before the weight tables are
  // built.
  cellCountChecked(W, H);
  bool makeMask = !mask.empty();
  if (step < 2)
    return applyAxisWeights(grid, mask, scaleWeights(grid.w, W, sx), scaleWeights(grid.h, H, sy), makeMask);
  // Dividing by the factor leads back to the source, and 0.5 comes off because the sampler has
  // cell centres at whole numbers.
  return warpGrid(grid, mask, W, H, [sx, sy](double x, double y) { return Vec2{x / sx - 0.5, y / sy - 0.5}; }, step,
                  true, makeMask);
}

}  // namespace mirsel
