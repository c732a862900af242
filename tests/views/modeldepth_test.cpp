// How the model sits in the material: the two warnings with their thresholds and the job's units,
// the top gap (building-up components only), the wizard's measurements and its state on opening.
#include "views/modeldepth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actions/modelcommands.h"
#include "relief/queries.h"
#include "state/viewhelpers.h"
#include "views/modelstate.h"
#include "views/viewsstate.h"
#include "model_fixture.h"

namespace mirsel {
namespace modeldepth_test {
namespace {

class ModelDepth : public viewtest::ModelFixture {
 protected:
  // A flat top-level component of the height over 10 x 10 cells, standing topGap below the model top.
  ComponentPtr slab(double height, double topGap, CombineMode mode = CombineMode::add) {
    ComponentPtr c = addField(10, 10, 10, 10, [height](int32_t, int32_t) { return height; });
    c->mode = mode;
    c->topGap = topGap;
    relief->dirty = true;
    return c;
  }
};

TEST_F(ModelDepth, WarningSentencesThresholdsAndUnits) {
  struct Case {
    const char* name;
    double thickness, height, topGap;
    bool inches;
    std::string want;
  };
  const std::string deep = "The model is 12.5 mm deep but the material is only 10 mm thick, so its bottom 2.5 mm will not be carved.";
  const Case cases[] = {
      {"deeper than the material", 10, 12.5, 0, false, deep},
      {"within 0.02 of the thickness", 10, 10.015, 0, false, ""},
      {"just past it", 10, 10.03, 0, false,
       "The model is 10.03 mm deep but the material is only 10 mm thick, so its bottom 0.03 mm will not be carved."},
      {"standing above the top", 20, 5, -0.5, false,
       "Part of the model stands 0.5 mm above the top of the material; the toolpaths cut it flat there."},
      {"standing 0.02 above", 20, 5, -0.02, false, ""},
      {"both at once", 10, 13.75, -1.25, false,
       "The model is 12.5 mm deep but the material is only 10 mm thick, so its bottom 2.5 mm will not be carved. "
       "Part of the model stands 1.25 mm above the top of the material; the toolpaths cut it flat there."},
      {"inches carry three decimals", 10, 12.5, 0, true,
       "The model is 0.492 in deep but the material is only 0.394 in thick, so its bottom 0.098 in will not be carved."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    relief = newRelief(100, 50, 0, 0, 200);
    actionsOf(app).activeRelief = relief;
    doc().job.thickness = c.thickness;
    doc().job.units = c.inches ? Units::inches : Units::mm;
    slab(c.height, c.topGap);
    EXPECT_EQ(modelDepthWarnings(app), c.want);
  }
  relief->components.clear();
  EXPECT_EQ(modelDepthWarnings(app), "");
}

TEST_F(ModelDepth, TopGapCountsBuildingUpComponentsOnly) {
  // A subtracting component alone: no building-up component, so 0 whatever its gap says.
  ComponentPtr cut = slab(4, -3, CombineMode::subtract);
  EXPECT_EQ(modelTopGap(app), 0);
  ComponentPtr add = slab(4, 1.5);
  EXPECT_DOUBLE_EQ(modelTopGap(app), std::min(1.5, modelTopGap(*relief)));
  add->visible = false;  // hidden: not shown, so not counted
  EXPECT_EQ(modelTopGap(app), 0);
  add->visible = true;
  add->viewHidden = true;
  EXPECT_EQ(modelTopGap(app), 0);
  add->viewHidden = false;
  relief->legacyZ = true;
  EXPECT_EQ(modelTopGap(app), 0);
}

TEST_F(ModelDepth, FitMeasurementsAndOpeningTheWizard) {
  doc().job.thickness = 10;
  slab(12.5, -0.75);
  const auto [overDepth, belowZero] = fitMeasurements(app);
  EXPECT_NEAR(overDepth, 12.5 + componentZPlacement(*relief, relief->components[0]).gap - 10, 1e-9);
  EXPECT_GE(belowZero, 0.75 - 1e-9);

  // A preview left from before (its component ids kept for putting it back).
  modelFormsOf(app).fitIds = {relief->components[0]->id};
  app.formKind = FormKind::reduceHeight;
  mv().overlayKey = "painted";
  views().fitModel.modelToolpaths = {3, 4};
  beginFitModel(app);
  const FitModelState& fit = views().fitModel;
  EXPECT_EQ(fit.detail, 3.0);
  EXPECT_TRUE(fit.initialised);
  EXPECT_EQ(app.formKind, FormKind::none) << "the Reduce Height form closes";
  EXPECT_TRUE(modelFormsOf(app).fitIds.empty()) << "the preview left from before is put back";
  EXPECT_FALSE(fit.completeParts) << "a single-sided job's parts have no twins to keep whole";
  EXPECT_EQ(fit.share, 100);
  EXPECT_NEAR(fit.fullHeight, std::max(0.0, relief->top - modelTopGap(app)), 1e-12);
  // The sheet's model plane, raised by the 0.75 mm the model stands above the top.
  ASSERT_FALSE(std::isnan(planeHeight(*relief, 0)));
  EXPECT_NEAR(fit.plane, planeHeight(*relief, 0) + 0.75, 1e-9);
  EXPECT_TRUE(fit.modelToolpaths.empty());
  EXPECT_TRUE(fit.previewActive);
  EXPECT_EQ(app.edit.mainView, MainView::model3D);
  EXPECT_TRUE(mv().overlayKey.empty());

  // Opened again: the user's keepDetails stays, the share starts at 100 again.
  app.formKind = FormKind::pocket;
  views().fitModel.detail = 1.5;
  views().fitModel.share = 40;
  beginFitModel(app);
  EXPECT_EQ(views().fitModel.detail, 1.5);
  EXPECT_EQ(views().fitModel.share, 100);
  EXPECT_EQ(app.formKind, FormKind::pocket) << "another form than Reduce Height stays open";
}

TEST_F(ModelDepth, ShownComponentsAreVisibleTopLevelWithFields) {
  ComponentPtr a = slab(1, 0), hidden = slab(1, 0), noField = newComponent(*relief, "none", "test");
  addComponent(*relief, noField, false);
  hidden->visible = false;
  const std::vector<ComponentPtr> shown = shownComponents(app);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], a);
}

}  // namespace
}  // namespace modeldepth_test
}  // namespace mirsel
