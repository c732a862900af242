// The Vulkan types, constants and entry points this program uses, written out here: the backend
// opens the loader library at run time and never sees the platform's headers. Only the fields and
// values the backend reads or writes are named; structures keep the driver's exact layout.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirsel::vkapi {

// Dispatchable handles are pointers; the others are 64-bit numbers on every platform we build for.
using VkInstance = struct VkInstanceT*;
using VkPhysicalDevice = struct VkPhysicalDeviceT*;
using VkDevice = struct VkDeviceT*;
using VkQueue = struct VkQueueT*;
using VkCommandBuffer = struct VkCommandBufferT*;
using VkHandle = uint64_t;
using VkBool32 = uint32_t;
using VkDeviceSize = uint64_t;
using VkResult = int32_t;
using VkFlags = uint32_t;

// Zero and positive results are not failures; errors are negative. A caller that must tell "not
// finished yet" from "broken" has to compare with both VK_SUCCESS and VK_NOT_READY, as a test
// against VK_SUCCESS alone lumps them together.
constexpr VkResult VK_SUCCESS = 0;
// A fence that has not signalled yet, or a query whose result is not available, answers with this.
// It asks the caller to try again later.
constexpr VkResult VK_NOT_READY = 1;
constexpr VkResult VK_ERROR_OUT_OF_DEVICE_MEMORY = -2;
// Once this comes back the logical device is finished: later submissions fail too, and a new
// device with new objects has to be made to go on.
constexpr VkResult VK_ERROR_DEVICE_LOST = -4;
constexpr VkResult VK_ERROR_INCOMPATIBLE_DRIVER = -9;
// All 64 bits set. As a size it means "from the offset to the end", so a caller with a nonzero
// offset does not subtract it.
constexpr VkDeviceSize VK_WHOLE_SIZE = ~uint64_t{0};
// Put in both family fields of a barrier, this says that no queue family hands the resource to
// another. The barrier structures default to it, since a zero there would name family 0.
constexpr uint32_t VK_QUEUE_FAMILY_IGNORED = ~0u;

// The driver reads this tag first to learn what a structure is, so a wrong value makes it misread
// the bytes that follow. The fixed underlying type keeps the tag at four bytes, which the layout
// of each tagged structure relies on. Gaps in the numbers are kinds not listed here, so a new
// entry needs its own explicit value rather than the next one in line.
enum VkStructureType : uint32_t {
  stApplicationInfo = 0,
  stInstanceCreateInfo = 1,
  stDeviceQueueCreateInfo = 2,
  stDeviceCreateInfo = 3,
  stSubmitInfo = 4,
  stMemoryAllocateInfo = 5,
  stFenceCreateInfo = 8,
  stSemaphoreCreateInfo = 9,
  stQueryPoolCreateInfo = 11,
  stBufferCreateInfo = 12,
  stImageCreateInfo = 14,
  stImageViewCreateInfo = 15,
  stShaderModuleCreateInfo = 16,
  stPipelineCacheCreateInfo = 17,
  stPipelineShaderStageCreateInfo = 18,
  stPipelineVertexInputStateCreateInfo = 19,
  stPipelineInputAssemblyStateCreateInfo = 20,
  stPipelineViewportStateCreateInfo = 22,
  stPipelineRasterizationStateCreateInfo = 23,
  stPipelineMultisampleStateCreateInfo = 24,
  stPipelineDepthStencilStateCreateInfo = 25,
  stPipelineColorBlendStateCreateInfo = 26,
  stPipelineDynamicStateCreateInfo = 27,
  stGraphicsPipelineCreateInfo = 28,
  stPipelineLayoutCreateInfo = 30,
  stSamplerCreateInfo = 31,
  stDescriptorSetLayoutCreateInfo = 32,
  stDescriptorPoolCreateInfo = 33,
  stDescriptorSetAllocateInfo = 34,
  stWriteDescriptorSet = 35,
  stFramebufferCreateInfo = 37,
  stRenderPassCreateInfo = 38,
  stCommandPoolCreateInfo = 39,
  stCommandBufferAllocateInfo = 40,
  stCommandBufferBeginInfo = 42,
  stRenderPassBeginInfo = 43,
  stBufferMemoryBarrier = 44,
  stImageMemoryBarrier = 45,
  // Extension tags are 1000000000 plus 1000 times (extension number minus 1) plus an offset within
  // the extension. The swapchain extension is number 2, which gives 1000001000 for its first
  // structure and 1000001001 for the second.
  stSwapchainCreateInfo = 1000001000,
  stPresentInfo = 1000001001,
  stXlibSurfaceCreateInfo = 1000004000,
  stWaylandSurfaceCreateInfo = 1000006000,
  stPhysicalDeviceMemoryProperties2 = 1000059006,
  stDebugUtilsMessengerCallbackData = 1000128003,
  stDebugUtilsMessengerCreateInfo = 1000128004,
  stPhysicalDeviceMemoryBudgetProperties = 1000237000,
};

// Memory property bits.
constexpr VkFlags kMemDeviceLocal = 1, kMemHostVisible = 2, kMemHostCoherent = 4, kMemHostCached = 8;
// Tested against VkMemoryHeap::flags. It has the same value as kMemDeviceLocal, but that one
// belongs to VkMemoryType::propertyFlags.
constexpr VkFlags kHeapDeviceLocal = 1;
// Tested against VkQueueFamilyProperties::queueFlags. A family with this bit can also run transfer
// commands, even if it does not report a transfer bit.
constexpr VkFlags kQueueGraphics = 1;
// Physical device types.
constexpr uint32_t kTypeOther = 0, kTypeIntegrated = 1, kTypeDiscrete = 2, kTypeVirtual = 3, kTypeCpu = 4;

// Image layouts.
constexpr int32_t kLayoutUndefined = 0, kLayoutColorAttachment = 2, kLayoutDepthAttachment = 3,
                  kLayoutShaderRead = 5, kLayoutTransferSrc = 6, kLayoutTransferDst = 7,
                  kLayoutPresentSrc = 1000001002;
// Pipeline stages.
constexpr VkFlags kStageTopOfPipe = 0x1, kStageVertexShader = 0x8, kStageFragmentShader = 0x80,
                  kStageEarlyFragmentTests = 0x100, kStageLateFragmentTests = 0x200,
                  kStageColorAttachmentOutput = 0x400, kStageTransfer = 0x1000,
                  kStageBottomOfPipe = 0x2000;
// Access bits.
constexpr VkFlags kAccessShaderRead = 0x20, kAccessColorRead = 0x80, kAccessColorWrite = 0x100,
                  kAccessDepthRead = 0x200, kAccessDepthWrite = 0x400, kAccessTransferRead = 0x800,
                  kAccessTransferWrite = 0x1000;
// Image usage bits.
constexpr VkFlags kUsageTransferSrc = 0x1, kUsageTransferDst = 0x2, kUsageSampled = 0x4,
                  kUsageColorAttachment = 0x10, kUsageDepthAttachment = 0x20;
// A view, barrier, clear or copy names the part of the image it touches with these bits, and the
// bit has to suit the image's format: depth for a depth format, colour for a colour one.
constexpr VkFlags kAspectColor = 1, kAspectDepth = 2;
// Compared with the feature masks in VkFormatProperties. It is not interchangeable with
// kUsageColorAttachment (0x10), which goes into VkImageCreateInfo::usage; mixing the two would
// test an unrelated bit.
constexpr VkFlags kFormatFeatureColorAttachment = 0x80;

// A 2D image or copy region still needs a depth of 1; a depth of 0 describes an empty box and is
// not valid.
struct VkExtent3D {
  uint32_t width, height, depth;
};
struct VkOffset3D {
  int32_t x, y, z;
};

// apiVersion is packed as major << 22 | minor << 12 | patch, so 1.1.0 is 4194304 + 4096 = 4198400.
// The default of 0 is treated as a request for version 1.0.
struct VkApplicationInfo {
  VkStructureType sType = stApplicationInfo;
  const void* pNext = nullptr;
  const char* pApplicationName = nullptr;
  uint32_t applicationVersion = 0;
  const char* pEngineName = nullptr;
  uint32_t engineVersion = 0;
  uint32_t apiVersion = 0;
};

