#include "app/actionhooks.h"

#include "actions/actionhooks.h"
#include "app/shell.h"
#include "state/viewhelpers.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// The mouse tools that stay when a form closes: selection, node editing, panning and Smart Cut,
// which ends its own way (numbers of toolModeName).
constexpr uint8_t kSelectTool = 0, kNodeEditTool = 1, kPanTool = 10, kSmartCutTool = 15;

bool toolStaysAfterForm(uint8_t mode) {
  return mode == kSelectTool || mode == kNodeEditTool || mode == kPanTool || mode == kSmartCutTool;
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
    v.toolMode = kSelectTool;
    v.dragMode = 0;
  };
  h.endDrawingTools = [](AppContext& app) {
    ViewsState& v = viewsOf(app);
    if (!toolStaysAfterForm(v.toolMode)) v.toolMode = kSelectTool;
  };
  h.dropStockSimulation = [](AppContext& app) {
    ViewsState& v = viewsOf(app);
    v.simPlaying = v.simRunningToEnd = v.simMovingTo = false;
  };
}

}  // namespace mirsel
