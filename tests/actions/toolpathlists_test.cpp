// The shared lists of toolpaths, and cancelling a nesting run.
#include <gtest/gtest.h>

#include "actions/actionsstate.h"
#include "actions/toolpathlists.h"
#include "calc_support.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "document/undo.h"
#include "geometry/path.h"

namespace mirsel {
namespace {

class ToolpathListsTest : public CalcTest {
 protected:
  Toolpath add(int32_t sheet, int32_t side, bool visible = true) {
    Toolpath tp = addToolpath(sheet, side);
    tp->visible = visible;
    return tp;
  }
  static std::vector<int32_t> ids(const std::vector<Toolpath>& list) { return idsOf(list); }
};

TEST_F(ToolpathListsTest, SheetOperationsFollowSheetAndSideOfDoubleSidedJobsOnly) {
  addSheet(*app.document, "Sheet 2");
  Toolpath a = add(0, 0), b = add(0, 1), c = add(1, 0), d = add(0, 0);
  struct Case {
    bool doubleSided;
    int32_t sheet, side;
    std::vector<int32_t> want;
  };
  const Case cases[] = {
      {false, 0, 0, {a->id, b->id, d->id}},  // one side: the side is not looked at
      {false, 0, 1, {a->id, b->id, d->id}},
      {false, 1, 0, {c->id}},
      {true, 0, 0, {a->id, d->id}},  // the bottom toolpath is not listed on the top side
      {true, 0, 1, {b->id}},
      {true, 1, 1, {}},
  };
  for (const Case& k : cases) {
    setJobField([&](Job& j) { j.doubleSided = k.doubleSided; });
    setActiveSheet(*app.document, k.sheet);
    app.document->activeSide = k.side;
    EXPECT_EQ(ids(sheetOperations(app)), k.want) << k.doubleSided << k.sheet << k.side;
  }
}

TEST_F(ToolpathListsTest, OperationsToSaveByTheFormsChoice) {
  Toolpath a = add(0, 0, true), b = add(0, 0, false), c = add(0, 0, true);
  ActionsState& st = actionsOf(app);
  struct Case {
    int32_t choice, current;
    std::vector<int32_t> want;
  };
  const Case cases[] = {
      {0, 0, {a->id, c->id}},         // Visible
      {1, b->id, {b->id}},            // Selected: the current toolpath, hidden or not
      {1, 0, {}},                     // Selected without a current toolpath
      {2, 0, {a->id, b->id, c->id}},  // All
      {7, 0, {a->id, c->id}},         // anything else counts as Visible
  };
  for (const Case& k : cases) {
    st.saveChoice = k.choice;
    st.currentToolpathId = k.current;
    EXPECT_EQ(ids(operationsToSave(app)), k.want) << k.choice;
  }
  for (const Toolpath& tp : app.document->toolpaths) tp->visible = false;
  st.saveChoice = 0;
  EXPECT_TRUE(operationsToSave(app).empty());
}

TEST_F(ToolpathListsTest, ToolpathsBySide) {
  addSheet(*app.document, "Sheet 2");
  Toolpath top = add(0, 0), bottom = add(0, 1), other = add(1, 0), top2 = add(0, 0);
  (void)other;
  std::vector<SideToolpaths> one = toolpathsBySide(app);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].side, 0);
  EXPECT_EQ(ids(one[0].toolpaths), (std::vector<int32_t>{top->id, bottom->id, top2->id}));

  setJobField([](Job& j) { j.doubleSided = true; });
  std::vector<SideToolpaths> two = toolpathsBySide(app);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].side, 1);  // the other side first
  EXPECT_EQ(ids(two[0].toolpaths), (std::vector<int32_t>{bottom->id}));
  EXPECT_EQ(two[1].side, 0);
  EXPECT_EQ(ids(two[1].toolpaths), (std::vector<int32_t>{top->id, top2->id}));
  app.document->activeSide = 1;
  two = toolpathsBySide(app);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].side, 0);
  EXPECT_EQ(two[1].side, 1);
}

class NestCancelTest : public CalcTest {
 protected:
  // A part at x 10 nested by a run that began with the "Nest" step; the preview moved it to x 110.
  void startRun() {
    part = addPathObject(*app.document, rectPath(10, 10, 20, 20), "Part");
    NestState& nest = nestStateOf(app);
    nest.nestActive = true;
    nest.nestSnapshots[part->id] = cloneObject(*part);
    nest.nestGroups.push_back(NestGroup{{part}, {}, {}});
    pushDocUndo(*app.document, "Nest");
    transformObject(*part, Affine2{1, 0, 0, 1, 100, 0});
  }
  double partX() const { return objectBounds(*part).minX; }
  DocObject part;
};

TEST_F(NestCancelTest, TheNestStepOnTopIsUndoneWithoutARedoStep) {
  pushDocUndo(*app.document, "Before");
  startRun();
  ASSERT_NEAR(partX(), 110, 1e-9);
  cancelNest(app);
  EXPECT_FALSE(nestStateOf(app).nestActive);
  part = findObject(*app.document, part->id);
  ASSERT_NE(part, nullptr);
  EXPECT_NEAR(partX(), 10, 1e-9);
  EXPECT_EQ(undoTopName(*app.document), "Before");
  EXPECT_FALSE(canRedo(*app.document));
  EXPECT_EQ(app.status.message, "Nest cancelled");
  EXPECT_TRUE(actionsOf(app).vectorsChanged2D);
}

TEST_F(NestCancelTest, AnotherStepOnTopLeavesTheHistoriesAndPutsThePartsBack) {
  startRun();
  const int32_t partId = part->id;
  DocObject other = addPathObject(*app.document, rectPath(200, 10, 5, 5), "Drawn meanwhile");
  pushDocUndo(*app.document, "Move");
  // Something undone before too, so that the redo stack has a step to keep.
  pushDocUndo(*app.document, "Scale");
  undo(*app.document);
  const size_t undoDepth = app.document->undoStack.size(), redoDepth = app.document->redoStack.size();
  ASSERT_EQ(undoTopName(*app.document), "Move");
  ASSERT_EQ(redoDepth, 1u);
  cancelNest(app);
  part = findObject(*app.document, partId);  // the undo above put copies in place
  ASSERT_NE(part, nullptr);
  EXPECT_NEAR(partX(), 10, 1e-9);
  EXPECT_NE(findObject(*app.document, other->id), nullptr);  // the user's own work stays
  EXPECT_EQ(app.document->undoStack.size(), undoDepth);
  EXPECT_EQ(app.document->redoStack.size(), redoDepth);
  EXPECT_EQ(undoTopName(*app.document), "Move");
  EXPECT_EQ(app.status.message, "Nest cancelled");
  // The snapshot itself is not handed out: a second cancel could put it back again.
  EXPECT_NE(part, nestStateOf(app).nestSnapshots[partId]);
}

TEST_F(NestCancelTest, ACancelWithoutARunCancelsAtOnce) {
  requestNestCancel(app);
  EXPECT_FALSE(nestStateOf(app).nestCancelRequested);
  EXPECT_EQ(app.status.message, "Nest cancelled");
  app.status.message.clear();
  startRun();
  requestNestCancel(app);
  EXPECT_TRUE(nestStateOf(app).nestCancelRequested);
  EXPECT_TRUE(nestStateOf(app).nestActive);  // the nesting poll finishes it
  EXPECT_EQ(app.status.message, "");
}

}  // namespace
}  // namespace mirsel
