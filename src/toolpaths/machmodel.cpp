/*
 * Builds the height grid the tool must stay above and derives from it how low the tool tip may go.
 * A model starts flat or from a relief, may have its bare cells lowered, and supplies the outline
 * to machine within. toolTipSurface then takes, for each cell, the highest value of model height
 * minus cutter height over the cutter's footprint. Both of its variants read row maxima from a
 * RowMaxRing, which must be advanced to the last row needed before each output row.
 */
#include "toolpaths/machmodel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "geometry/boolean.h"
#include "geometry/offset.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/progress.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

// Starting value for maxima, far below real heights, so that the first cell compared replaces it.
constexpr float kLow = -1e30f;
constexpr float kInfMachmodel = std::numeric_limits<float>::infinity();

// A NaN in b is passed over because the comparison is false; a NaN in a stays.
inline float fmaxf2(float a, float b) { return b > a ? b : a; }

Polygons stockRing(const Bounds& s) {
  return {{{s.minX, s.minY}, {s.maxX, s.minY}, {s.maxX, s.maxY}, {s.minX, s.maxY}}};
}

// A cell count from a size: rounded half away from zero, at least 2, and within int32.
int32_t cellCount(double size, double cell) {
  double n = std::round(size / cell);
  // Written negated so that a NaN size also becomes 2.
  if (!(n >= 2)) n = 2;
  if (!(n <= 2147483647.0)) throw OverflowError("the model grid is too large");
  return static_cast<int32_t>(n);
}

// R = ceil(radius / cell), at least 0 and, since rows and columns beyond the grid add nothing, at
// most the grid's larger side, so that a huge stored radius allocates no more than the grid.
int32_t cellRadius(double radius, double cell, int32_t maxSide) {
  const double r = std::ceil(radius / cell);
  if (!(r > 0)) return 0;
  return r >= double(maxSide) ? maxSide : static_cast<int32_t>(r);
}

// The distinct half-widths of w (ignoring -1) in order of first appearance, and each row's entry.
std::vector<int32_t> distinctWidths(const std::vector<int32_t>& w, std::vector<int32_t>& entry) {
  std::vector<int32_t> out;
  entry.assign(w.size(), -1);
  for (size_t j = 0; j < w.size(); ++j) {
    if (w[j] < 0) continue;
    auto it = std::find(out.begin(), out.end(), w[j]);
    // The index is taken before the push, which may invalidate the iterator. Widths 3, 3, 2, -1
    // give the list 3, 2 and the entries 0, 0, 1, -1.
    entry[j] = static_cast<int32_t>(it - out.begin());
    if (it == out.end()) out.push_back(w[j]);
  }
  return out;
}

HeightGridPtr emptyLike(const HeightGrid& g) { return newHeightGrid(g.w, g.h, g.ox, g.oy, g.cell, 0.0f); }

// An empty range turns off both the progress report and the stop check; otherwise they come every
// 16 rows.
void reportRow(int32_t y, int32_t H, double from, double to) {
  if (y % 16 == 0 && from < to) checkOpStopIn(from, to, double(y) / double(H));
}

}  // namespace

// The base equals the surface, so the whole grid counts as bare if applyPastBase follows.
MachiningModel flatMachiningModel(double width, double height, double originX, double originY, double cell,
                                  double z, double top, double bottom) {
  MachiningModel m;
  m.grid = newHeightGrid(cellCount(width, cell), cellCount(height, cell), originX, originY, cell,
                         static_cast<float>(z));
  m.top = top;
  m.bottom = bottom;
  m.base = z;
  return m;
}

