// SPIR-V for the Vulkan tests made by Debian's glslangValidator from a program's GLSL 330 text,
// laid out by the scheme our compiler reports (uniform block in set 0 at the reported offsets,
// samplers in set 1, vertex inputs at their locations), for as long as the compiler itself gives
// no words.
#pragma once

#include <string>

#include "gpu/gpu.h"
#include "shaders/shaders.h"

namespace mirsel::vktest {

// Fills both stages' words of `result` (whose interface the compiler filled) from the two texts.
void vkGlslangWords(const std::string& vertex, const std::string& fragment, CompiledShader& result);

// Installs vkGlslangWords as the backend's source of SPIR-V, makes the Vulkan backend the active
// one and puts everything back when it goes.
struct VkBackendScope {
  VkBackendScope();
  ~VkBackendScope();
  GpuBackendKind savedBackend;
};

}  // namespace mirsel::vktest
