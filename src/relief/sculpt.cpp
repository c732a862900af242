// The sculpt brushes.
#include "relief/sculpt.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "relief/relief_internal.h"

namespace mirsel {

namespace {

// The resolved form of one brush touch: radius in world units, strength as a 0..1 fraction, peak
// height change and the inclusive lattice box to visit. dabGeometry fills it before any height
// changes, and sculptComponent then narrows its own copy of the box.
struct Dab {
  double r = 0;
  double s = 0;
  double amount = 0;
  CellBox box;
};

// Turns the brush settings into numbers the cell loop can use. With diameter 10, strength 50 and
// cell 0.1, r is 5, s is 0.5 and amount is max(0.3, 0.05) * 0.5 = 0.15.
Dab dabGeometry(const Relief& relief, double px, double py, const SculptParams& p) {
  Dab d;
  double half = p.diameter / 2;
  // The radius is at least one cell, so that a tiny brush still reaches a cell centre.
  d.r = half >= relief.cell ? half : relief.cell;  // a NaN diameter counts as smaller
  if (std::isnan(d.r)) d.r = half;
  double st = std::isnan(p.strength) ? 0 : std::clamp(p.strength, 0.0, 100.0);
  d.s = st / 100;
  d.amount = std::max(0.03 * p.diameter, 0.5 * relief.cell) * d.s;
  auto cellOf = [](double v) {
    // Clamped in double so a point far off the lattice cannot overflow the index.
    if (std::isnan(v)) return 0.0;
    return std::clamp(v, -1e9, 1e9);
  };
  // The box is rounded outwards and may hold cells beyond the circle; the distance test in
  // sculptComponent drops those. With px 10, r 5, origin 0 and cell 1 it spans 5..15.
  double fx0 = cellOf(std::floor((px - d.r - relief.ox) / relief.cell));
  double fx1 = cellOf(std::ceil((px + d.r - relief.ox) / relief.cell));
  double fy0 = cellOf(std::floor((py - d.r - relief.oy) / relief.cell));
  double fy1 = cellOf(std::ceil((py + d.r - relief.oy) / relief.cell));
  // A brush wholly off the relief ends with its low bound above its high bound, which marks the
  // box as empty.
  d.box.x0 = static_cast<int32_t>(std::max(fx0, 0.0));
  d.box.x1 = static_cast<int32_t>(std::min(fx1, relief.width - 1.0));
  d.box.y0 = static_cast<int32_t>(std::max(fy0, 0.0));
  d.box.y1 = static_cast<int32_t>(std::min(fy1, relief.height - 1.0));
  // cellOf turns NaN into 0, which would look like a real cell, so a NaN centre or unusable radius
  // has to reset the box here.
  if (!(d.r > 0) || std::isnan(px) || std::isnan(py)) d.box = CellBox{};
  return d;
}

// The brush box widened by k cells and clipped to the field, in field cells.
struct SnapRect {
  int32_t i0, j0, w, h;
};

// Works in int64 so that a margin k of up to 1e9 cannot overflow. With box.x0 20, cellX 5 and k 2,
// i0 is 13; no overlap gives a width or height of 0.
SnapRect snapshotRect(const Component& c, const CellBox& box, int64_t k) {
  const HeightGrid& f = *c.field;
  int64_t i0 = std::max<int64_t>(0, box.x0 - k - c.cellX), i1 = std::min<int64_t>(f.w - 1, box.x1 + k - c.cellX);
  int64_t j0 = std::max<int64_t>(0, box.y0 - k - c.cellY), j1 = std::min<int64_t>(f.h - 1, box.y1 + k - c.cellY);
  SnapRect s{static_cast<int32_t>(i0), static_cast<int32_t>(j0), static_cast<int32_t>(std::max<int64_t>(0, i1 - i0 + 1)),
             static_cast<int32_t>(std::max<int64_t>(0, j1 - j0 + 1))};
  return s;
}

// Copies the heights row by row, so smudge reads what was there before the dab while the loop
// overwrites the field.
SculptSnapshot takeHeights(const HeightGrid& f, const SnapRect& r) {
  SculptSnapshot s;
  s.w = r.w;
  s.h = r.h;
  s.data.resize(static_cast<size_t>(r.w) * static_cast<size_t>(r.h));
  for (int32_t j = 0; j < r.h; ++j)
    std::copy_n(f.data.data() + static_cast<size_t>(r.j0 + j) * f.w + r.i0, r.w, s.data.data() + static_cast<size_t>(j) * r.w);
  return s;
}

// Summed-area table of (W + 1) x (H + 1) with a zero first row and column.
std::vector<double> summedArea(const HeightGrid& f, const SnapRect& r) {
  size_t W = static_cast<size_t>(r.w) + 1;
  std::vector<double> s(W * (static_cast<size_t>(r.h) + 1), 0.0);
  for (int32_t j = 0; j < r.h; ++j) {
    double row = 0;
    const float* src = f.data.data() + static_cast<size_t>(r.j0 + j) * f.w + r.i0;
    for (int32_t i = 0; i < r.w; ++i) {
      row += src[i];
      // Each entry holds the sum of all cells above and to the left: the running sum of this row
      // plus the entry one row up.
      s[(j + 1) * W + i + 1] = s[j * W + i + 1] + row;
    }
  }
  return s;
}

// Mean of the square of half-width k around (u, w), from four table lookups whatever the size of
// k. The window is cut at the rect's edges and divided by the cells really covered: at corner (0,
// 0) with k 1 that is 4 cells, not 9.
double squareMean(const std::vector<double>& S, const SnapRect& r, int64_t u, int64_t w, int64_t k) {
  int64_t a0 = std::max<int64_t>(0, u - k), a1 = std::min<int64_t>(r.w - 1, u + k);
  int64_t b0 = std::max<int64_t>(0, w - k), b1 = std::min<int64_t>(r.h - 1, w + k);
  size_t W = static_cast<size_t>(r.w) + 1;
  double sum = S[(b1 + 1) * W + a1 + 1] - S[b0 * W + a1 + 1] - S[(b1 + 1) * W + a0] + S[b0 * W + a0];
  return sum / static_cast<double>((a1 - a0 + 1) * (b1 - b0 + 1));
}

}  // namespace

const char* sculptBrushLabel(SculptBrush brush) {
  switch (brush) {
    case SculptBrush::smooth: return "Smooth";
    case SculptBrush::deposit: return "Deposit";
    case SculptBrush::carve: return "Carve";
    case SculptBrush::flatten: return "Flatten";
    case SculptBrush::smudge: return "Smudge";
    default: return "";
  }
}

// The struct's own defaults have diameter and strength 0, so a usable brush needs this call; it
// also clears both keep flags and the height range.
void initSculptParams(SculptParams& params) {
  params = SculptParams{};
  params.brush = SculptBrush::smooth;
  params.diameter = 10;
  params.strength = 50;
}

// Bilinear read in snapshot cell units, where whole numbers are cell centres. Positions outside
// are clamped to the border, so a smudge from beyond the edge repeats the edge height.
double sampleSnapshot(double fx, double fy, const SculptSnapshot& snapshot) {
  if (snapshot.w <= 0 || snapshot.h <= 0 || snapshot.data.empty()) return 0;
  // NaN would pass through the clamp and make the integer casts below undefined.
  if (std::isnan(fx) || std::isnan(fy)) return std::nan("");
  fx = std::clamp(fx, 0.0, snapshot.w - 1.0);
  fy = std::clamp(fy, 0.0, snapshot.h - 1.0);
  int64_t u = static_cast<int64_t>(std::floor(fx)), v = static_cast<int64_t>(std::floor(fy));
  // On the last column or row the second neighbour is the cell itself, which keeps the index in
  // range; its weight is 0 there.
  int64_t u1 = std::min<int64_t>(u + 1, snapshot.w - 1), v1 = std::min<int64_t>(v + 1, snapshot.h - 1);
  double a = fx - u, b = fy - v;
  auto at = [&](int64_t i, int64_t j) { return static_cast<double>(snapshot.data[static_cast<size_t>(j * snapshot.w + i)]); };
  return (at(u, v) * (1 - a) + at(u1, v) * a) * (1 - b) + (at(u, v1) * (1 - a) + at(u1, v1) * a) * b;
}

void growComponentField(const Relief& relief, Component& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!c.field) return;
  HeightGrid& f = *c.field;
  int64_t cx1 = static_cast<int64_t>(c.cellX) + f.w - 1, cy1 = static_cast<int64_t>(c.cellY) + f.h - 1;
  // A box already covered leaves the field, mask and origin untouched.
  if (x0 >= c.cellX && y0 >= c.cellY && x1 <= cx1 && y1 <= cy1) return;
  // The new extent is the union of the old field and the box plus margin. A field over 0..49 with
  // a box of 40..55 becomes 0..63. The margin isn't clipped to the relief, so cellX and cellY can
  // become negative.
  int64_t nx0 = std::min<int64_t>(c.cellX, static_cast<int64_t>(x0) - 8), nx1 = std::max<int64_t>(x1 + int64_t{8}, cx1);
  int64_t ny0 = std::min<int64_t>(c.cellY, static_cast<int64_t>(y0) - 8), ny1 = std::max<int64_t>(y1 + int64_t{8}, cy1);
  int64_t nw = nx1 - nx0 + 1, nh = ny1 - ny0 + 1;
  // Each side is tested before the product, which therefore cannot overflow. The throw comes
  // before any change to the component.
  if (nw > kGridMaxSide || nh > kGridMaxSide || nw * nh > kGridMaxCells)
    throw OverflowError("the sculpted field would be too large");
  relief_detail::checkMaskSize(c.mask, f);
  auto g = std::make_shared<HeightGrid>();
  g->w = static_cast<int32_t>(nw);
  g->h = static_cast<int32_t>(nh);
  g->ox = static_cast<double>(nx0) * relief.cell + relief.ox;
  g->oy = static_cast<double>(ny0) * relief.cell + relief.oy;
  g->cell = relief.cell;
  g->data.assign(static_cast<size_t>(nw * nh), 0.0f);
  Mask mask(static_cast<size_t>(nw * nh), 0);
  for (int32_t j = 0; j < f.h; ++j) {
    size_t src = static_cast<size_t>(j) * f.w;
    // Where the old row starts in the new grid, shifted by how far the origin moved left and down.
    size_t dst = static_cast<size_t>((c.cellY - ny0 + j) * nw + (c.cellX - nx0));
    std::copy_n(f.data.data() + src, f.w, g->data.data() + dst);
    // An empty mask stands for a fully covered field. It must be written out as ones here, or the
    // old cells would look the same as the new uncovered ones.
    if (c.mask.empty())
      std::fill_n(mask.data() + dst, f.w, uint8_t{1});
    else
      std::copy_n(c.mask.data() + src, f.w, mask.data() + dst);
  }
  // Field, mask and cell origin have to change together, since mask and lattice lookups are
  // computed from all three. References to the old grid may dangle from here on.
  c.field = std::move(g);
  c.mask = std::move(mask);
  c.cellX = static_cast<int32_t>(nx0);
  c.cellY = static_cast<int32_t>(ny0);
}

