// Images and buffers: textures with their memory and views, layout barriers, pixel uploads through
// host-visible staging memory, clears, deferred destruction, and the buffer records with the
// staging pool and the streaming arena.
#include <algorithm>
#include <cstring>

#include "base/errors.h"
#include "gpu/vk_internal.h"

namespace mirsel {

using namespace vkapi;

namespace {

// Creates images and buffers, fills them and gives them up without disturbing work the GPU still
// has to do. The central rule is that a texture sits in its resting layout between operations:
// make puts it there, and each upload or clear moves it to a transfer layout and back. Pixels pass
// through host-visible memory, cut from a shared stream buffer when small and from a staging
// buffer of their own when large. Destroyed images and released buffers go onto deferred lists,
// stamped or marked with the batch serial.
struct VkLayoutRow {
  VkFlags stage, sourceAccess, destAccess;
};

// One row serves both sides of a barrier: sourceAccess is what must be flushed on leaving the
// layout, destAccess what must see the data on entering. Layouts that are only read have no source
// access, since reads leave nothing to flush.
VkLayoutRow vkLayoutAccess(int32_t layout) {
  switch (layout) {
    case kLayoutColorAttachment: return {kStageColorAttachmentOutput, kAccessColorWrite, kAccessColorRead | kAccessColorWrite};
    case kLayoutDepthAttachment:
      return {kStageEarlyFragmentTests | kStageLateFragmentTests, kAccessDepthWrite, kAccessDepthRead | kAccessDepthWrite};
    case kLayoutShaderRead: return {kStageVertexShader | kStageFragmentShader, 0, kAccessShaderRead};
    case kLayoutTransferSrc: return {kStageTransfer, 0, kAccessTransferRead};
    case kLayoutTransferDst: return {kStageTransfer, kAccessTransferWrite, kAccessTransferWrite};
    case kLayoutPresentSrc: return {kStageBottomOfPipe, 0, 0};
    default: return {kStageTopOfPipe, 0, 0};
  }
}

// Turns the kRestingLayout marker into the texture's own layout. A resting layout of 0 means
// shader read, so ordinary textures needn't set it.
int32_t vkResolveLayout(const VkTexture& t, int32_t layout) {
  if (layout == kRestingLayout) layout = t.restingLayout;
  return layout == 0 ? kLayoutShaderRead : layout;
}

// TextureFormat::rgba16F pixels come as four 32-bit floats per texel; the image holds half floats.
constexpr int32_t kHalfSourceTexel = 16;

}  // namespace

// Rebuilds the float's sign, exponent and mantissa in 16 bits, rounding to nearest and ties to
// even. For 1.5 the exponent 127 becomes 15 and the mantissa 0x200, giving 0x3E00.
uint16_t halfFromFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  uint32_t sign = (bits >> 16) & 0x8000;
  uint32_t exponent = (bits >> 23) & 0xFF;
  uint32_t mantissa = bits & 0x7FFFFF;
  // Setting 0x200 keeps a NaN a NaN: if its only mantissa bits were among the 13 dropped, it would
  // otherwise turn into infinity.
  if (exponent == 0xFF) return static_cast<uint16_t>(sign | 0x7C00 | (mantissa ? 0x200 | (mantissa >> 13) : 0));
  int32_t e = static_cast<int32_t>(exponent) - 127 + 15;
  // 65536 has exponent 143, so e is 31, one past the largest finite half, and it becomes infinity.
  if (e >= 31) return static_cast<uint16_t>(sign | 0x7C00);
  if (e <= 0) {
    // A subnormal half (or zero): shift the mantissa with its hidden bit into place, rounding to even.
    if (e < -10) return static_cast<uint16_t>(sign);
    uint32_t m = mantissa | 0x800000;
    // For 2^-24, e is -9 and the shift 23, so the hidden bit lands in the lowest place and gives
    // 1, the smallest half above zero. For 2^-25 the shift is 24, an exact tie that rounds to the
    // even 0.
    uint32_t shift = static_cast<uint32_t>(14 - e);
    uint32_t half = m >> shift;
    uint32_t rest = m & ((1u << shift) - 1);
    uint32_t midpoint = 1u << (shift - 1);
    if (rest > midpoint || (rest == midpoint && (half & 1))) ++half;
    return static_cast<uint16_t>(sign | half);
  }
  // 65520 gives 0x7BFF with a rest of exactly 0x1000; the tie on an odd value rounds up to 0x7C00,
  // infinity.
  uint32_t half = (static_cast<uint32_t>(e) << 10) | (mantissa >> 13);
  uint32_t rest = mantissa & 0x1FFF;
  // A carry out of the mantissa steps the exponent, up to infinity, as it should.
  if (rest > 0x1000 || (rest == 0x1000 && (half & 1))) ++half;
  return static_cast<uint16_t>(sign | half);
}

