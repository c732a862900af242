// The modelling forms' commands on real models: moves in whole cells, sizes with and without kept
// proportions, the size of a reference, mirroring in place and as copies, alignment, the overflow
// of a cell index, and the undo steps each records on both sides of a two-sided job.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "actions/selectionmove.h"
#include "base/errors.h"
#include "panels/componenttransformcommands.h"
#include "panels_support.h"

namespace mirsel {
namespace {

// A two-sided job of 60 x 40 mm whose model lattice has 0.1 mm cells.
class ComponentCommandsTest : public PanelCommandsTest {
 protected:
  ComponentCommandsTest() { setStock(60, 40, true, Resolution::low); }

  // A block of 100 x 50 cells (10 x 5 mm), 2 mm high.
  ComponentPtr block(int32_t x, int32_t y, int32_t part = 0) { return addBlock(*top, x, y, 100, 50, 2.0f, part); }
  ComponentPtr find(int32_t id) { return findComponent(*top, id); }
  // Everything recorded since the mark.
  struct Stacks {
    size_t doc, model;
  };
  Stacks stacks() { return {docSteps(), modelSteps()}; }
};

TEST_F(ComponentCommandsTest, MovesGoByWholeCellsAndTakeTheLinkedTabsAlong) {
  const ComponentPtr c = block(100, 100, 7);
  app.document->modelTabs.items.push_back(tab(7, 20, 12.5));  // on the block's right edge
  selectComponents({c->id});
  struct Case {
    double dx;
    int32_t cellX;  // after the move
    double tabX;
  };
  // 0.04 mm is 0.4 cells: nothing. 0.06 mm rounds to one cell; the tab moves by one cell exactly.
  const Case cases[] = {{0.04, 100, 20}, {0.06, 101, 20 + 0.1}, {-0.26, 98, 20 + 0.1 - 0.3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dx);
    const Stacks before = stacks();
    const ModelTab tabBefore = app.document->modelTabs.items[0];
    moveComponentsTo(app, {c->id}, k.dx, 0, true, 0);
    EXPECT_EQ(c->cellX, k.cellX);
    EXPECT_EQ(c->cellY, 100);
    const ModelTab& t = app.document->modelTabs.items[0];
    if (k.cellX == 100) {
      EXPECT_EQ(docSteps(), before.doc);
      EXPECT_EQ(modelSteps(), before.model);
      EXPECT_EQ(t.x, tabBefore.x);
    } else {
      // Linked: one document step with one model step paired to it.
      EXPECT_EQ(docSteps(), before.doc + 1);
      EXPECT_EQ(modelSteps(), before.model + 1);
      EXPECT_TRUE(actionsOf(app).modelUndo.back().paired);
      EXPECT_EQ(undoTopName(*app.document), "Move component");
      EXPECT_NEAR(t.x - tabBefore.x, (k.cellX - (k.cellX == 101 ? 100 : 101)) * 0.1, 1e-12);
    }
    EXPECT_EQ(t.y, tabBefore.y);
  }
}

TEST_F(ComponentCommandsTest, MoveToAPositionPutsTheAnchorOnIt) {
  const ComponentPtr c = block(100, 100);
  selectComponents({c->id});
  // Anchor 1 (lower left) onto (3.04, 7.26): cells 30 and 73.
  moveComponentsTo(app, {c->id}, 3.04, 7.26, false, 1);
  EXPECT_EQ(c->cellX, 30);
  EXPECT_EQ(c->cellY, 73);
  // Anchor 8 (upper right) onto (40, 30): the block's far corner at cells 400 and 300.
  moveComponentsTo(app, {c->id}, 40, 30, false, 8);
  EXPECT_EQ(c->cellX, 300);
  EXPECT_EQ(c->cellY, 250);
}

TEST_F(ComponentCommandsTest, SetSizeWithAndWithoutKeptProportions) {
  struct Case {
    const char* what;
    double width, depth, height;
    bool keep, heightJoins;
    ComponentSize want;
  };
  const Case cases[] = {
      {"width doubled, all follow", 20, 5, 2, true, true, {20, 10, 4}},
      {"width doubled, height apart", 20, 5, 2, true, false, {20, 10, 2}},
      {"0.5 against 1.5: the width's factor wins", 5, 7.5, 0, true, false, {5, 2.5, 2}},
      {"1.5 against 0.5: the width's factor wins", 15, 2.5, 0, true, false, {15, 7.5, 2}},
      {"only the height, free", 10, 5, 3, false, false, {10, 5, 3}},
      {"only the height, joining", 10, 5, 3, true, true, {15, 7.5, 3}},
      {"each its own", 12, 4, 1, false, false, {12, 4, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    top->components.clear();
    const ComponentPtr c = block(100, 100);
    selectComponents({c->id});
    const Stacks before = stacks();
    resizeComponents(app, {c->id}, k.width, k.depth, k.height, k.keep, 1, k.heightJoins);
    EXPECT_EQ(modelSteps(), before.model + 1);
    EXPECT_EQ(docSteps(), before.doc);  // nothing linked: no document step
    EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Set component size");
    const ComponentSize size = selectedComponentsSize(app);
    EXPECT_NEAR(size.width, k.want.width, 1e-9);
    EXPECT_NEAR(size.depth, k.want.depth, 1e-9);
    EXPECT_NEAR(size.height, k.want.height, 1e-6);
    // Anchor 1: the lower-left corner stays.
    EXPECT_EQ(c->cellX, 100);
    EXPECT_EQ(c->cellY, 100);
  }
}

TEST_F(ComponentCommandsTest, UnusableOrUnchangedSizesRecordNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const ComponentPtr c = block(100, 100);
  selectComponents({c->id});
  struct Case {
    const char* what;
    double width, depth, height;
  };
  const Case cases[] = {
      {"no number", nan, 5, 2},          {"no number for the height", 20, 5, nan},
      {"infinite", inf, 5, 2},           {"infinitely deep", 10, -inf, 2},
      {"all zero", 0, 0, 0},             {"negative", -10, -5, -2},
      {"the size it has", 10, 5, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (bool keep : {false, true}) {
      const Picture before = picture();
      const Stacks s = stacks();
      resizeComponents(app, {c->id}, k.width, k.depth, k.height, keep, 0, keep);
      EXPECT_EQ(docSteps(), s.doc);
      EXPECT_EQ(modelSteps(), s.model);
      expectSamePicture(picture(), before);
    }
  }
  const Stacks s = stacks();
  moveComponentsTo(app, {c->id}, nan, 1, true, 0);
  moveComponentsTo(app, {c->id}, 5, inf, false, 0);
  sizeComponentsToReference(app, {c->id}, Bounds{0, 0, nan, 5}, 0, 0);
  alignComponents(app, {c->id}, 4, Bounds{0, 0, inf, 5}, true, 0);
  // The reference has the components' size already.
  sizeComponentsToReference(app, {c->id}, Bounds{0, 0, 10, 5}, 0, 0);
  EXPECT_EQ(docSteps(), s.doc);
  EXPECT_EQ(modelSteps(), s.model);
}

TEST_F(ComponentCommandsTest, SizeToReferenceLeavesOutTheGroupHoldingTheReference) {
  const ComponentPtr a = block(10, 10), b = block(150, 10), loose = block(300, 200);
  const ComponentPtr group = groupOf(*top, a, b);
  const std::string groupBefore = jsonText(componentToJson(*group, nullptr));
  selectComponents({group->id, loose->id});
  // The reference is the group's first child: 10 x 5 mm; the loose block becomes 20 x 2.5 by a
  // reference of that size elsewhere.
  sizeComponentsToReference(app, {group->id, loose->id}, Bounds{0, 0, 20, 2.5}, a->id, 1);
  EXPECT_EQ(jsonText(componentToJson(*group, nullptr)), groupBefore);
  EXPECT_EQ(loose->field->w, 200);
  EXPECT_EQ(loose->field->h, 25);
  EXPECT_EQ(loose->cellX, 300);
  EXPECT_EQ(loose->cellY, 200);
  // Heights follow the smaller factor.
  EXPECT_NEAR(loose->zScale, 0.5, 1e-12);
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Set component size");
}

TEST_F(ComponentCommandsTest, MirrorCopyInAGroupSitsRightAfterItsSource) {
  const ComponentPtr a = block(10, 10), b = block(150, 10);
  const ComponentPtr group = groupOf(*top, a, b);
  selectComponents({a->id});
  mirrorComponents(app, {a->id}, 0, 0, true);
  ASSERT_EQ(group->children.size(), 3u);
  EXPECT_EQ(group->children[0], a);
  const ComponentPtr copy = group->children[1];
  EXPECT_EQ(group->children[2], b);
  EXPECT_EQ(copy->name, "Block (mirrored)");
  EXPECT_NE(copy->id, a->id);
  EXPECT_EQ(selectedComponents(app), std::vector<int32_t>{copy->id});
  EXPECT_EQ(actionsOf(app).activeComponentId, copy->id);
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Mirror copy");
  // Mirrored about its own box's centre, it covers the same cells.
  EXPECT_EQ(copy->cellX, a->cellX);
  EXPECT_EQ(copy->cellY, a->cellY);
}

// A mirror copy of a component with a twin on the other side gets a twin of its own (a fresh part
// shared by the two, fresh ids on the other side) placed under the copy, and the source's model
// tabs for its part; a copy of a component without a twin has no part.
TEST_F(ComponentCommandsTest, MirrorCopyGetsItsOwnTwinAndModelTabs) {
  bottom->components.clear();
  const ComponentPtr c = block(100, 100, 5);
  const ComponentPtr twin = addBlock(*bottom, 0, 0, 100, 50, 2.0f, 5);
  syncTwin(app, c);
  const ComponentPtr loner = block(300, 150, 9);
  app.document->nextPart = 10;
  app.document->modelTabs.items = {tab(5, 120, 112.5), tab(9, 320, 160)};
  selectComponents({c->id});
  mirrorComponents(app, {c->id}, 0, 1, true);
  ASSERT_EQ(top->components.size(), 3u);
  const ComponentPtr copy = top->components[1];
  EXPECT_EQ(copy->name, "Block (mirrored)");
  EXPECT_EQ(copy->part, 10);
  EXPECT_EQ(app.document->nextPart, 11);
  ASSERT_EQ(bottom->components.size(), 2u);
  const ComponentPtr twinCopy = bottom->components[1];
  EXPECT_EQ(twinCopy->part, 10);
  EXPECT_NE(twinCopy->id, twin->id);
  EXPECT_EQ(otherSideTwin(app, copy).twin, twinCopy);
  EXPECT_EQ(otherSideTwin(app, c).twin, twin);
  // The copy went across the material's centre and its twin went with it, to the copy's
  // mirrored place (placing it again changes nothing).
  EXPECT_EQ(copy->cellX + copy->field->w, top->width - c->cellX);
  EXPECT_NE(twinCopy->cellX, twin->cellX);
  const int32_t twinX = twinCopy->cellX, twinY = twinCopy->cellY;
  syncTwin(app, copy);
  EXPECT_EQ(twinCopy->cellX, twinX);
  EXPECT_EQ(twinCopy->cellY, twinY);
  const std::vector<ModelTab>& tabs = app.document->modelTabs.items;
  ASSERT_EQ(tabs.size(), 3u);
  // The copy's tab went across the material's centre with it; the source's stayed.
  const Bounds stock = stockRect(app.document->job);
  const double centreX = (stock.minX + stock.maxX) / 2;
  EXPECT_EQ(tabs[0].x, 120);
  EXPECT_EQ(tabs[2].part, 10);
  EXPECT_NEAR(tabs[2].x, 2 * centreX - tabs[0].x, 1e-9);
  EXPECT_NEAR(tabs[2].y, tabs[0].y, 1e-9);
  // Undo takes the twin and the tabs away with the copy.
  undoCommand(app);
  EXPECT_EQ(bottom->components.size(), 1u);
  EXPECT_EQ(app.document->modelTabs.items.size(), 2u);
  // Without a twin the copy is no part and gets no tabs.
  selectComponents({loner->id});
  mirrorComponents(app, {loner->id}, 1, 0, true);
  EXPECT_EQ(top->components.back()->part, 0);
  EXPECT_EQ(app.document->modelTabs.items.size(), 2u);
}

TEST_F(ComponentCommandsTest, MirrorAboutTheMaterialCentreTakesTheLeftEdgeToTheRight) {
  // A field whose columns differ, so the mirror shows in the heights too.
  const ComponentPtr c = block(0, 100);
  for (int32_t row = 0; row < 50; ++row) c->field->data[size_t(row) * 100] = 5.0f;
  selectComponents({c->id});
  mirrorComponents(app, {c->id}, 0, 1, false);
  EXPECT_EQ(c->cellX + c->field->w, top->width);
  EXPECT_EQ(c->cellY, 100);
  EXPECT_EQ(c->field->data[99], 5.0f);
  EXPECT_EQ(c->field->data[0], 2.0f);
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Mirror component");
  // Front to back about the material's centre: rows 100..149 of 400 go to 250..299.
  mirrorComponents(app, {c->id}, 1, 1, false);
  EXPECT_EQ(c->cellY, 250);
}

TEST_F(ComponentCommandsTest, AlignEachOnItsOwnOrTogether) {
  const ComponentPtr a = block(10, 10), b = block(200, 80, 3);
  app.document->modelTabs.items.push_back(tab(3, 30, 10.5));
  selectComponents({a->id, b->id});
  const Bounds target{40.03, 20, 50.03, 30};  // centre (45.03, 25)
  const double tabX = app.document->modelTabs.items[0].x;
  alignComponents(app, {a->id, b->id}, 4, target, true, 0);
  // Each block's centre on (45.03, 25), rounded to whole cells: lower left at (400, 225).
  for (const ComponentPtr& c : {a, b}) {
    EXPECT_EQ(c->cellX, 400);
    EXPECT_EQ(c->cellY, 225);
  }
  EXPECT_NEAR(app.document->modelTabs.items[0].x - tabX, 200 * 0.1, 1e-9);
  EXPECT_EQ(undoTopName(*app.document), "Align component");
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Align component");
  // Together, left edges: the pair keeps its spacing.
  b->cellX = 250;
  alignComponents(app, {a->id, b->id}, 3, target, false, 0);
  // The pair's left edge (b's, at 250) onto 40.03 mm: both move by 150 cells.
  EXPECT_EQ(a->cellX, 550);
  EXPECT_EQ(b->cellX, 400);
  EXPECT_EQ(a->cellY, 225);
  // The reference never moves.
  alignComponents(app, {a->id, b->id}, 0, Bounds{0, 0, 1, 1}, true, b->id);
  EXPECT_EQ(b->cellX, 400);
  EXPECT_EQ(a->cellX, 0);
  EXPECT_EQ(a->cellY, 10 - 50);
}

TEST_F(ComponentCommandsTest, AShiftPastTheLatticeRangeRaisesAndChangesNothing) {
  const ComponentPtr c = block(100, 100);
  selectComponents({c->id});
  const Picture before = picture();
  const Stacks s = stacks();
  EXPECT_THROW(alignComponents(app, {c->id}, 4, Bounds{1e12, 0, 1e12 + 1, 1}, true, 0), OverflowError);
  EXPECT_EQ(docSteps(), s.doc);
  EXPECT_EQ(modelSteps(), s.model);
  expectSamePicture(picture(), before);
  // A component already near the end of the range cannot go further.
  c->cellX = std::numeric_limits<int32_t>::max() - 110;
  const double right = componentGridBounds(app, *c).maxX;
  const Picture far = picture();
  EXPECT_THROW(alignComponents(app, {c->id}, 5, Bounds{0, 0, right + 12, 1}, true, 0), OverflowError);
  // Mirrored about the material's centre it would land 2^32 cells to the left.
  EXPECT_THROW(mirrorComponents(app, {c->id}, 0, 1, false), OverflowError);
  EXPECT_THROW(mirrorComponents(app, {c->id}, 2, 1, true), OverflowError);
  EXPECT_EQ(docSteps(), s.doc);
  EXPECT_EQ(modelSteps(), s.model);
  expectSamePicture(picture(), far);
  // Up to the end of the range still fits.
  alignComponents(app, {c->id}, 5, Bounds{0, 0, right + 1, 1}, true, 0);
  EXPECT_EQ(c->cellX, std::numeric_limits<int32_t>::max() - 100);
}

TEST_F(ComponentCommandsTest, OneUndoBringsBothSidesBackAndRedoTheResult) {
  struct Case {
    const char* what;
    bool linked;
    std::function<void(AppContext&, const std::vector<int32_t>&)> run;
  };
  const Case cases[] = {
      {"move", false, [](AppContext& a, auto ids) { moveComponentsTo(a, ids, 1.23, -0.5, true, 0); }},
      {"move, linked", true, [](AppContext& a, auto ids) { moveComponentsTo(a, ids, 5, 5, false, 1); }},
      {"size", false, [](AppContext& a, auto ids) { resizeComponents(a, ids, 15, 5, 3, false, 0, false); }},
      {"size, linked", true, [](AppContext& a, auto ids) { resizeComponents(a, ids, 15, 5, 3, true, 2, true); }},
      {"size to reference", true,
       [](AppContext& a, auto ids) { sizeComponentsToReference(a, ids, Bounds{0, 0, 4, 4}, 0, 0); }},
      {"mirror", false, [](AppContext& a, auto ids) { mirrorComponents(a, ids, 2, 1, false); }},
      {"mirror, linked", true, [](AppContext& a, auto ids) { mirrorComponents(a, ids, 0, 0, false); }},
      {"mirror copy", true, [](AppContext& a, auto ids) { mirrorComponents(a, ids, 1, 1, true); }},
      {"align", true, [](AppContext& a, auto ids) { alignComponents(a, ids, 8, Bounds{20, 20, 50, 35}, false, 0); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    top->components.clear();
    bottom->components.clear();
    app.document->modelTabs.items.clear();
    // Part 5 has a twin on the bottom side, which follows every change and comes back with Undo.
    const ComponentPtr c = block(100, 100, 5);
    const ComponentPtr twin = addBlock(*bottom, 0, 0, 100, 50, 2.0f, 5);
    syncTwin(app, c);
    const ComponentPtr other = block(300, 150);
    if (k.linked) app.document->modelTabs.items.push_back(tab(5, 20, 12.5));
    selectComponents({c->id, other->id});
    const std::string twinBefore = jsonText(reliefToJson(*bottom));
    const Picture before = picture();
    const Stacks s = stacks();
    k.run(app, {c->id, other->id});
    const Picture after = picture();
    ASSERT_NE(after.top, before.top);
    EXPECT_NE(after.bottom, twinBefore) << "the twin follows";
    EXPECT_EQ(modelSteps(), s.model + 1);
    EXPECT_EQ(docSteps(), s.doc + (k.linked ? 1 : 0));
    EXPECT_EQ(actionsOf(app).modelUndo.back().paired, k.linked);
    undoCommand(app);
    EXPECT_EQ(docSteps(), s.doc);
    EXPECT_EQ(modelSteps(), s.model);
    expectSamePicture(picture(), before);
    redoCommand(app);
    expectSamePicture(picture(), after);
  }
}

}  // namespace
}  // namespace mirsel
