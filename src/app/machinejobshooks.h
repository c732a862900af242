// What the machine jobs take from the shell: the main view they show and switch.
#pragma once

namespace mirsel {

struct AppContext;

void installMachineJobsHooks();
// The Machine view of the context's 3D view reads the machine jobs' simulation, program, position
// and tool through these.
void installMachine3DSources(AppContext& app);

}  // namespace mirsel
