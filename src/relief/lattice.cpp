// Changes of a relief's lattice: the model follows its stock without moving its components in the
// world, rendering them again from their sources where it can.
#include <cmath>

#include "base/errors.h"
#include "relief/relief_internal.h"
#include "relief/transform.h"

namespace mirsel {

using relief_detail::toInt32Checked;

namespace {

// The tolerance is in cells, as the callers pass offsets already divided by the cell size.
bool isWhole(double v) { return std::fabs(v - std::round(v)) <= 1e-6; }

// Everything a re-placement may change in one component, to put back when a later one fails.
struct SavedPlacement {
  ComponentPtr c;
  // The grid is shared, not copied: its origin and cell are saved beside it, but heights
  // overwritten in place could not be put back.
  HeightGridPtr field;
  double fieldOx = 0, fieldOy = 0, fieldCell = 0;
  Mask mask;
  int32_t cellX = 0, cellY = 0, composedX = 0, composedY = 0;
  SourceRefPtr ref;
};

SavedPlacement save(const ComponentPtr& c) {
  SavedPlacement s{c, c->field, 0, 0, 0, c->mask, c->cellX, c->cellY, c->composedX, c->composedY, c->ref};
  if (c->field) s.fieldOx = c->field->ox, s.fieldOy = c->field->oy, s.fieldCell = c->field->cell;
  return s;
}

// The old grid pointer goes back first, so that the saved origin and cell are written to that grid
// and not to its replacement.
void restore(const SavedPlacement& s) {
  Component& c = *s.c;
  c.field = s.field;
  if (c.field) c.field->ox = s.fieldOx, c.field->oy = s.fieldOy, c.field->cell = s.fieldCell;
  c.mask = s.mask;
  c.cellX = s.cellX;
  c.cellY = s.cellY;
  c.composedX = s.composedX;
  c.composedY = s.composedY;
  c.ref = s.ref;
}

}  // namespace

// Cell numbers stay as they are: a component's place is its cell number times the cell size plus
// the relief's origin, and that origin moves along.
void translateRelief(Relief& relief, double dx, double dy) {
  relief.ox += dx;
  relief.oy += dy;
  if (relief.composite) relief.composite->ox += dx, relief.composite->oy += dy;
  for (const ComponentPtr& c : allComponents(relief))
    if (c->field) c->field->ox += dx, c->field->oy += dy;
  relief.dirty = true;
}

// The new composite is allocated before the relief changes, so a failed allocation leaves the old
// size and grid together.
void resizeReliefGrid(Relief& relief, int32_t columns, int32_t rows) {
  if (columns == relief.width && rows == relief.height) return;
  HeightGridPtr g = newHeightGrid(columns, rows, relief.ox, relief.oy, relief.cell, 0.0f);
  relief.width = columns;
  relief.height = rows;
  relief.composite = std::move(g);
  relief.dirty = true;
}

// Takes (x, y), the world position of the field's lower-left corner, to the new lattice in one of
// three ways: keeping the cells, rendering again from the source, or resampling and rounding to
// the nearest cell.
void moveToLattice(Component& c, double x, double y, double newOx, double newOy, double newCell) {
  if (!c.field) return;
  double c0 = c.field->cell;
  if (!hasChildren(c)) ensureSourceRef(c);
  // The corner in new cells: x = 12 with newOx = 10 and newCell = 0.5 gives u = 4, while x = 12.2
  // gives 4.4, which is not whole.
  double u = (x - newOx) / newCell, v = (y - newOy) / newCell;
  bool sameCell = std::fabs(c0 - newCell) <= 1e-9 * newCell;
  bool keepCells = false;
  if (fieldMatchesRef(c)) {
    const SourceRef& ref = *c.ref;
    double wx = x + c.field->w * 0.5 * c0 + ref.ox, wy = y + c.field->h * 0.5 * c0 + ref.oy;
    if (isWhole(u) && isWhole(v) && sameCell) {
      keepCells = true;
    } else {
      // Holds the reference through the call, so the arguments taken from it stay valid even if
      // c.ref is replaced.
      SourceRefPtr keep = c.ref;
      if (applySourceMapping(c, keep->source, keep->m, (wx - newOx) / newCell, (wy - newOy) / newCell, keep->z,
                             keep->base, newCell, newOx, newOy))
        return;
      // From here the field is shifted or resampled, so it no longer corresponds to the reference.
      c.ref.reset();
    }
  } else {
    c.ref.reset();
  }
  // Going from a 0.2 cell to 0.1 scales the grid by 2. With an equal cell the heights stay and
  // only the position is rounded, by up to half a cell.
  if (!keepCells && !sameCell) {
    MaskedGrid r = resizeGrid(*c.field, c.mask, c0 / newCell, c0 / newCell, 1);
    c.field = std::make_shared<HeightGrid>(std::move(r.grid));
    c.mask = std::move(r.mask);
    c.ref.reset();
  }
  // Both conversions are made before the position is written, so a throw cannot leave one axis
  // moved and the other not.
  int32_t cx = toInt32Checked(std::round(u)), cy = toInt32Checked(std::round(v));
  c.field->cell = newCell;
  c.cellX = cx;
  c.cellY = cy;
  c.field->ox = newOx + cx * newCell;
  c.field->oy = newOy + cy * newCell;
}

void setReliefLattice(Relief& relief, double width, double height, double ox, double oy, int32_t resolution) {
  relief_detail::LatticeSize l = relief_detail::reliefLattice(width, height, resolution);
  if (l.cols == relief.width && l.rows == relief.height && std::fabs(l.cell - relief.cell) < 1e-12 &&
      std::fabs(ox - relief.ox) <= 1e-6 && std::fabs(oy - relief.oy) <= 1e-6)
    return;
  // Every component keeps what it had until all have been re-placed: a failure half-way would
  // otherwise leave some on the new lattice while the relief keeps the old one.
  std::vector<ComponentPtr> all = allComponents(relief);
  std::vector<SavedPlacement> saved;
  saved.reserve(all.size());
  for (const ComponentPtr& c : all) saved.push_back(save(c));
  try {
    refreshGroups(relief);
    for (const ComponentPtr& c : all) {
      if (hasChildren(*c) || !c->field) continue;
      // The relief still has its old cell and origin here, which turn the old cell numbers into
      // world positions.
      moveToLattice(*c, c->cellX * relief.cell + relief.ox, c->cellY * relief.cell + relief.oy, ox, oy, l.cell);
    }
    HeightGridPtr comp = newHeightGrid(l.cols, l.rows, ox, oy, l.cell, 0.0f);
    // The copy carries the new lattice for refreshGroups, so a throw there finds the relief's own
    // numbers unchanged.
    Relief next = relief;
    next.width = l.cols;
    next.height = l.rows;
    next.cell = l.cell;
    next.ox = ox;
    next.oy = oy;
    refreshGroups(next);
    relief.width = l.cols;
    relief.height = l.rows;
    relief.cell = l.cell;
    relief.ox = ox;
    relief.oy = oy;
    relief.composite = std::move(comp);
    relief.dirty = true;
  } catch (...) {
    // The relief's size, cell and origin are assigned only after the last step that can throw, so
    // just the components need putting back.
    for (const SavedPlacement& s : saved) restore(s);
    throw;
  }
}

}  // namespace mirsel
