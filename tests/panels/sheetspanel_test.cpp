// The Sheets section in scripted frames: the row texts, adding and deleting sheets, the overrides
// stored as "the job's" when they equal it, material and look, the selection buttons, the number
// rows' refusals and clamps, toolpaths following a sheet's material top, and one Undo giving back
// every sheet number, toolpath and component of a deleted sheet or a datum change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actions/undosync.h"
#include "sidelists_fixture.h"
#include "state/viewhelpers.h"
#include "tools/material.h"

namespace mirsel {
namespace {

class SheetsPanelTest : public SideListsPanelTest {
 protected:
  SheetsPanelTest() {
    // As the dock draws the section: the Layers sections' buttons of the same names stay away.
    app.sectionFilter = "sheets";
    addSheet(*app.document, "");
    addSheet(*app.document, "");
  }
  // Picks the sheet's row by a click on its text.
  void pickSheet(const std::string& rowText) {
    frame();
    click(rowText);
  }
  SheetStock stockOf(int32_t sheet) const { return sheetStockAt(*app.document, sheet); }
};

TEST_F(SheetsPanelTest, RowTextsCountTopLevelVectorsAndToolpathsOfEachSheet) {
  struct Case {
    int32_t vectors, toolpaths;
    std::string text;
  };
  const std::vector<Case> cases = {{3, 0, "Sheet 2  (3 vectors)"},
                                   {1, 1, "Sheet 2  (1 vector, 1 toolpath)"},
                                   {2, 3, "Sheet 2  (2 vectors, 3 toolpaths)"},
                                   {0, 2, "Sheet 2  (0 vectors, 2 toolpaths)"},
                                   {0, 0, "Sheet 2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    app.document->objects.clear();
    app.document->toolpaths.clear();
    for (int32_t i = 0; i < c.vectors; ++i) vectorOn(1, 1, 10 + i * 50);
    for (int32_t i = 0; i < c.toolpaths; ++i) toolpathOn(1);
    vectorOn(0, 1);  // another sheet's
    frame();
    EXPECT_TRUE(shown.count(c.text));
    EXPECT_TRUE(shown.count("Sheet 1  (1 vector)"));
    EXPECT_TRUE(shown.count("Sheet 3"));
  }
}

TEST_F(SheetsPanelTest, AddSheetSwitchesToItWithNoUndoStep) {
  vectorOn(0, 1, 100, true);
  frame();
  click("Add sheet");
  const DocumentData& doc = *app.document;
  ASSERT_EQ(doc.sheets.size(), 4u);
  EXPECT_EQ(doc.sheets[3], "Sheet 4");
  EXPECT_EQ(doc.activeSheet, 3);
  EXPECT_EQ(panel().sheetsPanelSheet, 3);
  EXPECT_TRUE(doc.undoStack.empty());
  EXPECT_FALSE(anySelected(doc));  // switching clears the selection
}

TEST_F(SheetsPanelTest, DeleteSheetIsRefusedForTheFirstSheetAndTakesOneStepForOthers) {
  frame();
  EXPECT_EQ(panel().sheetsPanelSheet, 0);
  click("Delete sheet");
  EXPECT_EQ(app.document->sheets.size(), 3u);
  EXPECT_TRUE(app.document->undoStack.empty());
  pickSheet("Sheet 2");
  EXPECT_EQ(panel().sheetsPanelSheet, 1);
  EXPECT_EQ(app.document->activeSheet, 0);  // a click picks the sheet without switching to it
  click("Delete sheet");
  EXPECT_EQ(app.document->sheets, (std::vector<std::string>{"Sheet 1", "Sheet 3"}));
  EXPECT_EQ(undoTopName(*app.document), "Delete sheet");
  EXPECT_EQ(panel().sheetsPanelSheet, 0);
  // A picked sheet that an Undo or another command removed falls back to the current one.
  panel().sheetsPanelSheet = 7;
  frame();
  EXPECT_EQ(panel().sheetsPanelSheet, 0);
}

TEST_F(SheetsPanelTest, DoubleClickOrTheRadioButtonMakesASheetCurrent) {
  frame();
  const Rect row = rectOf("Sheet 3");
  frame({uitest::moveTo(row.x + 40, row.y + 5)});
  frame({uitest::pressAt(row.x + 40, row.y + 5)});
  frame({uitest::releaseAt(row.x + 40, row.y + 5)});
  frame({uitest::pressAt(row.x + 40, row.y + 5)});
  frame({uitest::releaseAt(row.x + 40, row.y + 5)});
  EXPECT_EQ(app.document->activeSheet, 2);
  // The radio button left of the row.
  const Rect first = rectOf("Sheet 1");
  clickAt(first.x - spacing(*ui) - 14, first.y + first.h / 2);
  EXPECT_EQ(app.document->activeSheet, 0);
}

TEST_F(SheetsPanelTest, TheJobsOwnThicknessIsStoredAsTheJobs) {
  pickSheet("Sheet 2");
  typeInto("Thickness", "25");
  EXPECT_EQ(stockOf(1).thickness, 25);
  EXPECT_EQ(undoTopName(*app.document), "Sheet thickness");
  typeInto("Thickness", "18");
  EXPECT_EQ(stockOf(1).thickness, 0);
  // A later change of the job's thickness reaches the sheet.
  setStockThickness(*app.document, 30);
  EXPECT_EQ(sheetThickness(*app.document, 1), 30);
}

TEST_F(SheetsPanelTest, WidthAloneStoresBothUnlessBothAreTheJobs) {
  pickSheet("Sheet 2");
  typeInto("Width", "500");
  EXPECT_EQ(stockOf(1).width, 500);
  EXPECT_EQ(stockOf(1).height, 400);
  EXPECT_EQ(undoTopName(*app.document), "Sheet size");
  app.document->defaultStock.height = 420;  // the height no longer follows the job
  EXPECT_EQ(sheetSize(*app.document, 1).y, 400);
  app.document->defaultStock.height = 400;
  typeInto("Width", "600");
  EXPECT_EQ(stockOf(1).width, 0);
  EXPECT_EQ(stockOf(1).height, 0);
}

TEST_F(SheetsPanelTest, NumberRowsRefuseBadTextAndClampToTheirRanges) {
  pickSheet("Sheet 2");
  struct Row {
    std::string label;
    std::function<double()> value;
    double low, high;
  };
  const std::vector<Row> rows = {{"Thickness", [&] { return sheetThickness(*app.document, 1); }, 0.1, 10000},
                                 {"Width", [&] { return sheetSize(*app.document, 1).x; }, 1, 100000},
                                 {"Height", [&] { return sheetSize(*app.document, 1).y; }, 1, 100000}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    expectNumberRowRefusesAndClamps(r.label, r.value, r.low, r.high);
  }
}

TEST_F(SheetsPanelTest, ANewMaterialClearsTheLookAndALookKeepsTheMaterial) {
  for (const std::string name : {"Oak", "MDF", "oak"}) {
    Material m = std::make_shared<MaterialData>();
    m->name = name;
    m->skin = name == "MDF" ? MaterialSkin::mdf : MaterialSkin::oak;
    app.materials.push_back(m);
  }
  pickSheet("Sheet 2");
  pickCombo("Looks like", int32_t(MaterialSkin::walnut));
  EXPECT_EQ(stockOf(1).skin, materialSkinName(MaterialSkin::walnut));
  EXPECT_EQ(undoTopName(*app.document), "Sheet look");
  pickCombo("Material", 2);
  EXPECT_EQ(stockOf(1).material, "MDF");
  EXPECT_EQ(stockOf(1).skin, "");
  EXPECT_EQ(sheetMaterialKind(app, 1), MaterialSkin::mdf);
  EXPECT_EQ(undoTopName(*app.document), "Sheet material");
  pickCombo("Looks like", int32_t(MaterialSkin::cherry));
  EXPECT_EQ(stockOf(1).material, "MDF");
  EXPECT_EQ(sheetMaterialKind(app, 1), MaterialSkin::cherry);
  // Back to the job's material.
  pickCombo("Material", 0);
  EXPECT_EQ(stockOf(1).material, "");
}

TEST_F(SheetsPanelTest, SelectionButtonsAreDisabledOnTheCurrentSheet) {
  const DocObject v = vectorOn(0, 1, 100, true);
  frame();
  click("Move selection here");
  click("Copy selection here");
  EXPECT_EQ(v->sheet, 0);
  EXPECT_EQ(app.document->objects.size(), 1u);
  EXPECT_TRUE(app.document->undoStack.empty());
  pickSheet("Sheet 3");
  click("Copy selection here");
  EXPECT_EQ(app.document->objects.size(), 2u);
  EXPECT_EQ(app.document->objects[1]->sheet, 2);
  click("Move selection here");
  EXPECT_EQ(v->sheet, 2);
  EXPECT_EQ(undoTopName(*app.document), "Move to sheet");
  // Nothing selected any more: both are disabled.
  click("Copy selection here");
  EXPECT_EQ(app.document->objects.size(), 2u);
}

TEST_F(SheetsPanelTest, ZZeroOnTheBedRaisesTheSheetsToolpathsByItsThickness) {
  const Toolpath here = toolpathOn(1), other = toolpathOn(0);
  const std::vector<double> hereZ = zsOf(here), otherZ = zsOf(other);
  pickSheet("Sheet 2  (0 vectors, 1 toolpath)");
  pickCombo("Z zero", 2);
  EXPECT_TRUE(stockOf(1).hasZZero);
  EXPECT_EQ(stockOf(1).zZero, ZZero::machineBed);
  EXPECT_EQ(undoTopName(*app.document), "Sheet Z zero");
  const auto shifted = [](std::vector<double> z, double dz) {
    for (double& v : z) v += dz;
    return z;
  };
  EXPECT_EQ(zsOf(app.document->toolpaths[0]), shifted(hereZ, 18));
  EXPECT_EQ(zsOf(app.document->toolpaths[1]), otherZ);
  // A thickness change afterwards moves them by the change.
  typeInto("Thickness", "20.5");
  EXPECT_EQ(zsOf(app.document->toolpaths[0]), shifted(shifted(hereZ, 18), 2.5));
  EXPECT_EQ(zsOf(app.document->toolpaths[1]), otherZ);
}

TEST_F(SheetsPanelTest, DeletingASheetIsOneUndoForSheetsToolpathsAndComponents) {
  for (int32_t s = 0; s < 3; ++s) {
    vectorOn(s, 1, 20 + s * 60);
    toolpathOn(s);
    blockOn(*top, s, 1, 10 + s * 10);
    blockOn(*bottom, s, 1, 15 + s * 10);
  }
  const Saved before = saved();
  pickSheet("Sheet 2  (1 vector, 1 toolpath)");
  click("Delete sheet");
  ASSERT_EQ(app.document->sheets.size(), 2u);
  // Sheet 2's contents went to the first sheet, sheet 3's came down one.
  EXPECT_EQ(app.document->toolpaths[1]->sheet, 0);
  EXPECT_EQ(app.document->toolpaths[2]->sheet, 1);
  EXPECT_EQ(allComponents(*top)[1]->sheet, 1);
  EXPECT_EQ(allComponents(*bottom)[2]->sheet, 2);
  expectRoundTrip(before, true);
}

TEST_F(SheetsPanelTest, ADatumChangeKeepsTheDesignInPlaceAndIsOneUndo) {
  vectorOn(0, 1);
  toolpathOn(0);
  blockOn(*top, 0, 1);
  blockOn(*bottom, 0, 1, 30);
  vectorOn(1, 1);
  const Saved before = saved();
  frame();
  pickCombo("XY datum", 5);  // Center
  EXPECT_EQ(stockOf(0).origin, Origin::center);
  EXPECT_TRUE(stockOf(0).hasOrigin);
  EXPECT_EQ(undoTopName(*app.document), "Sheet datum");
  EXPECT_EQ(objectBounds(*app.document->objects[0]).minX, 100 - 300);
  EXPECT_EQ(objectBounds(*app.document->objects[1]).minX, 100);  // another sheet's
  expectRoundTrip(before, true);
}

TEST_F(SheetsPanelTest, AThicknessChangeWithZZeroOnTheBedIsOneUndo) {
  SheetStock bed;
  bed.hasZZero = true;
  bed.zZero = ZZero::machineBed;
  setSheetStock(*app.document, 0, bed);
  toolpathOn(0);
  toolpathOn(1);
  blockOn(*top, 0, 1);
  const Saved before = saved();
  frame();
  typeInto("Thickness", "12.25");
  EXPECT_EQ(app.document->job.thickness, 12.25);
  expectRoundTrip(before, false);
}

}  // namespace
}  // namespace mirsel
