// What the machine jobs take from the shell: the main view they show and switch.
#pragma once

namespace mirsel {

struct AppContext;

// The machine jobs' own hooks, and the context's project command and view hooks: what the machine
// jobs forget with the project and the pieces they add to the 3D view.
void installMachineJobsHooks(AppContext& app);
// The Machine view of the context's 3D view draws the loaded program and the tool's model, made by
// the Machine panel's scene, through these.
void installMachine3DSources(AppContext& app);

}  // namespace mirsel
