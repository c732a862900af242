#include "app/actionhooks.h"

#include "actions/actionhooks.h"
#include "actions/lifecycle.h"
#include "actions/opforms.h"
#include "app/shell.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "views/closeupdetail.h"
#include "views/toolpathdisplay.h"

namespace mirsel {

void installActionHooks(AppContext& app) {
  ActionHooks& h = actionHooks(app);
  h.fitViewsNextFrame = [](AppContext& app) { shellOf(app).fitViewsPending = true; };
  h.showWelcomePage = [](AppContext& app, bool shown) { shellOf(app).welcomeShown = shown; };
  h.forgetSeenFormKind = [](AppContext& app) { shellOf(app).lastFormKind = FormKind::none; };
  // A simulation that starts loads its toolpaths afresh: the volumes kept for toolpaths the
  // document no longer holds are let go.
  h.clearToolpathViewCache = [](AppContext&) { releaseSideToolpathSweeps(); };
  // The close-up simulations copy the main one's moves; without it they would only hold GPU memory.
  h.dropDetailSimulations = releaseSimDetail;
}

}  // namespace mirsel
