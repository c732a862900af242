// The level of an imported model on its sheet's plane, and the two sides of a double-sided job kept
// on one piece of stock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actions/modelimport.h"
#include "import_support.h"

namespace mirsel {
namespace {

class ModelPlanes : public ImportTest {
 protected:
  // A raised block standing `gap` below its sheet's plane (sheet: 0 follows the model's sheet).
  static ComponentPtr addBlock(Relief& model, float height, double gap, int32_t sheet = 0, CombineMode mode = CombineMode::add) {
    ComponentPtr c = newComponent(model, "Block", "shape");
    c->field = newHeightGrid(6, 4, 0, 0, model.cell, height);
    c->cellX = 3;
    c->cellY = 3;
    c->topGap = gap;
    c->sheet = sheet;
    c->mode = mode;
    addComponent(model, c, true);
    updateRelief(model);
    return c;
  }
  static ModelImportInfo info(double h, double s) {
    ModelImportInfo i;
    i.height = h;
    i.sliceDepth = s;
    return i;
  }
};

TEST_F(ModelPlanes, AModelOnAnEmptySheetSetsTheLevel) {
  struct Case {
    const char* name;
    bool doubleSided, thisSideOnly, byHand;
    double depth, h, s;
    double level, otherLevel, defaultLevel;
  };
  // Stock 18 mm thick.
  const std::vector<Case> table = {
      {"single-sided, sliced at 0 %", false, false, false, 0, 10, 0, 0, 8, 10},
      {"single-sided, sliced at 30 %", false, false, false, 0, 10, 3, 0, 8, 7},
      {"both sides: the model in the middle of the stock", true, false, false, 0, 10, 3, 4, 4, 11},
      {"both sides, a model thicker than the stock", true, false, false, 0, 24, 12, -3, -3, 9},
      {"double-sided, this side only", true, true, false, 0, 10, 3, 0, 8, 7},
      {"the plane placed by hand", false, false, true, 12, 10, 3, 5, 3, 7},
      {"the plane placed by hand, both sides", true, false, true, 12, 10, 3, 5, 3, 11},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    setStock(300, 200, 18, c.doubleSided);
    st().importThisSideOnly = c.thisSideOnly;
    st().importPlaceByHand = c.byHand;
    st().importPlaneDepth = c.depth;
    EXPECT_TRUE(sheetHasNoModel(app));
    const auto levels = importLevels(app, info(c.h, c.s));
    EXPECT_NEAR(levels[0], c.level, 1e-12);
    EXPECT_NEAR(levels[1], c.otherLevel, 1e-12);
    EXPECT_NEAR(defaultImportLevel(app, info(c.h, c.s)), c.defaultLevel, 1e-12);
  }
}

TEST_F(ModelPlanes, ALaterModelStandsOnThePlaneOfTheSheet) {
  struct Case {
    const char* name;
    bool doubleSided;
    int32_t side;      // where the block stands
    int32_t sheet;     // the block's own sheet (0 the model's)
    CombineMode mode;
    bool legacy, preview;
    double level;      // the level any model gets
  };
  // The block: 6 high, 2 below the plane: the plane is at 8. The model asked for: 10 high, sliced at 3,
  // typed plane depth 12, which counts only on an empty sheet.
  const std::vector<Case> table = {
      {"a block on the sheet", false, 0, 0, CombineMode::add, false, false, 8},
      {"a Merge Low block", false, 0, 0, CombineMode::mergeLow, false, false, 8},
      {"a block on another sheet", false, 0, 2, CombineMode::add, false, false, 12},
      {"a Subtract block", false, 0, 0, CombineMode::subtract, false, false, 12},
      {"a block of an older project", false, 0, 0, CombineMode::add, true, false, 12},
      {"the import preview", false, 0, 0, CombineMode::add, false, true, 12},
      // The other side's plane at 8 leaves 18 - 8 on this side.
      {"a block on the other side", true, 1, 0, CombineMode::add, false, false, 10},
      {"a block on the unused side of a single-sided job", false, 1, 0, CombineMode::add, false, false, 12},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    ActionsState& a = actionsOf(app);
    a.activeRelief.reset();
    a.sideReliefs = {};
    setStock(300, 200, 18, true);
    addSheet(*app.document, "Second");
    ReliefPtr model = reliefOfSide(app, c.side);
    setStock(300, 200, 18, c.doubleSided);
    ComponentPtr block = addBlock(*model, 6, 2, c.sheet, c.mode);
    model->legacyZ = c.legacy;
    st().preview = ImportPreview();
    if (c.preview) st().preview.components[0] = block;
    st().importPlaceByHand = true;
    st().importPlaneDepth = 12;
    syncSidePlanes(app);
    for (double h : {10.0, 3.0, 40.0}) {
      EXPECT_NEAR(importBaseLevel(app, info(h, 3)), c.level, 1e-9) << h;
      EXPECT_NEAR(importLevels(app, info(h, 3))[0], c.level - (h - 3), 1e-9) << h;
    }
    st().preview = ImportPreview();
  }
}

TEST_F(ModelPlanes, TheOtherSidesPlaneFollowsTheCurrentSide) {
  setStock(300, 200, 18, true);
  DocumentData& doc = *app.document;
  addSheet(doc, "Thin");
  SheetStock thin;
  thin.thickness = 12;
  setSheetStock(doc, 1, thin);
  ReliefPtr up = top(), down = reliefOfSide(app, 1);
  addBlock(*up, 6, 2);     // plane 8 on sheet 0
  addBlock(*down, 4, 3);   // plane 7 on sheet 0: off by 3
  addBlock(*up, 5, 1, 2);  // plane 6 on the thin sheet, nothing under it
  actionsOf(app).modelChanged = false;

  syncSidePlanes(app);
  EXPECT_NEAR(planeHeight(*down, 0), 10, 1e-9);  // the current side wins: 18 - 8
  EXPECT_NEAR(pairedPlaneHeight(*down, 0), 10, 1e-9);
  EXPECT_NEAR(pairedPlaneHeight(*down, 1), 6, 1e-9);  // 12 - 6, recorded only
  EXPECT_TRUE(std::isnan(pairedPlaneHeight(*up, 1)));
  EXPECT_TRUE(actionsOf(app).modelChanged);

  // Raising this side's plane moves the other side's in the next frame.
  setPlane(*up, 0, 11);
  syncSidePlanes(app);
  EXPECT_NEAR(planeHeight(*down, 0), 7, 1e-9);
  syncSidePlanes(app);
  EXPECT_NEAR(pairedPlaneHeight(*up, 0), 11, 1e-9);
  EXPECT_NEAR(pairedPlaneHeight(*down, 0), 7, 1e-9);

  // Both models follow the active sheet.
  setActiveSheet(doc, 1);
  syncSidePlanes(app);
  EXPECT_EQ(up->activeSheet, 1);
  EXPECT_EQ(down->activeSheet, 1);

  // A single-sided job keeps no opposite levels.
  Job job = doc.job;
  job.doubleSided = false;
  setJob(doc, job);
  syncSidePlanes(app);
  EXPECT_TRUE(up->pairedPlanes.empty());
  EXPECT_TRUE(down->pairedPlanes.empty());
}

TEST_F(ModelPlanes, TheCurrentPlaneOfAnOlderProjectIsUnknown) {
  addBlock(*top(), 6, 2);
  EXPECT_NEAR(currentPlaneHeight(app), 8, 1e-9);
  top()->legacyZ = true;
  EXPECT_TRUE(std::isnan(currentPlaneHeight(app)));
  actionsOf(app).activeRelief.reset();
  EXPECT_TRUE(std::isnan(currentPlaneHeight(app)));
}

}  // namespace
}  // namespace mirsel
