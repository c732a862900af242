// Relief queries and the partial composite update.
#include "relief/queries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "base/errors.h"
#include "relief/relief_internal.h"

namespace mirsel {

namespace {

// Height values flow here from component fields into float storage laid out in lattice cells.
// fieldOverlap clips a lattice rectangle to a component's field, and combineIntoWindow folds that
// part in row by row, while combineCell applies the same formula to a single cell. The composite
// update and the vertical range query both fold top-level components in list order over zeros.
// Queries that depend on the composite or on placement first rebuild it when the relief is dirty,
// which is why they take the relief as non-const. The cached maximum is tied to the relief's
// revision.
constexpr double kAnchorFactors[3] = {1.0, 0.5, 0.0};

// The component's field cells that fall inside [x0, x1] x [y0, y1] of the lattice, as field-local
// half-open ranges; false when they do not meet.
struct Overlap {
  int64_t i0, i1, j0, j1;
};
bool fieldOverlap(const Component& c, int64_t x0, int64_t y0, int64_t x1, int64_t y1, Overlap& o) {
  const HeightGrid& f = *c.field;
  o.i0 = std::max<int64_t>(0, x0 - c.cellX);
  // The + 1 turns the inclusive x1 into an exclusive end: a 10-wide field at cellX 5 asked for
  // columns 0 to 7 gives i0 = 0 and i1 = 3, lattice columns 5, 6 and 7.
  o.i1 = std::min<int64_t>(f.w, x1 - c.cellX + 1);
  o.j0 = std::max<int64_t>(0, y0 - c.cellY);
  o.j1 = std::min<int64_t>(f.h, y1 - c.cellY + 1);
  return o.i0 < o.i1 && o.j0 < o.j1;
}

// Combines the component into float32 storage whose first cell is lattice (wx0, wy0) and whose rows
// hold ww cells, over the lattice rectangle [rx0, rx1] x [ry0, ry1] (which the storage covers).
void combineIntoWindow(const Component& c, float* dst, int64_t wx0, int64_t wy0, int64_t ww, int64_t rx0, int64_t ry0,
                       int64_t rx1, int64_t ry1) {
  // Must come before the raw pointers below, which index heights and mask by the same j * w + i.
  // The field itself must be non-null; callers ensure that with takesPart.
  relief_detail::checkMaskSize(c.mask, *c.field);
  Overlap o;
  if (!fieldOverlap(c, rx0, ry0, rx1, ry1, o)) return;
  const HeightGrid& f = *c.field;
  for (int64_t j = o.j0; j < o.j1; ++j) {
    size_t src = static_cast<size_t>(j * f.w + o.i0);
    size_t at = static_cast<size_t>((c.cellY + j - wy0) * ww + (c.cellX + o.i0 - wx0));
    relief_detail::combineRow(c.mode, dst + at, nullptr, f.data.data() + src,
                              c.mask.empty() ? nullptr : c.mask.data() + src, static_cast<size_t>(o.i1 - o.i0),
                              c.zScale, c.placedZ);
  }
}

}  // namespace

bool combineCell(const Component& c, std::vector<float>& heights, int32_t x, int32_t y, const CellWindow& window) {
  if (!c.field) return false;
  const HeightGrid& f = *c.field;
  int64_t lx = static_cast<int64_t>(x) - c.cellX, ly = static_cast<int64_t>(y) - c.cellY;
  if (lx < 0 || ly < 0 || lx >= f.w || ly >= f.h) return false;
  relief_detail::checkMaskSize(c.mask, f);
  size_t k = static_cast<size_t>(ly * f.w + lx);
  if (!c.mask.empty() && c.mask[k] == 0) return false;
  size_t at = static_cast<size_t>((static_cast<int64_t>(y) - window.y0) * window.w + (static_cast<int64_t>(x) - window.x0));
  if (at >= heights.size()) return false;
  // Computed in double and then rounded to float32, as combineRowAs does, so one cell and a whole
  // row give the same result.
  float v = static_cast<float>(static_cast<double>(f.data[k]) * c.zScale + c.placedZ);
  heights[at] = relief_detail::combineValue(c.mode, heights[at], v);
  return true;
}

void updateCompositeRegion(Relief& relief, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  HeightGridPtr& comp = relief.composite;
  // Patching is only valid when the cells outside the rectangle are already current, so a dirty
  // relief cannot take the partial path.
  if (!comp || comp->w != relief.width || comp->h != relief.height || relief.dirty ||
      comp->data.size() != static_cast<size_t>(comp->w) * static_cast<size_t>(comp->h)) {
    updateComposite(relief);
    return;
  }
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, relief.width - 1);
  y1 = std::min(y1, relief.height - 1);
  // Nothing changed, so the revision stays and caches remain valid.
  if (x1 < x0 || y1 < y0) return;
  HeightGrid& d = *comp;
  for (int64_t y = y0; y <= y1; ++y) {
    float* row = d.data.data() + static_cast<size_t>(y * d.w + x0);
    // Every component is folded in again, so the old result must go first; otherwise an added
    // height of 3 would become 6.
    std::fill(row, row + (x1 - x0 + 1), 0.0f);
  }
  // List order matters: adding 2 and then multiplying by 3 gives 6, the reverse gives 2.
  for (const ComponentPtr& c : relief.components) {
    if (!takesPart(*c)) continue;
    combineIntoWindow(*c, d.data.data(), 0, 0, d.w, x0, y0, x1, y1);
  }
  // The composite was edited in place, so only the new revision tells modelTopGap that its cached
  // maximum is stale.
  relief_detail::raiseRevision(relief);
}

