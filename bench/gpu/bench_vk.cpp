// Vulkan device memory: a resource's allocate and freeAllocation from the shared blocks, beside one
// vkAllocateMemory and vkFreeMemory of the same size each; and a retirement while 1,000 released
// resources wait for a later batch. Runs on any Vulkan device (VK_ICD_FILENAMES picks lavapipe).
#include <benchmark/benchmark.h>

#include <climits>

#include "gpu/vk_internal.h"

namespace {

using namespace mirsel;
using namespace mirsel::vkapi;

void BM_VkAllocateFromBlocks(benchmark::State& state) {
  dev();
  uint64_t size = static_cast<uint64_t>(state.range(0));
  freeAllocation(allocate(size, 256, ~0u, MemoryKind::mkDevice));  // the block exists before timing
  for (auto _ : state) {
    Allocation a = allocate(size, 256, ~0u, MemoryKind::mkDevice);
    benchmark::DoNotOptimize(a.offset);
    freeAllocation(a);
  }
}
BENCHMARK(BM_VkAllocateFromBlocks)->RangeMultiplier(4)->Range(64 << 10, 4 << 20)->Unit(benchmark::kMicrosecond);

void BM_VkAllocateMemoryEach(benchmark::State& state) {
  VulkanContext& c = vkCtx();
  dev();
  VkMemoryAllocateInfo info;
  info.allocationSize = static_cast<uint64_t>(state.range(0));
  info.memoryTypeIndex = 0;
  for (uint32_t i = 0; i < c.memoryProperties.memoryTypeCount; ++i)
    if (c.memoryProperties.memoryTypes[i].propertyFlags & kMemDeviceLocal) {
      info.memoryTypeIndex = i;
      break;
    }
  for (auto _ : state) {
    VkHandle memory = 0;
    if (c.vk.vkAllocateMemory(c.device, &info, nullptr, &memory) != VK_SUCCESS) state.SkipWithError("no memory");
    c.vk.vkFreeMemory(c.device, memory, nullptr);
  }
}
BENCHMARK(BM_VkAllocateMemoryEach)->RangeMultiplier(4)->Range(64 << 10, 4 << 20)->Unit(benchmark::kMicrosecond);

void BM_VkRetireWith1000Live(benchmark::State& state) {
  VulkanContext& c = vkCtx();
  dev();
  std::vector<VkBufferRec> live;
  for (int i = 0; i < 1000; ++i) {
    live.push_back(newVkBuffer(4096, MemoryKind::mkUpload));
    deferDestroy(deferredBuffer, live.back().buffer, live.back().memory);
    c.pendingDestroys.back().serial = INT32_MAX;  // released, but a later batch still uses it
  }
  uploadCommands();
  submitBatch(true, 0, 0);
  for (auto _ : state) retireSubmissions();
  for (DeferredDestroy& d : c.pendingDestroys) d.serial = 0;
  retireSubmissions();
}
BENCHMARK(BM_VkRetireWith1000Live)->Unit(benchmark::kMicrosecond);

}  // namespace
