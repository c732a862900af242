// The component tree's and placement panel's commands on a two-sided job: visibility passed on to the
// twins through hidden groups, renames typed letter by letter as one step, deleting with linked
// tabs, typed sizes and positions, and placing the model in the material.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actions/modelundo.h"
#include "panels/componentproperties.h"
#include "panels_support.h"
#include "views/componenttransforms.h"
#include "views/modeldepth.h"

namespace mirsel {
namespace {

// Seconds, moved on by hand in the rename test and not reset between tests, so a test may rely on
// differences but not on the absolute value.
double propertiesClockNow = 1000;
double propertiesClock() { return propertiesClockNow; }

class ComponentPropertiesTest : public PanelCommandsTest {
 protected:
  ComponentPropertiesTest() {
    setStock(60, 40, true, Resolution::low);
    // Renames are merged into one step by the time between them; with this clock the result
    // doesn't depend on how fast the test runs.
    actionsOf(app).wallClock = propertiesClock;
  }
  ComponentPtr block(int32_t x, int32_t y, float height, int32_t part = 0) {
    // The lattice has 0.1 mm cells, so 100 x 50 cells make a 10 x 5 mm block. Blocks with the same
    // non-zero part on both sides are twins.
    return addBlock(*top, x, y, 100, 50, height, part);
  }
};

TEST_F(ComponentPropertiesTest, AHiddenGroupHidesAChildsTwinUntilBothAreShown) {
  const ComponentPtr child = block(100, 100, 2, 7);
  const ComponentPtr sibling = block(300, 100, 2);
  const ComponentPtr group = groupOf(*top, child, sibling);
  // Part 7 links it to the child inside the group, not to the group itself.
  const ComponentPtr twin = addBlock(*bottom, 100, 100, 100, 50, 2, 7);
  struct Step {
    const char* what;
    ComponentPtr component;
    bool visible;
    bool recorded;
    bool twinVisible;
  };
  // The steps build on each other, so their order matters. The twin shows only while the child and
  // its group are both visible: after the third step both are hidden, the fourth shows the group
  // alone, and only the fifth brings the twin back.
  const Step steps[] = {
      {"hide the group", group, false, true, false},
      {"hide it again", group, false, false, false},
      {"hide the child too", child, false, true, false},
      {"show the group: the child is still hidden", group, true, true, false},
      {"show the child", child, true, true, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const size_t before = modelSteps();
    setComponentVisibility(app, s.component, s.visible);
    EXPECT_EQ(modelSteps(), before + (s.recorded ? 1 : 0));
    if (s.recorded) {
      EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Component visibility");
      // Holds even for the steps that leave the twin's visibility as it was, such as hiding the
      // child inside the hidden group.
      EXPECT_FALSE(actionsOf(app).modelUndo.back().others.empty());  // the twin's side recorded too
    }
    EXPECT_EQ(s.component->visible, s.visible);
    EXPECT_EQ(twin->visible, s.twinVisible);
  }
  EXPECT_TRUE(app.document->modified);
}

TEST_F(ComponentPropertiesTest, RenamesTypedWithinASecondMakeOneStep) {
  const ComponentPtr c = block(100, 100, 2, 4);
  const ComponentPtr twin = addBlock(*bottom, 100, 100, 100, 50, 2, 4);
  const std::string stepName = "Rename component " + std::to_string(c->id);
  const Picture before = picture();
  std::string typed;
  for (char letter : std::string("Lid")) {
    typed += letter;
    // The window runs from the latest rename, not the first: the letters come at 0.4, 0.8 and 1.2
    // s and the next rename at 1.7 s, which is 1.3 s after the first letter and still joins its
    // step.
    propertiesClockNow += 0.4;
    renameComponent(app, c, typed);
  }
  EXPECT_EQ(modelSteps(), 1u);
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, stepName);
  EXPECT_EQ(c->name, "Lid");
  EXPECT_EQ(twin->name, "Lid");
  // Spaces around go; spaces alone and the same name do nothing.
  propertiesClockNow += 0.5;
  renameComponent(app, c, "  Lid top \t");
  EXPECT_EQ(c->name, "Lid top");
  EXPECT_EQ(modelSteps(), 1u);
  // The first one is empty once trimmed, so an empty name never replaces the present one.
  for (const char* same : {"   ", "", "Lid top"}) renameComponent(app, c, same);
  EXPECT_EQ(c->name, "Lid top");
  // A pause of more than a second starts a new step.
  propertiesClockNow += 1.5;
  renameComponent(app, c, "Base");
  EXPECT_EQ(modelSteps(), 2u);
  // One undo for each step: the first takes back "Base", the second everything typed before it, on
  // both sides.
  undoCommand(app);
  undoCommand(app);
  expectSamePicture(picture(), before);
}

TEST_F(ComponentPropertiesTest, DeletingTakesTheLinkedTabsAndOneUndoBringsBothBack) {
  const ComponentPtr c = block(100, 100, 2, 9);
  // Linked by part 9 and set on the block's right edge: cells 100 to 200 are 10 to 20 mm, and 12.5
  // is halfway up the side from 10 to 15 mm.
  app.document->modelTabs.items.push_back(tab(9, 20, 12.5));
  const ComponentPtr other = block(300, 100, 2, 3);
  app.document->modelTabs.items.push_back(tab(3, 40, 12.5));
  const Picture before = picture();
  deleteComponent(app, c->id);
  EXPECT_FALSE(findComponent(*top, c->id));
  ASSERT_EQ(app.document->modelTabs.items.size(), 1u);
  EXPECT_EQ(app.document->modelTabs.items[0].part, 3);
  EXPECT_EQ(undoTopName(*app.document), "Delete component");
  // The tabs belong to the document step and the component to the model step; the pairing lets a
  // single undo restore both.
  EXPECT_TRUE(actionsOf(app).modelUndo.back().paired);
  undoCommand(app);
  expectSamePicture(picture(), before);
  // Without links: a model step only; a missing id does nothing.
  const size_t docBefore = docSteps();
  deleteComponent(app, 424242);
  deleteComponent(app, 0);
  EXPECT_EQ(docSteps(), docBefore);
  // The other block keeps its part 3, but with no tab carrying that part there is nothing to
  // record in the document.
  app.document->modelTabs.items.clear();
  // Cleared so that the check below sees the effect of this deletion alone, which adds no document
  // step.
  app.document->modified = false;
  deleteComponent(app, other->id);
  EXPECT_EQ(docSteps(), docBefore);
  // The deletion must reach the quit prompt's unsaved-changes check.
  EXPECT_TRUE(app.document->modified);
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Delete component");
}

TEST_F(ComponentPropertiesTest, TypedSizesAndPositions) {
  struct Case {
    const char* what;
    // In mm; 0 stands for a size that wasn't typed.
    double width, depth, height;
    // With keep, width and depth scale together; heightJoins brings the height into that
    // proportion. A height of 4 on the 2 mm block is a factor of 2, which gives 20 x 10 x 4.
    bool keep, heightJoins;
    bool changes;
    double wantWidth, wantDepth, wantHeight;
  };
  const Case cases[] = {
      {"only the height: the footprint stays", 0, 0, 3, false, false, true, 10, 5, 3},
      {"only the height, joining the proportions", 0, 0, 4, true, true, true, 20, 10, 4},
      {"width doubled, depth follows", 20, 0, 0, true, false, true, 20, 10, 2},
      {"each its own", 12, 4, 0, false, false, true, 12, 4, 2},
      {"the sizes it has", 10, 5, 2, false, false, false, 10, 5, 2},
      {"nothing typed", 0, 0, 0, true, true, false, 10, 5, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case starts from a fresh 10 x 5 x 2 mm block, while the undo steps pile up across cases
    // and are therefore counted from a mark.
    top->components.clear();
    const ComponentPtr c = block(100, 100, 2);
    const size_t before = modelSteps();
    EXPECT_EQ(setComponentSize(app, c, k.width, k.depth, k.height, k.keep, k.heightJoins), k.changes);
    EXPECT_EQ(modelSteps(), before + (k.changes ? 1 : 0));
    if (k.changes) {
      EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Set component size");
    }
    const Bounds box = fieldRect(*top, *c);
    EXPECT_NEAR(box.maxX - box.minX, k.wantWidth, 1e-9);
    EXPECT_NEAR(box.maxY - box.minY, k.wantDepth, 1e-9);
    EXPECT_NEAR(componentReach(app, c), k.wantHeight, 1e-6);
    // The size changes about the box's centre.
    EXPECT_NEAR((box.minX + box.maxX) / 2, 15, top->cell);
  }
  const ComponentPtr c = top->components[0];
  // The position is that of the lower-left corner, rounded to the nearest cell: 3.04 mm is 30.4
  // cells and gives 30, 7.26 mm is 72.6 and gives 73.
  EXPECT_TRUE(moveComponentTo(app, c, 3.04, 7.26));
  EXPECT_EQ(c->cellX, 30);
  EXPECT_EQ(c->cellY, 73);
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Move component");
  EXPECT_FALSE(moveComponentTo(app, nullptr, 1, 1));
}

TEST_F(ComponentPropertiesTest, PlacingTheModelInTheMaterial) {
  // A 10 mm model in 18 mm material, its top at the material's top.
  const ComponentPtr c = block(100, 100, 10);
  // The relief is brought up to date before the gap is read, here and after each placement below.
  updateRelief(*top);
  ASSERT_NEAR(modelTopGap(app), 0, 1e-9);
  EXPECT_NEAR(modelDepth(app), 10, 1e-9);
  struct Case {
    const char* what;
    ModelPlaceMode mode;
    double offset;
    bool recorded;
    double gap;  // the model's top below the material top afterwards
  };
  // Each case starts where the last one left the model. The free height is 18 - 10 = 8 mm: the
  // bottom gives a gap of 8, the centre 8 / 2 = 4, and 2 above the bottom 8 - 2 = 6. The offset
  // counts down from the top but up from the bottom.
  const Case cases[] = {
      {"at top, touching already", ModelPlaceMode::atTop, 0, false, 0},
      {"at bottom", ModelPlaceMode::atBottom, 0, true, 8},
      {"at bottom again", ModelPlaceMode::atBottom, 0, false, 8},
      {"centred", ModelPlaceMode::centre, 0, true, 4},
      {"at top, 1.5 below it", ModelPlaceMode::atTop, 1.5, true, 1.5},
      {"at bottom, 2 above it", ModelPlaceMode::atBottom, 2, true, 6},
      {"an offset that is not a number", ModelPlaceMode::atTop, std::nan(""), false, 6},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const size_t before = modelSteps();
    placeModelInMaterial(app, k.mode, k.offset);
    EXPECT_EQ(modelSteps(), before + (k.recorded ? 1 : 0));
    if (k.recorded) {
      EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Place model in material");
    }
    updateRelief(*top);
    EXPECT_NEAR(modelTopGap(app), k.gap, 1e-9);
    // The block is the whole model, so its own gap has to match the model's.
    EXPECT_NEAR(c->topGap, k.gap, 1e-9);
  }
  // With free placement the buttons do nothing.
  top->legacyZ = true;
  const size_t before = modelSteps();
  placeModelInMaterial(app, ModelPlaceMode::atTop, 0);
  EXPECT_EQ(modelSteps(), before);
  // The depth reads as 0 under free placement, although the block is still 10 mm high.
  EXPECT_EQ(modelDepth(app), 0);
}

}  // namespace
}  // namespace mirsel