double reliefHeightAt(Relief& relief, double x, double y) {
  if (relief.dirty) updateComposite(relief);
  return sampleGrid(*relief.composite, x, y);
}

double modelTopGap(Relief& relief) {
  if (relief.dirty) updateComposite(relief);
  // The stamp is the revision plus one, so that a new relief's stamp of 0 never matches; taken in
  // int64 so the last revision cannot overflow it.
  int64_t stamp = static_cast<int64_t>(relief.revision) + 1;
  // The maximum is cached rather than the gap, so a change of top alone needs no rescan.
  if (relief.maxCacheRev == stamp) return relief.top - relief.maxCache;
  double best = -std::numeric_limits<double>::infinity();
  if (relief.composite)
    for (float v : relief.composite->data)
      if (v > best) best = v;  // NaN never compares above
  relief.maxCache = best;
  // At the last revision the stamp does not fit int32; storing 0 makes each later call scan again
  // instead of matching wrongly.
  relief.maxCacheRev = stamp <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(stamp) : 0;
  return relief.top - best;
}

std::pair<double, double> componentHeightRange(const Component* c) {
  if (!c || !c->field) return {0, 0};
  relief_detail::checkMaskSize(c->mask, *c->field);
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  const std::vector<float>& d = c->field->data;
  for (size_t i = 0; i < d.size(); ++i) {
    // Any nonzero mask byte counts the cell in full; partial weights do not scale its height.
    if (!c->mask.empty() && c->mask[i] == 0) continue;
    if (std::isnan(d[i])) continue;
    lo = std::min(lo, static_cast<double>(d[i]));
    hi = std::max(hi, static_cast<double>(d[i]));
  }
  // Still inverted infinities means no cell passed both tests.
  if (lo > hi) return {0, 0};
  return {lo, hi};
}

double fieldCellClamped(int64_t col, int64_t row, const Component& c) {
  const HeightGrid& f = *c.field;
  // Needs a field with at least one cell each way, since std::clamp requires its low bound not to
  // exceed the high one.
  int64_t i = std::clamp<int64_t>(col, 0, f.w - 1), j = std::clamp<int64_t>(row, 0, f.h - 1);
  return f.data[static_cast<size_t>(j * f.w + i)];
}

double componentHeightAtPoint(const Relief& relief, const Component* c, double x, double y) {
  if (!c || !c->field || c->field->w <= 0 || c->field->h <= 0 || c->field->data.empty()) return 0;
  const HeightGrid& f = *c->field;
  // Heights sit at cell centres, hence the - 0.5: with cell 0.5, ox 0 and cellX 2, x = 1.75 gives
  // fx = 1, the centre of field column 1.
  double fx = (x - (c->cellX * relief.cell + relief.ox)) / relief.cell - 0.5;
  double fy = (y - (c->cellY * relief.cell + relief.oy)) / relief.cell - 0.5;
  // std::clamp lets NaN through, and converting NaN to an integer index is undefined.
  if (std::isnan(fx) || std::isnan(fy)) return std::nan("");
  fx = std::clamp(fx, 0.0, f.w - 1.0);
  fy = std::clamp(fy, 0.0, f.h - 1.0);
  double u = std::floor(fx), v = std::floor(fy), dx = fx - u, dy = fy - v;
  auto s = [&](double i, double j) { return fieldCellClamped(static_cast<int64_t>(i), static_cast<int64_t>(j), *c); };
  // On the last column u + 1 equals w; fieldCellClamped brings it back in range, where its weight
  // dx is 0. The result is the raw field height, without zScale or placedZ.
  return (s(u, v + 1) * (1 - dx) + s(u + 1, v + 1) * dx) * dy + (s(u, v) * (1 - dx) + s(u + 1, v) * dx) * (1 - dy);
}