// The layer and extension names are arrays of C strings that must stay alive until
// vkCreateInstance returns. A VkDebugUtilsMessengerCreateInfo hung on pNext also receives messages
// from instance creation itself, before a messenger object can exist.
struct VkInstanceCreateInfo {
  VkStructureType sType = stInstanceCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  const VkApplicationInfo* pApplicationInfo = nullptr;
  uint32_t enabledLayerCount = 0;
  const char* const* ppEnabledLayerNames = nullptr;
  uint32_t enabledExtensionCount = 0;
  const char* const* ppEnabledExtensionNames = nullptr;
};

// Filled by the driver as an array, in two calls: one with a null array to learn the count, one to
// fetch that many. The stride is sizeof, here 256 + 4 = 260 bytes, so the name has to keep its
// full fixed length although it ends at its first zero byte.
struct VkExtensionProperties {
  char extensionName[256];
  uint32_t specVersion;
};

struct VkLayerProperties {
  char layerName[256];
  uint32_t specVersion;
  uint32_t implementationVersion;
  char description[256];
};

// The device limits, in the driver's order; only a few are read by name.
struct VkPhysicalDeviceLimits {
  // The four dimensions are the limits for 1D, 2D, 3D and cube images, in that order, so the
  // largest 2D side is maxImageDimensions[1]. This row holds 11 four-byte values, 44 bytes, and
  // the compiler then pads to 48 for the 64-bit values below.
  uint32_t maxImageDimensions[4], maxImageArrayLayers, maxTexelBufferElements, maxUniformBufferRange,
      maxStorageBufferRange, maxPushConstantsSize, maxMemoryAllocationCount, maxSamplerAllocationCount;
  VkDeviceSize bufferImageGranularity, sparseAddressSpaceSize;
  // The arrays here each stand for a run of separate driver fields, folded together to save naming
  // them. What matters is the element count: the row is 51 four-byte values, taking the structure
  // from byte 64 to byte 268. Changing one array's length shifts each later limit.
  uint32_t maxBoundDescriptorSets, maxPerStage[7], maxDescriptorSet[8], maxVertexInput[4],
      maxVertexOutputComponents, maxTessellation[8], maxGeometry[5], maxFragment[4],
      maxComputeSharedMemorySize, maxComputeWorkGroupCount[3], maxComputeWorkGroupInvocations,
      maxComputeWorkGroupSize[3], subPixelPrecisionBits, subTexelPrecisionBits, mipmapPrecisionBits,
      maxDrawIndexedIndexValue, maxDrawIndirectCount;
  float maxSamplerLodBias, maxSamplerAnisotropy;
  uint32_t maxViewports, maxViewportDimensions[2];
  float viewportBoundsRange[2];
  uint32_t viewportSubPixelBits;
  // At byte 300 the fields so far end off an eight-byte boundary, so four bytes of padding come
  // first and this sits at 304. The size_t width is part of the layout: the 504-byte total below
  // holds only where size_t has eight bytes.
  size_t minMemoryMapAlignment;
  VkDeviceSize minTexelBufferOffsetAlignment, minUniformBufferOffsetAlignment,
      minStorageBufferOffsetAlignment;
  // The lowest offset is signed while its highest counterpart is unsigned, because the minimum is
  // a negative number. The gather pair below follows the same pattern.
  int32_t minTexelOffset;
  uint32_t maxTexelOffset;
  int32_t minTexelGatherOffset;
  uint32_t maxTexelGatherOffset;
  float minInterpolationOffset, maxInterpolationOffset;
  uint32_t subPixelInterpolationOffsetBits, maxFramebufferWidth, maxFramebufferHeight,
      maxFramebufferLayers;
  // These are masks of sample counts, where the bit's value is the count itself: 1, 2, 4, 8 and so
  // on. A mask of 13 (1 + 4 + 8) allows 1, 4 or 8 samples. For a target with colour and depth, a
  // count must be in both masks.
  VkFlags framebufferColorSampleCounts, framebufferDepthSampleCounts, framebufferStencilSampleCounts,
      framebufferNoAttachmentsSampleCounts;
  uint32_t maxColorAttachments;
  VkFlags sampledImageSampleCounts[4], storageImageSampleCounts;
  uint32_t maxSampleMaskWords;
  VkBool32 timestampComputeAndGraphics;
  // Nanoseconds per timestamp tick. A difference of 1000 ticks with a period of 52.08 is 52080 ns,
  // so raw query values mean nothing as times until multiplied by this.
  float timestampPeriod;
  uint32_t maxClipDistances, maxCullDistances, maxCombinedClipAndCullDistances,
      discreteQueuePriorities;
  float pointSizeRange[2], lineWidthRange[2], pointSizeGranularity, lineWidthGranularity;
  VkBool32 strictLines, standardSampleLocations;
  // nonCoherentAtomSize is the granularity for flushing or invalidating mapped memory that lacks
  // kMemHostCoherent: the ranges have to be rounded out to multiples of it.
  VkDeviceSize optimalBufferCopyOffsetAlignment, optimalBufferCopyRowPitchAlignment,
      nonCoherentAtomSize;
};
// The driver writes the whole structure into the caller's memory, so a short declaration would let
// it write past the end. The check catches a lost or added field, but not two fields of equal size
// swapped, nor a change that padding swallows.
static_assert(sizeof(VkPhysicalDeviceLimits) == 504);

// vkGetPhysicalDeviceProperties fills this. The vendor, device and driver numbers with
// pipelineCacheUUID tell whether a saved pipeline cache belongs to this device and driver.
struct VkPhysicalDeviceProperties {
  uint32_t apiVersion, driverVersion, vendorID, deviceID, deviceType;
  char deviceName[256];
  uint8_t pipelineCacheUUID[16];
  VkPhysicalDeviceLimits limits;
  VkBool32 sparseProperties[5];
};
// The sum is 20 bytes of numbers, 256 of name and 16 of UUID, making 292; padding to 296; 504 of
// limits, making 800; five switches, making 820; and padding to a multiple of eight, 824.
static_assert(sizeof(VkPhysicalDeviceProperties) == 824);

// 55 switches in the driver's order; the backend names three of them.
struct VkPhysicalDeviceFeatures {
  // The same structure serves both ways: the driver reports what it supports in it, and
  // VkDeviceCreateInfo::pEnabledFeatures asks for what to turn on. Asking for a switch the device
  // did not report makes device creation fail, so each one wanted should be copied from the report
  // rather than set blindly.
  VkBool32 flag[55];
};
// Positions in VkPhysicalDeviceFeatures::flag, counted from 0. They depend on the driver's field
// order, so a further name needs the exact position of its field. Without independent blend all
// colour attachments of a pipeline must share one blend state, and without wide lines the line
// width must stay 1.
constexpr int kFeatureIndependentBlend = 3, kFeatureWideLines = 15, kFeatureOcclusionQueryPrecise = 23;

// heapIndex points into memoryHeaps of the same VkPhysicalDeviceMemoryProperties. Several types
// may share a heap, so space used through one type is gone for the others too.
struct VkMemoryType {
  VkFlags propertyFlags;
  uint32_t heapIndex;
};
struct VkMemoryHeap {
  VkDeviceSize size;
  VkFlags flags;
};
// Just the first memoryTypeCount types and memoryHeapCount heaps carry meaning; loops must stop at
// the counts, not at the array lengths. The driver orders types so that the first one that fits is
// normally the one to prefer.
struct VkPhysicalDeviceMemoryProperties {
  uint32_t memoryTypeCount;
  VkMemoryType memoryTypes[32];
  uint32_t memoryHeapCount;
  VkMemoryHeap memoryHeaps[16];
};
// 4 + 32 * 8 = 260 bytes of types, 4 for the heap count, then 16 heaps of 16 bytes: 520. A heap
// holds 12 bytes of data, but its 64-bit size rounds it up to 16.
static_assert(sizeof(VkPhysicalDeviceMemoryProperties) == 520);

// An output structure, which is why pNext is not const: it is chained from
// VkPhysicalDeviceMemoryProperties2::pNext and the driver fills it if it supports the memory
// budget extension. Entries are indexed by heap. heapBudget is how much this process can expect to
// use in total, heapUsage how much it uses now, so the room left is their difference, which can
// fall below zero.
struct VkPhysicalDeviceMemoryBudgetProperties {
  VkStructureType sType = stPhysicalDeviceMemoryBudgetProperties;
  void* pNext = nullptr;
  VkDeviceSize heapBudget[16]{};
  VkDeviceSize heapUsage[16]{};
};
// The caller sets sType and pNext before the query, and the driver fills the rest along with
// whatever is chained. The defaults leave the chain empty, in which case the answer is the same as
// that of the plain query.
struct VkPhysicalDeviceMemoryProperties2 {
  VkStructureType sType = stPhysicalDeviceMemoryProperties2;
  void* pNext = nullptr;
  VkPhysicalDeviceMemoryProperties memoryProperties{};
};

