// Fit Model to Material's computations and its two commands on real models of both sides: the
// target plane and the complete parts' plan, the share for a plane, the compressed fields against
// numpy, the live preview recomputed only when its keys change and put back bit for bit, Apply as
// one step that Undo and Redo take back and forth, and a save made while the preview shows.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "actions/autosave.h"
#include "actions/modelplanes.h"
#include "actions/projectfile.h"
#include "base/floattext.h"
#include "document/document.h"
#include "fitmodel_fixture.h"
#include "reduce_support.h"
#include "support/testsupport.h"
#include "toolpaths/toolpath.h"

namespace mirsel {
namespace {

constexpr double kFitTestNaN = std::numeric_limits<double>::quiet_NaN();

class FitModelComputeTest : public FitModelFixture {};

// T = 18 mm. Up: the tallest part above the plane; down: how far a part with its twin reaches past it.
TEST_F(FitModelComputeTest, TargetPlaneClampsWhenThePartsFitAndSplitsTheStockWhenNot) {
  struct Case {
    const char* name;
    float topHeight, twinHeight;  // twinHeight 0: no twin
    double plane;
    double want;
  };
  const Case cases[] = {
      {"too shallow: down to the tallest part", 6, 4, 3, 6},
      {"inside: stays", 6, 4, 10, 10},
      {"too deep: up so the twin stays in", 6, 4, 16, 14},
      {"no twin", 5, 0, 15.5, 15.5},
      {"too tall: split in proportion", 12, 9, 8, 18.0 * 12 / 21},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    emptyModels(true);
    fitBlock(*top, "Tall", 20, 20, k.topHeight, 1);
    // A low part without a twin limits nothing here.
    fitBlock(*top, "Low", 60, 20, 2, 2);
    if (k.twinHeight > 0) fitBlock(*bottom, "Twin", 20, 20, k.twinHeight, 1);
    standOn(k.plane);
    EXPECT_NEAR(fitTargetPlane(app), k.want, 1e-9);
  }
  // No model, or no plane: NaN.
  emptyModels(true);
  EXPECT_TRUE(std::isnan(fitTargetPlane(app)));
  actionsOf(app).activeRelief = nullptr;
  EXPECT_TRUE(std::isnan(fitTargetPlane(app)));
  EXPECT_TRUE(fitCompletePartsPlan(app).empty());
  EXPECT_FALSE(fitCompleteParts(app));
}

TEST_F(FitModelComputeTest, CompletePartsShrinkAlikeOnBothSidesInOneStep) {
  const ComponentPtr tall = fitBlock(*top, "Tall", 20, 20, 12, 1);
  const ComponentPtr twin = fitBlock(*bottom, "Tall", 20, 20, 9, 1);
  const ComponentPtr low = fitBlock(*top, "Low", 60, 20, 3, 2);
  standOn(8);
  const double c = 18.0 * 12 / 21;
  const std::vector<FitItem> items = fitCompletePartsPlan(app);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].componentId, tall->id);
  EXPECT_EQ(items[0].name, "Tall");
  // The factor that brings the top half under this face is the one that brings the twin above the other.
  EXPECT_NEAR(items[0].scale, 18.0 / 21, 1e-9);
  EXPECT_NEAR(items[0].newReach, 18, 1e-9);

  const Picture before = picture();
  const size_t steps = modelSteps();
  ASSERT_TRUE(fitCompleteParts(app));
  EXPECT_EQ(modelSteps(), steps + 1);
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Fit complete parts to stock");
  EXPECT_EQ(app.status.message, "Complete parts fitted inside the stock");
  EXPECT_TRUE(forms().fitApplied);
  EXPECT_TRUE(app.document->modified);
  recompose(*top);
  recompose(*bottom);
  EXPECT_NEAR(planeHeight(*top, 0), c, 1e-9);
  EXPECT_NEAR(planeHeight(*bottom, 0), 18 - c, 1e-9);
  EXPECT_NEAR(componentZPlacement(*top, tall).height, 12 * 18.0 / 21, 1e-6);
  EXPECT_NEAR(componentZPlacement(*bottom, twin).height, 9 * 18.0 / 21, 1e-6);
  EXPECT_NEAR(componentZPlacement(*top, low).height, 3, 1e-9);
  // Now everything fits at the plane it stands on: nothing to change, no step, no message.
  EXPECT_TRUE(fitCompletePartsPlan(app).empty());
  app.status.message.clear();
  EXPECT_FALSE(fitCompleteParts(app));
  EXPECT_EQ(modelSteps(), steps + 1);
  EXPECT_EQ(app.status.message, "");
  const Picture applied = picture();

  undoCommand(app);
  expectSamePicture(picture(), before);
  redoCommand(app);
  expectSamePicture(picture(), applied);
}

