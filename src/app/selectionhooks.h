// Gives the views and the shell the moves of the selection: the handle box of the selected
// components, the arrow keys' nudges of vectors and components, moving the selected components
// by an offset, and switching the edited side of a double-sided job.
#pragma once

namespace mirsel {

void installSelectionHooks();

}  // namespace mirsel
