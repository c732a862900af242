#include "help/helpstate.h"

namespace mirsel {

HelpState& helpOf(AppContext& app) {
  if (!app.help) app.help = std::make_shared<HelpState>();
  return *app.help;
}

}  // namespace mirsel
