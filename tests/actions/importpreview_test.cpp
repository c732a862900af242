// The live preview of the Import 3D Model form, driven frame by frame as the program's frame drives
// it: requests when the settings change, a dragged preview that keeps its place, the plane settings
// that move the planes, the commit by Import or by picking something else, and a preview that never
// reaches the undo history, the modified mark or a saved file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/autosave.h"
#include "actions/modelundo.h"
#include "actions/opforms.h"
#include "actions/projectfile.h"
#include "import_support.h"
#include "state/viewhelpers.h"

namespace mirsel {
namespace {

class ImportPreviewTest : public ImportTest {
 protected:
  ImportPreviewTest() {
    models = {{"slab.stl", {{{0, 0, 0}, {40, 20, 10}}}}, {"lopsided.stl", {{{0, 0, 0}, {30, 10, 4}}, {{0, 0, 4}, {6, 6, 9}}}}};
    writeModels(models);
  }

  // Opens the form on the file and runs frames until its preview is shown.
  void openForm(const std::string& path) {
    app.formKind = FormKind::importMesh;
    st().importPath = path;
    st().importWidth = 40;
    frame();
    framesUntilCollected();
  }
  ComponentPtr previewPart(int32_t side = 0) { return st().preview.components[size_t(side)]; }
  static bool holds(const ReliefPtr& model, const ComponentPtr& c) {
    if (!model || !c) return false;
    for (const ComponentPtr& x : model->components)
      if (x == c) return true;
    return false;
  }
  // Nothing of the preview reached the project's history or its modified mark.
  void expectNothingRecorded() {
    EXPECT_TRUE(actionsOf(app).modelUndo.empty());
    EXPECT_TRUE(app.document->undoStack.empty());
    EXPECT_FALSE(app.document->modified);
  }
  static size_t componentsInJson(const Json& project, const char* key) {
    return project.contains(key) ? project[key]["components"].size() : 0;
  }

