#include "actions/actionhooks.h"

#include "actions/opennotice.h"

namespace mirsel {

std::string ActionHooks::defaultOpenedMessage(AppContext& app, const std::string& path) {
  return mirsel::openedMessage(app, path);
}

void ActionHooks::defaultShowProjectNotice(AppContext& app) {
  mirsel::showProjectNotice(app);
}

ActionHooks& actionHooks() {
  static ActionHooks hooks;
  return hooks;
}

void resetActionHooks() {
  actionHooks() = ActionHooks{};
}

}  // namespace mirsel