MachiningModel reliefMachiningModel(Relief& relief, double top, double bottom, double gap) {
  updateRelief(relief);
  MachiningModel m;
  // Works on a copy, as the loop below overwrites every cell and the relief must keep its own
  // heights.
  m.grid = relief.composite ? copyHeightGrid(*relief.composite) : newHeightGrid(0, 0, relief.ox, relief.oy, relief.cell, 0);
  // Puts the relief's top a gap below the material top. With top 0, gap 1 and relief top 5 the
  // shift is -6, so height 5 lands at -1 and height 0 at -6, which becomes the base.
  const double shift = top - gap - relief.top;
  for (float& v : m.grid->data) {
    // A cell without surface has nothing the tool must stay above.
    if (std::isnan(v)) {
      v = static_cast<float>(bottom);
      continue;
    }
    // The clamp needs bottom to be no higher than top.
    v = static_cast<float>(std::clamp(double(v) + shift, bottom, top));
  }
  m.top = top;
  m.bottom = bottom;
  m.base = shift;
  return m;
}

void applyPastBase(MachiningModel& model, double pastBase) {
  if (!(pastBase > 0) || !model.grid) return;
  // Replaced by a copy before writing, so the grid the old pointer led to is unchanged.
  model.grid = copyHeightGrid(*model.grid);
  const float bare = static_cast<float>(model.base + 1e-6);
  // With base -6 and pastBase 2, a cell at -6 drops to -8, while one already at -10 keeps its
  // depth.
  const float low = static_cast<float>(model.base - pastBase);
  for (float& v : model.grid->data)
    if (v <= bare) v = std::min(v, low);
}

Polygons machiningBoundary(BoundaryKind kind, const Bounds& stock, const MachiningModel& model,
                           const std::vector<Path>& paths, double offset, double tolerance) {
  Polygons region;
  switch (kind) {
    case BoundaryKind::model:
      // The contour level lies 1e-4 above the base, so bare cells fall outside the outline. A
      // model with no contour falls back to the stock rectangle.
      if (model.grid && model.grid->w > 0 && model.grid->h > 0)
        region = gridContours(*model.grid, model.base + 1e-4, tolerance);
      if (region.empty()) region = stockRing(stock);
      break;
    case BoundaryKind::selection:
      // A selection without closed vectors gives an empty region, with no fallback to the stock.
      region = closedRegion(paths, tolerance);
      break;
    default:
      region = stockRing(stock);
      break;
  }
  if (std::fabs(offset) > 1e-9 && !region.empty()) region = offsetPolygons(region, offset, tolerance, JoinKind::round);
  return region;
}

// A quarter of the radius that shapes the finest detail, at least 0.02. A cutter of radius 3 in
// the default case gives 0.75, and a V-bit with a 0.1 tip gives 0.05 through the 0.2 floor. A NaN
// step also ends as 0.02.
double toolSampleStep(const ToolData& tool) {
  const double radius = toolRadius(tool);
  double r;
  switch (tool.kind) {
    case ToolKind::vBit:
    case ToolKind::engraving:
    case ToolKind::drill:
      r = std::max(tool.tipDiameter / 2, 0.2);
      break;
    case ToolKind::taperedBallNose:
      r = tool.tipDiameter / 2;
      break;
    case ToolKind::radiusedEndMill:
      // std::min would return a NaN radius given as its first argument, so that case takes the
      // corner radius directly.
      r = std::isnan(radius) ? tool.cornerRadius : std::min(radius, tool.cornerRadius);
      r = std::max(r, 0.2);
      break;
    case ToolKind::formTool:
      r = 0.4;
      break;
    default:
      r = radius;
      break;
  }
  const double step = r / 4;
  return step > 0.02 ? step : 0.02;
}

