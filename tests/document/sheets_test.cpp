/*
 * Checks how the sheet functions of a document keep its per-sheet data in step. The stock of a
 * sheet is resolved from its own overrides and the document's default stock, and activating a
 * sheet copies the resolved sizes into the job, so the tests read the stores and the job side by
 * side. Deleting a sheet must renumber objects, toolpaths, stock and notes together, because they
 * refer to sheets by index. Indexes out of range are tried along the way.
 */
#include "document/sheets.h"

#include <gtest/gtest.h>

#include "document/objects.h"
#include "geometry/path.h"

namespace mirsel {
namespace {

// Sheet 0 comes with makeDocument, so the two added here are 1 and 2. The modified flag is cleared
// last, so that a test sees just its own changes in it.
Document threeSheets() {
  Document doc = makeDocument();
  addSheet(*doc, "");
  addSheet(*doc, "Back");
  doc->modified = false;
  return doc;
}

TEST(Sheets, ResolvingStock) {
  Document doc = threeSheets();
  // The height stays unset, so sheet 1 resolves to 400 by 200: its own width and the default
  // height. Sheet 2 has no stock and keeps 300.
  SheetStock s;
  s.width = 400;
  s.thickness = 12;
  s.material = "Oak";
  setSheetStock(*doc, 1, s);
  EXPECT_TRUE(doc->modified);
  EXPECT_EQ(sheetSize(*doc, 1).x, 400);
  EXPECT_EQ(sheetSize(*doc, 1).y, 200);
  EXPECT_EQ(sheetSize(*doc, 2).x, 300);
  EXPECT_EQ(sheetMaterial(*doc, 1), "Oak");
  // Sheet 2 has no material of its own and reads the job's at the time of the call.
  doc->job.material = "MDF";
  EXPECT_EQ(sheetMaterial(*doc, 2), "MDF");
  EXPECT_EQ(doc->job.thickness, 18);  // sheet 0 is still active

  setActiveSheet(*doc, 1);
  EXPECT_EQ(doc->job.thickness, 12);
  EXPECT_EQ(doc->job.width, 400);
  EXPECT_EQ(doc->job.material, "MDF");  // applying a sheet leaves the material alone
  setActiveSheet(*doc, 2);
  EXPECT_EQ(doc->job.thickness, 18);
  // An index out of range still leaves a valid sheet active: 7 ends on the last one, 2, and -1 on
  // the first.
  setActiveSheet(*doc, 7);
  EXPECT_EQ(doc->activeSheet, 2);
  setActiveSheet(*doc, -1);
  EXPECT_EQ(doc->activeSheet, 0);

  // Origin and Z zero count as overrides through their has flags, which must be set along with the
  // value.
  SheetStock o;
  o.hasOrigin = true;
  o.origin = Origin::center;
  o.hasZZero = true;
  o.zZero = ZZero::machineBed;
  setSheetStock(*doc, 2, o);
  EXPECT_EQ(sheetOrigin(*doc, 2), Origin::center);
  EXPECT_EQ(sheetZZero(*doc, 2), ZZero::machineBed);
  EXPECT_EQ(sheetOrigin(*doc, 5), Origin::bottomLeft);
  // The resolved job mixes both sources: the origin from sheet 2, the name from the document's
  // job.
  Job j = sheetJob(*doc, 2);
  EXPECT_EQ(j.origin, Origin::center);
  EXPECT_EQ(j.name, "Untitled");

  setSheetStock(*doc, 3, s);  // no such sheet
  EXPECT_EQ(doc->sheetStock.size(), 3u);

  EXPECT_EQ(sheetName(*doc, 1), "Sheet 2");
  EXPECT_EQ(sheetName(*doc, 2), "Back");
  EXPECT_EQ(sheetName(*doc, 5), "Sheet 6");
  EXPECT_EQ(sheetName(*doc, -1), "Sheet 0");
}

// A stock edit goes into the active sheet where that sheet overrides the value, and into the
// default stock otherwise. The job follows in both cases.
TEST(Sheets, StockEditsGoWhereTheActiveSheetTakesThem) {
  Document doc = threeSheets();
  SheetStock s;
  s.thickness = 12;
  s.width = 400;
  s.hasOrigin = true;
  setSheetStock(*doc, 1, s);
  setActiveSheet(*doc, 1);
  setStockThickness(*doc, 25);
  EXPECT_EQ(doc->sheetStock[1].thickness, 25);
  EXPECT_EQ(doc->defaultStock.thickness, 18);
  EXPECT_EQ(doc->job.thickness, 25);
  setActiveSheet(*doc, 2);
  setStockThickness(*doc, 30);  // changes every sheet without an override
  EXPECT_EQ(doc->defaultStock.thickness, 30);
  EXPECT_EQ(sheetThickness(*doc, 0), 30);
  EXPECT_EQ(sheetThickness(*doc, 1), 25);

  setActiveSheet(*doc, 1);
  // Width and height travel as a pair: sheet 1 overrides the width alone, yet receives both 500
  // and 250. It has no Z zero override, so that value goes to the default stock.
  setStockSetup(*doc, 500, 250, 9, Origin::topLeft, ZZero::machineBed);
  EXPECT_EQ(doc->sheetStock[1].width, 500);
  EXPECT_EQ(doc->sheetStock[1].height, 250);
  EXPECT_EQ(doc->sheetStock[1].origin, Origin::topLeft);
  EXPECT_EQ(doc->defaultStock.zZero, ZZero::machineBed);
  EXPECT_EQ(doc->defaultStock.width, 300);
  EXPECT_EQ(doc->job.height, 250);
  EXPECT_EQ(doc->job.zZero, ZZero::machineBed);

  Job j = initJob();
  j.width = 600;
  j.name = "Sign";
  // The new job's width becomes the default, then the active sheet is resolved again, which puts
  // 500 back into the job.
  setJob(*doc, j);
  EXPECT_EQ(doc->defaultStock.width, 600);
  EXPECT_EQ(doc->job.width, 500);  // sheet 1 still overrides it
  EXPECT_EQ(doc->job.name, "Sign");
}

// What lay on the deleted sheet moves to the one before it, and higher sheets drop by one: with
// sheet 1 gone, 1 becomes 0 and 2 becomes 1, for children of groups too.
TEST(Sheets, DeletingSheetOneOfThree) {
  Document doc = threeSheets();
  std::vector<DocObject> onSheet;
  for (int sheet = 0; sheet < 3; ++sheet) {
    doc->activeSheet = sheet;
    auto g = std::make_shared<DocObjectData>();
    g->kind = ObjKind::group;
    g->children.push_back(std::make_shared<DocObjectData>());
    addObject(*doc, g);
    onSheet.push_back(g);
    Toolpath tp = newToolpath("tp", "Profile", nullptr);
    tp->sheet = sheet;
    doc->toolpaths.push_back(tp);
  }
  SheetStock s1, s2;
  s1.thickness = 11;
  s2.thickness = 22;
  doc->sheetStock = {SheetStock{}, s1, s2};
  doc->sheetNotes = {"first notes \n\n", "second notes", "third"};
  doc->activeSheet = 1;
  doc->modified = false;
  deleteSheet(*doc, 1);
  EXPECT_EQ(doc->sheets, (std::vector<std::string>{"Sheet 1", "Back"}));
  EXPECT_EQ(onSheet[1]->sheet, 0);
  EXPECT_EQ(onSheet[1]->children[0]->sheet, 0);
  EXPECT_EQ(onSheet[2]->sheet, 1);
  EXPECT_EQ(onSheet[2]->children[0]->sheet, 1);
  EXPECT_EQ(doc->toolpaths[1]->sheet, 0);
  EXPECT_EQ(doc->toolpaths[2]->sheet, 1);
  ASSERT_EQ(doc->sheetStock.size(), 2u);
  EXPECT_EQ(doc->sheetStock[1].thickness, 22);
  // White space at the end of the earlier notes is cut before the join, so one blank line
  // separates the two texts.
  EXPECT_EQ(doc->sheetNotes, (std::vector<std::string>{"first notes\n\nsecond notes", "third"}));
  EXPECT_EQ(doc->activeSheet, 0);
  EXPECT_TRUE(doc->modified);

  // An active sheet above the deleted one moves down with it; its stock is applied.
  Document d2 = threeSheets();
  d2->sheetStock = {SheetStock{}, SheetStock{}, s2};
  setActiveSheet(*d2, 2);
  deleteSheet(*d2, 1);
  EXPECT_EQ(d2->activeSheet, 1);
  EXPECT_EQ(d2->job.thickness, 22);
  // Notes made only of white space are dropped; empty first notes get no blank line.
  Document d3 = threeSheets();
  d3->sheetNotes = {"", " \n", "x"};
  deleteSheet(*d3, 1);
  EXPECT_EQ(d3->sheetNotes, (std::vector<std::string>{"", "x"}));
  // After the first deletion "x" has moved to index 1, so the same call now merges it into the
  // empty notes of sheet 0.
  deleteSheet(*d3, 1);
  EXPECT_EQ(d3->sheetNotes, (std::vector<std::string>{"x"}));

  Document d4 = threeSheets();
  deleteSheet(*d4, 0);
  deleteSheet(*d4, 3);
  deleteSheet(*d4, -1);
  EXPECT_EQ(d4->sheets.size(), 3u);
  EXPECT_FALSE(d4->modified);
}

TEST(Sheets, AddingSheetsAndNotes) {
  Document doc = makeDocument();
  EXPECT_EQ(addSheet(*doc, "Lid"), 1);
  EXPECT_EQ(addSheet(*doc, ""), 2);
  EXPECT_EQ(doc->sheets[2], "Sheet 3");
  // Adding sheets does not grow the stock and notes lists, so both may be shorter than the list of
  // sheets.
  EXPECT_TRUE(doc->sheetStock.empty());
  EXPECT_TRUE(doc->sheetNotes.empty());

  EXPECT_FALSE(hasNotes(*doc));
  doc->modified = false;
  setNotes(*doc, 5, "nowhere");
  EXPECT_FALSE(doc->modified);
  // Notes for sheet 2 extend the list to three entries. Notes of white space are stored and mark
  // the document modified, but do not count for hasNotes.
  setNotes(*doc, 2, " \n\t ");
  EXPECT_EQ(doc->sheetNotes.size(), 3u);
  EXPECT_FALSE(hasNotes(*doc));
  EXPECT_TRUE(doc->modified);
  // Negative indexes address the notes of the project: written at -1, they are read back at -3.
  setNotes(*doc, -1, "project");
  EXPECT_TRUE(hasNotes(*doc));
  EXPECT_EQ(sheetNotesAt(*doc, -3), "project");
  EXPECT_EQ(sheetNotesAt(*doc, 9), "");
}

TEST(Sheets, MoveSheetContents) {
  Document doc = threeSheets();
  DocObject here = addPathObject(*doc, rectPath(0, 0, 1, 1), "here");
  doc->activeSheet = 1;
  DocObject there = addPathObject(*doc, rectPath(0, 0, 1, 1), "there");
  Toolpath tp = newToolpath("tp", "Profile", nullptr);
  arcMove(*tp, 10, 0, -1, 5, 0, true, 0);
  feedMove(*tp, 1, 2, 3, 0);
  tp->clearedRegion = {{{0, 0}, {1, 0}, {1, 1}}};
  Toolpath other = newToolpath("o", "Profile", nullptr);
  other->sheet = 1;
  feedMove(*other, 1, 1, 1, 0);
  doc->toolpaths = {tp, other};
  doc->modified = false;
  // The arc's end and centre shift together, from 10 and 5 to 15 and 10, or its radius would
  // change. Objects and toolpaths on sheet 1 stay put.
  moveSheetContents(*doc, 0, 5, 0);
  EXPECT_EQ(here->path.verts[0].p.x, 5);
  EXPECT_EQ(there->path.verts[0].p.x, 0);
  EXPECT_EQ(tp->moves[0].x, 15);
  EXPECT_EQ(tp->moves[0].cx, 10);
  EXPECT_EQ(tp->moves[0].z, -1);
  EXPECT_EQ(tp->moves[1].x, 6);
  EXPECT_EQ(tp->moves[1].cx, 0);  // straight moves carry no centre
  EXPECT_EQ(tp->clearedRegion[0][1].x, 6);
  EXPECT_EQ(other->moves[0].x, 1);
  EXPECT_FALSE(doc->modified);
  // 5 + 1e-13 is a different double from 5, so the exact comparison shows that so small a shift is
  // skipped.
  moveSheetContents(*doc, 0, 1e-13, 0);
  EXPECT_EQ(here->path.verts[0].p.x, 5);
}

}  // namespace
}  // namespace mirsel
