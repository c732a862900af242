// What the program fills in for the views and the project commands: the form overlays' sources and
// the shell's and the views' steps in the project commands' hook table.
#include <gtest/gtest.h>

#include <memory>

#include "machinejobs/machinestate.h"
#include "panels/formframe.h"
#include "actions/actionsstate.h"
#include "actions/importmodel.h"
#include "actions/importstate.h"
#include "actions/opforms.h"
#include "actions/simstart.h"
#include "actions/actionhooks.h"
#include "app/actionhooks.h"
#include "app/panelsetup.h"
#include "app/seams.h"
#include "app/shell.h"
#include "app/viewsources.h"
#include "panels/operationcommands.h"
#include "panels/panelhooks.h"
#include "panels/panelsstate.h"
#include "panels/toolpatheditor.h"
#include "state/viewhelpers.h"
#include "relief/relief.h"
#include "support/app/scriptedframe.h"
#include "state/texttool.h"
#include "tools/builtin.h"
#include "views/formoverlaysources.h"
#include "views/machineview3d.h"
#include "views/toolpathdisplay.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// The Machine view reads the machine job of the context it draws: a second window's context shows
// its own job, not the first one's.
TEST(ViewHooksFilled, TheMachineViewReadsTheJobOfItsOwnContext) {
  AppContext placed, plain;
  machineJobsOf(placed).stockPlaced = true;
  machineJobsOf(placed).liveEnabled = true;
  EXPECT_TRUE(machineJobShown(placed));
  EXPECT_TRUE(machineViewSimShown(placed));
  EXPECT_FALSE(machineJobShown(plain));
  EXPECT_FALSE(machineViewSimShown(plain));
}

// The hooks are the context's own: what the program installs in one context leaves a second one
// (another window's, or a test's) with the defaults, and a reset gives the first its defaults back.
TEST(ActionHooksFilled, EachContextKeepsItsOwnHooks) {
  AppContext filled, plain;
  installActionHooks(filled);
  installPanelHooks(filled);
  panelsOf(filled).transformForms.alignTo = 0;
  panelsOf(plain).transformForms.alignTo = 0;
  const auto welcomeAfterHook = [](AppContext& app) {
    shellOf(app).welcomeShown = true;
    actionHooks(app).showWelcomePage(app, false);
    return shellOf(app).welcomeShown;
  };
  EXPECT_FALSE(welcomeAfterHook(filled));
  EXPECT_TRUE(welcomeAfterHook(plain));
  // The Align forms' target: the filled context's form says the stock; the default is the item
  // selected last.
  EXPECT_EQ(viewHooks(filled).alignTarget(filled), 0);
  EXPECT_EQ(viewHooks(plain).alignTarget(plain), 1);
  resetActionHooks(filled);
  resetViewHooks(filled);
  EXPECT_TRUE(welcomeAfterHook(filled));
  EXPECT_EQ(viewHooks(filled).alignTarget(filled), 1);
  resetPanelHooks();
}

// The Profile form's switches hand the 2D view's clicks to its tab and lead handles, and the dock
// draws every operation kind through the toolpath editor.
TEST(ViewHooksFilled, TheOperationFormTurnsTheViewsHandlesOn) {
  apptest::ScriptedFrames frames;
  AppContext& app = *frames.app;
  installViewSources(app);
  installPanelHooks(app);
  installToolpathEditorForm(app);
  openOperationForm(app, FormKind::profile, "Profile");
  EXPECT_FALSE(formEditModes(app).tabs);
  EXPECT_FALSE(formEditModes(app).leads);
  editTabPositions(app);
  EXPECT_TRUE(formEditModes(app).tabs);
  editLeadPositions(app);
  EXPECT_FALSE(formEditModes(app).tabs);
  EXPECT_TRUE(formEditModes(app).leads);
  endLeadEditing(app);
  EXPECT_FALSE(formEditModes(app).leads);

  bool drew = false;
  frames.frame({}, [&] { drew = drawOpenForm(app); });
  EXPECT_TRUE(drew);
  app.formKind = FormKind::preview;
  frames.frame({}, [&] { drew = drawOpenForm(app); });
  EXPECT_FALSE(drew);
  resetPanelHooks();
  seams::resetSeams();
}

