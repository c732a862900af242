// What the machine jobs take from the shell: the main view they show and switch.
#pragma once

namespace mirsel {

struct AppContext;

void installMachineJobsHooks();
// The Machine view of the context's 3D view draws the loaded program and the tool's model, made by
// the Machine panel's scene, through these.
void installMachine3DSources(AppContext& app);

}  // namespace mirsel
