/*
 * Points the project commands' hooks at the view state, replacing two and wrapping the third.
 */
#include "app/previewsetup.h"

#include "actions/actionhooks.h"
#include "actions/simstart.h"
#include "views/viewsstate.h"

namespace mirsel {

void installPreviewHooks() {
  ActionHooks& h = actionHooks();
  h.showView3D = [](AppContext& app) { viewsOf(app).mainView = 1; };
  h.stopSimulationPlayback = [](AppContext& app) {
    ViewsState& v = viewsOf(app);
    v.simPlaying = v.simRunningToEnd = v.simMovingTo = false;
  };
  // Copied before the reassignment, so the earlier step still runs first; installing twice would
  // drop twice.
  ActionHooks::Step stopViews = h.dropStockSimulation;
  h.dropStockSimulation = [stopViews](AppContext& app) {
    stopViews(app);
    dropStockSim(app);
  };
}

}  // namespace mirsel
