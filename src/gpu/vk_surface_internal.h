// The record behind a window's Vulkan surface, its swapchain, and the pipeline-cache file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gpu/vk_drawing.h"
#include "gpu/vk_surface.h"

namespace mirsel {

struct VkAcquireSlot {
  vkapi::VkHandle semaphore = 0;
  int32_t serial = 0;  // the batch that last waited on the semaphore; 0: never
};

struct WindowSurface {
  vkapi::VkHandle surface = 0;
  vkapi::VkHandle swapchain = 0;
  std::vector<std::shared_ptr<VkTexture>> images;
  int32_t width = 0, height = 0;  // the swapchain's; width -1 forces a new one
  std::shared_ptr<VkTarget> target;
  std::vector<VkAcquireSlot> acquireSlots;
  int32_t nextSlot = 0;
  std::vector<vkapi::VkHandle> presentSemaphores;
  bool paced = true;
  uint32_t presentMode = 0;     // of the current swapchain
  int32_t lastPresentSerial = 0;  // the batch that carried this window's previous present
};
using VkWindowSurface = WindowSurface;

// The surface's chosen present mode, format and extent, from what the surface offers.
constexpr uint32_t kPresentImmediate = 0, kPresentMailbox = 1, kPresentFifo = 2;
uint32_t choosePresentMode(bool paced, const std::vector<uint32_t>& offered);
struct VkSurfaceFormatChoice {
  uint32_t format = 0, colorSpace = 0;
};
VkSurfaceFormatChoice chooseSurfaceFormat(const std::vector<VkSurfaceFormatChoice>& offered);

std::shared_ptr<WindowSurface> newWindowSurface(vkapi::VkHandle surface, int32_t width, int32_t height, bool vsync);
void setWindowTarget(const std::shared_ptr<VkTarget>& target);
bool createSwapchain(WindowSurface& surface, int32_t width, int32_t height);
void destroyWindowSurface(WindowSurface& surface);

// The pipeline-cache file: the initial data that `dev` hands to the driver (empty when there is no
// file or it belongs to another GPU or driver), and the save of new pipelines.
bool pipelineCacheHeaderMatches(const std::string& data, const vkapi::VkPhysicalDeviceProperties& properties);
std::string loadPipelineCacheData();
void savePipelineCache();
int32_t pipelinesSinceSave();
// A present saves the cache once pipelines are new and the last save is older than this.
constexpr int64_t kPipelineSaveAgeNs = 20'000'000'000;
// The monotonic clock (nanoseconds) the cache's age is measured with; tests set their own.
struct VkCacheSeams {
  std::function<int64_t()> now;
};
VkCacheSeams& vkCacheSeams();
int64_t vkCacheNow();

}  // namespace mirsel
