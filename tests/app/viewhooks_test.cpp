// The views reach the project commands through their hooks once the program has filled them.
#include <gtest/gtest.h>

#include <memory>

#include "panels/formframe.h"
#include "actions/actionsstate.h"
#include "actions/opforms.h"
#include "app/actionhooks.h"
#include "app/panelsetup.h"
#include "app/seams.h"
#include "app/viewformhooks.h"
#include "panels/operationcommands.h"
#include "panels/panelhooks.h"
#include "panels/toolpatheditor.h"
#include "state/viewhelpers.h"
#include "relief/relief.h"
#include "scriptedframe.h"
#include "views/viewhooks.h"

namespace mirsel {
namespace {

TEST(ViewHooksFilled, TheViewsReachTheProjectCommands) {
  apptest::ScriptedFrames frames;
  AppContext& app = *frames.app;
  installViewHooks();
  ViewHooks& h = viewHooks();
  ActionsState& a = actionsOf(app);

  a.vectorsChanged2D = a.vectorsChanged3D = false;
  a.simCurrent = true;
  h.markVectorsChanged(app);
  EXPECT_TRUE(a.vectorsChanged2D && a.vectorsChanged3D);
  EXPECT_FALSE(a.simCurrent);

  a.activeComponentId = 7;
  EXPECT_EQ(h.activeComponentId(app), 7);

  EXPECT_EQ(h.currentRelief(app), nullptr);
  a.activeRelief = std::make_shared<Relief>();
  EXPECT_EQ(h.currentRelief(app), a.activeRelief.get());
  resetViewHooks();
}

// The Profile form's switches hand the 2D view's clicks to its tab and lead handles, and the dock
// draws every operation kind through the toolpath editor.
TEST(ViewHooksFilled, TheOperationFormTurnsTheViewsHandlesOn) {
  apptest::ScriptedFrames frames;
  AppContext& app = *frames.app;
  installViewFormHooks();
  installPanelHooks();
  installToolpathEditorForm(app);
  ViewHooks& h = viewHooks();
  openOperationForm(app, fkProfile, "Profile");
  EXPECT_FALSE(h.formEditModes(app).tabs);
  EXPECT_FALSE(h.formEditModes(app).leads);
  editTabPositions(app);
  EXPECT_TRUE(h.formEditModes(app).tabs);
  editLeadPositions(app);
  EXPECT_FALSE(h.formEditModes(app).tabs);
  EXPECT_TRUE(h.formEditModes(app).leads);
  endLeadEditing(app);
  EXPECT_FALSE(h.formEditModes(app).leads);

  bool drew = false;
  frames.frame({}, [&] { drew = drawOpenForm(app); });
  EXPECT_TRUE(drew);
  app.formKind = fkPreview;
  frames.frame({}, [&] { drew = drawOpenForm(app); });
  EXPECT_FALSE(drew);
  resetViewHooks();
  resetPanelHooks();
  seams::resetSeams();
}

}  // namespace
}  // namespace mirsel
