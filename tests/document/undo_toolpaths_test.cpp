// Toolpaths in undo steps: a command's change goes to a copy while the step keeps the toolpath as it
// was; Undo and Redo swap exactly the recorded toolpaths and leave every other one, including one
// that replaced a recorded toolpath after the command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/sheets.h"
#include "document/undo.h"

namespace mirsel {
namespace {

Toolpath tpRecordPath(DocumentData& doc, const std::string& name, int32_t sheet) {
  Toolpath tp = newToolpath(name, "Profile", nullptr);
  tp->id = newId(doc);
  tp->sheet = sheet;
  rapidMove(*tp, 1, 2, 5);
  feedMove(*tp, 10, 20, -1, 900);
  doc.toolpaths.push_back(tp);
  return tp;
}

TEST(UndoToolpaths, TheStepKeepsTheToolpathAsItWasAndUndoRedoSwapOnlyRecordedOnes) {
  Document doc = makeDocument();
  addSheet(*doc, "Second");
  const Toolpath a = tpRecordPath(*doc, "A", 0);
  const Toolpath b = tpRecordPath(*doc, "B", 1);
  pushDocUndo(*doc, "Move");
  moveSheetContents(*doc, 0, 5, 0, &doc->undoStack.back());
  // The list holds a moved copy; the step holds the toolpath itself, untouched.
  ASSERT_NE(doc->toolpaths[0], a);
  EXPECT_EQ(a->moves[1].x, 10);
  EXPECT_EQ(doc->toolpaths[0]->moves[1].x, 15);
  EXPECT_NE(doc->toolpaths[0]->movesRevision, a->movesRevision);
  // A second change under the same step changes the same copy.
  const Toolpath moved = doc->toolpaths[0];
  changeToolpathUnder(*doc, &doc->undoStack.back(), 0).name = "A moved";
  EXPECT_EQ(doc->toolpaths[0], moved);
  EXPECT_EQ(doc->undoStack.back().toolpaths.size(), 1u);
  EXPECT_EQ(doc->toolpaths[1], b);

  const std::vector<Toolpath> back = undo(*doc);
  EXPECT_EQ(back, std::vector<Toolpath>{a});
  EXPECT_EQ(doc->toolpaths[0], a);
  EXPECT_EQ(doc->toolpaths[1], b);
  const std::vector<Toolpath> again = redo(*doc);
  EXPECT_EQ(again, std::vector<Toolpath>{moved});
  EXPECT_EQ(doc->toolpaths[0], moved);
  EXPECT_EQ(moved->name, "A moved");

  // A calculation puts a new toolpath in the moved one's place: Undo leaves it.
  const Toolpath fresh = newToolpath("A", "Profile", nullptr);
  fresh->id = a->id;
  doc->toolpaths[0] = fresh;
  EXPECT_TRUE(undo(*doc).empty());
  EXPECT_EQ(doc->toolpaths[0], fresh);
  EXPECT_TRUE(redo(*doc).empty());
  EXPECT_EQ(doc->toolpaths[0], fresh);
}

TEST(UndoToolpaths, DeletingASheetRecordsTheToolpathsWhoseSheetChanges) {
  Document doc = makeDocument();
  addSheet(*doc, "Second");
  addSheet(*doc, "Third");
  const std::vector<Toolpath> paths = {tpRecordPath(*doc, "first", 0), tpRecordPath(*doc, "second", 1),
                                       tpRecordPath(*doc, "third", 2)};
  pushDocUndo(*doc, "Delete sheet");
  deleteSheet(*doc, 1, &doc->undoStack.back());
  EXPECT_EQ(doc->undoStack.back().toolpaths.size(), 2u);
  EXPECT_EQ(doc->toolpaths[0], paths[0]);
  EXPECT_EQ(doc->toolpaths[1]->sheet, 0);
  EXPECT_EQ(doc->toolpaths[2]->sheet, 1);
  EXPECT_EQ(paths[1]->sheet, 1);
  EXPECT_EQ(paths[2]->sheet, 2);
  undo(*doc);
  EXPECT_EQ(doc->toolpaths, paths);
  EXPECT_EQ(doc->sheets.size(), 3u);
}

TEST(UndoToolpaths, WithoutAStepTheToolpathsChangeInPlace) {
  Document doc = makeDocument();
  const Toolpath a = tpRecordPath(*doc, "A", 0);
  moveSheetContents(*doc, 0, 0, 3);
  EXPECT_EQ(doc->toolpaths[0], a);
  EXPECT_EQ(a->moves[1].y, 23);
}

}  // namespace
}  // namespace mirsel
