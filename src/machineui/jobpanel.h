// The Job panel of the Run tab: what the machine will run (the project's toolpaths built through a
// post processor, or a G-code file with the tools picked for its tool numbers), the stock the job
// assumes, and a summary of the loaded job with the warnings that matter before Start. jobSection
// draws it and then the Run panel, both from one copy of the controller's status. The work behind
// it (building, reading, fitting the stock) belongs to the machine jobs; the panel only chooses,
// shows and calls. Main thread only.
#pragma once

#include "machine/link.h"

namespace mirsel {

struct AppContext;

// The Run tab's sections, once a frame: the Job panel, then the Run panel.
void jobSection(AppContext& app);
// The Job panel alone, from the frame's copy of the status.
void drawJobPanel(AppContext& app, const ControllerStatus& status);

}  // namespace mirsel
