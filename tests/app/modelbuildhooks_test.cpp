// The Rope and Sculpting forms reach the views through the hooks the program fills: a click in the
// 2D view swaps the rope's crossing only while picking is on, and the sculpt target is the one
// component the project commands call selected. The Model menu's openings give the forms their
// first-use values once.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "panels/modelbuildforms.h"
#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/modelcommands.h"
#include "app/actionhooks.h"
#include "app/modelcommandhooks.h"
#include "app/seams.h"
#include "app/viewsources.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "panels/profilecommands.h"
#include "relief/relief.h"
#include "relief/sculpt.h"
#include "support/app/scriptedframe.h"
#include "state/viewhelpers.h"
#include "views/featurepickers.h"
#include "views/formoverlaysources.h"
#include "views/modelstate.h"
#include "views/sculpting.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

TEST(ModelBuildHooks, CrossingClicksReachTheRopeOnlyWhilePicking) {
  apptest::ScriptedFrames frames;
  AppContext& app = *frames.app;
  installViewSources(app);
  const DocObject across = addPathObject(*app.document, pathFromPoints({{10, 50}, {150, 50}}, false), "Across");
  const DocObject up = addPathObject(*app.document, pathFromPoints({{40, 10}, {40, 90}}, false), "Up");
  profileFormOf(app).driveCurves = {across->id, up->id};
  openRopeForm(app);
  EXPECT_FALSE(formEditModes(app).crossings);
  viewsOf(app).ropePickCrossings = true;
  EXPECT_TRUE(formEditModes(app).crossings);
  ASSERT_EQ(ropeCrossingList(app).size(), 1u);
  EXPECT_TRUE(pickRopeCrossing(app, 40.2, 50.1, 1));
  EXPECT_EQ(modelFormsOf(app).ropeParams.picks.size(), 1u);
  resetFormOverlaySources(app);
}

TEST(ModelBuildHooks, TheSculptTargetIsTheSelectedComponentAndTheMenuGivesFirstValues) {
  apptest::ScriptedFrames frames;
  AppContext& app = *frames.app;
  installModelCommandHooks(app);
  syncReliefToStock(app);
  Relief& model = *actionsOf(app).activeRelief;
  ComponentPtr c = newComponent(model, "Dome", "shape");
  c->field = newHeightGrid(10, 10, 0, 0, model.cell, 2);
  addComponent(model, c, true);
  EXPECT_EQ(sculptTarget(app), nullptr);
  actionsOf(app).selectedComponentIds = {c->id};
  EXPECT_EQ(sculptTarget(app), c);

  modelViewOf(app).sculpt.diameter = 0;
  sculptDefaults(app);
  EXPECT_EQ(modelViewOf(app).sculpt.diameter, 10);
  modelViewOf(app).sculpt.diameter = 4;
  sculptDefaults(app);
  EXPECT_EQ(modelViewOf(app).sculpt.diameter, 4);
  imageComponentDefaults(app);
  EXPECT_EQ(profileFormOf(app).imageSettings.height, 3);
  seams::resetSeams();
}

}  // namespace
}  // namespace mirsel
