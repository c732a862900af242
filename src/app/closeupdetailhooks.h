// Connects the 3D view's close-up detail to the drawing passes and to the preview's lifetime.
#pragma once

namespace mirsel {

// The views' passes draw the fine model patch and the local simulation where they are shown, and
// dropping the preview's simulation frees the local ones with it.
void installCloseUpDetailHooks();

}  // namespace mirsel
