#include "app/actionhooks.h"

#include "actions/actionhooks.h"
#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/opforms.h"
#include "app/shell.h"
#include "state/appcontext.h"
#include "state/texttool.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// The mouse tools that stay when a form closes: selection, node editing, panning and Smart Cut,
// which ends its own way.
bool toolStaysAfterForm(uint8_t mode) {
  return mode == tmSelect || mode == tmNodeEdit || mode == tmPan || mode == tmSmartCut;
}

}  // namespace

void installActionHooks() {
  ActionHooks& h = actionHooks();
  h.forgetDockTabChoices = [](AppContext& app) { app.lastShownTab = -1; };
  h.fitViewsNextFrame = [](AppContext& app) { shellOf(app).fitViewsPending = true; };
  h.showWelcomePage = [](AppContext& app, bool shown) { shellOf(app).welcomeShown = shown; };
  h.forgetSeenFormKind = [](AppContext& app) { shellOf(app).lastFormKind = fkNone; };
  h.showDesignView = [](AppContext& app) {
    ViewsState& v = viewsOf(app);
    v.mainView = 0;
    v.toolMode = tmSelect;
    v.dragMode = 0;
  };
  h.endDrawingTools = [](AppContext& app) {
    ViewsState& v = viewsOf(app);
    if (!toolStaysAfterForm(v.toolMode)) v.toolMode = tmSelect;
  };
  // Only the Text tool's own fields give the keyboard up; any other field keeps it.
  h.releaseTextFocus = [](AppContext& app) {
    if (!app.ui) return;
    UiContext& ui = *app.ui;
    const int64_t field = app.textTool.formFieldId;
    if (ui.focusId == kTextToolFocusId || (field != 0 && ui.focusId == field)) setFocus(ui, 0);
  };
  h.dropStockSimulation = [](AppContext& app) {
    ViewsState& v = viewsOf(app);
    v.simPlaying = v.simRunningToEnd = v.simMovingTo = false;
  };
}

void installViewHooks() {
  ViewHooks& h = viewHooks();
  h.markVectorsChanged = [](AppContext& app) { markVectorsChanged(app); };
  h.closeForm = [](AppContext& app) { closeForm(app); };
  h.currentRelief = [](AppContext& app) { return actionsOf(app).activeRelief.get(); };
  h.activeComponentId = [](const AppContext& app) {
    return app.actions ? app.actions->activeComponentId : 0;
  };
}

}  // namespace mirsel
