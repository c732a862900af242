// Fills the project commands' table of hooks with the shell's and the views' own steps.
#pragma once

namespace mirsel {

struct AppContext;

// Installs the shell's and the views' steps into the context's table of project command hooks.
void installActionHooks(AppContext& app);

}  // namespace mirsel