  std::vector<BoxModel> models;
};

TEST_F(ImportPreviewTest, ATurnSendsOneRequestAndADragNone) {
  openForm(models[0].file);
  ASSERT_TRUE(previewPart());
  EXPECT_EQ(requests, 1);
  EXPECT_TRUE(holds(top(), previewPart()));
  EXPECT_EQ(actionsOf(app).selectedComponentIds, std::vector<int32_t>{previewPart()->id});
  EXPECT_TRUE(importPreviewIsCurrent(app));
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(requests, 1);
  expectNothingRecorded();

  st().importTurns = 1;
  frame();
  EXPECT_EQ(requests, 2);
  EXPECT_FALSE(importPreviewIsCurrent(app));  // the old preview stays until the new one comes
  EXPECT_TRUE(holds(top(), previewPart()));
  framesUntilCollected();
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(requests, 2);
  // Turned a quarter and scaled to the same width: 40 wide and 80 deep.
  EXPECT_NEAR(actionsOf(app).importInfo.footprint.x, 40, 1e-9);
  EXPECT_NEAR(actionsOf(app).importInfo.footprint.y, 80, 1e-9);

  // The user drags the preview by 12 cells to the right and 4 down.
  const double cell = top()->cell;
  const Vec2 before = st().preview.centre;
  shiftComponent(*previewPart(), 12, -4);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(requests, 2);
  EXPECT_TRUE(st().placed);
  EXPECT_NEAR(st().placedPos.x, before.x + 12 * cell, 1e-9);
  EXPECT_NEAR(st().placedPos.y, before.y - 4 * cell, 1e-9);
  EXPECT_TRUE(importPreviewIsCurrent(app));

  // The next turn imports it again where it was dragged.
  st().importTurns = 2;
  frame();
  EXPECT_EQ(requests, 3);
  framesUntilCollected();
  EXPECT_NEAR(st().preview.centre.x, before.x + 12 * cell, 1e-9);
  EXPECT_NEAR(st().preview.centre.y, before.y - 4 * cell, 1e-9);
  EXPECT_NEAR(actionsOf(app).importInfo.footprint.y, 20, 1e-9);
  expectNothingRecorded();
}

// Scaling the preview with a side handle carries the form's width along, so the form tells the
// width the model has, nothing is imported again, and the next change of the settings imports it at
// that width. Drags that do not scale across, and previews that are not the form's own, leave it.
TEST_F(ImportPreviewTest, AHandleScaleCarriesTheFormsWidthAlong) {
  struct Case {
    const char* name;
    double formWidth;  // what the form held before the drag
    int32_t handle;
    double sx;
    bool stale;  // the settings changed since the preview was made
    double width;  // the form's width afterwards
  };
  const Case cases[] = {
      {"side handle", 40, 4, 1.5, false, 60},
      {"corner handle, narrower", 40, 0, 0.5, false, 20},
      {"form left at its automatic width", 0, 3, 2, false, 80},
      {"height handle", 40, 8, 1.5, false, 40},
      {"rotation", 40, 10, 1.5, false, 40},
      {"no change across", 40, 1, 1, false, 40},
      {"stale preview", 40, 4, 1.5, true, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openForm(models[0].file);
    ASSERT_TRUE(previewPart());
    const int before = requests;
    EXPECT_NEAR(st().preview.width, 40, 1e-9);  // the width the preview was made at
    st().importWidth = c.formWidth;
    if (c.formWidth <= 0) {
      // The key names the form's width: the preview, its result and its request are named anew.
      const std::string key = modelImportKey(app, st().importPath);
      st().preview.key = actionsOf(app).importInfo.key = st().lastRequestedKey = key;
    }
    if (c.stale) st().importTurns = 1;
    syncImportWidth(app, c.handle, c.sx);
    EXPECT_NEAR(st().importWidth, c.width, 1e-9);
    if (c.width != 40) {
      EXPECT_NEAR(st().preview.width, c.width, 1e-9);
    }
    if (c.stale) {
      EXPECT_FALSE(importPreviewIsCurrent(app));
    } else {
      EXPECT_TRUE(importPreviewIsCurrent(app));
      for (int i = 0; i < 3; ++i) frame();
      EXPECT_EQ(requests, before);  // the scaled preview is not imported again
    }
    expectNothingRecorded();
    // Each case starts from a closed form.
    app.formKind = FormKind::none;
    frame();
    st().importTurns = 0;
  }
  // Without the form open nothing follows.
  openForm(models[0].file);
  app.formKind = FormKind::none;
  syncImportWidth(app, 4, 1.5);
  EXPECT_NEAR(st().importWidth, 40, 1e-9);
}

TEST_F(ImportPreviewTest, ThePlaneDepthMovesThePlanesOfAnEmptySheetOnly) {
  struct Case {
    const char* name;
    bool doubleSided, emptySheet;
  };
  const std::vector<Case> table = {
      {"empty sheet", false, true},
      {"empty sheet, both sides", true, true},
      {"a model already on the sheet", false, false},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    startAgain();
    setStock(300, 200, 18, c.doubleSided);
    if (!c.emptySheet) {
      ComponentPtr block = newComponent(*top(), "Block", "shape");
      block->field = newHeightGrid(4, 4, 0, 0, top()->cell, 3);
      block->topGap = 2;  // the plane at 5
      addComponent(*top(), block, true);
    }
    st().importPlaceByHand = true;
    st().importPlaneDepth = 12;
    st().importSlice = 30;
    openForm(models[0].file);
    ASSERT_TRUE(previewPart());
    EXPECT_EQ(st().preview.firstOnSheet, c.emptySheet);
    frame();
    const double start = c.emptySheet ? 12 : 5;
    EXPECT_NEAR(currentPlaneHeight(app), start, 1e-4);

    st().importPlaneDepth = 15;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(requests, 1);
    EXPECT_NEAR(currentPlaneHeight(app), c.emptySheet ? 15 : 5, 1e-4);
    if (c.doubleSided) {
      // The other side's plane follows: 18 - 15.
      const ReliefPtr other = bottom();
      updateRelief(*other);
      EXPECT_NEAR(planeHeight(*other, 0), 3, 1e-4);
      EXPECT_TRUE(holds(other, previewPart(1)));
    }
    expectNothingRecorded();
    st().preview = ImportPreview();
    requests = 0;
  }
}

TEST_F(ImportPreviewTest, ClosingTheFormOrSwitchingSidesLeavesNothing) {
  struct Case {
    const char* name;
    bool switchSide;
  };
  const std::vector<Case> table = {{"closing the form", false}, {"switching sides", true}};
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    startAgain();
    ActionsState& a = actionsOf(app);
    requests = 0;
    setStock(300, 200, 18, true);
    st().importSlice = 30;
    openForm(models[1].file);
    const ComponentPtr up = previewPart(0), down = previewPart(1);
    ASSERT_TRUE(up);
    ASSERT_TRUE(down);
    EXPECT_TRUE(holds(bottom(), down));
    if (c.switchSide) {
      a.sideReliefs[0] = a.activeRelief;
      a.activeRelief = reliefOfSide(app, 1);
      app.document->activeSide = 1;
    } else {
      closeForm(app);
    }
    frame();
    EXPECT_FALSE(holds(top(), up));
    EXPECT_FALSE(holds(bottom(), down));
    EXPECT_FALSE(holds(top(), down));
    EXPECT_FALSE(previewPart(0));
    expectNothingRecorded();
    if (c.switchSide) {
      // The form stays open: the other side gets its own preview.
      EXPECT_EQ(requests, 2);
      framesUntilCollected();
      EXPECT_TRUE(holds(bottom(), previewPart(1)));
      EXPECT_EQ(st().preview.side, 1);
      app.document->activeSide = 0;
      a.sideReliefs[1] = a.activeRelief;
      a.activeRelief = a.sideReliefs[0];
      closeForm(app);
      frame();
    } else {
      EXPECT_EQ(st().lastRequestedKey, "");
    }
    expectNothingRecorded();
  }
}

TEST_F(ImportPreviewTest, PickingAnotherComponentImportsTheModelAndKeepsThePick) {
  struct Case {
    const char* name;
    bool dragging;
  };
  const std::vector<Case> table = {{"a click", false}, {"while a drag is under way", true}};
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    startAgain();
    ActionsState& a = actionsOf(app);
    app.document->modified = false;
    setStock(300, 200, 18, false);
    ComponentPtr block = newComponent(*top(), "Block", "shape");
    block->field = newHeightGrid(4, 4, 0, 0, top()->cell, 3);
    addComponent(*top(), block, true);
    openForm(models[0].file);
    const ComponentPtr part = previewPart();
    ASSERT_TRUE(part);
    app.edit.dragMode = c.dragging ? 1 : 0;  // any drag of the views
    a.selectedComponentIds = {block->id};
    a.activeComponentId = block->id;
    frame();
    if (c.dragging) {
      EXPECT_EQ(app.formKind, FormKind::importMesh);
      EXPECT_TRUE(previewPart());
      expectNothingRecorded();
      app.edit.dragMode = 0;
      frame();
    }
    EXPECT_EQ(app.formKind, FormKind::none);
    EXPECT_FALSE(previewPart());
    EXPECT_TRUE(holds(top(), part));
    EXPECT_EQ(a.selectedComponentIds, std::vector<int32_t>{block->id});
    EXPECT_EQ(a.activeComponentId, block->id);
    ASSERT_EQ(a.modelUndo.size(), 1u);
    EXPECT_EQ(a.modelUndo[0].name, "Import model");
    EXPECT_TRUE(app.document->modified);
    EXPECT_EQ(app.status.message, "Imported slab.stl (12 triangles)");
    // The model stays after the form is gone.
    for (int i = 0; i < 2; ++i) frame();
    EXPECT_TRUE(holds(top(), part));
  }
}

TEST_F(ImportPreviewTest, ImportCommitsBothSidesInOneUndoStep) {
  setStock(300, 200, 18, true);
  st().importSlice = 30;
  openForm(models[1].file);
  const ComponentPtr up = previewPart(0), down = previewPart(1);
  ASSERT_TRUE(up && down);
  EXPECT_EQ(up->part, down->part);
  EXPECT_NE(up->part, 0);
  ASSERT_TRUE(confirmModelImport(app));
  EXPECT_FALSE(previewPart(0));
  EXPECT_TRUE(holds(top(), up));
  EXPECT_TRUE(holds(bottom(), down));
  EXPECT_EQ(app.status.message, "Imported lopsided.stl (24 triangles), the part under the slice plane on the other side");
  ASSERT_EQ(actionsOf(app).modelUndo.size(), 1u);
  undoCommand(app);
  EXPECT_FALSE(holds(top(), up));
  EXPECT_FALSE(holds(bottom(), down));
  // Nothing is current any more.
  EXPECT_FALSE(confirmModelImport(app));
}

TEST_F(ImportPreviewTest, AStaleResultIsDropped) {
  app.formKind = FormKind::importMesh;
  st().importPath = models[0].file;
  frame();
  EXPECT_EQ(requests, 1);
  // The settings change while the worker places the model.
  st().importWidth = 25;
  waitForFlag(calcWorkerState().modelDone);
  frame();
  EXPECT_FALSE(previewPart());
  EXPECT_EQ(requests, 2);
  framesUntilCollected();
  ASSERT_TRUE(previewPart());
  EXPECT_NEAR(st().preview.width, 25, 1e-12);
  EXPECT_TRUE(importPreviewIsCurrent(app));
}

TEST_F(ImportPreviewTest, ASavedProjectLeavesThePreviewOut) {
  setStock(300, 200, 18, true);
  ComponentPtr block = newComponent(*top(), "Block", "shape");
  block->field = newHeightGrid(4, 4, 0, 0, top()->cell, 3);
  addComponent(*top(), block, true);
  st().importSlice = 30;
  openForm(models[1].file);
  ASSERT_TRUE(previewPart(0) && previewPart(1));

  const Json json = projectToJson(app);
  EXPECT_EQ(componentsInJson(json, "relief"), 1u);
  EXPECT_EQ(componentsInJson(json, "reliefBottom"), 0u);
  const std::string path = scratch.str("saved.mirsel");
  ASSERT_TRUE(saveProject(app, path));
  app.document->modified = true;  // something else was edited meanwhile
  ASSERT_TRUE(autosave(app));
  for (const std::string& file : {path, autosavePath(app)}) {
    SCOPED_TRACE(file);
    const ProjectLoad load = readProjectFile(file);
    ASSERT_EQ(load.error, "");
    ASSERT_TRUE(load.topModel);
    ASSERT_EQ(load.topModel->components.size(), 1u);
    EXPECT_EQ(load.topModel->components[0]->name, "Block");
    EXPECT_TRUE(!load.bottomModel || load.bottomModel->components.empty());
  }
  // The preview is still shown.
  EXPECT_TRUE(holds(top(), previewPart(0)));
  EXPECT_TRUE(holds(bottom(), previewPart(1)));
}

}  // namespace
}  // namespace mirsel