// Closing a form takes the keyboard from the Text tool's editor and from the Text form's field, and
// from nothing else.
TEST(ActionHooksFilled, ClosingAFormReleasesTheTextToolsFocusOnly) {
  apptest::ScriptedFrames frames;
  AppContext& app = *frames.app;
  installActionHooks(app);
  UiContext& ui = frames.ui();
  app.textTool.formFieldId = 4242;
  struct Case {
    const char* name;
    WidgetId focus;
    WidgetId after;
  };
  const Case cases[] = {
      {"the tool's editor on the canvas", kTextToolFocusId, 0},
      {"the Text form's field", 4242, 0},
      {"another field", 777, 777},
      {"nothing", 0, 0},
  };
  for (const Case& c : cases) {
    app.formKind = FormKind::text;
    ui.focusId = c.focus;
    closeForm(app);
    EXPECT_EQ(ui.focusId, c.after) << c.name;
    EXPECT_EQ(app.formKind, FormKind::none) << c.name;
  }
}

// A simulation that starts lets go of the volumes kept for toolpaths outside the document and keeps
// the document's own.
TEST(ActionHooksFilled, AStartingSimulationFreesTheSideSweeps) {
  apptest::ScriptedFrames frames;
  AppContext& app = *frames.app;
  installActionHooks(app);
  releaseToolpathDisplay();
  Tool mill;
  for (const Tool& t : threadMillLibrary())
    if (t->diameter > 1) mill = t;
  ASSERT_TRUE(mill);
  auto cut = [&](double x) {
    Toolpath tp = newToolpath("cut", "pocket", mill);
    tp->moves = {newMove(MoveKind::rapid, 0, 0, 5), newMove(MoveKind::plunge, 0, 0, -2), newMove(MoveKind::feed, x, 10, -2),
                 newMove(MoveKind::rapid, x, 10, 5)};
    return tp;
  };
  app.document->toolpaths = {cut(20)};
  viewsOf(app).toolpathLinesStale = true;
  ASSERT_TRUE(toolpathSweep(app, app.document->toolpaths[0]).geometry);
  ASSERT_TRUE(toolpathSweep(app, cut(30)).geometry);
  ASSERT_EQ(toolpathDisplayCache().sideSweeps.size(), 1u);
  clearToolpathViewCache(app);
  EXPECT_TRUE(toolpathDisplayCache().sideSweeps.empty());
  EXPECT_EQ(toolpathDisplayCache().entries.size(), 1u);
  releaseToolpathDisplay();
}

// The overlays of the Profile, Moulding and Chamfer forms read the form the user is filling in.
TEST(ViewHooksFilled, TheFormOverlaysReadTheOpenOperationForm) {
  apptest::ScriptedFrames frames;
  AppContext& app = *frames.app;
  installViewSources(app);
  FormOverlaySources& src = formOverlaySources(app);
  Operation& op = actionsOf(app).operation;
  op.keepTabs = true;
  EXPECT_TRUE(src.keepModelTabs(app));
  op.keepTabs = false;
  EXPECT_FALSE(src.keepModelTabs(app));
  op.moulding.gapAbove = 2.5;
  EXPECT_DOUBLE_EQ(src.mouldingForm(app).gapAbove, 2.5);
  op.chamfer.side = CutSide::outside;
  op.chamfer.width = 3.25;
  op.toolIdx = 2;
  const ChamferFormState chamfer = src.chamferForm(app);
  EXPECT_EQ(chamfer.params.side, CutSide::outside);
  EXPECT_DOUBLE_EQ(chamfer.params.width, 3.25);
  EXPECT_EQ(chamfer.toolIndex, 2);
  resetFormOverlaySources(app);
}

}  // namespace
}  // namespace mirsel
