// The composite of a relief and the Z placement of its components: every sheet has a plane, building
// up components hang below their sheet's plane by their top gap, and all planes meet at the model top.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "geometry/contour.h"
#include "relief/relief.h"
#include "relief/relief_internal.h"

namespace mirsel {

using relief_detail::addChecked;

namespace {

// In the plane lists NaN means that the sheet has no plane yet.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// An index outside the list, negative ones included, reads as a missing plane.
double listValue(const std::vector<double>& list, int64_t i) {
  return i >= 0 && static_cast<uint64_t>(i) < list.size() ? list[static_cast<size_t>(i)] : kNaN;
}

// The sheets skipped by the growth are filled with NaN, so they do not pass for planes at height
// 0.
void growTo(std::vector<double>& list, int32_t index) {
  if (index >= 0 && list.size() <= static_cast<size_t>(index)) list.resize(static_cast<size_t>(index) + 1, kNaN);
}

// The height of a component as the placement sees it: cached while it takes part, else fresh.
double currentHeight(const Component& c) { return takesPart(c) ? c.cachedHeight : maxComponentHeight(&c); }

// The test is for a field and a building mode, not for taking part. A component left out of the
// composite therefore still keeps its sheet in use, and its plane is not reset.
void markUsedSheets(const Relief& relief, std::vector<bool>& used) {
  for (const ComponentPtr& c : relief.components) {
    if (!c->field || !modeBuildsUp(*c)) continue;
    int32_t k = componentSheet(relief, *c);
    if (used.size() <= static_cast<size_t>(k)) used.resize(static_cast<size_t>(k) + 1, false);
    used[static_cast<size_t>(k)] = true;
  }
}

void resetUnusedPlanes(Relief& relief, const std::vector<bool>& used) {
  size_t n = std::max(relief.planes.size(), used.size());
  if (relief.planes.size() < n) relief.planes.resize(n, kNaN);
  // A sheet without building components falls back to its paired plane, or to NaN, so an old plane
  // does not carry over to the next component put there.
  for (size_t i = 0; i < n; ++i)
    if (i >= used.size() || !used[i]) relief.planes[i] = listValue(relief.pairedPlanes, static_cast<int64_t>(i));
}

// Gives a plane to each used sheet that has none: the paired plane if there is one, else the
// greatest height plus gap on the sheet. Components of height 3 with gap 1 and height 5 with gap 0
// give the plane 5.
void fillMissingPlanes(Relief& relief) {
  for (const ComponentPtr& c : relief.components) {
    if (!c->field || !modeBuildsUp(*c)) continue;
    int32_t k = componentSheet(relief, *c);
    if (!std::isnan(listValue(relief.planes, k))) continue;
    double plane = listValue(relief.pairedPlanes, k);
    if (std::isnan(plane)) {
      plane = 0;
      for (const ComponentPtr& o : relief.components) {
        if (!o->field || !modeBuildsUp(*o) || componentSheet(relief, *o) != k) continue;
        double t = currentHeight(*o) + o->topGap;
        if (t > plane) plane = t;
      }
    }
    growTo(relief.planes, k);
    relief.planes[static_cast<size_t>(k)] = plane;
  }
}

// From here on the plane leads and the gap follows. On a plane of 5, a component of height 3 gets
// the gap 2 whatever it had before. This reads cachedHeight, so the heights must be fresh.
void deriveGapsAndTop(Relief& relief) {
  double m = kNaN;
  for (const ComponentPtr& c : relief.components) {
    if (!takesPart(*c) || !modeBuildsUp(*c)) continue;
    double p = listValue(relief.planes, componentSheet(relief, *c));
    c->topGap = p - c->cachedHeight;
    if (!std::isnan(p) && (std::isnan(m) || p > m)) m = p;
  }
  // With nothing building up, the top is the active sheet's plane, or 0 if that is missing.
  if (std::isnan(m)) m = listValue(relief.planes, relief.activeSheet);
  relief.top = std::isnan(m) ? 0 : m;
}

void combineIntoComposite(const Component& c, HeightGrid& d) {
  const HeightGrid& f = *c.field;
  relief_detail::checkMaskSize(c.mask, f);
  // Only the rows and columns that land on the lattice are visited.
  int64_t i0 = std::max<int64_t>(0, -static_cast<int64_t>(c.cellX));
  // A field 10 wide at cellX -3 on a lattice 5 wide gives i0 = 3 and i1 = 8, so its columns 3 to 7
  // land on 0 to 4. The 64-bit arithmetic keeps the extreme cell positions from overflowing.
  int64_t i1 = std::min<int64_t>(f.w, static_cast<int64_t>(d.w) - c.cellX);
  int64_t j0 = std::max<int64_t>(0, -static_cast<int64_t>(c.cellY));
  int64_t j1 = std::min<int64_t>(f.h, static_cast<int64_t>(d.h) - c.cellY);
  // A field wholly beside the lattice would otherwise make the count i1 - i0 negative, which
  // becomes huge as size_t.
  if (i1 <= i0) return;
  for (int64_t j = j0; j < j1; ++j) {
    size_t src = static_cast<size_t>(j * f.w + i0);
    size_t dst = static_cast<size_t>((c.cellY + j) * d.w + c.cellX + i0);
    // The composite has no mask of its own, hence the null pointer. An empty component mask is
    // passed as null too.
    relief_detail::combineRow(c.mode, d.data.data() + dst, nullptr, f.data.data() + src,
                              c.mask.empty() ? nullptr : c.mask.data() + src, static_cast<size_t>(i1 - i0), c.zScale,
                              c.placedZ);
  }
}

}  // namespace

// Measures the heights first, then settles the planes, the gaps and the top, and last the Z
// positions. Each step reads what the one before it wrote, so the order matters.
void placeComponents(Relief& relief) {
  for (const ComponentPtr& c : relief.components) {
    if (!takesPart(*c)) continue;
    c->cachedHeight = maxComponentHeight(c.get());
    if (relief.legacyZ) c->placedZ = c->zOffset;
  }
  // Legacy placement takes zOffset as it is and leaves planes, gaps and top untouched.
  if (relief.legacyZ) return;
  std::vector<bool> used;
  markUsedSheets(relief, used);
  resetUnusedPlanes(relief, used);
  fillMissingPlanes(relief);
  deriveGapsAndTop(relief);
  for (const ComponentPtr& c : relief.components) {
    if (!takesPart(*c)) continue;
    // The height cancels out, so components on one sheet share one Z. With top 10 and plane 6, a
    // component of height 5 has gap 1 and is placed at 10 - 1 - 5 = 4. Modes that do not build up
    // are placed at 0.
    c->placedZ = modeBuildsUp(*c) ? relief.top - c->topGap - c->cachedHeight : 0;
  }
}

// Rebuilds everything from the component tree. Groups are composed before the placement because it
// measures their fields, and the components are then combined in list order.
void updateComposite(Relief& relief) {
  HeightGridPtr& comp = relief.composite;
  if (!comp || comp->w != relief.width || comp->h != relief.height)
    comp = newHeightGrid(relief.width, relief.height, relief.ox, relief.oy, relief.cell, 0.0f);
  // The composite always lies at the relief's origin and cell, also after a restore or a move.
  comp->ox = relief.ox;
  comp->oy = relief.oy;
  comp->cell = relief.cell;
  // The buffer is reused while its size fits, so the values of the last rebuild must be cleared
  // before rows are combined into it.
  std::fill(comp->data.begin(), comp->data.end(), 0.0f);
  for (const ComponentPtr& c : relief.components)
    if (hasChildren(*c)) composeGroup(relief, *c);
  placeComponents(relief);
  for (const ComponentPtr& c : relief.components) {
    if (!takesPart(*c)) continue;
    // A field whose far edge overflows int32 cannot be placed; the rebuild ends with dirty set.
    addChecked(c->cellX, c->field->w);
    addChecked(c->cellY, c->field->h);
    combineIntoComposite(*c, *comp);
  }
  // Cleared after the last step that can throw in the loop above, so a failed rebuild is tried
  // again.
  relief.dirty = false;
  relief_detail::raiseRevision(relief);
}

void updateRelief(Relief& relief) {
  if (relief.dirty) updateComposite(relief);
}

// Reports the gap below the plane or top, the height and the scale as seen from the whole model. A
// stale relief is rebuilt first, since placedZ and the cached heights are read here.
ZPlacement componentZPlacement(Relief& relief, const ComponentPtr& c) {
  if (relief.dirty) updateComposite(relief);
  ZPlacement z;
  double h = currentHeight(*c);
  ComponentPtr parent = findParent(relief, c->id);
  if (!parent) {
    double p = planeHeight(relief, componentSheet(relief, *c));
    z.gap = (modeBuildsUp(*c) && !relief.legacyZ && !std::isnan(p)) ? p - h : c->topGap;
    z.height = h;
    z.scale = 1;
    return z;
  }
  // d is the top of the component in its parent's coordinates; each turn of the loop carries it
  // one group outwards.
  double d = c->placedZ + h, s = 1;
  ComponentPtr r = parent;
  while (true) {
    s *= r->zScale;
    ComponentPtr up = findParent(relief, r->id);
    if (!up && modeBuildsUp(*r) && !relief.legacyZ) {
      // For an outermost group that builds up, the gap is measured from the group's own plane.
      // With d = 3, zScale 2, group height 8 and gap 1, it is 8 + 1 - 6 = 3.
      z.gap = currentHeight(*r) + r->topGap - d * r->zScale;
      break;
    }
    d = d * r->zScale + r->placedZ;
    if (!up) {
      z.gap = relief.top - d;
      break;
    }
    r = up;
  }
  z.height = h * s;
  z.scale = s;
  return z;
}

namespace {

// One group above the moved component, with its reach e and its height f as they were before the
// move.
struct NotedGroup {
  ComponentPtr group;
  double e = 0;
  double f = 0;
};

// The greatest height plus gap among the shown building children, in the group's own units before
// its zScale; 0 when there are none.
double groupReach(const Component& g) {
  double e = 0;
  for (const ComponentPtr& ch : g.children) {
    if (!ch->visible || ch->viewHidden || !modeBuildsUp(*ch)) continue;
    double t = maxComponentHeight(ch.get()) + ch->topGap;
    if (t > e) e = t;
  }
  return e;
}

}  // namespace

void moveComponentToZ(Relief& relief, const ComponentPtr& c, double g) {
  ZPlacement z = componentZPlacement(relief, c);
  if (std::fabs(g - z.gap) < 1e-9) return;
  // The groups are noted from the inside out, and before topGap changes, because the correction
  // below needs the old values.
  std::vector<NotedGroup> groups;
  for (ComponentPtr p = findParent(relief, c->id); p; p = findParent(relief, p->id))
    groups.push_back({p, groupReach(*p), maxComponentHeight(p.get())});
  // The wanted gap is in model mm, but topGap is in the parent's units: going from 3 to 5 under a
  // scale of 2 adds 1. The floor avoids dividing by zero or NaN.
  double s = (z.scale <= 1e-9 || std::isnan(z.scale)) ? 1e-9 : z.scale;
  c->topGap += (g - z.gap) / s;
  for (NotedGroup& n : groups) {
    composeGroup(relief, *n.group);
    double e2 = groupReach(*n.group), f2 = maxComponentHeight(n.group.get());
    // Makes the group's height plus gap grow by exactly the scaled growth of its reach. If the
    // reach goes from 4 to 6 at scale 1 and the height stays, the gap grows by 2. Inner groups
    // come first, since outer ones are composed from them.
    n.group->topGap = n.group->topGap + (e2 - n.e) * n.group->zScale - (f2 - n.f);
  }
  relief.dirty = true;
}

void convertLegacyPlacement(Relief& relief, double headroom) {
  if (!relief.legacyZ) return;
  // The top is read from the composite, so this must be built while the legacy offsets still
  // apply.
  updateComposite(relief);
  double top = -std::numeric_limits<double>::infinity();
  for (float v : relief.composite->data)
    if (v > top) top = v;
  relief.top = top + headroom;
  for (const ComponentPtr& c : relief.components) {
    if (!c->field) continue;
    // With a highest surface of 8 and headroom 2 the top is 10, so a component of height 5 at
    // offset 1 gets the gap 4. Gaps below zero become 0.
    c->topGap = std::max(relief.top - (maxComponentHeight(c.get()) + c->zOffset), 0.0);
    c->zOffset = 0;
  }
  // The flag changes after the gaps are worked out; the second rebuild then places by planes.
  relief.legacyZ = false;
  relief.dirty = true;
  updateComposite(relief);
}

// Outside legacy placement, a value set on a sheet without building components lasts until the
// next placement, which puts the paired plane back.
void setPlane(Relief& relief, int32_t sheetIndex, double value) {
  if (setSheetValue(relief.planes, sheetIndex, value)) relief.dirty = true;
}

// The paired plane matters for sheets that are unused or have no plane; a plane already set on a
// used sheet goes before it.
void setPairedPlane(Relief& relief, int32_t sheetIndex, double value) {
  if (setSheetValue(relief.pairedPlanes, sheetIndex, value)) relief.dirty = true;
}

// Uses the same test as markUsedSheets, so components that do not take part count here too.
bool sheetHasBuildingComponents(const Relief& relief, int32_t sheetIndex) {
  for (const ComponentPtr& c : relief.components)
    if (c->field && modeBuildsUp(*c) && componentSheet(relief, *c) == sheetIndex) return true;
  return false;
}

// Blends the four nearest cell centres, which is why half a cell is subtracted. With origin 0 and
// cell 1, x = 1.25 gives fx = 0.75, so column 0 weighs 0.25 and column 1 weighs 0.75. Outside the
// grid the edge values continue.
double sampleGrid(const HeightGrid& grid, double x, double y) {
  if (grid.w <= 0 || grid.h <= 0 || grid.data.empty()) throw IndexError("sampleGrid: the grid has no cells");
  double fx = (x - grid.ox) / grid.cell - 0.5, fy = (y - grid.oy) / grid.cell - 0.5;
  double fi = std::floor(fx), fj = std::floor(fy);
  double a = fx - fi, b = fy - fj;
  // Indices are clamped in double first, so a point far outside cannot overflow them.
  auto col = [&](double i) { return static_cast<int64_t>(std::clamp(i, 0.0, grid.w - 1.0)); };
  auto row = [&](double j) { return static_cast<int64_t>(std::clamp(j, 0.0, grid.h - 1.0)); };
  // NaN passes through the clamp, and casting it to an integer is undefined, so it is caught
  // before a cell is read.
  if (std::isnan(fi) || std::isnan(fj)) return std::nan("");
  auto at = [&](int64_t i, int64_t j) { return static_cast<double>(grid.data[static_cast<size_t>(j * grid.w + i)]); };
  double h00 = at(col(fi), row(fj)), h10 = at(col(fi + 1), row(fj));
  double h01 = at(col(fi), row(fj + 1)), h11 = at(col(fi + 1), row(fj + 1));
  return ((1 - a) * h01 + a * h11) * b + (1 - b) * ((1 - a) * h00 + a * h10);
}

HeightGridPtr copyHeightGrid(const HeightGrid& grid) { return std::make_shared<HeightGrid>(grid); }

Polygons gridContours(const HeightGrid& grid, double level, double tolerance) {
  auto sample = [&](int32_t i, int32_t j) {
    return static_cast<double>(grid.data[static_cast<size_t>(j) * static_cast<size_t>(grid.w) + static_cast<size_t>(i)]);
  };
  return traceContours(grid.w, grid.h, sample, grid.ox, grid.oy, grid.cell, level, tolerance, true, nullptr);
}

// A grid that is empty or holds nothing but NaN returns plus infinity and minus infinity, so
// callers can recognise it by lo > hi.
std::pair<double, double> gridMinMax(const HeightGrid& grid) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (float v : grid.data) {
    if (std::isnan(v)) continue;
    lo = std::min(lo, static_cast<double>(v));
    hi = std::max(hi, static_cast<double>(v));
  }
  return {lo, hi};
}

