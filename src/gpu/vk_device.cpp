// The Vulkan instance, the choice of the GPU and the logical device with its queue, command pool
// and query pools; the plain-words error of a failed call; the driver description.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/errors.h"
#include "base/text.h"
#include "gpu/vk_internal.h"
#include "gpu/vk_surface_internal.h"

namespace mirsel {

using namespace vkapi;

namespace {

// Brings Vulkan up on the first call of dev() and answers questions about the GPU it chose. The
// steps run in a fixed order, instance, GPU, queue family, device, then pools and cache, each
// reading what the earlier ones left in the shared context. Handles that a failure must give back
// are also noted in a VkDevStart, and the context's device is set last, so a non-null device means
// that every step succeeded. The later functions serve the rest of the backend: error texts,
// sample counts, format support and the driver description.
std::string vkEnvText(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The comparison is bounded by the array's size, so a name that fills it without a terminator is
// not read past its end.
bool vkListed(const std::vector<VkExtensionProperties>& list, const char* name) {
  for (const VkExtensionProperties& e : list)
    if (std::strncmp(e.extensionName, name, sizeof e.extensionName) == 0) return true;
  return false;
}

// Asks for the count, then for the entries. Only negative results are errors: an incomplete list
// is a positive code and is still used, cut to the entries written. A failure gives an empty list,
// and then no optional extension is asked for.
std::vector<VkExtensionProperties> vkInstanceExtensions() {
  VkTable& t = vkCtx().vk;
  uint32_t n = 0;
  if (!t.vkEnumerateInstanceExtensionProperties || t.vkEnumerateInstanceExtensionProperties(nullptr, &n, nullptr) != VK_SUCCESS)
    return {};
  std::vector<VkExtensionProperties> list(n);
  if (t.vkEnumerateInstanceExtensionProperties(nullptr, &n, list.data()) < 0) return {};
  list.resize(n);
  return list;
}

// A missing function or a failed query counts as not installed, which costs only the validation
// messages.
bool vkValidationLayerPresent() {
  VkTable& t = vkCtx().vk;
  uint32_t n = 0;
  if (!t.vkEnumerateInstanceLayerProperties || t.vkEnumerateInstanceLayerProperties(&n, nullptr) != VK_SUCCESS) return false;
  std::vector<VkLayerProperties> list(n);
  if (t.vkEnumerateInstanceLayerProperties(&n, list.data()) < 0) return false;
  for (uint32_t i = 0; i < n && i < list.size(); ++i)
    if (std::strncmp(list[i].layerName, "VK_LAYER_KHRONOS_validation", sizeof list[i].layerName) == 0) return true;
  return false;
}

// What the first call of dev made so far, so that a failure part way gives it all back.
struct VkDevStart {
  VkInstance instance = nullptr;
  VkHandle messenger = 0;
  VkDevice device = nullptr;
  VkHandle commandPool = 0, occlusionQueries = 0, timestampQueries = 0, pipelineCache = 0;  // the cache is made last

  // Destroys in reverse order of creation, since pools must go before their device and the
  // messenger before its instance. The pipeline cache needs no call of its own because no step
  // that can fail follows it. The context's copies are cleared too, as some were stored before the
  // start was complete.
  void undo() {
    VkTable& t = vkCtx().vk;
    if (device) {
      if (timestampQueries) t.vkDestroyQueryPool(device, timestampQueries, nullptr);
      if (occlusionQueries) t.vkDestroyQueryPool(device, occlusionQueries, nullptr);
      if (commandPool) t.vkDestroyCommandPool(device, commandPool, nullptr);
      t.vkDestroyDevice(device, nullptr);
    }
    if (messenger && t.vkDestroyDebugUtilsMessengerEXT) t.vkDestroyDebugUtilsMessengerEXT(instance, messenger, nullptr);
    if (instance && t.vkDestroyInstance) t.vkDestroyInstance(instance, nullptr);
    VulkanContext& c = vkCtx();
    c.instance = nullptr;
    c.messenger = 0;
    c.queue = nullptr;
    c.commandPool = c.occlusionQueries = c.timestampQueries = c.pipelineCache = 0;
  }
};

void vkMakeInstance(VkDevStart& made) {
  VulkanContext& c = vkCtx();
  std::vector<VkExtensionProperties> available = vkInstanceExtensions();
  std::vector<const char*> extensions;
  // Asking for an extension the loader does not list would make instance creation fail, so each
  // name is checked first. Surface extensions of other platforms simply drop out here.
  for (const char* name : {"VK_KHR_surface", "VK_KHR_xlib_surface", "VK_KHR_wayland_surface", "VK_KHR_win32_surface",
                           "VK_KHR_android_surface", "VK_KHR_get_physical_device_properties2"})
    if (vkListed(available, name)) extensions.push_back(name);
  std::vector<const char*> layers;
  if (vkEnvText("MIRSEL_VK_VALIDATE") == "1") {
    if (vkValidationLayerPresent()) {
      layers.push_back("VK_LAYER_KHRONOS_validation");
      // This must stay the last extension added: the messenger code below looks only at the end of
      // the list.
      if (vkListed(available, "VK_EXT_debug_utils")) extensions.push_back("VK_EXT_debug_utils");
    } else {
      std::fputs("Vulkan: the validation layer is not installed\n", stderr);
    }
  }
  VkApplicationInfo app;
  app.pApplicationName = "Mirsel";
  // The major version sits from bit 22 up, so this asks for Vulkan 1.0.
  app.apiVersion = (1u << 22);
  VkInstanceCreateInfo info;
  info.pApplicationInfo = &app;
  info.enabledLayerCount = static_cast<uint32_t>(layers.size());
  info.ppEnabledLayerNames = layers.data();
  info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  VkInstance instance = nullptr;
  VkResult r = c.vk.vkCreateInstance(&info, nullptr, &instance);
  if (r == VK_ERROR_INCOMPATIBLE_DRIVER) throw OSError("This computer has no Vulkan driver");
  vkCheck(r, "start");
  // Noted before the functions are loaded, so that a throw from here on still destroys the
  // instance.
  made.instance = c.instance = instance;
  loadInstanceFunctions(instance);
  bool debugUtils = !extensions.empty() && std::strcmp(extensions.back(), "VK_EXT_debug_utils") == 0;
  if (debugUtils && c.vk.vkCreateDebugUtilsMessengerEXT) {
    VkDebugUtilsMessengerCreateInfo m;
    // Warnings (0x100) and errors (0x1000), the two levels that onValidationMessage tells apart.
    m.messageSeverity = 0x1100;
    m.messageType = 3;
    m.pfnUserCallback = onValidationMessage;
    c.messenger = 0;
    // The result is not checked, because drawing does not depend on the messenger.
    c.vk.vkCreateDebugUtilsMessengerEXT(instance, &m, nullptr, &c.messenger);
    made.messenger = c.messenger;
  }
}

void vkChooseGpu() {
  VulkanContext& c = vkCtx();
  uint32_t n = 0;
  c.vk.vkEnumeratePhysicalDevices(c.instance, &n, nullptr);
  std::vector<VkPhysicalDevice> list(n);
  if (n) c.vk.vkEnumeratePhysicalDevices(c.instance, &n, list.data());
  // The second call may write fewer entries than the first one counted; the surplus null handles
  // are cut off.
  list.resize(std::min<size_t>(n, list.size()));
  if (list.empty()) throw OSError("Vulkan finds no GPU on this computer");
  std::string wanted = vkEnvText("MIRSEL_VK_DEVICE");
  // Starts below the lowest score, so that a device of unknown type, which scores 0, can still be
  // chosen.
  int32_t best = -1;
  for (size_t i = 0; i < list.size(); ++i) {
    VkPhysicalDeviceProperties p{};
    c.vk.vkGetPhysicalDeviceProperties(list[i], &p);
    p.deviceName[sizeof p.deviceName - 1] = 0;
    int32_t score = vkDeviceScore(p.deviceType, p.deviceName, static_cast<int32_t>(i), wanted);
    // Only a higher score replaces the choice, so among equals the first listed wins: two discrete
    // GPUs both score 4 and the one at the lower index is taken.
    if (score > best) {
      best = score;
      c.physicalDevice = list[i];
    }
  }
  c.vk.vkGetPhysicalDeviceProperties(c.physicalDevice, &c.properties);
  c.vk.vkGetPhysicalDeviceFeatures(c.physicalDevice, &c.features);
  c.vk.vkGetPhysicalDeviceMemoryProperties(c.physicalDevice, &c.memoryProperties);
  // True when one memory type is device-local, host-visible and coherent at once and its heap has
  // at least 1 GiB. A card that shows the host only a 256 MiB window of its memory does not count.
  c.hostVisibleVram = false;
  const VkPhysicalDeviceMemoryProperties& mp = c.memoryProperties;
  for (uint32_t i = 0; i < mp.memoryTypeCount && i < 32; ++i) {
    const VkMemoryType& type = mp.memoryTypes[i];
    constexpr VkFlags all = kMemDeviceLocal | kMemHostVisible | kMemHostCoherent;
    if ((type.propertyFlags & all) == all && type.heapIndex < 16 && mp.memoryHeaps[type.heapIndex].size >= 0x40000000ull)
      c.hostVisibleVram = true;
  }
}

// Takes the first family that can draw. It must run before the pools are made, because a family
// without valid timestamp bits turns timestamps off and vkMakePoolsAndCache then skips their query
// pool.
void vkChooseQueueFamily() {
  VulkanContext& c = vkCtx();
  uint32_t n = 0;
  c.vk.vkGetPhysicalDeviceQueueFamilyProperties(c.physicalDevice, &n, nullptr);
  std::vector<VkQueueFamilyProperties> families(n);
  if (n) c.vk.vkGetPhysicalDeviceQueueFamilyProperties(c.physicalDevice, &n, families.data());
  for (uint32_t i = 0; i < n && i < families.size(); ++i) {
    if (families[i].queueFlags & kQueueGraphics) {
      c.queueFamily = i;
      if (families[i].timestampValidBits == 0) c.timestampsOk = false;
      return;
    }
  }
  throw OSError("Vulkan's GPU here does not draw");
}

// Opens the device with one queue and only those extensions and features that the GPU reports. The
// device goes into the start record and not yet into the context, so dev() does not take it for
// ready.
void vkOpenDevice(VkDevStart& made) {
  VulkanContext& c = vkCtx();
  uint32_t n = 0;
  std::vector<VkExtensionProperties> available;
  if (c.vk.vkEnumerateDeviceExtensionProperties(c.physicalDevice, nullptr, &n, nullptr) == VK_SUCCESS) {
    available.resize(n);
    if (c.vk.vkEnumerateDeviceExtensionProperties(c.physicalDevice, nullptr, &n, available.data()) < 0) n = 0;
    available.resize(std::min<size_t>(n, available.size()));
  }
  std::vector<const char*> extensions;
  c.hasSwapchain = c.hasMemoryBudget = false;
  for (const VkExtensionProperties& e : available) {
    if (std::strncmp(e.extensionName, "VK_KHR_swapchain", sizeof e.extensionName) == 0) {
      extensions.push_back("VK_KHR_swapchain");
      // Needs the function that reads the budget as well as the extension, which is why the memory
      // branch below tests both.
      c.hasSwapchain = true;
    } else if (std::strncmp(e.extensionName, "VK_EXT_memory_budget", sizeof e.extensionName) == 0 &&
               c.vk.vkGetPhysicalDeviceMemoryProperties2KHR) {
      extensions.push_back("VK_EXT_memory_budget");
      c.hasMemoryBudget = true;
    }
  }
  VkPhysicalDeviceFeatures enabled{};
  // Device creation fails when an unsupported feature is requested, so each of the three is copied
  // from what the GPU has.
  for (int f : {kFeatureIndependentBlend, kFeatureWideLines, kFeatureOcclusionQueryPrecise})
    enabled.flag[f] = c.features.flag[f] ? 1 : 0;
  float priority = 1.0f;
  VkDeviceQueueCreateInfo queueInfo;
  queueInfo.queueFamilyIndex = c.queueFamily;
  queueInfo.queueCount = 1;
  queueInfo.pQueuePriorities = &priority;
  VkDeviceCreateInfo info;
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queueInfo;
  info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  info.pEnabledFeatures = &enabled;
  VkDevice device = nullptr;
  vkCheck(c.vk.vkCreateDevice(c.physicalDevice, &info, nullptr, &device), "open the GPU");
  made.device = device;
  loadDeviceFunctions(device);
  c.vk.vkGetDeviceQueue(device, c.queueFamily, 0, &c.queue);
}

// The command pool and the occlusion queries are required and throw on failure. Timestamps and the
// pipeline cache are optional, and a failure there only switches them off.
void vkMakePoolsAndCache(VkDevStart& made) {
  VulkanContext& c = vkCtx();
  VkCommandPoolCreateInfo pool;
  pool.flags = 2;  // command buffers reset one by one
  pool.queueFamilyIndex = c.queueFamily;
  vkCheck(c.vk.vkCreateCommandPool(made.device, &pool, nullptr, &made.commandPool), "make room for its commands");
  VkQueryPoolCreateInfo occlusion;
  occlusion.queryType = 0;
  occlusion.queryCount = 8192;
  vkCheck(c.vk.vkCreateQueryPool(made.device, &occlusion, nullptr, &made.occlusionQueries), "make its counts of samples");
  if (c.timestampsOk) {
    VkQueryPoolCreateInfo timestamps;
    timestamps.queryType = 2;
    timestamps.queryCount = 512;
    // Clearing the flag matters as much as clearing the handle: it records that there is no pool
    // to write times into.
    if (c.vk.vkCreateQueryPool(made.device, &timestamps, nullptr, &made.timestampQueries) != VK_SUCCESS) {
      made.timestampQueries = 0;
      c.timestampsOk = false;
    }
  }
  // A file that cannot be read or belongs to another GPU gives no data; data the driver still
  // refuses is dropped in turn, and without any cache pipelines are made uncached.
  const std::string data = loadPipelineCacheData();
  VkPipelineCacheCreateInfo cache;
  cache.initialDataSize = data.size();
  cache.pInitialData = data.empty() ? nullptr : data.data();
  if (c.vk.vkCreatePipelineCache(made.device, &cache, nullptr, &made.pipelineCache) != VK_SUCCESS) {
    VkPipelineCacheCreateInfo empty;
    // With no data the first attempt was already an empty cache, so it is not repeated.
    if (data.empty() || c.vk.vkCreatePipelineCache(made.device, &empty, nullptr, &made.pipelineCache) != VK_SUCCESS)
      made.pipelineCache = 0;
  }
}

}  // namespace

// The step completes the sentence "Vulkan could not ...", so write it as a verb phrase: "open the
// GPU" with result -3 gives "Vulkan could not open the GPU (-3)". Any code but VK_SUCCESS throws,
// the positive ones included.
void vkCheck(VkResult result, const char* step) {
  if (result == VK_SUCCESS) return;
  throw OSError(std::string("Vulkan could not ") + step + " (" + std::to_string(result) + ")");
}

// Returns the device, starting Vulkan on the first call. After a failure the device is still null,
// so the next call runs the whole start again.
VkDevice dev() {
  VulkanContext& c = vkCtx();
  if (c.device) return c.device;
  if (!loadVulkan()) throw OSError("This computer has no Vulkan to draw with");
  VkDevStart made;
  try {
    vkMakeInstance(made);
    vkChooseGpu();
    vkChooseQueueFamily();
    vkOpenDevice(made);
    vkMakePoolsAndCache(made);
  } catch (...) {
    // Nothing half made outlives the failure: the next attempt starts afresh.
    made.undo();
    throw;
  }
  // The pools are handed to the context only now that nothing more can fail for want of them.
  c.commandPool = made.commandPool;
  c.occlusionQueries = made.occlusionQueries;
  c.timestampQueries = made.timestampQueries;
  c.pipelineCache = made.pipelineCache;
  c.startTime = vkCacheNow();
  // Set last, because the test at the top takes a non-null device as proof that the start is
  // complete.
  c.device = made.device;
  return c.device;
}

// Counts and prints messages from warning level up and remembers whether an error was among them.
// Returning 0 lets the Vulkan call that caused the message go on.
VkBool32 onValidationMessage(uint32_t severity, VkFlags, const VkDebugUtilsMessengerCallbackData* data, void*) {
  if (severity < 0x100) return 0;
  VulkanContext& c = vkCtx();
  ++c.validationMessages;
  if (severity >= 0x1000) c.validationError = true;
  std::string line = "Vulkan: ";
  if (data && data->pMessage) line += data->pMessage;
  line += '\n';
  std::fputs(line.c_str(), stderr);
  return 0;
}

// A device the user asked for, by index or by part of its name in either case, scores 10 and so
// beats every type score, of which 4 is the highest. When the wish matches no device, the types
// decide as if none had been made.
int32_t vkDeviceScore(uint32_t deviceType, const char* name, int32_t index, const std::string& wanted) {
  if (!wanted.empty()) {
    if (wanted == std::to_string(index)) return 10;
    if (lowerText(name).find(lowerText(wanted)) != std::string::npos) return 10;
  }
  switch (deviceType) {
    case kTypeIntegrated: return 3;
    case kTypeDiscrete: return 4;
    case kTypeVirtual: return 2;
    case kTypeCpu: return 1;
    default: return 0;
  }
}

// Gives the largest power of two, at most n, that colour and depth attachments both support, or 1
// for no multisampling. Asked for 6, it starts at 4.
int32_t supportedSamples(int32_t n) {
  if (n < 2) return 1;
  const VkPhysicalDeviceLimits& l = vkCtx().properties.limits;
  VkFlags both = l.framebufferColorSampleCounts & l.framebufferDepthSampleCounts;
  int32_t d = 1;
  while (d * 2 <= n && d < (1 << 30)) d *= 2;
  // Each sample count is its own bit in the mask, so d serves as both number and flag. If the mask
  // allows 1, 2, 4 and 8, a request for 16 fails at 16 and returns 8.
  for (; d >= 2; d /= 2)
    if (both & static_cast<VkFlags>(d)) return d;
  return 1;
}

// Asks the driver once per format and keeps the answer for images with optimal tiling. With
// several bits in featureBits, one supported bit is enough for true.
bool formatSupports(uint32_t vkFormat, VkFlags featureBits) {
  VulkanContext& c = vkCtx();
  auto it = c.formatFeatures.find(vkFormat);
  if (it == c.formatFeatures.end()) {
    VkFormatProperties p{};
    c.vk.vkGetPhysicalDeviceFormatProperties(c.physicalDevice, vkFormat, &p);
    it = c.formatFeatures.emplace(vkFormat, p.optimalTilingFeatures).first;
  }
  return (it->second & featureBits) != 0;
}

bool isDepthFormat(TextureFormat format) { return format == TextureFormat::depth32F || format == TextureFormat::depth24Stencil8; }

// The results are VkFormat numbers. Both depth formats become 126, 32-bit float depth, so
// depth24Stencil8 has no stencil part here.
uint32_t vkFormatOf(TextureFormat format) {
  switch (format) {
    case TextureFormat::r8: return 9;
    case TextureFormat::rgba8: return 37;
    case TextureFormat::rgb10A2: return 64;
    case TextureFormat::rgba16: return 91;
    case TextureFormat::r32F: return 100;
    case TextureFormat::rg32F: return 103;
    case TextureFormat::rgba16F: return 97;
    case TextureFormat::rgba32F: return 109;
    case TextureFormat::rgba32UI: return 107;
    case TextureFormat::depth32F:
    case TextureFormat::depth24Stencil8: return 126;
  }
  // Reached only by a value outside the listed formats, which is then treated as rgba8.
  return 37;
}

GpuInfo vkDriverInfo(const VkPhysicalDeviceProperties& p) {
  static const std::pair<uint32_t, const char*> vendors[] = {
      {0x1002, "AMD"}, {0x1010, "Imagination"}, {0x106B, "Apple"}, {0x10DE, "NVIDIA"}, {0x13B5, "ARM"},
      {0x14E4, "Broadcom"}, {0x5143, "Qualcomm"}, {0x8086, "Intel"}, {0x10005, "Mesa"}};
  GpuInfo info;
  for (const auto& [id, name] : vendors)
    if (p.vendorID == id) info.vendor = name;
  if (info.vendor.empty()) {
    char hex[8];
    // Only the low 16 bits are printed, so the four digits and the terminator fit the buffer;
    // 0x1234 gives "vendor 1234".
    std::snprintf(hex, sizeof hex, "%04X", p.vendorID & 0xFFFF);
    info.vendor = std::string("vendor ") + hex;
  }
  // The length is bounded by the array, in case the name has no terminator.
  info.renderer.assign(p.deviceName, strnlen(p.deviceName, sizeof p.deviceName));
  // The version is packed as major from bit 22, ten bits of minor and twelve of patch: (1 << 22) +
  // (3 << 12) + 5 reads "Vulkan 1.3.5".
  info.version = "Vulkan " + std::to_string(p.apiVersion >> 22) + "." + std::to_string((p.apiVersion >> 12) & 0x3FF) +
                 "." + std::to_string(p.apiVersion & 0xFFF);
  info.shadingLanguage = "SPIR-V 1.0";
  return info;
}

}  // namespace mirsel