// A family's place in the returned array is its queueFamilyIndex elsewhere. timestampValidBits of
// 0 means timestamps cannot be written on its queues; with fewer than 64, say 36, just the low 36
// bits count and differences have to be masked to survive wraparound.
struct VkQueueFamilyProperties {
  VkFlags queueFlags;
  uint32_t queueCount;
  uint32_t timestampValidBits;
  VkExtent3D minImageTransferGranularity;
};

// Support is reported per tiling, so an image made with the default tiling of 0 has to be checked
// against optimalTilingFeatures; linearTilingFeatures may well differ for the same format.
struct VkFormatProperties {
  VkFlags linearTilingFeatures, optimalTilingFeatures, bufferFeatures;
};

// pQueuePriorities must point to queueCount floats between 0 and 1, even for a single queue.
// Neither default is usable as it stands: the count is 0 and the pointer null.
struct VkDeviceQueueCreateInfo {
  VkStructureType sType = stDeviceQueueCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  uint32_t queueFamilyIndex = 0;
  uint32_t queueCount = 0;
  const float* pQueuePriorities = nullptr;
};

// A null pEnabledFeatures leaves each optional feature off. Extensions have to be enabled here by
// name before their device commands may be used; an instance extension does not switch on its
// device counterpart.
struct VkDeviceCreateInfo {
  VkStructureType sType = stDeviceCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  uint32_t queueCreateInfoCount = 0;
  const VkDeviceQueueCreateInfo* pQueueCreateInfos = nullptr;
  uint32_t enabledLayerCount = 0;
  const char* const* ppEnabledLayerNames = nullptr;
  uint32_t enabledExtensionCount = 0;
  const char* const* ppEnabledExtensionNames = nullptr;
  const VkPhysicalDeviceFeatures* pEnabledFeatures = nullptr;
};

// Command buffers from the pool can be submitted to queues of this family and no other. With flags
// left at 0 they cannot be reset one by one, only together with the pool.
struct VkCommandPoolCreateInfo {
  VkStructureType sType = stCommandPoolCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  uint32_t queueFamilyIndex = 0;
};

// New queries hold undefined state and have to be reset by vkCmdResetQueryPool before first use,
// and again before each reuse. That reset must be recorded outside a render pass.
struct VkQueryPoolCreateInfo {
  VkStructureType sType = stQueryPoolCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  uint32_t queryType = 0;  // 0 occlusion, 2 timestamp
  uint32_t queryCount = 0;
  VkFlags pipelineStatistics = 0;
};

// With a size of 0 the cache starts empty. Saved data from another device or driver does not by
// itself make creation fail; the driver ignores it and starts empty, so stale data costs compile
// time, not correctness.
struct VkPipelineCacheCreateInfo {
  VkStructureType sType = stPipelineCacheCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  size_t initialDataSize = 0;
  const void* pInitialData = nullptr;
};

// allocationSize should come from VkMemoryRequirements::size, which can exceed the size asked for.
// The device also caps the number of live allocations (maxMemoryAllocationCount), so one
// allocation per resource can run out before memory does.
struct VkMemoryAllocateInfo {
  VkStructureType sType = stMemoryAllocateInfo;
  const void* pNext = nullptr;
  VkDeviceSize allocationSize = 0;
  uint32_t memoryTypeIndex = 0;
};

// Bit i of memoryTypeBits set means memory type i is allowed: 10 (binary 1010) permits types 1 and
// 3. A choice has to satisfy this mask and also have the wanted property flags. The offset given
// when binding must be a multiple of alignment.
struct VkMemoryRequirements {
  VkDeviceSize size;
  VkDeviceSize alignment;
  uint32_t memoryTypeBits;
};

// The defaults describe a single-sampled 2D image with one mip level and one layer. extent, format
// and usage start at zero and have to be set, extent.depth to 1. Since the image starts in the
// undefined layout, a barrier or render pass has to move it to a usable one first.
struct VkImageCreateInfo {
  VkStructureType sType = stImageCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  uint32_t imageType = 1;  // 2D
  uint32_t format = 0;
  VkExtent3D extent{};
  uint32_t mipLevels = 1;
  uint32_t arrayLayers = 1;
  uint32_t samples = 1;
  uint32_t tiling = 0;  // optimal
  // Each later use needs its bit here, as usage cannot be added afterwards. An image that is
  // uploaded to and then sampled needs kUsageTransferDst | kUsageSampled, which is 0x6.
  VkFlags usage = 0;
  uint32_t sharingMode = 0;  // exclusive
  uint32_t queueFamilyIndexCount = 0;
  const uint32_t* pQueueFamilyIndices = nullptr;
  int32_t initialLayout = kLayoutUndefined;
};

// Used for views, barriers and clears, where it can span many levels and layers. A
// value-initialised range has an empty aspect and zero counts, which selects nothing and is not
// valid, so owners of such a member have to fill it.
struct VkImageSubresourceRange {
  VkFlags aspectMask;
  uint32_t baseMipLevel, levelCount, baseArrayLayer, layerCount;
};
// Unlike VkImageSubresourceRange this names a single mip level, so copying a whole mip chain takes
// one region per level.
struct VkImageSubresourceLayers {
  VkFlags aspectMask;
  uint32_t mipLevel, baseArrayLayer, layerCount;
};

// The view has to be destroyed before its image. Its subresourceRange limits what shaders or
// attachments see: a view used as a framebuffer attachment must cover exactly one mip level.
struct VkImageViewCreateInfo {
  VkStructureType sType = stImageViewCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  VkHandle image = 0;
  uint32_t viewType = 1;  // 1 2D, 5 2D array
  uint32_t format = 0;
  uint32_t components[4]{};  // identity
  VkImageSubresourceRange subresourceRange{};
};

// A buffer has no memory when created: the order is create, ask for the requirements, allocate,
// bind, and then use. A size of 0, the default, is not allowed.
struct VkBufferCreateInfo {
  VkStructureType sType = stBufferCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  VkDeviceSize size = 0;
  VkFlags usage = 0;
  uint32_t sharingMode = 0;
  uint32_t queueFamilyIndexCount = 0;
  const uint32_t* pQueueFamilyIndices = nullptr;
};

// commandBufferCount starts at 0 and has to be set; the output array must have room for that many.
// Destroying the pool frees its buffers along with it.
struct VkCommandBufferAllocateInfo {
  VkStructureType sType = stCommandBufferAllocateInfo;
  const void* pNext = nullptr;
  VkHandle commandPool = 0;
  uint32_t level = 0;  // primary
  uint32_t commandBufferCount = 0;
};

struct VkCommandBufferBeginInfo {
  VkStructureType sType = stCommandBufferBeginInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  const void* pInheritanceInfo = nullptr;
};

// Orders earlier accesses (src) before later ones (dst) and changes the layout between them. An
// oldLayout of kLayoutUndefined lets the driver throw the contents away, so it suits an image
// about to be overwritten; to keep the pixels the true current layout is required. newLayout also
// defaults to undefined, which is not a valid target, so it has to be set.
struct VkImageMemoryBarrier {
  VkStructureType sType = stImageMemoryBarrier;
  const void* pNext = nullptr;
  VkFlags srcAccessMask = 0;
  VkFlags dstAccessMask = 0;
  int32_t oldLayout = 0;
  int32_t newLayout = 0;
  uint32_t srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  uint32_t dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  VkHandle image = 0;
  VkImageSubresourceRange subresourceRange{};
};

// bufferRowLength and bufferImageHeight count texels, not bytes, and 0 means rows packed to the
// width of imageExtent. For a 100-texel-wide region in rows of 128 texels at 4 bytes each, the
// length is 128 and rows start 512 bytes apart.
struct VkBufferImageCopy {
  VkDeviceSize bufferOffset;
  uint32_t bufferRowLength;
  uint32_t bufferImageHeight;
  VkImageSubresourceLayers imageSubresource;
  VkOffset3D imageOffset;
  VkExtent3D imageExtent;
};