std::pair<Vec2, Vec2> gridRect(const HeightGrid& grid) {
  return {{grid.ox, grid.oy}, {grid.ox + grid.w * grid.cell, grid.oy + grid.h * grid.cell}};
}

// Worked out from the relief's own size and not from the composite, which may be absent or out of
// date.
std::pair<Vec2, Vec2> reliefRect(const Relief& relief) {
  return {{relief.ox, relief.oy}, {relief.ox + relief.width * relief.cell, relief.oy + relief.height * relief.cell}};
}

Bounds gridExtent(const Relief& relief) {
  const auto [lo, hi] = reliefRect(relief);
  return Bounds{lo.x, lo.y, hi.x, hi.y};
}

// The component must have a field. Its position comes from the cell offsets and the relief, not
// from the field's own origin: cellX 4, width 3, cell 0.5 and relief origin 10 span 12 to 13.5. A
// far edge beyond int32_t raises an error.
Bounds fieldRect(const Relief& relief, const Component& c) {
  int32_t x1 = addChecked(c.cellX, c.field->w), y1 = addChecked(c.cellY, c.field->h);
  Bounds b;
  b.minX = relief.ox + c.cellX * relief.cell;
  b.minY = relief.oy + c.cellY * relief.cell;
  b.maxX = relief.ox + x1 * relief.cell;
  b.maxY = relief.oy + y1 * relief.cell;
  return b;
}

}  // namespace mirsel
