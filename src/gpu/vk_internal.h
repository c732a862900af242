// The Vulkan backend's working state and the procedures its files share: the loader, the one
// context of the process with its device, device memory, command batches and their retirement,
// textures and buffers. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "gpu/gpu.h"
#include "gpu/vk_api.h"

namespace mirsel {

// Keeps the records by which resources are placed in device memory and held back from reuse while
// the GPU may read them. An Allocation names its MemoryBlock by index in the context's list, and a
// VkBufferRec joins an Allocation to the serial of the last batch that used it. Comparing that
// serial with completedSerial tells whether the contents may be overwritten. Before any of this
// works, the entry-point table has to be filled in order by loadVulkan, loadInstanceFunctions and
// loadDeviceFunctions. The kind chosen here settles memory properties, block size and whether a
// block is mapped.
enum class MemoryKind : uint8_t { mkDevice = 0, mkUpload = 1, mkReadback = 2 };

// A free stretch in bytes whose end is exclusive: offset 256 with size 768 touches a range that
// starts at 1024.
struct MemoryRange {
  uint64_t offset = 0;
  uint64_t size = 0;
};

// One vkAllocateMemory result and the list of what is still free in it. A block has to keep its
// index while allocations refer to it, so freeing a dedicated one leaves an empty slot for
// allocate to fill again.
struct MemoryBlock {
  vkapi::VkHandle memory = 0;  // 0: an empty slot
  uint64_t size = 0;
  uint32_t memoryType = 0;
  MemoryKind kind = MemoryKind::mkDevice;
  // Set for a block made for one large resource: allocate does not carve from it again, and
  // freeAllocation gives it back to the driver whole.
  bool dedicated = false;
  std::vector<MemoryRange> freeRanges;  // sorted by offset, never touching
  // Address of the block's first byte, mapped once when the block is made; null for mkDevice.
  uint8_t* mapped = nullptr;
};

// A piece of a block as handed out by allocate. With memory at 0 it stands for nothing, and
// freeAllocation ignores it.
struct Allocation {
  vkapi::VkHandle memory = 0;
  uint64_t offset = 0;
  uint64_t size = 0;
  // Index into memoryBlocks. freeAllocation compares the handle found there with the one above, so
  // a record whose slot now holds a different handle frees nothing.
  int32_t block = 0;
  // Already moved on by offset, so writers copy straight to it and must not add the offset again.
  uint8_t* mapped = nullptr;
};

struct VkBufferRec {
  vkapi::VkHandle buffer = 0;
  Allocation memory;
  int64_t size = 0;
  // Taken from nextSerial when a draw uses the buffer. The initial 0 counts as finished, so a
  // buffer no draw has used can be written in place.
  int32_t lastUse = 0;
};

struct Submission {
  vkapi::VkHandle fence = 0;
  vkapi::VkCommandBuffer uploadCmd = nullptr;
  vkapi::VkCommandBuffer frameCmd = nullptr;
  int32_t serial = 0;
  std::vector<vkapi::VkHandle> descriptorPools;
};

enum DeferredKind : uint8_t {
  deferredBuffer = 0,
  deferredImage = 1,
  deferredImageView = 2,
  deferredFramebuffer = 3,
  deferredPipeline = 4,
  deferredShaderModule = 5,
};

struct DeferredDestroy {
  int32_t serial = 0;
  DeferredKind kind = deferredBuffer;
  vkapi::VkHandle handle = 0;
  // May stay at its default for objects that own no memory, because freeAllocation does nothing
  // for a zero handle.
  Allocation memory;
};

struct VkBatchTime {
  int32_t serial = 0;
  double ms = 0;
};

// vkCtx builds this on first use with the defaults below, so it can be read before a device
// exists.
struct VulkanContext {
  // Stored only after vkGetInstanceProcAddr was found in the library; from then on loadVulkan
  // returns true without opening anything.
  void* loaderLib = nullptr;
  vkapi::VkTable vk;
  // With 5 here, a buffer stamped 5 may be overwritten, while one stamped 7 may still be read by
  // the GPU and gets replaced.
  int32_t completedSerial = 0;
  int32_t validationMessages = 0;
  bool validationError = false;
  vkapi::VkDevice device = nullptr;
  vkapi::VkInstance instance = nullptr;
  vkapi::VkHandle messenger = 0;
  vkapi::VkPhysicalDevice physicalDevice = nullptr;
  vkapi::VkPhysicalDeviceProperties properties{};
  vkapi::VkPhysicalDeviceFeatures features{};
  vkapi::VkPhysicalDeviceMemoryProperties memoryProperties{};
  // Makes uploads prefer memory that is both device-local and host-visible before settling for
  // plain host-visible memory.
  bool hostVisibleVram = false;
  uint32_t queueFamily = 0;
  bool hasSwapchain = false;
  // Guards the call to vkGetPhysicalDeviceMemoryProperties2KHR; without it memoryStats knows a
  // budget only from the environment.
  bool hasMemoryBudget = false;
  vkapi::VkQueue queue = nullptr;
  vkapi::VkHandle commandPool = 0;
  vkapi::VkHandle occlusionQueries = 0;
  vkapi::VkHandle timestampQueries = 0;
  vkapi::VkHandle pipelineCache = 0;
  int64_t startTime = 0;
  std::unordered_map<uint32_t, vkapi::VkFlags> formatFeatures;
  std::vector<MemoryBlock> memoryBlocks;
  // prepareDraw tells passes apart by renderPassesBegun, so it has to change with each pass, or
  // stale bindings would be taken as still in force.
  int32_t renderPassesBegun = 0, barrierCount = 0;
  int32_t fenceWaits = 0;
  double fenceWaitMs = 0;
  int32_t uploadCount = 0;
  std::vector<Submission> submissions;
  std::vector<int32_t> failedSerials;
  std::array<VkBatchTime, 256> batchTimes{};
  std::vector<vkapi::VkHandle> freeFences;
  std::vector<vkapi::VkCommandBuffer> freeCommandBuffers;
  std::vector<vkapi::VkHandle> freeDescriptorPools;
  std::vector<VkBufferRec> pendingBufferReleases;
  int64_t pooledBufferBytes = 0;
  std::map<int64_t, std::vector<VkBufferRec>> bufferPool;
  std::vector<DeferredDestroy> pendingDestroys;
  vkapi::VkCommandBuffer uploadCmd = nullptr;
  vkapi::VkCommandBuffer frameCmd = nullptr;
  int64_t streamOffset = 0;
  VkBufferRec streamBuffer;
  bool passOpen = false;
  // Stays -1 until vkMemoryBudget reads the environment; then 0 means no cap, and a positive value
  // is the cap in bytes.
  int64_t memoryBudget = -1;
  // Starts above completedSerial, so work stamped for the first batch is not taken for finished.
  int32_t nextSerial = 1;
  bool timestampsOk = true;
  int32_t nextTextureId = 1;
  // The open batch's descriptor pools and pass count, filled by the drawing code.
  std::vector<vkapi::VkHandle> batchDescriptorPools;
  int32_t poolSetUnits = 0;
  int32_t passesInBatch = 0;
};

// The one context of the process.
VulkanContext& vkCtx();

// Seams for tests: the loader library's names, tried in order, and a hook run after each step that
// fills the entry-point table (0 global, 1 instance, 2 device), which may wrap any entry.
struct VkLoaderSeams {
  // The first name that dlopen accepts wins. Changes have no effect once a library is open.
  std::vector<std::string> libraryNames{"libvulkan.so.1", "libvulkan.so"};
  std::function<void(vkapi::VkTable& table, int step)> afterFill;
};
VkLoaderSeams& vkLoaderSeams();

// Loader.
bool loadVulkan();
// Needs the vkGetInstanceProcAddr found by loadVulkan. It fills the device-level entries too, so
// running it after loadDeviceFunctions would put the instance's versions back.
void loadInstanceFunctions(vkapi::VkInstance instance);
void loadDeviceFunctions(vkapi::VkDevice device);

// Instance and device.
vkapi::VkDevice dev();
void vkCheck(vkapi::VkResult result, const char* step);
vkapi::VkBool32 onValidationMessage(uint32_t severity, vkapi::VkFlags types,
                                    const vkapi::VkDebugUtilsMessengerCallbackData* data, void* user);
int32_t supportedSamples(int32_t n);
bool formatSupports(uint32_t vkFormat, vkapi::VkFlags featureBits);
bool isDepthFormat(TextureFormat format);
uint32_t vkFormatOf(TextureFormat format);
// The score by which the device choice ranks a GPU of the loader's list.
int32_t vkDeviceScore(uint32_t deviceType, const char* name, int32_t index, const std::string& wanted);
GpuInfo vkDriverInfo(const vkapi::VkPhysicalDeviceProperties& properties);

// Device memory.
Allocation allocate(uint64_t size, uint64_t alignment, uint32_t memoryTypeBits, MemoryKind kind);
void freeAllocation(const Allocation& allocation);
bool carveFromBlock(std::vector<MemoryBlock>& blocks, int32_t block, uint64_t size, uint64_t alignment,
                    Allocation& out);
void returnRange(MemoryBlock& block, uint64_t offset, uint64_t size);
struct VkMemoryStats {
  // held counts whole blocks, free parts included. budget is the cap from the environment if there
  // is one, otherwise the driver's figure.
  uint64_t held = 0, budget = 0, heap = 0;
  bool budgetKnown = false;
};
VkMemoryStats memoryStats();
std::string memoryReport();
// Formats only the figures it is given and reads no context, so it works without a device.
std::string memoryReportText(const VkMemoryStats& stats);

// Command batches, retirement, deferred destruction, submission.
vkapi::VkCommandBuffer beginCommands();
vkapi::VkCommandBuffer uploadCommands();
vkapi::VkCommandBuffer frameCommands();
void waitFence(vkapi::VkHandle fence);
void retireSubmissions();
void releaseIdleMemory();
void deferDestroy(DeferredKind kind, vkapi::VkHandle handle, const Allocation& memory);
void destroyDeferred(const DeferredDestroy& record);
void submitBatch(bool wait, vkapi::VkHandle waitSemaphore, vkapi::VkHandle signalSemaphore);
void waitForSerial(int32_t serial);

struct VkTimer final : GpuTimerObj {
  VkTimer() : GpuTimerObj(GpuBackendKind::vulkan) {}
  struct Slot {
    int32_t startSerial = 0, endSerial = 0, tag = 0;
  };
  std::array<Slot, 2> slots{};
  std::array<bool, 2> pending{};
  int32_t current = 0;
};
GpuTimer newVkTimer();
void beginVkTimer(VkTimer* timer, int32_t tag);
void endVkTimer(VkTimer* timer);
bool vkTimerBusy(VkTimer* timer);

// Textures and buffers.
struct VkTexture final : GpuTextureObj {
  VkTexture() : GpuTextureObj(GpuBackendKind::vulkan) {}
  vkapi::VkHandle image = 0;
  Allocation memory;
  uint32_t vkFormat = 0;
  vkapi::VkHandle view = 0;
  std::vector<vkapi::VkHandle> layerViews;
  bool linear = false;
  bool repeat = false;
  int32_t mipLevels = 1;
  int32_t samples = 0;
  int32_t id = 0;
  int32_t lastUse = 0;
  bool borrowed = false;
  int32_t restingLayout = 0;
};
constexpr int32_t kRestingLayout = 0x7FFFFFFF;

uint32_t textureVkFormat(const VkTexture& texture);
std::shared_ptr<VkTexture> newVkTexture(int32_t width, int32_t height, TextureFormat format,
                                        const void* pixels, bool linear, bool clamp);
void make(VkTexture& texture, bool mipmaps);
int32_t mipLevelsFor(int32_t width, int32_t height, bool mipmaps);
vkapi::VkHandle newImageView(const VkTexture& texture, int32_t layer, int32_t level, bool whole);
vkapi::VkHandle layerView(VkTexture& texture, int32_t layer);
vkapi::VkFlags textureAspect(const VkTexture& texture);
void transitionImage(vkapi::VkCommandBuffer cmd, const VkTexture& texture, int32_t oldLayout,
                     int32_t newLayout, int32_t layer, int32_t level, vkapi::VkFlags sourceStage);
vkapi::VkCommandBuffer commandsForTexture(VkTexture& texture);
void uploadTextureRegion(VkTexture& texture, int32_t layer, int32_t x, int32_t y, int32_t w, int32_t h,
                         const void* pixels, int32_t rowLength);
void clearTexture(VkTexture& texture, int32_t layer);
void destroyVkTexture(VkTexture& texture);
VkBufferRec newVkBuffer(int64_t size, MemoryKind kind);
VkBufferRec stagingBuffer(int64_t size);
void releaseBuffer(VkBufferRec& record);
// The CPU writes at address and the GPU is pointed at buffer plus offset, as vkBindFanIndices does
// for its indices.
struct StreamSpace {
  vkapi::VkHandle buffer = 0;
  int64_t offset = 0;
  uint8_t* address = nullptr;
};
StreamSpace streamSpace(int64_t size, int64_t alignment);
// A float as a half float, nearest with ties to even (infinities and NaN kept).
uint16_t halfFromFloat(float value);

// Limits of the staging pool.
constexpr int64_t kStagingPoolCap = 100663296;  // 96 MiB
constexpr int64_t kPooledBufferMax = 4194304;   // 4 MiB
constexpr int32_t kMaxInFlight = 24;

}  // namespace mirsel