// The image's format decides which member the driver reads: float32 for normalised and float
// formats, int32 or uint32 for signed and unsigned integer ones. Writing 1.0f for an integer
// format would clear it to the float's bit pattern, 1065353216.
union VkClearColorValue {
  float float32[4];
  int32_t int32[4];
  uint32_t uint32[4];
};
struct VkClearDepthStencilValue {
  float depth;
  uint32_t stencil;
};

// With flags at 0 the fence starts unsignalled, so waiting on it before a submission carries it
// lasts until the timeout. Setting bit 1 makes it start signalled, which suits a frame loop that
// waits before its first submit. A signalled fence must be reset before it is submitted again.
struct VkFenceCreateInfo {
  VkStructureType sType = stFenceCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
};

// pWaitDstStageMask has no count of its own: it runs parallel to pWaitSemaphores and needs
// waitSemaphoreCount entries. Each mask says which stages hold back for that semaphore; earlier
// stages may already run.
struct VkSubmitInfo {
  VkStructureType sType = stSubmitInfo;
  const void* pNext = nullptr;
  uint32_t waitSemaphoreCount = 0;
  const VkHandle* pWaitSemaphores = nullptr;
  const VkFlags* pWaitDstStageMask = nullptr;
  uint32_t commandBufferCount = 0;
  const VkCommandBuffer* pCommandBuffers = nullptr;
  uint32_t signalSemaphoreCount = 0;
  const VkHandle* pSignalSemaphores = nullptr;
};

// The driver builds this and hands over a pointer, so there are no defaults. The fields are the
// leading part of the driver's structure, which makes it fit for reading through that pointer but
// not for copying whole or for making one to send. The strings last just for the duration of the
// callback, and pMessageIdName may be null.
struct VkDebugUtilsMessengerCallbackData {
  VkStructureType sType;
  const void* pNext;
  VkFlags flags;
  const char* pMessageIdName;
  int32_t messageIdNumber;
  const char* pMessage;
};
using PFN_vkDebugUtilsMessengerCallbackEXT = VkBool32 (*)(uint32_t severity, VkFlags types,
                                                          const VkDebugUtilsMessengerCallbackData* data,
                                                          void* user);
// Both masks start at 0, which is not valid: severities and types have to be chosen. The driver
// may call pfnUserCallback from whichever thread made the offending call, so what pUserData points
// to must tolerate that and outlive the messenger. The callback should return 0, as a nonzero
// result asks for the triggering call to be abandoned.
struct VkDebugUtilsMessengerCreateInfo {
  VkStructureType sType = stDebugUtilsMessengerCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  VkFlags messageSeverity = 0;
  VkFlags messageType = 0;
  PFN_vkDebugUtilsMessengerCallbackEXT pfnUserCallback = nullptr;
  void* pUserData = nullptr;
};


