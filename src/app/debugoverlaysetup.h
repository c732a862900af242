// Puts the 3D debug overlay where the shell draws it, after the views.
#pragma once

namespace mirsel {

// The views' table of the shell gets the debug overlay, drawn over the 3D and Machine views.
void installDebugOverlay();

}  // namespace mirsel
