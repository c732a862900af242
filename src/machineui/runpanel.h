// The Run panel: starting, pausing, resuming and stopping the job, its progress, the steps of a
// tool change, saving the job at a point and starting a saved job again.
#pragma once

#include "machine/link.h"

namespace mirsel {

struct AppContext;

// Draws the panel from one copy of the controller's status taken for the frame.
void drawRunPanel(AppContext& ctx, const ControllerStatus& status);

}  // namespace mirsel
