// The Vulkan twins of the gpu* operations. Operations whose Vulkan form is not built yet raise
// GpuStartError naming themselves, so that the start-up falls back to OpenGL rather than draw half.
#include "gpu/vk_backend.h"

#include <algorithm>
#include <cstring>

#include "base/errors.h"
#include "gpu/vk_drawing.h"
#include "gpu/vk_internal.h"
#include "gpu/vk_surface_internal.h"

namespace mirsel {

using namespace vkapi;

namespace {

// Being noreturn matters: the overrides generated below include some that return a value, and they
// may end in this call without a return statement.
[[noreturn]] void vkNotBuilt(const char* operation) {
  throw GpuStartError(std::string("Vulkan cannot run ") + operation + " yet");
}

// Takes any number of arguments of any type, so the macro below can mark an operation's unused
// parameters as used, even when there are none.
template <class... T>
void vkIgnore(const T&...) {}

// These three casts are unchecked. The handle must be non-null and must have been made by this
// backend, so callers test for null first.
VkShader& vkShaderOf(const GpuShader& s) { return *static_cast<VkShader*>(s.get()); }
VkMesh& vkMeshOf(const GpuMesh& m) { return *static_cast<VkMesh*>(m.get()); }
VkTarget& vkTargetOf(const GpuTarget& t) { return *static_cast<VkTarget*>(t.get()); }

// The count is in bytes, not elements: a vec3 passes 12. The value goes to element 0 of the
// uniform, and a null shader makes the call a no-op.
void vkSetByName(const GpuShader& shader, std::string_view name, const void* bytes, int32_t count) {
  if (!shader) return;
  VkShader& s = vkShaderOf(shader);
  writeUniform(s, uniformLocation(s, name), bytes, count, 0);
}

// Gives every operation in MIRSEL_GPU_OPERATIONS a body that throws, and VulkanGpu then overrides
// the ones that are built. An operation newly added to that list therefore still compiles here and
// throws when called, until VulkanGpu gets its own version.
class VkUnbuiltOps : public GpuBackendOps {
 public:
// The params and args entries arrive with their own parentheses, which is why none are written
// after name or vkIgnore. The front entry is turned into a string and becomes the operation's name
// in the error; handles is not used here.
#define MIRSEL_VK_UNBUILT(ret, front, name, params, args, handles) \
  ret name params override {                                     \
    vkIgnore args;                                                 \
    vkNotBuilt(#front);                                            \
  }
  MIRSEL_GPU_OPERATIONS(MIRSEL_VK_UNBUILT)
#undef MIRSEL_VK_UNBUILT
  void destroyWindowSurface(const std::shared_ptr<WindowSurface>&) override { vkNotBuilt("gpuDestroyWindowSurface"); }
};

// Holds no data of its own. Draw state, texture units, the current shader and the target stack
// live behind vkDrawState, vkUnits, currentVkShader and vkTargetStack, and the setters here mostly
// just record into them. Handles come in as the general types and are cast to their Vulkan types.
class VulkanGpu final : public VkUnbuiltOps {
 public:
  // Programs and uniforms.
  GpuShader newShader(const std::string& vs, const std::string& fs, bool) override { return newVkShader(vs, fs); }
  // Keeps a shared reference, so the shader object outlives the caller's handle while it is
  // current. A null handle leaves no shader current, just as unuseShader does.
  void useShader(const GpuShader& shader) override { currentVkShader() = std::static_pointer_cast<VkShader>(shader); }
  void unuseShader() override { currentVkShader() = nullptr; }
  void destroyShader(const GpuShader& shader) override {
    if (!shader) return;
    // The current shader must be dropped before its objects are destroyed, otherwise a later draw
    // would pick up a dead program.
    if (currentVkShader() == shader) currentVkShader() = nullptr;
    destroyVkShader(vkShaderOf(shader));
  }
  int32_t uniformLocation(const GpuShader& shader, std::string_view name) override {
    // The mirsel:: prefix is needed because this member hides the free function of the same name.
    return shader ? mirsel::uniformLocation(vkShaderOf(shader), name) : -1;
  }
  void setUniformMat4(const GpuShader& shader, std::string_view name, const Mat4& m) override {
    // The elements are converted to float one by one in their stored order, because the write
    // copies raw bytes: 16 floats of 4 bytes make the 64 passed below.
    float values[16];
    for (size_t i = 0; i < 16; ++i) values[i] = static_cast<float>(m.m[i]);
    vkSetByName(shader, name, values, 64);
  }
  void setUniformInt(const GpuShader& shader, std::string_view name, int32_t v) override {
    // Goes through setUniformIntAt rather than vkSetByName, because the name may resolve to a
    // location of -2 or less, which needs the special handling there.
    if (shader) setUniformIntAt(shader, mirsel::uniformLocation(vkShaderOf(shader), name), v);
  }
  void setUniformIntAt(const GpuShader& shader, int32_t location, int32_t v) override {
    if (!shader) return;
    VkShader& s = vkShaderOf(shader);
    // Locations from -2 downwards stand for slots in the shader's units list instead of uniform
    // bytes: -2 is slot 0, -3 is slot 1, -5 is slot 3. A slot past the end of the list is ignored.
    // A location of -1 is not one of these and goes on to writeUniform.
    if (location <= -2) {
      const size_t j = static_cast<size_t>(-2 - int64_t{location});
      if (j < s.units.size()) s.units[j] = v;
      return;
    }
    writeUniform(s, location, &v, 4, 0);
  }
  void setUniformFloat(const GpuShader& shader, std::string_view name, double x) override {
    const float f = static_cast<float>(x);
    vkSetByName(shader, name, &f, 4);
  }
  void setUniformFloats(const GpuShader& shader, std::string_view name, const float* values, int32_t count) override {
    if (!shader || !values) return;
    VkShader& s = vkShaderOf(shader);
    const int32_t location = mirsel::uniformLocation(s, name);
    // Each float is written separately with its element index, so writeUniform decides where
    // element i lies and the array need not be tightly packed. The name is looked up once, before
    // the loop, and a count of zero or less writes nothing.
    for (int32_t i = 0; i < count; ++i) writeUniform(s, location, values + i, 4, i);
  }
  void setUniformVec2(const GpuShader& shader, std::string_view name, double x, double y) override {
    const float f[2] = {static_cast<float>(x), static_cast<float>(y)};
    vkSetByName(shader, name, f, 8);
  }
  void setUniformVec3(const GpuShader& shader, std::string_view name, double x, double y, double z) override {
    const float f[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    vkSetByName(shader, name, f, 12);
  }
  void setUniformVec4(const GpuShader& shader, std::string_view name, double x, double y, double z, double w) override {
    const float f[4] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)};
    vkSetByName(shader, name, f, 16);
  }
  void setUniformIVec2(const GpuShader& shader, std::string_view name, int32_t x, int32_t y) override {
    const int32_t v[2] = {x, y};
    vkSetByName(shader, name, v, 8);
  }
  void setUniformIVec2At(const GpuShader& shader, int32_t location, int32_t x, int32_t y) override {
    const int32_t v[2] = {x, y};
    if (shader) writeUniform(vkShaderOf(shader), location, v, 8, 0);
  }
  // This redeclaration promises that a shader only moves its depth further from the near end than
  // the fragment's own, which lets the driver keep early depth rejection. A shader that uses it
  // must not write a smaller depth.
  std::string depthExtension() override { return "layout(depth_greater) out float gl_FragDepth;"; }

