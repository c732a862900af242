// Meshes on Vulkan: a vertex layout reduced to a small id for the pipeline key, and vertex, index
// and instance data written straight into host-visible buffers. A buffer the GPU may still read
// is replaced, never overwritten, so no write waits for the GPU.
#include <algorithm>
#include <cstring>

#include "gpu/vk_drawing.h"

namespace mirsel {

namespace {

std::unordered_map<std::string, int32_t>& vkVertexLayoutIds() {
  static std::unordered_map<std::string, int32_t> ids;
  return ids;
}

void vkAppendAttrs(std::string& key, const std::vector<VertexAttr>& attrs) {
  for (const VertexAttr& a : attrs) {
    key += std::to_string(a.location) + ":" + std::to_string(int(a.kind)) + ":" + std::to_string(a.components) + ":" +
           std::to_string(a.offset) + ",";
  }
}

}  // namespace

uint32_t vertexFormat(VertexAttrKind kind, int32_t components) {
  if (components < 1 || components > 4) return 0;
  static constexpr uint32_t kFloat[4] = {100, 103, 106, 109};
  static constexpr uint32_t kUnorm[4] = {9, 16, 23, 37};
  static constexpr uint32_t kUint16[4] = {74, 81, 88, 95};
  const size_t i = static_cast<size_t>(components - 1);
  if (kind == VertexAttrKind::unorm8) return kUnorm[i];
  if (kind == VertexAttrKind::uint16) return kUint16[i];
  return kFloat[i];
}

std::shared_ptr<VkMesh> newVkMesh(int32_t vertexStride, const std::vector<VertexAttr>& vertexAttrs,
                                  int32_t instanceStride, const std::vector<VertexAttr>& instanceAttrs) {
  auto m = std::make_shared<VkMesh>();
  m->vertexStride = vertexStride;
  m->instanceStride = instanceStride;
  m->vertexAttrs = vertexAttrs;
  m->instanceAttrs = instanceAttrs;
  std::string key = std::to_string(vertexStride) + "/" + std::to_string(instanceStride) + "/";
  vkAppendAttrs(key, vertexAttrs);
  key += "/";
  vkAppendAttrs(key, instanceAttrs);
  auto& ids = vkVertexLayoutIds();
  auto [it, added] = ids.try_emplace(key, static_cast<int32_t>(ids.size()));
  m->layoutId = it->second;
  return m;
}

void writeMeshBuffer(VkBufferRec& buffer, const void* data, int64_t length) {
  retireSubmissions();
  VulkanContext& c = vkCtx();
  if (!buffer.buffer || buffer.size < length || buffer.lastUse > c.completedSerial) {
    releaseBuffer(buffer);
    buffer = stagingBuffer(std::max<int64_t>(4, length));
  }
  if (data && length > 0) std::memcpy(buffer.memory.mapped, data, static_cast<size_t>(length));
}

}  // namespace mirsel
