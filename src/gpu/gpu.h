// The drawing interface of the program: handles, formats and the gpu* operations. Every operation
// reads `gpuBackend` on each call and runs the OpenGL backend's routine, or the Vulkan slot's when
// it is 1; while a recording backend fills its own slot (tests), that one runs instead. Handles of
// one backend are refused by the others with ConversionError.
// All operations run on the main thread with the drawn window's context current.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

// GpuBackendKind::recording marks the recording backend's slot and handles; gpuBackend never holds it (2 and 3
// name backends of other builds).
enum class GpuBackendKind : uint8_t { openGL = 0, vulkan = 1, recording = 4 };

// Vulkan selects Vulkan; every other value selects OpenGL. The graphics start-up writes it.
extern GpuBackendKind gpuBackend;

// OpenGL is built in; Vulkan and the recording backend only once installed in their slots.
bool gpuBackendInstalled(GpuBackendKind kind);

enum class TextureFormat : uint8_t {
  r8 = 0,
  rgba8 = 1,
  rgb10A2 = 2,
  rgba16 = 3,
  r32F = 4,
  rg32F = 5,
  rgba16F = 6,  // uploaded from 32-bit floats
  rgba32F = 7,
  rgba32UI = 8,
  depth32F = 9,
  depth24Stencil8 = 10,
};

enum class VertexAttrKind : uint8_t { float32 = 0, unorm8 = 1, uint16 = 2 };

enum class BlendMode : uint8_t { none = 0, alpha = 1, alphaOver = 2, max = 3, add = 4 };
enum class DepthFunc : uint8_t { less = 0, lessEqual = 1, always = 2 };
enum class PrimitiveKind : uint8_t {
  lines = 0,
  triangles = 1,
  triangleStrip = 2,
  triangleFan = 3,
  points = 4,
};
enum class BufferUsage : uint8_t { static_ = 0, dynamic = 1, stream = 2 };
enum class ReadbackStatus : uint8_t { pending = 0, ready = 1, failed = 2 };

struct VertexAttr {
  int32_t location = 0;
  VertexAttrKind kind = VertexAttrKind::float32;
  int32_t components = 1;  // 1 to 4
  int32_t offset = 0;      // bytes from the start of a vertex (or instance) record
};

struct ClearOp {
  bool clearColor = false;
  bool clearDepth = false;  // always to 1.0
  std::array<float, 4> color{};
};

// A rectangle in pixels of a target, origin at its bottom-left corner.
struct GpuRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

// Snapshot of the switches that gpuSaveState / gpuRestoreState carry.
struct GpuState {
  bool scissorTest = false;
  bool blend = false;
  bool depthTest = false;
  bool depthWrite = true;
  GpuRect scissorBox;
};

struct GpuInfo {
  std::string vendor;
  std::string renderer;
  std::string version;
  std::string shadingLanguage;
};

// Handle records: a base per kind, one subtype per backend. The GPU objects inside are released only
// by the gpuDestroy* operations; dropping the last reference frees the record alone.
struct GpuHandle {
  explicit GpuHandle(GpuBackendKind b) : backend(b) {}
  virtual ~GpuHandle() = default;
  GpuHandle(const GpuHandle&) = delete;
  GpuHandle& operator=(const GpuHandle&) = delete;
  const GpuBackendKind backend;
};

struct GpuShaderObj : GpuHandle {
  using GpuHandle::GpuHandle;
};
struct GpuMeshObj : GpuHandle {
  using GpuHandle::GpuHandle;
};
struct GpuBufferObj : GpuHandle {
  using GpuHandle::GpuHandle;
  int32_t count = 0;  // 32-bit words
};
struct GpuTextureObj : GpuHandle {
  using GpuHandle::GpuHandle;
  int32_t width = 0;
  int32_t height = 0;
  int32_t layers = 0;  // 0: a plain 2D texture
  TextureFormat format = TextureFormat::rgba8;
};
using GpuTexture = std::shared_ptr<GpuTextureObj>;
struct GpuTargetObj : GpuHandle {
  using GpuHandle::GpuHandle;
  int32_t width = 0;
  int32_t height = 0;
  int32_t samples = 0;
  bool complete = false;
  GpuTexture color;
  GpuTexture depth;
};
struct GpuTimerObj : GpuHandle {
  using GpuHandle::GpuHandle;
  double lastMs = 0;  // never below 0.001 once measured
  int32_t lastTag = 0;
  bool enabled = false;
};
struct GpuReadbackObj : GpuHandle {
  using GpuHandle::GpuHandle;
};