  // Meshes and draws.
  GpuMesh newMesh(int32_t stride, const std::vector<VertexAttr>& attrs, int32_t instanceStride,
                  const std::vector<VertexAttr>& instanceAttrs, bool) override {
    return newVkMesh(stride, attrs, instanceStride, instanceAttrs);
  }
  // The usage hint is ignored here, as it is for instances and indices.
  void setMeshVertices(const GpuMesh& mesh, const void* data, int32_t length, BufferUsage) override {
    if (mesh) writeMeshBuffer(vkMeshOf(mesh).vertexBuffer, data, length);
  }
  void setMeshInstances(const GpuMesh& mesh, const void* data, int32_t length, BufferUsage) override {
    if (mesh) writeMeshBuffer(vkMeshOf(mesh).instanceBuffer, data, length);
  }
  void updateMeshInstances(const GpuMesh& mesh, const void* data, int32_t length) override {
    if (mesh) writeMeshBuffer(vkMeshOf(mesh).instanceBuffer, data, length);
  }
  void setMeshIndices(const GpuMesh& mesh, const uint32_t* indices, int32_t count, BufferUsage) override {
    // The count is widened to 64 bits before the multiplication, since 600,000,000 indices take
    // 2,400,000,000 bytes, more than an int32_t holds. A negative count becomes 0.
    if (mesh) writeMeshBuffer(vkMeshOf(mesh).indexBuffer, indices, int64_t{std::max(count, 0)} * 4);
  }
  // Nothing to bind: each draw call below is handed its mesh directly.
  void bindMesh(const GpuMesh&) override {}
  void unbindMesh() override {}
  void draw(const GpuMesh& mesh, PrimitiveKind kind, int32_t first, int32_t count) override {
    // A plain draw is an instanced draw of one instance, starting at instance 0.
    if (mesh) vkDraw(vkMeshOf(mesh), kind, first, count, 1, 0);
  }
  void drawInstanced(const GpuMesh& mesh, PrimitiveKind kind, int32_t first, int32_t count, int32_t instances,
                     int32_t firstInstance) override {
    if (mesh) vkDraw(vkMeshOf(mesh), kind, first, count, instances, firstInstance);
  }
  void drawIndexed(const GpuMesh& mesh, PrimitiveKind kind, int32_t firstIndex, int32_t count) override {
    if (mesh) vkDrawIndexed(vkMeshOf(mesh), kind, firstIndex, count);
  }
  void drawIndexedInstanced(const GpuMesh& mesh, PrimitiveKind kind, const GpuBuffer& indices, int32_t instances,
                            int32_t firstInstance) override {
    // The indices come from the caller's buffer here, not from the mesh's own index buffer as in
    // drawIndexed. A null buffer is passed on as a null pointer.
    if (mesh) vkDrawIndexedInstanced(vkMeshOf(mesh), kind, static_cast<VkGpuBuffer*>(indices.get()), instances, firstInstance);
  }
  void destroyMesh(const GpuMesh& mesh) override {
    if (!mesh) return;
    VkMesh& m = vkMeshOf(mesh);
    releaseBuffer(m.vertexBuffer);
    releaseBuffer(m.indexBuffer);
    releaseBuffer(m.instanceBuffer);
  }
  GpuBuffer newBuffer(const uint32_t* words, int32_t count) override {
    auto b = std::make_shared<VkGpuBuffer>();
    b->count = std::max(count, 0);
    // Vulkan does not allow a buffer of size zero, so an empty one still gets 4 bytes, while 5
    // words get 20. The upload memory kind is what provides the mapped pointer written to below.
    b->buffer = newVkBuffer(std::max<int64_t>(4, int64_t{b->count} * 4), MemoryKind::mkUpload);
    // With null words the buffer keeps its count but its contents are left unwritten.
    if (words && b->count > 0) std::memcpy(b->buffer.memory.mapped, words, static_cast<size_t>(b->count) * 4);
    return b;
  }
  bool bufferValid(const GpuBuffer& buffer) override {
    return buffer && static_cast<VkGpuBuffer*>(buffer.get())->buffer.buffer != 0;
  }
  void destroyBuffer(const GpuBuffer& buffer) override {
    if (!buffer) return;
    auto* b = static_cast<VkGpuBuffer*>(buffer.get());
    // Destruction is deferred because Vulkan forbids destroying a buffer that submitted commands
    // still use.
    if (b->buffer.buffer) deferDestroy(deferredBuffer, b->buffer.buffer, b->buffer.memory);
    // Emptying the record makes bufferValid answer false and turns a second destroyBuffer on the
    // same handle into a no-op.
    b->buffer = VkBufferRec{};
  }