// Drawing: render passes, framebuffers, programs, pipelines, descriptors and their commands.
struct VkOffset2D {
  int32_t x, y;
};
struct VkExtent2D {
  uint32_t width, height;
};
// The second member is a size, not a far corner: offset (10, 20) with extent 100 by 50 covers x 10
// to 109 and y 20 to 69.
struct VkRect2D {
  VkOffset2D offset;
  VkExtent2D extent;
};
// Vulkan puts the origin at the top left with y growing downwards, opposite to OpenGL's window
// coordinates, and clip-space depth runs from 0 to 1. Projection code shared with an OpenGL
// backend has to allow for both.
struct VkViewport {
  float x, y, width, height, minDepth, maxDepth;
};
// Both members start at the same address, so an attachment's entry holds either a colour or a
// depth value, chosen by its format. Writing depthStencil after color overwrites the first two
// colour components.
union VkClearValue {
  VkClearColorValue color;
  VkClearDepthStencilValue depthStencil;
};
// Zero in the load and store fields means load and store. A load op of 1 clears and 2 leaves the
// contents undefined; a store op of 1 lets the results be dropped. Starting from kLayoutUndefined
// discards what was there, so it does not go with loading. The render pass itself moves the image
// to finalLayout at its end.
struct VkAttachmentDescription {
  VkFlags flags;
  uint32_t format, samples, loadOp, storeOp, stencilLoadOp, stencilStoreOp;
  int32_t initialLayout, finalLayout;
};
// The number is an index into the render pass's pAttachments, or VK_ATTACHMENT_UNUSED for a slot
// left empty. The driver switches the attachment to this layout for the subpass, without a
// separate barrier.
struct VkAttachmentReference {
  uint32_t attachment;
  int32_t layout;
};
// pResolveAttachments has no count: it is null or has colorAttachmentCount entries, each receiving
// the resolved samples of the colour attachment at the same place. pDepthStencilAttachment is a
// single reference, null when there is no depth.
struct VkSubpassDescription {
  VkFlags flags;
  uint32_t pipelineBindPoint;
  uint32_t inputAttachmentCount;
  const VkAttachmentReference* pInputAttachments;
  uint32_t colorAttachmentCount;
  const VkAttachmentReference* pColorAttachments;
  const VkAttachmentReference* pResolveAttachments;
  const VkAttachmentReference* pDepthStencilAttachment;
  uint32_t preserveAttachmentCount;
  const uint32_t* pPreserveAttachments;
};
// A subpass number of ~0u stands for the commands before or after the render pass. Such a
// dependency is how work inside the pass is ordered against, for instance, a later shader read of
// the finished image.
struct VkSubpassDependency {
  uint32_t srcSubpass, dstSubpass;
  VkFlags srcStageMask, dstStageMask, srcAccessMask, dstAccessMask, dependencyFlags;
};
struct VkRenderPassCreateInfo {
  VkStructureType sType = stRenderPassCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  uint32_t attachmentCount = 0;
  const VkAttachmentDescription* pAttachments = nullptr;
  uint32_t subpassCount = 0;
  const VkSubpassDescription* pSubpasses = nullptr;
  uint32_t dependencyCount = 0;
  const VkSubpassDependency* pDependencies = nullptr;
};
// pAttachments lists image views in the same order as the render pass's attachment descriptions,
// with matching formats and sample counts. Width and height must be set and may not exceed any
// attachment. The views must outlive the framebuffer's use.
struct VkFramebufferCreateInfo {
  VkStructureType sType = stFramebufferCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  VkHandle renderPass = 0;
  uint32_t attachmentCount = 0;
  const VkHandle* pAttachments = nullptr;
  uint32_t width = 0, height = 0, layers = 1;
};
// pClearValues is indexed by attachment number, not by clear order. If attachment 0 is loaded and
// attachment 1, the depth, is cleared, clearValueCount still has to be 2 and entry 0 is ignored.
struct VkRenderPassBeginInfo {
  VkStructureType sType = stRenderPassBeginInfo;
  const void* pNext = nullptr;
  VkHandle renderPass = 0;
  VkHandle framebuffer = 0;
  VkRect2D renderArea{};
  uint32_t clearValueCount = 0;
  const VkClearValue* pClearValues = nullptr;
};
struct VkShaderModuleCreateInfo {
  VkStructureType sType = stShaderModuleCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  // In bytes although pCode points to 32-bit words, so 300 words of SPIR-V give 1200. Passing the
  // word count would hand over a quarter of the program. The module may be destroyed once the
  // pipelines made from it exist.
  size_t codeSize = 0;
  const uint32_t* pCode = nullptr;
};
// binding has to equal the number in the shader's declaration, and stageFlags must include each
// stage that reads it. descriptorCount above 1 makes the binding an array.
struct VkDescriptorSetLayoutBinding {
  uint32_t binding, descriptorType, descriptorCount;
  VkFlags stageFlags;
  const VkHandle* pImmutableSamplers;
};
struct VkDescriptorSetLayoutCreateInfo {
  VkStructureType sType = stDescriptorSetLayoutCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  uint32_t bindingCount = 0;
  const VkDescriptorSetLayoutBinding* pBindings = nullptr;
};
// A set layout's place in pSetLayouts is the set number that shaders use. Pipelines and the
// descriptor sets bound for them must agree on these layouts. The push constant pointer is left
// untyped, which fits as long as its count stays 0.
struct VkPipelineLayoutCreateInfo {
  VkStructureType sType = stPipelineLayoutCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  uint32_t setLayoutCount = 0;
  const VkHandle* pSetLayouts = nullptr;
  uint32_t pushConstantRangeCount = 0;
  const void* pPushConstantRanges = nullptr;
};
struct VkPipelineShaderStageCreateInfo {
  VkStructureType sType = stPipelineShaderStageCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  // One bit from the shader stage set, where vertex is 0x1 and fragment 0x10. The kStage constants
  // above are pipeline stages with other values (0x8 and 0x80) and must not be used here.
  VkFlags stage = 0;
  VkHandle module = 0;
  const char* pName = "main";
  const void* pSpecializationInfo = nullptr;
};
// stride is the distance in bytes between consecutive elements. inputRate 0 advances per vertex, 1
// per instance.
struct VkVertexInputBindingDescription {
  uint32_t binding, stride, inputRate;
};
// offset counts bytes from the start of one element of its binding. With a three-float position
// followed by a two-float coordinate, the offsets are 0 and 12 and the binding's stride is 20.
struct VkVertexInputAttributeDescription {
  uint32_t location, binding, format, offset;
};
struct VkPipelineVertexInputStateCreateInfo {
  VkStructureType sType = stPipelineVertexInputStateCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  uint32_t vertexBindingDescriptionCount = 0;
  const VkVertexInputBindingDescription* pVertexBindingDescriptions = nullptr;
  uint32_t vertexAttributeDescriptionCount = 0;
  const VkVertexInputAttributeDescription* pVertexAttributeDescriptions = nullptr;
};
// The default topology of 0 draws points; triangle lists are 3. A caller that forgets to set it
// gets a valid pipeline with the wrong picture.
struct VkPipelineInputAssemblyStateCreateInfo {
  VkStructureType sType = stPipelineInputAssemblyStateCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  uint32_t topology = 0;
  VkBool32 primitiveRestartEnable = 0;
};
// Null pointers with counts of 1 are right only if the pipeline lists viewport and scissor as
// dynamic states; vkCmdSetViewport and vkCmdSetScissor must then supply both before a draw.
// Without the dynamic states both pointers have to be set.
struct VkPipelineViewportStateCreateInfo {
  VkStructureType sType = stPipelineViewportStateCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  uint32_t viewportCount = 1;
  const VkViewport* pViewports = nullptr;
  uint32_t scissorCount = 1;
  const VkRect2D* pScissors = nullptr;
};
// By default nothing is culled and counter-clockwise triangles face front. A lineWidth other than
// 1 needs the kFeatureWideLines switch enabled. It starts at 1 because 0 would not be valid.
struct VkPipelineRasterizationStateCreateInfo {
  VkStructureType sType = stPipelineRasterizationStateCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  VkBool32 depthClampEnable = 0;
  VkBool32 rasterizerDiscardEnable = 0;
  uint32_t polygonMode = 0;  // fill
  VkFlags cullMode = 0;
  uint32_t frontFace = 0;
  VkBool32 depthBiasEnable = 0;
  float depthBiasConstantFactor = 0, depthBiasClamp = 0, depthBiasSlopeFactor = 0;
  float lineWidth = 1;
};
// rasterizationSamples must equal the sample count of the subpass's attachments, so one program
// drawing to both a plain and a multisampled target needs two pipelines.
struct VkPipelineMultisampleStateCreateInfo {
  VkStructureType sType = stPipelineMultisampleStateCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  uint32_t rasterizationSamples = 1;
  VkBool32 sampleShadingEnable = 0;
  float minSampleShading = 0;
  const uint32_t* pSampleMask = nullptr;
  VkBool32 alphaToCoverageEnable = 0;
  VkBool32 alphaToOneEnable = 0;
};
struct VkStencilOpState {
  uint32_t failOp, passOp, depthFailOp, compareOp, compareMask, writeMask, reference;
};
// depthCompareOp 0 means "never pass", so turning on depthTestEnable without choosing a comparison
// rejects each fragment. Depth writes also happen only while the test is enabled; writing depth
// unconditionally takes the test switched on with "always".
struct VkPipelineDepthStencilStateCreateInfo {
  VkStructureType sType = stPipelineDepthStencilStateCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  VkBool32 depthTestEnable = 0;
  VkBool32 depthWriteEnable = 0;
  uint32_t depthCompareOp = 0;
  VkBool32 depthBoundsTestEnable = 0;
  VkBool32 stencilTestEnable = 0;
  VkStencilOpState front{}, back{};
  float minDepthBounds = 0, maxDepthBounds = 1;
};
// colorWriteMask is one bit per channel, so 15 writes red, green, blue and alpha, and a zeroed
// structure draws nothing visible. The mask applies whether or not blending is enabled.
struct VkPipelineColorBlendAttachmentState {
  VkBool32 blendEnable;
  uint32_t srcColorBlendFactor, dstColorBlendFactor, colorBlendOp;
  uint32_t srcAlphaBlendFactor, dstAlphaBlendFactor, alphaBlendOp;
  VkFlags colorWriteMask;
};
// attachmentCount must match the subpass's colorAttachmentCount, with one state per attachment
// even where blending is off. Unless kFeatureIndependentBlend is enabled, the entries must be
// identical.
struct VkPipelineColorBlendStateCreateInfo {
  VkStructureType sType = stPipelineColorBlendStateCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  VkBool32 logicOpEnable = 0;
  uint32_t logicOp = 0;
  uint32_t attachmentCount = 0;
  const VkPipelineColorBlendAttachmentState* pAttachments = nullptr;
  float blendConstants[4]{};
};
// State listed here is ignored in the pipeline's own structures and has to be set in each command
// buffer before drawing. State 0 is the viewport and 1 the scissor.
struct VkPipelineDynamicStateCreateInfo {
  VkStructureType sType = stPipelineDynamicStateCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  uint32_t dynamicStateCount = 0;
  const uint32_t* pDynamicStates = nullptr;
};
// Gathers the fixed state, programs and layout into one object that cannot be changed afterwards,
// so a different blend, depth or vertex layout needs another pipeline. It can be used with
// renderPass or one compatible with it, meaning the same attachment formats and sample counts. The
// structures pointed to are needed until creation returns, not later.
struct VkGraphicsPipelineCreateInfo {
  VkStructureType sType = stGraphicsPipelineCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  uint32_t stageCount = 0;
  const VkPipelineShaderStageCreateInfo* pStages = nullptr;
  const VkPipelineVertexInputStateCreateInfo* pVertexInputState = nullptr;
  const VkPipelineInputAssemblyStateCreateInfo* pInputAssemblyState = nullptr;
  const void* pTessellationState = nullptr;
  const VkPipelineViewportStateCreateInfo* pViewportState = nullptr;
  const VkPipelineRasterizationStateCreateInfo* pRasterizationState = nullptr;
  const VkPipelineMultisampleStateCreateInfo* pMultisampleState = nullptr;
  const VkPipelineDepthStencilStateCreateInfo* pDepthStencilState = nullptr;
  const VkPipelineColorBlendStateCreateInfo* pColorBlendState = nullptr;
  const VkPipelineDynamicStateCreateInfo* pDynamicState = nullptr;
  VkHandle layout = 0;
  VkHandle renderPass = 0;
  uint32_t subpass = 0;
  VkHandle basePipelineHandle = 0;
  // Matters only with the flag for deriving from another pipeline; -1 together with a zero handle
  // means there is no parent.
  int32_t basePipelineIndex = -1;
};
struct VkSamplerCreateInfo {
  VkStructureType sType = stSamplerCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  uint32_t magFilter = 0, minFilter = 0, mipmapMode = 0;
  uint32_t addressModeU = 0, addressModeV = 0, addressModeW = 0;
  float mipLodBias = 0;
  VkBool32 anisotropyEnable = 0;
  float maxAnisotropy = 1;
  VkBool32 compareEnable = 0;
  uint32_t compareOp = 0;
  // The default maxLod of 0 pins sampling to the view's first mip level, so a mipmapped texture
  // needs it raised to at least its last level. The filters and mipmapMode at 0 mean nearest.
  float minLod = 0, maxLod = 0;
  uint32_t borderColor = 0;
  VkBool32 unnormalizedCoordinates = 0;
};
// descriptorCount is the total for the whole pool, not per set: 64 sets with 4 textures each need
// maxSets 64 and a count of 256 for that type.
struct VkDescriptorPoolSize {
  uint32_t type, descriptorCount;
};
// With flags at 0, sets cannot be freed one at a time; vkResetDescriptorPool takes them all back
// at once. That may be done only when the GPU has finished with each command buffer that uses
// them.
struct VkDescriptorPoolCreateInfo {
  VkStructureType sType = stDescriptorPoolCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  uint32_t maxSets = 0;
  uint32_t poolSizeCount = 0;
  const VkDescriptorPoolSize* pPoolSizes = nullptr;
};
// pSetLayouts needs descriptorSetCount entries and the output array the same room, so the default
// count of 1 fits a single layout handle and a single result.
struct VkDescriptorSetAllocateInfo {
  VkStructureType sType = stDescriptorSetAllocateInfo;
  const void* pNext = nullptr;
  VkHandle descriptorPool = 0;
  uint32_t descriptorSetCount = 1;
  const VkHandle* pSetLayouts = nullptr;
};
// imageLayout is a promise, not a request: the image must be in that layout when the draw runs,
// and writing the descriptor does not move it there.
struct VkDescriptorImageInfo {
  VkHandle sampler, imageView;
  int32_t imageLayout;
};
// offset must be a multiple of the device's minUniformBufferOffsetAlignment for a uniform buffer.
// With an alignment of 256, blocks of 80 bytes have to be placed 256 bytes apart. range may be
// VK_WHOLE_SIZE.
struct VkDescriptorBufferInfo {
  VkHandle buffer;
  VkDeviceSize offset, range;
};
// descriptorType decides which one of the three pointers is read, and that array needs
// descriptorCount entries. A set must not be rewritten while submitted work still uses it. The
// defaults of 0 for dstSet and descriptorCount have to be replaced.
struct VkWriteDescriptorSet {
  VkStructureType sType = stWriteDescriptorSet;
  const void* pNext = nullptr;
  VkHandle dstSet = 0;
  uint32_t dstBinding = 0, dstArrayElement = 0, descriptorCount = 0, descriptorType = 0;
  const VkDescriptorImageInfo* pImageInfo = nullptr;
  const VkDescriptorBufferInfo* pBufferInfo = nullptr;
  const VkHandle* pTexelBufferView = nullptr;
};
// The region of an image copy and of a resolve, which share one layout.
struct VkImageCopy {
  VkImageSubresourceLayers srcSubresource;
  VkOffset3D srcOffset;
  VkImageSubresourceLayers dstSubresource;
  VkOffset3D dstOffset;
  // One extent serves both sides, since neither a copy nor a resolve can scale. Scaling takes a
  // VkImageBlit.
  VkExtent3D extent;
};
// The region of an image blit: corners of the source and destination boxes.
struct VkImageBlit {
  // The second corner is exclusive, so a whole 256 by 128 level runs from (0, 0, 0) to (256, 128,
  // 1); leaving z at 0 in both corners would give an empty box. Boxes of different size scale the
  // image, and swapping corners on one axis mirrors it.
  VkImageSubresourceLayers srcSubresource;
  VkOffset3D srcOffsets[2];
  VkImageSubresourceLayers dstSubresource;
  VkOffset3D dstOffsets[2];
};
// vkCmdPipelineBarrier takes buffer barriers as const void*, so the compiler will not notice a
// wrong structure there. The defaults cover the whole buffer with no change of queue family; the
// access masks still have to be filled for the barrier to make writes visible.
struct VkBufferMemoryBarrier {
  VkStructureType sType = stBufferMemoryBarrier;
  const void* pNext = nullptr;
  VkFlags srcAccessMask = 0, dstAccessMask = 0;
  uint32_t srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED, dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  VkHandle buffer = 0;
  VkDeviceSize offset = 0, size = VK_WHOLE_SIZE;
};
// Fills the attachment field of a VkAttachmentReference to leave that slot empty, for example a
// colour output with no resolve target. A 0 there would mean the first attachment.
constexpr uint32_t VK_ATTACHMENT_UNUSED = ~0u;
// The destination side of a barrier after a copy into a mapped buffer. Waiting on the fence shows
// that the copy finished, while this barrier makes its bytes visible to the CPU; a readback needs
// both.
constexpr VkFlags kStageHost = 0x4000, kAccessHostRead = 0x2000;