// A set vkFormat overrides the TextureFormat, and code that asks whether a texture is depth must
// then treat it as colour, as textureAspect does.
uint32_t textureVkFormat(const VkTexture& t) { return t.vkFormat ? t.vkFormat : vkFormatOf(t.format); }

VkFlags textureAspect(const VkTexture& t) {
  if (t.vkFormat) return kAspectColor;
  return isDepthFormat(t.format) ? kAspectDepth : kAspectColor;
}

// Counts halvings of the longer side down to 1: 5 x 3 goes 5, 2, 1 and has 3 levels. Sizes of zero
// count as 1.
int32_t mipLevelsFor(int32_t width, int32_t height, bool mipmaps) {
  int32_t side = std::max(std::max(width, height), 1);
  if (!mipmaps || side <= 1) return 1;
  int32_t levels = 0;
  while (side) {
    ++levels;
    side >>= 1;
  }
  return levels;
}

// Creates image, memory and view from the fields already set on t. It overwrites the old handles
// without releasing them, so t must not hold a live image. Each texture gets a new id, which
// framebuffer keys depend on.
void make(VkTexture& t, bool mipmaps) {
  VkDevice device = dev();
  VulkanContext& c = vkCtx();
  int32_t w = std::max(t.width, 1), h = std::max(t.height, 1);
  t.mipLevels = mipLevelsFor(w, h, mipmaps);
  uint32_t format = textureVkFormat(t);
  VkImageCreateInfo info;
  info.format = format;
  info.extent = {static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1};
  info.mipLevels = static_cast<uint32_t>(t.mipLevels);
  info.arrayLayers = static_cast<uint32_t>(std::max(t.layers, 1));
  info.samples = static_cast<uint32_t>(std::max(t.samples, 1));
  info.usage = kUsageTransferSrc | kUsageTransferDst | kUsageSampled;
  // Depth formats ask for attachment use outright; a colour format asks only if the device can
  // draw into it, so one that can't is still usable for sampling.
  if (isDepthFormat(t.format))
    info.usage |= kUsageDepthAttachment;
  else if (formatSupports(format, kFormatFeatureColorAttachment))
    info.usage |= kUsageColorAttachment;
  if (c.vk.vkCreateImage(device, &info, nullptr, &t.image) != VK_SUCCESS) {
    t.image = 0;
    throw ValueError("No texture of " + std::to_string(t.width) + " x " + std::to_string(t.height) + " could be made");
  }
  VkMemoryRequirements req{};
  c.vk.vkGetImageMemoryRequirements(device, t.image, &req);
  try {
    t.memory = allocate(req.size, req.alignment, req.memoryTypeBits, MemoryKind::mkDevice);
  } catch (const GpuMemoryError& e) {
    c.vk.vkDestroyImage(device, t.image, nullptr);
    t.image = 0;
    std::string message = std::string(e.what()) + ", for a texture of " + std::to_string(w) + " x " + std::to_string(h);
    if (t.layers >= 1) message += " x " + std::to_string(t.layers) + " layers";
    throw GpuMemoryError(message + " (" + formatName(t.format) + ")");
  }
  VkResult r = c.vk.vkBindImageMemory(device, t.image, t.memory.memory, t.memory.offset);
  // Everything is given back before vkCheck reports the failure, so t is left without an image.
  if (r != VK_SUCCESS) {
    c.vk.vkDestroyImage(device, t.image, nullptr);
    freeAllocation(t.memory);
    t.image = 0;
    t.memory = {};
    vkCheck(r, "give a texture its memory");
  }
  t.view = newImageView(t, 0, 0, true);
  t.layerViews.clear();
  t.id = c.nextTextureId++;
  t.lastUse = 0;
  // A new image has no defined layout. Moving all its layers and levels to rest now lets later
  // barriers start from the resting layout.
  transitionImage(uploadCommands(), t, kLayoutUndefined, kRestingLayout, -1, -1, 0);
}

