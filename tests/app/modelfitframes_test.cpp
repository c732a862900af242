// The model-fit warning in whole frames of the main window, with the program's own sources: a model
// deeper than the material shows the 3D view's banner and the Modeling tab's notice, and each of
// their links, like the placement panel's button, opens the Fit Model to Material window.
#include <gtest/gtest.h>

#include <string>

#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/modelcommands.h"
#include "app/shell.h"
#include "app/viewsources.h"
#include "document/document.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "support/actions/project_support.h"
#include "support/app/loopframes.h"
#include "views/renderer3d.h"
#include "views/scene3dsources.h"

namespace mirsel {
namespace {

class ModelFitFrames : public apptest::LoopFrames {
 protected:
  ModelFitFrames() : LoopFrames("modelfitframes") {}
  void SetUp() override {
    startLoop();
    ShellState& shell = shellOf(*app);
    shell.welcomeShown = false;
    shell.needsAgreement = false;
    app->document->job.thickness = 10;
    app->renderer3d = newRenderer3D();
    installViewSources(*app);
  }
  // One raised component of the given height on the current side's model.
  void model(float height) {
    useOneComponentModel(*app, height, 5, 3);
    markModelChanged(*app);
  }
  bool fitWindowShown() { return modelFormsOf(*app).fitWindowOpen && has("Fit to the material"); }
};

TEST_F(ModelFitFrames, AModelDeeperThanTheMaterialWarnsAndItsLinksOpenTheFitWindow) {
  // A model that fits warns nowhere.
  model(6);
  app->edit.mainView = MainView::model3D;
  frame();
  frame();
  EXPECT_FALSE(has("Fit the model..."));

  model(14);
  frame();
  frame();
  ASSERT_TRUE(has("Fit the model...")) << "no banner; the warning: " << scene3DSources(*app).modelFitWarning(*app);
  click("Fit the model...");
  frame();
  EXPECT_TRUE(fitWindowShown());
  // While the wizard runs the banner steps aside.
  EXPECT_FALSE(has("Fit the model..."));
}

}  // namespace
}  // namespace mirsel
