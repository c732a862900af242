// The shared test OpenGL context, built into the GPU tests as into every other module's.
#include "support/gpu/gl_context.cpp"
