// Command batches: recording into the open batch's two command buffers, submitting them with a
// fence and a serial, retiring finished batches (recycling, GPU times, staging returns, deferred
// destruction), blocking waits, and the GPU timers that measure whole batches.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "base/errors.h"
#include "gpu/vk_internal.h"

namespace mirsel {

using namespace vkapi;

namespace {

// Each batch owns two neighbouring timestamp queries, start then end, picked by its serial modulo
// 256: serial 300 gives slot 44 and so queries 88 and 89. Serials 256 apart share a pair.
uint32_t vkFirstQuery(int32_t serial) { return static_cast<uint32_t>(serial % 256) * 2; }

void vkDestroyPooled(VkBufferRec& rec) {
  VulkanContext& c = vkCtx();
  c.vk.vkDestroyBuffer(c.device, rec.buffer, nullptr);
  freeAllocation(rec.memory);
  rec = VkBufferRec{};
}

// A batch that never reached the GPU gives its objects back at once.
void vkRecycleBatch(VkHandle fence, VkCommandBuffer upload, VkCommandBuffer frame, const std::vector<VkHandle>& pools) {
  VulkanContext& c = vkCtx();
  c.freeFences.push_back(fence);
  if (upload) c.freeCommandBuffers.push_back(upload);
  if (frame) c.freeCommandBuffers.push_back(frame);
  for (VkHandle pool : pools) {
    c.vk.vkResetDescriptorPool(c.device, pool, 0);
    c.freeDescriptorPools.push_back(pool);
  }
}

// The result flag asks for 64-bit values without waiting, so queries that are not ready give
// another result than success and the slot keeps its older entry. The serial is stored beside the
// time, which lets a reader tell such a stale entry from its own.
void vkRecordBatchTime(const Submission& s) {
  VulkanContext& c = vkCtx();
  uint64_t stamps[2] = {0, 0};
  VkResult r = c.vk.vkGetQueryPoolResults(c.device, c.timestampQueries, vkFirstQuery(s.serial), 2, sizeof stamps, stamps,
                                          sizeof(uint64_t), 1 /* 64-bit */);
  if (r != VK_SUCCESS) return;
  // The period is in nanoseconds per tick: 2,000,000 ticks at a period of 1 make 2 ms.
  double ms = static_cast<double>(stamps[1] - stamps[0]) * static_cast<double>(c.properties.limits.timestampPeriod) / 1e6;
  // The stamps are unsigned, so an end before its start wraps to a huge difference. That batch
  // counts as 0 ms.
  if (stamps[1] < stamps[0] || !(ms > 0)) ms = 0;
  c.batchTimes[static_cast<size_t>(s.serial % 256)] = {s.serial, ms};
}

// Sorts released buffers by whether the GPU has finished their last batch. Finished ones go into
// the pool under their exact size until the pool would pass its cap; beyond that they are
// destroyed.
void vkReturnStaging() {
  VulkanContext& c = vkCtx();
  auto due = [&c](const VkBufferRec& rec) { return rec.lastUse <= c.completedSerial; };
  if (std::none_of(c.pendingBufferReleases.begin(), c.pendingBufferReleases.end(), due)) return;
  std::vector<VkBufferRec> waiting;
  for (VkBufferRec& rec : c.pendingBufferReleases) {
    if (rec.lastUse > c.completedSerial) {
      waiting.push_back(rec);
    } else if (c.pooledBufferBytes + rec.size > kStagingPoolCap) {
      vkDestroyPooled(rec);
    } else {
      c.pooledBufferBytes += rec.size;
      c.bufferPool[rec.size].push_back(rec);
    }
  }
  c.pendingBufferReleases = std::move(waiting);
}

void vkDestroyDue() {
  VulkanContext& c = vkCtx();
  // Most retirements find nothing due among many live resources: no copying then.
  auto isDue = [&c](const DeferredDestroy& d) { return d.serial <= c.completedSerial; };
  if (std::none_of(c.pendingDestroys.begin(), c.pendingDestroys.end(), isDue)) return;
  std::vector<DeferredDestroy> later;
  std::vector<DeferredDestroy> due;
  for (DeferredDestroy& d : c.pendingDestroys) (d.serial <= c.completedSerial ? due : later).push_back(d);
  c.pendingDestroys = std::move(later);
  for (const DeferredDestroy& d : due) destroyDeferred(d);
}

}  // namespace

VkCommandBuffer beginCommands() {
  dev();
  VulkanContext& c = vkCtx();
  // Caps the batches in flight. With a limit of 3 and three submissions this waits for index 0,
  // the oldest, and retiring it puts its command buffers on the free list read just below.
  if (c.submissions.size() >= static_cast<size_t>(kMaxInFlight)) {
    waitFence(c.submissions[c.submissions.size() - kMaxInFlight].fence);
    retireSubmissions();
  }
  VkCommandBuffer cmd = nullptr;
  if (!c.freeCommandBuffers.empty()) {
    cmd = c.freeCommandBuffers.back();
    c.freeCommandBuffers.pop_back();
  } else {
    VkCommandBufferAllocateInfo info;
    info.commandPool = c.commandPool;
    info.commandBufferCount = 1;
    vkCheck(c.vk.vkAllocateCommandBuffers(c.device, &info, &cmd), "make a buffer of commands");
  }
  VkCommandBufferBeginInfo begin;
  begin.flags = 1;  // one-time submit
  VkResult r = c.vk.vkBeginCommandBuffer(cmd, &begin);
  if (r != VK_SUCCESS) {
    // Back on the free list before the error is reported, so the command buffer is not lost.
    c.freeCommandBuffers.push_back(cmd);
    vkCheck(r, "begin its commands");
  }
  return cmd;
}

VkCommandBuffer uploadCommands() {
  VulkanContext& c = vkCtx();
  if (!c.uploadCmd) {
    c.uploadCmd = beginCommands();
    // Queries must be reset before they are written again. The upload buffer runs first in the
    // batch, so the reset comes before both stamps, which go into the frame buffer.
    if (c.timestampsOk) c.vk.vkCmdResetQueryPool(c.uploadCmd, c.timestampQueries, vkFirstQuery(c.nextSerial), 2);
  }
  return c.uploadCmd;
}

VkCommandBuffer frameCommands() {
  VulkanContext& c = vkCtx();
  if (!c.frameCmd) {
    // Opens the upload buffer even when nothing is uploaded, because the query reset is recorded
    // there.
    uploadCommands();
    c.frameCmd = beginCommands();
    if (c.timestampsOk)
      c.vk.vkCmdWriteTimestamp(c.frameCmd, kStageTopOfPipe, c.timestampQueries, vkFirstQuery(c.nextSerial));
  }
  return c.frameCmd;
}

// Chooses where a write to the texture belongs. Upload commands run before all frame commands, so
// a texture already used in the open batch must be written in the frame buffer, or earlier draws
// would see the new contents. The open pass is ended first, since transfers are not allowed inside
// one.
VkCommandBuffer commandsForTexture(VkTexture& texture) {
  VulkanContext& c = vkCtx();
  if (texture.lastUse >= c.nextSerial) {
    if (c.passOpen) {
      c.vk.vkCmdEndRenderPass(c.frameCmd);
      c.passOpen = false;
    }
    texture.lastUse = c.nextSerial;
    return frameCommands();
  }
  return uploadCommands();
}

// Blocks without a time limit and adds to the wait statistics. It retires nothing itself: callers
// follow it with retireSubmissions() to advance completedSerial and get the batch's objects back.
void waitFence(VkHandle fence) {
  VulkanContext& c = vkCtx();
  auto start = std::chrono::steady_clock::now();
  VkResult r = c.vk.vkWaitForFences(c.device, 1, &fence, 1, ~uint64_t{0});
  if (r == VK_ERROR_DEVICE_LOST) gpuLost("Vulkan: the GPU was lost while Mirsel waited for it");
  ++c.fenceWaits;
  c.fenceWaitMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Walks the submissions from the oldest and stops at the first unfinished one, so completedSerial
// means that this serial and all before it are done. A batch whose fence reports another error is
// noted as failed but still retired.
void retireSubmissions() {
  VulkanContext& c = vkCtx();
  size_t done = 0;
  for (; done < c.submissions.size(); ++done) {
    const Submission& s = c.submissions[done];
    VkResult r = c.vk.vkGetFenceStatus(c.device, s.fence);
    if (r == VK_ERROR_DEVICE_LOST) gpuLost("Vulkan: the GPU was lost while it ran Mirsel's commands");
    if (r == VK_NOT_READY) break;
    if (r != VK_SUCCESS) {
      c.validationError = true;
      c.failedSerials.push_back(s.serial);
      std::fprintf(stderr, "Vulkan: the GPU did not run its commands (%d)\n", r);
    } else if (c.timestampsOk) {
      vkRecordBatchTime(s);
    }
    // A fence must be unsignalled when it is next handed to a submit, so it is reset before it
    // joins the free list.
    c.vk.vkResetFences(c.device, 1, &s.fence);
    vkRecycleBatch(s.fence, s.uploadCmd, s.frameCmd, s.descriptorPools);
  }
  c.submissions.erase(c.submissions.begin(), c.submissions.begin() + static_cast<std::ptrdiff_t>(done));
  // With serial 7 at the front this gives 6; with nothing in flight and nextSerial 10 it gives 9.
  // It must be set before the two calls below, which compare against it.
  c.completedSerial = (c.submissions.empty() ? c.nextSerial : c.submissions.front().serial) - 1;
  vkReturnStaging();
  vkDestroyDue();
}

void releaseIdleMemory() {
  VulkanContext& c = vkCtx();
  if (!c.device) return;
  // All batches go to one queue in order, so the newest fence covers the older ones too.
  if (!c.submissions.empty()) waitFence(c.submissions.back().fence);
  retireSubmissions();
  // Objects released since the last submit carry nextSerial, which is above completedSerial, so
  // retiring leaves them. With no batch open or in flight nothing can still use them, and the
  // whole list can go.
  if (c.submissions.empty() && !c.uploadCmd && !c.frameCmd) {
    std::vector<DeferredDestroy> all = std::move(c.pendingDestroys);
    c.pendingDestroys.clear();
    for (const DeferredDestroy& d : all) destroyDeferred(d);
  }
  for (auto& [size, list] : c.bufferPool)
    for (VkBufferRec& rec : list) vkDestroyPooled(rec);
  c.bufferPool.clear();
  c.pooledBufferBytes = 0;
  for (MemoryBlock& b : c.memoryBlocks) {
    if (!b.memory || b.dedicated) continue;
    // One free range covering the whole block means nothing is allocated in it. The entry is
    // emptied instead of erased, so the other blocks keep their positions in the list.
    if (b.freeRanges.size() == 1 && b.freeRanges[0].offset == 0 && b.freeRanges[0].size == b.size) {
      c.vk.vkFreeMemory(c.device, b.memory, nullptr);
      b = MemoryBlock{};
    }
  }
}

// Tags the object with the open batch's serial, whether or not that batch uses it, so it outlives
// all commands recorded so far. retireSubmissions() destroys it once that serial completes.
void deferDestroy(DeferredKind kind, VkHandle handle, const Allocation& memory) {
  if (!handle && !memory.memory) return;
  VulkanContext& c = vkCtx();
  c.pendingDestroys.push_back({c.nextSerial, kind, handle, memory});
}

void destroyDeferred(const DeferredDestroy& d) {
  VulkanContext& c = vkCtx();
  if (d.handle) {
    switch (d.kind) {
      case deferredBuffer: c.vk.vkDestroyBuffer(c.device, d.handle, nullptr); break;
      case deferredImage: c.vk.vkDestroyImage(c.device, d.handle, nullptr); break;
      case deferredImageView: c.vk.vkDestroyImageView(c.device, d.handle, nullptr); break;
      case deferredFramebuffer: c.vk.vkDestroyFramebuffer(c.device, d.handle, nullptr); break;
      case deferredPipeline: c.vk.vkDestroyPipeline(c.device, d.handle, nullptr); break;
      case deferredShaderModule: c.vk.vkDestroyShaderModule(c.device, d.handle, nullptr); break;
    }
  }
  freeAllocation(d.memory);
}

// Closes the open batch, sends it and starts the next serial. If nothing was recorded, no serial
// is used up and the semaphores stay untouched, but wait still blocks on the newest earlier batch.
void submitBatch(bool wait, VkHandle waitSemaphore, VkHandle signalSemaphore) {
  VulkanContext& c = vkCtx();
  if (c.passOpen) {
    c.vk.vkCmdEndRenderPass(c.frameCmd);
    c.passOpen = false;
  }
  if (c.uploadCmd || c.frameCmd) {
    // frameCommands() opens a frame buffer if the batch holds only uploads, so the start stamp
    // exists as well as this end stamp.
    if (c.timestampsOk)
      c.vk.vkCmdWriteTimestamp(frameCommands(), kStageBottomOfPipe, c.timestampQueries, vkFirstQuery(c.nextSerial) + 1);
    for (VkCommandBuffer cmd : {c.uploadCmd, c.frameCmd}) {
      if (cmd && c.vk.vkEndCommandBuffer(cmd) == VK_ERROR_DEVICE_LOST)
        gpuLost("Vulkan: the GPU was lost while Mirsel wrote its commands");
    }
    VkHandle fence = 0;
    if (!c.freeFences.empty()) {
      fence = c.freeFences.back();
      c.freeFences.pop_back();
    } else {
      VkFenceCreateInfo info;
      vkCheck(c.vk.vkCreateFence(c.device, &info, nullptr, &fence), "make a fence");
    }
    VkCommandBuffer cmds[2];
    uint32_t count = 0;
    for (VkCommandBuffer cmd : {c.uploadCmd, c.frameCmd})
      if (cmd) cmds[count++] = cmd;
    // The semaphore holds back only the transfer stage; other stages need not wait for it.
    VkFlags waitStage = kStageTransfer;
    VkSubmitInfo info;
    if (waitSemaphore) {
      info.waitSemaphoreCount = 1;
      info.pWaitSemaphores = &waitSemaphore;
      info.pWaitDstStageMask = &waitStage;
    }
    info.commandBufferCount = count;
    info.pCommandBuffers = cmds;
    if (signalSemaphore) {
      info.signalSemaphoreCount = 1;
      info.pSignalSemaphores = &signalSemaphore;
    }
    VkResult r = c.vk.vkQueueSubmit(c.queue, 1, &info, fence);
    if (r == VK_ERROR_DEVICE_LOST) gpuLost("Vulkan: the GPU was lost, it no longer takes Mirsel's commands");
    if (r != VK_SUCCESS) {
      // The batch never runs and its fence never signals: it counts as failed and finished, so
      // that no wait for its serial blocks and its objects are used again.
      c.validationError = true;
      std::fprintf(stderr, "Vulkan: the commands could not be sent (%d)\n", r);
      c.failedSerials.push_back(c.nextSerial);
      vkRecycleBatch(fence, c.uploadCmd, c.frameCmd, c.batchDescriptorPools);
    } else {
      c.submissions.push_back({fence, c.uploadCmd, c.frameCmd, c.nextSerial, c.batchDescriptorPools});
    }
    // Runs for failed submits too. Since the serial moves on, a failed batch 12 with nothing else
    // in flight leaves completedSerial at 12, and a wait for it returns.
    c.uploadCmd = c.frameCmd = nullptr;
    c.batchDescriptorPools.clear();
    c.poolSetUnits = 0;
    c.nextSerial += 1;
    c.passesInBatch = 0;
  }
  if (wait && !c.submissions.empty()) waitFence(c.submissions.back().fence);
  retireSubmissions();
}

// A serial not yet submitted forces the open batch out first.
void waitForSerial(int32_t s) {
  VulkanContext& c = vkCtx();
  if (s >= c.nextSerial) {
    submitBatch(true, 0, 0);
    return;
  }
  if (s <= c.completedSerial) return;
  // A failed submit leaves a gap in the serials, so the newest batch at or before s is taken. With
  // 5 and 7 in flight and 6 failed, a wait for 6 waits for 5, and retiring then sets
  // completedSerial to 6.
  const Submission* newest = nullptr;
  for (const Submission& sub : c.submissions)
    if (sub.serial <= s) newest = &sub;
  if (newest) waitFence(newest->fence);
  retireSubmissions();
}

GpuTimer newVkTimer() {
  dev();
  auto timer = std::make_shared<VkTimer>();
  timer->enabled = vkCtx().timestampsOk;
  return timer;
}

// Two slots take turns, so one measurement can finish on the GPU while the next is recorded.
// Starting one first collects the result left in the slot; if that is not finished it is dropped
// and lastMs keeps its value.
void beginVkTimer(VkTimer* t, int32_t tag) {
  if (!t || !t->enabled) return;
  VulkanContext& c = vkCtx();
  retireSubmissions();
  auto& slot = t->slots[static_cast<size_t>(t->current)];
  if (t->pending[static_cast<size_t>(t->current)] && c.completedSerial >= slot.endSerial) {
    double sum = 0;
    // batchTimes holds 256 entries, so only the last 256 serials can be summed: a range from 100
    // to 600 starts at 345. The serial check skips entries that belong to another batch.
    for (int32_t i = std::max(slot.startSerial, slot.endSerial - 255); i <= slot.endSerial; ++i) {
      const VkBatchTime& bt = c.batchTimes[static_cast<size_t>(i % 256)];
      if (bt.serial == i) sum += bt.ms;
    }
    t->lastMs = std::max(sum, 0.001);
    t->lastTag = slot.tag;
  }
  // Sends earlier work off in its own batch, so the measured range starts on a batch boundary.
  submitBatch(false, 0, 0);
  // The end lies one before the start, an empty range, until endVkTimer() fills it in.
  slot = {c.nextSerial, c.nextSerial - 1, tag};
  t->pending[static_cast<size_t>(t->current)] = true;
}

void endVkTimer(VkTimer* t) {
  if (!t || !t->enabled || !t->pending[static_cast<size_t>(t->current)]) return;
  VulkanContext& c = vkCtx();
  submitBatch(false, 0, 0);
  // If the timer began at serial 10 and nextSerial is now 12, batches 10 and 11 are measured.
  t->slots[static_cast<size_t>(t->current)].endSerial = c.nextSerial - 1;
  t->current = 1 - t->current;
}

// After endVkTimer() the current slot is the older one, which the next beginVkTimer() will
// overwrite. Busy therefore means that starting now would lose a result the GPU has not finished.
bool vkTimerBusy(VkTimer* t) {
  if (!t || !t->enabled || !t->pending[static_cast<size_t>(t->current)]) return false;
  retireSubmissions();
  return vkCtx().completedSerial < t->slots[static_cast<size_t>(t->current)].endSerial;
}

}  // namespace mirsel
