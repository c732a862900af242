// Records of the relief model, the small queries over its tree and the links to source grids.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "base/base64.h"
#include "base/errors.h"
#include "base/jsontree.h"
#include "relief/relief.h"
#include "relief/relief_internal.h"

namespace mirsel {

using relief_detail::cellCountChecked;
using relief_detail::toInt32Checked;

const char* combineModeLabel(CombineMode mode) {
  switch (mode) {
    case CombineMode::add: return "Add";
    case CombineMode::subtract: return "Subtract";
    case CombineMode::mergeHigh: return "Merge High";
    case CombineMode::mergeLow: return "Merge Low";
    case CombineMode::multiply: return "Multiply";
    default: return "";
  }
}

HeightGridPtr newHeightGrid(int32_t w, int32_t h, double ox, double oy, double cell, float fill) {
  if (w < 0 || h < 0) throw std::range_error("grid size is negative");
  // The count is checked before the grid is created, so a size that is refused allocates nothing.
  int32_t n = cellCountChecked(w, h);
  auto g = std::make_shared<HeightGrid>();
  g->w = w;
  g->h = h;
  g->ox = ox;
  g->oy = oy;
  g->cell = cell;
  g->data.assign(static_cast<size_t>(n), fill);
  return g;
}

namespace relief_detail {

// The longer side gets the requested number of cells, at least 16: 200 x 100 at 400 gives cells of
// 0.5 and a 400 x 200 lattice. A height of NaN means a square.
LatticeSize reliefLattice(double width, double height, int32_t resolution) {
  if (std::isnan(height)) height = width;
  LatticeSize l;
  l.cell = std::max(width, height) / std::max(resolution, 16);
  auto cells = [&](double len) {
    double n = std::round(len / l.cell);
    // A very narrow side would round to no cells or one; it gets two, and so the lattice may be
    // wider than the length asked for.
    if (n < 2) n = 2;
    return toInt32Checked(n);
  };
  l.cols = cells(width);
  l.rows = cells(height);
  return l;
}

}  // namespace relief_detail

ReliefPtr newRelief(double width, double height, double ox, double oy, int32_t resolution) {
  relief_detail::LatticeSize l = relief_detail::reliefLattice(width, height, resolution);
  auto r = std::make_shared<Relief>();
  r->composite = newHeightGrid(l.cols, l.rows, ox, oy, l.cell, 0.0f);
  // Width and height of the relief are kept as cell counts, not as the lengths passed in; multiply
  // by cell to get a length.
  r->width = l.cols;
  r->height = l.rows;
  r->cell = l.cell;
  r->ox = ox;
  r->oy = oy;
  r->dirty = true;
  return r;
}

bool hasChildren(const Component& c) { return !c.children.empty(); }

// A parent is listed before its children, and siblings keep their order.
void collectComponents(const std::vector<ComponentPtr>& list, std::vector<ComponentPtr>& out) {
  for (const ComponentPtr& c : list) {
    out.push_back(c);
    collectComponents(c->children, out);
  }
}

std::vector<ComponentPtr> allComponents(const Relief& relief) {
  std::vector<ComponentPtr> out;
  collectComponents(relief.components, out);
  return out;
}

// Searches depth first, so if an id occurred twice the first in tree order would be returned.
ComponentPtr findComponentIn(const std::vector<ComponentPtr>& list, int32_t id) {
  for (const ComponentPtr& c : list) {
    if (c->id == id) return c;
    if (ComponentPtr f = findComponentIn(c->children, id)) return f;
  }
  return nullptr;
}

ComponentPtr findComponent(const Relief& relief, int32_t id) { return findComponentIn(relief.components, id); }

bool reliefIsEmpty(const Relief& relief) { return relief.components.empty(); }

static double sheetValue(const std::vector<double>& list, int32_t index) {
  // NaN stands for a height that is not set, and an index outside the list reads the same way.
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return std::nan("");
  return list[static_cast<size_t>(index)];
}

double planeHeight(const Relief& relief, int32_t sheetIndex) { return sheetValue(relief.planes, sheetIndex); }
double pairedPlaneHeight(const Relief& relief, int32_t sheetIndex) {
  return sheetValue(relief.pairedPlanes, sheetIndex);
}

// Returns true only if a stored value changed. Setting index 3 in a list of one entry first fills
// indices 1 to 3 with NaN, so the skipped sheets still read as not set.
bool setSheetValue(std::vector<double>& list, int32_t index, double value) {
  if (index < 0) return false;
  size_t i = static_cast<size_t>(index);
  if (list.size() <= i) list.resize(i + 1, std::nan(""));
  double old = list[i];
  // NaN differs from itself, so setting an unset entry to NaN needs its own test to count as no
  // change.
  if (old == value || (std::isnan(old) && std::isnan(value))) return false;
  list[i] = value;
  return true;
}

// The component's sheet number starts at 1, with 0 or less meaning the active sheet; the result
// starts at 0.
int32_t componentSheet(const Relief& relief, const Component& c) {
  if (c.sheet > 0) return c.sheet - 1;
  return std::max(relief.activeSheet, 0);
}

// Both 1 and 255 mean full coverage, so masks of 0 and 1 work beside graded ones. Other bytes are
// fractions: 128 gives about 0.502.
double maskWeight(uint8_t byte) {
  if (byte == 0) return 0;
  if (byte == 1 || byte == 255) return 1;
  return byte / 255.0;
}

// The dimensions go in first, so a 2 x 6 and a 3 x 4 grid with equal data differ. Heights are
// mixed as raw bits, which makes 0.0 and -0.0 different content. The result is never 0.
uint64_t fieldHash(const HeightGrid& grid, const Mask& mask) {
  constexpr uint64_t kPrime = 1099511628211ull;
  uint64_t h = 14695981039346656037ull;
  auto mix = [&](uint64_t v) { h = (h ^ v) * kPrime; };
  mix(static_cast<uint64_t>(static_cast<int64_t>(grid.w)));
  mix(static_cast<uint64_t>(static_cast<int64_t>(grid.h)));
  for (float v : grid.data) mix(std::bit_cast<uint32_t>(v));
  for (uint8_t b : mask) mix(b);
  return h == 0 ? 1 : h;
}

// The stored hash tells whether the field or mask has been edited since the link was made; if so,
// the link no longer describes the component.
bool fieldMatchesRef(const Component& c) {
  if (!c.ref || !c.ref->source || !c.field) return false;
  return fieldHash(*c.field, c.mask) == c.ref->hash;
}

// The caller must make sure that ref, its source and the field exist, since they are used
// unchecked. True means that the source reproduces the field cell for cell, with no scaling,
// offset, rotation or shear.
bool refIsIdentity(const Component& c) {
  const SourceRef& r = *c.ref;
  const HeightGrid& f = *c.field;
  const HeightGrid& s = r.source->grid;
  double tol = 1e-12 * f.cell;
  if (r.z != 1 || r.base != 0 || r.m[1] != 0 || r.m[2] != 0) return false;
  if (!(std::fabs(r.m[0] - f.cell) <= tol) || !(std::fabs(r.m[3] - f.cell) <= tol)) return false;
  // Sizes are compared first because the loop indexes the source with the field's positions.
  if (s.w != f.w || s.h != f.h || s.data.size() != f.data.size()) return false;
  for (size_t i = 0; i < f.data.size(); ++i)
    if (!(s.data[i] == f.data[i])) return false;
  return r.source->mask == c.mask;
}

// Takes a copy of the present field as a new source, unless the current link still matches. Groups
// and components without a field are left alone.
void ensureSourceRef(Component& c) {
  if (!c.field || hasChildren(c) || fieldMatchesRef(c)) return;
  const HeightGrid& f = *c.field;
  auto src = std::make_shared<GridSource>();
  size_t n = static_cast<size_t>(f.w) * static_cast<size_t>(f.h);
  // A mask that does not fit the grid, an empty one included, is replaced by full coverage.
  src->mask = c.mask.size() == n ? c.mask : Mask(n, 255);
  src->grid.w = f.w;
  src->grid.h = f.h;
  // The source is measured in its own cells, so the real cell size goes into the matrix diagonal
  // instead.
  src->grid.cell = 1.0;
  src->grid.data = f.data;
  src->cx = f.w * 0.5;
  src->cy = f.h * 0.5;
  auto ref = std::make_shared<SourceRef>();
  ref->source = std::move(src);
  ref->m[0] = f.cell;
  ref->m[1] = 0;
  ref->m[2] = 0;
  ref->m[3] = f.cell;
  // Hashes the component's own mask, not the filled-in copy, because fieldMatchesRef does the
  // same; otherwise a component without a mask would never match.
  ref->hash = fieldHash(f, c.mask);
  c.ref = std::move(ref);
}

// The bytes are little-endian on every host: 1.0 is always stored as 00 00 80 3F before encoding.
std::string gridDataBase64(const HeightGrid& grid) {
  std::string bytes(grid.data.size() * 4, '\0');
  if constexpr (std::endian::native == std::endian::little) {
    if (!grid.data.empty()) std::memcpy(bytes.data(), grid.data.data(), bytes.size());
  } else {
    for (size_t i = 0; i < grid.data.size(); ++i) {
      uint32_t u = std::bit_cast<uint32_t>(grid.data[i]);
      for (int k = 0; k < 4; ++k) bytes[4 * i + k] = static_cast<char>((u >> (8 * k)) & 0xFF);
    }
  }
  return base64Encode(bytes);
}

}  // namespace mirsel