TEST_F(FitModelComputeTest, CompletePartsThatFitOnlyMoveThePlaneAndNothingToChangeIsSilent) {
  fitBlock(*top, "Tall", 20, 20, 6, 1);
  fitBlock(*bottom, "Tall", 20, 20, 4, 1);
  fitTargetPlane(app);
  standOn(3);
  EXPECT_TRUE(fitCompletePartsPlan(app).empty());
  ASSERT_TRUE(fitCompleteParts(app));
  EXPECT_NEAR(currentPlaneHeight(app), 6, 1e-12);
  const size_t steps = modelSteps();
  app.status.message.clear();
  EXPECT_FALSE(fitCompleteParts(app));
  EXPECT_EQ(modelSteps(), steps);
  EXPECT_EQ(app.status.message, "");
}

// Two parts of 10 and 4 mm (the first raised by zScale 2) and one whose field holds no height.
TEST_F(FitModelComputeTest, ShareForPlaneComesFromTheSnapshotsAndNeverGoesBelowOnePercent) {
  emptyModels(false);
  const ComponentPtr tall = fitBlock(*top, "Tall", 20, 20, 5, 0);
  tall->zScale = 2;
  fitBlock(*top, "Low", 60, 20, 4, 0);
  const ComponentPtr empty = fitBlock(*top, "Empty", 100, 20, 0, 0);
  std::fill(empty->field->data.begin(), empty->field->data.end(), float(kFitTestNaN));
  recompose(*top);
  standOn(12);
  fit().share = 40;
  fit().detail = 3;
  fit().plane = 12;
  updateFitPreview(app);
  // The preview lowered the fields; the full heights are those of the snapshots.
  EXPECT_LT(componentZPlacement(*top, tall).height, 9);
  EXPECT_EQ(partFullHeights(app), (std::vector<double>{10, 4, 0}));
  struct Case {
    double plane, want;
  };
  const Case cases[] = {{0, 100}, {1e-7, 100}, {5, 50}, {4.5, 45}, {0.15, 1.5}, {0.05, 100}, {20, 100}};
  for (const Case& k : cases) {
    fit().plane = k.plane;
    EXPECT_NEAR(fitShareForPlane(app), k.want, 1e-9) << k.plane;
  }
  closeFitModel(app);
  fit().plane = 5;
  // Nothing captured: no part has a full height.
  EXPECT_EQ(partFullHeights(app), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(fitShareForPlane(app), 100);
}

// The lowered fields and base heights against numpy, on a partial mask, with details kept, without,
// and where the details alone are taller than the new height (no base left, base height 0).
TEST_F(FitModelComputeTest, CompressedFieldsAgreeWithNumpy) {
  emptyModels(false);
  const ComponentPtr patch = detailedPatch(*top, "Patch", 30, 30, 40, 30, 0.6, true);
  standOn(9);
  struct Case {
    const char* name;
    double share, detail;
  };
  const Case cases[] = {{"deep", 35, 4}, {"shallow", 85, 1.5}, {"bare", 60, 0.05}, {"details", 4, 12}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fit().share = k.share;
    fit().detail = k.detail;
    fit().plane = 9;
    updateFitPreview(app);
    const ModelFormsState& st = forms();
    ASSERT_EQ(st.fitIds, (std::vector<int32_t>{patch->id}));
    const FitOriginal& o = st.fitOriginals[0];
    const std::string p = std::string("fit_") + k.name;
    const auto want = reduceOracle(p, *o.field, o.mask, *st.fitGrids[0], k.share, o.baseHeight, k.detail / top->cell);
    ASSERT_FALSE(want.empty());
    EXPECT_NEAR(patch->baseHeight, want.at(p + ".baseHeight"), 1e-9);
    if (std::string(k.name) == "details") {
      EXPECT_EQ(want.at(p + ".keep"), 0);
      EXPECT_EQ(patch->baseHeight, 0);
    }
    for (size_t i = 0; i < patch->field->data.size(); ++i) {
      ASSERT_NEAR(patch->field->data[i], want.at(p + ".f" + std::to_string(i)), 1e-9) << i;
      ASSERT_NEAR(st.fitGrids[0]->data[i], want.at(p + ".b" + std::to_string(i)), 2e-5) << i;
    }
  }
}

class FitModelPreviewTest : public FitModelFixture {
 protected:
  FitModelPreviewTest() {
    a = detailedPatch(*top, "Swell", 30, 30, 40, 30, 0.8, false);
    b = detailedPatch(*top, "Ripple", 120, 40, 40, 30, 0.3, true);
    c = fitBlock(*top, "Knot", 200, 60, 4, 0);
    group = groupOf(*top, b, c);
    standOn(8);
    fit().share = 100;
    fit().detail = 3;
    fit().plane = 8;
  }
  // The picture after the frame's step, which tells a side without a model the plane the other
  // side leaves.
  Picture framePicture() {
    syncSidePlanes(app);
    return picture();
  }
  ComponentPtr a, b, c, group;
};

TEST_F(FitModelPreviewTest, PreviewWorksOnlyWhenAKeyChangesAndCancelPutsEverythingBack) {
  const Json want = reliefToJson(*top);
  const Json wantBottom = reliefToJson(*bottom);
  const HeightGridPtr fieldA = a->field, fieldB = b->field;
  const Mask maskB = b->mask;
  updateFitPreview(app);
  // Every part and its descendants, each with a field, in order.
  EXPECT_EQ(forms().fitIds, (std::vector<int32_t>{a->id, b->id, c->id}));
  EXPECT_TRUE(forms().fitPlaneSaved);
  EXPECT_EQ(forms().fitPlane, 8);
  // Share 100: the snapshots themselves.
  EXPECT_EQ(a->field, fieldA);
  fit().share = 50;
  updateFitPreview(app);
  const HeightGridPtr first = a->field;
  EXPECT_NE(first, fieldA);
  EXPECT_FALSE(app.document->modified);
  // The same keys: nothing is computed again.
  updateFitPreview(app);
  EXPECT_EQ(a->field, first);
  EXPECT_EQ(forms().fitOriginals[0].field, fieldA);
  // The plane alone is a new key: new results, and the sheet's plane moves with it.
  fit().plane = 9.5;
  updateFitPreview(app);
  EXPECT_NE(a->field, first);
  EXPECT_EQ(a->field->data, first->data);
  EXPECT_EQ(planeHeight(*top, 0), 9.5);
  const HeightGridPtr second = a->field;
  const HeightGridPtr basesBefore = forms().fitGrids[0];
  // The smallest change of the detail is a new key too, and makes new bases.
  fit().detail = std::nextafter(3.0, 4.0);
  updateFitPreview(app);
  EXPECT_NE(a->field, second);
  EXPECT_NE(forms().fitGrids[0], basesBefore);
  EXPECT_FALSE(app.document->modified);

  closeFitModel(app);
  EXPECT_EQ(a->field, fieldA);
  EXPECT_EQ(b->field, fieldB);
  EXPECT_EQ(b->mask, maskB);
  EXPECT_EQ(jsonText(reliefToJson(*top)), jsonText(want));
  EXPECT_EQ(jsonText(reliefToJson(*bottom)), jsonText(wantBottom));
  EXPECT_TRUE(forms().fitIds.empty());
  EXPECT_FALSE(forms().fitPlaneSaved);
}

TEST_F(FitModelPreviewTest, AComponentChangedElsewhereBecomesItsNewSnapshot) {
  fit().share = 50;
  updateFitPreview(app);
  const HeightGridPtr previewed = a->field;
  // Another command replaces the field while the preview shows.
  a->field = copyHeightGrid(*forms().fitOriginals[0].field);
  for (float& v : a->field->data) v += 1;
  const HeightGridPtr replaced = a->field;
  updateFitPreview(app);
  EXPECT_EQ(forms().fitOriginals[0].field, replaced);
  EXPECT_NE(a->field, replaced);
  EXPECT_NE(a->field, previewed);
  closeFitModel(app);
  EXPECT_EQ(a->field, replaced);
}

TEST_F(FitModelPreviewTest, ApplyIsOneStepThatUndoAndRedoTakeBackAndForth) {
  const Picture before = picture();
  fit().share = 45;
  fit().plane = 10;
  updateFitPreview(app);
  const std::vector<float> previewedA = a->field->data, previewedB = b->field->data;
  const double baseA = a->baseHeight;
  const size_t steps = modelSteps();
  ASSERT_TRUE(fitModelCommand(app));
  EXPECT_EQ(modelSteps(), steps + 1);
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Fit model to material");
  EXPECT_EQ(app.status.message, "The model was fitted to the material");
  EXPECT_TRUE(forms().fitApplied);
  EXPECT_TRUE(app.document->modified);
  EXPECT_EQ(a->field->data, previewedA);
  EXPECT_EQ(b->field->data, previewedB);
  EXPECT_EQ(a->baseHeight, baseA);
  EXPECT_EQ(planeHeight(*top, 0), 10);
  // The other side keeps the rest of the stock.
  EXPECT_EQ(planeHeight(*bottom, 0), 8);
  const Picture applied = picture();
  undoCommand(app);
  expectSamePicture(framePicture(), before);
  redoCommand(app);
  expectSamePicture(framePicture(), applied);
}

TEST_F(FitModelPreviewTest, TwoSidedApplyRestoresBothSidesAndThePlaneWithOneUndo) {
  const ComponentPtr twin = fitBlock(*bottom, "Swell", 30, 30, 2, 0);
  a->part = 7;
  twin->part = 7;
  standOn(8);
  const Picture before = picture();
  fit().share = 60;
  fit().plane = 11;
  ASSERT_TRUE(fitModelCommand(app));
  recompose(*bottom);
  EXPECT_EQ(planeHeight(*top, 0), 11);
  EXPECT_EQ(planeHeight(*bottom, 0), 7);
  undoCommand(app);
  expectSamePicture(picture(), before);
}

TEST_F(FitModelPreviewTest, NothingToChangeIsRefusedWithoutAStepAndAPlaneMoveAloneIsAStep) {
  const size_t steps = modelSteps();
  const HeightGridPtr fieldA = a->field;
  EXPECT_FALSE(fitModelCommand(app));
  EXPECT_EQ(app.status.message, "Nothing to change: move the slider first");
  EXPECT_EQ(modelSteps(), steps);
  EXPECT_FALSE(forms().fitApplied);

  fit().plane = 9;
  ASSERT_TRUE(fitModelCommand(app));
  EXPECT_EQ(modelSteps(), steps + 1);
  EXPECT_EQ(a->field, fieldA);
  EXPECT_EQ(planeHeight(*top, 0), 9);

  // No model parts: false and no message.
  app.status.message.clear();
  for (const ComponentPtr& k : std::vector<ComponentPtr>(top->components)) removeComponent(*top, k);
  recompose(*top);
  fit().share = 50;
  EXPECT_FALSE(fitModelCommand(app));
  EXPECT_EQ(app.status.message, "");
}

TEST_F(FitModelPreviewTest, APartRemovedWhileTheWindowIsOpenIsSkipped) {
  fit().share = 50;
  updateFitPreview(app);
  const std::vector<float> previewedA = a->field->data;
  removeComponent(*top, group);
  recompose(*top);
  ASSERT_TRUE(fitModelCommand(app));
  EXPECT_EQ(a->field->data, previewedA);
  EXPECT_FALSE(findComponent(*top, b->id));
}

TEST_F(FitModelPreviewTest, ModelToolpathsAreTheActiveSheetsThreeDToolpaths) {
  const auto add = [&](const std::string& name, const std::string& kind, int32_t sheet) {
    Toolpath tp = newToolpath(name, kind, nullptr);
    tp->id = newId(*app.document);
    tp->sheet = sheet;
    app.document->toolpaths.push_back(tp);
    return tp->id;
  };
  const int32_t finish = add("Finish", "3D Finishing", 0);
  add("Profile", "Profile", 0);
  const int32_t rough = add("Rough", "3D Roughing", 0);
  add("Other sheet", "3D Finishing", 1);
  fit().share = 70;
  ASSERT_TRUE(fitModelCommand(app));
  EXPECT_EQ(fit().modelToolpaths, (std::vector<int32_t>{finish, rough}));
}

// A save or an autosave while the preview shows writes the model and the plane without the
// preview, and the window's next frame previews again.
TEST_F(FitModelPreviewTest, SavingWhilePreviewingWritesTheModelWithoutThePreview) {
  const std::string path = scratch.str("fitting.mirsel");
  struct Case {
    const char* what;
    std::function<void()> save;
    std::function<std::string()> written;
  };
  const Case cases[] = {
      {"saved", [&] { ASSERT_TRUE(saveProject(app, path)); }, [&] { return path; }},
      {"autosaved",
       [&] {
         app.document->modified = true;
         ASSERT_TRUE(autosave(app));
       },
       [&] { return autosavePath(app); }},
  };
  const std::vector<float> original = a->field->data;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    fit().share = 55;
    fit().plane = 10.5;
    updateFitPreview(app);
    const std::vector<float> previewed = a->field->data;
    ASSERT_NE(previewed, original);
    k.save();
    const ProjectLoad load = readProjectFile(k.written());
    ASSERT_TRUE(load.error.empty()) << load.error;
    ASSERT_TRUE(load.topModel);
    const ComponentPtr saved = findComponent(*load.topModel, a->id);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->field->data, original);
    EXPECT_EQ(saved->baseHeight, 0.8);
    EXPECT_EQ(planeHeight(*load.topModel, 0), 8);
    EXPECT_EQ(a->field->data, original);
    updateFitPreview(app);
    EXPECT_EQ(a->field->data, previewed);
    EXPECT_EQ(planeHeight(*top, 0), 10.5);
    closeFitModel(app);
  }
}

}  // namespace
}  // namespace mirsel
