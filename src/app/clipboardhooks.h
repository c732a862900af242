// Gives the shell the commands on the selection: Cut, Copy, Paste from the program's own clipboard,
// Delete, Duplicate, Group and Ungroup, and Delete of the selected 3D components.
#pragma once

namespace mirsel {

void installClipboardHooks();

}  // namespace mirsel
