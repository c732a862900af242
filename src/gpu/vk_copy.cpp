// Texture contents, copies, blits and mipmaps on Vulkan. Plain copies between images of one
// format are image copies; mirrored copies, copies that change format and reads of a multisampled
// depth image draw one triangle over the destination's viewport with a copy program that fetches
// each source texel. Everything is recorded into the open batch outside render passes.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "base/errors.h"
#include "gpu/vk_copy_programs.h"
#include "gpu/vk_drawing.h"

namespace mirsel {

using namespace vkapi;

namespace {

constexpr uint32_t kVcFilterLinear = 1;
// Format features that generateVkMipmaps() needs together: blit from, blit to, and linear
// filtering.
constexpr VkFlags kVcBlitSrc = 0x400, kVcBlitDst = 0x800, kVcFilterable = 0x1000;

bool vcHasImage(const std::shared_ptr<VkTexture>& t) { return t && t->image; }

// Sets a uniform of a copy program: a sampler's unit, else the value's bytes.
void vcSetInts(VkShader& s, const char* name, int32_t x, int32_t y) {
  const int32_t location = uniformLocation(s, name);
  // Locations from -2 downwards stand for samplers: -2 is entry 0 of the units, -5 is entry 3. The
  // subtraction is done in 64 bits because negating the smallest 32-bit value would overflow.
  if (location <= -2) {
    const size_t j = static_cast<size_t>(-2 - int64_t{location});
    if (j < s.units.size()) s.units[j] = x;
    return;
  }
  const int32_t v[2] = {x, y};
  writeUniform(s, location, v, 8, 0);
}

// Unsigned-integer texels: only a program with an integer sampler and output copies them.
bool vcUnsignedColor(const VkTexture& t) { return t.format == TextureFormat::rgba32UI && !t.vkFormat; }

// Multisampling decides before depth, and depth before integer texels. The text index and the slot
// are chosen by the same conditions and must stay in step, or a slot would keep the wrong program.
// Each program is built on first use and then kept.
std::shared_ptr<VkShader>& vcProgramFor(VkCopyPrograms& p, bool multisampled, bool depth, bool integer) {
  const auto& texts = copyProgramTexts();
  const size_t index = multisampled ? 2 : depth ? 1 : integer ? 3 : 0;
  std::shared_ptr<VkShader>& slot = multisampled ? p.msDepthCopy : depth ? p.depthCopy : integer ? p.uintCopy : p.colorCopy;
  if (!slot) slot = newVkShader(texts[index].vertex, texts[index].fragment);
  return slot;
}

}  // namespace

// One set for the whole process, filled on demand by vcProgramFor() and drawCopy().
VkCopyPrograms& vkCopyPrograms() {
  static VkCopyPrograms programs;
  return programs;
}

// Trims the rectangle to both images and shifts the other side by the same amount, so texels keep
// their partners: sx -3, dx 5, w 10 becomes sx 0, dx 8, w 7. The arguments are changed even when
// the result is false, which means nothing is left to copy.
bool clipCopyRect(int32_t sourceWidth, int32_t sourceHeight, int32_t destWidth, int32_t destHeight, int32_t& sx,
                  int32_t& sy, int32_t& dx, int32_t& dy, int32_t& w, int32_t& h) {
  if (sx < 0) {
    dx -= sx;
    w += sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    h += sy;
    sy = 0;
  }
  // A negative destination moves the source start up: dx -2 with sx 0 and w 10 gives sx 2 and w 8.
  // This only raises sx, so the source check above still holds.
  if (dx < 0) {
    sx -= dx;
    w += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    h += dy;
    dy = 0;
  }
  // A start beyond an image's far edge makes the size negative here, which the return value
  // reports as empty.
  w = std::min({w, sourceWidth - sx, destWidth - dx});
  h = std::min({h, sourceHeight - sy, destHeight - dy});
  return w > 0 && h > 0;
}

// Copies the top mip level of one layer, with no scaling or format conversion. Copying a layer
// onto itself does nothing; two layers of one image are fine, because the layouts are changed per
// layer.
void copyTextureRect(VkTexture& source, int32_t sourceLayer, VkTexture& dest, int32_t destLayer, int32_t sx, int32_t sy,
                     int32_t dx, int32_t dy, int32_t w, int32_t h) {
  if (!source.image || !dest.image || (source.image == dest.image && sourceLayer == destLayer)) return;
  if (!clipCopyRect(source.width, source.height, dest.width, dest.height, sx, sy, dx, dy, w, h)) return;
  // Image copies and these layout changes cannot be recorded inside a render pass.
  endRenderPass();
  VulkanContext& c = vkCtx();
  VkCommandBuffer cmd = frameCommands();
  transitionImage(cmd, source, kRestingLayout, kLayoutTransferSrc, sourceLayer, 0, 0);
  transitionImage(cmd, dest, kRestingLayout, kLayoutTransferDst, destLayer, 0, 0);
  VkImageCopy region{};
  region.srcSubresource = {textureAspect(source), 0, static_cast<uint32_t>(sourceLayer), 1};
  region.srcOffset = {sx, sy, 0};
  region.dstSubresource = {textureAspect(dest), 0, static_cast<uint32_t>(destLayer), 1};
  region.dstOffset = {dx, dy, 0};
  region.extent = {static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1};
  c.vk.vkCmdCopyImage(cmd, source.image, kLayoutTransferSrc, dest.image, kLayoutTransferDst, 1, &region);
  // Both layers return to their resting layout, which the next user of the textures starts from.
  transitionImage(cmd, source, kLayoutTransferSrc, kRestingLayout, sourceLayer, 0, 0);
  transitionImage(cmd, dest, kLayoutTransferDst, kRestingLayout, destLayer, 0, 0);
  // Marks both as used in the open batch, so commandsForTexture() puts a later write after this
  // copy and not into the upload buffer that runs before it.
  source.lastUse = dest.lastUse = c.nextSerial;
}

// Borrows the normal drawing path: it saves the draw state, shader and texture unit 0, draws one
// triangle into dest, and puts them back. The rectangle is not clipped here, so callers must pass
// a size that suits them.
void drawCopy(const std::shared_ptr<VkTexture>& source, const std::shared_ptr<VkTarget>& dest, int32_t sx, int32_t sy,
              int32_t width, int32_t height, int32_t dx, int32_t dy, bool mirrorX, bool mirrorY, bool depth) {
  if (!vcHasImage(source) || !dest) return;
  VkCopyPrograms& programs = vkCopyPrograms();
  // The mesh holds no vertices; it is there because prepareDraw() takes one, while the draw below
  // asks for three vertices directly.
  if (!programs.blitMesh) programs.blitMesh = newVkMesh(0, {}, 0, {});
  const bool multisampled = source->samples >= 2;
  std::shared_ptr<VkShader> program = vcProgramFor(programs, multisampled, depth, !depth && vcUnsignedColor(*source));
  VulkanContext& c = vkCtx();
  // Attachments rest in their attachment layouts; the copy reads them as sampled images.
  const bool moved = source->restingLayout != 0 && source->restingLayout != kLayoutShaderRead;
  if (moved) {
    endRenderPass();
    transitionImage(frameCommands(), *source, kRestingLayout, kLayoutShaderRead, -1, -1, 0);
    source->lastUse = c.nextSerial;
  }
  VkUnits& units = vkUnits();
  // A copy, not a reference, since the state is overwritten below.
  const VkDrawState savedState = vkDrawState();
  std::shared_ptr<VkShader> savedShader = currentVkShader();
  std::shared_ptr<VkTexture> savedUnit = units.plain[0];
  const bool savedOverride = units.samplerOverride[0];

  beginVkTarget(dest, ClearOp{});
  VkDrawState& d = vkDrawState();
  // The viewport is exactly the destination rectangle, so the oversized triangle is cut to it.
  d.viewport = {dx, dy, width, height};
  d.blendOn = d.scissorOn = d.cullOn = false;
  // Vulkan writes depth only while the depth test is on, so a depth copy turns it on and lets
  // every fragment pass. For a colour copy the test is off, which also makes depthWrite
  // ineffective.
  d.depthTest = depth;
  d.depthWrite = true;
  d.depthFunc = DepthFunc::always;
  d.colorMask = !depth;
  currentVkShader() = program;
  units.plain[0] = source;
  units.samplerOverride[0] = false;
  VkShader& s = *program;
  vcSetInts(s, "uSrc", 0, 0);
  // A mirrored copy starts at the last source texel and steps back: sx 4 and width 8 start at 11
  // and end at 4.
  if (mirrorX) sx += width - 1;
  if (mirrorY) sy += height - 1;
  vcSetInts(s, "uFrom", sx, sy);
  if (!multisampled) vcSetInts(s, "uStep", mirrorX ? -1 : 1, mirrorY ? -1 : 1);
  vcSetInts(s, "uCorner", dx, dy);
  if (prepareDraw(*programs.blitMesh, PrimitiveKind::triangles, 0)) c.vk.vkCmdDraw(c.frameCmd, 3, 1, 0, 0);
  endVkTarget(nullptr);

  vkDrawState() = savedState;
  currentVkShader() = std::move(savedShader);
  units.plain[0] = std::move(savedUnit);
  units.samplerOverride[0] = savedOverride;
  // The pass that sampled the source must be over before its layout changes back.
  if (moved) {
    endRenderPass();
    transitionImage(frameCommands(), *source, kLayoutShaderRead, kRestingLayout, -1, -1, 0);
  }
}

// Replaces the image and its contents. The fields are set before make(), which builds the image
// from the texture. Without data the new image is cleared, as fresh Vulkan memory has undefined
// contents.
void setVkTextureData(VkTexture& t, int32_t width, int32_t height, const void* data, bool linear, bool clamp) {
  destroyVkTexture(t);
  t.width = width;
  t.height = height;
  t.linear = linear;
  t.repeat = !clamp;
  make(t, false);
  if (data)
    uploadTextureRegion(t, 0, 0, 0, width, height, data, 0);
  else
    clearTexture(t, 0);
}

// Fills each mip level by a linear blit from the one above. Layered textures, single texels,
// integer and depth formats, and formats lacking a needed feature are left as they are.
void generateVkMipmaps(VkTexture& t) {
  if (!t.image || t.layers > 0 || (t.width <= 1 && t.height <= 1)) return;
  if (t.format == TextureFormat::rgba32UI || t.format == TextureFormat::depth32F || t.format == TextureFormat::depth24Stencil8) return;
  const uint32_t format = textureVkFormat(t);
  for (VkFlags feature : {kVcBlitSrc, kVcBlitDst, kVcFilterable})
    if (!formatSupports(format, feature)) return;
  endRenderPass();
  VulkanContext& c = vkCtx();
  // An image's level count is fixed when it is created, so a texture with one level needs a new
  // image. On later calls the chain exists and is refilled in place.
  if (t.mipLevels == 1) {
    // The new image gets the whole chain; level 0 comes over from the old one.
    VkTexture old;
    old.width = t.width;
    old.height = t.height;
    old.format = t.format;
    old.vkFormat = t.vkFormat;
    old.restingLayout = t.restingLayout;
    // The old image moves aside so that make() can fill t. If make() throws, the same swaps put it
    // back and t is usable as before.
    std::swap(old.image, t.image);
    std::swap(old.memory, t.memory);
    std::swap(old.view, t.view);
    std::swap(old.layerViews, t.layerViews);
    try {
      make(t, true);
    } catch (...) {
      std::swap(old.image, t.image);
      std::swap(old.memory, t.memory);
      std::swap(old.view, t.view);
      std::swap(old.layerViews, t.layerViews);
      t.mipLevels = 1;
      throw;
    }
    VkCommandBuffer cmd = frameCommands();
    // The old image is not moved back to its resting layout afterwards, since it is destroyed once
    // the copy is recorded.
    transitionImage(cmd, old, kRestingLayout, kLayoutTransferSrc, 0, 0, 0);
    transitionImage(cmd, t, kRestingLayout, kLayoutTransferDst, 0, 0, 0);
    VkImageCopy region{};
    region.srcSubresource = {textureAspect(old), 0, 0, 1};
    region.dstSubresource = {textureAspect(t), 0, 0, 1};
    region.extent = {static_cast<uint32_t>(std::max(t.width, 1)), static_cast<uint32_t>(std::max(t.height, 1)), 1};
    c.vk.vkCmdCopyImage(cmd, old.image, kLayoutTransferSrc, t.image, kLayoutTransferDst, 1, &region);
    transitionImage(cmd, t, kLayoutTransferDst, kRestingLayout, 0, 0, 0);
    destroyVkTexture(old);
  }
  t.lastUse = c.nextSerial;
  VkCommandBuffer cmd = frameCommands();
  int32_t w = std::max(t.width, 1), h = std::max(t.height, 1);
  for (int32_t i = 0; i + 1 < t.mipLevels; ++i) {
    // Sizes halve rounding down and stop at 1: 5 by 3 becomes 2 by 1, then 1 by 1.
    const int32_t w2 = w > 1 ? w / 2 : 1, h2 = h > 1 ? h / 2 : 1;
    transitionImage(cmd, t, kRestingLayout, kLayoutTransferSrc, 0, i, 0);
    transitionImage(cmd, t, kRestingLayout, kLayoutTransferDst, 0, i + 1, 0);
    VkImageBlit blit{};
    blit.srcSubresource = {textureAspect(t), static_cast<uint32_t>(i), 0, 1};
    blit.srcOffsets[1] = {w, h, 1};
    blit.dstSubresource = {textureAspect(t), static_cast<uint32_t>(i + 1), 0, 1};
    blit.dstOffsets[1] = {w2, h2, 1};
    c.vk.vkCmdBlitImage(cmd, t.image, kLayoutTransferSrc, t.image, kLayoutTransferDst, 1, &blit, kVcFilterLinear);
    // Both levels go back to the resting layout, so the next round can take level i + 1 as its
    // source from a known state.
    transitionImage(cmd, t, kLayoutTransferSrc, kRestingLayout, 0, i, 0);
    transitionImage(cmd, t, kLayoutTransferDst, kRestingLayout, 0, i + 1, 0);
    w = w2;
    h = h2;
  }
}

// Handles colour and depth separately, colour from the first attachment only. The corner check
// also applies when dest is null: x 2147483647 with width 1 raises.
void blitVkTargets(VkTarget& source, const std::shared_ptr<VkTarget>& dest, int32_t x, int32_t y, int32_t width,
                   int32_t height, int32_t destX, int32_t destY, bool color, bool depth, bool flipX, bool flipY) {
  // Corners beyond 32 bits raise, as on OpenGL, before anything is recorded; the mirrored copy's
  // arithmetic then stays in range.
  for (int64_t corner : {int64_t{x} + width, int64_t{y} + height, int64_t{destX} + width, int64_t{destY} + height})
    if (corner < INT32_MIN || corner > INT32_MAX) throw OverflowError("over- or underflow");
  if (!dest) return;
  const bool mirrored = flipX || flipY;
  if (color && !source.colorAttachments.empty() && !dest->colorAttachments.empty()) {
    const VkAttachment& from = source.colorAttachments[0];
    const VkAttachment& to = dest->colorAttachments[0];
    // Integer and non-integer texels do not convert into each other: such a blit copies nothing,
    // as OpenGL refuses it.
    if (vcHasImage(from.texture) && vcHasImage(to.texture) &&
        vcUnsignedColor(*from.texture) == vcUnsignedColor(*to.texture)) {
      // An image copy moves raw bits, so between formats with another channel order it would swap
      // colours. Drawing converts the values instead.
      if (mirrored || textureVkFormat(*from.texture) != textureVkFormat(*to.texture))
        drawCopy(from.texture, dest, x, y, width, height, destX, destY, flipX, flipY, false);
      else
        copyTextureRect(*from.texture, from.layer, *to.texture, to.layer, x, y, destX, destY, width, height);
    }
  }
  if (depth && vcHasImage(source.depthAttachment) && vcHasImage(dest->depthAttachment)) {
    if (mirrored)
      drawCopy(source.depthAttachment, dest, x, y, width, height, destX, destY, flipX, flipY, true);
    else
      copyTextureRect(*source.depthAttachment, 0, *dest->depthAttachment, 0, x, y, destX, destY, width, height);
  }
}

void copyVkTargetDepth(VkTarget& source, const std::shared_ptr<VkTarget>& dest) {
  if (!dest || !drawDepth(*dest)) return;
  endRenderPass();
  // Image copies need equal sample counts on both sides, so multisampled depth is drawn into dest.
  if (source.msaaSamples >= 2) {
    if (vcHasImage(source.msaaDepth))
      drawCopy(source.msaaDepth, dest, 0, 0, source.width, source.height, 0, 0, false, false, true);
  } else if (vcHasImage(source.depthAttachment) && vcHasImage(dest->depthAttachment)) {
    copyTextureRect(*source.depthAttachment, 0, *dest->depthAttachment, 0, 0, 0, 0, 0, source.width, source.height);
  }
}

// Copies the depth under the current viewport to the target's origin. True means a copy was
// requested, even if clipping left no texels; false means a target or its depth was missing.
bool copyVkViewportDepth(const std::shared_ptr<VkTarget>& target) {
  VkTarget* current = currentVkTarget();
  if (!current || !target || !drawDepth(*target)) return false;
  // The current target's depth is about to be read, so its pass has to end first.
  finishTargetPass();
  const auto [vx, vy, vw, vh] = vkDrawState().viewport;
  if (current->msaaSamples >= 2) {
    if (!vcHasImage(current->msaaDepth)) return false;
    // drawCopy() does not clip, so the size is limited here: a viewport 1920 wide and a target
    // 1024 wide copy 1024 columns. The plain copy below clips for itself.
    drawCopy(current->msaaDepth, target, vx, vy, std::min(vw, target->width), std::min(vh, target->height), 0, 0, false,
             false, true);
    return true;
  }
  if (!vcHasImage(current->depthAttachment) || !vcHasImage(target->depthAttachment)) return false;
  copyTextureRect(*current->depthAttachment, 0, *target->depthAttachment, 0, vx, vy, 0, 0, vw, vh);
  return true;
}

}  // namespace mirsel
