// Relief lattice changes: moving with the stock, another cell size through the sources, groups
// rebuilt from their children, and a failed change that leaves the relief as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "helpers.h"
#include "relief/transform.h"

namespace mirsel {
namespace {

using relieftest::fieldComponent;
using relieftest::groupOf;

// A relief for a 20 x 10 mm stock at resolution 40: cell 0.5, 40 x 20 cells.
ReliefPtr stockRelief() { return newRelief(20, 10, 0, 0, 40); }

// Heights cycle through 0.5, 1.5, 2.5, 3.5, 4.5, so a 3 x 2 field holds 0.5, 1.5, 2.5 and then
// 3.5, 4.5, 0.5. The source link is made last, once the field and full mask are in place, because
// the tests render from it.
ComponentPtr linkedComponent(int32_t id, int32_t w, int32_t h, int32_t cellX, int32_t cellY, double cell) {
  std::vector<float> d;
  for (int32_t k = 0; k < w * h; ++k) d.push_back(static_cast<float>(k % 5) + 0.5f);
  ComponentPtr c = fieldComponent(id, w, h, d, cellX, cellY, CombineMode::add, Mask(static_cast<size_t>(w * h), 255), cell);
  ensureSourceRef(*c);
  return c;
}

TEST(Lattice, TranslateKeepsLatticePositions) {
  ReliefPtr r = stockRelief();
  ComponentPtr a = linkedComponent(1, 3, 2, 4, 5, r->cell);
  ComponentPtr child = linkedComponent(2, 2, 2, 1, 1, r->cell);
  ComponentPtr g = groupOf(3, {child});
  r->components = {a, g};
  updateRelief(*r);
  // groupOf gives no field, so this read depends on the updateRelief call above.
  double gx = g->field->ox;
  translateRelief(*r, 5, 0);
  EXPECT_EQ(a->cellX, 4);
  // The lattice column stays 4 and only the origin moves: 4 x 0.5 + 5 = 7 mm.
  EXPECT_EQ(a->field->ox, 4 * 0.5 + 5);
  EXPECT_EQ(child->field->ox, 0.5 + 5);
  EXPECT_EQ(g->field->ox, gx + 5);
  EXPECT_EQ(r->composite->ox, 5);
  EXPECT_EQ(r->ox, 5);
  EXPECT_TRUE(r->dirty);
}

TEST(Lattice, ResizeGrid) {
  ReliefPtr r = stockRelief();
  // Cleared so that the flag can only be set by the resizes below.
  r->dirty = false;
  HeightGridPtr before = r->composite;
  resizeReliefGrid(*r, 40, 20);
  // Asking for the current size must keep the very same composite object, not an equal new one.
  EXPECT_EQ(r->composite, before);
  EXPECT_FALSE(r->dirty);
  resizeReliefGrid(*r, 50, 20);
  EXPECT_EQ(r->composite->w, 50);
  EXPECT_EQ(r->width, 50);
  EXPECT_TRUE(r->dirty);
}

TEST(Lattice, SameValuesChangeNothing) {
  ReliefPtr r = stockRelief();
  ComponentPtr a = linkedComponent(1, 3, 2, 4, 5, r->cell);
  r->components = {a};
  updateRelief(*r);
  HeightGridPtr f = a->field, comp = r->composite;
  setReliefLattice(*r, 20, 10, 0, 0, 40);
  EXPECT_FALSE(r->dirty);
  // Comparing pointers shows that nothing was rendered again, which equal heights alone would not.
  EXPECT_EQ(a->field, f);
  EXPECT_EQ(r->composite, comp);
}

TEST(Lattice, HalvingTheCellRendersFromTheSource) {
  ReliefPtr r = stockRelief();
  ComponentPtr a = linkedComponent(1, 3, 2, 4, 5, r->cell);
  GridSourcePtr src = a->ref->source;
  r->components = {a};
  // 20 mm over 80 cells gives a cell of 0.25. The 3 x 2 field at (4, 5) becomes 6 x 4 at (8, 10),
  // and its corner stays at 2 mm.
  setReliefLattice(*r, 20, 10, 0, 0, 80);
  EXPECT_EQ(r->cell, 0.25);
  EXPECT_EQ(r->width, 80);
  EXPECT_EQ(r->composite->w, 80);
  EXPECT_TRUE(r->dirty);
  ASSERT_EQ(a->field->w, 6);
  ASSERT_EQ(a->field->h, 4);
  EXPECT_EQ(a->cellX, 8);
  EXPECT_EQ(a->cellY, 10);
  EXPECT_EQ(a->field->cell, 0.25);
  EXPECT_EQ(a->field->ox, 2);
  // The source object is kept, so a later change of cell size can again start from the first
  // heights and not from this enlarged field.
  EXPECT_EQ(a->ref->source, src);
  // These entries scale new cells to source cells: one new cell is half a source cell wide.
  EXPECT_EQ(a->ref->m[0], 0.5);
  EXPECT_EQ(a->ref->m[3], 0.5);
  // Enlarging interpolates the source linearly between cell centres (edges clamped); the source's
  // highest cell (4.5 at (1, 1)) keeps its height where its centre lands, new cell (3, 3).
  auto lin = [](double c, int32_t n, int32_t& k0, int32_t& k1) {
    // Half a cell is taken off because heights belong to cell centres. For i = 0, c is 0.25, so k
    // is -1 and f is 0.75; both indices clamp to 0 and the edge height comes out unchanged.
    double k = std::floor(c - 0.5), f = c - 0.5 - k;
    k0 = static_cast<int32_t>(std::clamp(k, 0.0, n - 1.0));
    k1 = static_cast<int32_t>(std::clamp(k + 1, 0.0, n - 1.0));
    return f;
  };
  for (int32_t j = 0; j < 4; ++j)
    for (int32_t i = 0; i < 6; ++i) {
      int32_t x0, x1, y0, y1;
      double fx = lin((i + 0.5) * 0.5, 3, x0, x1), fy = lin((j + 0.5) * 0.5, 2, y0, y1);
      auto h = [&](int32_t x, int32_t y) { return double(src->grid.data[y * 3 + x]); };
      double want = (1 - fy) * ((1 - fx) * h(x0, y0) + fx * h(x1, y0)) + fy * ((1 - fx) * h(x0, y1) + fx * h(x1, y1));
      // Plain interpolation gives 0.75 x 4.5 + 0.25 x 0.5 = 3.5 here, so without this exception
      // the peak would be expected a whole unit too low.
      if (i == 3 && j == 3) want = std::max(want, 4.5);
      EXPECT_FLOAT_EQ(a->field->data[j * 6 + i], want) << i << " " << j;
    }
}

TEST(Lattice, AHalfCellCornerSnapsAwayFromZero) {
  // Same cell, origin moved by a quarter cell... the corner lands at 2.5 cells: rendered again from
  // the source, snapped to column 3, heights unchanged.
  ComponentPtr a = linkedComponent(1, 3, 2, 0, 0, 1);
  std::vector<float> heights = a->field->data;
  moveToLattice(*a, 2.5, 4, 0, 0, 1);
  EXPECT_EQ(a->cellX, 3);
  EXPECT_EQ(a->cellY, 4);
  // The field is drawn at the snapped column, so the half cell does not smear neighbouring heights
  // into each other.
  EXPECT_EQ(a->field->data, heights);
  EXPECT_EQ(a->field->ox, 3);
  ASSERT_TRUE(a->ref);
  // Whole positions at the same cell keep the field and the link.
  HeightGridPtr f = a->field;
  SourceRefPtr ref = a->ref;
  moveToLattice(*a, 7, -2, 0, 0, 1);
  EXPECT_EQ(a->field, f);
  EXPECT_EQ(a->ref, ref);
  EXPECT_EQ(a->cellX, 7);
  // The origin is written into the existing field object, so whoever holds that pointer sees the
  // move as well.
  EXPECT_EQ(a->field->ox, 7);
}

TEST(Lattice, GroupsAreRebuiltFromTheirChildren) {
  ReliefPtr r = stockRelief();
  ComponentPtr c1 = linkedComponent(1, 2, 2, 2, 2, r->cell), c2 = linkedComponent(2, 2, 1, 6, 3, r->cell);
  ComponentPtr g = groupOf(3, {c1, c2});
  r->components = {g};
  updateRelief(*r);
  // The children cover columns 2 to 3 and 6 to 7, so the box is 6 wide. At half the cell they
  // start at 4 and 12, and the box runs from 4 to 15.
  ASSERT_EQ(g->field->w, 6);
  setReliefLattice(*r, 20, 10, 0, 0, 80);
  EXPECT_EQ(c1->cellX, 4);
  EXPECT_EQ(c2->cellX, 12);
  EXPECT_EQ(g->field->w, 12);
  EXPECT_EQ(g->field->h, 4);
  EXPECT_EQ(g->cellX, 4);
  EXPECT_EQ(g->field->cell, 0.25);
  // A group's field comes from composing its children and gets no source link of its own.
  EXPECT_FALSE(g->ref);
}

TEST(Lattice, AFieldWithoutASourceIsResampledOnce) {
  ComponentPtr g = groupOf(3, {fieldComponent(1, 1, 1, {1})});
  g->field = relieftest::gridOf(4, 2, {1, 3, 5, 7, 1, 3, 5, 7}, 0.5);
  g->mask = Mask(8, 1);
  // This link names no source, so the field itself has to be resampled and the link dropped.
  g->ref = std::make_shared<SourceRef>();
  moveToLattice(*g, 0, 0, 0, 0, 1);
  ASSERT_EQ(g->field->w, 2);
  ASSERT_EQ(g->field->h, 1);
  // Each new cell averages a 2 x 2 block: (1 + 3 + 1 + 3) / 4 = 2 and (5 + 7 + 5 + 7) / 4 = 6.
  EXPECT_EQ(g->field->data, (std::vector<float>{2, 6}));
  EXPECT_EQ(g->field->cell, 1);
  // The resampled mask uses 255 for full cover, although the input bytes were 1.
  EXPECT_EQ(g->mask, (Mask{255, 255}));
  EXPECT_FALSE(g->ref);
}

TEST(Lattice, AFailedChangeLeavesTheReliefAsItWas) {
  ReliefPtr r = newRelief(20, 10, 0, 0, 40);
  ComponentPtr ok = linkedComponent(1, 3, 2, 4, 5, r->cell);
  // Far out on the lattice: at half the cell its column no longer fits 32 bits.
  ComponentPtr far = linkedComponent(2, 1, 1, 2000000000, 0, r->cell);
  ComponentPtr child = linkedComponent(3, 2, 2, 10, 10, r->cell);
  ComponentPtr g = groupOf(4, {child});
  // The failing component stands last, so the others come before it in the list when its column,
  // 2000000000 x 2, overflows. None of their new state may remain.
  r->components = {ok, g, far};
  updateRelief(*r);
  r->dirty = false;
  ModelSnapshot before = snapshotRelief(*r, "", 0);
  HeightGridPtr okField = ok->field, groupField = g->field, comp = r->composite;
  SourceRefPtr okRef = ok->ref;
  EXPECT_THROW(setReliefLattice(*r, 20, 10, 0, 0, 80), OverflowError);
  EXPECT_EQ(r->cell, 0.5);
  EXPECT_EQ(r->width, 40);
  EXPECT_EQ(r->composite, comp);
  EXPECT_FALSE(r->dirty);
  EXPECT_EQ(ok->field, okField);
  // The pointer check alone would pass if cell or origin had been changed inside the same field
  // object, so both are read as well.
  EXPECT_EQ(ok->field->cell, 0.5);
  EXPECT_EQ(ok->field->ox, 2);
  EXPECT_EQ(ok->cellX, 4);
  EXPECT_EQ(ok->ref, okRef);
  EXPECT_EQ(g->field, groupField);
  // The child inside the group must be untouched too, or the next compose would build the group at
  // the wrong place.
  EXPECT_EQ(child->cellX, 10);
  EXPECT_EQ(child->field->cell, 0.5);
  // The snapshot taken before the call gives the heights and masks to compare, and adds the row,
  // which is not checked above.
  for (size_t k = 0; k < before.components.size(); ++k) {
    const Component& a = *before.components[k];
    const Component& b = *r->components[k];
    EXPECT_EQ(a.field->data, b.field->data);
    EXPECT_EQ(a.mask, b.mask);
    EXPECT_EQ(a.cellY, b.cellY);
  }
}

}  // namespace
}  // namespace mirsel
