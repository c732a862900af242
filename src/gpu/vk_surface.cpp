// Window surfaces and swapchains: each window draws into its own off-screen target; showing a
// frame copies that target, turned upright, into an acquired swapchain image and presents it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "base/errors.h"
#include "gpu/vk_surface_internal.h"

namespace mirsel {

using namespace vkapi;

namespace {

// The surface and swapchain structures and entry points, written out as the driver lays them.
struct VsXlibSurfaceCreateInfo {
  // sType has to stay first with pNext after it, and the order and widths of the fields must not
  // change: the driver reads these structs by offset.
  VkStructureType sType = stXlibSurfaceCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  void* display = nullptr;
  unsigned long window = 0;
};
struct VsWaylandSurfaceCreateInfo {
  VkStructureType sType = stWaylandSurfaceCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  void* display = nullptr;
  void* surface = nullptr;
};
struct VsSurfaceCapabilities {
  // Filled in by the driver. A maxImageCount of 0 means there is no upper limit.
  uint32_t minImageCount, maxImageCount;
  VkExtent2D currentExtent, minImageExtent, maxImageExtent;
  uint32_t maxImageArrayLayers;
  VkFlags supportedTransforms;
  uint32_t currentTransform;
  VkFlags supportedCompositeAlpha, supportedUsageFlags;
};
struct VsSwapchainCreateInfo {
  VkStructureType sType = stSwapchainCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
  VkHandle surface = 0;
  uint32_t minImageCount = 0;
  uint32_t imageFormat = 0, imageColorSpace = 0;
  VkExtent2D imageExtent{};
  uint32_t imageArrayLayers = 1;
  VkFlags imageUsage = 0;
  // 0 is exclusive use by one queue family, so the driver ignores the family list below.
  uint32_t imageSharingMode = 0;
  uint32_t queueFamilyIndexCount = 0;
  const uint32_t* pQueueFamilyIndices = nullptr;
  uint32_t preTransform = 0, compositeAlpha = 0, presentMode = 0;
  VkBool32 clipped = 1;
  VkHandle oldSwapchain = 0;
};
struct VsPresentInfo {
  VkStructureType sType = stPresentInfo;
  const void* pNext = nullptr;
  uint32_t waitSemaphoreCount = 0;
  const VkHandle* pWaitSemaphores = nullptr;
  uint32_t swapchainCount = 0;
  const VkHandle* pSwapchains = nullptr;
  const uint32_t* pImageIndices = nullptr;
  VkResult* pResults = nullptr;
};
struct VsSemaphoreCreateInfo {
  VkStructureType sType = stSemaphoreCreateInfo;
  const void* pNext = nullptr;
  VkFlags flags = 0;
};
struct VsImageBlit {
  VkImageSubresourceLayers srcSubresource;
  VkOffset3D srcOffsets[2];
  VkImageSubresourceLayers dstSubresource;
  VkOffset3D dstOffsets[2];
};

using VsCreateXlibSurface = VkResult (*)(VkInstance, const VsXlibSurfaceCreateInfo*, VkAlloc, VkHandle*);
using VsCreateWaylandSurface = VkResult (*)(VkInstance, const VsWaylandSurfaceCreateInfo*, VkAlloc, VkHandle*);
using VsDestroySurface = void (*)(VkInstance, VkHandle, VkAlloc);
using VsSurfaceSupport = VkResult (*)(VkPhysicalDevice, uint32_t, VkHandle, VkBool32*);
using VsSurfaceCaps = VkResult (*)(VkPhysicalDevice, VkHandle, VsSurfaceCapabilities*);
using VsSurfaceFormats = VkResult (*)(VkPhysicalDevice, VkHandle, uint32_t*, VkSurfaceFormatChoice*);
using VsPresentModes = VkResult (*)(VkPhysicalDevice, VkHandle, uint32_t*, uint32_t*);
using VsCreateSwapchain = VkResult (*)(VkDevice, const VsSwapchainCreateInfo*, VkAlloc, VkHandle*);
using VsSwapchainImages = VkResult (*)(VkDevice, VkHandle, uint32_t*, VkHandle*);
using VsCreateSemaphore = VkResult (*)(VkDevice, const VsSemaphoreCreateInfo*, VkAlloc, VkHandle*);
using VsAcquireNextImage = VkResult (*)(VkDevice, VkHandle, uint64_t, VkHandle, VkHandle, uint32_t*);
using VsCmdBlitImage = void (*)(VkCommandBuffer, VkHandle, int32_t, VkHandle, int32_t, uint32_t, const VsImageBlit*,
                                int32_t);
using VsQueuePresent = VkResult (*)(VkQueue, const VsPresentInfo*);

// The table keeps entry points under generic types, and this casts one to its real signature.
// Nothing checks F against the entry, so a wrong alias above would compile and break at the call.
template <class F, class G>
F vsFn(G f) {
  return reinterpret_cast<F>(f);
}

// Suboptimal is positive: the call succeeded, though the swapchain no longer fits the surface
// exactly. Out of date is negative, and such a swapchain can no longer be presented.
constexpr VkResult kVsSuboptimal = 1000001003;
constexpr VkResult kVsOutOfDate = -1000001004;
constexpr uint32_t kVsUnorm = 37, kVsBgraUnorm = 44;

struct VsAcquired {
  VkHandle semaphore = 0;
  uint32_t index = 0;
};

// They are destroyed at once, not deferred, so no batch or present may still use them.
// createSwapchain and destroyWindowSurface wait for the queue while there is a swapchain before
// they get here.
void vsDestroySemaphores(WindowSurface& s) {
  VulkanContext& c = vkCtx();
  for (const VkAcquireSlot& slot : s.acquireSlots)
    if (slot.semaphore) c.vk.vkDestroySemaphore(c.device, slot.semaphore, nullptr);
  for (VkHandle h : s.presentSemaphores)
    if (h) c.vk.vkDestroySemaphore(c.device, h, nullptr);
  s.acquireSlots.clear();
  s.presentSemaphores.clear();
}

VkHandle vsNewSemaphore() {
  VulkanContext& c = vkCtx();
  VsSemaphoreCreateInfo info;
  VkHandle h = 0;
  vkCheck(vsFn<VsCreateSemaphore>(c.vk.vkCreateSemaphore)(c.device, &info, nullptr, &h), "make a semaphore");
  return h;
}

// The semaphores follow the image count: one acquire slot more than there are images, so that an
// acquire never has to reuse a semaphore a pending present may still wait on.
void vsMakeSemaphores(WindowSurface& s, uint32_t images) {
  if (images == s.presentSemaphores.size()) return;
  vsDestroySemaphores(s);
  // Runs once more than there are images: 3 images give 4 acquire slots and 3 present semaphores.
  for (uint32_t i = 0; i <= images; ++i) {
    s.acquireSlots.push_back({vsNewSemaphore(), 0});
    if (i < images) s.presentSemaphores.push_back(vsNewSemaphore());
  }
  s.nextSlot = 0;
}

void vsReleaseTarget(const std::shared_ptr<VkTarget>& target) {
  if (target) destroyVkTarget(*target);
}

// An acquire needs a semaphore with no wait pending on it. The slot's serial names the batch that
// last waited on it, so the semaphore is free once that batch has completed. False means there are
// no slots, as when the swapchain gave no images.
bool vsWaitSlot(WindowSurface& s) {
  if (s.acquireSlots.empty()) return false;
  const VkAcquireSlot& slot = s.acquireSlots[static_cast<size_t>(s.nextSlot)];
  if (slot.serial > vkCtx().completedSerial) waitForSerial(slot.serial);
  return true;
}

// Gets the next image, remaking the swapchain first when there is none or its size differs from
// the target's. An empty result means this frame is not shown and the next present tries again; a
// lost GPU goes to gpuLost instead.
std::optional<VsAcquired> vsAcquire(WindowSurface& s) {
  VulkanContext& c = vkCtx();
  if (!s.swapchain || s.width != s.target->width || s.height != s.target->height)
    if (!createSwapchain(s, s.target->width, s.target->height)) return std::nullopt;
  auto acquire = vsFn<VsAcquireNextImage>(c.vk.vkAcquireNextImageKHR);
  uint32_t index = 0;
  if (!vsWaitSlot(s)) return std::nullopt;
  VkResult r = acquire(c.device, s.swapchain, ~uint64_t{0}, s.acquireSlots[static_cast<size_t>(s.nextSlot)].semaphore,
                       0, &index);
  // Remaking the swapchain can replace the slots and reset nextSlot, so the slot is waited for and
  // looked up afresh. There is one retry.
  if (r == kVsOutOfDate) {
    if (!createSwapchain(s, s.target->width, s.target->height) || !vsWaitSlot(s)) return std::nullopt;
    r = acquire(c.device, s.swapchain, ~uint64_t{0}, s.acquireSlots[static_cast<size_t>(s.nextSlot)].semaphore, 0,
                &index);
  }
  if (r == VK_ERROR_DEVICE_LOST) gpuLost("Vulkan: the GPU was lost, no picture of the window could be had");
  // A suboptimal image is still used: it has been acquired, and its semaphore will be signalled.
  if ((r != VK_SUCCESS && r != kVsSuboptimal) || index >= s.images.size()) return std::nullopt;
  VkAcquireSlot& slot = s.acquireSlots[static_cast<size_t>(s.nextSlot)];
  s.nextSlot = (s.nextSlot + 1) % static_cast<int32_t>(s.acquireSlots.size());
  // The open batch is the one that will wait on the semaphore, so the caller has to pass the
  // semaphore to the very next submit.
  slot.serial = c.nextSerial;
  return VsAcquired{slot.semaphore, index};
}

}  // namespace

// Fifo is the one mode Vulkan guarantees, so it serves both paced windows and as the fallback. The
// loop keeps the last match: when both others are offered, immediate wins over mailbox.
uint32_t choosePresentMode(bool paced, const std::vector<uint32_t>& offered) {
  if (paced) return kPresentFifo;
  uint32_t mode = kPresentFifo;
  for (uint32_t m : {kPresentMailbox, kPresentImmediate})
    if (std::find(offered.begin(), offered.end(), m) != offered.end()) mode = m;
  return mode;
}

// Takes the first plain 8-bit format in the driver's order. These store values as they are, where
// an sRGB format would convert them during the blit. With neither offered the driver's first
// format is used.
VkSurfaceFormatChoice chooseSurfaceFormat(const std::vector<VkSurfaceFormatChoice>& offered) {
  for (const VkSurfaceFormatChoice& f : offered)
    if (f.format == kVsUnorm || f.format == kVsBgraUnorm) return f;
  return offered.empty() ? VkSurfaceFormatChoice{} : offered.front();
}

namespace {

// Makes the surface with the window system's own create call; the device starts first.
template <class Create, class Info>
std::shared_ptr<WindowSurface> vsSurfaceFrom(VkVoidFn VkTable::*entry, Info& info, const char* failure,
                                             int32_t width, int32_t height, bool vsync) {
  dev();
  VulkanContext& c = vkCtx();
  VkHandle surface = 0;
  auto create = vsFn<Create>(c.vk.*entry);
  if (!create || create(c.instance, &info, nullptr, &surface) != VK_SUCCESS || !surface) throw OSError(failure);
  return newWindowSurface(surface, width, height, vsync);
}

}  // namespace

std::shared_ptr<WindowSurface> newXlibSurface(void* display, unsigned long window, int32_t width, int32_t height,
                                              bool vsync) {
  VsXlibSurfaceCreateInfo info;
  info.display = display;
  info.window = window;
  return vsSurfaceFrom<VsCreateXlibSurface>(&VkTable::vkCreateXlibSurfaceKHR, info,
                                            "Vulkan here cannot draw into an X11 window", width, height, vsync);
}

std::shared_ptr<WindowSurface> newWaylandSurface(void* display, void* wlSurface, int32_t width, int32_t height,
                                                 bool vsync) {
  VsWaylandSurfaceCreateInfo info;
  info.display = display;
  info.surface = wlSurface;
  return vsSurfaceFrom<VsCreateWaylandSurface>(&VkTable::vkCreateWaylandSurfaceKHR, info,
                                               "Vulkan here cannot draw into a Wayland window", width, height, vsync);
}

// Takes over the surface: failures after the null check destroy it before throwing, so the caller
// must not. The swapchain comes later, with the first present. A window made while there is no
// window target becomes it.
std::shared_ptr<WindowSurface> newWindowSurface(VkHandle surface, int32_t width, int32_t height, bool vsync) {
  const char* noSurface = "Vulkan's GPU here cannot show its pictures in a window";
  if (!surface) throw OSError(noSurface);
  VulkanContext& c = vkCtx();
  VkBool32 supported = 0;
  auto support = vsFn<VsSurfaceSupport>(c.vk.vkGetPhysicalDeviceSurfaceSupportKHR);
  if (!c.hasSwapchain || !support || support(c.physicalDevice, c.queueFamily, surface, &supported) != VK_SUCCESS ||
      !supported) {
    vsFn<VsDestroySurface>(c.vk.vkDestroySurfaceKHR)(c.instance, surface, nullptr);
    throw OSError(noSurface);
  }
  auto s = std::make_shared<WindowSurface>();
  s->surface = surface;
  const char* unpaced = std::getenv("MIRSEL_UNPACED");
  // MIRSEL_UNPACED set to exactly 1 turns pacing off even when vsync is asked for.
  s->paced = vsync && !(unpaced && std::strcmp(unpaced, "1") == 0);
  try {
    resizeWindowSurface(*s, width, height);
  } catch (...) {
    vsFn<VsDestroySurface>(c.vk.vkDestroySurfaceKHR)(c.instance, surface, nullptr);
    throw;
  }
  if (!vkTargetStack().windowTarget) setWindowTarget(s->target);
  return s;
}

// Just the off-screen target changes here; the swapchain follows when vsAcquire sees that the
// sizes differ. Sizes below 1 are raised to 1, and an unchanged size keeps the target and its
// picture.
void resizeWindowSurface(WindowSurface& s, int32_t width, int32_t height) {
  const int32_t w = std::max(width, 1), h = std::max(height, 1);
  if (s.target && s.target->width == w && s.target->height == h) return;
  std::shared_ptr<VkTarget> old = s.target;
  // The new target is made and installed before the old one goes: if making it throws, the window
  // keeps what it had, and the window target is not left on a destroyed one.
  s.target = newVkTarget(w, h, true, 0, TextureFormat::rgba8, false);
  if (old && old == vkTargetStack().windowTarget) setWindowTarget(s.target);
  vsReleaseTarget(old);
}

void useWindowSurface(WindowSurface& s) {
  if (s.target) setWindowTarget(s.target);
}

void setWindowTarget(const std::shared_ptr<VkTarget>& target) {
  VkTargetStack& stack = vkTargetStack();
  if (target == stack.windowTarget) return;
  // The outgoing window's pending clear still runs before its target stops being drawn to.
  if (stack.entries.empty() && vkCtx().device) finishTargetPass();
  stack.windowTarget = target;
  // A clear meant for the old window must not run on the new one.
  stack.defaultEntry.pendingClear = ClearOp{};
}

// Replaces the swapchain with its images and, if their number changed, the semaphores. A failed
// query leaves the old swapchain as it was. If the create call fails the window has none, and the
// next vsAcquire tries again.
bool createSwapchain(WindowSurface& s, int32_t width, int32_t height) {
  VulkanContext& c = vkCtx();
  VsSurfaceCapabilities caps{};
  if (vsFn<VsSurfaceCaps>(c.vk.vkGetPhysicalDeviceSurfaceCapabilitiesKHR)(c.physicalDevice, s.surface, &caps) !=
      VK_SUCCESS)
    return false;
  VkExtent2D extent = caps.currentExtent;
  // This special width says the surface has no size of its own and takes the swapchain's, as on
  // Wayland.
  if (extent.width == 0xFFFFFFFFu)
    extent = {static_cast<uint32_t>(std::max(width, 1)), static_cast<uint32_t>(std::max(height, 1))};
  // The upper bound is raised to at least the lower one, since std::clamp is undefined when they
  // cross.
  extent.width = std::clamp(extent.width, caps.minImageExtent.width,
                            std::max(caps.minImageExtent.width, caps.maxImageExtent.width));
  extent.height = std::clamp(extent.height, caps.minImageExtent.height,
                             std::max(caps.minImageExtent.height, caps.maxImageExtent.height));
  if (extent.width == 0 || extent.height == 0) return false;  // minimised: the old swapchain stays

  auto formatsOf = vsFn<VsSurfaceFormats>(c.vk.vkGetPhysicalDeviceSurfaceFormatsKHR);
  uint32_t n = 0;
  // The first call gets the count, the second the values. VK_INCOMPLETE is positive, so just
  // negative results count as errors.
  if (formatsOf(c.physicalDevice, s.surface, &n, nullptr) < 0 || n == 0) return false;
  std::vector<VkSurfaceFormatChoice> formats(n);
  if (formatsOf(c.physicalDevice, s.surface, &n, formats.data()) < 0 || n == 0) return false;
  formats.resize(std::min<size_t>(n, formats.size()));
  const VkSurfaceFormatChoice format = chooseSurfaceFormat(formats);

  std::vector<uint32_t> modes;
  if (!s.paced) {
    auto modesOf = vsFn<VsPresentModes>(c.vk.vkGetPhysicalDeviceSurfacePresentModesKHR);
    uint32_t m = 0;
    if (modesOf(c.physicalDevice, s.surface, &m, nullptr) >= 0 && m > 0) {
      modes.resize(m);
      if (modesOf(c.physicalDevice, s.surface, &m, modes.data()) < 0) m = 0;
      modes.resize(std::min<size_t>(m, modes.size()));
    }
  }
  const uint32_t mode = choosePresentMode(s.paced, modes);

  uint32_t alpha = 1;  // opaque when the surface names none
  for (uint32_t bit : {1u, 8u, 2u, 4u}) {  // opaque, inherit, pre-multiplied, post-multiplied
    if (caps.supportedCompositeAlpha & bit) {
      alpha = bit;
      break;
    }
  }

  // A batch or the presentation itself may still use the old images. Serials cover just the
  // batches, so the queue is waited for as well.
  if (s.swapchain) {
    submitBatch(true, 0, 0);
    vsFn<PFN_vkQueueWaitIdle>(c.vk.vkQueueWaitIdle)(c.queue);
  }
  VsSwapchainCreateInfo info;
  info.surface = s.surface;
  // One above the minimum leaves an image to draw into while the driver holds the others, as far
  // as the limit allows: a minimum of 2 gives 3 without a limit and 2 with a limit of 2.
  info.minImageCount = caps.minImageCount + 1;
  if (caps.maxImageCount != 0 && info.minImageCount >= caps.maxImageCount) info.minImageCount = caps.maxImageCount;
  info.imageFormat = format.format;
  info.imageColorSpace = format.colorSpace;
  info.imageExtent = extent;
  info.imageUsage = kUsageColorAttachment | kUsageTransferDst;
  info.preTransform = (caps.supportedTransforms & 1) ? 1 : caps.currentTransform;
  info.compositeAlpha = alpha;
  info.presentMode = mode;
  info.oldSwapchain = s.swapchain;
  VkHandle swapchain = 0;
  const VkResult r = vsFn<VsCreateSwapchain>(c.vk.vkCreateSwapchainKHR)(c.device, &info, nullptr, &swapchain);
  // Being passed as oldSwapchain retires the old one even when the create call fails, so it is
  // destroyed in both cases.
  if (s.swapchain) c.vk.vkDestroySwapchainKHR(c.device, s.swapchain, nullptr);
  s.swapchain = 0;
  s.images.clear();
  if (r != VK_SUCCESS) return false;
  s.swapchain = swapchain;
  s.width = static_cast<int32_t>(extent.width);
  s.height = static_cast<int32_t>(extent.height);
  s.presentMode = mode;
  auto imagesOf = vsFn<VsSwapchainImages>(c.vk.vkGetSwapchainImagesKHR);
  uint32_t count = 0;
  std::vector<VkHandle> images;
  if (imagesOf(c.device, swapchain, &count, nullptr) >= 0 && count > 0) {
    images.resize(count);
    if (imagesOf(c.device, swapchain, &count, images.data()) < 0) count = 0;
    images.resize(std::min<size_t>(count, images.size()));
  }
  for (VkHandle image : images) {
    auto t = std::make_shared<VkTexture>();
    t->image = image;
    t->width = s.width;
    t->height = s.height;
    t->format = TextureFormat::rgba8;
    t->vkFormat = format.format;
    t->mipLevels = 1;
    // The swapchain owns these images and frees them with itself.
    t->borrowed = true;
    s.images.push_back(std::move(t));
  }
  vsMakeSemaphores(s, static_cast<uint32_t>(s.images.size()));
  return true;
}

// Finishes the pass, submits it, acquires an image, records the copy, submits that with two
// semaphores and presents. The first semaphore holds the copy back until the image is free, the
// second holds the present back until the copy is done.
void presentWindowSurface(WindowSurface& s) {
  VulkanContext& c = vkCtx();
  if (!c.device || !s.surface || !s.target) return;
  VkTargetStack& stack = vkTargetStack();
  if (stack.entries.empty() && s.target == stack.windowTarget) finishTargetPass();
  // Hands the drawing over before the acquire, which can block. The frame's work is thus submitted
  // even when no image is to be had.
  submitBatch(false, 0, 0);
  const std::optional<VsAcquired> acquired = vsAcquire(s);
  if (!acquired) return;
  VkTarget& target = *s.target;
  if (target.colorAttachments.empty() || !target.colorAttachments[0].texture) return;
  VkTexture& colour = *target.colorAttachments[0].texture;
  VkTexture& image = *s.images[acquired->index];
  VkCommandBuffer cmd = frameCommands();
  const int32_t w = std::min(s.width, target.width), h = std::min(s.height, target.height);
  transitionImage(cmd, colour, kRestingLayout, kLayoutTransferSrc, 0, 0, 0);
  transitionImage(cmd, image, kLayoutUndefined, kLayoutTransferDst, 0, 0, kStageTransfer);
  // The window target keeps row 0 at the bottom; the blit turns it upright.
  VsImageBlit blit{};
  blit.srcSubresource = {kAspectColor, 0, 0, 1};
  // The source runs from its top row down, which flips the picture, and both areas are w by h, so
  // nothing is scaled. A target 600 high with a swapchain 580 high is read from 600 to 20: the top
  // edges stay aligned and the lowest 20 rows are dropped.
  blit.srcOffsets[0] = {0, target.height, 0};
  blit.srcOffsets[1] = {w, target.height - h, 1};
  blit.dstSubresource = {kAspectColor, 0, 0, 1};
  blit.dstOffsets[0] = {0, 0, 0};
  blit.dstOffsets[1] = {w, h, 1};
  vsFn<VsCmdBlitImage>(c.vk.vkCmdBlitImage)(cmd, colour.image, kLayoutTransferSrc, image.image, kLayoutTransferDst, 1,
                                            &blit, 0);
  transitionImage(cmd, colour, kLayoutTransferSrc, kRestingLayout, 0, 0, 0);
  transitionImage(cmd, image, kLayoutTransferDst, kLayoutPresentSrc, 0, 0, 0);
  colour.lastUse = c.nextSerial;
  // Chosen by image, not by frame: once this image has been acquired again, its earlier present is
  // done with the semaphore.
  const VkHandle presentSemaphore = s.presentSemaphores[acquired->index];
  submitBatch(false, acquired->semaphore, presentSemaphore);
  VsPresentInfo info;
  info.waitSemaphoreCount = 1;
  info.pWaitSemaphores = &presentSemaphore;
  info.swapchainCount = 1;
  info.pSwapchains = &s.swapchain;
  info.pImageIndices = &acquired->index;
  const VkResult r = vsFn<VsQueuePresent>(c.vk.vkQueuePresentKHR)(c.queue, &info);
  // No target is -1 wide, so the next vsAcquire finds a difference and remakes the swapchain.
  if (r == kVsSuboptimal || r == kVsOutOfDate) s.width = -1;
  if (r == VK_ERROR_DEVICE_LOST) gpuLost("Vulkan: the GPU was lost, the window's picture could not be shown");
  // At most one earlier frame of this window is still on the GPU when its next frame starts.
  if (s.lastPresentSerial > c.completedSerial) waitForSerial(s.lastPresentSerial);
  s.lastPresentSerial = c.nextSerial - 1;
  // savePipelineCache sets startTime anew when it goes ahead, which spaces out the saves made
  // while running.
  if (pipelinesSinceSave() > 0 && vkCacheNow() - c.startTime > kPipelineSaveAgeNs) savePipelineCache();
}

// The swapchain has to go before its surface, and not until the queue is idle. surface ends as 0,
// so a second call does nothing.
void destroyWindowSurface(WindowSurface& s) {
  VulkanContext& c = vkCtx();
  if (!c.device || !s.surface) return;
  if (s.swapchain) {
    submitBatch(true, 0, 0);
    vsFn<PFN_vkQueueWaitIdle>(c.vk.vkQueueWaitIdle)(c.queue);
    c.vk.vkDestroySwapchainKHR(c.device, s.swapchain, nullptr);
    s.swapchain = 0;
    s.images.clear();
  }
  vsDestroySemaphores(s);
  submitBatch(true, 0, 0);
  savePipelineCache();
  vsFn<VsDestroySurface>(c.vk.vkDestroySurfaceKHR)(c.instance, s.surface, nullptr);
  s.surface = 0;
  // Unset before the release, so that the window target does not stay on a destroyed one.
  if (s.target && s.target == vkTargetStack().windowTarget) setWindowTarget(nullptr);
  vsReleaseTarget(s.target);
  s.target = nullptr;
}

}  // namespace mirsel
