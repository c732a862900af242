// The GPU tests' SPIR-V maker and Vulkan backend scope, built into this executable too rather
// than copied.
#include "support/gpu/vk_glslang.cpp"
