#include "machineui/runpanel.h"

#include "state/appcontext.h"

namespace mirsel {

void drawRunPanel(AppContext& ctx, const ControllerStatus& status) {
  (void)ctx;
  (void)status;
}

}  // namespace mirsel