  // Texture units.
  void bindTexture(const GpuTexture& texture, int32_t unit) override {
    if (unit < 0 || unit >= 32) return;
    // Nil names no texture, as on OpenGL: the unit's draws then read the default texture.
    if (!texture) {
      // Only the plain slot is emptied. An array texture on the same unit stays until
      // clearTextureUnit is called with array set.
      vkUnits().plain[static_cast<size_t>(unit)] = nullptr;
      return;
    }
    // Each unit has separate plain and array slots, chosen by the texture's layer count, so
    // binding one kind leaves the other in place.
    auto t = std::static_pointer_cast<VkTexture>(texture);
    (t->layers >= 1 ? vkUnits().array : vkUnits().plain)[static_cast<size_t>(unit)] = t;
  }
  void updateTextureRegion(const GpuTexture& texture, int32_t x, int32_t y, int32_t width, int32_t height,
                           const void* data, int32_t layer, int32_t rowLength) override {
    if (texture) uploadTextureRegion(*static_cast<VkTexture*>(texture.get()), layer, x, y, width, height, data, rowLength);
  }
  bool textureValid(const GpuTexture& texture) override {
    return texture && static_cast<VkTexture*>(texture.get())->image != 0;
  }
  bool sameTexture(const GpuTexture& a, const GpuTexture& b) override {
    // Compares the underlying images, not the handle objects. A null handle counts as image 0, so
    // two nulls are the same, and null also equals a texture that has no image.
    auto image = [](const GpuTexture& t) { return t ? static_cast<VkTexture*>(t.get())->image : VkHandle{0}; };
    return image(a) == image(b);
  }
  void destroyTexture(const GpuTexture& texture) override {
    if (texture) destroyVkTexture(*static_cast<VkTexture*>(texture.get()));
  }
  void setTextureData(const GpuTexture& texture, int32_t width, int32_t height, const void* data, bool linear,
                      bool clamp) override {
    if (texture) setVkTextureData(*static_cast<VkTexture*>(texture.get()), width, height, data, linear, clamp);
  }
  void generateMipmaps(const GpuTexture& texture) override {
    if (texture) generateVkMipmaps(*static_cast<VkTexture*>(texture.get()));
  }
  void blitTargets(const GpuTarget& source, const GpuTarget& dest, int32_t x, int32_t y, int32_t width, int32_t height,
                   int32_t destX, int32_t destY, bool color, bool depth, bool flipX, bool flipY) override {
    // Only the source is required. A null dest is passed on for blitVkTargets to handle, and
    // copyTargetDepth does likewise.
    if (source)
      blitVkTargets(vkTargetOf(source), std::static_pointer_cast<VkTarget>(dest), x, y, width, height, destX, destY, color,
                    depth, flipX, flipY);
  }
  void copyTargetDepth(const GpuTarget& source, const GpuTarget& dest) override {
    if (source) copyVkTargetDepth(vkTargetOf(source), std::static_pointer_cast<VkTarget>(dest));
  }
  bool copyViewportDepth(const GpuTarget& target) override {
    return copyVkViewportDepth(std::static_pointer_cast<VkTarget>(target));
  }
  void clearTextureUnit(int32_t unit, bool array) override {
    if (unit >= 0 && unit < 32) (array ? vkUnits().array : vkUnits().plain)[static_cast<size_t>(unit)] = nullptr;
  }
  void bindSampler(int32_t unit, bool linearClamp) override {
    if (unit >= 0 && unit < 32) vkUnits().samplerOverride[static_cast<size_t>(unit)] = linearClamp;
  }