using GpuShader = std::shared_ptr<GpuShaderObj>;
using GpuMesh = std::shared_ptr<GpuMeshObj>;
using GpuBuffer = std::shared_ptr<GpuBufferObj>;
using GpuTarget = std::shared_ptr<GpuTargetObj>;
using GpuTimer = std::shared_ptr<GpuTimerObj>;
using GpuReadback = std::shared_ptr<GpuReadbackObj>;

// A window's Vulkan surface and swapchain; only the Vulkan backend looks inside.
struct WindowSurface;

// Formats and value records.
std::string formatName(TextureFormat format);  // "" above TextureFormat::depth24Stencil8
int32_t bytesPerTexel(TextureFormat format);
VertexAttr vertexAttr(int32_t location, VertexAttrKind kind, int32_t components, int32_t offset);
ClearOp clearColor(double r, double g, double b, double a, bool clearDepth);

// The lost-GPU report: runs the handler once per process, then raises GpuLostError.
[[noreturn]] void gpuLost(const std::string& detail);
void setGpuLostHandler(std::function<std::string()> handler);

// Shaders and uniforms. A uniform the program lacks is set to nothing; setters write into the
// program in use.
GpuShader gpuNewShader(const std::string& vertexSource, const std::string& fragmentSource,
                       bool flag = false);
void gpuUseShader(const GpuShader& shader);
void gpuUnuseShader();
// Frees the program's GPU objects; the handle stays a record that holds nothing, and a program in
// use stops being used. Its owner calls it before it drops the last handle of a program it made.
void gpuDestroyShader(const GpuShader& shader);
int32_t gpuUniformLocation(const GpuShader& shader, std::string_view name);
void gpuSetUniformMat4(const GpuShader& shader, std::string_view name, const Mat4& m);
void gpuSetUniformInt(const GpuShader& shader, std::string_view name, int32_t v);
void gpuSetUniformIntAt(const GpuShader& shader, int32_t location, int32_t v);
void gpuSetUniformFloat(const GpuShader& shader, std::string_view name, double x);
void gpuSetUniformFloats(const GpuShader& shader, std::string_view name, const float* values,
                         int32_t count);
void gpuSetUniformVec2(const GpuShader& shader, std::string_view name, double x, double y);
void gpuSetUniformVec3(const GpuShader& shader, std::string_view name, double x, double y, double z);
void gpuSetUniformVec4(const GpuShader& shader, std::string_view name, double x, double y, double z,
                       double w);
void gpuSetUniformIVec2(const GpuShader& shader, std::string_view name, int32_t x, int32_t y);
void gpuSetUniformIVec2At(const GpuShader& shader, int32_t location, int32_t x, int32_t y);
std::string gpuDepthExtension();

// Meshes, index buffers and draws.
GpuMesh gpuNewMesh(int32_t stride, const std::vector<VertexAttr>& attrs, int32_t instanceStride,
                   const std::vector<VertexAttr>& instanceAttrs, bool indexed);
void gpuSetMeshVertices(const GpuMesh& mesh, const void* data, int32_t length, BufferUsage usage);
void gpuSetMeshInstances(const GpuMesh& mesh, const void* data, int32_t length, BufferUsage usage);
void gpuUpdateMeshInstances(const GpuMesh& mesh, const void* data, int32_t length);
void gpuSetMeshIndices(const GpuMesh& mesh, const uint32_t* indices, int32_t count, BufferUsage usage);
void gpuBindMesh(const GpuMesh& mesh);
void gpuUnbindMesh();
void gpuDraw(const GpuMesh& mesh, PrimitiveKind kind, int32_t first, int32_t count);
void gpuDrawInstanced(const GpuMesh& mesh, PrimitiveKind kind, int32_t first, int32_t count,
                      int32_t instances, int32_t firstInstance);
void gpuDrawIndexed(const GpuMesh& mesh, PrimitiveKind kind, int32_t firstIndex, int32_t count);
void gpuDrawIndexedInstanced(const GpuMesh& mesh, PrimitiveKind kind, const GpuBuffer& indices,
                             int32_t instances, int32_t firstInstance);
void gpuDestroyMesh(const GpuMesh& mesh);
GpuBuffer gpuNewBuffer(const uint32_t* words, int32_t count);
bool gpuBufferValid(const GpuBuffer& buffer);
void gpuDestroyBuffer(const GpuBuffer& buffer);

// Textures. data holds width x height texels, rows packed, in the format's upload layout, or is nil.
GpuTexture gpuNewTexture(int32_t width, int32_t height, TextureFormat format, const void* data,
                         bool linear, bool clamp);
