// Read-back on Vulkan: a rectangle of a texture layer copied into host-visible memory, either
// waited for (the synchronous reads) or submitted at once and polled on later frames. Rows come
// out in the target's own order, row 0 at the bottom.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gpu/vk_drawing.h"

namespace mirsel {

using namespace vkapi;

namespace {

// copyToBuffer records the copy of a clipped rectangle into the open batch, and the reads build on
// it. readTexture submits, waits and copies out through this one shared buffer, which therefore
// holds just the latest read. startVkReadback gives each request its own buffer and submits
// without waiting; vkReadbackReady then compares its serial with the completed ones, and
// vkReadbackData is for use once that reports ready. A target that is being drawn to has its pass
// finished first, so that its pending work is in the picture.
VkBufferRec& vkReadbackStaging() {
  static VkBufferRec staging;
  return staging;
}

// Clamps and rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. The min comes before the cast because
// casting a value too large for a byte is undefined.
uint8_t vkUnitByte(float v) {
  if (!(v > 0)) return 0;  // NaN reads as 0 too
  return static_cast<uint8_t>(std::min(v, 1.0f) * 255 + 0.5f);
}

// A half float has 5 exponent bits biased by 15 and 10 mantissa bits. 0x3C00 has exponent 15 and
// mantissa 0, so it is 1024 * 2^(15 - 25) = 1.0. With exponent 0 the leading 1 is not implied and
// the scale stays 2^-24.
float vkFloatFromHalf(uint16_t h) {
  const int32_t exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
  float v;
  if (exponent == 0)
    v = std::ldexp(static_cast<float>(mantissa), -24);
  else if (exponent == 31)
    v = mantissa ? NAN : INFINITY;
  else
    v = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
  return (h & 0x8000) ? -v : v;
}

bool vkIsCurrent(const VkTarget& t) { return currentVkTarget() == &t; }

VkTexture* vkFirstColour(VkTarget& t, int32_t& layer) {
  if (t.colorAttachments.empty() || !t.colorAttachments[0].texture) return nullptr;
  layer = t.colorAttachments[0].layer;
  return t.colorAttachments[0].texture.get();
}

}  // namespace

// Returns false with nothing recorded when the rectangle misses the texture. Otherwise the copy
// runs once the open batch is submitted, so the buffer has to outlive that batch.
bool copyToBuffer(VkTexture& t, int32_t layer, int32_t texelBytes, int32_t x, int32_t y, int32_t w, int32_t h,
                  VkBufferRec& buffer, int64_t byteOffset) {
  const int32_t x0 = std::max(x, 0), x1 = std::min(x + w, t.width);
  const int32_t y0 = std::max(y, 0), y1 = std::min(y + h, t.height);
  if (x0 >= x1 || y0 >= y1 || !t.image) return false;
  // Vulkan does not allow image copies inside a render pass.
  endRenderPass();
  VulkanContext& c = vkCtx();
  VkCommandBuffer cmd = frameCommands();
  transitionImage(cmd, t, kRestingLayout, kLayoutTransferSrc, layer, 0, 0);
  VkBufferImageCopy region{};
  // The buffer is laid out for the whole asked rectangle, and clipped texels are skipped over: x =
  // -2, y = -1, w = 8 with 4-byte texels starts at (1 * 8 + 2) * 4 = 40. The row length w keeps
  // the later rows in step.
  region.bufferOffset = static_cast<VkDeviceSize>(byteOffset + (int64_t{y0 - y} * w + (x0 - x)) * texelBytes);
  region.bufferRowLength = static_cast<uint32_t>(w);
  region.imageSubresource = {textureAspect(t), 0, static_cast<uint32_t>(layer), 1};
  region.imageOffset = {x0, y0, 0};
  region.imageExtent = {static_cast<uint32_t>(x1 - x0), static_cast<uint32_t>(y1 - y0), 1};
  c.vk.vkCmdCopyImageToBuffer(cmd, t.image, kLayoutTransferSrc, buffer.buffer, 1, &region);
  transitionImage(cmd, t, kLayoutTransferSrc, kRestingLayout, layer, 0, 0);
  // Waiting for the batch alone does not make its writes visible to the CPU; this barrier does.
  VkBufferMemoryBarrier barrier;
  barrier.srcAccessMask = kAccessTransferWrite;
  barrier.dstAccessMask = kAccessHostRead;
  barrier.buffer = buffer.buffer;
  c.vk.vkCmdPipelineBarrier(cmd, kStageTransfer, kStageHost, 0, 0, nullptr, 1, &barrier, 0, nullptr);
  t.lastUse = c.nextSerial;
  return true;
}

void readTexture(VkTexture& t, int32_t layer, int32_t texelBytes, int32_t x, int32_t y, int32_t w, int32_t h, void* out) {
  if (w <= 0 || h <= 0) return;
  const int64_t size = int64_t{w} * h * texelBytes;
  VkBufferRec& staging = vkReadbackStaging();
  if (staging.size < size) {
    if (staging.buffer) deferDestroy(deferredBuffer, staging.buffer, staging.memory);
    staging = newVkBuffer(std::max<int64_t>(65536, size), MemoryKind::mkReadback);
  }
  // The buffer still holds an earlier read, so the parts outside the texture are zeroed. This has
  // to come before the copy, which fills in the rest.
  if (x < 0 || y < 0 || x + w > t.width || y + h > t.height) std::memset(staging.memory.mapped, 0, static_cast<size_t>(size));
  if (copyToBuffer(t, layer, texelBytes, x, y, w, h, staging, 0)) submitBatch(true, 0, 0);
  std::memcpy(out, staging.memory.mapped, static_cast<size_t>(size));
}

// Colour channels a format lacks read as 0 and a missing alpha as 255. The values are fetched with
// memcpy because p need not be aligned for wider types.
std::array<uint8_t, 4> convertTexel(TextureFormat format, const uint8_t* p) {
  auto word = [p](int i) {
    uint32_t v;
    std::memcpy(&v, p + 4 * i, 4);
    return v;
  };
  auto f32 = [p](int i) {
    float v;
    std::memcpy(&v, p + 4 * i, 4);
    return v;
  };
  switch (format) {
    case TextureFormat::r8: return {p[0], 0, 0, 255};
    case TextureFormat::rgb10A2: {
      const uint32_t v = word(0);
      // Adding half the divisor rounds to nearest: 512 gives (130560 + 511) / 1023 = 128. The two
      // alpha bits scale by 85, so 3 gives 255.
      auto ch = [v](int shift) { return static_cast<uint8_t>((((v >> shift) & 0x3FF) * 255 + 511) / 1023); };
      return {ch(0), ch(10), ch(20), static_cast<uint8_t>((v >> 30) * 85)};
    }
    case TextureFormat::rgba16: {
      std::array<uint8_t, 4> out{};
      for (int i = 0; i < 4; ++i) {
        uint16_t c;
        std::memcpy(&c, p + 2 * i, 2);
        out[static_cast<size_t>(i)] = static_cast<uint8_t>((uint32_t{c} * 255 + 32767) / 65535);
      }
      return out;
    }
    case TextureFormat::r32F: return {vkUnitByte(f32(0)), 0, 0, 255};
    case TextureFormat::rg32F: return {vkUnitByte(f32(0)), vkUnitByte(f32(1)), 0, 255};
    case TextureFormat::rgba32F: return {vkUnitByte(f32(0)), vkUnitByte(f32(1)), vkUnitByte(f32(2)), vkUnitByte(f32(3))};
    case TextureFormat::rgba16F: {
      // Read like TextureFormat::rgba32F, as the OpenGL read does.
      std::array<uint8_t, 4> out{};
      for (int i = 0; i < 4; ++i) {
        uint16_t h;
        std::memcpy(&h, p + 2 * i, 2);
        out[static_cast<size_t>(i)] = vkUnitByte(vkFloatFromHalf(h));
      }
      return out;
    }
    default: return {0, 0, 0, 255};
  }
}

// Writes 4 bytes per pixel whatever the format: plain rgba8 goes straight to out, others are read
// raw and converted. out is untouched when the target has no colour texture.
void readVkTargetPixels(VkTarget& target, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* out) {
  int32_t layer = 0;
  VkTexture* t = vkFirstColour(target, layer);
  if (!t || w <= 0 || h <= 0) return;
  if (vkIsCurrent(target)) finishTargetPass();
  if (t->format == TextureFormat::rgba8 && !t->vkFormat) {
    readTexture(*t, layer, 4, x, y, w, h, out);
    return;
  }
  const int32_t texel = bytesPerTexel(t->format);
  std::vector<uint8_t> raw(static_cast<size_t>(int64_t{w} * h * texel));
  readTexture(*t, layer, texel, x, y, w, h, raw.data());
  for (int64_t i = 0; i < int64_t{w} * h; ++i) {
    std::array<uint8_t, 4> px = convertTexel(t->format, raw.data() + i * texel);
    std::memcpy(out + i * 4, px.data(), 4);
  }
}

void readVkTargetDepth(VkTarget& target, int32_t x, int32_t y, int32_t w, int32_t h, float* out) {
  if (w <= 0 || h <= 0 || !target.depthAttachment) return;
  if (vkIsCurrent(target)) finishTargetPass();
  readTexture(*target.depthAttachment, 0, 4, x, y, w, h, out);
}

// Points outside the target, and targets without depth, give 1.0. Each other call waits for the
// GPU, so it is costly to use for many points.
float readVkDepthAt(VkTarget& target, int32_t x, int32_t y) {
  if (!target.depthAttachment || x < 0 || y < 0 || x >= target.width || y >= target.height) return 1.0f;
  float depth = 1.0f;
  readVkTargetDepth(target, x, y, 1, 1, &depth);
  return depth;
}

std::shared_ptr<VkReadback> startVkReadback(VkTarget& target, int32_t x, int32_t y, int32_t w, int32_t h) {
  dev();
  VulkanContext& c = vkCtx();
  auto r = std::make_shared<VkReadback>();
  r->size = std::max(w, 0) * std::max(h, 0) * 4;
  r->buffer = newVkBuffer(std::max(4, r->size), MemoryKind::mkReadback);
  if (vkIsCurrent(target)) finishTargetPass();
  int32_t layer = 0;
  VkTexture* source = vkFirstColour(target, layer);
  if (source && w > 0 && h > 0 && copyToBuffer(*source, layer, 4, x, y, w, h, r->buffer, 0)) r->copySerial = c.nextSerial;
  // While the copy sits in the open batch it is handed over now, since polling alone would not
  // start it.
  if (r->copySerial >= c.nextSerial) submitBatch(false, 0, 0);
  return r;
}

ReadbackStatus vkReadbackReady(VkReadback& r, bool wait) {
  VulkanContext& c = vkCtx();
  retireSubmissions();
  if (r.copySerial > c.completedSerial && wait) waitForSerial(r.copySerial);
  // Failure is tested before completion, so a failed batch is not reported as ready.
  if (std::find(c.failedSerials.begin(), c.failedSerials.end(), r.copySerial) != c.failedSerials.end()) return ReadbackStatus::failed;
  return c.completedSerial >= r.copySerial ? ReadbackStatus::ready : ReadbackStatus::pending;
}

bool vkReadbackData(VkReadback& r, uint8_t* out) {
  if (!r.buffer.buffer || !r.buffer.memory.mapped) return false;
  std::memcpy(out, r.buffer.memory.mapped, static_cast<size_t>(r.size));
  return true;
}

// The copy may still be running, so the buffer's destruction is deferred. Resetting r makes a
// second call do nothing and vkReadbackData return false.
void destroyVkReadback(VkReadback& r) {
  if (r.buffer.buffer) deferDestroy(deferredBuffer, r.buffer.buffer, r.buffer.memory);
  r.buffer = VkBufferRec{};
  r.size = 0;
}

}  // namespace mirsel
