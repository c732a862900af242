/*
 * Checks how a document's undo and redo stacks record, restore and discard states. A step is
 * pushed before the edit it names, so it holds the state to return to; undo then moves it to the
 * redo stack and redo moves it back. Most tests edit a fresh document after a push, then compare
 * the design, or the ids and names on the stacks. Step ids come from a counter that belongs to no
 * document, so the tests compare ids with one another and not with fixed numbers.
 */
#include "document/undo.h"

#include <gtest/gtest.h>

#include "base/jsontree.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "geometry/path.h"
#include "quotes/quote.h"

namespace mirsel {
namespace {

// What the design holds, as text, so two states can be compared as a whole.
std::string describe(const DocObjectData& o) {
  // The id is part of the text but the pointer is not, so a restored copy compares equal to the
  // object it was copied from. Coordinates go through std::to_string, which keeps six decimals.
  std::string s = std::to_string(o.id) + ":" + o.name + (o.selected ? "*" : "") + "@" +
                  std::to_string(o.sheet) + "/" + std::to_string(o.side) + "[";
  for (const PathVertex& v : o.path.verts) s += std::to_string(v.p.x) + "," + std::to_string(v.p.y) + ";";
  for (const DocObject& c : o.children) s += describe(*c);
  return s + "]";
}

// Flattens the design into one string in list order, so a changed order counts as a difference
// too. Model tabs enter by their number alone, and toolpaths, notes and quotes are left out, since
// an undo step does not bring those back.
std::string describeDesign(const DocumentData& d) {
  std::string s = d.job.name + "|" + std::to_string(d.job.thickness) + "|" + std::to_string(d.activeSheet) +
                  "|" + std::to_string(d.activeLayer) + "|";
  for (const std::string& n : d.sheets) s += n + ",";
  for (const SheetStock& st : d.sheetStock) s += std::to_string(st.thickness) + ",";
  for (const Layer& l : d.layers) s += std::to_string(l->id) + l->name + (l->visible ? "v" : "h") + ",";
  for (const Guide& g : d.guides) s += std::to_string(g.pos) + ",";
  s += std::to_string(d.modelTabs.items.size()) + "|";
  for (const DocObject& o : d.objects) s += describe(*o);
  return s;
}

// Lists ids from the bottom of the stack to the top, as the newest step is at the back.
std::vector<int32_t> ids(const std::vector<UndoStep>& stack) {
  std::vector<int32_t> out;
  for (const UndoStep& s : stack) out.push_back(s.id);
  return out;
}

TEST(Undo, KeepsAtMostOneHundredSteps) {
  Document doc = makeDocument();
  int32_t firstId = 0;
  for (int i = 0; i < 101; ++i) {
    pushDocUndo(*doc, "Edit " + std::to_string(i));
    // Earlier tests in the same process may have used ids already, so the first one is read here
    // and not assumed.
    if (i == 0) firstId = undoTopId(*doc);
    addPathObject(*doc, rectPath(i, 0, 1, 1), "r");
  }
  ASSERT_EQ(doc->undoStack.size(), 100u);
  // The 101st push drops the oldest step, "Edit 0", from the front; ids run on without gaps, so
  // the new front has firstId + 1.
  EXPECT_EQ(doc->undoStack.front().name, "Edit 1");
  EXPECT_EQ(doc->undoStack.front().id, firstId + 1);
  EXPECT_EQ(undoTopName(*doc), "Edit 100");
  EXPECT_EQ(highestUndoId(), undoTopId(*doc));
  // Undo all the way: the state before "Edit 1" had one object.
  while (canUndo(*doc)) undo(*doc);
  // "Edit 1" was recorded after the first rectangle was added and before the second, and nothing
  // older is left to go back to.
  EXPECT_EQ(doc->objects.size(), 1u);
  EXPECT_EQ(doc->redoStack.size(), 100u);
}

TEST(Undo, UndoThenRedoRestoresStacksIdsAndDesign) {
  Document doc = makeDocument();
  pushDocUndo(*doc, "Add");
  DocObject a = addPathObject(*doc, rectPath(0, 0, 10, 10), "A");
  pushDocUndo(*doc, "Move");
  // The matrix is a plain shift by (5, 5), so the first corner goes from x = 0 to 5, and undo must
  // bring back 0.
  transformObject(*a, {1, 0, 0, 1, 5, 5});
  a->selected = true;
  doc->guides.push_back(newGuide(true, 12));
  std::string edited = describeDesign(*doc);
  std::vector<int32_t> undoIds = ids(doc->undoStack);
  int32_t moveId = undoTopId(*doc);

  undo(*doc);
  EXPECT_NE(describeDesign(*doc), edited);
  // The object is looked up by id because `a` still points to the edited one, which undo has taken
  // out of the document.
  EXPECT_EQ(findObject(*doc, a->id)->path.verts[0].p.x, 0);
  EXPECT_NE(findObject(*doc, a->id), a);  // restored objects are copies
  EXPECT_EQ(redoTopId(*doc), moveId);
  EXPECT_EQ(redoTopName(*doc), "Move");
  // The undone step keeps its own id, and undo gives it a second, newly drawn one in otherId; redo
  // sets that back to 0.
  EXPECT_GT(redoTopOtherId(*doc), moveId);
  EXPECT_TRUE(doc->modified);

  redo(*doc);
  EXPECT_EQ(describeDesign(*doc), edited);
  EXPECT_EQ(ids(doc->undoStack), undoIds);
  EXPECT_TRUE(doc->redoStack.empty());
  EXPECT_EQ(doc->undoStack.back().otherId, 0);

  // And again: the step can go back and forth with the same id.
  undo(*doc);
  undo(*doc);
  EXPECT_TRUE(doc->objects.empty());
  // "Move" was undone first, so it lies at the bottom of the redo stack and "Add" is on top.
  EXPECT_EQ(ids(doc->redoStack), (std::vector<int32_t>{undoIds[1], undoIds[0]}));
  redo(*doc);
  redo(*doc);
  EXPECT_EQ(describeDesign(*doc), edited);
  EXPECT_EQ(ids(doc->undoStack), undoIds);
}

TEST(Undo, RecordingAfterUndoEmptiesRedo) {
  Document doc = makeDocument();
  pushDocUndo(*doc, "One");
  addPathObject(*doc, rectPath(0, 0, 1, 1), "x");
  undo(*doc);
  ASSERT_TRUE(canRedo(*doc));
  // Read now, because the next push empties the redo stack and the value could no longer be
  // fetched.
  int32_t undoneOther = redoTopOtherId(*doc);
  pushDocUndo(*doc, "Two");
  EXPECT_FALSE(canRedo(*doc));
  // A redo entry whose fresh id is below the highest recorded id is stale.
  EXPECT_LT(undoneOther, highestUndoId());
}

TEST(Undo, LeavesOutToolpathsNotesFilesQuotesAndSide) {
  Document doc = makeDocument();
  pushDocUndo(*doc, "Edit");
  addPathObject(*doc, rectPath(0, 0, 1, 1), "x");
  doc->toolpaths.push_back(newToolpath("tp", "Profile", nullptr));
  doc->notes = "notes";
  doc->noteFiles.push_back({"a.png", "bytes"});
  doc->quotes.push_back(newQuote(ShopRates{}, "Q-1", ""));
  doc->activeSide = 1;
  doc->nextPart = 4;
  // Taken after the rectangle was added, so it already counts the id that undo is about to remove
  // from the design.
  int32_t nextId = doc->nextId;
  undo(*doc);
  // Shows that undo did restore the step, without which the checks below would prove nothing.
  EXPECT_TRUE(doc->objects.empty());
  EXPECT_EQ(doc->toolpaths.size(), 1u);
  EXPECT_EQ(doc->notes, "notes");
  EXPECT_EQ(doc->noteFiles.size(), 1u);
  ASSERT_EQ(doc->quotes.size(), 1u);
  EXPECT_EQ(doc->quotes[0].number, "Q-1");
  EXPECT_EQ(doc->activeSide, 1);
  EXPECT_EQ(doc->nextPart, 4);
  EXPECT_EQ(doc->nextId, nextId);  // ids handed out are never reused
}

TEST(Undo, SheetsAndSheetNotes) {
  Document doc = makeDocument();
  pushDocUndo(*doc, "Add sheet");
  addSheet(*doc, "Two");
  SheetStock s;
  s.thickness = 6;
  // Sheet 0 is still active here; the job's thickness becomes 6 when sheet 1 is made active below.
  setSheetStock(*doc, 1, s);
  setNotes(*doc, 1, "sheet two");
  setActiveSheet(*doc, 1);
  EXPECT_EQ(doc->job.thickness, 6);
  undo(*doc);
  EXPECT_EQ(doc->sheets.size(), 1u);
  EXPECT_TRUE(doc->sheetStock.empty());
  EXPECT_TRUE(doc->sheetNotes.empty());
  EXPECT_EQ(doc->activeSheet, 0);
  EXPECT_EQ(doc->job.thickness, 18);
  redo(*doc);
  // Undo dropped the notes along with the added sheet, so redo has to bring them back. The empty
  // first entry stands for sheet 0, which had none.
  EXPECT_EQ(doc->sheetNotes, (std::vector<std::string>{"", "sheet two"}));
  EXPECT_EQ(doc->job.thickness, 6);  // the active sheet's stock is applied

  // Notes edited after an unrelated step survive its undo.
  pushDocUndo(*doc, "Guide");
  doc->guides.push_back(newGuide(false, 3));
  // Written after the "Guide" step was recorded; the number of sheets is the same on both sides of
  // that step.
  setNotes(*doc, 0, "new notes");
  undo(*doc);
  EXPECT_TRUE(doc->guides.empty());
  EXPECT_EQ(sheetNotesAt(*doc, 0), "new notes");
}

TEST(Undo, ActiveSheetIsClamped) {
  Document doc = makeDocument();
  // Made without being pushed, so its fields can be set to values that normal editing would not
  // record.
  UndoStep s = makeUndoStep(*doc, "x");
  s.sheets = {"A", "B"};
  s.activeSheet = 5;
  restoreUndoStep(*doc, s);
  // With two sheets the highest index is 1, so 5 becomes 1; below, -2 becomes 0.
  EXPECT_EQ(doc->activeSheet, 1);
  s.activeSheet = -2;
  restoreUndoStep(*doc, s);
  EXPECT_EQ(doc->activeSheet, 0);
}

TEST(Undo, StepsAreIndependentOfLaterEdits) {
  Document doc = makeDocument();
  DocObject a = addPathObject(*doc, rectPath(0, 0, 1, 1), "A");
  pushDocUndo(*doc, "Rename");
  // Objects and layers are held by shared pointers and changed in place here, so a step that kept
  // the pointers and not copies would show the new names.
  a->name = "B";
  doc->layers[0]->name = "Renamed";
  doc->job.name = "Job";
  EXPECT_EQ(doc->undoStack.back().objects[0]->name, "A");
  EXPECT_EQ(doc->undoStack.back().layers[0]->name, "Layer 1");
  undo(*doc);
  EXPECT_EQ(doc->objects[0]->name, "A");
  EXPECT_EQ(doc->layers[0]->name, "Layer 1");
  EXPECT_EQ(doc->job.name, "Untitled");
}

TEST(Undo, EmptyStacksAndIds) {
  Document doc = makeDocument();
  // With an empty stack the id functions return -1 and the name functions an empty string.
  EXPECT_EQ(undoTopId(*doc), -1);
  EXPECT_EQ(redoTopId(*doc), -1);
  EXPECT_EQ(redoTopOtherId(*doc), -1);
  EXPECT_EQ(undoTopName(*doc), "");
  EXPECT_EQ(redoTopName(*doc), "");
  // Cleared first, so that a call on an empty stack that still marked the document as changed
  // would be seen.
  doc->modified = false;
  undo(*doc);
  redo(*doc);
  dropUndo(*doc);
  EXPECT_FALSE(doc->modified);

  int32_t a = nextUndoId();
  int32_t b = nextUndoId();
  EXPECT_EQ(b, a + 1);
  pushDocUndo(*doc, "x");
  // Pushing draws from the same counter as nextUndoId, so the step follows directly after b.
  EXPECT_EQ(undoTopId(*doc), b + 1);  // a model snapshot taken next gets the following id
  noteUndoId(b + 50);
  EXPECT_EQ(highestUndoId(), b + 50);
  // Noting an id can raise the highest one but not lower it, so ids drawn later do not repeat
  // earlier ones.
  noteUndoId(1);
  EXPECT_EQ(highestUndoId(), b + 50);
  dropUndo(*doc);
  EXPECT_FALSE(canUndo(*doc));
  pushDocUndo(*doc, "y");
  // Moves "y" to the redo stack, so clearUndo has a redo entry to remove.
  undo(*doc);
  clearUndo(*doc);
  EXPECT_FALSE(canUndo(*doc) || canRedo(*doc));
}

}  // namespace
}  // namespace mirsel