  // Render targets.
  GpuTarget newTarget(int32_t width, int32_t height, bool withDepth, int32_t samples, TextureFormat colorFormat,
                      bool depthTexture) override {
    return newVkTarget(width, height, withDepth, samples, colorFormat, depthTexture);
  }
  GpuTarget newTextureTarget(const GpuTexture& color, const GpuTexture& depth) override {
    return newVkTextureTarget(color, depth);
  }
  bool targetHasDepth(const GpuTarget& target) override {
    return target && drawDepth(*static_cast<VkTarget*>(target.get())) != nullptr;
  }
  void beginTarget(const GpuTarget& target, const ClearOp& clear) override {
    beginVkTarget(std::static_pointer_cast<VkTarget>(target), clear);
  }
  // A null resolve is allowed and reaches endVkTarget as a null pointer.
  void endTarget(const GpuTarget& resolve) override { endVkTarget(static_cast<VkTarget*>(resolve.get())); }
  void readTargetPixels(const GpuTarget& target, int32_t x, int32_t y, int32_t width, int32_t height,
                        uint8_t* out) override {
    if (target) readVkTargetPixels(vkTargetOf(target), x, y, width, height, out);
  }
  void readTargetDepth(const GpuTarget& target, int32_t x, int32_t y, int32_t width, int32_t height,
                       float* out) override {
    if (target) readVkTargetDepth(vkTargetOf(target), x, y, width, height, out);
  }
  float readDepthAt(const GpuTarget& target, int32_t x, int32_t y) override {
    // Without a target the answer is 1.0, the far end of the usual depth range, so the point reads
    // as empty.
    return target ? readVkDepthAt(vkTargetOf(target), x, y) : 1.0f;
  }
  void destroyTarget(const GpuTarget& target) override {
    if (target) destroyVkTarget(vkTargetOf(target));
  }

