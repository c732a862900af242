// What the machine jobs take from the shell: the main view they show and switch.
#pragma once

namespace mirsel {

void installMachineJobsHooks();

}  // namespace mirsel