using VkVoidFn = void (*)();
using VkAlloc = const void*;  // host allocation callbacks: always null

// Typed entry points; commands only the later drawing code calls keep the untyped form until then.
using PFN_vkGetInstanceProcAddr = VkVoidFn (*)(VkInstance, const char*);
using PFN_vkGetDeviceProcAddr = VkVoidFn (*)(VkDevice, const char*);
using PFN_vkCreateInstance = VkResult (*)(const VkInstanceCreateInfo*, VkAlloc, VkInstance*);
using PFN_vkEnumerateInstanceExtensionProperties = VkResult (*)(const char*, uint32_t*, VkExtensionProperties*);
using PFN_vkEnumerateInstanceLayerProperties = VkResult (*)(uint32_t*, VkLayerProperties*);
using PFN_vkCreateDebugUtilsMessengerEXT = VkResult (*)(VkInstance, const VkDebugUtilsMessengerCreateInfo*, VkAlloc, VkHandle*);
using PFN_vkDestroyDebugUtilsMessengerEXT = void (*)(VkInstance, VkHandle, VkAlloc);
using PFN_vkCreateDevice = VkResult (*)(VkPhysicalDevice, const VkDeviceCreateInfo*, VkAlloc, VkDevice*);
using PFN_vkDestroyInstance = void (*)(VkInstance, VkAlloc);
using PFN_vkEnumerateDeviceExtensionProperties = VkResult (*)(VkPhysicalDevice, const char*, uint32_t*, VkExtensionProperties*);
using PFN_vkEnumeratePhysicalDevices = VkResult (*)(VkInstance, uint32_t*, VkPhysicalDevice*);
using PFN_vkGetPhysicalDeviceFeatures = void (*)(VkPhysicalDevice, VkPhysicalDeviceFeatures*);
using PFN_vkGetPhysicalDeviceFormatProperties = void (*)(VkPhysicalDevice, uint32_t, VkFormatProperties*);
using PFN_vkGetPhysicalDeviceMemoryProperties = void (*)(VkPhysicalDevice, VkPhysicalDeviceMemoryProperties*);
using PFN_vkGetPhysicalDeviceMemoryProperties2KHR = void (*)(VkPhysicalDevice, VkPhysicalDeviceMemoryProperties2*);
using PFN_vkGetPhysicalDeviceProperties = void (*)(VkPhysicalDevice, VkPhysicalDeviceProperties*);
using PFN_vkGetPhysicalDeviceQueueFamilyProperties = void (*)(VkPhysicalDevice, uint32_t*, VkQueueFamilyProperties*);
using PFN_vkAllocateCommandBuffers = VkResult (*)(VkDevice, const VkCommandBufferAllocateInfo*, VkCommandBuffer*);
using PFN_vkAllocateMemory = VkResult (*)(VkDevice, const VkMemoryAllocateInfo*, VkAlloc, VkHandle*);
using PFN_vkBeginCommandBuffer = VkResult (*)(VkCommandBuffer, const VkCommandBufferBeginInfo*);
using PFN_vkBindBufferMemory = VkResult (*)(VkDevice, VkHandle, VkHandle, VkDeviceSize);
using PFN_vkBindImageMemory = VkResult (*)(VkDevice, VkHandle, VkHandle, VkDeviceSize);
using PFN_vkCmdClearColorImage = void (*)(VkCommandBuffer, VkHandle, int32_t, const VkClearColorValue*, uint32_t, const VkImageSubresourceRange*);
using PFN_vkCmdClearDepthStencilImage = void (*)(VkCommandBuffer, VkHandle, int32_t, const VkClearDepthStencilValue*, uint32_t, const VkImageSubresourceRange*);
using PFN_vkCmdCopyBufferToImage = void (*)(VkCommandBuffer, VkHandle, VkHandle, int32_t, uint32_t, const VkBufferImageCopy*);
using PFN_vkCmdCopyImageToBuffer = void (*)(VkCommandBuffer, VkHandle, int32_t, VkHandle, uint32_t, const VkBufferImageCopy*);
using PFN_vkCmdEndRenderPass = void (*)(VkCommandBuffer);
using PFN_vkCmdPipelineBarrier = void (*)(VkCommandBuffer, VkFlags, VkFlags, VkFlags, uint32_t, const void*, uint32_t, const void*, uint32_t, const VkImageMemoryBarrier*);
using PFN_vkCmdResetQueryPool = void (*)(VkCommandBuffer, VkHandle, uint32_t, uint32_t);
using PFN_vkCmdWriteTimestamp = void (*)(VkCommandBuffer, VkFlags, VkHandle, uint32_t);
using PFN_vkCreateBuffer = VkResult (*)(VkDevice, const VkBufferCreateInfo*, VkAlloc, VkHandle*);
using PFN_vkCreateCommandPool = VkResult (*)(VkDevice, const VkCommandPoolCreateInfo*, VkAlloc, VkHandle*);
using PFN_vkCreateFence = VkResult (*)(VkDevice, const VkFenceCreateInfo*, VkAlloc, VkHandle*);
using PFN_vkCreateImage = VkResult (*)(VkDevice, const VkImageCreateInfo*, VkAlloc, VkHandle*);
using PFN_vkCreateImageView = VkResult (*)(VkDevice, const VkImageViewCreateInfo*, VkAlloc, VkHandle*);
using PFN_vkCreatePipelineCache = VkResult (*)(VkDevice, const VkPipelineCacheCreateInfo*, VkAlloc, VkHandle*);
using PFN_vkCreateQueryPool = VkResult (*)(VkDevice, const VkQueryPoolCreateInfo*, VkAlloc, VkHandle*);
using PFN_vkDestroyHandle = void (*)(VkDevice, VkHandle, VkAlloc);
using PFN_vkDestroyDevice = void (*)(VkDevice, VkAlloc);
using PFN_vkDeviceWaitIdle = VkResult (*)(VkDevice);
using PFN_vkEndCommandBuffer = VkResult (*)(VkCommandBuffer);
using PFN_vkFreeCommandBuffers = void (*)(VkDevice, VkHandle, uint32_t, const VkCommandBuffer*);
using PFN_vkGetBufferMemoryRequirements = void (*)(VkDevice, VkHandle, VkMemoryRequirements*);
using PFN_vkGetDeviceQueue = void (*)(VkDevice, uint32_t, uint32_t, VkQueue*);
using PFN_vkGetFenceStatus = VkResult (*)(VkDevice, VkHandle);
using PFN_vkGetImageMemoryRequirements = void (*)(VkDevice, VkHandle, VkMemoryRequirements*);
using PFN_vkGetQueryPoolResults = VkResult (*)(VkDevice, VkHandle, uint32_t, uint32_t, size_t, void*, VkDeviceSize, VkFlags);
using PFN_vkMapMemory = VkResult (*)(VkDevice, VkHandle, VkDeviceSize, VkDeviceSize, VkFlags, void**);
using PFN_vkQueueSubmit = VkResult (*)(VkQueue, uint32_t, const VkSubmitInfo*, VkHandle);
using PFN_vkQueueWaitIdle = VkResult (*)(VkQueue);
using PFN_vkResetDescriptorPool = VkResult (*)(VkDevice, VkHandle, VkFlags);
using PFN_vkResetFences = VkResult (*)(VkDevice, uint32_t, const VkHandle*);
using PFN_vkUnmapMemory = void (*)(VkDevice, VkHandle);
using PFN_vkWaitForFences = VkResult (*)(VkDevice, uint32_t, const VkHandle*, VkBool32, uint64_t);
using PFN_vkAllocateDescriptorSets = VkResult (*)(VkDevice, const VkDescriptorSetAllocateInfo*, VkHandle*);
using PFN_vkCmdBeginRenderPass = void (*)(VkCommandBuffer, const VkRenderPassBeginInfo*, uint32_t);
using PFN_vkCmdBindDescriptorSets = void (*)(VkCommandBuffer, uint32_t, VkHandle, uint32_t, uint32_t, const VkHandle*, uint32_t, const uint32_t*);
using PFN_vkCmdBindIndexBuffer = void (*)(VkCommandBuffer, VkHandle, VkDeviceSize, uint32_t);
using PFN_vkCmdBindPipeline = void (*)(VkCommandBuffer, uint32_t, VkHandle);
using PFN_vkCmdBindVertexBuffers = void (*)(VkCommandBuffer, uint32_t, uint32_t, const VkHandle*, const VkDeviceSize*);
using PFN_vkCmdCopyImage = void (*)(VkCommandBuffer, VkHandle, int32_t, VkHandle, int32_t, uint32_t, const VkImageCopy*);
using PFN_vkCmdBlitImage = void (*)(VkCommandBuffer, VkHandle, int32_t, VkHandle, int32_t, uint32_t, const VkImageBlit*, uint32_t);
using PFN_vkCmdDraw = void (*)(VkCommandBuffer, uint32_t, uint32_t, uint32_t, uint32_t);
using PFN_vkCmdDrawIndexed = void (*)(VkCommandBuffer, uint32_t, uint32_t, uint32_t, int32_t, uint32_t);
using PFN_vkCmdSetScissor = void (*)(VkCommandBuffer, uint32_t, uint32_t, const VkRect2D*);
using PFN_vkCmdSetViewport = void (*)(VkCommandBuffer, uint32_t, uint32_t, const VkViewport*);
using PFN_vkCreateDescriptorPool = VkResult (*)(VkDevice, const VkDescriptorPoolCreateInfo*, VkAlloc, VkHandle*);
using PFN_vkCreateDescriptorSetLayout = VkResult (*)(VkDevice, const VkDescriptorSetLayoutCreateInfo*, VkAlloc, VkHandle*);
using PFN_vkCreateFramebuffer = VkResult (*)(VkDevice, const VkFramebufferCreateInfo*, VkAlloc, VkHandle*);
using PFN_vkCreateGraphicsPipelines = VkResult (*)(VkDevice, VkHandle, uint32_t, const VkGraphicsPipelineCreateInfo*, VkAlloc, VkHandle*);
using PFN_vkCreatePipelineLayout = VkResult (*)(VkDevice, const VkPipelineLayoutCreateInfo*, VkAlloc, VkHandle*);
using PFN_vkCreateRenderPass = VkResult (*)(VkDevice, const VkRenderPassCreateInfo*, VkAlloc, VkHandle*);
using PFN_vkCreateSampler = VkResult (*)(VkDevice, const VkSamplerCreateInfo*, VkAlloc, VkHandle*);
using PFN_vkCreateShaderModule = VkResult (*)(VkDevice, const VkShaderModuleCreateInfo*, VkAlloc, VkHandle*);
using PFN_vkUpdateDescriptorSets = void (*)(VkDevice, uint32_t, const VkWriteDescriptorSet*, uint32_t, const void*);

