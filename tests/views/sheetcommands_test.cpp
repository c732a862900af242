// Avoid areas back to vectors, the selection copied or moved to another sheet, moves to an anchor
// point: their messages, undo steps and what stays selected.
#include "views/sheetcommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document/undo.h"
#include "geometry/path.h"
#include "actions/actionsstate.h"
#include "views_fixture.h"

namespace mirsel::viewtest {
namespace {

// Runs each command on a small document built in place and reads the outcome from that same
// document, the status message and the undo names. The commands take their input from the objects'
// selected flags, so a test has to set these before the call. Tests that loop over a table share
// one document between cases, and therefore empty its objects and undo stack at the start of each.
class SheetCommands : public ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    actionsOf(app).vectorsChanged2D = false;
    // Two sheets, so 0 and 1 are the valid indexes; the second is left without a name to exercise
    // the numbered fallback.
    doc().sheets = {"Main", ""};
  }
  DocObject addSelected(const Path& p) {
    DocObject o = addPath(p);
    o->selected = true;
    return o;
  }
  // The commands tell the views and the toolpaths that vectors changed.
  bool changed() { return actionsOf(app).vectorsChanged2D; }
};

TEST_F(SheetCommands, AvoidAreasBecomeOrdinaryVectors) {
  struct Case {
    const char* what;
    int avoid, plain;
    bool done;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"none selected", 0, 1, false, "Select an avoid area first"},
      {"one avoid area beside a plain vector", 1, 1, true, "1 avoid area is ordinary vectors again"},
      {"three avoid areas", 3, 0, true, "3 avoid areas are ordinary vectors again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc().objects.clear();
    doc().undoStack.clear();
    actionsOf(app).vectorsChanged2D = false;
    // Order matters below: selected avoid areas first, plain vectors next, and the unselected
    // avoid area last, where back() finds it.
    for (int i = 0; i < c.avoid; ++i) addSelected(rectPath(i * 10, 0, 5, 5))->avoid = true;
    for (int i = 0; i < c.plain; ++i) addSelected(rectPath(i * 10, 20, 5, 5));
    addPath(rectPath(0, 40, 5, 5))->avoid = true;  // not selected: stays an avoid area
    // Cleared once the objects are in place, so that a set flag can only come from the command.
    doc().modified = false;
    EXPECT_EQ(avoidAreasToVectors(app), c.done);
    EXPECT_EQ(app.status.message, c.status);
    EXPECT_TRUE(doc().objects.back()->avoid);
    // Stops one short of the end to leave out the unselected avoid area.
    for (size_t i = 0; i + 1 < doc().objects.size(); ++i) EXPECT_FALSE(doc().objects[i]->avoid);
    EXPECT_EQ(undoNames(), c.done ? std::vector<std::string>{"Turn back into vectors"} : std::vector<std::string>{});
    EXPECT_EQ(doc().modified, c.done);
    EXPECT_EQ(changed(), c.done);
    if (c.done) {
      undo(doc());
      // A case that succeeds has at least one avoid area, so the front object is a converted one
      // and must be an avoid area again.
      EXPECT_TRUE(doc().objects.front()->avoid);
    }
  }
}

TEST_F(SheetCommands, MovingToASheetWithoutANameNamesItByNumber) {
  const DocObject a = addSelected(rectPath(0, 0, 5, 5));
  const DocObject b = addSelected(rectPath(10, 0, 5, 5));
  const DocObject stay = addPath(rectPath(20, 0, 5, 5));
  EXPECT_EQ(selectionToSheet(app, 1, false), 2);
  // Index 1 has an empty name, so the message uses the index plus one.
  EXPECT_EQ(app.status.message, "Moved 2 vector(s) to Sheet 2");
  EXPECT_EQ(a->sheet, 1);
  EXPECT_EQ(b->sheet, 1);
  EXPECT_EQ(stay->sheet, 0);
  // A move drops the selection, whereas a copy leaves the originals selected.
  EXPECT_FALSE(a->selected || b->selected);
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Move to sheet"});
  EXPECT_TRUE(changed());
}

