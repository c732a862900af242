// Copy, Delete, Cut and Paste of design objects and 3D components with their twins and model tabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "actions/actionsstate.h"
#include "actions/calcrequest.h"
#include "actions/clipboard.h"
#include "actions/components.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "base/errors.h"
#include "base/json.h"
#include "document/docjson.h"
#include "document/objects.h"
#include "document/undo.h"
#include "platform/recordingwindow.h"
#include "platform/window.h"
#include "support/actions/model_support.h"
#include "support/actions/project_support.h"
#include "relief/reliefjson.h"
#include "state/viewhelpers.h"

namespace mirsel {
namespace {

// A two-sided job of 600 x 400 mm whose models have 1 mm cells.
class ClipboardTest : public ModelActionsTest {
 protected:
  ClipboardTest() { app.document->modelTabs.width = 8; }

  DocObject addVector(double x, double y, bool selected) {
    DocObject o = addPathObject(*app.document, rectPath(x, y, 20, 10), "R");
    o->selected = selected;
    return o;
  }
  // The last id becomes the active component and an empty list gives 0, the value for no active
  // component.
  void selectComponents(const std::vector<int32_t>& ids) {
    ActionsState& a = actionsOf(app);
    a.selectedComponentIds = ids;
    a.activeComponentId = ids.empty() ? 0 : ids.back();
  }
  std::vector<std::string> undoNames() {
    std::vector<std::string> out;
    for (const UndoStep& s : app.document->undoStack) out.push_back(s.name);
    return out;
  }
  // Returned by reference, so that tests can clear the history as well as read it.
  std::vector<ModelStep>& modelUndo() { return actionsOf(app).modelUndo; }
  // The document, both models and both histories as text, to see that nothing changed.
  std::string wholeState() {
    // The id counters are part of the text, so an operation that failed but used up a part number
    // or component id shows as a change. Of the redo and model histories only the lengths are
    // compared.
    std::string s = jsonText(documentToJson(*app.document)) + "\n" + jsonText(reliefToJson(*top)) + "\n" +
                    jsonText(reliefToJson(*bottom)) + "\n";
    for (const UndoStep& step : app.document->undoStack) s += step.name + ";";
    s += "|" + std::to_string(app.document->redoStack.size()) + "|" + std::to_string(modelUndo().size()) + "|" +
         std::to_string(actionsOf(app).modelRedo.size()) + "|" + std::to_string(app.document->nextPart) + "|" +
         std::to_string(top->nextId) + "|" + std::to_string(bottom->nextId);
    return s;
  }

};

TEST_F(ClipboardTest, CopyWithNothingSelectedKeepsWhatTheClipboardHeld) {
  auto platform = std::make_shared<RecordingPlatformWindow>();
  app.window = std::make_shared<Window>();
  app.window->platform = platform;
  const DocObject v = addVector(10, 10, true);
  copySelection(app);
  ASSERT_EQ(clipboardContent().vectors.size(), 1u);
  EXPECT_EQ(clipboardContent().vectors[0]->id, v->id);
  EXPECT_NE(clipboardContent().vectors[0], v);  // a copy, not the document's object
  // Empties the log of the first copy's calls, so that any entry found below comes from the second
  // copy.
  platform->calls.clear();
  actionsOf(app).systemClipboardPasteable = true;
  // With nothing selected the copy must return early: it neither drops the stored vector nor
  // touches the system clipboard or its pasteable mark.
  v->selected = false;
  copySelection(app);
  EXPECT_EQ(clipboardContent().vectors.size(), 1u);
  EXPECT_TRUE(platform->calls.empty());
  EXPECT_TRUE(actionsOf(app).systemClipboardPasteable);
}

TEST_F(ClipboardTest, CopyOfVectorsAloneClaimsTheSystemClipboardEmpty) {
  // Content from an earlier copy of components goes as a whole.
  const ComponentPtr c = addBlock(*top, 10, 10, 5, 5, 1, 3);
  selectComponents({c->id});
  copySelection(app);
  ASSERT_EQ(clipboardContent().components.size(), 1u);

  auto platform = std::make_shared<RecordingPlatformWindow>();
  platform->clipboard = "text from another program";
  app.window = std::make_shared<Window>();
  app.window->platform = platform;
  // Set to true by hand, so the false expected below has to come from the copy itself.
  actionsOf(app).systemClipboardPasteable = true;
  selectComponents({});
  addVector(10, 10, true);
  addVector(50, 10, false);
  addVector(90, 10, true);
  copySelection(app);
  const ClipboardContent& cb = clipboardContent();
  EXPECT_EQ(cb.vectors.size(), 2u);
  EXPECT_TRUE(cb.components.empty());
  EXPECT_TRUE(cb.twins.empty());
  EXPECT_TRUE(cb.tabs.empty());
  EXPECT_TRUE(clipboardHasContent());
  // Clearing is the only call made to the window: the vectors stay in the internal clipboard and
  // the other program's text is dropped.
  EXPECT_EQ(platform->calls, std::vector<std::string>{"clearClipboard"});
  EXPECT_EQ(platform->clipboard, "");
  EXPECT_FALSE(actionsOf(app).systemClipboardPasteable);
}

TEST_F(ClipboardTest, CopyOfAGroupAndItsChildStoresTheGroupOnceWithTheTwinsAndTabsBelowIt) {
  const ComponentPtr a = addBlock(*top, 10, 10, 5, 5, 1, 1);
  const ComponentPtr b = addBlock(*top, 30, 10, 5, 5, 2, 2);
  const ComponentPtr group = groupOf(*top, a, b);
  addBlock(*bottom, 100, 100, 5, 5, 1, 1);
  addBlock(*bottom, 120, 100, 5, 5, 1, 2);
  addBlock(*bottom, 140, 100, 5, 5, 1, 7);
  // Part 7 has a block on the other side but is not in the group, so its tab has to stay out. Part
  // 1 has two tabs, and both belong in the copy.
  app.document->modelTabs.items = {tab(1, 12, 10), tab(7, 50, 50), tab(2, 32, 10), tab(1, 15, 10)};
  // The group's grid is stale: the copy must carry one made from the children as they are now.
  ASSERT_EQ(group->field->w, 25);
  b->cellX += 20;
  // The child comes before its group in the selection, so storing it once cannot depend on meeting
  // the group first.
  selectComponents({b->id, group->id});
  copySelection(app);
  const ClipboardContent& cb = clipboardContent();
  ASSERT_EQ(cb.components.size(), 1u);
  EXPECT_EQ(cb.components[0]->id, group->id);
  ASSERT_TRUE(cb.components[0]->field);
  // The children now cover cells 10..15 and 50..55, which makes 45 cells; the stale grid of 25
  // came from 10..15 and 30..35.
  EXPECT_EQ(cb.components[0]->field->w, 45);
  EXPECT_NE(cb.components[0], group);
  ASSERT_EQ(cb.components[0]->children.size(), 2u);
  // The children are copies too, so later edits to the model cannot reach the clipboard through
  // them.
  EXPECT_NE(cb.components[0]->children[0], a);
  std::multiset<int32_t> twinParts, tabParts;
  for (const ComponentPtr& t : cb.twins) twinParts.insert(t->part);
  for (const ModelTab& t : cb.tabs) tabParts.insert(t.part);
  EXPECT_EQ(twinParts, (std::multiset<int32_t>{1, 2}));
  EXPECT_EQ(tabParts, (std::multiset<int32_t>{1, 1, 2}));
  EXPECT_DOUBLE_EQ(cb.cellSize, top->cell);
  EXPECT_EQ(cb.side, 0);

  // In a single-sided job the same copy holds no twins.
  Job job = app.document->job;
  job.doubleSided = false;
  setJob(*app.document, job);
  copySelection(app);
  EXPECT_TRUE(clipboardContent().twins.empty());
  // The tabs do not depend on the second side: the two of part 1 and the one of part 2 are still
  // copied.
  EXPECT_EQ(clipboardContent().tabs.size(), 3u);
}

TEST_F(ClipboardTest, DeleteRecordsItsStepsAsTheSelectionAsks) {
  // docSteps and modelSteps are the names expected in the two undo histories. paired says whether
  // the model step is tied to a document step, which is so only where the deletion changes the
  // document too, through vectors or tabs. The last two fields count what remains of two vectors
  // and two top components.
  struct Case {
    const char* what;
    bool vectors, components, tabs;
    FormKind form;
    std::vector<std::string> docSteps;
    std::vector<std::string> modelSteps;
    bool paired;
    size_t objectsLeft, componentsLeft;
  };
  const Case cases[] = {
      {"vectors and components", true, true, true, FormKind::none, {"Delete"}, {"Delete component"}, true, 1, 1},
      {"components with tabs", false, true, true, FormKind::none, {"Delete component"}, {"Delete component"}, true, 2, 1},
      {"components without tabs", false, true, false, FormKind::none, {}, {"Delete component"}, false, 2, 1},
      {"vectors alone", true, false, false, FormKind::none, {"Delete"}, {}, false, 1, 2},
      {"the Cut by Vectors form open", true, true, true, FormKind::compCut, {"Delete"}, {}, false, 1, 2},
      {"nothing selected", false, false, true, FormKind::none, {}, {}, false, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new document brings an empty undo history. The model history belongs to the actions state
    // and is cleared separately below.
    app.document = makeDocument();
    setStock(600, 400, true);
    // The models are looked up again after the stock is set for the new document, because the
    // fixture's pointers still refer to those of the case before.
    top = actionsOf(app).activeRelief;
    bottom = reliefOfSide(app, 1);
    top->components.clear();
    bottom->components.clear();
    modelUndo().clear();
    app.formKind = c.form;
    addVector(10, 10, c.vectors);
    addVector(40, 10, false);
    const ComponentPtr kept = addBlock(*top, 100, 10, 5, 5, 1, 0);
    const ComponentPtr gone = addBlock(*top, 10, 50, 5, 5, 1, 4);
    const ComponentPtr twin = addBlock(*bottom, 300, 300, 5, 5, 1, 4);
    if (c.tabs) app.document->modelTabs.items = {tab(4, 12, 50), tab(9, 0, 0)};
    // Points at the second tab. Deleting part 4 takes the first tab away and moves the other to
    // index 0, so the old index would be out of range; the selection has to be reset to -1.
    actionsOf(app).selectedTabIndex = 1;
    selectComponents(c.components ? std::vector<int32_t>{gone->id} : std::vector<int32_t>{});
    deleteSelection(app);
    EXPECT_EQ(undoNames(), c.docSteps);
    std::vector<std::string> models;
    for (const ModelStep& s : modelUndo()) models.push_back(s.name);
    EXPECT_EQ(models, c.modelSteps);
    if (!modelUndo().empty()) {
      EXPECT_EQ(modelUndo().back().paired, c.paired);
      EXPECT_EQ(modelUndo().back().others.size(), 1u);  // the twin's side goes into the step
    }
    EXPECT_EQ(app.document->objects.size(), c.objectsLeft);
    EXPECT_EQ(top->components.size(), c.componentsLeft);
    const bool componentsGone = c.componentsLeft == 1;
    // The twin on the other side was never selected, so it goes only because it shares part 4 with
    // the deleted component.
    EXPECT_EQ(findComponent(*bottom, twin->id) == nullptr, componentsGone);
    if (componentsGone) {
      EXPECT_TRUE(actionsOf(app).selectedComponentIds.empty());
      EXPECT_EQ(actionsOf(app).activeComponentId, 0);
      EXPECT_EQ(findComponent(*top, kept->id), kept);
      if (c.tabs) {
        ASSERT_EQ(app.document->modelTabs.items.size(), 1u);
        EXPECT_EQ(app.document->modelTabs.items[0].part, 9);
        EXPECT_EQ(actionsOf(app).selectedTabIndex, -1);
      }
    }
  }
  app.formKind = FormKind::none;
}

TEST_F(ClipboardTest, CutThenPastePutsCopiesWithNewIdsBackInPlace) {
  const DocObject v = addVector(10, 20, true);
  const ComponentPtr c = addBlock(*top, 40, 30, 6, 4, 2, 0);
  // The ids are noted before the cut, to show that the paste hands out new ones even though the
  // originals are gone.
  const int32_t oldObject = v->id, oldComponent = c->id;
  selectComponents({c->id});
  cutSelection(app);
  EXPECT_TRUE(app.document->objects.empty());
  EXPECT_TRUE(top->components.empty());
  ASSERT_TRUE(clipboardHasContent());
  // Both histories lose the cut's own steps, so what is found after the paste was recorded by the
  // paste alone.
  modelUndo().clear();
  app.document->undoStack.clear();

  // With the last argument false the point is ignored: the copies return to (10, 20) and cell (40,
  // 30), not to (0, 0).
  pasteInternalClipboard(app, 0, 0, false);
  ASSERT_EQ(app.document->objects.size(), 1u);
  const DocObject pasted = app.document->objects[0];
  EXPECT_NE(pasted->id, oldObject);
  EXPECT_TRUE(pasted->selected);
  const Bounds b = objectBounds(*pasted);
  EXPECT_DOUBLE_EQ(b.minX, 10);
  EXPECT_DOUBLE_EQ(b.minY, 20);
  ASSERT_EQ(top->components.size(), 1u);
  const ComponentPtr pc = top->components[0];
  EXPECT_NE(pc->id, oldComponent);
  EXPECT_EQ(pc->cellX, 40);
  EXPECT_EQ(pc->cellY, 30);
  EXPECT_EQ(actionsOf(app).selectedComponentIds, std::vector<int32_t>{pc->id});
  EXPECT_EQ(actionsOf(app).activeComponentId, pc->id);
  // One document step and one model step tied to it.
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Paste"});
  ASSERT_EQ(modelUndo().size(), 1u);
  EXPECT_EQ(modelUndo()[0].name, "Paste");
  EXPECT_TRUE(modelUndo()[0].paired);
}

TEST_F(ClipboardTest, PasteHerePutsTheCentreOfVectorsAndWholeGridsOnThePoint) {
  // Vector 10..30 x 20..30 mm; component cells 100..110 x 50..60: bounds 10..110 x 20..60.
  addVector(10, 20, true);
  const ComponentPtr c = addBlock(*top, 100, 50, 10, 10, 1, 0);
  selectComponents({c->id});
  copySelection(app);
  // The bounds join vectors in millimetres with component grids in cells, which match in number
  // here because a cell is 1 mm.
  const Bounds cb = clipboardBounds();
  EXPECT_DOUBLE_EQ(cb.minX, 10);
  EXPECT_DOUBLE_EQ(cb.maxX, 110);
  EXPECT_DOUBLE_EQ(cb.minY, 20);
  EXPECT_DOUBLE_EQ(cb.maxY, 60);
  // The centre of the bounds is (60, 40), and moving it to (300, 200) gives the offset.
  pasteInternalClipboard(app, 300, 200, true);  // offset (240, 160)
  const Bounds b = objectBounds(*app.document->objects.back());
  EXPECT_DOUBLE_EQ(b.minX, 250);
  EXPECT_DOUBLE_EQ(b.minY, 180);
  const ComponentPtr pc = top->components.back();
  // Vectors and components move by the same offset, so they keep their places relative to each
  // other: 100 + 240 = 340 and 50 + 160 = 210 cells.
  EXPECT_EQ(pc->cellX, 340);
  EXPECT_EQ(pc->cellY, 210);
}

TEST_F(ClipboardTest, EachPasteGivesNewIdsAndPartsAndTheTabsFollow) {
  const ComponentPtr c = addBlock(*top, 40, 30, 6, 4, 2, 5);
  addBlock(*bottom, 300, 300, 6, 4, 2, 5);
  // Part 5 was given by hand, so the counter is moved past it; otherwise a paste could be handed a
  // number already in use.
  app.document->nextPart = 6;
  // The tab of part 8 belongs to nothing that is copied, so a paste adds one tab and not two.
  app.document->modelTabs.items = {tab(5, 43, 30), tab(8, 0, 0)};
  app.document->activeSheet = 0;
  selectComponents({c->id});
  copySelection(app);
  std::set<int32_t> ids{c->id}, parts{5};
  // Pasting twice from one copy shows that the clipboard's own ids and parts are not reused.
  // insert reports false for a value already seen, including the original's.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const size_t tabsBefore = app.document->modelTabs.items.size();
    pasteInternalClipboard(app, 0, 0, false);
    const ComponentPtr pc = top->components.back();
    EXPECT_TRUE(ids.insert(pc->id).second);
    EXPECT_TRUE(parts.insert(pc->part).second);
    // The active sheet is counted from 0 but a component's sheet from 1, so sheet index 0 is
    // stored as 1.
    EXPECT_EQ(pc->sheet, 1);
    // The twin is new too, shares the new part and stands at the mirrored place of the copy.
    const TwinPair pair = otherSideTwin(app, pc);
    ASSERT_TRUE(pair.twin);
    EXPECT_EQ(pair.twin->part, pc->part);
    ASSERT_EQ(app.document->modelTabs.items.size(), tabsBefore + 1);
    const ModelTab& t = app.document->modelTabs.items.back();
    EXPECT_EQ(t.part, pc->part);
    EXPECT_DOUBLE_EQ(t.x, 43);
    EXPECT_DOUBLE_EQ(t.y, 30);
    EXPECT_EQ(undoNames().back(), "Paste");  // the tabs need the document step
    EXPECT_TRUE(modelUndo().back().paired);
    EXPECT_EQ(modelUndo().back().others.size(), 1u);
  }
  // The original block and one twin from each of the two pastes.
  EXPECT_EQ(bottom->components.size(), 3u);
}

TEST_F(ClipboardTest, AClipboardOfCoarserCellsIsResampledIntoTheFinerLattice) {
  setStock(120, 80, false);  // 0.2 mm cells
  top = actionsOf(app).activeRelief;
  ASSERT_DOUBLE_EQ(top->cell, 0.2);
  const ComponentPtr a = addBlock(*top, 10, 10, 10, 5, 1, 0);
  const ComponentPtr b = addBlock(*top, 40, 10, 4, 4, 1, 0);
  const ComponentPtr group = groupOf(*top, a, b);
  ASSERT_TRUE(group->field);
  // The size is kept as numbers because the model is replaced below; the pasted grid should have
  // twice as many cells each way.
  const int32_t groupW = group->field->w, groupH = group->field->h;
  selectComponents({group->id});
  copySelection(app);
  setStock(60, 40, false);  // 0.1 mm cells
  top = actionsOf(app).activeRelief;
  ASSERT_DOUBLE_EQ(top->cell, 0.1);
  // Leaves the pasted group as the only component in the model.
  top->components.clear();
  pasteInternalClipboard(app, 0, 0, false);
  ASSERT_EQ(top->components.size(), 1u);
  const ComponentPtr pg = top->components[0];
  ASSERT_EQ(pg->children.size(), 2u);
  EXPECT_EQ(pg->field->w, 2 * groupW);
  EXPECT_EQ(pg->field->h, 2 * groupH);
  EXPECT_DOUBLE_EQ(pg->field->cell, 0.1);
  // The cell size halves, so counts and positions double and the size in millimetres stays: 10
  // cells of 0.2 mm are 20 of 0.1 mm, and column 40 becomes 80.
  EXPECT_EQ(pg->children[0]->field->w, 20);
  EXPECT_EQ(pg->children[0]->field->h, 10);
  EXPECT_EQ(pg->children[0]->cellX, 20);
  EXPECT_EQ(pg->children[1]->cellX, 80);
  EXPECT_EQ(pg->children[1]->cellY, 20);
}

TEST_F(ClipboardTest, PastedComponentsLandOnAnExistingLayerAndTheActiveSheetAtTheTop) {
  const Layer gone = addLayer(*app.document, "Gone");
  const ComponentPtr a = addBlock(*top, 10, 10, 5, 5, 1, 0);
  const ComponentPtr b = addBlock(*top, 30, 10, 5, 5, 1, 0);
  a->layerId = gone->id;
  groupOf(*top, a, b);
  selectComponents({a->id});  // a component inside a group
  copySelection(app);
  // Removes the layer after the copy, so the clipboard holds the id of a layer that no longer
  // exists; the paste has to fall back to the active one.
  app.document->layers.erase(std::remove(app.document->layers.begin(), app.document->layers.end(), gone),
                             app.document->layers.end());
  app.document->sheets.push_back("Second");
  app.document->activeSheet = 1;
  pasteInternalClipboard(app, 0, 0, false);
  // Only the child was copied, so it comes back as a component of its own at the top level and not
  // inside the old group.
  const ComponentPtr pc = top->components.back();
  EXPECT_FALSE(hasChildren(*pc));
  EXPECT_EQ(pc->layerId, app.document->activeLayer);
  EXPECT_EQ(pc->sheet, 2);
}

TEST_F(ClipboardTest, TwinsAreTurnedHalfATurnWhenTheJobsFlipDiffers) {
  // An L-shaped field tells a half-turn from a plain copy.
  const ComponentPtr c = addBlock(*top, 40, 30, 4, 4, 1, 5);
  const ComponentPtr twin = addBlock(*bottom, 300, 300, 4, 4, 1, 5);
  // The other cells are all 1. A half-turn of the 4 x 4 grid moves index 0 to index 15, so the 3
  // goes from the front of the data to the back.
  twin->field->data[0] = 3;  // the lower-left cell stands out
  selectComponents({c->id});
  copySelection(app);
  // The copy was made once, before the loop, so the twin has to be turned at paste time by
  // comparing the job's flip with the one at the copy.
  for (const bool flip : {false, true}) {
    SCOPED_TRACE(flip);
    Job job = app.document->job;
    job.flipHorizontal = flip;
    setJob(*app.document, job);
    pasteInternalClipboard(app, 0, 0, false);
    const TwinPair pair = otherSideTwin(app, top->components.back());
    ASSERT_TRUE(pair.twin);
    const std::vector<float>& d = pair.twin->field->data;
    EXPECT_FLOAT_EQ(d.front(), flip ? 1 : 3);
    EXPECT_FLOAT_EQ(d.back(), flip ? 3 : 1);
  }
}

TEST_F(ClipboardTest, AClipboardOfVectorsOnlyEmptiesTheComponentSelection) {
  const ComponentPtr c = addBlock(*top, 40, 30, 4, 4, 1, 0);
  addVector(10, 10, true);
  copySelection(app);
  // Selected after the copy, so the component is not on the clipboard and only its selection is at
  // stake.
  selectComponents({c->id});
  pasteInternalClipboard(app, 0, 0, false);
  EXPECT_TRUE(actionsOf(app).selectedComponentIds.empty());
  EXPECT_EQ(actionsOf(app).activeComponentId, 0);
  EXPECT_EQ(app.document->objects.size(), 2u);
  EXPECT_FALSE(app.document->objects[0]->selected);
  EXPECT_TRUE(app.document->objects[1]->selected);
  // With no components to paste, no model step is recorded.
  EXPECT_TRUE(modelUndo().empty());
}

TEST_F(ClipboardTest, APasteThatFailsHalfWayChangesNothing) {
  // Two components of 1 mm cells; the second is too large for a 0.01 mm lattice.
  addVector(10, 10, true);
  // The small block is first and fits the finer lattice at 300 x 300 cells, so the failure comes
  // with the second. Its twin and tab give the paste more to undo.
  const ComponentPtr small = addBlock(*top, 1, 1, 3, 3, 1, 5);
  // 500 mm at 0.01 mm is 50000 cells a side, 2.5 billion in all, more than a signed 32-bit number
  // can hold.
  const ComponentPtr large = addBlock(*top, 10, 10, 500, 500, 1, 6);
  addBlock(*bottom, 1, 1, 3, 3, 1, 5);
  app.document->nextPart = 7;
  app.document->modelTabs.items = {tab(5, 2, 1)};
  selectComponents({small->id, large->id});
  copySelection(app);
  ASSERT_EQ(clipboardContent().components.size(), 2u);
  top->components.clear();
  bottom->components.clear();
  setStock(6, 4, true);
  top = actionsOf(app).activeRelief;
  bottom = reliefOfSide(app, 1);
  ASSERT_DOUBLE_EQ(top->cell, 0.01);
  // An earlier step in the history shows whether the failed paste removes a step that is not its
  // own or leaves one behind.
  pushDocUndo(*app.document, "Earlier");
  const std::string before = wholeState();
  EXPECT_THROW(pasteInternalClipboard(app, 0, 0, false), OverflowError);
  EXPECT_EQ(wholeState(), before);
}

}  // namespace
}  // namespace mirsel
