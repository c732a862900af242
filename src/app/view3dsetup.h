// Puts the 3D view's camera commands where the shell's menus, shortcuts and main loop call them.
#pragma once

namespace mirsel {

// The views' table of the shell gets the 3D camera's named views; the views' hooks get the
// preview's simulation.
void installView3D();

}  // namespace mirsel
