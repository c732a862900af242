// The front end: formats, value records, the lost-GPU report, the backend slots, and the dispatch
// of every gpu* operation to the active backend after its handles were checked against that
// backend.
#include "gpu/gpu.h"

#include <array>

#include "base/errors.h"
#include "gpu/gpu_backend.h"
#include "gpu/gl_internal.h"

namespace mirsel {

GpuBackendKind gpuBackend = GpuBackendKind::openGL;

namespace {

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

// Indexed by GpuBackendKind. The OpenGL entry stays empty: the built-in backend serves it.
std::array<GpuBackendOps*, size_t(GpuBackendKind::recording) + 1>& slots() {
  static std::array<GpuBackendOps*, size_t(GpuBackendKind::recording) + 1> s{};
  return s;
}

GpuBackendOps*& backendSlot(GpuBackendKind kind) { return slots()[size_t(kind)]; }

inline GpuBackendKind activeKind() {
  if (backendSlot(GpuBackendKind::recording)) return GpuBackendKind::recording;
  return gpuBackend == GpuBackendKind::vulkan ? GpuBackendKind::vulkan : GpuBackendKind::openGL;
}

inline GpuBackendOps& ops() {
  switch (activeKind()) {
    case GpuBackendKind::recording: return *backendSlot(GpuBackendKind::recording);
    case GpuBackendKind::vulkan:
      if (!backendSlot(GpuBackendKind::vulkan)) throw GpuStartError("Mirsel was built without Vulkan drawing.");
      return *backendSlot(GpuBackendKind::vulkan);
    default: return glBackendOps();
  }
}

// Every handle given must belong to the active backend; nil handles pass.
template <class... H>
inline void check(const H&... handles) {
  if constexpr (sizeof...(H) > 0) {
    GpuBackendKind k = activeKind();
    ((handles && handles->backend != k ? throw ConversionError() : void()), ...);
  }
}

}  // namespace

GpuBackendOps* setGpuBackendSlot(GpuBackendKind slot, GpuBackendOps* backend) {
  if (slot != GpuBackendKind::vulkan && slot != GpuBackendKind::recording) throw ValueError("only the Vulkan and recording slots can change");
  GpuBackendOps* old = backendSlot(slot);
  backendSlot(slot) = backend;
  return old;
}

bool gpuBackendInstalled(GpuBackendKind kind) {
  return kind == GpuBackendKind::openGL || ((kind == GpuBackendKind::vulkan || kind == GpuBackendKind::recording) && backendSlot(kind));
}

std::string formatName(TextureFormat format) {
  return format <= TextureFormat::depth24Stencil8 ? kFormats[size_t(format)].name : "";
}

int32_t bytesPerTexel(TextureFormat format) {
  return format <= TextureFormat::depth24Stencil8 ? kFormats[size_t(format)].bytes : 0;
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

// Every forwarded operation: its handles checked against the active backend, then the backend's
// twin.
#define MIRSEL_GPU_FORWARD(ret, front, name, params, args, handles) \
  ret front params {                                               \
    check handles;                                                 \
    return ops().name args;                                        \
  }
MIRSEL_GPU_OPERATIONS(MIRSEL_GPU_FORWARD)
#undef MIRSEL_GPU_FORWARD

// The target's own textures: the record holds them, no backend is asked.
GpuTexture gpuTargetColor(const GpuTarget& target) {
  check(target);
  return target->color;
}
GpuTexture gpuTargetDepth(const GpuTarget& target) {
  check(target);
  return target->depth;
}

void gpuDestroyWindowSurface(const std::shared_ptr<WindowSurface>& surface) {
  // Windows of either backend go through here; only a Vulkan surface has anything to release.
  if (GpuBackendOps* vulkan = backendSlot(GpuBackendKind::vulkan)) vulkan->destroyWindowSurface(surface);
}

}  // namespace mirsel
