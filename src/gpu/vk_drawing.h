// The Vulkan backend's drawing half: programs and their uniforms, meshes, render targets with their
// render passes and framebuffers, the draw state and its pipelines, descriptor sets and texture
// units, the target stack and draws, and read-back. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gpu/vk_internal.h"
#include "shaders/shaders.h"

namespace mirsel {

// ---- Programs and uniforms

struct VkSamplerKind {
  bool isArray = false;
  bool isMultisample = false;
  char kind = 's';  // 's' float, 'u' unsigned integer, 'i' integer
};

struct VkShader final : GpuShaderObj {
  VkShader() : GpuShaderObj(GpuBackendKind::vulkan) {}
  CompiledShader compiled;
  vkapi::VkHandle vertexModule = 0, fragmentModule = 0;
  vkapi::VkHandle layout = 0;
  std::vector<uint8_t> uniformBytes;
  bool dirty = true;
  vkapi::VkHandle uploadBuffer = 0;
  int32_t uploadOffset = 0;
  int32_t uploadSerial = 0;
  std::unordered_map<std::string, int32_t> names;
  std::vector<int32_t> units;
  std::map<std::pair<int32_t, int32_t>, vkapi::VkHandle> pipelines;
  std::vector<VkSamplerKind> samplerKinds;
  vkapi::VkHandle textureSet = 0;
  std::map<std::vector<vkapi::VkHandle>, vkapi::VkHandle> textureSets;
  int32_t textureSetSerial = 0;
};

// Gives the SPIR-V words of both stages when the compiler gave none (tests fill it).
struct VkShaderSeams {
  std::function<void(const std::string& vertex, const std::string& fragment, CompiledShader& result)> fillWords;
};
VkShaderSeams& vkShaderSeams();

std::shared_ptr<VkShader> newVkShader(const std::string& vertexSource, const std::string& fragmentSource);
// Hands the program's pipelines and modules to deferred destruction (the open batch may still use
// them); the record then holds no module, and its draws are skipped.
void destroyVkShader(VkShader& shader);
int32_t uniformLocation(VkShader& shader, std::string_view name);
void writeUniform(VkShader& shader, int32_t location, const void* bytes, int32_t count, int32_t elementOffset);
vkapi::VkHandle textureSetLayout(int32_t samplers);
vkapi::VkHandle pipelineLayoutFor(int32_t samplers);
vkapi::VkHandle uniformSetLayout();
// The program in use, or nil.
std::shared_ptr<VkShader>& currentVkShader();

// ---- Meshes

struct VkMesh final : GpuMeshObj {
  VkMesh() : GpuMeshObj(GpuBackendKind::vulkan) {}
  int32_t vertexStride = 0, instanceStride = 0;
  std::vector<VertexAttr> vertexAttrs, instanceAttrs;
  int32_t layoutId = 0;
  VkBufferRec vertexBuffer, indexBuffer, instanceBuffer;
};

struct VkGpuBuffer final : GpuBufferObj {
  VkGpuBuffer() : GpuBufferObj(GpuBackendKind::vulkan) {}
  VkBufferRec buffer;
};

std::shared_ptr<VkMesh> newVkMesh(int32_t vertexStride, const std::vector<VertexAttr>& vertexAttrs,
                                  int32_t instanceStride, const std::vector<VertexAttr>& instanceAttrs);
void writeMeshBuffer(VkBufferRec& buffer, const void* data, int64_t length);
// The VkFormat of an attribute; 0 when it has no format (more than 4 components).
uint32_t vertexFormat(VertexAttrKind kind, int32_t components);

// ---- Render targets

struct VkAttachment {
  std::shared_ptr<VkTexture> texture;
  int32_t layer = 0;
};

struct VkTarget final : GpuTargetObj {
  VkTarget() : GpuTargetObj(GpuBackendKind::vulkan) {}
  std::vector<VkAttachment> colorAttachments;
  std::shared_ptr<VkTexture> depthAttachment;
  std::shared_ptr<VkTexture> msaaColor, msaaDepth;
  int32_t msaaSamples = 0;
  bool ownsTextures = true;
  int32_t passKeyId = 0;
  vkapi::VkHandle framebuffer = 0;
  std::vector<int32_t> framebufferKey;
};

std::shared_ptr<VkTarget> newVkTarget(int32_t width, int32_t height, bool withDepth, int32_t samples,
                                      TextureFormat colorFormat, bool depthTexture);
std::shared_ptr<VkTarget> newVkTextureTarget(const GpuTexture& color, const GpuTexture& depth);
std::vector<VkAttachment> targetTextures(const VkTarget& target);
void passKey(VkTarget& target);
vkapi::VkHandle renderPassFor(VkTarget& target, bool clearColour, bool clearDepth);
bool beginPass();
void endRenderPass();
void releaseFramebuffer(VkTarget& target);
void destroyVkTarget(VkTarget& target);
// The depth texture that draws test against: msaaDepth for a multisampled target.
const std::shared_ptr<VkTexture>& drawDepth(const VkTarget& target);

// ---- Target stack

struct VkTargetEntry {
  std::shared_ptr<VkTarget> target;
  std::array<int32_t, 4> savedViewport{};
  ClearOp pendingClear;
};

struct VkTargetStack {
  std::vector<VkTargetEntry> entries;
  VkTargetEntry defaultEntry;  // the window target's, used while the stack is empty
  std::shared_ptr<VkTarget> windowTarget;
};
VkTargetStack& vkTargetStack();
VkTarget* currentVkTarget();
VkTargetEntry& currentVkEntry();
void beginVkTarget(const std::shared_ptr<VkTarget>& target, const ClearOp& clear);
void endVkTarget(VkTarget* resolve);
void finishTargetPass();
void resolveInto(VkTarget& ended, VkTarget& resolve);
// Copies a rectangle between two texture layers outside any render pass.
void copyTextureRect(VkTexture& source, int32_t sourceLayer, VkTexture& dest, int32_t destLayer, int32_t sx,
                     int32_t sy, int32_t dx, int32_t dy, int32_t width, int32_t height);

// ---- Texture contents, copies, blits and mipmaps

// Moves a copy rectangle's corners and narrows it to lie within both textures; false when nothing
// is left.
bool clipCopyRect(int32_t sourceWidth, int32_t sourceHeight, int32_t destWidth, int32_t destHeight, int32_t& sx,
                  int32_t& sy, int32_t& dx, int32_t& dy, int32_t& width, int32_t& height);
// The copy programs and their vertex-less mesh, each made on first use.
struct VkCopyPrograms {
  std::shared_ptr<VkMesh> blitMesh;
  std::shared_ptr<VkShader> colorCopy, depthCopy, msDepthCopy, uintCopy;
};
VkCopyPrograms& vkCopyPrograms();
// Draws the source's texels from (sx, sy) into the destination's rectangle at (dx, dy), mirrored
// on either axis, as colour or as depth; the draw state and the current target stay as they were.
void drawCopy(const std::shared_ptr<VkTexture>& source, const std::shared_ptr<VkTarget>& dest, int32_t sx, int32_t sy,
              int32_t width, int32_t height, int32_t dx, int32_t dy, bool mirrorX, bool mirrorY, bool depth);
void setVkTextureData(VkTexture& texture, int32_t width, int32_t height, const void* data, bool linear, bool clamp);
void generateVkMipmaps(VkTexture& texture);
void blitVkTargets(VkTarget& source, const std::shared_ptr<VkTarget>& dest, int32_t x, int32_t y, int32_t width,
                   int32_t height, int32_t destX, int32_t destY, bool color, bool depth, bool flipX, bool flipY);
void copyVkTargetDepth(VkTarget& source, const std::shared_ptr<VkTarget>& dest);
bool copyVkViewportDepth(const std::shared_ptr<VkTarget>& target);

// ---- Draw state and pipelines

struct VkDrawState {
  std::array<int32_t, 4> viewport{};
  bool depthTest = false;
  bool depthWrite = true;
  DepthFunc depthFunc = DepthFunc::less;
  bool cullOn = false;
  bool cullFront = false;
  BlendMode blendMode = BlendMode::alpha;
  bool blendOn = false;
  bool scissorOn = false;
  std::array<int32_t, 4> scissorRect{};
  bool colorMask = true;
  double lineWidth = 1.0;
};
VkDrawState& vkDrawState();

// What the open render pass has bound; valid only while `pass` is the pass count of that pass.
struct VkBoundState {
  int32_t pass = -1;
  vkapi::VkHandle pipeline = 0, layout = 0, uniformSet = 0, textureSet = 0;
  int32_t uniformOffset = -1;
};
VkBoundState& vkBound();

// The line width a line pipeline gets for the asked width on this device.
double vkLineWidth(double asked);
int32_t pipelineStateWord(const VkTarget& target, PrimitiveKind primitive);
vkapi::VkHandle pipelineFor(VkShader& program, const VkMesh& mesh, VkTarget& target, PrimitiveKind primitive);
int32_t& vkPipelinesMade();
VkBufferRec& missingInputBuffer();

// ---- Descriptor sets, samplers and texture units

struct VkUnits {
  std::array<std::shared_ptr<VkTexture>, 32> plain, array;
  std::array<bool, 32> samplerOverride{};
};
VkUnits& vkUnits();
std::shared_ptr<VkTexture> defaultTexture(bool isArray, char kind);
vkapi::VkHandle samplerFor(bool linear, bool repeat, bool mipmapped);
void bindUniformSet(VkShader& program);
bool bindTextureSet(VkShader& program);
// Counters the tests read: uniform uploads and uniform-set binds.
struct VkDescriptorCounters {
  int32_t uniformUploads = 0, uniformBinds = 0;
};
VkDescriptorCounters& vkDescriptorCounters();

// ---- Draws

bool prepareDraw(VkMesh& mesh, PrimitiveKind primitive, int32_t firstInstance);
void vkDraw(VkMesh& mesh, PrimitiveKind kind, int32_t first, int32_t count, int32_t instances,
            int32_t firstInstance);
void vkDrawIndexed(VkMesh& mesh, PrimitiveKind kind, int32_t firstIndex, int32_t count);
void vkDrawIndexedInstanced(VkMesh& mesh, PrimitiveKind kind, VkGpuBuffer* indices, int32_t instances,
                            int32_t firstInstance);
// The index list a fan of `count` vertices from `first` is drawn with.
std::vector<uint32_t> fanIndices(int32_t first, int32_t count);

// ---- Read-back

struct VkReadback final : GpuReadbackObj {
  VkReadback() : GpuReadbackObj(GpuBackendKind::vulkan) {}
  VkBufferRec buffer;
  int32_t size = 0;
  int32_t copySerial = 0;
};

bool copyToBuffer(VkTexture& texture, int32_t layer, int32_t bytesPerTexel, int32_t x, int32_t y, int32_t w,
                  int32_t h, VkBufferRec& buffer, int64_t byteOffset);
void readTexture(VkTexture& texture, int32_t layer, int32_t bytesPerTexel, int32_t x, int32_t y, int32_t w,
                 int32_t h, void* out);
void readVkTargetPixels(VkTarget& target, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* out);
void readVkTargetDepth(VkTarget& target, int32_t x, int32_t y, int32_t w, int32_t h, float* out);
float readVkDepthAt(VkTarget& target, int32_t x, int32_t y);
// One texel of a colour format as RGBA8, as a read of the target gives it.
std::array<uint8_t, 4> convertTexel(TextureFormat format, const uint8_t* texel);
std::shared_ptr<VkReadback> startVkReadback(VkTarget& target, int32_t x, int32_t y, int32_t w, int32_t h);
ReadbackStatus vkReadbackReady(VkReadback& readback, bool wait);
bool vkReadbackData(VkReadback& readback, uint8_t* out);
void destroyVkReadback(VkReadback& readback);

}  // namespace mirsel
