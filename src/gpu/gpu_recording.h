// A backend that draws nothing and records every operation as a line of text, for tests of code
// that draws (the UI) on machines with no display. It sits in the Vulkan slot: while a
// RecordingGpuScope lives, gpuBackend is 1 and every gpu* operation lands here.
#pragma once

#include <string>
#include <vector>

#include "gpu/gpu_backend.h"

namespace mirsel {

class RecordingGpu final : public GpuBackendOps {
 public:
  // One line per operation: its front-end name and arguments, handles as "#<id>",
  // e.g. "gpuDraw(#3, 1, 0, 6)".
  std::vector<std::string> calls;
  // Switches as the operations left them, so that the queries answer as a driver would.
  GpuRect viewport;
  GpuState state;
  bool cullFace = false;
  int32_t targetDepth = 0;  // entries on the target stack

  void clear() { calls.clear(); }

  GpuShader newShader(const std::string& vs, const std::string& fs, bool flag) override;
  void useShader(const GpuShader& shader) override;
  void unuseShader() override;
  int32_t uniformLocation(const GpuShader& shader, std::string_view name) override;
  void setUniformMat4(const GpuShader& shader, std::string_view name, const Mat4& m) override;
  void setUniformInt(const GpuShader& shader, std::string_view name, int32_t v) override;
  void setUniformIntAt(const GpuShader& shader, int32_t location, int32_t v) override;
  void setUniformFloat(const GpuShader& shader, std::string_view name, double x) override;
  void setUniformFloats(const GpuShader& shader, std::string_view name, const float* values,
                        int32_t count) override;
  void setUniformVec2(const GpuShader& shader, std::string_view name, double x, double y) override;
  void setUniformVec3(const GpuShader& shader, std::string_view name, double x, double y,
                      double z) override;
  void setUniformVec4(const GpuShader& shader, std::string_view name, double x, double y, double z,
                      double w) override;
  void setUniformIVec2(const GpuShader& shader, std::string_view name, int32_t x, int32_t y) override;
  void setUniformIVec2At(const GpuShader& shader, int32_t location, int32_t x, int32_t y) override;
  std::string depthExtension() override;

  GpuMesh newMesh(int32_t stride, const std::vector<VertexAttr>& attrs, int32_t instanceStride,
                  const std::vector<VertexAttr>& instanceAttrs, bool indexed) override;
  void setMeshVertices(const GpuMesh& mesh, const void* data, int32_t length,
                       BufferUsage usage) override;
  void setMeshInstances(const GpuMesh& mesh, const void* data, int32_t length,
                        BufferUsage usage) override;
  void updateMeshInstances(const GpuMesh& mesh, const void* data, int32_t length) override;
  void setMeshIndices(const GpuMesh& mesh, const uint32_t* indices, int32_t count,
                      BufferUsage usage) override;
  void bindMesh(const GpuMesh& mesh) override;
  void unbindMesh() override;
  void draw(const GpuMesh& mesh, PrimitiveKind kind, int32_t first, int32_t count) override;
  void drawInstanced(const GpuMesh& mesh, PrimitiveKind kind, int32_t first, int32_t count,
                     int32_t instances, int32_t firstInstance) override;
  void drawIndexed(const GpuMesh& mesh, PrimitiveKind kind, int32_t firstIndex,
                   int32_t count) override;
  void drawIndexedInstanced(const GpuMesh& mesh, PrimitiveKind kind, const GpuBuffer& indices,
                            int32_t instances, int32_t firstInstance) override;
  void destroyMesh(const GpuMesh& mesh) override;
  GpuBuffer newBuffer(const uint32_t* words, int32_t count) override;
  bool bufferValid(const GpuBuffer& buffer) override;
  void destroyBuffer(const GpuBuffer& buffer) override;