// Without pixels the texture is cleared, so its contents are defined from the start. If staging
// memory runs out, the half-made texture is destroyed before the error passes on.
std::shared_ptr<VkTexture> newVkTexture(int32_t width, int32_t height, TextureFormat format, const void* pixels,
                                        bool linear, bool clamp) {
  auto t = std::make_shared<VkTexture>();
  t->width = width;
  t->height = height;
  t->format = format;
  t->linear = linear;
  t->repeat = !clamp;
  make(*t, false);
  try {
    if (pixels)
      uploadTextureRegion(*t, 0, 0, 0, width, height, pixels, 0);
    else
      clearTexture(*t, 0);
  } catch (const GpuMemoryError&) {
    destroyVkTexture(*t);
    throw;
  }
  return t;
}

// A whole view, for sampling, spans every level and layer; otherwise the view holds one level of
// one layer, as an attachment requires.
VkHandle newImageView(const VkTexture& t, int32_t layer, int32_t level, bool whole) {
  VulkanContext& c = vkCtx();
  VkImageViewCreateInfo info;
  info.image = t.image;
  // The view is an array as soon as layers is above 0, so a texture made with a single layer still
  // gets an array view.
  info.viewType = whole && t.layers > 0 ? 5 : 1;
  info.format = textureVkFormat(t);
  info.subresourceRange.aspectMask = textureAspect(t);
  info.subresourceRange.baseMipLevel = static_cast<uint32_t>(level);
  info.subresourceRange.baseArrayLayer = static_cast<uint32_t>(layer);
  info.subresourceRange.levelCount = whole ? static_cast<uint32_t>(t.mipLevels) : 1;
  info.subresourceRange.layerCount = whole && t.layers >= 2 ? static_cast<uint32_t>(t.layers) : 1;
  VkHandle view = 0;
  vkCheck(c.vk.vkCreateImageView(c.device, &info, nullptr, &view), "make a view of a texture");
  return view;
}

// A plain texture without mipmaps can use its main view. Others get a one-level view for the
// layer, made on first use and kept in layerViews until destroyVkTexture.
VkHandle layerView(VkTexture& t, int32_t layer) {
  if (t.layers == 0 && t.mipLevels == 1) return t.view;
  if (t.layerViews.size() < static_cast<size_t>(layer) + 1) t.layerViews.resize(static_cast<size_t>(layer) + 1, 0);
  VkHandle& v = t.layerViews[static_cast<size_t>(layer)];
  if (!v) v = newImageView(t, layer, 0, false);
  return v;
}

// Records one barrier. A negative layer or level covers all of them, and a nonzero sourceStage
// replaces the stage the old layout implies.
void transitionImage(VkCommandBuffer cmd, const VkTexture& t, int32_t oldLayout, int32_t newLayout, int32_t layer,
                     int32_t level, VkFlags sourceStage) {
  VulkanContext& c = vkCtx();
  // An undefined old layout skips vkResolveLayout, which would turn layout 0 into shader read and
  // claim contents the image doesn't have.
  int32_t from = oldLayout == kLayoutUndefined ? kLayoutUndefined : vkResolveLayout(t, oldLayout);
  int32_t to = vkResolveLayout(t, newLayout);
  VkLayoutRow src = vkLayoutAccess(from), dst = vkLayoutAccess(to);
  VkImageMemoryBarrier b;
  b.srcAccessMask = src.sourceAccess;
  b.dstAccessMask = dst.destAccess;
  b.oldLayout = from;
  b.newLayout = to;
  b.image = t.image;
  b.subresourceRange.aspectMask = textureAspect(t);
  b.subresourceRange.baseMipLevel = static_cast<uint32_t>(std::max(level, 0));
  b.subresourceRange.levelCount = level < 0 ? ~0u : 1;
  b.subresourceRange.baseArrayLayer = static_cast<uint32_t>(std::max(layer, 0));
  b.subresourceRange.layerCount = layer < 0 ? ~0u : 1;
  c.vk.vkCmdPipelineBarrier(cmd, sourceStage ? sourceStage : src.stage, dst.stage, 0, 0, nullptr, 0, nullptr, 1, &b);
  ++c.barrierCount;
}

