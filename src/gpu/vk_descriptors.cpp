// Descriptor sets on Vulkan: the front end's texture units turned into combined image samplers,
// default textures for samplers with nothing suitable bound, and the per-draw binding of a
// program's uniform block and textures with as little work as nothing-changed allows.
#include <algorithm>
#include <cstring>

#include "base/errors.h"
#include "gpu/vk_drawing.h"

namespace mirsel {

using namespace vkapi;

namespace {

// Builds and binds the two descriptor sets of a draw: set 0 holds a program's uniform block, set 1
// its combined image samplers. Both bind functions record into the frame's command buffer and
// consult vkBound(), so a draw that changes nothing records nothing. Uniform sets are cached
// across batches, keyed by buffer and size, while texture sets are cached per program and last one
// batch. Samplers and default textures are made on first use and then kept for later calls.
constexpr uint32_t kDescriptorSampler = 1, kDescriptorUniformDynamic = 8;
constexpr uint32_t kPoolSets = 512, kPoolSamplers = 2048;

// Samplers are indexed by their three flags and defaults by array-ness and kind. Uniform sets are
// keyed by buffer and rounded block size, so programs can share one.
struct VkDescriptorGlobals {
  std::array<VkHandle, 8> samplers{};
  std::array<std::shared_ptr<VkTexture>, 6> defaults;
  VkHandle uniformPool = 0;
  std::map<std::pair<VkHandle, int64_t>, VkHandle> uniformSets;
};

VkDescriptorGlobals& vkDescriptors() {
  static VkDescriptorGlobals g;
  return g;
}

// A vkFormat override means the image is no longer the plain unsigned format, so an unsigned
// sampler must not be given it.
bool vkPlainRgba32ui(const VkTexture& t) { return t.format == TextureFormat::rgba32UI && !t.vkFormat; }

// Returns the result instead of throwing, because both callers answer a full pool by making room
// and trying once more.
VkResult vkAllocateSet(VkHandle pool, VkHandle layout, VkHandle& set) {
  VulkanContext& c = vkCtx();
  VkDescriptorSetAllocateInfo info;
  info.descriptorPool = pool;
  info.pSetLayouts = &layout;
  return c.vk.vkAllocateDescriptorSets(c.device, &info, &set);
}

// A pool for texture sets: a free one, else a new one; it becomes the batch's newest.
void vkTakeTexturePool() {
  VulkanContext& c = vkCtx();
  VkHandle pool = 0;
  if (!c.freeDescriptorPools.empty()) {
    pool = c.freeDescriptorPools.back();
    c.freeDescriptorPools.pop_back();
  } else {
    VkDescriptorPoolSize size{kDescriptorSampler, kPoolSamplers};
    VkDescriptorPoolCreateInfo info;
    info.maxSets = kPoolSets;
    info.poolSizeCount = 1;
    info.pPoolSizes = &size;
    vkCheck(c.vk.vkCreateDescriptorPool(c.device, &info, nullptr, &pool), "make room for a shader's textures");
  }
  c.batchDescriptorPools.push_back(pool);
  c.poolSetUnits = 0;
}

// The record of what is bound counts only while a pass is open and is the same pass the record was
// written for.
bool vkBoundValid() { return vkCtx().passOpen && vkBound().pass == vkCtx().renderPassesBegun; }

}  // namespace

VkUnits& vkUnits() {
  static VkUnits units;
  return units;
}

VkDescriptorCounters& vkDescriptorCounters() {
  static VkDescriptorCounters counters;
  return counters;
}

VkHandle samplerFor(bool linear, bool repeat, bool mipmapped) {
  // The three flags form a number from 0 to 7: linear and repeat without mipmaps is 1 + 2 = 3.
  VkHandle& slot = vkDescriptors().samplers[static_cast<size_t>(linear + 2 * repeat + 4 * mipmapped)];
  if (slot) return slot;
  VulkanContext& c = vkCtx();
  VkSamplerCreateInfo info;
  info.magFilter = info.minFilter = linear ? 1 : 0;
  info.mipmapMode = linear && mipmapped ? 1 : 0;
  info.addressModeU = info.addressModeV = info.addressModeW = repeat ? 0 : 2;
  // A limit of 0 keeps sampling on the base level.
  info.maxLod = mipmapped ? 1000.0f : 0.0f;
  vkCheck(c.vk.vkCreateSampler(c.device, &info, nullptr, &slot), "make a sampler");
  return slot;
}

std::shared_ptr<VkTexture> defaultTexture(bool isArray, char kind) {
  // Plain textures take slots 0 to 2 and arrays 3 to 5, in the order float, unsigned, signed: a
  // signed array is 3 + 2 = 5.
  const size_t index = (isArray ? 3 : 0) + (kind == 'u' ? 1 : kind == 'i' ? 2 : 0);
  std::shared_ptr<VkTexture>& slot = vkDescriptors().defaults[index];
  if (slot) return slot;
  auto t = std::make_shared<VkTexture>();
  t->width = t->height = 1;
  t->layers = isArray ? 1 : 0;
  t->format = kind == 'u' ? TextureFormat::rgba32UI : TextureFormat::rgba8;
  if (kind == 'i') t->vkFormat = 108;  // R32G32B32A32_SINT
  make(*t, false);
  if (kind == 's') {
    const uint8_t black[4] = {0, 0, 0, 255};
    uploadTextureRegion(*t, 0, 0, 0, 1, 1, black, 0);
  } else {
    clearTexture(*t, 0);
  }
  // The slot is filled only once the texture has its contents, so a throw on the way leaves it
  // empty and the next call tries again.
  slot = t;
  return slot;
}

void bindUniformSet(VkShader& p) {
  if (p.compiled.blockSize == 0) return;
  VulkanContext& c = vkCtx();
  VkDescriptorGlobals& g = vkDescriptors();
  // Rounds the block up to a multiple of 256, so 300 bytes become 512. Blocks of nearly equal size
  // then share a cached set.
  const int64_t size = (static_cast<int64_t>(p.uniformBytes.size()) + 255) / 256 * 256;
  // Upload space is used only within the batch it was taken for, so unchanged bytes are still
  // copied again when the serial moves on.
  if (p.dirty || p.uploadSerial != c.nextSerial || !p.uploadBuffer) {
    StreamSpace space = streamSpace(size, 256);
    std::memcpy(space.address, p.uniformBytes.data(), p.uniformBytes.size());
    p.uploadBuffer = space.buffer;
    p.uploadOffset = static_cast<int32_t>(space.offset);
    p.uploadSerial = c.nextSerial;
    p.dirty = false;
    ++vkDescriptorCounters().uniformUploads;
  }
  // The offset is left out of the key because it is dynamic: one set serves every block of this
  // size in the buffer.
  const std::pair<VkHandle, int64_t> key{p.uploadBuffer, size};
  auto it = g.uniformSets.find(key);
  VkHandle set = 0;
  if (it != g.uniformSets.end()) {
    set = it->second;
  } else {
    if (!g.uniformPool) {
      VkDescriptorPoolSize poolSize{kDescriptorUniformDynamic, 4096};
      VkDescriptorPoolCreateInfo info;
      info.maxSets = 4096;
      info.poolSizeCount = 1;
      info.pPoolSizes = &poolSize;
      vkCheck(c.vk.vkCreateDescriptorPool(c.device, &info, nullptr, &g.uniformPool), "make room for the shaders' uniforms");
    }
    if (vkAllocateSet(g.uniformPool, uniformSetLayout(), set) != VK_SUCCESS) {
      // Every set of the pool may be in flight: wait for all, then start the pool afresh.
      submitBatch(true, 0, 0);
      c.vk.vkResetDescriptorPool(c.device, g.uniformPool, 0);
      // The reset frees every set of the pool, so the cached handles must go with it.
      g.uniformSets.clear();
      vkCheck(vkAllocateSet(g.uniformPool, uniformSetLayout(), set), "tell a shader its uniforms");
    }
    // The base offset stays 0 here; the block's real place is passed as the dynamic offset at bind
    // time.
    VkDescriptorBufferInfo buffer{p.uploadBuffer, 0, static_cast<VkDeviceSize>(size)};
    VkWriteDescriptorSet write;
    write.dstSet = set;
    write.descriptorCount = 1;
    write.descriptorType = kDescriptorUniformDynamic;
    write.pBufferInfo = &buffer;
    c.vk.vkUpdateDescriptorSets(c.device, 1, &write, 0, nullptr);
    g.uniformSets[key] = set;
  }
  VkBoundState& b = vkBound();
  if (vkBoundValid() && b.uniformSet == set && b.uniformOffset == p.uploadOffset && b.layout == p.layout) return;
  // A record from an earlier pass is cleared before new fields go in; otherwise its old handles
  // would count as bound in this pass.
  if (!vkBoundValid()) b = VkBoundState{c.renderPassesBegun};
  const uint32_t offset = static_cast<uint32_t>(p.uploadOffset);
  c.vk.vkCmdBindDescriptorSets(c.frameCmd, 0, p.layout, 0, 1, &set, 1, &offset);
  b.uniformSet = set;
  b.uniformOffset = p.uploadOffset;
  ++vkDescriptorCounters().uniformBinds;
}

// Returns false only when a multisample sampler has no multisampled texture on its unit, since
// there is no default to stand in for one. Other samplers fall back to a default texture.
bool bindTextureSet(VkShader& p) {
  const size_t n = p.compiled.samplers.size();
  if (n == 0) return true;
  VulkanContext& c = vkCtx();
  VkUnits& units = vkUnits();
  std::vector<VkDescriptorImageInfo> images(n);
  std::vector<VkHandle> key(2 * n);
  for (size_t j = 0; j < n; ++j) {
    const int32_t u = p.units[j];
    const VkSamplerKind kind = p.samplerKinds[j];
    const bool inRange = u >= 0 && u < 32;
    std::shared_ptr<VkTexture> tex;
    VkHandle sampler = 0;
    if (kind.isMultisample) {
      tex = inRange ? units.plain[static_cast<size_t>(u)] : nullptr;
      if (!tex || !tex->image || tex->samples < 2) return false;
      sampler = samplerFor(false, false, false);
    } else {
      if (inRange) tex = (kind.isArray ? units.array : units.plain)[static_cast<size_t>(u)];
      // A signed sampler takes the default here whatever is bound, and the float and unsigned
      // kinds must match the texture's format.
      const bool unsuitable = !tex || !tex->image || tex->samples >= 2 || kind.kind == 'i' ||
                              (kind.kind == 'u' && !vkPlainRgba32ui(*tex)) || (kind.kind == 's' && vkPlainRgba32ui(*tex));
      if (unsuitable) tex = defaultTexture(kind.isArray, kind.kind);
      if (inRange && units.samplerOverride[static_cast<size_t>(u)])
        sampler = samplerFor(true, false, false);
      else
        sampler = samplerFor(tex->linear, tex->repeat, tex->mipLevels > 1);
      const TextureFormat f = tex->format;
      const bool depth = (f == TextureFormat::depth32F || f == TextureFormat::depth24Stencil8) && !tex->vkFormat;
      const bool floatOrInt = f == TextureFormat::r32F || f == TextureFormat::rg32F || f == TextureFormat::rgba32F || f == TextureFormat::rgba32UI;
      // Depth textures, and these float and integer formats where the device cannot filter them
      // linearly (feature bit 0x1000), are read with nearest filtering. This comes last so that it
      // also overrules the unit's sampler override.
      if (depth || (floatOrInt && !formatSupports(textureVkFormat(*tex), 0x1000)))
        sampler = samplerFor(false, tex->repeat, false);
    }
    tex->lastUse = c.nextSerial;
    images[j] = {sampler, tex->view, kLayoutShaderRead};
    // View and sampler both go into the key, as the same texture with another filter needs another
    // set.
    key[2 * j] = tex->view;
    key[2 * j + 1] = sampler;
  }
  // The sets come from the batch's pools, so handles cached under an earlier serial are dropped
  // before the lookup.
  if (p.textureSetSerial != c.nextSerial) {
    p.textureSets.clear();
    p.textureSetSerial = c.nextSerial;
  }
  auto it = p.textureSets.find(key);
  VkHandle set = 0;
  if (it != p.textureSets.end()) {
    set = it->second;
  } else {
    const int32_t count = static_cast<int32_t>(n);
    // Pool use is counted in units of four samplers, at least one per set: 3 samplers cost 1 unit
    // and 6 cost 2. 512 units thus stay within both the 512 sets and the 2048 samplers of a pool.
    const int32_t cost = count < 5 ? 1 : (count + 3) / 4;
    if (c.batchDescriptorPools.empty() || c.poolSetUnits >= static_cast<int32_t>(kPoolSets) ||
        c.poolSetUnits * 4 + count > static_cast<int32_t>(kPoolSamplers))
      vkTakeTexturePool();
    const VkHandle layout = textureSetLayout(count);
    // The count is only an estimate of what the driver can fit, so a refused allocation moves on
    // to another pool before it becomes an error.
    if (vkAllocateSet(c.batchDescriptorPools.back(), layout, set) != VK_SUCCESS) {
      vkTakeTexturePool();
      vkCheck(vkAllocateSet(c.batchDescriptorPools.back(), layout, set), "tell a shader its textures");
    }
    c.poolSetUnits += cost;
    VkWriteDescriptorSet write;
    write.dstSet = set;
    write.descriptorCount = static_cast<uint32_t>(n);
    write.descriptorType = kDescriptorSampler;
    write.pImageInfo = images.data();
    c.vk.vkUpdateDescriptorSets(c.device, 1, &write, 0, nullptr);
    p.textureSets[key] = set;
  }
  p.textureSet = set;
  VkBoundState& b = vkBound();
  if (vkBoundValid() && b.textureSet == set && b.layout == p.layout) return true;
  if (!vkBoundValid()) b = VkBoundState{c.renderPassesBegun};
  c.vk.vkCmdBindDescriptorSets(c.frameCmd, 0, p.layout, 1, 1, &set, 0, nullptr);
  b.textureSet = set;
  return true;
}

}  // namespace mirsel
