// The seam between the front end and a backend. The OpenGL backend is built in; the Vulkan slot is
// empty until a Vulkan backend (or a test double such as the recording backend) is installed in it.
#pragma once

#include "gpu/gpu.h"

namespace mirsel {

// One backend's twins of the gpu* operations; the front end has already checked that every
// handle given belongs to this backend.
class GpuBackendOps {
 public:
  virtual ~GpuBackendOps() = default;

  virtual GpuShader newShader(const std::string& vs, const std::string& fs, bool flag) = 0;
  virtual void useShader(const GpuShader& shader) = 0;
  virtual void unuseShader() = 0;
  virtual int32_t uniformLocation(const GpuShader& shader, std::string_view name) = 0;
  virtual void setUniformMat4(const GpuShader& shader, std::string_view name, const Mat4& m) = 0;
  virtual void setUniformInt(const GpuShader& shader, std::string_view name, int32_t v) = 0;
  virtual void setUniformIntAt(const GpuShader& shader, int32_t location, int32_t v) = 0;
  virtual void setUniformFloat(const GpuShader& shader, std::string_view name, double x) = 0;
  virtual void setUniformFloats(const GpuShader& shader, std::string_view name, const float* values,
                                int32_t count) = 0;
  virtual void setUniformVec2(const GpuShader& shader, std::string_view name, double x, double y) = 0;
  virtual void setUniformVec3(const GpuShader& shader, std::string_view name, double x, double y,
                              double z) = 0;
  virtual void setUniformVec4(const GpuShader& shader, std::string_view name, double x, double y,
                              double z, double w) = 0;
  virtual void setUniformIVec2(const GpuShader& shader, std::string_view name, int32_t x,
                               int32_t y) = 0;
  virtual void setUniformIVec2At(const GpuShader& shader, int32_t location, int32_t x, int32_t y) = 0;
  virtual std::string depthExtension() = 0;

  virtual GpuMesh newMesh(int32_t stride, const std::vector<VertexAttr>& attrs,
                          int32_t instanceStride, const std::vector<VertexAttr>& instanceAttrs,
                          bool indexed) = 0;
  virtual void setMeshVertices(const GpuMesh& mesh, const void* data, int32_t length,
                               BufferUsage usage) = 0;
  virtual void setMeshInstances(const GpuMesh& mesh, const void* data, int32_t length,
                                BufferUsage usage) = 0;
  virtual void updateMeshInstances(const GpuMesh& mesh, const void* data, int32_t length) = 0;
  virtual void setMeshIndices(const GpuMesh& mesh, const uint32_t* indices, int32_t count,
                              BufferUsage usage) = 0;
  virtual void bindMesh(const GpuMesh& mesh) = 0;
  virtual void unbindMesh() = 0;
  virtual void draw(const GpuMesh& mesh, PrimitiveKind kind, int32_t first, int32_t count) = 0;
  virtual void drawInstanced(const GpuMesh& mesh, PrimitiveKind kind, int32_t first, int32_t count,
                             int32_t instances, int32_t firstInstance) = 0;
  virtual void drawIndexed(const GpuMesh& mesh, PrimitiveKind kind, int32_t firstIndex,
                           int32_t count) = 0;
  virtual void drawIndexedInstanced(const GpuMesh& mesh, PrimitiveKind kind, const GpuBuffer& indices,
                                    int32_t instances, int32_t firstInstance) = 0;
  virtual void destroyMesh(const GpuMesh& mesh) = 0;
  virtual GpuBuffer newBuffer(const uint32_t* words, int32_t count) = 0;
  virtual bool bufferValid(const GpuBuffer& buffer) = 0;
  virtual void destroyBuffer(const GpuBuffer& buffer) = 0;

