// The Vulkan backend's operations, for the start-up to put into the Vulkan slot
// (setGpuBackendSlot(GpuBackendKind::vulkan, &vulkanBackendOps())).
#pragma once

#include "gpu/gpu_backend.h"

namespace mirsel {

GpuBackendOps& vulkanBackendOps();

}  // namespace mirsel
