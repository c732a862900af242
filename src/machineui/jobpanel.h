// The Job panel of the Run tab: what the machine will run (the project's toolpaths built through a
// post processor, or a G-code file with the tools picked for its tool numbers), the stock the job
// assumes, and a summary of the loaded job with the warnings that matter before Start. jobSection
// draws it and then the Run panel, both from one copy of the controller's status. The work behind
// it (building, reading, fitting the stock) belongs to the machine jobs; the panel only chooses,
// shows and calls. Main thread only.
#pragma once

#include <string>

#include "machine/link.h"

namespace mirsel {

struct AppContext;
struct JobProgram;

// The Run tab's sections, once a frame: the Job panel, then the Run panel.
void jobSection(AppContext& app);
// The Job panel alone, from the frame's copy of the status.
void drawJobPanel(AppContext& app, const ControllerStatus& status);

// "  1200 lines  ·  2 tool range(s)  ·  1 tool change(s)  ·  est. 4m 10s".
std::string jobSummaryLine(const JobProgram& program);
// "  X 0 .. 100   Y ..." in millimetres (3 decimals) or inches (4 decimals); "" for an empty box.
std::string jobBoundsLine(const JobProgram& program, bool inches);

}  // namespace mirsel
