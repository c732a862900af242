// Component edits on small grids: cropping, merge positions, baking the visible model, group and
// ungroup gap arithmetic, moves within a list, visibility inside groups, raising with mask weights
// and the source link, uniform scaling.
#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "helpers.h"
#include "relief/componentedits.h"
#include "relief/transform.h"

namespace mirsel {
namespace {

using relieftest::fieldComponent;
using relieftest::groupOf;

std::vector<int32_t> idsOf(const std::vector<ComponentPtr>& list) {
  std::vector<int32_t> out;
  for (const ComponentPtr& c : list) out.push_back(c->id);
  return out;
}

TEST(CropToMask, TrimsToTheMaskedCells) {
  // 4 x 3, mask set at (1, 1) and (2, 1) only.
  auto c = fieldComponent(1, 4, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 10, 20, CombineMode::add,
                          Mask{0, 0, 0, 0, 0, 255, 7, 0, 0, 0, 0, 0}, 0.5);
  cropComponentToMask(*c);
  EXPECT_EQ(c->field->w, 2);
  EXPECT_EQ(c->field->h, 1);
  EXPECT_EQ(c->field->data, (std::vector<float>{5, 6}));
  EXPECT_EQ(c->mask, (Mask{255, 7}));
  EXPECT_EQ(c->cellX, 11);
  EXPECT_EQ(c->cellY, 21);
  EXPECT_EQ(c->field->ox, 5.5);
  EXPECT_EQ(c->field->oy, 10.5);
  // Nothing to crop: an all-zero mask, no mask, a full mask, a mask of another size.
  for (Mask m : {Mask(4, 0), Mask{}, Mask(4, 1), Mask(3, 1)}) {
    auto d = fieldComponent(2, 2, 2, {1, 2, 3, 4}, 0, 0, CombineMode::add, m);
    cropComponentToMask(*d);
    EXPECT_EQ(d->field->w, 2);
    EXPECT_EQ(d->mask, m);
  }
}

TEST(Merge, PositionsAndRemovals) {
  auto r = relieftest::latticeRelief(20, 20);
  r->nextId = 50;
  auto nested = fieldComponent(3, 1, 1, {1}, 2, 2);
  r->components = {fieldComponent(1, 2, 2, {1, 1, 1, 1}), groupOf(2, {nested, fieldComponent(4, 1, 1, {1}, 3, 3)}),
                   fieldComponent(5, 2, 1, {2, 2}, 5, 5), fieldComponent(6, 1, 2, {3, 3}, 8, 8)};
  r->dirty = true;
  // Ids 3 (nested), 5 and 6: the merged component stands where 5 stood; 3 leaves its group.
  ComponentPtr m = mergeComponents(*r, {3, 5, 6}, "Baked");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->id, 50);
  EXPECT_EQ(r->nextId, 51);
  EXPECT_EQ(m->kind, "baked");
  EXPECT_EQ(m->name, "Baked");
  EXPECT_EQ(m->cellX, 5);
  EXPECT_EQ(m->field->w, 4);
  EXPECT_EQ(idsOf(r->components), (std::vector<int32_t>{1, 2, 50}));
  EXPECT_EQ(idsOf(r->components[1]->children), (std::vector<int32_t>{4}));
  EXPECT_TRUE(r->dirty);

