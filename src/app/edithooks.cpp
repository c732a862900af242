/*
 * Fills two entries of the view hook table with lambdas that forward to selectComponent: one
 * passes the given id with true, the other passes id 0 with false.
 */
#include "app/edithooks.h"

#include "actions/actionhooks.h"
#include "actions/actionsstate.h"
#include "actions/components.h"
#include "actions/modelundo.h"
#include "actions/texttoolkeys.h"
#include "actions/undosync.h"
#include "state/appcontext.h"
#include "state/texttool.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {

void installEditHooks() {
  ViewHooks& v = viewHooks();
  v.selectComponentAdding = [](AppContext& app, int32_t id) { selectComponent(app, id, true); };
  v.clearComponentSelection = [](AppContext& app) { selectComponent(app, 0, false); };
}

}  // namespace mirsel
