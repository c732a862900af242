// Groups: composing a group's field from its children, Z inside the group, moves by whole cells.
#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "helpers.h"
#include "relief/relief.h"

namespace mirsel {
namespace {

using relieftest::fieldComponent;
using relieftest::groupOf;
using relieftest::kNaNf;
using relieftest::latticeRelief;

TEST(ComposeGroup, ChildrenKeepTheirDistanceBelowTheGroupTop) {
  auto r = latticeRelief(10, 10);
  ComponentPtr tall = fieldComponent(1, 2, 1, {4, 3}, 0, 0);
  ComponentPtr low = fieldComponent(2, 2, 1, {1, 1}, 1, 0);
  low->topGap = 2;
  ComponentPtr sub = fieldComponent(3, 1, 1, {5}, 3, 2, CombineMode::subtract);
  // Counted like the others, this child would lift the top to 5 + 10 = 15, so a wrong inclusion
  // shows up in every placement.
  sub->topGap = 10;
  ComponentPtr g = groupOf(4, {tall, low, sub});
  composeGroup(*r, *g);
  // T = max(4 + 0, 1 + 2) = 4; the Subtract child neither raises T nor gets a placement.
  EXPECT_EQ(tall->placedZ, 0);
  // A child's placement is the top less its gap and its own height: 4 - 2 - 1 = 1. The cached
  // height checked below stays 1, without the placement.
  EXPECT_EQ(low->placedZ, 1);
  EXPECT_EQ(sub->placedZ, 0);
  EXPECT_EQ(low->cachedHeight, 1);
  ASSERT_TRUE(g->field);
  // The field spans the box around all three children, the subtracting one included: columns 0 to
  // 3 and rows 0 to 2.
  EXPECT_EQ(g->field->w, 4);
  EXPECT_EQ(g->field->h, 3);
  EXPECT_EQ(g->cellX, 0);
  EXPECT_EQ(g->cellY, 0);
  // Row 0: 4, 3 + (1 + 1), 1 + 1, -; row 2: the subtracted cell only.
  std::vector<float> want = {4, 5, 2, 0, 0, 0, 0, 0, 0, 0, 0, -5};
  EXPECT_EQ(g->field->data, want);
  Mask wantMask = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(g->mask, wantMask);
  // Overlapping Add children stack, so the highest cell (3 + 2 in column 1) passes the top of 4
  // used for placement.
  EXPECT_EQ(maxComponentHeight(g.get()), 5);
}

TEST(ComposeGroup, ModesNaNAndPartialMasksInsideAGroup) {
  auto r = latticeRelief(4, 4);
  // Merge Low onto cells nothing else covers gives min(0, v); partial mask bytes count whole.
  ComponentPtr a = fieldComponent(1, 2, 1, {kNaNf, 2}, 0, 0, CombineMode::add, {255, 30});
  ComponentPtr b = fieldComponent(2, 3, 1, {1, 7, 3}, 0, 0, CombineMode::mergeLow);
  ComponentPtr g = groupOf(3, {a, b});
  composeGroup(*r, *g);
  // T = max(2 + 0, 7 + 0) = 7: a is placed at 5, b at 0.
  ASSERT_EQ(g->field->w, 3);
  // The NaN cell does not count towards the height of a, which is 2, so its placement is 7 - 0 - 2
  // = 5.
  EXPECT_EQ(a->placedZ, 5);
  EXPECT_EQ(g->field->data[0], 1);  // NaN + 5 is NaN; Merge Low then writes 1
  EXPECT_EQ(g->field->data[1], 7);  // min(7, 7)
  EXPECT_EQ(g->field->data[2], 0);  // min(0, 3)
  EXPECT_EQ(g->mask, (Mask{1, 1, 1}));
}

// Both flags, visible off and viewHidden on, take a child out of the composition.
TEST(ComposeGroup, HiddenChildrenGiveAOneCellField) {
  auto r = latticeRelief(4, 4);
  r->ox = 7;
  r->oy = 8;
  ComponentPtr a = fieldComponent(1, 2, 2, {1, 2, 3, 4});
  a->visible = false;
  ComponentPtr b = fieldComponent(2, 2, 2, {1, 2, 3, 4});
  b->viewHidden = true;
  ComponentPtr g = groupOf(3, {a, b});
  g->cellX = 5;
  g->cellY = 6;
  composeGroup(*r, *g);
  ASSERT_TRUE(g->field);
  EXPECT_EQ(g->field->w, 1);
  EXPECT_EQ(g->field->h, 1);
  // The placeholder field sits at the relief's origin, not at the group's cell; with cellX counted
  // in, ox would be 7 + 5 = 12.
  EXPECT_EQ(g->field->ox, 7);
  EXPECT_EQ(g->field->oy, 8);
  EXPECT_EQ(g->mask, Mask{0});
  EXPECT_EQ(g->cellX, 5);
  // The composed position follows the group even with nothing to show, so a later compose finds no
  // leftover move to hand to the children.
  EXPECT_EQ(g->composedX, 5);
  EXPECT_EQ(g->composedY, 6);
  EXPECT_EQ(maxComponentHeight(g.get()), 0);
}

// A group can be moved by writing its cellX or through shiftComponent. Either way the next compose
// must leave the children shifted once, at every depth.
TEST(ComposeGroup, MovingAGroupCarriesItsChildren) {
  auto r = latticeRelief(40, 40);
  auto make = [] {
    ComponentPtr a = fieldComponent(1, 1, 1, {2}, 10, 4);
    ComponentPtr b = fieldComponent(2, 1, 1, {3}, 12, 5);
    ComponentPtr inner = groupOf(3, {b});
    return groupOf(4, {a, inner});
  };
  ComponentPtr g1 = make();
  composeGroup(*r, *g1);
  EXPECT_EQ(g1->cellX, 10);
  // The first compose put the group at column 10, so 13 means a move of 3: the child goes from 10
  // to 13 and the nested one from 12 to 15.
  g1->cellX = 13;
  composeGroup(*r, *g1);
  EXPECT_EQ(g1->children[0]->cellX, 13);
  EXPECT_EQ(g1->children[1]->children[0]->cellX, 15);
  EXPECT_EQ(g1->cellX, 13);
  EXPECT_EQ(g1->field->ox, 13);

  ComponentPtr g2 = make();
  composeGroup(*r, *g2);
  shiftComponent(*g2, 3, 0);
  composeGroup(*r, *g2);
  // A move applied by both the shift and the compose would give 16 here.
  EXPECT_EQ(g2->children[0]->cellX, 13);
  EXPECT_EQ(g2->children[1]->children[0]->cellX, 15);
  EXPECT_EQ(g2->children[1]->composedX, 15);

  // The group stands at column 13, so the sum does not fit 32 bits and must throw instead of
  // wrapping.
  EXPECT_THROW(shiftComponent(*g2, INT32_MAX, 0), OverflowError);
}

TEST(ComposeGroup, ChildrenFarApartAreRefusedNotAllocated) {
  // Two one-cell children 2^20 cells apart would make a group field of 2^40 cells.
  auto r = latticeRelief(4, 4);
  ComponentPtr g = groupOf(3, {fieldComponent(1, 1, 1, {1}, 0, 0), fieldComponent(2, 1, 1, {1}, 1 << 20, 1 << 20)});
  HeightGridPtr before = relieftest::gridOf(1, 1, {5});
  g->field = before;
  g->composedX = g->cellX;
  EXPECT_THROW(composeGroup(*r, *g), OverflowError);
  // The refusal has to come before the old field is replaced, hence the comparison of pointers.
  EXPECT_EQ(g->field, before);
  r->components = g->children;
  // Flattening the same two components at top level needs the same box, so it meets the same
  // limit.
  EXPECT_THROW(flattenComponents(*r, {1, 2}, "x"), OverflowError);
  g->children[1]->cellX = 32767;
  g->children[1]->cellY = 0;
  composeGroup(*r, *g);  // 32768 x 1 is within the limits
  EXPECT_EQ(g->field->w, 32768);
}

TEST(MaxComponentHeight, MasksNaNAndScale) {
  ComponentPtr c = fieldComponent(1, 3, 1, {9, kNaNf, 3}, 0, 0, CombineMode::add, {0, 255, 2});
  EXPECT_EQ(maxComponentHeight(c.get()), 3);
  // The scale multiplies the highest counted cell: 3 x 2 = 6. The 9 is masked out and the mask
  // byte 2 counts as whole.
  c->zScale = 2;
  EXPECT_EQ(maxComponentHeight(c.get()), 6);
  // Only the NaN cell is left under the mask, which gives 0, not NaN.
  c->mask = {0, 255, 0};
  EXPECT_EQ(maxComponentHeight(c.get()), 0);
  EXPECT_EQ(maxComponentHeight(nullptr), 0);
  c->field.reset();
  EXPECT_EQ(maxComponentHeight(c.get()), 0);
  Component m;
  // These modes can raise a group's top; Subtract, as the first test shows, cannot.
  for (CombineMode mode : {CombineMode::add, CombineMode::mergeHigh, CombineMode::mergeLow}) {
    m.mode = mode;
    EXPECT_TRUE(modeBuildsUp(m));
  }
  for (CombineMode mode : {CombineMode::subtract, CombineMode::multiply}) {
    m.mode = mode;
    EXPECT_FALSE(modeBuildsUp(m));
  }
}

}  // namespace
}  // namespace mirsel
