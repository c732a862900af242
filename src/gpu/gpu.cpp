// The front end: formats, value records, the lost-GPU report, and the dispatch of every gpu*
// operation to the active backend after its handles were checked against that backend.
#include "gpu/gpu.h"

#include "base/errors.h"
#include "gpu/gpu_backend.h"
#include "gpu/gl_internal.h"

namespace mirsel {

uint8_t gpuBackend = 0;

namespace {

GpuBackendOps* gVulkan = nullptr;
std::function<std::string()> gLostHandler;

struct FormatRow {
  const char* name;
  int32_t bytes;
};
constexpr FormatRow kFormats[] = {
    {"tfR8", 1},     {"tfRGBA8", 4},     {"tfRGB10A2", 4},  {"tfRGBA16", 8},
    {"tfR32F", 4},   {"tfRG32F", 8},     {"tfRGBA16F", 8},  {"tfRGBA32F", 16},
    {"tfRGBA32UI", 16}, {"tfDepth32F", 4}, {"tfDepth24Stencil8", 4},
};

inline GpuBackendKind activeKind() { return gpuBackend == 1 ? gbVulkan : gbOpenGL; }

inline GpuBackendOps& ops() {
  if (gpuBackend == 1) {
    if (!gVulkan) throw GpuStartError("Mirsel was built without Vulkan drawing.");
    return *gVulkan;
  }
  return glBackendOps();
}

// Every handle given must belong to the active backend; nil handles pass.
template <class... H>
inline void check(const H&... handles) {
  GpuBackendKind k = activeKind();
  ((handles && handles->backend != k ? throw ConversionError() : void()), ...);
}

}  // namespace

GpuBackendOps* setVulkanBackend(GpuBackendOps* backend) {
  GpuBackendOps* old = gVulkan;
  gVulkan = backend;
  return old;
}

std::string formatName(TextureFormat format) {
  return format <= tfDepth24Stencil8 ? kFormats[format].name : "";
}

int32_t bytesPerTexel(TextureFormat format) {
  return format <= tfDepth24Stencil8 ? kFormats[format].bytes : 0;
}

VertexAttr vertexAttr(int32_t location, VertexAttrKind kind, int32_t components, int32_t offset) {
  return {location, kind, components, offset};
}

ClearOp clearColor(double r, double g, double b, double a, bool clearDepth) {
  ClearOp op;
  op.clearColor = true;
  op.clearDepth = clearDepth;
  op.color = {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
              static_cast<float>(a)};
  return op;
}

void gpuLost(const std::string& detail) {
  std::string message = "The graphics driver stopped working (" + detail + ")";
  if (gLostHandler) {
    // Taken out first, so that the handler runs at most once in the life of the process.
    std::function<std::string()> handler = std::move(gLostHandler);
    gLostHandler = nullptr;
    try {
      std::string note = handler();
      if (!note.empty()) message += ". " + note;
    } catch (const std::exception&) {
      // The report of the lost GPU matters more than the handler's own failure.
    }
  }
  throw GpuLostError(message);
}

void setGpuLostHandler(std::function<std::string()> handler) { gLostHandler = std::move(handler); }

// Shaders and uniforms.
GpuShader gpuNewShader(const std::string& vs, const std::string& fs, bool flag) {
  return ops().newShader(vs, fs, flag);
}
void gpuUseShader(const GpuShader& shader) {
  check(shader);
  ops().useShader(shader);
}
void gpuUnuseShader() { ops().unuseShader(); }
int32_t gpuUniformLocation(const GpuShader& shader, std::string_view name) {
  check(shader);
  return ops().uniformLocation(shader, name);
}
void gpuSetUniformMat4(const GpuShader& shader, std::string_view name, const Mat4& m) {
  check(shader);
  ops().setUniformMat4(shader, name, m);
}
void gpuSetUniformInt(const GpuShader& shader, std::string_view name, int32_t v) {
  check(shader);
  ops().setUniformInt(shader, name, v);
}
void gpuSetUniformIntAt(const GpuShader& shader, int32_t location, int32_t v) {
  check(shader);
  ops().setUniformIntAt(shader, location, v);
}
void gpuSetUniformFloat(const GpuShader& shader, std::string_view name, double x) {
  check(shader);
  ops().setUniformFloat(shader, name, x);
}
void gpuSetUniformFloats(const GpuShader& shader, std::string_view name, const float* values,
                         int32_t count) {
  check(shader);
  ops().setUniformFloats(shader, name, values, count);
}
void gpuSetUniformVec2(const GpuShader& shader, std::string_view name, double x, double y) {
  check(shader);
  ops().setUniformVec2(shader, name, x, y);
}
void gpuSetUniformVec3(const GpuShader& shader, std::string_view name, double x, double y, double z) {
  check(shader);
  ops().setUniformVec3(shader, name, x, y, z);
}
void gpuSetUniformVec4(const GpuShader& shader, std::string_view name, double x, double y, double z,
                       double w) {
  check(shader);
  ops().setUniformVec4(shader, name, x, y, z, w);
}
void gpuSetUniformIVec2(const GpuShader& shader, std::string_view name, int32_t x, int32_t y) {
  check(shader);
  ops().setUniformIVec2(shader, name, x, y);
}
void gpuSetUniformIVec2At(const GpuShader& shader, int32_t location, int32_t x, int32_t y) {
  check(shader);
  ops().setUniformIVec2At(shader, location, x, y);
}
std::string gpuDepthExtension() { return ops().depthExtension(); }

// Meshes, index buffers and draws.
GpuMesh gpuNewMesh(int32_t stride, const std::vector<VertexAttr>& attrs, int32_t instanceStride,
                   const std::vector<VertexAttr>& instanceAttrs, bool indexed) {
  return ops().newMesh(stride, attrs, instanceStride, instanceAttrs, indexed);
}
void gpuSetMeshVertices(const GpuMesh& mesh, const void* data, int32_t length, BufferUsage usage) {
  check(mesh);
  ops().setMeshVertices(mesh, data, length, usage);
}
void gpuSetMeshInstances(const GpuMesh& mesh, const void* data, int32_t length, BufferUsage usage) {
  check(mesh);
  ops().setMeshInstances(mesh, data, length, usage);
}
void gpuUpdateMeshInstances(const GpuMesh& mesh, const void* data, int32_t length) {
  check(mesh);
  ops().updateMeshInstances(mesh, data, length);
}
void gpuSetMeshIndices(const GpuMesh& mesh, const uint32_t* indices, int32_t count,
                       BufferUsage usage) {
  check(mesh);
  ops().setMeshIndices(mesh, indices, count, usage);
}
void gpuBindMesh(const GpuMesh& mesh) {
  check(mesh);
  ops().bindMesh(mesh);
}
void gpuUnbindMesh() { ops().unbindMesh(); }
void gpuDraw(const GpuMesh& mesh, PrimitiveKind kind, int32_t first, int32_t count) {
  check(mesh);
  ops().draw(mesh, kind, first, count);
}
void gpuDrawInstanced(const GpuMesh& mesh, PrimitiveKind kind, int32_t first, int32_t count,
                      int32_t instances, int32_t firstInstance) {
  check(mesh);
  ops().drawInstanced(mesh, kind, first, count, instances, firstInstance);
}
void gpuDrawIndexed(const GpuMesh& mesh, PrimitiveKind kind, int32_t firstIndex, int32_t count) {
  check(mesh);
  ops().drawIndexed(mesh, kind, firstIndex, count);
}
void gpuDrawIndexedInstanced(const GpuMesh& mesh, PrimitiveKind kind, const GpuBuffer& indices,
                             int32_t instances, int32_t firstInstance) {
  check(mesh, indices);
  ops().drawIndexedInstanced(mesh, kind, indices, instances, firstInstance);
}
void gpuDestroyMesh(const GpuMesh& mesh) {
  check(mesh);
  ops().destroyMesh(mesh);
}
GpuBuffer gpuNewBuffer(const uint32_t* words, int32_t count) {
  return ops().newBuffer(words, count);
}
bool gpuBufferValid(const GpuBuffer& buffer) {
  check(buffer);
  return ops().bufferValid(buffer);
}
void gpuDestroyBuffer(const GpuBuffer& buffer) {
  check(buffer);
  ops().destroyBuffer(buffer);
}

// Textures.
GpuTexture gpuNewTexture(int32_t width, int32_t height, TextureFormat format, const void* data,
                         bool linear, bool clamp) {
  return ops().newTexture(width, height, format, data, linear, clamp);
}
void gpuSetTextureData(const GpuTexture& texture, int32_t width, int32_t height, const void* data,
                       bool linear, bool clamp) {
  check(texture);
  ops().setTextureData(texture, width, height, data, linear, clamp);
}
void gpuUpdateTextureRegion(const GpuTexture& texture, int32_t x, int32_t y, int32_t width,
                            int32_t height, const void* data, int32_t layer, int32_t rowLength) {
  check(texture);
  ops().updateTextureRegion(texture, x, y, width, height, data, layer, rowLength);
}
void gpuGenerateMipmaps(const GpuTexture& texture) {
  check(texture);
  ops().generateMipmaps(texture);
}
void gpuBindTexture(const GpuTexture& texture, int32_t unit) {
  check(texture);
  ops().bindTexture(texture, unit);
}
void gpuClearTextureUnit(int32_t unit, bool array) { ops().clearTextureUnit(unit, array); }
void gpuBindSampler(int32_t unit, bool linearClamp) { ops().bindSampler(unit, linearClamp); }
bool gpuTextureValid(const GpuTexture& texture) {
  check(texture);
  return ops().textureValid(texture);
}
bool gpuSameTexture(const GpuTexture& a, const GpuTexture& b) {
  check(a, b);
  return ops().sameTexture(a, b);
}
void gpuDestroyTexture(const GpuTexture& texture) {
  check(texture);
  ops().destroyTexture(texture);
}

// Render targets.
GpuTarget gpuNewTarget(int32_t width, int32_t height, bool withDepth, int32_t samples,
                       TextureFormat colorFormat, bool depthTexture) {
  return ops().newTarget(width, height, withDepth, samples, colorFormat, depthTexture);
}
GpuTarget gpuNewTextureTarget(const GpuTexture& color, const GpuTexture& depth) {
  check(color, depth);
  return ops().newTextureTarget(color, depth);
}
GpuTexture gpuTargetColor(const GpuTarget& target) {
  check(target);
  return target->color;
}
GpuTexture gpuTargetDepth(const GpuTarget& target) {
  check(target);
  return target->depth;
}
bool gpuTargetHasDepth(const GpuTarget& target) {
  check(target);
  return ops().targetHasDepth(target);
}
void gpuBeginTarget(const GpuTarget& target, const ClearOp& clear) {
  check(target);
  ops().beginTarget(target, clear);
}
void gpuEndTarget(const GpuTarget& resolve) {
  check(resolve);
  ops().endTarget(resolve);
}
void gpuBlitTargets(const GpuTarget& source, const GpuTarget& dest, int32_t x, int32_t y,
                    int32_t width, int32_t height, int32_t destX, int32_t destY, bool color,
                    bool depth, bool flipX, bool flipY) {
  check(source, dest);
  ops().blitTargets(source, dest, x, y, width, height, destX, destY, color, depth, flipX, flipY);
}
void gpuCopyTargetDepth(const GpuTarget& source, const GpuTarget& dest) {
  check(source, dest);
  ops().copyTargetDepth(source, dest);
}
bool gpuCopyViewportDepth(const GpuTarget& target) {
  check(target);
  return ops().copyViewportDepth(target);
}
void gpuReadTargetPixels(const GpuTarget& target, int32_t x, int32_t y, int32_t width,
                         int32_t height, uint8_t* out) {
  check(target);
  ops().readTargetPixels(target, x, y, width, height, out);
}
void gpuReadTargetDepth(const GpuTarget& target, int32_t x, int32_t y, int32_t width,
                        int32_t height, float* out) {
  check(target);
  ops().readTargetDepth(target, x, y, width, height, out);
}
float gpuReadDepthAt(const GpuTarget& target, int32_t x, int32_t y) {
  check(target);
  return ops().readDepthAt(target, x, y);
}
void gpuDestroyTarget(const GpuTarget& target) {
  check(target);
  ops().destroyTarget(target);
}

// Pipeline state.
void gpuSetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  ops().setViewport(x, y, width, height);
}
GpuRect gpuGetViewport() { return ops().getViewport(); }
void gpuSetScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
  ops().setScissor(x, y, width, height);
}
void gpuClearScissor() { ops().clearScissor(); }
void gpuSetScissorTest(bool on) { ops().setScissorTest(on); }
bool gpuScissorEnabled() { return ops().scissorEnabled(); }
void gpuSetBlendMode(BlendMode mode) { ops().setBlendMode(mode); }
void gpuSetBlend(bool on) { ops().setBlend(on); }
bool gpuBlendEnabled() { return ops().blendEnabled(); }
void gpuSetDepthTest(bool on) { ops().setDepthTest(on); }
bool gpuDepthTestEnabled() { return ops().depthTestEnabled(); }
void gpuSetDepthWrite(bool on) { ops().setDepthWrite(on); }
void gpuSetDepthFunc(DepthFunc func) { ops().setDepthFunc(func); }
void gpuSetCullFace(bool on) { ops().setCullFace(on); }
void gpuSetCullFront(bool on) { ops().setCullFront(on); }
void gpuSetColorMask(bool on) { ops().setColorMask(on); }
void gpuSetLineWidth(double width) { ops().setLineWidth(width); }
GpuState gpuSaveState() { return ops().saveState(); }
void gpuRestoreState(const GpuState& state) { ops().restoreState(state); }

