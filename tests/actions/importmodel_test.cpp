// Importing a 3D model in one go (opened or dropped): the request the worker gets, the components
// made of its result on one or both sides, the commit with its undo step, and the key that tells a
// preview whether it still fits the settings.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actions/modelundo.h"
#include "document/mirselfile.h"
#include "import_support.h"
#include "relief/reliefjson.h"

namespace mirsel {
namespace {

class ModelImport : public ImportTest {
 protected:
  // The top-level components of a model that came from an import.
  static std::vector<ComponentPtr> imported(const ReliefPtr& model) {
    // A null model gives an empty list, so a side without a model can be checked like an empty
    // one.
    std::vector<ComponentPtr> out;
    if (model)
      for (const ComponentPtr& c : model->components)
        if (c->kind == "mesh") out.push_back(c);
    return out;
  }
  static double param(const ComponentPtr& c, const char* key) { return (*c->params)[key].get<double>(); }
};

// The rows share one model and are not cleared in between, so imported parts pile up and each row
// looks at the last one.
TEST_F(ModelImport, ADropCentresTheModelOnThePointAndTheMenuOnTheStock) {
  std::vector<BoxModel> models = {{"box.stl", {{{0, 0, 0}, {40, 20, 10}}}}};
  writeModels(models);
  struct Case {
    const char* name;
    bool atPoint;
    double x, y;
    Vec2 centre;
  };
  // The second row's 40 by 20 footprint spans x from -10 to 30, so a drop may overhang the stock
  // without being pushed back. The menu row passes the first row's point too, with atPoint false,
  // and must ignore it for half of 300 by 200.
  const std::vector<Case> table = {
      {"dropped", true, 71.5, 42.25, {71.5, 42.25}},
      {"dropped near the edge", true, 10, 190, {10, 190}},
      {"from the menu", false, 71.5, 42.25, {150, 100}},
  };
  // The box is itself 40 wide, so it keeps its size, and the half extents of 20 and 10 used below
  // hold only for this width.
  st().importWidth = 40;
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(importModelFile(app, models[0].file, c.x, c.y, c.atPoint));
    // A true return only means the request was accepted; the part appears once a later frame
    // collects the worker's result.
    EXPECT_TRUE(actionsOf(app).modelImporting);
    framesUntilCollected();
    const std::vector<ComponentPtr> parts = imported(top());
    ASSERT_FALSE(parts.empty());
    const ComponentPtr& part = parts.back();
    // The stored x and y are the footprint's low corner, so half the footprint is added to reach
    // the centre: a drop at 71.5, 42.25 is stored as 51.5, 32.25.
    EXPECT_NEAR(param(part, "x") + 20, c.centre.x, 1e-9);
    EXPECT_NEAR(param(part, "y") + 10, c.centre.y, 1e-9);
    EXPECT_EQ((*part->params)["up"], "Top");
    EXPECT_EQ(app.status.message, "Imported box.stl (12 triangles)");
    EXPECT_EQ(actionsOf(app).selectedComponentIds, std::vector<int32_t>{part->id});
    EXPECT_EQ(actionsOf(app).activeComponentId, part->id);
    EXPECT_TRUE(app.document->modified);
    // Its grid lies over the footprint, to a cell.
    updateRelief(*top());
    // The field's grid is made of whole cells, so its centre may be off by up to a cell, while the
    // parameters above keep the exact place.
    const Bounds r = fieldRect(*top(), *part);
    EXPECT_NEAR((r.minX + r.maxX) / 2, c.centre.x, top()->cell);
    EXPECT_NEAR((r.minY + r.maxY) / 2, c.centre.y, top()->cell);
  }
}

TEST_F(ModelImport, BothSidesGiveTwinPartsAndOneUndoStepRemovesThem) {
  std::vector<BoxModel> models = {{"tall.stl", {{{0, 0, 0}, {30, 30, 10}}}}};
  writeModels(models);
  struct Case {
    const char* name;
    bool thisSideOnly;
    double slice;
    bool other;
  };
  const std::vector<Case> table = {
      {"both sides, sliced at 30 %", false, 30, true},
      {"this side only", true, 30, false},
      {"both sides, sliced at 0 %: nothing lies under the slice", false, 0, false},
  };
  const std::string ending = ", the part under the slice plane on the other side";
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    // This replaces the whole import state, so the row's width, side and slice settings must be
    // set after it. It also empties the model history, which lets the count of one undo step below
    // hold in each row.
    startAgain();
    ActionsState& a = actionsOf(app);
    setStock(300, 200, 18, true);
    st().importWidth = 30;
    st().importThisSideOnly = c.thisSideOnly;
    st().importSlice = c.slice;
    // Read before the import: twins share this number and move the counter on by one, while a lone
    // part gets 0 and leaves the counter alone.
    const int32_t part = app.document->nextPart;
    ASSERT_TRUE(importModelFile(app, models[0].file, 100, 100, true));
    framesUntilCollected();
    const std::vector<ComponentPtr> up = imported(top()), down = imported(bottom());
    ASSERT_EQ(up.size(), 1u);
    ASSERT_EQ(down.size(), c.other ? 1u : 0u);
    const std::string& status = app.status.message;
    // The length is compared first because the unsigned subtraction would wrap around for a status
    // shorter than the ending.
    EXPECT_EQ(status.size() >= ending.size() && status.compare(status.size() - ending.size(), ending.size(), ending) == 0,
              c.other)
        << status;
    EXPECT_EQ((*up[0]->params)["slice"].get<double>(), c.slice);
    EXPECT_FALSE(up[0]->params->contains("otherSide"));
    // The slice is a percentage of the model's height: 30 of 10 gives s = 3, so the upper part is
    // 7 high and the lower one 3.
    const double h = 10, s = c.slice / 100 * h;
    if (c.other) {
      EXPECT_EQ(up[0]->part, part);
      EXPECT_EQ(down[0]->part, part);
      EXPECT_EQ(app.document->nextPart, part + 1);
      EXPECT_EQ((*down[0]->params)["otherSide"], true);
      // Both parts (T - h) / 2 below their planes.
      EXPECT_NEAR(up[0]->topGap, (18 - h) / 2, 1e-9);
      EXPECT_NEAR(down[0]->topGap, (18 - h) / 2, 1e-9);
      // The other side's part is what lies under the slice plane.
      EXPECT_NEAR(maxComponentHeight(down[0].get()), s, 0.05);
    } else {
      EXPECT_EQ(up[0]->part, 0);
      EXPECT_EQ(app.document->nextPart, part);
    }
    // This holds for a lone part as well: importing to this side only still cuts at the slice and
    // leaves 7, while a slice of 0 keeps the full 10.
    EXPECT_NEAR(maxComponentHeight(up[0].get()), h - s, 0.05);
    ASSERT_EQ(a.modelUndo.size(), 1u);
    EXPECT_EQ(a.modelUndo.back().name, "Import model");
    undoCommand(app);
    EXPECT_TRUE(imported(top()).empty());
    EXPECT_TRUE(imported(bottom()).empty());
  }
}

