// The OpenGL test context of the GPU tests (one X11 window, its context current, target read-back),
// built into this executable too rather than copied.
#include "support/gpu/gl_context.cpp"