// Timers, read-back and errors.
GpuTimer gpuNewTimer() { return ops().newTimer(); }
void gpuBeginTimer(const GpuTimer& timer, int32_t tag) {
  check(timer);
  ops().beginTimer(timer, tag);
}
void gpuEndTimer(const GpuTimer& timer) {
  check(timer);
  ops().endTimer(timer);
}
bool gpuTimerBusy(const GpuTimer& timer) {
  check(timer);
  return ops().timerBusy(timer);
}
void gpuDestroyTimer(const GpuTimer& timer) {
  check(timer);
  ops().destroyTimer(timer);
}
GpuReadback gpuStartReadback(const GpuTarget& target, int32_t x, int32_t y, int32_t width,
                             int32_t height) {
  check(target);
  return ops().startReadback(target, x, y, width, height);
}
ReadbackStatus gpuReadbackReady(const GpuReadback& readback, bool wait) {
  check(readback);
  return ops().readbackReady(readback, wait);
}
bool gpuReadbackData(const GpuReadback& readback, uint8_t* out) {
  check(readback);
  return ops().readbackData(readback, out);
}
void gpuDestroyReadback(const GpuReadback& readback) {
  check(readback);
  ops().destroyReadback(readback);
}
void gpuFinish() { ops().finish(); }
bool gpuHadError() { return ops().hadError(); }

// Window frames and driver.
void gpuBeginWindowFrame(int32_t width, int32_t height, double r, double g, double b, double a,
                         bool clearDepth) {
  ops().beginWindowFrame(width, height, r, g, b, a, clearDepth);
}
void gpuBindWindowTarget() { ops().bindWindowTarget(); }
void gpuEndFrame() { ops().endFrame(); }
void gpuReadWindowPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out) {
  ops().readWindowPixels(x, y, width, height, out);
}
void gpuDestroyWindowSurface(const std::shared_ptr<WindowSurface>& surface) {
  // Windows of either backend go through here; only a Vulkan surface has anything to release.
  if (gVulkan) gVulkan->destroyWindowSurface(surface);
}
GpuInfo gpuInfo() { return ops().info(); }
std::string gpuMemoryReport() { return gpuBackend == 1 ? ops().memoryReport() : std::string(); }

}  // namespace mirsel