// The commands resolved for the instance only, never again for the device: X(name, type).
#define MIRSEL_VK_INSTANCE_ONLY(X) \
  X(vkCreateDebugUtilsMessengerEXT, PFN_vkCreateDebugUtilsMessengerEXT) \
  X(vkCreateDevice, PFN_vkCreateDevice) \
  X(vkCreateWaylandSurfaceKHR, VkVoidFn) \
  X(vkCreateXlibSurfaceKHR, VkVoidFn) \
  X(vkDestroyDebugUtilsMessengerEXT, PFN_vkDestroyDebugUtilsMessengerEXT) \
  X(vkDestroyInstance, PFN_vkDestroyInstance) \
  X(vkDestroySurfaceKHR, VkVoidFn) \
  X(vkEnumerateDeviceExtensionProperties, PFN_vkEnumerateDeviceExtensionProperties) \
  X(vkEnumeratePhysicalDevices, PFN_vkEnumeratePhysicalDevices) \
  X(vkGetDeviceProcAddr, PFN_vkGetDeviceProcAddr) \
  X(vkGetPhysicalDeviceFeatures, PFN_vkGetPhysicalDeviceFeatures) \
  X(vkGetPhysicalDeviceFormatProperties, PFN_vkGetPhysicalDeviceFormatProperties) \
  X(vkGetPhysicalDeviceMemoryProperties, PFN_vkGetPhysicalDeviceMemoryProperties) \
  X(vkGetPhysicalDeviceMemoryProperties2KHR, PFN_vkGetPhysicalDeviceMemoryProperties2KHR) \
  X(vkGetPhysicalDeviceProperties, PFN_vkGetPhysicalDeviceProperties) \
  X(vkGetPhysicalDeviceQueueFamilyProperties, PFN_vkGetPhysicalDeviceQueueFamilyProperties) \
  X(vkGetPhysicalDeviceSurfaceCapabilitiesKHR, VkVoidFn) \
  X(vkGetPhysicalDeviceSurfaceFormatsKHR, VkVoidFn) \
  X(vkGetPhysicalDeviceSurfacePresentModesKHR, VkVoidFn) \
  X(vkGetPhysicalDeviceSurfaceSupportKHR, VkVoidFn)

