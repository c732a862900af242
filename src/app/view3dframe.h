// Puts the 3D view's frame where the view host calls it, and fills what the frame reads of the
// project commands.
#pragma once

namespace mirsel {

struct AppContext;

// The context's Machine view sources get the spoilboard allowance of the toolpaths.
void installView3DFrame(AppContext& app);

}  // namespace mirsel
