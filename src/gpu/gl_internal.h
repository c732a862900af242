// The OpenGL backend's handle subtypes and process-wide state, seen only by the module's own files
// (and its tests, which look at the counted texture memory and the target stack).
#pragma once

#include <string>
#include <vector>

#include "gpu/gpu.h"
#include "gpu/gpu_backend.h"

namespace mirsel {

struct GlShader final : GpuShaderObj {
  GlShader() : GpuShaderObj(GpuBackendKind::openGL) {}
  uint32_t program = 0;
  struct CachedUniform {
    std::string name;
    int32_t location;
  };
  std::vector<CachedUniform> uniformCache;  // every name looked up so far, misses included
};

struct GlMesh final : GpuMeshObj {
  GlMesh() : GpuMeshObj(GpuBackendKind::openGL) {}
  uint32_t vertexArray = 0;
  uint32_t vertexBuffer = 0;
  uint32_t indexBuffer = 0;
  uint32_t instanceBuffer = 0;
  int32_t instanceStride = 0;
  std::vector<VertexAttr> instanceAttrs;
  int32_t instanceBase = 0;  // the instance record the instance attributes now start at
};

struct GlBuffer final : GpuBufferObj {
  GlBuffer() : GpuBufferObj(GpuBackendKind::openGL) {}
  uint32_t name = 0;
};

struct GlTexture final : GpuTextureObj {
  GlTexture() : GpuTextureObj(GpuBackendKind::openGL) {}
  uint32_t name = 0;
  int64_t bytes = 0;  // counted bytes of level 0; 0 when the texture holds nothing
};

struct GlTarget final : GpuTargetObj {
  GlTarget() : GpuTargetObj(GpuBackendKind::openGL) {}
  uint32_t framebuffer = 0;
  uint32_t colorBuffer = 0;  // multisampled colour renderbuffer
  uint32_t depthBuffer = 0;  // depth-stencil renderbuffer
  bool ownsTextures = false;
};

struct GlTimer final : GpuTimerObj {
  GlTimer() : GpuTimerObj(GpuBackendKind::openGL) {}
  uint32_t queries[2] = {0, 0};
  int32_t tags[2] = {0, 0};
  int32_t current = 0;
  bool pending[2] = {false, false};
};

struct GlReadback final : GpuReadbackObj {
  GlReadback() : GpuReadbackObj(GpuBackendKind::openGL) {}
  uint32_t pixelBuffer = 0;
  void* fence = nullptr;
  int32_t size = 0;
};

struct GlTargetStackEntry {
  uint32_t drawFramebuffer = 0;
  uint32_t readFramebuffer = 0;
  GpuRect viewport;
};

// The OpenGL backend's own process-wide state; everything else lives in the driver.
struct GlBackendState {
  uint32_t boundMesh = 0;
  int64_t textureBytes = 0;
  int64_t memoryBudget = -1;  // -1 until first needed, then 0 (none) or bytes
  uint32_t sharedSampler = 0;
  std::vector<GlTargetStackEntry> targetStack;
};
GlBackendState& glState();

// The OpenGL backend's twins of the gpu* operations; their bodies are spread over the gl_*.cpp
// files by group (shaders, meshes, textures, targets, frames and state).
class GlBackend final : public GpuBackendOps {
 public:
  MIRSEL_GPU_BACKEND_OVERRIDES
};
GpuBackendOps& glBackendOps();

// The upload layout of each format.
struct GlFormat {
  uint32_t internalFormat;
  uint32_t format;
  uint32_t type;
};
GlFormat glFormat(TextureFormat format);

// Checked 32-bit arithmetic of byte sizes, offsets and counts: OverflowError when out of range.
int32_t checkedMul32(int64_t a, int64_t b);
int32_t checkedAdd32(int64_t a, int64_t b);

// Shared between the targets and the frame code.
void glApplyClear(const ClearOp& op);
// Gives a texture storage of its current size and format; raises GpuMemoryError.
void glSpecify(GlTexture& texture, const void* data, bool linear, bool clamp);
// A new texture with storage; raises GpuMemoryError (the texture is then already deleted).
std::shared_ptr<GlTexture> glNewTexture(int32_t width, int32_t height, TextureFormat format,
                                        const void* data, bool linear, bool clamp);
void glDestroyTexture(GlTexture& texture);

}  // namespace mirsel
