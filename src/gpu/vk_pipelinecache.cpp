// The driver's pipeline cache kept between runs in one file: read once when the device starts,
// checked against this GPU and driver, and written whole when new pipelines were made.
#include <chrono>
#include <cstring>
#include <exception>

#include "base/fileio.h"
#include "gpu/vk_surface_internal.h"

namespace mirsel {

using namespace vkapi;

std::string pipelineCachePath;

namespace {

using VpcGetPipelineCacheData = VkResult (*)(VkDevice, VkHandle, size_t*, void*);

// The pipeline count at the last save: what was made since is what a save would add.
int32_t vpcPipelinesAtSave = 0;

uint32_t vpcWord(const std::string& data, size_t offset) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(data[offset + i])} << (8 * i);
  return v;
}

}  // namespace

VkCacheSeams& vkCacheSeams() {
  static VkCacheSeams seams;
  return seams;
}

int64_t vkCacheNow() {
  if (vkCacheSeams().now) return vkCacheSeams().now();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool pipelineCacheHeaderMatches(const std::string& data, const VkPhysicalDeviceProperties& p) {
  if (data.size() < 32) return false;
  return vpcWord(data, 0) >= 32 && vpcWord(data, 4) == 1 && vpcWord(data, 8) == p.vendorID &&
         vpcWord(data, 12) == p.deviceID && std::memcmp(data.data() + 16, p.pipelineCacheUUID, 16) == 0;
}

std::string loadPipelineCacheData() {
  // The counter starts with the device: pipelines of an earlier device are not this cache's.
  vpcPipelinesAtSave = vkPipelinesMade();
  if (pipelineCachePath.empty()) return {};
  std::string data;
  try {
    data = readFileBytes(pipelineCachePath);
  } catch (const std::exception&) {
    // A missing or unreadable file only costs the time of building the pipelines again.
    return {};
  }
  if (!pipelineCacheHeaderMatches(data, vkCtx().properties)) return {};
  return data;
}

int32_t pipelinesSinceSave() { return vkPipelinesMade() - vpcPipelinesAtSave; }

void savePipelineCache() {
  VulkanContext& c = vkCtx();
  if (!c.device || !c.pipelineCache || pipelinesSinceSave() == 0 || pipelineCachePath.empty()) return;
  vpcPipelinesAtSave = vkPipelinesMade();
  c.startTime = vkCacheNow();
  auto getData = reinterpret_cast<VpcGetPipelineCacheData>(c.vk.vkGetPipelineCacheData);
  size_t size = 0;
  if (!getData || getData(c.device, c.pipelineCache, &size, nullptr) != VK_SUCCESS || size == 0) return;
  std::string bytes(size, '\0');
  if (getData(c.device, c.pipelineCache, &size, bytes.data()) != VK_SUCCESS) return;
  bytes.resize(size);
  try {
    writeFileReplacing(pipelineCachePath, bytes);
  } catch (const std::exception&) {
    // A folder that cannot be written keeps the old file, if any: the program goes on without.
  }
}

}  // namespace mirsel
