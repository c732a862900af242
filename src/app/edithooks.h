// Gives the shell, the views and the project commands' own hook table the edit commands: Undo and
// Redo across the design and the 3D models, Select All, the component selection, the start-point
// record, and the Text tool's edit and keys.
#pragma once

namespace mirsel {

void installEditHooks();

}  // namespace mirsel
