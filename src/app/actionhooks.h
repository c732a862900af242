// Fills the project commands' table of hooks with the shell's and the views' own steps.
#pragma once

namespace mirsel {

// Installs the shell's and the views' steps into the project commands' hook table.
void installActionHooks();

}  // namespace mirsel