  // Merging a group removes it with all its children.
  ComponentPtr g = mergeComponents(*r, {2, 1}, "Both");
  ASSERT_TRUE(g);
  EXPECT_EQ(idsOf(r->components), (std::vector<int32_t>{51, 50}));
  EXPECT_FALSE(findComponent(*r, 4));
  // Nothing with a field at the top level: nothing changes.
  EXPECT_FALSE(mergeComponents(*r, {77}, "None"));
  EXPECT_EQ(r->nextId, 52);
}

TEST(VisibleModel, BakesTheShownComponents) {
  auto r = relieftest::latticeRelief(6, 4);
  auto a = fieldComponent(1, 2, 2, {1, 1, 1, 1}, 0, 0, CombineMode::add, Mask{1, 0, 1, 1});
  auto b = fieldComponent(2, 2, 1, {2, 2}, 5, 3);  // its second cell lies off the lattice
  auto hidden = fieldComponent(3, 1, 1, {5}, 3, 0);
  hidden->visible = false;
  r->components = {a, b, hidden};
  r->nextId = 9;
  r->dirty = true;
  ComponentPtr c = componentFromVisibleModel(*r, "Model");
  EXPECT_EQ(c->id, 9);
  EXPECT_EQ(c->kind, "baked");
  EXPECT_EQ(r->components.back(), c);
  EXPECT_FALSE(a->visible);
  EXPECT_FALSE(b->visible);
  ASSERT_EQ(c->field->w, 6);
  ASSERT_EQ(c->field->h, 4);
  Mask want(24, 0);
  want[0] = want[6] = want[7] = 1;  // a's masked cells
  want[3 * 6 + 5] = 1;               // b's cell on the lattice
  EXPECT_EQ(c->mask, want);
  EXPECT_EQ(c->cellX, 0);
  EXPECT_NEAR(c->topGap, std::max(r->top - maxComponentHeight(c.get()), 0.0), 1e-12);
  EXPECT_TRUE(r->dirty);
}

TEST(Groups, GroupAndUngroupGapArithmetic) {
  auto r = relieftest::latticeRelief(20, 20);
  r->nextId = 10;
  auto add = fieldComponent(1, 1, 1, {1}, 0, 0);
  add->topGap = 3;
  add->layerId = 4;
  auto high = fieldComponent(2, 1, 1, {1}, 2, 0, CombineMode::mergeHigh);
  high->topGap = 1;
  auto sub = fieldComponent(3, 1, 1, {1}, 4, 0, CombineMode::subtract);
  sub->topGap = 0.5;
  auto other = fieldComponent(4, 1, 1, {1}, 6, 0);
  r->components = {other, add, high, sub};

  EXPECT_FALSE(groupComponents(*r, {1}, "One"));
  EXPECT_EQ(r->nextId, 10);
  ComponentPtr g = groupComponents(*r, {3, 1, 2}, "Group");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->id, 10);
  EXPECT_EQ(g->kind, "group");
  EXPECT_TRUE(g->expanded);
  EXPECT_EQ(g->layerId, 4);
  EXPECT_EQ(g->topGap, 1);  // the smallest gap of a building-up member
  EXPECT_EQ(idsOf(r->components), (std::vector<int32_t>{4, 10}));
  EXPECT_EQ(idsOf(g->children), (std::vector<int32_t>{1, 2, 3}));
  ASSERT_TRUE(g->field);  // composed
  EXPECT_FALSE(groupComponents(*r, {1, 2}, "Nested"));

  // The group moved up by 2 mm: its building-up children move with it, Subtract keeps its gap.
  g->topGap -= 2;
  EXPECT_TRUE(ungroupComponents(*r, 1).empty());
  std::vector<int32_t> ids = ungroupComponents(*r, 10);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(idsOf(r->components), (std::vector<int32_t>{4, 1, 2, 3}));
  EXPECT_EQ(add->topGap, 1);
  EXPECT_EQ(high->topGap, -1);
  EXPECT_EQ(sub->topGap, 0.5);
  EXPECT_EQ(high->layerId, 4);  // layer 0 takes the group's
  EXPECT_TRUE(r->dirty);

  // A group inside a group is not ungrouped.
  auto inner = groupOf(20, {fieldComponent(21, 1, 1, {1})});
  r->components.push_back(groupOf(22, {inner}));
  EXPECT_TRUE(ungroupComponents(*r, 20).empty());
  EXPECT_TRUE(groupComponents(*relieftest::latticeRelief(2, 2), {1, 2}, "x") == nullptr);

  // Members too far apart for one group field: the error leaves the tree as it was.
  auto far = relieftest::latticeRelief(10, 10);
  far->components = {fieldComponent(1, 1, 1, {1}, 0, 0), fieldComponent(2, 1, 1, {1}, 40000, 0)};
  EXPECT_THROW(groupComponents(*far, {1, 2}, "Far"), OverflowError);
  EXPECT_EQ(idsOf(far->components), (std::vector<int32_t>{1, 2}));
}

TEST(Reorder, MovesWithinTheHoldingList) {
  auto r = relieftest::latticeRelief(10, 10);
  auto g = groupOf(3, {fieldComponent(4, 1, 1, {1}), fieldComponent(5, 1, 1, {1}), fieldComponent(6, 1, 1, {1})});
  r->components = {fieldComponent(1, 1, 1, {1}), fieldComponent(2, 1, 1, {1}), g};
  r->dirty = false;
  EXPECT_TRUE(moveComponent(*r, 6, 0));
  EXPECT_EQ(idsOf(g->children), (std::vector<int32_t>{6, 4, 5}));
  EXPECT_TRUE(r->dirty);
  EXPECT_TRUE(moveComponent(*r, 1, 99));
  EXPECT_EQ(idsOf(r->components), (std::vector<int32_t>{2, 3, 1}));
  EXPECT_TRUE(moveInList(r->components, 2, -4));
  EXPECT_EQ(idsOf(r->components), (std::vector<int32_t>{2, 3, 1}));
  r->dirty = false;
  EXPECT_FALSE(moveComponent(*r, 42, 0));
  EXPECT_FALSE(r->dirty);
}