void gpuSetTextureData(const GpuTexture& texture, int32_t width, int32_t height, const void* data,
                       bool linear, bool clamp);
void gpuUpdateTextureRegion(const GpuTexture& texture, int32_t x, int32_t y, int32_t width,
                            int32_t height, const void* data, int32_t layer, int32_t rowLength);
void gpuGenerateMipmaps(const GpuTexture& texture);
void gpuBindTexture(const GpuTexture& texture, int32_t unit);
void gpuClearTextureUnit(int32_t unit, bool array);
void gpuBindSampler(int32_t unit, bool linearClamp);
bool gpuTextureValid(const GpuTexture& texture);
bool gpuSameTexture(const GpuTexture& a, const GpuTexture& b);
void gpuDestroyTexture(const GpuTexture& texture);

// Render targets. Rows count upwards from the bottom; reads return the bottom row first.
GpuTarget gpuNewTarget(int32_t width, int32_t height, bool withDepth, int32_t samples,
                       TextureFormat colorFormat, bool depthTexture);
GpuTarget gpuNewTextureTarget(const GpuTexture& color, const GpuTexture& depth);
GpuTexture gpuTargetColor(const GpuTarget& target);
GpuTexture gpuTargetDepth(const GpuTarget& target);
bool gpuTargetHasDepth(const GpuTarget& target);
void gpuBeginTarget(const GpuTarget& target, const ClearOp& clear);
void gpuEndTarget(const GpuTarget& resolve);
void gpuBlitTargets(const GpuTarget& source, const GpuTarget& dest, int32_t x, int32_t y,
                    int32_t width, int32_t height, int32_t destX, int32_t destY, bool color,
                    bool depth, bool flipX, bool flipY);
void gpuCopyTargetDepth(const GpuTarget& source, const GpuTarget& dest);
bool gpuCopyViewportDepth(const GpuTarget& target);
void gpuReadTargetPixels(const GpuTarget& target, int32_t x, int32_t y, int32_t width,
                         int32_t height, uint8_t* out);
void gpuReadTargetDepth(const GpuTarget& target, int32_t x, int32_t y, int32_t width,
                        int32_t height, float* out);
float gpuReadDepthAt(const GpuTarget& target, int32_t x, int32_t y);
void gpuDestroyTarget(const GpuTarget& target);

// Pipeline state.
void gpuSetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
GpuRect gpuGetViewport();
void gpuSetScissor(int32_t x, int32_t y, int32_t width, int32_t height);
void gpuClearScissor();
void gpuSetScissorTest(bool on);
bool gpuScissorEnabled();
void gpuSetBlendMode(BlendMode mode);
void gpuSetBlend(bool on);
bool gpuBlendEnabled();
void gpuSetDepthTest(bool on);
bool gpuDepthTestEnabled();
void gpuSetDepthWrite(bool on);
void gpuSetDepthFunc(DepthFunc func);
void gpuSetCullFace(bool on);
void gpuSetCullFront(bool on);
void gpuSetColorMask(bool on);
void gpuSetLineWidth(double width);
GpuState gpuSaveState();
void gpuRestoreState(const GpuState& state);

// Timers, read-back and errors.
GpuTimer gpuNewTimer();
void gpuBeginTimer(const GpuTimer& timer, int32_t tag);
void gpuEndTimer(const GpuTimer& timer);
bool gpuTimerBusy(const GpuTimer& timer);
void gpuDestroyTimer(const GpuTimer& timer);
GpuReadback gpuStartReadback(const GpuTarget& target, int32_t x, int32_t y, int32_t width,
                             int32_t height);
ReadbackStatus gpuReadbackReady(const GpuReadback& readback, bool wait);
bool gpuReadbackData(const GpuReadback& readback, uint8_t* out);
void gpuDestroyReadback(const GpuReadback& readback);
void gpuFinish();
bool gpuHadError();

// Window frames and driver.
void gpuBeginWindowFrame(int32_t width, int32_t height, double r, double g, double b, double a,
                         bool clearDepth);
void gpuBindWindowTarget();
void gpuEndFrame();
void gpuReadWindowPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out);
void gpuDestroyWindowSurface(const std::shared_ptr<WindowSurface>& surface);
GpuInfo gpuInfo();
// The largest width and height in texels a plain 2D texture may have on this GPU.
int32_t gpuMaxTextureSize();
std::string gpuMemoryReport();

}  // namespace mirsel