FineGridPlan fineGridPlan(const Bounds& box, double finestCell, double toolStep, double compositeCell) {
  FineGridPlan plan;
  const double width = box.maxX - box.minX, height = box.maxY - box.minY;
  if (finestCell == std::numeric_limits<double>::infinity()) return plan;
  if (!(width > 0) || !(height > 0)) return plan;
  // A NaN finest cell means no limit from the model, so the tool's step decides alone.
  double cell = std::isnan(finestCell) ? toolStep : std::max(finestCell, toolStep);
  // Holds the grid to about 16 million cells: a box of 8000 by 8000 gets a cell of at least 2.
  cell = std::max(cell, std::sqrt(width * height / 16000000.0));
  // A finer grid is planned only if its cell is at most 0.8 of the composite's; for 0.5 that means
  // 0.4 or less.
  if (!(cell <= 0.8 * compositeCell)) return plan;
  // The small subtraction stops a quotient that rounding left just above a whole number from
  // adding a column.
  const double cols = std::max(2.0, std::ceil(width / cell - 1e-9));
  const double rows = std::max(2.0, std::ceil(height / cell - 1e-9));
  if (!(cols <= 2147483647.0 && rows <= 2147483647.0)) return plan;
  plan.ok = true;
  plan.cell = cell;
  plan.cols = static_cast<int32_t>(cols);
  plan.rows = static_cast<int32_t>(rows);
  return plan;
}

namespace {

// Van Herk / Gil-Werman: prefix maxima forward and suffix maxima backward within blocks of 2w + 1,
// so any window is the larger of one suffix and one prefix, whatever w is. pre and suf hold n each.
void runningMaxInto(const float* row, int32_t n, int32_t w, float* out, float* pre, float* suf) {
  if (n <= 0) return;
  if (w <= 0) {
    std::copy(row, row + n, out);
    return;
  }
  if (w >= n) w = n;  // a window wider than the row is the whole row
  // 64 bits, because twice a width near the int32 limit would overflow.
  const int64_t b = 2 * int64_t(w) + 1;
  for (int64_t s = 0; s < n; s += b) {
    const int64_t e = std::min<int64_t>(s + b, n);
    pre[s] = row[s];
    for (int64_t x = s + 1; x < e; ++x) pre[x] = fmaxf2(pre[x - 1], row[x]);
    suf[e - 1] = row[e - 1];
    for (int64_t x = e - 2; x >= s; --x) suf[x] = fmaxf2(suf[x + 1], row[x]);
  }
  for (int64_t x = 0; x < n; ++x) {
    const int64_t l = std::max<int64_t>(0, x - w), r = std::min<int64_t>(n - 1, x + w);
    // A window inside one block is either a full block or cut off by an end of the row, so one
    // array covers it. Otherwise it spans two adjacent blocks: with w = 1 and blocks of 3, x = 3
    // covers 2 to 4 and takes suf[2] and pre[4].
    if (l / b == r / b)
      out[x] = (l % b == 0) ? pre[r] : suf[l];
    else
      out[x] = fmaxf2(suf[l], pre[r]);
  }
}

}  // namespace

void runningMaxRow(const float* row, int32_t n, int32_t w, float* out) {
  if (n <= 0) return;
  std::vector<float> pre(static_cast<size_t>(n)), suf(static_cast<size_t>(n));
  runningMaxInto(row, n, w, out, pre.data(), suf.data());
}

// Holds only the rows one output row can reach, 2R + 1 of them or the whole grid if that is less,
// with a line of W maxima for each distinct width.
RowMaxRing newRowMaxRing(int32_t R, std::vector<int32_t> widths, int32_t W, int32_t H) {
  RowMaxRing ring;
  ring.ringRows = static_cast<int32_t>(std::min<int64_t>(2 * int64_t(R) + 1, std::max(H, 1)));
  ring.widths = std::move(widths);
  ring.W = W;
  ring.rowBuf.assign(static_cast<size_t>(W), kLow);
  ring.maxima.assign(static_cast<size_t>(ring.ringRows) * ring.widths.size() * static_cast<size_t>(W), kLow);
  ring.scratchA.assign(static_cast<size_t>(W), 0);
  ring.scratchB.assign(static_cast<size_t>(W), 0);
  return ring;
}

// Laid out by slot, then width, then column. With 5 ring rows, 3 widths and W = 100, row 7 at
// width entry 1 uses slot 2 and starts at 700.
size_t rowMaxIndex(const RowMaxRing& ring, int32_t k, int32_t wi) {
  const size_t slot = static_cast<size_t>(k % ring.ringRows);
  return (slot * ring.widths.size() + static_cast<size_t>(wi)) * static_cast<size_t>(ring.W);
}