// Resolves the dab, fits box or field to each other, captures the old heights if the brush reads
// neighbours, edits the cells and recomposites the box. The returned box bounds the visited cells;
// some inside it may be unchanged.
CellBox sculptComponent(Relief& relief, const ComponentPtr& c, double px, double py, const SculptParams& params,
                        double reference, double motionX, double motionY) {
  if (!c || !c->field) return CellBox{};
  // Smudge drags heights along the motion, so without motion there is nothing to do. The negated
  // comparison also rejects NaN.
  if (params.brush == SculptBrush::smudge && !(std::hypot(motionX, motionY) >= 1e-9)) return CellBox{};
  Dab d = dabGeometry(relief, px, py, params);
  CellBox box = d.box;
  if (cellBoxEmpty(box)) return CellBox{};
  if (params.keepFootprint) {
    const HeightGrid& f = *c->field;
    // Keeping the footprint shrinks the box to the field instead of growing the field to the box.
    box.x0 = static_cast<int32_t>(std::max<int64_t>(box.x0, c->cellX));
    box.y0 = static_cast<int32_t>(std::max<int64_t>(box.y0, c->cellY));
    box.x1 = static_cast<int32_t>(std::min<int64_t>(box.x1, static_cast<int64_t>(c->cellX) + f.w - 1));
    box.y1 = static_cast<int32_t>(std::min<int64_t>(box.y1, static_cast<int64_t>(c->cellY) + f.h - 1));
    if (cellBoxEmpty(box)) return CellBox{};
  } else {
    growComponentField(relief, *c, box.x0, box.y0, box.x1, box.y1);
  }
  // Taken only after the possible growth, which replaces the grid object.
  HeightGrid& f = *c->field;
  relief_detail::checkMaskSize(c->mask, f);
  double mx = motionX / relief.cell, my = motionY / relief.cell;
  int64_t k = 1;
  if (params.brush == SculptBrush::smudge) {
    // The margin must hold the farthest cell the bilinear read touches: a motion of 2.5 cells
    // gives k = 3 + 1 = 4.
    double m = std::ceil(std::max(std::fabs(mx), std::fabs(my))) + 1;
    k = static_cast<int64_t>(std::min(m, 1e9));
  } else {
    // The smoothing half-width is a quarter of the radius in cells, at least 1. Radius 5 with cell
    // 0.1 gives 12, a window of 25 x 25.
    k = std::max<int64_t>(1, static_cast<int64_t>(std::min(0.25 * d.r / relief.cell, 1e9)));
  }
  SnapRect rect = snapshotRect(*c, box, k);
  SculptSnapshot heights;
  std::vector<double> sat;
  // Smudge and smooth read neighbouring cells, so they work from data captured before the loop;
  // reading the live field would make the result depend on scan order.
  if (params.brush == SculptBrush::smudge) heights = takeHeights(f, rect);
  if (params.brush == SculptBrush::smooth) sat = summedArea(f, rect);
  for (int32_t y = box.y0; y <= box.y1; ++y) {
    for (int32_t x = box.x0; x <= box.x1; ++x) {
      double cx = (x + 0.5) * relief.cell + relief.ox, cy = (y + 0.5) * relief.cell + relief.oy;
      double dist = std::hypot(cx - px, cy - py) / d.r;
      if (!(dist < 1)) continue;
      // The falloff is 1 at the centre, 0.5625 at half the radius and 0 at the rim, where its
      // slope is also 0, so the dab leaves no crease.
      double fall = (1 - dist * dist) * (1 - dist * dist);
      int64_t li = static_cast<int64_t>(x) - c->cellX, lj = static_cast<int64_t>(y) - c->cellY;
      size_t at = static_cast<size_t>(lj * f.w + li);
      if (params.keepFootprint && !c->mask.empty() && c->mask[at] == 0) continue;
      double v = f.data[at];
      int64_t u = li - rect.i0, w = lj - rect.j0;
      double delta = 0;
      switch (params.brush) {
        case SculptBrush::deposit: delta = fall * d.amount; break;
        case SculptBrush::carve: delta = -fall * d.amount; break;
        // Moves a fraction of the way to the reference: at the centre with s 0.5, height 2 and
        // reference 4 give 3.
        case SculptBrush::flatten: delta = fall * d.s * (reference - v); break;
        // Reads from where the brush came from, hence the minus signs, and blends that height in.
        case SculptBrush::smudge: delta = fall * d.s * (sampleSnapshot(u - mx, w - my, heights) - v); break;
        default: delta = fall * d.s * (squareMean(sat, rect, u, w, k) - v); break;
      }
      double nv = v + delta;
      // The upper bound is raised to rangeLow if the range is reversed, because std::clamp
      // requires low <= high.
      if (params.keepHeightRange) nv = std::clamp(nv, params.rangeLow, std::max(params.rangeLow, params.rangeHigh));
      f.data[at] = static_cast<float>(nv);
      // Touched cells join the footprint, even when their height change is 0. An empty mask
      // already covers them.
      if (!c->mask.empty()) c->mask[at] = 1;
    }
  }
  updateCompositeRegion(relief, box.x0, box.y0, box.x1, box.y1);
  return box;
}

}  // namespace mirsel