  // Draw state.
  void setViewport(int32_t x, int32_t y, int32_t width, int32_t height) override {
    vkDrawState().viewport = {x, y, width, height};
  }
  GpuRect getViewport() override {
    const auto& v = vkDrawState().viewport;
    return {v[0], v[1], v[2], v[3]};
  }
  // Setting a rectangle also turns the scissor test on.
  void setScissor(int32_t x, int32_t y, int32_t width, int32_t height) override {
    vkDrawState().scissorOn = true;
    vkDrawState().scissorRect = {x, y, width, height};
  }
  // The rectangle is kept, so setScissorTest(true) brings back the last one set.
  void clearScissor() override { vkDrawState().scissorOn = false; }
  void setScissorTest(bool on) override { vkDrawState().scissorOn = on; }
  bool scissorEnabled() override { return vkDrawState().scissorOn; }
  void setBlendMode(BlendMode mode) override {
    VkDrawState& d = vkDrawState();
    if (mode == BlendMode::none) {
      // The mode itself is left alone, so a later setBlend(true) resumes with the last real blend
      // mode.
      d.blendOn = false;
    } else {
      d.blendMode = mode;
      d.blendOn = true;
    }
  }
  void setBlend(bool on) override { vkDrawState().blendOn = on; }
  bool blendEnabled() override { return vkDrawState().blendOn; }
  void setDepthTest(bool on) override { vkDrawState().depthTest = on; }
  bool depthTestEnabled() override { return vkDrawState().depthTest; }
  void setDepthWrite(bool on) override { vkDrawState().depthWrite = on; }
  void setDepthFunc(DepthFunc func) override { vkDrawState().depthFunc = func; }
  void setCullFace(bool on) override { vkDrawState().cullOn = on; }
  // Passing false switches culling off altogether instead of returning to back faces. Since
  // setCullFace leaves cullFront untouched, calling it with true after setCullFront(true) still
  // culls front faces.
  void setCullFront(bool on) override {
    vkDrawState().cullOn = on;
    vkDrawState().cullFront = on;
  }
  void setColorMask(bool on) override { vkDrawState().colorMask = on; }
  void setLineWidth(double width) override { vkDrawState().lineWidth = width; }
  // Covers the scissor, the blend switch, the depth test and depth writes. The viewport, blend
  // mode, depth function, culling, colour mask and line width are not saved, so code that changes
  // those must put them back itself. The values are listed in the field order of GpuState.
  GpuState saveState() override {
    const VkDrawState& d = vkDrawState();
    return {d.scissorOn, d.blendOn, d.depthTest, d.depthWrite, {d.scissorRect[0], d.scissorRect[1], d.scissorRect[2], d.scissorRect[3]}};
  }
  void restoreState(const GpuState& s) override {
    VkDrawState& d = vkDrawState();
    d.scissorOn = s.scissorTest;
    d.blendOn = s.blend;
    d.depthTest = s.depthTest;
    d.depthWrite = s.depthWrite;
    d.scissorRect = {s.scissorBox.x, s.scissorBox.y, s.scissorBox.width, s.scissorBox.height};
  }

