// Puts the 2D design view where the shell draws and fits its views.
#pragma once

namespace mirsel {

// The views' table of the shell gets the 2D view's frame, its fits and its width; the Delete key
// over the view hands selected components to the component commands.
void installView2D();

}  // namespace mirsel
