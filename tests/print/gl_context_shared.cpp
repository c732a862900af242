// The OpenGL test context of the GPU tests (one X11 window, its context current), built into this
// executable too rather than copied: component pictures are rendered on the GPU.
#include "support/gpu/gl_context.cpp"
