// Hands the side panels the windows and the help that the shell owns.
#pragma once

namespace mirsel {

struct AppContext;

// Fills the side panels' hook table with the shell's windows and the help, and gives the status
// bar the calculation bar's states; the context's view and project command hooks get the forms'
// answers.
void installPanelHooks(AppContext& app);

}  // namespace mirsel
