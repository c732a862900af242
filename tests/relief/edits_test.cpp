// Component tree edits: ids, copies, adding with a gap, removing, leaf ids, baking, snapshots.
#include <gtest/gtest.h>

#include <limits>

#include "base/errors.h"
#include "base/jsontree.h"
#include "helpers.h"
#include "relief/relief.h"

namespace mirsel {
namespace {

using relieftest::fieldComponent;
using relieftest::groupOf;
using relieftest::latticeRelief;

// The new component takes nextId as its id and the counter moves on by one, here 7 and then 8. It
// is returned unattached: the component list stays empty, so a caller has to add it separately.
TEST(NewComponent, IdsAndDefaults) {
  auto r = latticeRelief(4, 4);
  r->nextId = 7;
  ComponentPtr c = newComponent(*r, "Dome", "shape");
  EXPECT_EQ(c->id, 7);
  EXPECT_EQ(r->nextId, 8);
  EXPECT_EQ(c->name, "Dome");
  EXPECT_EQ(c->kind, "shape");
  EXPECT_TRUE(c->visible);
  EXPECT_EQ(c->mode, CombineMode::add);
  EXPECT_EQ(c->zScale, 1);
  ASSERT_TRUE(c->params);
  EXPECT_TRUE(c->params->is_object());
  EXPECT_FALSE(c->field);
  EXPECT_TRUE(r->components.empty());
  // At the largest int32_t the counter has no following value, so the call throws instead of
  // wrapping to a negative id.
  r->nextId = std::numeric_limits<int32_t>::max();
  EXPECT_THROW(newComponent(*r, "x", "y"), OverflowError);
}

// A plain clone keeps the ids of the whole subtree and copies the height fields, but it shares the
// params object with its source. A write to the copy's params therefore shows up in the original
// too.
TEST(Clone, DeepFieldsSharedParamsAndNewIds) {
  auto r = latticeRelief(4, 4);
  ComponentPtr a = fieldComponent(1, 1, 1, {3});
  a->params = std::make_shared<Json>(Json::object());
  ComponentPtr b = fieldComponent(2, 1, 1, {4});
  ComponentPtr g = groupOf(3, {a, b});
  ComponentPtr copy = cloneComponent(*g);
  EXPECT_EQ(copy->id, 3);
  EXPECT_EQ(copy->children[0]->id, 1);
  copy->children[0]->field->data[0] = 9;
  EXPECT_EQ(a->field->data[0], 3);
  (*copy->children[0]->params)["depth"] = 2;
  EXPECT_EQ((*a->params)["depth"], 2);

  // Ids are handed out to the group first and then to its children from last to first: 10 for the
  // group, 11 for children[1], 12 for children[0]. The source tree keeps its own ids.
  r->nextId = 10;
  ComponentPtr fresh = cloneWithNewIds(*r, *g);
  EXPECT_EQ(fresh->id, 10);
  EXPECT_EQ(fresh->children[1]->id, 11);
  EXPECT_EQ(fresh->children[0]->id, 12);
  EXPECT_EQ(r->nextId, 13);
  EXPECT_EQ(g->id, 3);
}

// A gap is derived only when keepGap is off, the component's gap is still 0 and the relief is not
// legacy. It is then the top minus the height, held at 0 or above: 12 - 5 = 7, while 12 - 20 gives
// 0.
TEST(AddComponent, InitialGap) {
  struct Case {
    float height;
    bool keepGap;
    double gapBefore;
    bool legacy;
    double gapAfter;
  } cases[] = {
      {5, false, 0, false, 7},     {20, false, 0, false, 0},  {5, true, 0, false, 0},
      {5, false, 0.5, false, 0.5}, {5, false, 0, true, 0},
  };
  for (const Case& c : cases) {
    auto r = latticeRelief(4, 4);
    r->top = 12;
    r->dirty = false;
    r->legacyZ = c.legacy;
    ComponentPtr k = fieldComponent(1, 1, 1, {c.height});
    k->topGap = c.gapBefore;
    addComponent(*r, k, c.keepGap);
    EXPECT_EQ(k->topGap, c.gapAfter) << c.height << " " << c.keepGap << " " << c.gapBefore << " " << c.legacy;
    EXPECT_TRUE(r->dirty);
    ASSERT_EQ(r->components.size(), 1u);
  }
}

TEST(RemoveAndFind, NestedGroups) {
  auto r = latticeRelief(4, 4);
  ComponentPtr leaf = fieldComponent(5, 1, 1, {1});
  ComponentPtr inner = groupOf(4, {leaf, fieldComponent(6, 1, 1, {1})});
  ComponentPtr outer = groupOf(3, {inner});
  ComponentPtr top = fieldComponent(1, 1, 1, {1});
  r->components = {top, outer};
  EXPECT_EQ(findParent(*r, 5), inner);
  EXPECT_EQ(findParent(*r, 4), outer);
  // Null has two meanings here: the component sits at the top level, or the id is unknown.
  EXPECT_EQ(findParent(*r, 1), nullptr);
  EXPECT_EQ(findParent(*r, 99), nullptr);

  // Group 3 expands through its inner group to leaves 5 and 6. The repeated 5 and the unknown 99
  // are dropped, and first-seen order is kept.
  EXPECT_EQ(expandIds(*r, {3, 5, 99, 1}), (std::vector<int32_t>{5, 6, 1}));

  r->dirty = false;
  ComponentPtr stranger = fieldComponent(5, 1, 1, {1});
  // Removal matches the object, not the id, and a failed removal leaves the relief clean.
  EXPECT_FALSE(removeComponent(*r, stranger));  // same id, another object
  EXPECT_FALSE(r->dirty);
  EXPECT_TRUE(removeComponent(*r, leaf));
  EXPECT_TRUE(r->dirty);
  EXPECT_EQ(inner->children.size(), 1u);
  EXPECT_EQ(findComponent(*r, 5), nullptr);
}

// An empty mask counts as every cell set, and the maxima are inclusive, so a 4 x 3 field ends at
// (3, 2).
TEST(MaskBounds, Cases) {
  ComponentPtr c = fieldComponent(1, 4, 3, std::vector<float>(12, 1));
  MaskBounds b = maskBounds(*c);
  EXPECT_TRUE(b.found);
  EXPECT_EQ(b.maxX, 3);
  EXPECT_EQ(b.maxY, 2);
  c->mask.assign(12, 0);
  EXPECT_FALSE(maskBounds(*c).found);
  // Any non-zero byte counts. Cells (2, 1) and (1, 2) together span 1 to 2 on both axes, although
  // neither corner (1, 1) nor (2, 2) is set.
  c->mask[1 * 4 + 2] = 9;
  c->mask[2 * 4 + 1] = 1;
  b = maskBounds(*c);
  EXPECT_TRUE(b.found);
  EXPECT_EQ(b.minX, 1);
  EXPECT_EQ(b.minY, 1);
  EXPECT_EQ(b.maxX, 2);
  EXPECT_EQ(b.maxY, 2);
  // Without a field nothing is found, even though the mask still has set cells.
  c->field.reset();
  EXPECT_FALSE(maskBounds(*c).found);
}

TEST(Flatten, BakesTopLevelComponentsAsTheComposite) {
  auto r = latticeRelief(6, 6);
  ComponentPtr a = fieldComponent(1, 2, 1, {3, 3}, 1, 1, CombineMode::add, {255, 0});
  ComponentPtr b = fieldComponent(2, 2, 2, {3, 3, 3, 3}, 0, 1);
  ComponentPtr child = fieldComponent(4, 1, 1, {1}, 5, 5);
  r->components = {a, b, groupOf(3, {child})};
  updateRelief(*r);
  ASSERT_EQ(a->placedZ, 0);
  ComponentPtr baked = flattenComponents(*r, {1, 2, 4}, "Baked");
  ASSERT_TRUE(baked);
  EXPECT_EQ(baked->id, 0);
  EXPECT_EQ(baked->kind, "baked");
  EXPECT_EQ(baked->name, "Baked");
  EXPECT_EQ(baked->cellX, 0);
  EXPECT_EQ(baked->cellY, 1);
  // The size comes from the whole field rectangles, not the masks: column 2 is covered only by a's
  // masked-out cell, yet it is kept and stays empty.
  ASSERT_EQ(baked->field->w, 3);
  ASSERT_EQ(baked->field->h, 2);
  EXPECT_EQ(baked->field->ox, 0);
  EXPECT_EQ(baked->field->oy, 1);
  // a's masked cell (2, 1) is skipped; the overlap cell (1, 1) holds 6; the child in a group is ignored.
  EXPECT_EQ(baked->field->data, (std::vector<float>{3, 6, 0, 3, 3, 0}));
  EXPECT_EQ(baked->mask, (Mask{1, 1, 0, 1, 1, 0}));
  EXPECT_EQ(baked->topGap, 0);  // top 3 is not above its height 6
  // Id 4 is nested and 99 is unknown, so no top-level component is left to bake and the result is
  // null.
  EXPECT_EQ(flattenComponents(*r, {4, 99}, "none"), nullptr);
}

TEST(Snapshot, RestoreWithAnotherCell) {
  auto r = latticeRelief(4, 4);
  r->planes = {5};
  r->nextId = 9;
  ComponentPtr a = fieldComponent(1, 1, 1, {5});
  r->components = {a};
  ModelSnapshot s = snapshotRelief(*r, "Move", 42);
  EXPECT_EQ(s.name, "Move");
  EXPECT_EQ(s.id, 42);
  // The snapshot holds its own copies, so the later edit of a's height from 5 to 1 must not reach
  // it.
  EXPECT_NE(s.components[0], a);
  a->field->data[0] = 1;
  EXPECT_EQ(s.components[0]->field->data[0], 5);

  ReliefPtr other = latticeRelief(8, 2, 0.25);
  other->nextId = 30;
  restoreRelief(*other, s);
  EXPECT_EQ(other->width, 4);
  EXPECT_EQ(other->height, 4);
  EXPECT_EQ(other->cell, 1);
  EXPECT_EQ(other->composite->w, 4);
  EXPECT_EQ(other->composite->h, 4);
  // The counter goes back to the snapshot's value even when that lowers it, here from 30 to 9.
  EXPECT_EQ(other->nextId, 9);
  // Restoring also rebuilds the composite at the restored size, so it can be read without a
  // further update.
  EXPECT_FALSE(other->dirty);
  EXPECT_EQ(other->composite->data[0], 5);
  // The snapshot stays usable: the restored components are copies.
  other->components[0]->field->data[0] = 0;
  EXPECT_EQ(s.components[0]->field->data[0], 5);
}

TEST(Centre, ComponentCentreAndTiltFadeNames) {
  ComponentPtr c = fieldComponent(1, 4, 2, std::vector<float>(8, 0), 10, 20, CombineMode::add, {}, 0.5);
  auto ref = std::make_shared<SourceRef>();
  ref->ox = 0.25;
  ref->oy = -0.5;
  c->ref = ref;
  // The centre is in lattice cells, with the link's offset divided by the cell size: 10 + 4 / 2 +
  // 0.25 / 0.5 = 12.5 and 20 + 2 / 2 - 0.5 / 0.5 = 20.
  Vec2 p = componentCentre(*c);
  EXPECT_EQ(p.x, 12.5);
  EXPECT_EQ(p.y, 20);
  EXPECT_EQ(tiltFadeModeName(TiltFadeMode::fade), "Fade");
  EXPECT_EQ(tiltFadeModeName(TiltFadeMode::tilt), "Tilt");
  // A value outside the named modes gives an empty name rather than an error.
  EXPECT_EQ(tiltFadeModeName(static_cast<TiltFadeMode>(2)), "");
}

}  // namespace
}  // namespace mirsel