// Each new row overwrites the one ringRows before it. Going past y + R while working on row y
// could therefore destroy rows still needed. The counter persists, so each row is computed once.
void advanceRowMaxRing(RowMaxRing& ring, const HeightGrid& grid, int32_t upTo) {
  upTo = std::min(upTo, grid.h - 1);
  for (; ring.next <= upTo; ++ring.next) {
    const float* row = grid.data.data() + static_cast<size_t>(ring.next) * static_cast<size_t>(grid.w);
    for (size_t wi = 0; wi < ring.widths.size(); ++wi)
      runningMaxInto(row, grid.w, ring.widths[wi], ring.maxima.data() + rowMaxIndex(ring, ring.next, int32_t(wi)),
                     ring.scratchA.data(), ring.scratchB.data());
  }
}

HeightGridPtr toolTipSurface(const MachiningModel& model, const ToolData& tool, double offset, double from,
                             double to) {
  if (tool.kind != ToolKind::endMill) return toolTipSurfaceProfiled(model, tool, offset, from, to);
  const HeightGrid& g = *model.grid;
  HeightGridPtr out = emptyLike(g);
  const int32_t W = g.w, H = g.h;
  if (W <= 0 || H <= 0) return out;
  const int32_t maxSide = std::max(W, H);
  const double r = toolRadius(tool), cell = g.cell;
  const int32_t R = cellRadius(r, cell, maxSide);

  std::vector<int32_t> w(static_cast<size_t>(R) + 1);
  for (int32_t j = 0; j <= R; ++j) {
    // Half the disc's width at j rows from its centre. Radius 3 at cell 1 gives 3, 2, 2, 0, so two
    // rows share one set of maxima. As R is rounded up, the last row can miss the disc and is
    // marked -1.
    const double P = r * r - (j * cell) * (j * cell);
    if (!(P >= 0)) {
      w[j] = -1;
      continue;
    }
    // The 1e-9 keeps a quotient that rounding left just under a whole number from losing a cell.
    const double hw = std::floor(std::sqrt(P) / cell + 1e-9);
    w[j] = hw >= double(maxSide) ? maxSide : static_cast<int32_t>(hw);
  }
  std::vector<int32_t> entry;
  RowMaxRing ring = newRowMaxRing(R, distinctWidths(w, entry), W, H);
  const float off = static_cast<float>(offset);

  for (int32_t y = 0; y < H; ++y) {
    reportRow(y, H, from, to);
    advanceRowMaxRing(ring, g, static_cast<int32_t>(std::min<int64_t>(H - 1, int64_t(y) + R)));
    std::fill(ring.rowBuf.begin(), ring.rowBuf.end(), kLow);
    const int32_t lo = static_cast<int32_t>(std::max<int64_t>(0, int64_t(y) - R));
    const int32_t hi = static_cast<int32_t>(std::min<int64_t>(H - 1, int64_t(y) + R));
    for (int32_t yy = lo; yy <= hi; ++yy) {
      // The disc is symmetric, so rows above and below the centre share an entry.
      const int32_t e = entry[static_cast<size_t>(std::abs(yy - y))];
      if (e < 0) continue;
      const float* m = ring.maxima.data() + rowMaxIndex(ring, yy, e);
      for (int32_t x = 0; x < W; ++x) ring.rowBuf[x] = fmaxf2(ring.rowBuf[x], m[x]);
    }
    float* dst = out->data.data() + static_cast<size_t>(y) * static_cast<size_t>(W);
    for (int32_t x = 0; x < W; ++x) dst[x] = ring.rowBuf[x] + off;
  }
  return out;
}