TEST_F(SheetCommands, CopyingAddsFreshObjectsOnTheOtherSheetInOneStep) {
  const DocObject a = addSelected(rectPath(0, 0, 5, 5));
  const DocObject group = std::make_shared<DocObjectData>();
  group->kind = ObjKind::group;
  const DocObject child = std::make_shared<DocObjectData>();
  child->path = rectPath(0, 10, 5, 5);
  group->children = {child};
  addObject(doc(), group);
  group->selected = true;
  const std::vector<int32_t> before{a->id, group->id, group->children[0]->id};

  // The group counts as one object and its child is not added, hence 2.
  EXPECT_EQ(selectionToSheet(app, 0, true), 2);
  EXPECT_EQ(app.status.message, "Copied 2 vector(s) to Main");
  // Asserted, because indexes 2 and 3 are read next and would run past the end if the copies were
  // absent.
  ASSERT_EQ(doc().objects.size(), 4u);
  EXPECT_TRUE(a->selected && group->selected);
  const DocObject copyA = doc().objects[2], copyGroup = doc().objects[3];
  EXPECT_FALSE(copyA->selected || copyGroup->selected);
  // New ids, for the group's child too.
  for (int32_t id : {copyA->id, copyGroup->id, copyGroup->children[0]->id}) {
    EXPECT_NE(id, 0);
    EXPECT_EQ(std::count(before.begin(), before.end(), id), 0);
  }
  EXPECT_EQ(copyGroup->children[0]->sheet, 0);
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Copy to sheet"});
  undo(doc());
  // A single undo takes out both copies, leaving the two originals.
  EXPECT_EQ(doc().objects.size(), 2u);
}

TEST_F(SheetCommands, NothingHappensForABadSheetOrAnEmptySelection) {
  const DocObject a = addPath(rectPath(0, 0, 5, 5));
  // The sheet is valid here; the empty selection alone makes the command return 0.
  EXPECT_EQ(selectionToSheet(app, 1, false), 0);
  a->selected = true;
  // Below the range, the first index past the two sheets, and far beyond.
  for (int32_t sheet : {-1, 2, 100}) {
    SCOPED_TRACE(sheet);
    EXPECT_EQ(selectionToSheet(app, sheet, true), 0);
    EXPECT_EQ(selectionToSheet(app, sheet, false), 0);
  }
  EXPECT_TRUE(app.status.message.empty());
  EXPECT_TRUE(doc().undoStack.empty());
  EXPECT_EQ(doc().objects.size(), 1u);
  EXPECT_EQ(a->sheet, 0);
}

TEST_F(SheetCommands, AnchorPointsAndMovesOfTheSelection) {
  const Bounds box{10, 20, 30, 60};
  // Code 0 is the centre, (10 + 30) / 2 = 20 and (20 + 60) / 2 = 40. Codes 1 to 8 run from the
  // lower left, row by row upwards, skipping the centre; 9 falls back to it, as does a negative
  // code.
  const std::vector<Vec2> anchors = {{20, 40}, {10, 20}, {20, 20}, {30, 20}, {10, 40},
                                     {30, 40}, {10, 60}, {20, 60}, {30, 60}, {20, 40}};
  for (int32_t code = 0; code < 10; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(boxAnchorPoint(box, code), anchors[size_t(code)]);
  }
  EXPECT_EQ(boxAnchorPoint(box, -3), (Vec2{20, 40}));

  struct Case {
    const char* what;
    bool relative;
    int32_t anchor;
    Bounds want;
  };
  // The rectangle spans 5..25 by 0..10 and the point is (10, 20). Its corner (5, 0) shifts by (5,
  // 20), its centre (15, 5) by (-5, 15); the relative case shifts by (10, 20) itself.
  const std::vector<Case> cases = {
      {"the lower-left corner onto the point", false, 1, {10, 20, 30, 30}},
      {"the centre onto the point", false, 0, {0, 15, 20, 25}},
      {"relative whatever the anchor", true, 8, {15, 20, 35, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc().objects.clear();
    doc().undoStack.clear();
    addSelected(rectPath(5, 0, 20, 10));
    moveSelectionTo(app, 10, 20, c.relative, c.anchor);
    // Measures the selected objects, so the move must also leave the rectangle selected.
    const Bounds b = selectionBounds(doc());
    EXPECT_NEAR(b.minX, c.want.minX, 1e-9);
    EXPECT_NEAR(b.minY, c.want.minY, 1e-9);
    EXPECT_NEAR(b.maxX, c.want.maxX, 1e-9);
    EXPECT_NEAR(b.maxY, c.want.maxY, 1e-9);
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Move"});
  }
  doc().objects.clear();
  doc().undoStack.clear();
  // With nothing selected, no empty undo step may be left behind.
  moveSelectionTo(app, 10, 20, false, 0);
  EXPECT_TRUE(doc().undoStack.empty());
}

}  // namespace
}  // namespace mirsel::viewtest
