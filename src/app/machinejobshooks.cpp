#include "app/machinejobshooks.h"

#include <cstdint>

#include "machinejobs/machinestate.h"
#include "views/viewsstate.h"

namespace mirsel {

void installMachineJobsHooks() {
  MachineJobsHooks& h = machineJobsHooks();
  h.mainView = [](AppContext& app) { return int(viewsOf(app).mainView); };
  h.setMainView = [](AppContext& app, int view) { viewsOf(app).mainView = static_cast<uint8_t>(view); };
}

}  // namespace mirsel