// Handles cutters whose height varies across the radius. Row maxima cannot give the answer
// directly here; they serve as upper bounds that let whole rows and the outer columns be skipped
// without changing the result.
HeightGridPtr toolTipSurfaceProfiled(const MachiningModel& model, const ToolData& tool, double offset,
                                     double from, double to) {
  const HeightGrid& g = *model.grid;
  HeightGridPtr out = emptyLike(g);
  const int32_t W = g.w, H = g.h;
  if (W <= 0 || H <= 0) return out;
  const double cell = g.cell;
  const int32_t R = cellRadius(toolRadius(tool), cell, std::max(W, H));
  const size_t S = static_cast<size_t>(R) + 1;

  // The sampled profile h, its width per row, and the lowest the cutter gets at or beyond column i.
  std::vector<float> h(S * S), m(S * (S + 1));
  std::vector<int32_t> w(S, -1);
  for (size_t j = 0; j < S; ++j) {
    for (size_t i = 0; i < S; ++i) {
      const double z = toolHeightAt(tool, std::sqrt(double(i * i + j * j)) * cell);
      h[j * S + i] = std::isinf(z) ? kInfMachmodel : static_cast<float>(z);
      // Ends as the last column where the cutter has a finite height, or -1 if the row has none.
      if (!std::isinf(h[j * S + i])) w[j] = static_cast<int32_t>(i);
    }
    // The extra column of infinity gives the backward minimum below something to start from.
    m[j * (S + 1) + S] = kInfMachmodel;
    for (size_t i = S; i-- > 0;) m[j * (S + 1) + i] = std::min(h[j * S + i], m[j * (S + 1) + i + 1]);
  }
  std::vector<int32_t> entry;
  RowMaxRing ring = newRowMaxRing(R, distinctWidths(w, entry), W, H);
  // Nearest rows first (0, 1, -1, 2, -2), since they tend to raise t early and let more of the
  // later rows be skipped.
  std::vector<int32_t> order{0};
  for (int32_t d = 1; d <= R; ++d) {
    order.push_back(d);
    order.push_back(-d);
  }
  const float off = static_cast<float>(offset);

  for (int32_t y = 0; y < H; ++y) {
    reportRow(y, H, from, to);
    advanceRowMaxRing(ring, g, static_cast<int32_t>(std::min<int64_t>(H - 1, int64_t(y) + R)));
    float* dst = out->data.data() + static_cast<size_t>(y) * static_cast<size_t>(W);
    for (int32_t x = 0; x < W; ++x) {
      float t = kLow;
      for (int32_t dy : order) {
        const int64_t yy = int64_t(y) + dy;
        // Cells beyond the grid put no limit on the tool.
        if (yy < 0 || yy >= H) continue;
        const size_t j = static_cast<size_t>(std::abs(dy));
        const int32_t wj = w[j];
        if (wj < 0) continue;
        const float M = ring.maxima[rowMaxIndex(ring, int32_t(yy), entry[j]) + static_cast<size_t>(x)];
        const float* mj = m.data() + j * (S + 1);
        const float* hj = h.data() + j * S;
        // M is the row's highest cell under the cutter and mj[0] the cutter's lowest height there,
        // so their difference is the most this row could give.
        if (t >= M - mj[0]) continue;
        const float* row = g.data.data() + static_cast<size_t>(yy) * static_cast<size_t>(W);
        if (!std::isinf(hj[0])) t = fmaxf2(t, row[x] - hj[0]);
        for (int32_t i = 1; i <= wj; ++i) {
          // The same bound for the columns from i outwards: with M = 2 and mj[i] = 3 they give at
          // most -1, so t = -1 ends the row. The bound only falls as i grows, so stopping is
          // final.
          if (t >= M - mj[i]) break;
          const float hi = hj[i];
          if (std::isinf(hi)) continue;
          if (int64_t(x) + i < W) t = fmaxf2(t, row[x + i] - hi);
          if (x - i >= 0) t = fmaxf2(t, row[x - i] - hi);
        }
      }
      dst[x] = t + off;
    }
  }
  return out;
}

}  // namespace mirsel
