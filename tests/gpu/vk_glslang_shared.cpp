// The shared test GLSL compiler, built into the GPU tests as into every other module's.
#include "support/gpu/vk_glslang.cpp"
