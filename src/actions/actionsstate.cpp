/*
 * Creates the context's action state on demand; a model lookup can trigger this too.
 */
#include "actions/actionsstate.h"

#include <memory>

namespace mirsel {

ActionsState& actionsOf(AppContext& app) {
  if (!app.actions) app.actions = std::make_shared<ActionsState>();
  return *app.actions;
}

// Borrowed pointer: `activeRelief` keeps ownership.
Relief* currentRelief(AppContext& app) { return actionsOf(app).activeRelief.get(); }

}  // namespace mirsel