  // Read-back.
  GpuReadback startReadback(const GpuTarget& target, int32_t x, int32_t y, int32_t width, int32_t height) override {
    if (!target) return nullptr;
    return startVkReadback(vkTargetOf(target), x, y, width, height);
  }
  ReadbackStatus readbackReady(const GpuReadback& readback, bool wait) override {
    // A null readback reports failed, so a caller polling for completion does not wait on it
    // forever.
    return readback ? vkReadbackReady(*static_cast<VkReadback*>(readback.get()), wait) : ReadbackStatus::failed;
  }
  bool readbackData(const GpuReadback& readback, uint8_t* out) override {
    return readback && vkReadbackData(*static_cast<VkReadback*>(readback.get()), out);
  }
  void destroyReadback(const GpuReadback& readback) override {
    if (readback) destroyVkReadback(*static_cast<VkReadback*>(readback.get()));
  }

  // Frames.
  void beginWindowFrame(int32_t width, int32_t height, double r, double g, double b, double a, bool clearDepth) override {
    // Any open pass ends before the new frame's state is set. The clear is then only noted as
    // pendingClear on the current target entry; no clear command is issued in this method.
    endRenderPass();
    vkDrawState().viewport = {0, 0, width, height};
    vkDrawState().scissorOn = false;
    currentVkEntry().pendingClear = clearColor(r, g, b, a, clearDepth);
  }
  void bindWindowTarget() override {}
  void endFrame() override {
    endRenderPass();
    // Entries still on the target stack are dropped along with the current shader, so neither
    // carries over into the next frame.
    vkTargetStack().entries.clear();
    currentVkShader() = nullptr;
  }

  GpuTexture newTexture(int32_t width, int32_t height, TextureFormat format, const void* data, bool linear,
                        bool clamp) override {
    return newVkTexture(width, height, format, data, linear, clamp);
  }
  GpuTimer newTimer() override { return newVkTimer(); }
  void beginTimer(const GpuTimer& timer, int32_t tag) override { beginVkTimer(static_cast<VkTimer*>(timer.get()), tag); }
  void endTimer(const GpuTimer& timer) override { endVkTimer(static_cast<VkTimer*>(timer.get())); }
  bool timerBusy(const GpuTimer& timer) override { return vkTimerBusy(static_cast<VkTimer*>(timer.get())); }
  void destroyTimer(const GpuTimer& timer) override {
    // Only disables the timer; the object itself goes when the last shared reference does.
    if (timer) timer->enabled = false;
  }
  void finish() override {
    // Without a device there is nothing to submit, so an early finish does nothing.
    if (vkCtx().device) submitBatch(true, 0, 0);
  }
  // Vulkan has no error flag to poll as OpenGL does; its calls return result codes. Callers cannot
  // use this to detect a failure on this backend.
  bool hadError() override { return false; }
  GpuInfo info() override {
    // Called for its effect alone, and ahead of the read of the context's properties; keep this
    // order here and in maxTextureSize.
    dev();
    return vkDriverInfo(vkCtx().properties);
  }
  std::string memoryReport() override { return mirsel::memoryReport(); }
  int32_t maxTextureSize() override {
    dev();
    // Capped before the cast so that a huge unsigned limit cannot turn negative: 4294967295
    // becomes 2147483647.
    return static_cast<int32_t>(std::min<uint32_t>(vkCtx().properties.limits.maxImageDimensions[1], INT32_MAX));
  }
  // Windows of both backends come here; only a Vulkan window has a surface.
  void destroyWindowSurface(const std::shared_ptr<WindowSurface>& surface) override {
    if (surface) mirsel::destroyWindowSurface(*surface);
  }
  void readWindowPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out) override {
    // When there is no window target, out is left untouched, so the caller cannot assume it was
    // filled.
    if (const std::shared_ptr<VkTarget>& target = vkTargetStack().windowTarget)
      readVkTargetPixels(*target, x, y, width, height, out);
  }
};

}  // namespace

// The one shared instance is built on the first call, and the language makes that construction
// safe across threads. The caller gets a reference and must not delete it.
GpuBackendOps& vulkanBackendOps() {
  static VulkanGpu backend;
  return backend;
}

}  // namespace mirsel