  virtual GpuTexture newTexture(int32_t width, int32_t height, TextureFormat format,
                                const void* data, bool linear, bool clamp) = 0;
  virtual void setTextureData(const GpuTexture& texture, int32_t width, int32_t height,
                              const void* data, bool linear, bool clamp) = 0;
  virtual void updateTextureRegion(const GpuTexture& texture, int32_t x, int32_t y, int32_t width,
                                   int32_t height, const void* data, int32_t layer,
                                   int32_t rowLength) = 0;
  virtual void generateMipmaps(const GpuTexture& texture) = 0;
  virtual void bindTexture(const GpuTexture& texture, int32_t unit) = 0;
  virtual void clearTextureUnit(int32_t unit, bool array) = 0;
  virtual void bindSampler(int32_t unit, bool linearClamp) = 0;
  virtual bool textureValid(const GpuTexture& texture) = 0;
  virtual bool sameTexture(const GpuTexture& a, const GpuTexture& b) = 0;
  virtual void destroyTexture(const GpuTexture& texture) = 0;

  virtual GpuTarget newTarget(int32_t width, int32_t height, bool withDepth, int32_t samples,
                              TextureFormat colorFormat, bool depthTexture) = 0;
  virtual GpuTarget newTextureTarget(const GpuTexture& color, const GpuTexture& depth) = 0;
  virtual bool targetHasDepth(const GpuTarget& target) = 0;
  virtual void beginTarget(const GpuTarget& target, const ClearOp& clear) = 0;
  virtual void endTarget(const GpuTarget& resolve) = 0;
  virtual void blitTargets(const GpuTarget& source, const GpuTarget& dest, int32_t x, int32_t y,
                           int32_t width, int32_t height, int32_t destX, int32_t destY, bool color,
                           bool depth, bool flipX, bool flipY) = 0;
  virtual void copyTargetDepth(const GpuTarget& source, const GpuTarget& dest) = 0;
  virtual bool copyViewportDepth(const GpuTarget& target) = 0;
  virtual void readTargetPixels(const GpuTarget& target, int32_t x, int32_t y, int32_t width,
                                int32_t height, uint8_t* out) = 0;
  virtual void readTargetDepth(const GpuTarget& target, int32_t x, int32_t y, int32_t width,
                               int32_t height, float* out) = 0;
  virtual float readDepthAt(const GpuTarget& target, int32_t x, int32_t y) = 0;
  virtual void destroyTarget(const GpuTarget& target) = 0;

