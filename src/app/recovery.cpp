#include "app/recovery.h"

#include "actions/actionhooks.h"
#include "actions/autosave.h"
#include "app/shell.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "views/viewsstate.h"

namespace mirsel {

void installRecoveryHooks() {
  ActionHooks& h = actionHooks();
  // The Preview form runs the stock simulation while it is open, and the Machine view shows the
  // simulation of the job.
  h.simulationInUse = [](AppContext& app) { return app.formKind == fkPreview || viewsOf(app).mainView == 2; };
  h.showView3D = [](AppContext& app) { viewsOf(app).mainView = 1; };
}

void recoverUnsavedWork(AppContext& app) {
  recoverAutosave(app, shellOf(app).recoveryOf);
}

}  // namespace mirsel
