#include "actions/actionhooks.h"

#include "actions/actions_internal.h"

namespace mirsel {

std::string ActionHooks::defaultOpenedMessage(AppContext&, const std::string& path) {
  return "Opened " + actions_detail::fileNamePart(path);
}

ActionHooks& actionHooks() {
  static ActionHooks hooks;
  return hooks;
}

void resetActionHooks() {
  actionHooks() = ActionHooks{};
}

}  // namespace mirsel