// The commands resolved for the instance and then again for the device.
#define MIRSEL_VK_DEVICE_LEVEL(X) \
  X(vkAcquireNextImageKHR, VkVoidFn) \
  X(vkAllocateCommandBuffers, PFN_vkAllocateCommandBuffers) \
  X(vkAllocateDescriptorSets, PFN_vkAllocateDescriptorSets) \
  X(vkAllocateMemory, PFN_vkAllocateMemory) \
  X(vkBeginCommandBuffer, PFN_vkBeginCommandBuffer) \
  X(vkBindBufferMemory, PFN_vkBindBufferMemory) \
  X(vkBindImageMemory, PFN_vkBindImageMemory) \
  X(vkCmdBeginQuery, VkVoidFn) \
  X(vkCmdBeginRenderPass, PFN_vkCmdBeginRenderPass) \
  X(vkCmdBindDescriptorSets, PFN_vkCmdBindDescriptorSets) \
  X(vkCmdBindIndexBuffer, PFN_vkCmdBindIndexBuffer) \
  X(vkCmdBindPipeline, PFN_vkCmdBindPipeline) \
  X(vkCmdBindVertexBuffers, PFN_vkCmdBindVertexBuffers) \
  X(vkCmdBlitImage, PFN_vkCmdBlitImage) \
  X(vkCmdClearAttachments, VkVoidFn) \
  X(vkCmdClearColorImage, PFN_vkCmdClearColorImage) \
  X(vkCmdClearDepthStencilImage, PFN_vkCmdClearDepthStencilImage) \
  X(vkCmdCopyBufferToImage, PFN_vkCmdCopyBufferToImage) \
  X(vkCmdCopyImage, PFN_vkCmdCopyImage) \
  X(vkCmdCopyImageToBuffer, PFN_vkCmdCopyImageToBuffer) \
  X(vkCmdDraw, PFN_vkCmdDraw) \
  X(vkCmdDrawIndexed, PFN_vkCmdDrawIndexed) \
  X(vkCmdEndQuery, VkVoidFn) \
  X(vkCmdEndRenderPass, PFN_vkCmdEndRenderPass) \
  X(vkCmdPipelineBarrier, PFN_vkCmdPipelineBarrier) \
  X(vkCmdResetQueryPool, PFN_vkCmdResetQueryPool) \
  X(vkCmdResolveImage, PFN_vkCmdCopyImage) \
  X(vkCmdSetScissor, PFN_vkCmdSetScissor) \
  X(vkCmdSetViewport, PFN_vkCmdSetViewport) \
  X(vkCmdWriteTimestamp, PFN_vkCmdWriteTimestamp) \
  X(vkCreateBuffer, PFN_vkCreateBuffer) \
  X(vkCreateCommandPool, PFN_vkCreateCommandPool) \
  X(vkCreateDescriptorPool, PFN_vkCreateDescriptorPool) \
  X(vkCreateDescriptorSetLayout, PFN_vkCreateDescriptorSetLayout) \
  X(vkCreateFence, PFN_vkCreateFence) \
  X(vkCreateFramebuffer, PFN_vkCreateFramebuffer) \
  X(vkCreateGraphicsPipelines, PFN_vkCreateGraphicsPipelines) \
  X(vkCreateImage, PFN_vkCreateImage) \
  X(vkCreateImageView, PFN_vkCreateImageView) \
  X(vkCreatePipelineCache, PFN_vkCreatePipelineCache) \
  X(vkCreatePipelineLayout, PFN_vkCreatePipelineLayout) \
  X(vkCreateQueryPool, PFN_vkCreateQueryPool) \
  X(vkCreateRenderPass, PFN_vkCreateRenderPass) \
  X(vkCreateSampler, PFN_vkCreateSampler) \
  X(vkCreateSemaphore, VkVoidFn) \
  X(vkCreateShaderModule, PFN_vkCreateShaderModule) \
  X(vkCreateSwapchainKHR, VkVoidFn) \
  X(vkDestroyBuffer, PFN_vkDestroyHandle) \
  X(vkDestroyCommandPool, PFN_vkDestroyHandle) \
  X(vkDestroyDescriptorPool, PFN_vkDestroyHandle) \
  X(vkDestroyDescriptorSetLayout, PFN_vkDestroyHandle) \
  X(vkDestroyDevice, PFN_vkDestroyDevice) \
  X(vkDestroyFence, PFN_vkDestroyHandle) \
  X(vkDestroyFramebuffer, PFN_vkDestroyHandle) \
  X(vkDestroyImage, PFN_vkDestroyHandle) \
  X(vkDestroyImageView, PFN_vkDestroyHandle) \
  X(vkDestroyPipeline, PFN_vkDestroyHandle) \
  X(vkDestroyPipelineLayout, PFN_vkDestroyHandle) \
  X(vkDestroyQueryPool, PFN_vkDestroyHandle) \
  X(vkDestroyRenderPass, PFN_vkDestroyHandle) \
  X(vkDestroySampler, PFN_vkDestroyHandle) \
  X(vkDestroySemaphore, PFN_vkDestroyHandle) \
  X(vkDestroyShaderModule, PFN_vkDestroyHandle) \
  X(vkDestroySwapchainKHR, PFN_vkDestroyHandle) \
  X(vkDeviceWaitIdle, PFN_vkDeviceWaitIdle) \
  X(vkEndCommandBuffer, PFN_vkEndCommandBuffer) \
  X(vkFlushMappedMemoryRanges, VkVoidFn) \
  X(vkFreeDescriptorSets, VkVoidFn) \
  X(vkFreeMemory, PFN_vkDestroyHandle) \
  X(vkGetBufferMemoryRequirements, PFN_vkGetBufferMemoryRequirements) \
  X(vkGetDeviceQueue, PFN_vkGetDeviceQueue) \
  X(vkGetFenceStatus, PFN_vkGetFenceStatus) \
  X(vkGetImageMemoryRequirements, PFN_vkGetImageMemoryRequirements) \
  X(vkGetPipelineCacheData, VkVoidFn) \
  X(vkGetQueryPoolResults, PFN_vkGetQueryPoolResults) \
  X(vkGetSwapchainImagesKHR, VkVoidFn) \
  X(vkMapMemory, PFN_vkMapMemory) \
  X(vkQueuePresentKHR, VkVoidFn) \
  X(vkQueueSubmit, PFN_vkQueueSubmit) \
  X(vkQueueWaitIdle, PFN_vkQueueWaitIdle) \
  X(vkResetCommandBuffer, VkVoidFn) \
  X(vkResetDescriptorPool, PFN_vkResetDescriptorPool) \
  X(vkResetFences, PFN_vkResetFences) \
  X(vkUnmapMemory, PFN_vkUnmapMemory) \
  X(vkUpdateDescriptorSets, PFN_vkUpdateDescriptorSets) \
  X(vkWaitForFences, PFN_vkWaitForFences)

// The entry-point table: every slot starts empty.
struct VkTable {
  // Has to be filled first, from the loader library itself, because the other commands are looked
  // up through it.
  PFN_vkGetInstanceProcAddr vkGetInstanceProcAddr = nullptr;
  // This slot and the two below can be looked up with a null instance, so they work before an
  // instance exists. The commands in the lists need a real one, which is why these stay out of the
  // lists.
  PFN_vkCreateInstance vkCreateInstance = nullptr;
  PFN_vkEnumerateInstanceExtensionProperties vkEnumerateInstanceExtensionProperties = nullptr;
  PFN_vkEnumerateInstanceLayerProperties vkEnumerateInstanceLayerProperties = nullptr;
// Turns a list entry into a member: X(vkCreateDevice, PFN_vkCreateDevice) becomes
// "PFN_vkCreateDevice vkCreateDevice = nullptr;". Members and lists thus cannot drift apart, and a
// command added to a list gets its slot here. One slot in each list's name means a command must
// not be in both lists, or the member would be declared twice.
#define MIRSEL_VK_SLOT(name, type) type name = nullptr;
  // Slots of type VkVoidFn take no arguments as declared, so such a command must be given its true
  // type before it is called. A slot may also stay null after lookup when its extension is not
  // enabled, so the optional ones need a test before use.
  MIRSEL_VK_INSTANCE_ONLY(MIRSEL_VK_SLOT)
  MIRSEL_VK_DEVICE_LEVEL(MIRSEL_VK_SLOT)
#undef MIRSEL_VK_SLOT
};

}  // namespace mirsel::vkapi
