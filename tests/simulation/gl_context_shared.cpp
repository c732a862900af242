// The OpenGL test context of the GPU tests, built into this executable too rather than copied.
#include "support/gpu/gl_context.cpp"
