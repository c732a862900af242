// The Fit Model to Material window in scripted frames on the recording window and GPU, widgets found
// by label: its three pages by state, the overhang texts, the complete parts listed six at most,
// the New height row's limits, Fit to the material, the result page and its recalculation, closing
// by the title bar, and the side profile rebuilt only when its key changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/batches.h"
#include "actions/calcworker.h"
#include "actions/finishops.h"
#include "actions/operation.h"
#include "document/document.h"
#include "fitmodel_fixture.h"
#include "panels/panelsstate.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"
#include "tools/tool.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

class FitModelWindowTest : public FitModelFixture {
 protected:
  FitModelWindowTest() {
    emptyModels(false);
    openUi();
  }
  ~FitModelWindowTest() override {
    stopCalcWorker();
    calcWorkerState().hooks = defaultCalcWorkerHooks();
  }
  DialogState& dialog() { return *panelsOf(app).fitModelDialog; }
  bool open() { return forms().fitWindowOpen; }
  // A toolpath as a calculation would have stored it, with moves or without.
  int32_t storedToolpath(const std::string& name, OpKindCode kind, bool withMoves) {
    Operation op = initOperation();
    op.name = name;
    if (app.tools.empty()) app.tools = {newTool("Ball Nose 6", ToolKind::ballNose, 6)};
    Toolpath tp = newToolpath(name, opKindName(kind), app.tools[0]);
    tp->id = newId(*app.document);
    if (withMoves) {
      rapidMove(*tp, 25, 30, 5);
      feedMove(*tp, 110, 30, -2, 1000);
    }
    stampOperationToolpaths(app, {tp}, kind, op);
    app.document->toolpaths.push_back(tp);
    return tp->id;
  }
};

TEST_F(FitModelWindowTest, OverhangReportsPassTwoHundredthsOfAMillimetre) {
  struct Case {
    double below, above;
    const char* want;
  };
  const Case cases[] = {
      {0, 0, "The model fits inside the material."},
      {0.02, 0.02, "The model fits inside the material."},
      {0.5, 0, "The model reaches 0.5 mm below the bottom of the material: the red parts will not be carved."},
      {0, 0.03, "The model reaches 0.03 mm above the top of the material: the red parts will not be carved."},
      {1.25, 6,
       "The model reaches 1.25 mm below the bottom and 6 mm above the top of the material: the red parts will not be "
       "carved."},
  };
  for (const Case& k : cases) EXPECT_EQ(fitOverhangReport(app, k.below, k.above), k.want);
}

