// Render targets on Vulkan: attachment textures, render passes cached per attachment layout and
// clear choice, framebuffers cached per attachment set, and the target stack whose passes open
// lazily at the first draw, folding a pending clear into the pass's load operations.
#include <algorithm>

#include "base/errors.h"
#include "gpu/vk_drawing.h"

namespace mirsel {

using namespace vkapi;

namespace {

// Builds the things a draw needs to reach its attachments, and keeps the stack that says which
// target is current. A target gets a small key id from its formats, and that id plus two clear
// bits finds its render pass in the process-wide cache. beginVkTarget pushes a target without
// recording anything; beginPass then opens the pass at the first draw, and endVkTarget closes it,
// pops the entry and resolves the colour if asked. One flag in the Vulkan context, passOpen, is
// shared by all of this, so transfers and target changes must end the open pass first.
struct VkPassCache {
  std::unordered_map<std::string, int32_t> passKeys;
  std::unordered_map<int64_t, VkHandle> renderPasses;
};

VkPassCache& vkPasses() {
  static VkPassCache cache;
  return cache;
}

bool vkHasImage(const std::shared_ptr<VkTexture>& t) { return t && t->image; }

constexpr uint32_t kLoadOpLoad = 0, kLoadOpClear = 1, kLoadOpDontCare = 2, kStoreOpStore = 0, kStoreOpDontCare = 1;

}  // namespace

// The depth buffer that draws really test against: a multisampled target has its own, and its
// depthAttachment stays empty when newVkTarget made it.
const std::shared_ptr<VkTexture>& drawDepth(const VkTarget& t) { return t.msaaSamples > 1 ? t.msaaDepth : t.depthAttachment; }

// Lists the attachments that have an image, colours first and depth last. renderPassFor, the
// framebuffer's views and the clear values all number attachments by this order, so it can't
// change in one place alone.
std::vector<VkAttachment> targetTextures(const VkTarget& t) {
  std::vector<VkAttachment> out;
  if (t.msaaSamples >= 2) {
    if (vkHasImage(t.msaaColor)) out.push_back({t.msaaColor, 0});
    if (vkHasImage(t.msaaDepth)) out.push_back({t.msaaDepth, 0});
    return out;
  }
  for (const VkAttachment& a : t.colorAttachments)
    if (vkHasImage(a.texture)) out.push_back(a);
  if (vkHasImage(t.depthAttachment)) out.push_back({t.depthAttachment, 0});
  return out;
}

// Must run again whenever the target's attachments change in format, number or kind, since
// renderPassFor looks only at passKeyId to find a cached pass. Two targets with equal keys share
// their passes.
void passKey(VkTarget& t) {
  std::string key;
  if (t.msaaSamples >= 2) {
    key = "m" + std::to_string(t.msaaSamples) + ":" + std::to_string(t.msaaColor ? textureVkFormat(*t.msaaColor) : 0);
    if (t.msaaDepth) key += "d";
  } else {
    // An empty slot still adds "-," so that a gap between colours gives another key than the same
    // colours packed together.
    for (const VkAttachment& a : t.colorAttachments) key += (a.texture ? std::to_string(textureVkFormat(*a.texture)) : "-") + ",";
    // The depth's resting layout is written into the render pass, so depth that rests as an
    // attachment ("D") can't share a pass with depth that rests for sampling ("d").
    if (t.depthAttachment) key += t.depthAttachment->restingLayout == kLayoutDepthAttachment ? "D" : "d";
  }
  auto& keys = vkPasses().passKeys;
  // Ids are handed out densely: the map's size before the insert is the next free id, and a key
  // already present keeps its old one.
  auto [it, added] = keys.try_emplace(key, static_cast<int32_t>(keys.size()));
  t.passKeyId = it->second;
}

// Makes a target that owns its textures. With multisampling it gets only the multisampled images
// and no colorAttachments, so its picture must be resolved into another target to be sampled.
std::shared_ptr<VkTarget> newVkTarget(int32_t width, int32_t height, bool withDepth, int32_t samples,
                                      TextureFormat colorFormat, bool depthTexture) {
  dev();
  auto t = std::make_shared<VkTarget>();
  t->width = width;
  t->height = height;
  t->samples = samples;
  t->complete = true;
  t->ownsTextures = true;
  // The count may come back lower than asked for; at 1 the target falls through to the
  // single-sample path below. t->samples keeps the number requested, msaaSamples the one in use.
  int32_t s = samples > 1 ? supportedSamples(samples) : 1;
  auto attachmentTexture = [&](TextureFormat format, int32_t count, int32_t resting) {
    auto tex = std::make_shared<VkTexture>();
    tex->width = width;
    tex->height = height;
    tex->format = format;
    tex->samples = count;
    tex->restingLayout = resting;
    make(*tex, false);
    return tex;
  };
  if (s > 1) {
    t->msaaSamples = s;
    t->msaaColor = attachmentTexture(colorFormat, s, kLayoutColorAttachment);
    if (withDepth) t->msaaDepth = attachmentTexture(TextureFormat::depth32F, s, kLayoutDepthAttachment);
    passKey(*t);
    return t;
  }
  auto color = newVkTexture(width, height, colorFormat, nullptr, true, true);
  t->color = color;
  t->colorAttachments = {{color, 0}};
  if (withDepth) {
    auto depth = std::make_shared<VkTexture>();
    depth->width = width;
    depth->height = height;
    depth->format = TextureFormat::depth32F;
    // Depth that will be sampled rests at 0, which is read as the shader-read layout; otherwise it
    // rests as an attachment and is never moved between passes.
    depth->restingLayout = depthTexture ? 0 : kLayoutDepthAttachment;
    make(*depth, false);
    clearTexture(*depth, 0);
    t->depthAttachment = depth;
    if (depthTexture) t->depth = depth;
  }
  passKey(*t);
  return t;
}

// Wraps textures the caller already has. The colour texture gives the size, and depth does so only
// when there is no colour. With ownsTextures false, destroyVkTarget drops its references but
// leaves the images alive.
std::shared_ptr<VkTarget> newVkTextureTarget(const GpuTexture& color, const GpuTexture& depth) {
  auto t = std::make_shared<VkTarget>();
  auto c = std::static_pointer_cast<VkTexture>(color);
  auto d = std::static_pointer_cast<VkTexture>(depth);
  if (c) {
    t->width = c->width;
    t->height = c->height;
    t->color = c;
    t->colorAttachments = {{c, 0}};
  } else if (d) {
    t->width = d->width;
    t->height = d->height;
  }
  t->depthAttachment = d;
  t->depth = d;
  t->ownsTextures = false;
  t->complete = true;
  passKey(*t);
  return t;
}

// Finds or makes the pass for this key and clear choice. Passes stay in the cache, so targets and
// frames with the same layout reuse them.
VkHandle renderPassFor(VkTarget& t, bool clearColour, bool clearDepth) {
  VkPassCache& cache = vkPasses();
  // The two low bits hold the clear choice: key id 3 with only the colour cleared gives 3 * 4 + 2
  // = 14.
  const int64_t key = int64_t{t.passKeyId} * 4 + clearColour * 2 + clearDepth;
  auto it = cache.renderPasses.find(key);
  if (it != cache.renderPasses.end()) return it->second;
  std::vector<VkAttachment> textures = targetTextures(t);
  std::vector<VkAttachmentDescription> descriptions;
  for (const VkAttachment& a : textures) {
    const VkTexture& tex = *a.texture;
    const bool depth = isDepthFormat(tex.format) && !tex.vkFormat;
    const int32_t resting = tex.restingLayout == 0 ? kLayoutShaderRead : tex.restingLayout;
    const bool clear = depth ? clearDepth : clearColour;
    // The same resting layout serves as initial and final layout, so a texture is back at rest
    // when the pass ends and the barriers elsewhere can start from there. Contents are stored
    // every time, because a pass may be interrupted and reopened with a load.
    descriptions.push_back({0, textureVkFormat(tex), static_cast<uint32_t>(std::max(tex.samples, 1)),
                            clear ? kLoadOpClear : kLoadOpLoad, kStoreOpStore, kLoadOpDontCare, kStoreOpDontCare, resting,
                            resting});
  }
  std::vector<VkAttachmentReference> colorRefs;
  VkAttachmentReference depthRef{VK_ATTACHMENT_UNUSED, kLayoutUndefined};
  bool hasDepth = false;
  if (t.msaaSamples >= 2) {
    colorRefs.push_back({0, kLayoutColorAttachment});
    if (vkHasImage(t.msaaDepth)) {
      depthRef = {1, kLayoutDepthAttachment};
      hasDepth = true;
    }
  } else {
    uint32_t index = 0;
    for (const VkAttachment& a : t.colorAttachments) {
      // An empty slot becomes an unused reference so that later colours keep their shader output
      // number, while index counts only real attachments. Slots {A, none, B} with depth give 0,
      // unused, 1, and depth at 2.
      if (vkHasImage(a.texture))
        colorRefs.push_back({index++, kLayoutColorAttachment});
      else
        colorRefs.push_back({VK_ATTACHMENT_UNUSED, kLayoutUndefined});
    }
    if (vkHasImage(t.depthAttachment)) {
      depthRef = {index, kLayoutDepthAttachment};
      hasDepth = true;
    }
  }
  VkSubpassDescription subpass{};
  subpass.colorAttachmentCount = static_cast<uint32_t>(colorRefs.size());
  subpass.pColorAttachments = colorRefs.data();
  subpass.pDepthStencilAttachment = hasDepth ? &depthRef : nullptr;
  // The first entry orders earlier work before the pass, the second orders the pass before later
  // work; ~0u names what lies outside the pass.
  const VkSubpassDependency dependencies[2] = {
      {~0u, 0, 0x1788, 0x788, 0x1500, 0x7a0, 0},
      {0, ~0u, 0x700, 0x1788, 0x500, 0x1fa0, 0},
  };
  VkRenderPassCreateInfo info;
  info.attachmentCount = static_cast<uint32_t>(descriptions.size());
  info.pAttachments = descriptions.data();
  info.subpassCount = 1;
  info.pSubpasses = &subpass;
  info.dependencyCount = 2;
  info.pDependencies = dependencies;
  VulkanContext& c = vkCtx();
  VkHandle pass = 0;
  vkCheck(c.vk.vkCreateRenderPass(c.device, &info, nullptr, &pass), "describe a pass");
  cache.renderPasses[key] = pass;
  return pass;
}

// Destruction is deferred since batches already recorded may still use the framebuffer. Emptying
// the key makes the next beginPass build a new one.
void releaseFramebuffer(VkTarget& t) {
  if (t.framebuffer) deferDestroy(deferredFramebuffer, t.framebuffer, {});
  t.framebuffer = 0;
  t.framebufferKey.clear();
}

// Called before a draw; returns at once when a pass is already open. False means there is nothing
// to draw into: no current target, no attachment with an image, or no framebuffer.
bool beginPass() {
  VulkanContext& c = vkCtx();
  if (c.passOpen) return true;
  VkTarget* t = currentVkTarget();
  if (!t) return false;
  std::vector<VkAttachment> textures = targetTextures(*t);
  if (textures.empty()) return false;
  VkTargetEntry& entry = currentVkEntry();
  // The pending clear is taken out of the entry here, so a second pass on the same target loads
  // the picture instead of wiping it.
  const ClearOp clear = entry.pendingClear;
  entry.pendingClear = ClearOp{};
  VkHandle pass = renderPassFor(*t, clear.clearColor, clear.clearDepth);
  std::vector<int32_t> key;
  for (const VkAttachment& a : textures) {
    key.push_back(a.texture->id);
    key.push_back(a.layer);
  }
  const uint32_t w = static_cast<uint32_t>(std::max(t->width, 1)), h = static_cast<uint32_t>(std::max(t->height, 1));
  // The key is id and layer per attachment, such as {12, 0, 13, 0}. make gives each new image a
  // fresh id, so a remade texture is noticed. The clear choice needn't be in it, because Vulkan
  // lets passes that differ only in load operations share a framebuffer.
  if (!t->framebuffer || t->framebufferKey != key) {
    releaseFramebuffer(*t);
    std::vector<VkHandle> views;
    for (const VkAttachment& a : textures) views.push_back(layerView(*a.texture, a.layer));
    VkFramebufferCreateInfo info;
    info.renderPass = pass;
    info.attachmentCount = static_cast<uint32_t>(views.size());
    info.pAttachments = views.data();
    info.width = w;
    info.height = h;
    VkHandle framebuffer = 0;
    if (c.vk.vkCreateFramebuffer(c.device, &info, nullptr, &framebuffer) != VK_SUCCESS) return false;
    t->framebuffer = framebuffer;
    t->framebufferKey = key;
  }
  std::vector<VkClearValue> clears(textures.size());
  for (size_t i = 0; i < textures.size(); ++i) {
    const VkTexture& tex = *textures[i].texture;
    VkClearValue& v = clears[i];
    if (isDepthFormat(tex.format) && !tex.vkFormat) {
      v.depthStencil = {1.0f, 0};
    } else if (tex.format == TextureFormat::rgba32UI) {
      // An integer attachment reads the clear value as integers, so float bits would come out as
      // huge numbers; it is cleared to zero whatever colour was asked for.
      v.color.uint32[0] = v.color.uint32[1] = v.color.uint32[2] = v.color.uint32[3] = 0;
    } else {
      for (int k = 0; k < 4; ++k) v.color.float32[k] = clear.color[static_cast<size_t>(k)];
    }
  }
  VkCommandBuffer cmd = frameCommands();
  // Marks the attachments as used by the batch now being recorded.
  for (const VkAttachment& a : textures) a.texture->lastUse = c.nextSerial;
  VkRenderPassBeginInfo begin;
  begin.renderPass = pass;
  begin.framebuffer = t->framebuffer;
  begin.renderArea = {{0, 0}, {w, h}};
  begin.clearValueCount = static_cast<uint32_t>(clears.size());
  begin.pClearValues = clears.data();
  c.vk.vkCmdBeginRenderPass(cmd, &begin, 0);
  ++c.renderPassesBegun;
  c.passOpen = true;
  ++c.passesInBatch;
  return true;
}

void endRenderPass() {
  VulkanContext& c = vkCtx();
  if (!c.passOpen) return;
  c.vk.vkCmdEndRenderPass(c.frameCmd);
  c.passOpen = false;
}

// Lets go of the framebuffer before the textures its views belong to. color and depth need no
// destroy of their own in a target from newVkTarget, as they name the same textures as the
// attachments.
void destroyVkTarget(VkTarget& t) {
  releaseFramebuffer(t);
  if (t.ownsTextures) {
    for (auto* tex : {&t.msaaColor, &t.msaaDepth, &t.depthAttachment})
      if (*tex) destroyVkTexture(**tex);
    for (VkAttachment& a : t.colorAttachments)
      if (a.texture) destroyVkTexture(*a.texture);
  }
  t.colorAttachments.clear();
  t.depthAttachment = t.msaaColor = t.msaaDepth = nullptr;
  t.color = t.depth = nullptr;
  t.complete = false;
}

// ---- The target stack

VkTargetStack& vkTargetStack() {
  static VkTargetStack stack;
  return stack;
}

// With nothing pushed, drawing goes to the window's target, which may be null. currentVkEntry
// follows the same rule, so the pending clear belongs to the same target.
VkTarget* currentVkTarget() {
  VkTargetStack& s = vkTargetStack();
  return s.entries.empty() ? s.windowTarget.get() : s.entries.back().target.get();
}

VkTargetEntry& currentVkEntry() {
  VkTargetStack& s = vkTargetStack();
  return s.entries.empty() ? s.defaultEntry : s.entries.back();
}

// Ends the outer target's pass but leaves its entry alone: a clear not yet used there waits until
// drawing returns to it. The new entry carries the outer viewport for endVkTarget to restore.
void beginVkTarget(const std::shared_ptr<VkTarget>& target, const ClearOp& clear) {
  endRenderPass();
  VkDrawState& d = vkDrawState();
  vkTargetStack().entries.push_back({target, d.viewport, clear});
  d.viewport = {0, 0, target ? target->width : 0, target ? target->height : 0};
}

// A target that was cleared but never drawn to has no pass yet, so one is opened and closed just
// to carry out the clear.
void finishTargetPass() {
  const ClearOp& pending = currentVkEntry().pendingClear;
  if (!vkCtx().passOpen && (pending.clearColor || pending.clearDepth)) beginPass();
  endRenderPass();
}

void endVkTarget(VkTarget* resolve) {
  VkTargetStack& s = vkTargetStack();
  if (s.entries.empty()) return;
  // Must come before the pop, since it works on the current entry.
  finishTargetPass();
  // A copy, so that its shared pointer keeps the target alive through the resolve after the entry
  // is gone.
  VkTargetEntry top = s.entries.back();
  s.entries.pop_back();
  if (resolve && top.target) resolveInto(*top.target, *resolve);
  vkDrawState().viewport = top.savedViewport;
  // Long runs of offscreen passes are submitted in parts, but only once the stack is empty, so no
  // target is split in the middle.
  if (s.entries.empty() && vkCtx().passesInBatch > 200) submitBatch(false, 0, 0);
}

// Brings the colour of a finished target into the first colour attachment of another; depth is not
// carried over. It does nothing when either side lacks an image.
void resolveInto(VkTarget& ended, VkTarget& resolve) {
  if (resolve.colorAttachments.empty() || !vkHasImage(resolve.colorAttachments[0].texture)) return;
  VkTexture& dest = *resolve.colorAttachments[0].texture;
  const int32_t layer = resolve.colorAttachments[0].layer;
  VulkanContext& c = vkCtx();
  if (ended.msaaSamples >= 2) {
    if (!vkHasImage(ended.msaaColor)) return;
    VkTexture& src = *ended.msaaColor;
    // Vulkan doesn't allow resolves or layout barriers like these inside a render pass.
    endRenderPass();
    VkCommandBuffer cmd = frameCommands();
    transitionImage(cmd, src, kRestingLayout, kLayoutTransferSrc, 0, 0, 0);
    transitionImage(cmd, dest, kRestingLayout, kLayoutTransferDst, layer, 0, 0);
    VkImageCopy region{};
    region.srcSubresource = {textureAspect(src), 0, 0, 1};
    region.dstSubresource = {textureAspect(dest), 0, static_cast<uint32_t>(layer), 1};
    // Cut to the smaller of the two sizes, because a region reaching outside either image is
    // invalid.
    region.extent = {static_cast<uint32_t>(std::min(src.width, dest.width)),
                     static_cast<uint32_t>(std::min(src.height, dest.height)), 1};
    c.vk.vkCmdResolveImage(cmd, src.image, kLayoutTransferSrc, dest.image, kLayoutTransferDst, 1, &region);
    transitionImage(cmd, src, kLayoutTransferSrc, kRestingLayout, 0, 0, 0);
    transitionImage(cmd, dest, kLayoutTransferDst, kRestingLayout, layer, 0, 0);
    src.lastUse = dest.lastUse = c.nextSerial;
    return;
  }
  if (ended.colorAttachments.empty() || !vkHasImage(ended.colorAttachments[0].texture)) return;
  VkTexture& src = *ended.colorAttachments[0].texture;
  copyTextureRect(src, ended.colorAttachments[0].layer, dest, layer, 0, 0, 0, 0, src.width, src.height);
}

}  // namespace mirsel
