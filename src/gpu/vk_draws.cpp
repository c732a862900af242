// Draws on Vulkan: every draw first checks it can show anything, opens the target's pass, binds
// pipeline, viewport, scissor, descriptor sets and vertex buffers (skipping what is already
// bound), and only then records the draw. Fans become indexed triangle lists.
#include <algorithm>
#include <cstring>

#include "gpu/vk_drawing.h"

namespace mirsel {

using namespace vkapi;

namespace {

// Each public draw turns away empty work, then calls prepareDraw, whose true result means that
// frameCmd is inside a pass with everything but an index buffer bound. The index buffer, if one is
// needed, is bound after that, and the draw is recorded last. Buffers that take part are stamped
// with nextSerial, which makes writeMeshBuffer replace them instead of overwriting them until that
// batch completes. Vertex data sits at binding 0, instance data at 1 and the buffer for missing
// inputs at 2.
constexpr uint32_t kIndexUint32 = 1;

// The offset is aligned to 4 because Vulkan wants an index buffer's offset to be a multiple of the
// index size.
void vkBindFanIndices(int32_t first, int32_t count) {
  std::vector<uint32_t> indices = fanIndices(first, count);
  const int64_t bytes = static_cast<int64_t>(indices.size()) * 4;
  StreamSpace space = streamSpace(bytes, 4);
  std::memcpy(space.address, indices.data(), static_cast<size_t>(bytes));
  VulkanContext& c = vkCtx();
  c.vk.vkCmdBindIndexBuffer(c.frameCmd, space.buffer, static_cast<VkDeviceSize>(space.offset), kIndexUint32);
}

}  // namespace

// With first 10 and count 5 this gives 12,10,11, 13,10,12, 14,10,13. The newest corner leads,
// since Vulkan by default takes flat-shaded values from a triangle's first vertex; the rotation
// keeps the winding. Fewer than three vertices give an empty list.
std::vector<uint32_t> fanIndices(int32_t first, int32_t count) {
  std::vector<uint32_t> out;
  for (int32_t i = 0; i + 2 < count; ++i) {
    out.push_back(static_cast<uint32_t>(first + i + 2));
    out.push_back(static_cast<uint32_t>(first));
    out.push_back(static_cast<uint32_t>(first + i + 1));
  }
  return out;
}

// False means that nothing may be recorded, though the pass may already be open by then. The cheap
// checks come before beginPass, so a draw they refuse opens no pass.
bool prepareDraw(VkMesh& mesh, PrimitiveKind primitive, int32_t firstInstance) {
  VkShader* program = currentVkShader().get();
  const VkDrawState& d = vkDrawState();
  VkTarget* target = currentVkTarget();
  // A destroyed program has no modules left to build a pipeline from: its draws show nothing.
  if (!program || !program->vertexModule || d.viewport[2] < 1 || d.viewport[3] < 1 || !target) return false;
  if ((!mesh.vertexAttrs.empty() && !mesh.vertexBuffer.buffer) || (!mesh.instanceAttrs.empty() && !mesh.instanceBuffer.buffer))
    return false;
  const int32_t W = target->width, H = target->height;
  VkRect2D scissor{{0, 0}, {static_cast<uint32_t>(std::max(W, 0)), static_cast<uint32_t>(std::max(H, 0))}};
  if (d.scissorOn) {
    const auto& r = d.scissorRect;
    // Both corners are clamped, not the width: on a target 100 wide, x -10 with width 30 becomes 0
    // to 20. Vulkan accepts no negative scissor offset.
    const int32_t x0 = std::clamp(r[0], 0, W), y0 = std::clamp(r[1], 0, H);
    const int32_t x1 = std::clamp(r[0] + r[2], 0, W), y1 = std::clamp(r[1] + r[3], 0, H);
    if (x0 >= x1 || y0 >= y1) return false;
    scissor = {{x0, y0}, {static_cast<uint32_t>(x1 - x0), static_cast<uint32_t>(y1 - y0)}};
  }
  // The results are dropped. The calls stand before beginPass because Vulkan allows no image
  // copies inside a render pass.
  for (const VkSamplerKind& k : program->samplerKinds) defaultTexture(k.isArray, k.kind);
  if (!beginPass()) return false;
  VulkanContext& c = vkCtx();
  VkBoundState& b = vkBound();
  // A changed pass number clears the record, so no binding is skipped on the strength of an
  // earlier pass.
  if (b.pass != c.renderPassesBegun) b = VkBoundState{c.renderPassesBegun};
  VkHandle pipeline = pipelineFor(*program, mesh, *target, primitive);
  if (!pipeline) return false;
  VkCommandBuffer cmd = c.frameCmd;
  if (b.pipeline != pipeline) {
    c.vk.vkCmdBindPipeline(cmd, 0, pipeline);
    b.pipeline = pipeline;
  }
  const VkViewport viewport{static_cast<float>(d.viewport[0]), static_cast<float>(d.viewport[1]),
                            static_cast<float>(d.viewport[2]), static_cast<float>(d.viewport[3]), 0.0f, 1.0f};
  c.vk.vkCmdSetViewport(cmd, 0, 1, &viewport);
  c.vk.vkCmdSetScissor(cmd, 0, 1, &scissor);
  bindUniformSet(*program);
  if (!bindTextureSet(*program)) return false;
  // Written only once both sets are bound; a failed texture set returns before it.
  b.layout = program->layout;
  if (!mesh.vertexAttrs.empty()) {
    const VkDeviceSize offset = 0;
    c.vk.vkCmdBindVertexBuffers(cmd, 0, 1, &mesh.vertexBuffer.buffer, &offset);
    mesh.vertexBuffer.lastUse = c.nextSerial;
  }
  if (!mesh.instanceAttrs.empty()) {
    // Instances are skipped by moving the buffer's start: firstInstance 3 with stride 16 binds at
    // byte 48. The draw commands therefore pass 0 as their first instance. The product is taken in
    // 64 bits so that it cannot overflow.
    const VkDeviceSize offset = static_cast<VkDeviceSize>(int64_t{firstInstance} * mesh.instanceStride);
    c.vk.vkCmdBindVertexBuffers(cmd, 1, 1, &mesh.instanceBuffer.buffer, &offset);
    mesh.instanceBuffer.lastUse = c.nextSerial;
  }
  if (missingInputBuffer().buffer) {
    const VkDeviceSize offset = 0;
    c.vk.vkCmdBindVertexBuffers(cmd, 2, 1, &missingInputBuffer().buffer, &offset);
  }
  return true;
}

void vkDraw(VkMesh& mesh, PrimitiveKind kind, int32_t first, int32_t count, int32_t instances, int32_t firstInstance) {
  if (count <= 0 || instances <= 0 || (kind == PrimitiveKind::triangleFan && count < 3)) return;
  if (!prepareDraw(mesh, kind, firstInstance)) return;
  VulkanContext& c = vkCtx();
  if (kind == PrimitiveKind::triangleFan) {
    vkBindFanIndices(first, count);
    // The indices already include first, so first index and vertex offset are 0. A count of 5
    // draws 9 indices.
    c.vk.vkCmdDrawIndexed(c.frameCmd, static_cast<uint32_t>((count - 2) * 3), static_cast<uint32_t>(instances), 0, 0, 0);
    return;
  }
  c.vk.vkCmdDraw(c.frameCmd, static_cast<uint32_t>(count), static_cast<uint32_t>(instances), static_cast<uint32_t>(first), 0);
}

void vkDrawIndexed(VkMesh& mesh, PrimitiveKind kind, int32_t firstIndex, int32_t count) {
  if (count <= 0 || !mesh.indexBuffer.buffer) return;
  if (!prepareDraw(mesh, kind, 0)) return;
  VulkanContext& c = vkCtx();
  // Stamped after prepareDraw, so a refused draw does not mark the index buffer as in use.
  mesh.indexBuffer.lastUse = c.nextSerial;
  c.vk.vkCmdBindIndexBuffer(c.frameCmd, mesh.indexBuffer.buffer, 0, kIndexUint32);
  c.vk.vkCmdDrawIndexed(c.frameCmd, static_cast<uint32_t>(count), 1, static_cast<uint32_t>(firstIndex), 0, 0);
}

// Draws the whole of a separate index buffer, not the mesh's own, once per instance.
void vkDrawIndexedInstanced(VkMesh& mesh, PrimitiveKind kind, VkGpuBuffer* indices, int32_t instances,
                            int32_t firstInstance) {
  if (!indices || !indices->buffer.buffer || indices->count <= 0 || instances <= 0) return;
  if (!prepareDraw(mesh, kind, firstInstance)) return;
  VulkanContext& c = vkCtx();
  indices->buffer.lastUse = c.nextSerial;
  c.vk.vkCmdBindIndexBuffer(c.frameCmd, indices->buffer.buffer, 0, kIndexUint32);
  c.vk.vkCmdDrawIndexed(c.frameCmd, static_cast<uint32_t>(indices->count), static_cast<uint32_t>(instances), 0, 0, 0);
}

}  // namespace mirsel