// Writes a rectangle of level 0. rowLength is the source's row width in texels, and 0 means the
// rows are packed. An empty rectangle, null pixels or a texture without an image is ignored.
void uploadTextureRegion(VkTexture& t, int32_t layer, int32_t x, int32_t y, int32_t w, int32_t h, const void* pixels,
                         int32_t rowLength) {
  if (!pixels || w <= 0 || h <= 0 || !t.image) return;
  VulkanContext& c = vkCtx();
  bool halves = t.format == TextureFormat::rgba16F;
  int64_t texel = bytesPerTexel(t.format);
  int64_t sourceTexel = halves ? kHalfSourceTexel : texel;
  int64_t sourcePitch = sourceTexel * (rowLength > 0 ? rowLength : w);
  // Half floats are written packed while converting; other formats are copied as the rows lie.
  int64_t stagedPitch = halves ? texel * w : sourcePitch;
  int64_t stagingSize = stagedPitch * h;
  StreamSpace space;
  VkBufferRec own;
  // Uploads up to 1 MiB share the stream buffer; a larger one would force it to be replaced, so it
  // takes its own staging buffer.
  if (stagingSize <= 1048576) {
    space = streamSpace(stagingSize, 16);
  } else {
    own = stagingBuffer(stagingSize);
    space = {own.buffer, 0, own.memory.mapped};
  }
  const auto* src = static_cast<const uint8_t*>(pixels);
  if (halves) {
    for (int64_t row = 0; row < h; ++row) {
      const uint8_t* in = src + row * sourcePitch;
      auto* out = space.address + row * stagedPitch;
      for (int64_t i = 0; i < int64_t{4} * w; ++i) {
        float f;
        std::memcpy(&f, in + i * 4, 4);
        uint16_t half = halfFromFloat(f);
        std::memcpy(out + i * 2, &half, 2);
      }
    }
  } else if (t.format == TextureFormat::depth24Stencil8 && !t.vkFormat) {
    // The packed depth-and-stencil words (depth in the upper 24 bits) become the 32-bit float depth
    // this format is kept in here; the stencil has no place in it.
    for (int64_t row = 0; row < h; ++row) {
      const uint8_t* in = src + row * sourcePitch;
      auto* out = space.address + row * stagedPitch;
      for (int64_t i = 0; i < w; ++i) {
        uint32_t packed;
        std::memcpy(&packed, in + i * 4, 4);
        // The 24-bit range maps onto 0 to 1, with 0xFFFFFF giving exactly 1.
        const float depth = static_cast<float>(static_cast<double>(packed >> 8) / 16777215.0);
        std::memcpy(out + i * 4, &depth, 4);
      }
    }
  } else {
    // The last row is copied only as wide as the rectangle, so nothing is read past the caller's
    // pixels. With 4-byte texels, rowLength 10, w 4 and h 3, that is 40 * 2 + 16 = 96 bytes.
    std::memcpy(space.address, src, static_cast<size_t>(sourcePitch * (h - 1) + texel * w));
  }
  VkCommandBuffer cmd = commandsForTexture(t);
  transitionImage(cmd, t, kRestingLayout, kLayoutTransferDst, layer, 0, 0);
  VkBufferImageCopy region{};
  region.bufferOffset = static_cast<uint64_t>(space.offset);
  // Vulkan wants this in texels: three rgba16F texels take 48 source bytes but 24 staged ones, and
  // 24 / 8 gives 3.
  region.bufferRowLength = static_cast<uint32_t>(stagedPitch / texel);
  region.imageSubresource = {textureAspect(t), 0, static_cast<uint32_t>(layer), 1};
  region.imageOffset = {x, y, 0};
  region.imageExtent = {static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1};
  c.vk.vkCmdCopyBufferToImage(cmd, space.buffer, t.image, kLayoutTransferDst, 1, &region);
  ++c.uploadCount;
  transitionImage(cmd, t, kLayoutTransferDst, kRestingLayout, layer, 0, 0);
  if (own.buffer) {
    // The copy is only recorded so far, so the serial is set before releaseBuffer stores its copy
    // of the record.
    own.lastUse = c.nextSerial;
    releaseBuffer(own);
  }
}

// Clears every level of one layer, depth to 1 (the far end) and colour to zeros.
void clearTexture(VkTexture& t, int32_t layer) {
  VulkanContext& c = vkCtx();
  VkCommandBuffer cmd = commandsForTexture(t);
  transitionImage(cmd, t, kRestingLayout, kLayoutTransferDst, layer, -1, 0);
  VkImageSubresourceRange range{textureAspect(t), 0, ~0u, static_cast<uint32_t>(layer), 1};
  if (isDepthFormat(t.format) && !t.vkFormat) {
    VkClearDepthStencilValue value{1.0f, 0};
    c.vk.vkCmdClearDepthStencilImage(cmd, t.image, kLayoutTransferDst, &value, 1, &range);
  } else {
    VkClearColorValue value{};
    c.vk.vkCmdClearColorImage(cmd, t.image, kLayoutTransferDst, &value, 1, &range);
  }
  transitionImage(cmd, t, kLayoutTransferDst, kRestingLayout, layer, -1, 0);
}