TEST_F(ModelImport, AClipIsNamedByItsOwnName) {
  ReliefPtr relief = newRelief(100, 100, 0, 0, 200);
  ComponentPtr c = newComponent(*relief, "dome", "shape");
  c->field = newHeightGrid(8, 6, 0, 0, relief->cell, 2.5f);
  // The name is a pointer so that null leaves the key out altogether, which is a different case
  // from a blank name or one that is not a string.
  auto writeClip = [&](const std::string& file, const Json* name) {
    Json clip = Json::object();
    clip["format"] = "mirselclip";
    clip["kind"] = "component";
    if (name) clip["name"] = *name;
    clip["component"] = componentToJson(*c, nullptr);
    saveMirselFile(scratch.str(file), "clip", clip, "", {}, {}, {});
    return scratch.str(file);
  };
  const Json spaced = "  Rose window \t", blank = "   ", number = 7;
  ASSERT_TRUE(testsupport::writeFile(scratch.str("Damaged.mirselclip"), "not a clip"));
  struct Case {
    std::string path, name;
  };
  // A clip's name is trimmed and used if it is a string with something left in it; otherwise, and
  // for a damaged or absent clip, the file name without its extension serves. The extension
  // matches in capitals too. Other model files keep their extension, and the last two paths are
  // never written by the test.
  const std::vector<Case> table = {
      {writeClip("Spaced.mirselclip", &spaced), "Rose window"},
      {writeClip("Nameless.mirselclip", nullptr), "Nameless"},
      {writeClip("Blank.mirselclip", &blank), "Blank"},
      {writeClip("Numbered.mirselclip", &number), "Numbered"},
      {writeClip("Capital.MIRSELCLIP", &spaced), "Rose window"},
      {scratch.str("Damaged.mirselclip"), "Damaged"},
      {scratch.str("missing.mirselclip"), "missing"},
      {"/models/Vase.STL", "Vase.STL"},
      {"bust.obj", "bust.obj"},
  };
  for (const Case& t : table) EXPECT_EQ(modelDisplayName(t.path), t.name) << t.path;
}