  GpuTexture newTexture(int32_t width, int32_t height, TextureFormat format, const void* data,
                        bool linear, bool clamp) override;
  void setTextureData(const GpuTexture& texture, int32_t width, int32_t height, const void* data,
                      bool linear, bool clamp) override;
  void updateTextureRegion(const GpuTexture& texture, int32_t x, int32_t y, int32_t width,
                           int32_t height, const void* data, int32_t layer,
                           int32_t rowLength) override;
  void generateMipmaps(const GpuTexture& texture) override;
  void bindTexture(const GpuTexture& texture, int32_t unit) override;
  void clearTextureUnit(int32_t unit, bool array) override;
  void bindSampler(int32_t unit, bool linearClamp) override;
  bool textureValid(const GpuTexture& texture) override;
  bool sameTexture(const GpuTexture& a, const GpuTexture& b) override;
  void destroyTexture(const GpuTexture& texture) override;

  GpuTarget newTarget(int32_t width, int32_t height, bool withDepth, int32_t samples,
                      TextureFormat colorFormat, bool depthTexture) override;
  GpuTarget newTextureTarget(const GpuTexture& color, const GpuTexture& depth) override;
  bool targetHasDepth(const GpuTarget& target) override;
  void beginTarget(const GpuTarget& target, const ClearOp& clear) override;
  void endTarget(const GpuTarget& resolve) override;
  void blitTargets(const GpuTarget& source, const GpuTarget& dest, int32_t x, int32_t y,
                   int32_t width, int32_t height, int32_t destX, int32_t destY, bool color,
                   bool depth, bool flipX, bool flipY) override;
  void copyTargetDepth(const GpuTarget& source, const GpuTarget& dest) override;
  bool copyViewportDepth(const GpuTarget& target) override;
  void readTargetPixels(const GpuTarget& target, int32_t x, int32_t y, int32_t width,
                        int32_t height, uint8_t* out) override;
  void readTargetDepth(const GpuTarget& target, int32_t x, int32_t y, int32_t width,
                       int32_t height, float* out) override;
  float readDepthAt(const GpuTarget& target, int32_t x, int32_t y) override;
  void destroyTarget(const GpuTarget& target) override;

  void setViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
  GpuRect getViewport() override;
  void setScissor(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void clearScissor() override;
  void setScissorTest(bool on) override;
  bool scissorEnabled() override;
  void setBlendMode(BlendMode mode) override;
  void setBlend(bool on) override;
  bool blendEnabled() override;
  void setDepthTest(bool on) override;
  bool depthTestEnabled() override;
  void setDepthWrite(bool on) override;
  void setDepthFunc(DepthFunc func) override;
  void setCullFace(bool on) override;
  void setCullFront(bool on) override;
  void setColorMask(bool on) override;
  void setLineWidth(double width) override;
  GpuState saveState() override;
  void restoreState(const GpuState& state) override;

  GpuTimer newTimer() override;
  void beginTimer(const GpuTimer& timer, int32_t tag) override;
  void endTimer(const GpuTimer& timer) override;
  bool timerBusy(const GpuTimer& timer) override;
  void destroyTimer(const GpuTimer& timer) override;
  GpuReadback startReadback(const GpuTarget& target, int32_t x, int32_t y, int32_t width,
                            int32_t height) override;
  ReadbackStatus readbackReady(const GpuReadback& readback, bool wait) override;
  bool readbackData(const GpuReadback& readback, uint8_t* out) override;
  void destroyReadback(const GpuReadback& readback) override;
  void finish() override;
  bool hadError() override;

  void beginWindowFrame(int32_t width, int32_t height, double r, double g, double b, double a,
                        bool clearDepth) override;
  void bindWindowTarget() override;
  void endFrame() override;
  void readWindowPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out) override;
  void destroyWindowSurface(const std::shared_ptr<WindowSurface>& surface) override;
  GpuInfo info() override;
  std::string memoryReport() override;

 private:
  int32_t nextId_ = 1;
  template <class... A>
  void record(const char* op, const A&... args);
};

// Installs a RecordingGpu for its lifetime (gpuBackend 1, the Vulkan slot), then puts back what
// was there.
class RecordingGpuScope {
 public:
  explicit RecordingGpuScope(RecordingGpu& gpu);
  ~RecordingGpuScope();
  RecordingGpuScope(const RecordingGpuScope&) = delete;
  RecordingGpuScope& operator=(const RecordingGpuScope&) = delete;

 private:
  GpuBackendOps* previous_;
  uint8_t previousBackend_;
};

}  // namespace mirsel
