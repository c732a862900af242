// What the machine jobs' tests share: an application with its configuration in a scratch folder,
// an empty document and one machine, "Router".
#pragma once

#include <cstdlib>
#include <memory>

#include "machine/profiles.h"
#include "state/appcontext.h"
#include "support/testsupport.h"

namespace mirsel::machinejobstest {

inline void setUpRouterApp(AppContext& app, const testsupport::ScratchDir& dir) {
  app.configDir = dir.str("cfg");
  setenv("XDG_CONFIG_HOME", dir.str().c_str(), 1);
  app.document = std::make_shared<DocumentData>();
  app.machines = {newMachineProfile("Router")};
}

}  // namespace mirsel::machinejobstest