VerticalRange componentVerticalRange(Relief& relief, const ComponentPtr& c) {
  if (relief.dirty) updateComposite(relief);
  VerticalRange none;
  if (!c || !c->field) return none;
  // The top-level ancestor; the walk is capped by the tree size so a damaged tree cannot loop.
  ComponentPtr top = c;
  for (size_t guard = 0; guard < 1000000; ++guard) {
    ComponentPtr p = findParent(relief, top->id);
    if (!p || p == top) break;
    top = p;
  }
  // Only top-level components are folded into the composite, so a nested component is judged
  // through its ancestor's place in this list.
  auto it = std::find(relief.components.begin(), relief.components.end(), top);
  if (it == relief.components.end() || !top->field) return none;
  size_t t = static_cast<size_t>(it - relief.components.begin());
  const HeightGrid& f = *c->field;
  int64_t x0 = std::max<int64_t>(c->cellX, 0), y0 = std::max<int64_t>(c->cellY, 0);
  int64_t x1 = std::min<int64_t>(relief.width - 1, static_cast<int64_t>(c->cellX) + f.w - 1);
  int64_t y1 = std::min<int64_t>(relief.height - 1, static_cast<int64_t>(c->cellY) + f.h - 1);
  if (x1 < x0 || y1 < y0) return none;
  relief_detail::checkMaskSize(c->mask, f);
  int64_t ww = x1 - x0 + 1, wh = y1 - y0 + 1;
  std::vector<float> below(static_cast<size_t>(ww * wh), 0.0f);
  // Builds the surface the ancestor is applied to; components after it have no influence on the
  // range.
  for (size_t k = 0; k < t; ++k) {
    const Component& o = *relief.components[k];
    if (takesPart(o)) combineIntoWindow(o, below.data(), x0, y0, ww, x0, y0, x1, y1);
  }
  std::vector<float> with = below;
  // The initialisers follow CellWindow's declared order: y0, w, x0.
  CellWindow window{static_cast<int32_t>(y0), static_cast<int32_t>(ww), static_cast<int32_t>(x0)};
  // Callers must test found before using low and high, which stay infinite when no cell
  // contributes.
  VerticalRange r{false, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (int64_t y = y0; y <= y1; ++y) {
    for (int64_t x = x0; x <= x1; ++x) {
      size_t own = static_cast<size_t>((y - c->cellY) * f.w + (x - c->cellX));
      // The component's own mask picks the cells, but the heights compared are those before and
      // after the whole ancestor.
      if (!c->mask.empty() && c->mask[own] == 0) continue;
      if (!combineCell(*top, with, static_cast<int32_t>(x), static_cast<int32_t>(y), window)) continue;
      r.found = true;
      size_t at = static_cast<size_t>((y - y0) * ww + (x - x0));
      double b = below[at], a = with[at];
      if (std::isnan(a)) a = b;
      // Both surfaces count: 2 below and 5 after adding gives 2 to 5, while subtracting 3 gives -1
      // to 2.
      double lo = std::min(b, a), hi = std::max(b, a);
      if (!std::isnan(lo)) r.low = std::min(r.low, lo);
      if (!std::isnan(hi)) r.high = std::max(r.high, hi);
    }
  }
  return r;
}

double anchoredOffset(double a, double b, double c, int32_t anchor) {
  // Checked before the anchor indexes the table. With a = 10, b = 8 and c = 2, anchors 0, 1 and 2
  // give 16, 13 and 10.
  if (anchor < 0 || anchor > 2) throw std::out_of_range("height anchor out of range");
  return a + (b - c) * kAnchorFactors[anchor];
}

}  // namespace mirsel