  virtual void setViewport(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual GpuRect getViewport() = 0;
  virtual void setScissor(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void clearScissor() = 0;
  virtual void setScissorTest(bool on) = 0;
  virtual bool scissorEnabled() = 0;
  virtual void setBlendMode(BlendMode mode) = 0;
  virtual void setBlend(bool on) = 0;
  virtual bool blendEnabled() = 0;
  virtual void setDepthTest(bool on) = 0;
  virtual bool depthTestEnabled() = 0;
  virtual void setDepthWrite(bool on) = 0;
  virtual void setDepthFunc(DepthFunc func) = 0;
  virtual void setCullFace(bool on) = 0;
  virtual void setCullFront(bool on) = 0;
  virtual void setColorMask(bool on) = 0;
  virtual void setLineWidth(double width) = 0;
  virtual GpuState saveState() = 0;
  virtual void restoreState(const GpuState& state) = 0;

  virtual GpuTimer newTimer() = 0;
  virtual void beginTimer(const GpuTimer& timer, int32_t tag) = 0;
  virtual void endTimer(const GpuTimer& timer) = 0;
  virtual bool timerBusy(const GpuTimer& timer) = 0;
  virtual void destroyTimer(const GpuTimer& timer) = 0;
  virtual GpuReadback startReadback(const GpuTarget& target, int32_t x, int32_t y, int32_t width,
                                    int32_t height) = 0;
  virtual ReadbackStatus readbackReady(const GpuReadback& readback, bool wait) = 0;
  virtual bool readbackData(const GpuReadback& readback, uint8_t* out) = 0;
  virtual void destroyReadback(const GpuReadback& readback) = 0;
  virtual void finish() = 0;
  virtual bool hadError() = 0;

  virtual void beginWindowFrame(int32_t width, int32_t height, double r, double g, double b,
                                double a, bool clearDepth) = 0;
  virtual void bindWindowTarget() = 0;
  virtual void endFrame() = 0;
  virtual void readWindowPixels(int32_t x, int32_t y, int32_t width, int32_t height,
                                uint8_t* out) = 0;
  virtual void destroyWindowSurface(const std::shared_ptr<WindowSurface>& surface) = 0;
  virtual GpuInfo info() = 0;
  virtual std::string memoryReport() = 0;
};

// The override declarations of every operation, for the classes that implement them all.
#define MIRSEL_GPU_BACKEND_OVERRIDES \
  GpuShader newShader(const std::string& vs, const std::string& fs, bool flag) override; \
  void useShader(const GpuShader& shader) override; \
  void unuseShader() override; \
  int32_t uniformLocation(const GpuShader& shader, std::string_view name) override; \
  void setUniformMat4(const GpuShader& shader, std::string_view name, const Mat4& m) override; \
  void setUniformInt(const GpuShader& shader, std::string_view name, int32_t v) override; \
  void setUniformIntAt(const GpuShader& shader, int32_t location, int32_t v) override; \
  void setUniformFloat(const GpuShader& shader, std::string_view name, double x) override; \
  void setUniformFloats(const GpuShader& shader, std::string_view name, const float* values, int32_t count) override; \
  void setUniformVec2(const GpuShader& shader, std::string_view name, double x, double y) override; \
  void setUniformVec3(const GpuShader& shader, std::string_view name, double x, double y, double z) override; \
  void setUniformVec4(const GpuShader& shader, std::string_view name, double x, double y, double z, double w) override; \
  void setUniformIVec2(const GpuShader& shader, std::string_view name, int32_t x, int32_t y) override; \
  void setUniformIVec2At(const GpuShader& shader, int32_t location, int32_t x, int32_t y) override; \
  std::string depthExtension() override; \
  GpuMesh newMesh(int32_t stride, const std::vector<VertexAttr>& attrs, int32_t instanceStride, const std::vector<VertexAttr>& instanceAttrs, bool indexed) override; \
  void setMeshVertices(const GpuMesh& mesh, const void* data, int32_t length, BufferUsage usage) override; \
  void setMeshInstances(const GpuMesh& mesh, const void* data, int32_t length, BufferUsage usage) override; \
  void updateMeshInstances(const GpuMesh& mesh, const void* data, int32_t length) override; \
  void setMeshIndices(const GpuMesh& mesh, const uint32_t* indices, int32_t count, BufferUsage usage) override; \
  void bindMesh(const GpuMesh& mesh) override; \
  void unbindMesh() override; \
  void draw(const GpuMesh& mesh, PrimitiveKind kind, int32_t first, int32_t count) override; \
  void drawInstanced(const GpuMesh& mesh, PrimitiveKind kind, int32_t first, int32_t count, int32_t instances, int32_t firstInstance) override; \
  void drawIndexed(const GpuMesh& mesh, PrimitiveKind kind, int32_t firstIndex, int32_t count) override; \
  void drawIndexedInstanced(const GpuMesh& mesh, PrimitiveKind kind, const GpuBuffer& indices, int32_t instances, int32_t firstInstance) override; \
  void destroyMesh(const GpuMesh& mesh) override; \
  GpuBuffer newBuffer(const uint32_t* words, int32_t count) override; \
  bool bufferValid(const GpuBuffer& buffer) override; \
  void destroyBuffer(const GpuBuffer& buffer) override; \
  GpuTexture newTexture(int32_t width, int32_t height, TextureFormat format, const void* data, bool linear, bool clamp) override; \
  void setTextureData(const GpuTexture& texture, int32_t width, int32_t height, const void* data, bool linear, bool clamp) override; \
  void updateTextureRegion(const GpuTexture& texture, int32_t x, int32_t y, int32_t width, int32_t height, const void* data, int32_t layer, int32_t rowLength) override; \
  void generateMipmaps(const GpuTexture& texture) override; \
  void bindTexture(const GpuTexture& texture, int32_t unit) override; \
  void clearTextureUnit(int32_t unit, bool array) override; \
  void bindSampler(int32_t unit, bool linearClamp) override; \
  bool textureValid(const GpuTexture& texture) override; \
  bool sameTexture(const GpuTexture& a, const GpuTexture& b) override; \
  void destroyTexture(const GpuTexture& texture) override; \
  GpuTarget newTarget(int32_t width, int32_t height, bool withDepth, int32_t samples, TextureFormat colorFormat, bool depthTexture) override; \
  GpuTarget newTextureTarget(const GpuTexture& color, const GpuTexture& depth) override; \
  bool targetHasDepth(const GpuTarget& target) override; \
  void beginTarget(const GpuTarget& target, const ClearOp& clear) override; \
  void endTarget(const GpuTarget& resolve) override; \
  void blitTargets(const GpuTarget& source, const GpuTarget& dest, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX, int32_t destY, bool color, bool depth, bool flipX, bool flipY) override; \
  void copyTargetDepth(const GpuTarget& source, const GpuTarget& dest) override; \
  bool copyViewportDepth(const GpuTarget& target) override; \
  void readTargetPixels(const GpuTarget& target, int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out) override; \
  void readTargetDepth(const GpuTarget& target, int32_t x, int32_t y, int32_t width, int32_t height, float* out) override; \
  float readDepthAt(const GpuTarget& target, int32_t x, int32_t y) override; \
  void destroyTarget(const GpuTarget& target) override; \
  void setViewport(int32_t x, int32_t y, int32_t width, int32_t height) override; \
  GpuRect getViewport() override; \
  void setScissor(int32_t x, int32_t y, int32_t width, int32_t height) override; \
  void clearScissor() override; \
  void setScissorTest(bool on) override; \
  bool scissorEnabled() override; \
  void setBlendMode(BlendMode mode) override; \
  void setBlend(bool on) override; \
  bool blendEnabled() override; \
  void setDepthTest(bool on) override; \
  bool depthTestEnabled() override; \
  void setDepthWrite(bool on) override; \
  void setDepthFunc(DepthFunc func) override; \
  void setCullFace(bool on) override; \
  void setCullFront(bool on) override; \
  void setColorMask(bool on) override; \
  void setLineWidth(double width) override; \
  GpuState saveState() override; \
  void restoreState(const GpuState& state) override; \
  GpuTimer newTimer() override; \
  void beginTimer(const GpuTimer& timer, int32_t tag) override; \
  void endTimer(const GpuTimer& timer) override; \
  bool timerBusy(const GpuTimer& timer) override; \
  void destroyTimer(const GpuTimer& timer) override; \
  GpuReadback startReadback(const GpuTarget& target, int32_t x, int32_t y, int32_t width, int32_t height) override; \
  ReadbackStatus readbackReady(const GpuReadback& readback, bool wait) override; \
  bool readbackData(const GpuReadback& readback, uint8_t* out) override; \
  void destroyReadback(const GpuReadback& readback) override; \
  void finish() override; \
  bool hadError() override; \
  void beginWindowFrame(int32_t width, int32_t height, double r, double g, double b, double a, bool clearDepth) override; \
  void bindWindowTarget() override; \
  void endFrame() override; \
  void readWindowPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out) override; \
  void destroyWindowSurface(const std::shared_ptr<WindowSurface>& surface) override; \
  GpuInfo info() override; \
  std::string memoryReport() override;

// Puts a backend into the Vulkan slot (nullptr empties it) and returns what was there.
GpuBackendOps* setVulkanBackend(GpuBackendOps* backend);

}  // namespace mirsel
