// The operator's side of a tool change in a running job: knowing that the job waits for a tool,
// naming it, taking "the new tool is in", and completing the change, which resumes the job. The new
// tool's length is measured with probeNewToolZ (touchprobe.h). Main thread only.
#pragma once

#include "tools/tool.h"

namespace mirsel {

struct AppContext;

// The job is paused at a message about a tool and the controller is idle or jogging.
bool atToolChange(AppContext& app);
// The tool of the next job line to be written, or null when the job does not say.
Tool toolForChange(AppContext& app);
void toolChangeLoaded(AppContext& app);
void completeToolChange(AppContext& app);

}  // namespace mirsel