// Borrowed images belong to someone else and are left alone. The views are queued ahead of their
// image, the memory goes with the image, and the zeroed handle makes a second call harmless.
void destroyVkTexture(VkTexture& t) {
  if (!t.image || t.borrowed) return;
  for (VkHandle v : t.layerViews)
    if (v) deferDestroy(deferredImageView, v, {});
  deferDestroy(deferredImageView, t.view, {});
  deferDestroy(deferredImage, t.image, t.memory);
  t.image = t.view = 0;
  t.memory = {};
  t.layerViews.clear();
}

// Makes a buffer with memory bound to it; if either step fails, what was already made is given
// back before the error leaves.
VkBufferRec newVkBuffer(int64_t size, MemoryKind kind) {
  VkDevice device = dev();
  VulkanContext& c = vkCtx();
  VkBufferRec rec;
  VkBufferCreateInfo info;
  info.size = static_cast<uint64_t>(size);
  info.usage = 0xd3;
  vkCheck(c.vk.vkCreateBuffer(device, &info, nullptr, &rec.buffer), "make a buffer");
  rec.size = size;
  VkMemoryRequirements req{};
  c.vk.vkGetBufferMemoryRequirements(device, rec.buffer, &req);
  try {
    rec.memory = allocate(req.size, req.alignment, req.memoryTypeBits, kind);
  } catch (...) {
    c.vk.vkDestroyBuffer(device, rec.buffer, nullptr);
    throw;
  }
  VkResult r = c.vk.vkBindBufferMemory(device, rec.buffer, rec.memory.memory, rec.memory.offset);
  if (r != VK_SUCCESS) {
    c.vk.vkDestroyBuffer(device, rec.buffer, nullptr);
    freeAllocation(rec.memory);
    vkCheck(r, "give a buffer its memory");
  }
  return rec;
}

// Sizes are rounded up to a power of two from 4096, so 5000 asks for 8192 and can reuse any pooled
// buffer of that size. Sizes above kPooledBufferMax are made exactly and bypass the pool.
VkBufferRec stagingBuffer(int64_t size) {
  if (size > kPooledBufferMax) return newVkBuffer(size, MemoryKind::mkUpload);
  int64_t rounded = 4096;
  while (rounded < size) rounded *= 2;
  VulkanContext& c = vkCtx();
  auto it = c.bufferPool.find(rounded);
  if (it != c.bufferPool.end() && !it->second.empty()) {
    VkBufferRec rec = it->second.back();
    it->second.pop_back();
    c.pooledBufferBytes -= rounded;
    return rec;
  }
  return newVkBuffer(rounded, MemoryKind::mkUpload);
}

// Empties the caller's record. Even a buffer of pooled size goes to a pending list, not straight
// to bufferPool, where stagingBuffer could hand it out while the GPU still reads it.
void releaseBuffer(VkBufferRec& rec) {
  if (!rec.buffer) return;
  VulkanContext& c = vkCtx();
  if (rec.size <= kPooledBufferMax)
    c.pendingBufferReleases.push_back(rec);
  else
    c.pendingDestroys.push_back({c.nextSerial, deferredBuffer, rec.buffer, rec.memory});
  rec = VkBufferRec{};
}

// Cuts pieces one after another from a mapped buffer. The caller writes through the address and
// gives the GPU the buffer and offset.
StreamSpace streamSpace(int64_t size, int64_t alignment) {
  VulkanContext& c = vkCtx();
  if (alignment < 1) alignment = 1;
  // Rounds up to the alignment: an offset of 100 with alignment 16 becomes 112.
  int64_t offset = (c.streamOffset + alignment - 1) / alignment * alignment;
  if (!c.streamBuffer.buffer || offset + size > c.streamBuffer.size) {
    // The old buffer's release is deferred, so pieces already handed out from it stay readable. On
    // the first call there is no buffer and the release does nothing.
    releaseBuffer(c.streamBuffer);
    c.streamBuffer = stagingBuffer(std::max<int64_t>(size, 1048576));
    offset = 0;
  }
  c.streamBuffer.lastUse = c.nextSerial;
  c.streamOffset = offset + size;
  return {c.streamBuffer.buffer, offset, c.streamBuffer.memory.mapped + offset};
}

}  // namespace mirsel
