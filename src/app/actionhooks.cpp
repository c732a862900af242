#include "app/actionhooks.h"

#include "actions/actionhooks.h"
#include "actions/lifecycle.h"
#include "actions/opforms.h"
#include "app/shell.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"

namespace mirsel {

void installActionHooks() {
  ActionHooks& h = actionHooks();
  h.fitViewsNextFrame = [](AppContext& app) { shellOf(app).fitViewsPending = true; };
  h.showWelcomePage = [](AppContext& app, bool shown) { shellOf(app).welcomeShown = shown; };
  h.forgetSeenFormKind = [](AppContext& app) { shellOf(app).lastFormKind = fkNone; };
}

}  // namespace mirsel