TEST_F(FitModelWindowTest, PagesFollowTheStateAndTheTitleBarEndsThePreview) {
  const ComponentPtr block = fitBlock(*top, "Swell", 20, 20, 10, 0);
  standOn(4);  // the block stands 6 mm above the top
  const HeightGridPtr field = block->field;
  openFitModelWindow(app);
  EXPECT_TRUE(fit().previewActive);
  windowFrame();
  ASSERT_TRUE(drawn);
  // First placement: beside the right-hand panels, under the toolbars.
  EXPECT_EQ(dialog().rect.x, 1200 - 460 - 360);
  EXPECT_EQ(dialog().rect.y, 110);
  EXPECT_EQ(dialog().rect.w, 460);
  EXPECT_EQ(dialog().rect.h, 570);
  EXPECT_TRUE(showing("Share of its height"));
  EXPECT_TRUE(showing("Keep details up to"));
  EXPECT_TRUE(showing("Zero plane (mm)"));
  EXPECT_TRUE(showing("Fit to the material"));
  EXPECT_EQ(contexts["Apply"], "fit-model");
  // The wizard starts with the plane pushed down by what stood above the top, and previews it.
  EXPECT_TRUE(showing("The model fits inside the material."));
  EXPECT_TRUE(showing("The model is 10 mm high, standing on the zero plane 10 mm below the surface; the material is "
                      "18 mm thick."));
  EXPECT_TRUE(forms().fitPlaneSaved);
  EXPECT_EQ(planeHeight(*top, 0), 10);
  fit().plane = 4;
  windowFrame();
  EXPECT_TRUE(showing("The model reaches 6 mm above the top of the material: the red parts will not be carved."));

  // The result page once applied.
  forms().fitApplied = true;
  windowFrame();
  EXPECT_TRUE(showing("No toolpaths are made from the model yet."));
  EXPECT_FALSE(showing("Share of its height"));
  EXPECT_EQ(dialog().rect.h, 150);
  forms().fitApplied = false;

  // Closed by its title bar: the window is gone, and the frame's step puts the model back.
  fit().share = 50;
  windowFrame();
  ASSERT_NE(block->field, field);
  const Rect r = dialog().rect;
  const double x = r.x + r.w - 18, y = r.y + 16;
  windowFrame({uitest::moveTo(x, y)});
  windowFrame({uitest::pressAt(x, y)});
  windowFrame({uitest::releaseAt(x, y)});
  windowFrame();
  EXPECT_FALSE(drawn);
  EXPECT_FALSE(open());
  EXPECT_FALSE(fit().previewActive);
  fitModelFrameStep(app);
  EXPECT_EQ(block->field, field);
  EXPECT_FALSE(forms().fitPlaneSaved);
  EXPECT_EQ(planeHeight(*top, 0), 4);

  // Opened again with a twin on the other side: the Fit complete parts page.
  emptyModels(true);
  fitBlock(*top, "Tall", 20, 20, 6, 1);
  fitBlock(*bottom, "Tall", 20, 20, 4, 1);
  standOn(8);
  openFitModelWindow(app);
  windowFrame();
  ASSERT_TRUE(drawn);
  EXPECT_TRUE(showing("Every complete part fits inside the stock."));
  EXPECT_FALSE(showing("Share of its height"));
  EXPECT_FALSE(forms().fitPlaneSaved);  // no live preview in this mode
  clickOn("Cancel");
  EXPECT_FALSE(open());

  // A model without components closes the window at its next frame.
  openFitModelWindow(app);
  for (const ComponentPtr& c : std::vector<ComponentPtr>(top->components)) removeComponent(*top, c);
  recompose(*top);
  windowFrame();
  EXPECT_FALSE(drawn);
  EXPECT_FALSE(open());
}

TEST_F(FitModelWindowTest, SevenCompletePartsListSixThenTheRestAndApplyCloses) {
  emptyModels(true);
  for (int32_t i = 0; i < 7; ++i) {
    const std::string name = "Part " + std::to_string(i + 1);
    fitBlock(*top, name, 10 + i * 20, 20, 12, i + 1);
    fitBlock(*bottom, name, 10 + i * 20, 20, 9, i + 1);
  }
  standOn(8);
  openFitModelWindow(app);
  ASSERT_TRUE(fit().completeParts);
  windowFrame();
  EXPECT_TRUE(showing("The zero plane moves into the material, 10.29 mm below this face."));
  EXPECT_TRUE(showing("7 parts or assemblies will change."));
  for (int32_t i = 1; i <= 6; ++i) EXPECT_TRUE(showing("Part " + std::to_string(i))) << i;
  EXPECT_FALSE(showing("Part 7"));
  EXPECT_TRUE(showing("and 1 more"));
  EXPECT_TRUE(showing("Height 18 mm (86 %)"));
  const size_t steps = modelSteps();
  clickOn("Apply");
  EXPECT_EQ(modelSteps(), steps + 1);
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Fit complete parts to stock");
  // No toolpath made from the model waits: the window closed at once.
  EXPECT_FALSE(open());
}

TEST_F(FitModelWindowTest, NewHeightAndFitToTheMaterialSetTheShare) {
  fitBlock(*top, "Swell", 20, 20, 10, 0);
  standOn(10);
  openFitModelWindow(app);
  ASSERT_NEAR(fit().fullHeight, 10, 1e-9);
  struct Case {
    const char* typed;
    double share;
  };
  // Above the model's height: 100; below one percent of it: 1.
  for (const Case& k : {Case{"4", 40}, Case{"20", 100}, Case{"0.05", 1}, Case{"7.5", 75}}) {
    typeIn("New height", k.typed);
    EXPECT_NEAR(fit().share, k.share, 1e-9) << k.typed;
  }
  // The share that lets the tallest part fit over a plane 6 mm down, rounded down to a tenth.
  fit().plane = 5;
  windowFrame();
  clickOn("Fit to the material");
  EXPECT_NEAR(fit().share, 50, 1e-9);
  // A plane below the material comes up to its bottom first.
  fit().plane = 25;
  windowFrame();
  EXPECT_TRUE(showing("The model is 10 mm high, standing on the zero plane 25 mm below the surface; the material is "
                      "18 mm thick. The plane is below the material: Fit to the material brings it up to the bottom."));
  clickOn("Fit to the material");
  EXPECT_EQ(fit().plane, 18);
  EXPECT_EQ(fit().share, 100);
  // A model inside the material that needs no share: nothing to fit.
  fit().plane = 12;
  fit().share = 70;
  windowFrame();
  clickOn("Fit to the material");
  EXPECT_EQ(fit().share, 70);
}