TEST_F(ModelImport, ABusyWorkerRefusesTheImport) {
  std::vector<BoxModel> models = {{"busy.stl", {{{0, 0, 0}, {16, 12, 4}}}}};
  writeModels(models);
  struct Case {
    const char* name;
    // A pointer to member lets each row raise a different flag of the same state through one loop.
    bool ActionsState::*flag;
  };
  const std::vector<Case> table = {
      {"calculating", &ActionsState::calculating},
      {"opening a project", &ActionsState::projectLoading},
      {"another model import", &ActionsState::modelImporting},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    ActionsState& a = actionsOf(app);
    a.*c.flag = true;
    // Cleared first, so the message checked next can only come from this call.
    setStatus(app, "");
    EXPECT_FALSE(importModelFile(app, models[0].file, 0, 0, false));
    EXPECT_EQ(app.status.message, "Busy; please wait");
    // The preview's request is retried silently.
    setStatus(app, "");
    EXPECT_FALSE(requestImportModel(app, models[0].file, true, 0, 0, false));
    EXPECT_EQ(app.status.message, "");
    EXPECT_FALSE(calcWorkerState().modelRequested);
    a.*c.flag = false;
    // Checked after the row's flag is lowered, because the last row raises modelImporting itself;
    // in the others it shows that a refused request did not leave it set.
    EXPECT_FALSE(a.modelImporting);
  }
}

TEST_F(ModelImport, AFailedImportChangesNothing) {
  // A file that does not exist is still accepted here; the failure arrives with the collected
  // result.
  ASSERT_TRUE(importModelFile(app, scratch.str("nowhere.stl"), 0, 0, false));
  framesUntilCollected();
  EXPECT_EQ(app.status.message, "Mesh import failed: nowhere.stl: No such file or directory");
  EXPECT_TRUE(imported(top()).empty());
  EXPECT_TRUE(actionsOf(app).modelUndo.empty());
  EXPECT_FALSE(app.document->modified);
}

TEST_F(ModelImport, TheKeyNamesEveryInputOfThePlacement) {
  setStock(300, 200, 18, true);
  // The row that switches to sheet 1 needs a second sheet to exist.
  addSheet(*app.document, "Second");
  const std::string path = "/models/a.stl";
  struct Case {
    const char* name;
    std::function<void()> change;
    bool changesKey;
  };
  // The changes are stored as functions and run only after the loop has reset the state and taken
  // the row's first key. Rows marked false must keep the key, so that changing them does not ask
  // for a new import.
  const std::vector<Case> table = {
      {"nothing", [] {}, false},
      {"the stock size", [&] { setStock(320, 200, 18, true); }, true},
      {"the stock thickness", [&] { setStock(300, 200, 12, true); }, false},
      {"the stock origin", [&] {
         Job job = app.document->job;
         job.origin = Origin::center;
         setJob(*app.document, job);
       }, true},
      {"the active sheet", [&] { setActiveSheet(*app.document, 1); }, true},
      {"the side", [&] { app.document->activeSide = 1; }, true},
      {"the flip axis", [&] { setStock(300, 200, 18, true, true); }, true},
      {"single-sided", [&] { setStock(300, 200, 18, false); }, true},
      {"this side only", [&] { st().importThisSideOnly = true; }, true},
      {"the up axis", [&] { st().importUp = UpAxis::front; }, true},
      {"the turns", [&] { st().importTurns = 1; }, true},
      {"the slice", [&] { st().importSlice = 12.5; }, true},
      {"the width", [&] { st().importWidth = 80; }, true},
      {"the plane placed by hand", [&] { st().importPlaceByHand = true; }, false},
      {"the plane depth", [&] { st().importPlaneDepth = 4; }, false},
      {"a place dragged for another file", [&] {
         // A dragged place counts only while placedPath equals the path being keyed, so this one
         // is ignored.
         st().placed = true;
         st().placedPath = "/models/b.stl";
         st().placedPos = {3, 4};
       }, false},
      {"a place dragged for this file", [&] {
         st().placed = true;
         st().placedPath = path;
         st().placedPos = {3, 4};
       }, true},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    // The changes are not undone by their rows, so each row resets what they touched. setStock
    // copies the current job and leaves its origin as it is, hence the first key is taken anew in
    // each row.
    setStock(300, 200, 18, true);
    setActiveSheet(*app.document, 0);
    app.document->activeSide = 0;
    st() = ModelImportState();
    const std::string before = modelImportKey(app, path);
    EXPECT_EQ(modelImportKey(app, path), before);  // equal inputs, equal keys
    c.change();
    EXPECT_EQ(modelImportKey(app, path) != before, c.changesKey) << before << "\n" << modelImportKey(app, path);
  }
  // The path is part of the key by itself, with all settings equal.
  EXPECT_NE(modelImportKey(app, "/models/b.stl"), modelImportKey(app, path));
}

}  // namespace
}  // namespace mirsel
