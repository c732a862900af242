// The Vulkan twins of the gpu* operations. Operations whose Vulkan form is not built yet raise
// GpuStartError naming themselves, so that the start-up falls back to OpenGL rather than draw half.
#include "gpu/vk_backend.h"

#include "base/errors.h"
#include "gpu/vk_internal.h"

namespace mirsel {

using namespace vkapi;

namespace {

[[noreturn]] void vkNotBuilt(const char* operation) {
  throw GpuStartError(std::string("Vulkan cannot run ") + operation + " yet");
}

template <class... T>
void vkIgnore(const T&...) {}

class VkUnbuiltOps : public GpuBackendOps {
 public:
#define MIRSEL_VK_UNBUILT(ret, front, name, params, args, handles) \
  ret name params override {                                     \
    vkIgnore args;                                                 \
    vkNotBuilt(#front);                                            \
  }
  MIRSEL_GPU_OPERATIONS(MIRSEL_VK_UNBUILT)
#undef MIRSEL_VK_UNBUILT
  void destroyWindowSurface(const std::shared_ptr<WindowSurface>&) override { vkNotBuilt("gpuDestroyWindowSurface"); }
};

class VulkanGpu final : public VkUnbuiltOps {
 public:
  GpuTexture newTexture(int32_t width, int32_t height, TextureFormat format, const void* data, bool linear,
                        bool clamp) override {
    return newVkTexture(width, height, format, data, linear, clamp);
  }
  GpuTimer newTimer() override { return newVkTimer(); }
  void beginTimer(const GpuTimer& timer, int32_t tag) override { beginVkTimer(static_cast<VkTimer*>(timer.get()), tag); }
  void endTimer(const GpuTimer& timer) override { endVkTimer(static_cast<VkTimer*>(timer.get())); }
  bool timerBusy(const GpuTimer& timer) override { return vkTimerBusy(static_cast<VkTimer*>(timer.get())); }
  void destroyTimer(const GpuTimer& timer) override {
    if (timer) timer->enabled = false;
  }
  void finish() override {
    if (vkCtx().device) submitBatch(true, 0, 0);
  }
  bool hadError() override { return false; }
  GpuInfo info() override {
    dev();
    return vkDriverInfo(vkCtx().properties);
  }
  std::string memoryReport() override { return mirsel::memoryReport(); }
  // Windows of both backends come here; none has a Vulkan surface while windows cannot make one.
  void destroyWindowSurface(const std::shared_ptr<WindowSurface>&) override {}
};

}  // namespace

GpuBackendOps& vulkanBackendOps() {
  static VulkanGpu backend;
  return backend;
}

}  // namespace mirsel