TEST_F(FitModelWindowTest, ApplyShowsTheModelToolpathsWithMovesAndRecalculatesExactlyThose) {
  calcWorkerState().hooks.generate = [](const CalcRequest&) { return std::vector<Toolpath>{}; };
  fitBlock(*top, "Swell", 20, 20, 10, 0);
  standOn(10);
  const int32_t finish = storedToolpath("Finish", OpKindCode::finish3d, true);
  storedToolpath("Outline", OpKindCode::profile, true);
  storedToolpath("Finish again", OpKindCode::finish3d, false);
  const int32_t rough = storedToolpath("Rough", OpKindCode::rough3d, true);
  openFitModelWindow(app);
  // Apply is refused until something changes.
  windowFrame();
  clickOn("Apply");
  EXPECT_TRUE(open());
  EXPECT_FALSE(forms().fitApplied);
  fit().share = 70;
  clickOn("Apply");
  ASSERT_TRUE(open());
  ASSERT_TRUE(forms().fitApplied);
  EXPECT_EQ(fit().share, 100);
  windowFrame();
  EXPECT_EQ(dialog().rect.h, 2 * 22 + 150);
  EXPECT_TRUE(showing("These 2 toolpaths are made from the model and need calculating again:"));
  EXPECT_TRUE(showing("  Finish"));
  EXPECT_TRUE(showing("  Rough"));
  EXPECT_FALSE(showing("  Finish again"));
  EXPECT_FALSE(showing("  Outline"));
  EXPECT_TRUE(showing("Not now"));
  clickOn("Recalculate them");
  EXPECT_FALSE(open());
  const CalcBatchState& b = calcBatchOf(app);
  std::vector<int32_t> ids;
  for (const CalcBatchEntry& e : b.batchPending ? b.preparedEntries : b.runningEntries) ids.push_back(e.toolpathId);
  // One that cuts the stock an earlier one of them leaves waits for it.
  ids.insert(ids.end(), b.pendingDependents.begin(), b.pendingDependents.end());
  EXPECT_EQ(ids, (std::vector<int32_t>{finish, rough}));
}

TEST_F(FitModelWindowTest, SideProfileIsRebuiltOnlyWhenItsKeyChanges) {
  const ComponentPtr low = fitBlock(*top, "Low", 20, 20, 5, 0);
  fitBlock(*top, "High", 300, 20, 10, 0);
  standOn(12);
  ASSERT_GT(top->width, 160);
  const auto [offset, samples] = modelSideProfile(app);
  const double stockTop = jobStockTopZ(app.document->job);
  EXPECT_EQ(offset, stockTop - top->top);
  ASSERT_EQ(samples.size(), 160u);
  const auto sampleOf = [&](int32_t column) { return samples[size_t(int64_t(column) * 160 / top->width)]; };
  EXPECT_EQ(sampleOf(0), offset);
  EXPECT_NEAR(sampleOf(25), offset + 5, 1e-6);
  EXPECT_NEAR(sampleOf(305), offset + 10, 1e-6);
  EXPECT_NEAR(*std::max_element(samples.begin(), samples.end()), offset + 10, 1e-6);
  // A change of the composite that no recomposition made is not seen: the key is the same.
  top->composite->data[20] = 30;
  EXPECT_EQ(modelSideProfile(app).second, samples);
  // Recomposed: the key changes and the profile is made again.
  std::fill(low->field->data.begin(), low->field->data.end(), 7.0f);
  recompose(*top);
  const std::vector<double> again = modelSideProfile(app).second;
  EXPECT_NEAR(again[size_t(25 * 160 / top->width)], offset + 7, 1e-6);
}

}  // namespace
}  // namespace mirsel
