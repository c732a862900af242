// Puts the 3D view's frame where the view host calls it, and fills what the frame reads of the
// project commands.
#pragma once

namespace mirsel {

// The shell's views table gets the 3D frame and the picture of its last frame; the Machine view's
// sources get the spoilboard allowance of the toolpaths.
void installView3DFrame();

}  // namespace mirsel
