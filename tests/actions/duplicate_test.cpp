// Duplicate of design objects and 3D components with their twins and tabs; Group and Ungroup.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/calcrequest.h"
#include "actions/components.h"
#include "actions/duplicate.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "base/errors.h"
#include "base/json.h"
#include "document/docjson.h"
#include "document/objects.h"
#include "document/undo.h"
#include "support/actions/model_support.h"
#include "support/actions/project_support.h"
#include "relief/reliefjson.h"

namespace mirsel {
namespace {

// Duplicates and groups selections in a document with a top and a bottom model, then checks the
// copies, the new selection and the undo history. Design objects and tabs are recorded in the
// document's undo stack, components in the model undo list; a model step is marked as paired when
// a document step belongs to it. Parts tie the two together: a copied component with a part gets
// the next free number from the document's counter, and its twin and tabs are copied under that
// number. The helpers set the component selection directly and read both histories.
class DuplicateTest : public ModelActionsTest {
 protected:
  // The last id becomes the active component, and an empty list leaves none active.
  void selectComponents(const std::vector<int32_t>& ids) {
    actionsOf(app).selectedComponentIds = ids;
    actionsOf(app).activeComponentId = ids.empty() ? 0 : ids.back();
  }
  // Names run from the oldest step to the newest.
  std::vector<std::string> undoNames() {
    std::vector<std::string> out;
    for (const UndoStep& s : app.document->undoStack) out.push_back(s.name);
    return out;
  }
  std::vector<ModelStep>& modelUndo() { return actionsOf(app).modelUndo; }
};

TEST_F(DuplicateTest, WholeCellsForComponentsAndExactMillimetresForVectors) {
  setStock(180, 120, true, Resolution::low);  // 0.3 mm cells
  ASSERT_DOUBLE_EQ(top->cell, 0.3);
  const DocObject v = addPathObject(*app.document, rectPath(10, 20, 30, 10), "R");
  v->selected = true;
  const ComponentPtr c = addBlock(*top, 100, 100, 10, 10, 1, 0);
  selectComponents({c->id});
  // The vector moves by exactly 5 mm, but a component must stay on the grid: 5 / 0.3 = 16.67
  // cells, rounded to 17, so 100 becomes 117 across and 83 down.
  const std::vector<DocObject> copies = duplicateSelection(app, 5, -5);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_NE(copies[0]->id, v->id);
  // The selection passes from the source to its copy, for vectors and components alike, so that a
  // following command acts on the copies.
  EXPECT_TRUE(copies[0]->selected);
  EXPECT_FALSE(v->selected);
  const Bounds b = objectBounds(*copies[0]);
  EXPECT_DOUBLE_EQ(b.minX, 15);
  EXPECT_DOUBLE_EQ(b.minY, 15);
  ASSERT_EQ(top->components.size(), 2u);
  const ComponentPtr copy = top->components[1];
  EXPECT_NE(copy->id, c->id);
  EXPECT_EQ(copy->cellX, 117);
  EXPECT_EQ(copy->cellY, 83);
  EXPECT_EQ(actionsOf(app).selectedComponentIds, std::vector<int32_t>{copy->id});
  EXPECT_EQ(actionsOf(app).activeComponentId, copy->id);
  // One document step and one model step tied to it.
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Duplicate"});
  ASSERT_EQ(modelUndo().size(), 1u);
  EXPECT_EQ(modelUndo()[0].name, "Duplicate");
  EXPECT_TRUE(modelUndo()[0].paired);
}

TEST_F(DuplicateTest, ACopyInsideAGroupFollowsItsSourceAndTheGroupsCopyHasNoPart) {
  const ComponentPtr a = addBlock(*top, 10, 10, 5, 5, 1, 0);
  const ComponentPtr b = addBlock(*top, 30, 10, 5, 5, 1, 0);
  const ComponentPtr group = groupOf(*top, a, b);
  selectComponents({a->id});
  duplicateComponents(app, {a->id}, 5, -5, false);
  ASSERT_EQ(group->children.size(), 3u);
  // The copy goes directly behind its source, which pushes b from second to third place.
  EXPECT_EQ(group->children[0], a);
  EXPECT_EQ(group->children[2], b);
  EXPECT_EQ(group->children[1]->cellX, 15);
  EXPECT_EQ(group->children[1]->cellY, 5);
  EXPECT_TRUE(undoNames().empty());  // no tabs: no document step
  // Without a document step there is nothing for the model step to be paired with.
  EXPECT_FALSE(modelUndo().back().paired);

  // The group itself with a part: its copy has none, its children's copies get new ones.
  group->part = 9;
  a->part = 3;
  // A high start value makes the numbers given to copies easy to tell from the existing parts 3
  // and 9.
  app.document->nextPart = 20;
  duplicateComponents(app, {group->id}, 100, 0, false);
  ASSERT_EQ(top->components.size(), 2u);
  const ComponentPtr groupCopy = top->components[1];
  EXPECT_EQ(groupCopy->part, 0);
  ASSERT_EQ(groupCopy->children.size(), 3u);
  // The source's part 3 becomes 20 in the copy. Children of part 0 stay without one, and the
  // counter ends at 21, so neither they nor the group used up a number.
  EXPECT_EQ(groupCopy->children[0]->part, 20);
  EXPECT_EQ(groupCopy->children[1]->part, 0);
  EXPECT_EQ(app.document->nextPart, 21);
}

TEST_F(DuplicateTest, TwinsAndTabsFollowTheirParts) {
  for (const int32_t side : {0}) {
    SCOPED_TRACE(side);
    app.document = makeDocument();
    setStock(600, 400, true, Resolution::low);
    app.document->activeSide = side;
    syncReliefToStock(app);
    // The document has just been replaced, so both models are fetched again after they were
    // matched to its stock.
    ReliefPtr here = reliefOfSide(app, side), there = reliefOfSide(app, 1 - side);
    actionsOf(app).activeRelief = here;
    here->components.clear();
    there->components.clear();
    // The history starts empty, so the steps counted below come from the duplication.
    modelUndo().clear();
    const ComponentPtr twinned = addBlock(*here, 50, 50, 10, 10, 1, 4);
    const ComponentPtr twin = addBlock(*there, 200, 200, 10, 10, 1, 4);
    // The twin was added at an arbitrary place; this moves it to the mirrored one, which the
    // comparison with the new twin relies on.
    syncTwin(app, twinned);
    const ComponentPtr single = addBlock(*here, 100, 50, 10, 10, 1, 6);
    app.document->nextPart = 7;
    app.document->modelTabs.items = {tab(4, 55, 50), tab(6, 105, 50), tab(8, 0, 0)};
    const std::vector<ComponentPtr> copies = duplicateComponents(app, {twinned->id, single->id}, 5, -5, false);
    ASSERT_EQ(copies.size(), 2u);
    // Copying tabs changes the document, so this time there is a document step as well, and the
    // model step is paired with it.
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Duplicate"});
    EXPECT_TRUE(modelUndo().back().paired);
    // The new twin changed the model of the other side, which the same step must be able to
    // restore.
    EXPECT_EQ(modelUndo().back().others.size(), 1u);
    // The twinned copy has a new twin at the mirrored place sharing one new part.
    EXPECT_EQ(copies[0]->part, 7);
    const TwinPair pair = otherSideTwin(app, copies[0]);
    ASSERT_TRUE(pair.twin);
    EXPECT_NE(pair.twin, twin);
    EXPECT_EQ(pair.twin->part, 7);
    EXPECT_EQ(there->components.size(), 2u);
    // Moving the source by the same offset puts its own twin where the new one stands.
    shiftComponent(*twinned, 5, -5);
    syncTwin(app, twinned);
    EXPECT_EQ(pair.twin->cellX, twin->cellX);
    EXPECT_EQ(pair.twin->cellY, twin->cellY);
    // The other copy has a part of its own and no twin.
    EXPECT_EQ(copies[1]->part, 8);
    EXPECT_FALSE(otherSideTwin(app, copies[1]).twin);
    // Two parts were given out, 7 and 8. The component and its twin share one, so the counter
    // moves by two and not three.
    EXPECT_EQ(app.document->nextPart, 9);
    // Tabs copied with the new parts, moved by the offset as stored on the top side.
    const std::vector<ModelTab>& tabs = app.document->modelTabs.items;
    // The tabs of parts 4 and 6 are each copied once and appended in the order of their sources;
    // the third tab belongs to no duplicated component and adds nothing.
    ASSERT_EQ(tabs.size(), 5u);
    const double sx = side == 0 ? 5 : (flipTransform(*app.document).a * 5);
    const double sy = side == 0 ? -5 : (flipTransform(*app.document).d * -5);
    EXPECT_EQ(tabs[3].part, 7);
    EXPECT_DOUBLE_EQ(tabs[3].x, 55 + sx);
    EXPECT_DOUBLE_EQ(tabs[3].y, 50 + sy);
    EXPECT_EQ(tabs[4].part, 8);
    EXPECT_DOUBLE_EQ(tabs[4].x, 105 + sx);
  }
}

TEST_F(DuplicateTest, ADuplicateThatFailsHalfWayChangesNothing) {
  const DocObject v = addPathObject(*app.document, rectPath(10, 20, 30, 10), "R");
  v->selected = true;
  // The first component has a twin and a tab and can be copied without trouble, so by the time the
  // second fails there may be changes to take back.
  const ComponentPtr first = addBlock(*top, 10, 10, 5, 5, 1, 3);
  const ComponentPtr last = addBlock(*top, 100, 100, 5, 5, 1, 0);
  addBlock(*bottom, 10, 10, 5, 5, 1, 3);
  app.document->modelTabs.items = {tab(3, 12, 10)};
  // The second copy's cell position would leave the int32 range.
  last->cellX = std::numeric_limits<int32_t>::max() - 2;
  // Adding 5 cells to a position 2 below the int32 maximum would end 3 above it.
  selectComponents({first->id, last->id});
  // With an earlier step on the stack, a rollback that dropped too much of the history would be
  // noticed.
  pushDocUndo(*app.document, "Earlier");
  // Joins all that a failed duplicate could alter into one text: the document, both models, the
  // lengths of both histories and the counters for parts and component ids. Numbers taken for
  // copies that were then abandoned would show up here too.
  auto state = [&] {
    return jsonText(documentToJson(*app.document)) + jsonText(reliefToJson(*top)) + jsonText(reliefToJson(*bottom)) +
           std::to_string(app.document->undoStack.size()) + "/" + std::to_string(modelUndo().size()) + "/" +
           std::to_string(app.document->nextPart) + "/" + std::to_string(top->nextId) + "/" +
           std::to_string(bottom->nextId);
  };
  const std::string before = state();
  EXPECT_THROW(duplicateSelection(app, 5, 0), OverflowError);
  EXPECT_EQ(state(), before);
}

TEST_F(DuplicateTest, GroupAndUngroupNeedSomethingToDo) {
  DocumentData& doc = *app.document;
  const DocObject a = addPathObject(doc, rectPath(0, 0, 10, 10), "A");
  const DocObject b = addPathObject(doc, rectPath(20, 0, 10, 10), "B");
  const DocObject c = addPathObject(doc, rectPath(40, 0, 10, 10), "C");
  a->selected = true;
  // One object is not enough for a group, and the selection holds no group to dissolve. Neither
  // call may leave an undo step behind.
  groupSelection(app);
  ungroupSelection(app);
  EXPECT_TRUE(undoNames().empty());
  EXPECT_EQ(doc.objects.size(), 3u);

  b->selected = true;
  groupSelection(app);
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Group"});
  // The two paths are now children of the new group, so the top level holds just the group and C.
  ASSERT_EQ(doc.objects.size(), 2u);
  DocObject group;
  for (const DocObject& o : doc.objects)
    if (o->kind == ObjKind::group) group = o;
  ASSERT_TRUE(group);
  EXPECT_EQ(group->children.size(), 2u);

  // Ungroup dissolves the selected groups and leaves the other selected objects alone.
  clearSelection(doc);
  group->selected = true;
  c->selected = true;
  ungroupSelection(app);
  EXPECT_EQ(undoNames(), (std::vector<std::string>{"Group", "Ungroup"}));
  // A and B are back at the top level beside C, and the group object itself no longer exists.
  EXPECT_EQ(doc.objects.size(), 3u);
  EXPECT_FALSE(findObject(doc, group->id));
}

}  // namespace
}  // namespace mirsel
