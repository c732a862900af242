// The seam between the front end and its backends. Every operation that the front end forwards
// one to one stands once, as a row of MIRSEL_GPU_OPERATIONS; the backend interface, the override
// declarations of each backend and the front end's forwarding are all made from that list. A new
// operation is a declaration in gpu.h and a row here (and its code in each backend).
#pragma once

#include "gpu/gpu.h"

namespace mirsel {

// X(return type, front-end name, backend name, (parameters), (arguments), (handles to check)).
// The front end checks that every handle named in the last group belongs to the active backend
// before the backend sees the call.
#define MIRSEL_GPU_OPERATIONS(X) \
  /* Shaders and uniforms. */ \
  X(GpuShader, gpuNewShader, newShader, (const std::string& vs, const std::string& fs, bool flag), (vs, fs, flag), ()) \
  X(void, gpuUseShader, useShader, (const GpuShader& shader), (shader), (shader)) \
  X(void, gpuUnuseShader, unuseShader, (), (), ()) \
  X(void, gpuDestroyShader, destroyShader, (const GpuShader& shader), (shader), (shader)) \
  X(int32_t, gpuUniformLocation, uniformLocation, (const GpuShader& shader, std::string_view name), (shader, name), (shader)) \
  X(void, gpuSetUniformMat4, setUniformMat4, (const GpuShader& shader, std::string_view name, const Mat4& m), (shader, name, m), (shader)) \
  X(void, gpuSetUniformInt, setUniformInt, (const GpuShader& shader, std::string_view name, int32_t v), (shader, name, v), (shader)) \
  X(void, gpuSetUniformIntAt, setUniformIntAt, (const GpuShader& shader, int32_t location, int32_t v), (shader, location, v), (shader)) \
  X(void, gpuSetUniformFloat, setUniformFloat, (const GpuShader& shader, std::string_view name, double x), (shader, name, x), (shader)) \
  X(void, gpuSetUniformFloats, setUniformFloats, (const GpuShader& shader, std::string_view name, const float* values, int32_t count), (shader, name, values, count), (shader)) \
  X(void, gpuSetUniformVec2, setUniformVec2, (const GpuShader& shader, std::string_view name, double x, double y), (shader, name, x, y), (shader)) \
  X(void, gpuSetUniformVec3, setUniformVec3, (const GpuShader& shader, std::string_view name, double x, double y, double z), (shader, name, x, y, z), (shader)) \
  X(void, gpuSetUniformVec4, setUniformVec4, (const GpuShader& shader, std::string_view name, double x, double y, double z, double w), (shader, name, x, y, z, w), (shader)) \
  X(void, gpuSetUniformIVec2, setUniformIVec2, (const GpuShader& shader, std::string_view name, int32_t x, int32_t y), (shader, name, x, y), (shader)) \
  X(void, gpuSetUniformIVec2At, setUniformIVec2At, (const GpuShader& shader, int32_t location, int32_t x, int32_t y), (shader, location, x, y), (shader)) \
  X(std::string, gpuDepthExtension, depthExtension, (), (), ()) \
  /* Meshes, index buffers and draws. */ \
  X(GpuMesh, gpuNewMesh, newMesh, (int32_t stride, const std::vector<VertexAttr>& attrs, int32_t instanceStride, const std::vector<VertexAttr>& instanceAttrs, bool indexed), (stride, attrs, instanceStride, instanceAttrs, indexed), ()) \
  X(void, gpuSetMeshVertices, setMeshVertices, (const GpuMesh& mesh, const void* data, int32_t length, BufferUsage usage), (mesh, data, length, usage), (mesh)) \
  X(void, gpuSetMeshInstances, setMeshInstances, (const GpuMesh& mesh, const void* data, int32_t length, BufferUsage usage), (mesh, data, length, usage), (mesh)) \
  X(void, gpuUpdateMeshInstances, updateMeshInstances, (const GpuMesh& mesh, const void* data, int32_t length), (mesh, data, length), (mesh)) \
  X(void, gpuSetMeshIndices, setMeshIndices, (const GpuMesh& mesh, const uint32_t* indices, int32_t count, BufferUsage usage), (mesh, indices, count, usage), (mesh)) \
  X(void, gpuBindMesh, bindMesh, (const GpuMesh& mesh), (mesh), (mesh)) \
  X(void, gpuUnbindMesh, unbindMesh, (), (), ()) \
  X(void, gpuDraw, draw, (const GpuMesh& mesh, PrimitiveKind kind, int32_t first, int32_t count), (mesh, kind, first, count), (mesh)) \
  X(void, gpuDrawInstanced, drawInstanced, (const GpuMesh& mesh, PrimitiveKind kind, int32_t first, int32_t count, int32_t instances, int32_t firstInstance), (mesh, kind, first, count, instances, firstInstance), (mesh)) \
  X(void, gpuDrawIndexed, drawIndexed, (const GpuMesh& mesh, PrimitiveKind kind, int32_t firstIndex, int32_t count), (mesh, kind, firstIndex, count), (mesh)) \
  X(void, gpuDrawIndexedInstanced, drawIndexedInstanced, (const GpuMesh& mesh, PrimitiveKind kind, const GpuBuffer& indices, int32_t instances, int32_t firstInstance), (mesh, kind, indices, instances, firstInstance), (mesh, indices)) \
  X(void, gpuDestroyMesh, destroyMesh, (const GpuMesh& mesh), (mesh), (mesh)) \
  X(GpuBuffer, gpuNewBuffer, newBuffer, (const uint32_t* words, int32_t count), (words, count), ()) \
  X(bool, gpuBufferValid, bufferValid, (const GpuBuffer& buffer), (buffer), (buffer)) \
  X(void, gpuDestroyBuffer, destroyBuffer, (const GpuBuffer& buffer), (buffer), (buffer)) \
  /* Textures. */ \
  X(GpuTexture, gpuNewTexture, newTexture, (int32_t width, int32_t height, TextureFormat format, const void* data, bool linear, bool clamp), (width, height, format, data, linear, clamp), ()) \
  X(void, gpuSetTextureData, setTextureData, (const GpuTexture& texture, int32_t width, int32_t height, const void* data, bool linear, bool clamp), (texture, width, height, data, linear, clamp), (texture)) \
  X(void, gpuUpdateTextureRegion, updateTextureRegion, (const GpuTexture& texture, int32_t x, int32_t y, int32_t width, int32_t height, const void* data, int32_t layer, int32_t rowLength), (texture, x, y, width, height, data, layer, rowLength), (texture)) \
  X(void, gpuGenerateMipmaps, generateMipmaps, (const GpuTexture& texture), (texture), (texture)) \
  X(void, gpuBindTexture, bindTexture, (const GpuTexture& texture, int32_t unit), (texture, unit), (texture)) \
  X(void, gpuClearTextureUnit, clearTextureUnit, (int32_t unit, bool array), (unit, array), ()) \
  X(void, gpuBindSampler, bindSampler, (int32_t unit, bool linearClamp), (unit, linearClamp), ()) \
  X(bool, gpuTextureValid, textureValid, (const GpuTexture& texture), (texture), (texture)) \
  X(bool, gpuSameTexture, sameTexture, (const GpuTexture& a, const GpuTexture& b), (a, b), (a, b)) \
  X(void, gpuDestroyTexture, destroyTexture, (const GpuTexture& texture), (texture), (texture)) \
  /* Render targets. */ \
  X(GpuTarget, gpuNewTarget, newTarget, (int32_t width, int32_t height, bool withDepth, int32_t samples, TextureFormat colorFormat, bool depthTexture), (width, height, withDepth, samples, colorFormat, depthTexture), ()) \
  X(GpuTarget, gpuNewTextureTarget, newTextureTarget, (const GpuTexture& color, const GpuTexture& depth), (color, depth), (color, depth)) \
  X(bool, gpuTargetHasDepth, targetHasDepth, (const GpuTarget& target), (target), (target)) \
  X(void, gpuBeginTarget, beginTarget, (const GpuTarget& target, const ClearOp& clear), (target, clear), (target)) \
  X(void, gpuEndTarget, endTarget, (const GpuTarget& resolve), (resolve), (resolve)) \
  X(void, gpuBlitTargets, blitTargets, (const GpuTarget& source, const GpuTarget& dest, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX, int32_t destY, bool color, bool depth, bool flipX, bool flipY), (source, dest, x, y, width, height, destX, destY, color, depth, flipX, flipY), (source, dest)) \
  X(void, gpuCopyTargetDepth, copyTargetDepth, (const GpuTarget& source, const GpuTarget& dest), (source, dest), (source, dest)) \
  X(bool, gpuCopyViewportDepth, copyViewportDepth, (const GpuTarget& target), (target), (target)) \
  X(void, gpuReadTargetPixels, readTargetPixels, (const GpuTarget& target, int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out), (target, x, y, width, height, out), (target)) \
  X(void, gpuReadTargetDepth, readTargetDepth, (const GpuTarget& target, int32_t x, int32_t y, int32_t width, int32_t height, float* out), (target, x, y, width, height, out), (target)) \
  X(float, gpuReadDepthAt, readDepthAt, (const GpuTarget& target, int32_t x, int32_t y), (target, x, y), (target)) \
  X(void, gpuDestroyTarget, destroyTarget, (const GpuTarget& target), (target), (target)) \
  /* Pipeline state. */ \
  X(void, gpuSetViewport, setViewport, (int32_t x, int32_t y, int32_t width, int32_t height), (x, y, width, height), ()) \
  X(GpuRect, gpuGetViewport, getViewport, (), (), ()) \
  X(void, gpuSetScissor, setScissor, (int32_t x, int32_t y, int32_t width, int32_t height), (x, y, width, height), ()) \
  X(void, gpuClearScissor, clearScissor, (), (), ()) \
  X(void, gpuSetScissorTest, setScissorTest, (bool on), (on), ()) \
  X(bool, gpuScissorEnabled, scissorEnabled, (), (), ()) \
  X(void, gpuSetBlendMode, setBlendMode, (BlendMode mode), (mode), ()) \
  X(void, gpuSetBlend, setBlend, (bool on), (on), ()) \
  X(bool, gpuBlendEnabled, blendEnabled, (), (), ()) \
  X(void, gpuSetDepthTest, setDepthTest, (bool on), (on), ()) \
  X(bool, gpuDepthTestEnabled, depthTestEnabled, (), (), ()) \
  X(void, gpuSetDepthWrite, setDepthWrite, (bool on), (on), ()) \
  X(void, gpuSetDepthFunc, setDepthFunc, (DepthFunc func), (func), ()) \
  X(void, gpuSetCullFace, setCullFace, (bool on), (on), ()) \
  X(void, gpuSetCullFront, setCullFront, (bool on), (on), ()) \
  X(void, gpuSetColorMask, setColorMask, (bool on), (on), ()) \
  X(void, gpuSetLineWidth, setLineWidth, (double width), (width), ()) \
  X(GpuState, gpuSaveState, saveState, (), (), ()) \
  X(void, gpuRestoreState, restoreState, (const GpuState& state), (state), ()) \
  /* Timers, read-back and errors. */ \
  X(GpuTimer, gpuNewTimer, newTimer, (), (), ()) \
  X(void, gpuBeginTimer, beginTimer, (const GpuTimer& timer, int32_t tag), (timer, tag), (timer)) \
  X(void, gpuEndTimer, endTimer, (const GpuTimer& timer), (timer), (timer)) \
  X(bool, gpuTimerBusy, timerBusy, (const GpuTimer& timer), (timer), (timer)) \
  X(void, gpuDestroyTimer, destroyTimer, (const GpuTimer& timer), (timer), (timer)) \
  X(GpuReadback, gpuStartReadback, startReadback, (const GpuTarget& target, int32_t x, int32_t y, int32_t width, int32_t height), (target, x, y, width, height), (target)) \
  X(ReadbackStatus, gpuReadbackReady, readbackReady, (const GpuReadback& readback, bool wait), (readback, wait), (readback)) \
  X(bool, gpuReadbackData, readbackData, (const GpuReadback& readback, uint8_t* out), (readback, out), (readback)) \
  X(void, gpuDestroyReadback, destroyReadback, (const GpuReadback& readback), (readback), (readback)) \
  X(void, gpuFinish, finish, (), (), ()) \
  X(bool, gpuHadError, hadError, (), (), ()) \
  /* Window frames and driver. */ \
  X(void, gpuBeginWindowFrame, beginWindowFrame, (int32_t width, int32_t height, double r, double g, double b, double a, bool clearDepth), (width, height, r, g, b, a, clearDepth), ()) \
  X(void, gpuBindWindowTarget, bindWindowTarget, (), (), ()) \
  X(void, gpuEndFrame, endFrame, (), (), ()) \
  X(void, gpuReadWindowPixels, readWindowPixels, (int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out), (x, y, width, height, out), ()) \
  X(GpuInfo, gpuInfo, info, (), (), ()) \
  X(int32_t, gpuMaxTextureSize, maxTextureSize, (), (), ()) \
  X(std::string, gpuMemoryReport, memoryReport, (), (), ())

// One backend's twins of the gpu* operations; the front end has already checked that every
// handle given belongs to this backend.
class GpuBackendOps {
 public:
  virtual ~GpuBackendOps() = default;

#define MIRSEL_GPU_PURE(ret, front, name, params, args, handles) virtual ret name params = 0;
  MIRSEL_GPU_OPERATIONS(MIRSEL_GPU_PURE)
#undef MIRSEL_GPU_PURE

  // Not forwarded to the active backend: a window's surface goes to the Vulkan slot whichever
  // backend is active, since only a Vulkan surface holds anything.
  virtual void destroyWindowSurface(const std::shared_ptr<WindowSurface>& surface) = 0;
};

// The override declarations of every operation, for the classes that implement them all.
#define MIRSEL_GPU_OVERRIDE(ret, front, name, params, args, handles) ret name params override;
#define MIRSEL_GPU_BACKEND_OVERRIDES                  \
  MIRSEL_GPU_OPERATIONS(MIRSEL_GPU_OVERRIDE)          \
  void destroyWindowSurface(const std::shared_ptr<WindowSurface>& surface) override;

// The backend slots. The OpenGL slot holds the built-in backend and cannot be changed. The Vulkan
// slot is empty until a Vulkan backend is installed; while it is empty the start-up does not
// offer Vulkan. The recording slot, while filled, takes every operation whatever gpuBackend says
// (tests of drawing code). Puts `backend` into the slot (nullptr empties it) and returns what was
// there.
GpuBackendOps* setGpuBackendSlot(GpuBackendKind slot, GpuBackendOps* backend);

}  // namespace mirsel