TEST(Visibility, HidingAChildKeepsTheOthersInPlace) {
  // In the group, a (2 high, 2 below the group's top) reaches 4 and b (3 high, gap 0) is lifted to 4.
  // Hiding a drops b to 3 inside the group, so the group's top comes down 1 mm: its gap stays 1 and
  // b's top stays where it was. Hiding b leaves a at 2 inside the group: the gap grows by 2.
  for (int32_t hide : {1, 2}) {
    auto r = relieftest::latticeRelief(10, 4);
    auto a = fieldComponent(1, 2, 1, {2, 2}, 0, 0);
    a->topGap = 2;
    auto b = fieldComponent(2, 2, 1, {3, 3}, 5, 0);
    auto g = groupOf(3, {a, b});
    r->components = {g};
    updateComposite(*r);
    g->topGap = 1;
    ASSERT_EQ(maxComponentHeight(g.get()), 4);
    setComponentVisible(*r, hide == 1 ? a : b, false);
    EXPECT_TRUE(r->dirty);
    EXPECT_EQ(g->topGap, hide == 1 ? 1 : 3) << hide;
    EXPECT_EQ(maxComponentHeight(g.get()), hide == 1 ? 3 : 2) << hide;  // composed again
  }
  // A top-level component only changes its flag.
  auto r = relieftest::latticeRelief(4, 4);
  auto c = fieldComponent(1, 1, 1, {1});
  r->components = {c};
  r->dirty = false;
  setComponentVisible(*r, c, true);
  EXPECT_FALSE(r->dirty);
  setComponentVisible(*r, c, false);
  EXPECT_FALSE(c->visible);
  EXPECT_TRUE(r->dirty);
  setComponentVisible(*r, nullptr, true);
}

TEST(Raise, MaskWeightsAndTheSourceLink) {
  auto c = fieldComponent(1, 4, 1, {0, 0, 0, 0}, 0, 0, CombineMode::add, Mask{1, 255, 128, 0});
  c->zScale = 2;
  ensureSourceRef(*c);
  ASSERT_TRUE(fieldMatchesRef(*c));
  SourceRefPtr old = c->ref;
  raiseComponent(*c, 1);
  EXPECT_EQ(c->field->data, (std::vector<float>{0.5f, 0.5f, static_cast<float>(0.5 * 128 / 255), 0}));
  EXPECT_EQ(c->baseHeight, 1);
  EXPECT_TRUE(fieldMatchesRef(*c));
  EXPECT_EQ(c->ref->source, old->source);
  EXPECT_EQ(c->ref->base, old->base + 0.5);
  EXPECT_EQ(c->ref->z, old->z);
  EXPECT_EQ(c->ref->m[0], old->m[0]);

  // A field edited after its link was made keeps the link as it was.
  c->field->data[3] = 7;
  SourceRefPtr stale = c->ref;
  raiseComponent(*c, -1);
  EXPECT_EQ(c->ref, stale);
  EXPECT_EQ(c->baseHeight, 0);
  raiseComponent(*c, 1e-13);
  EXPECT_EQ(c->baseHeight, 0);
  // No mask: every cell.
  auto d = fieldComponent(2, 2, 1, {1, 2});
  raiseComponent(*d, 0.25);
  EXPECT_EQ(d->field->data, (std::vector<float>{1.25f, 2.25f}));
}

TEST(UniformScale, SameAsScalingBothWays) {
  auto c = fieldComponent(1, 2, 2, {1, 2, 3, 4}, 4, 4);
  ComponentPtr d = cloneComponent(*c);
  scaleComponentUniform(*c, 2);
  scaleComponent(*d, 2, 2);
  EXPECT_EQ(c->field->w, 4);
  EXPECT_EQ(c->field->data, d->field->data);
  EXPECT_EQ(c->mask, d->mask);
  EXPECT_EQ(c->cellX, d->cellX);
}

}  // namespace
}  // namespace mirsel
