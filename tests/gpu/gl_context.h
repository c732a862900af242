// One X11 window with an OpenGL 3.3 core context, current for the whole test process.
#pragma once

namespace mirsel {

// Opens the window on first use (DISPLAY is the build tree's Xvfb) and makes its context current.
void ensureGlContext();

}  // namespace mirsel
