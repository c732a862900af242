// Command batches on lavapipe, with entry points wrapped to hold fences, count destructions and
// fail a submission: the throttle at 24 batches in flight, deferred destruction after the fence,
// the staging pool's cap, empty submissions, GPU timers and a failed submission that blocks no wait.
#include <algorithm>
#include <vector>

#include "base/errors.h"
#include "gpu/gpu.h"
#include "gpu/gpu_backend.h"
#include "gpu/vk_backend.h"
#include "vk_testing.h"

namespace mirsel {
namespace {

using namespace vkapi;

std::vector<VkHandle> gVkWaitedFences;
int gVkBuffersDestroyed = 0;
int gVkSubmits = 0;
PFN_vkDestroyHandle gVkRealDestroyBuffer = nullptr;
PFN_vkQueueSubmit gVkRealSubmit = nullptr;

// Every fence stays unsignalled as far as the backend can tell; waits return at once.
void vkHoldFences(VkTable& t) {
  t.vkGetFenceStatus = [](VkDevice, VkHandle) -> VkResult { return VK_NOT_READY; };
  t.vkWaitForFences = [](VkDevice, uint32_t, const VkHandle* fences, VkBool32, uint64_t) -> VkResult {
    gVkWaitedFences.push_back(fences[0]);
    return VK_SUCCESS;
  };
}

void vkCountBufferDestroys(VkTable& t) {
  gVkBuffersDestroyed = 0;
  gVkRealDestroyBuffer = t.vkDestroyBuffer;
  t.vkDestroyBuffer = [](VkDevice d, VkHandle h, VkAlloc a) {
    ++gVkBuffersDestroyed;
    gVkRealDestroyBuffer(d, h, a);
  };
}

void vkCountSubmits(VkTable& t) {
  gVkSubmits = 0;
  gVkRealSubmit = t.vkQueueSubmit;
  t.vkQueueSubmit = [](VkQueue q, uint32_t n, const VkSubmitInfo* s, VkHandle f) {
    ++gVkSubmits;
    return gVkRealSubmit(q, n, s, f);
  };
}

class VkBatchLive : public vktest::VkLiveTest {};

TEST_F(VkBatchLive, TwentyFifthBatchWaitsForTheOldest) {
  VulkanContext& c = vkCtx();
  VkCommandBuffer extra = nullptr;
  {
    vktest::VkTableGuard guard;
    vkHoldFences(c.vk);
    gVkWaitedFences.clear();
    for (int i = 0; i < 24; ++i) {
      uploadCommands();
      submitBatch(false, 0, 0);
    }
    ASSERT_EQ(c.submissions.size(), 24u);
    EXPECT_TRUE(gVkWaitedFences.empty());
    VkHandle oldest = c.submissions.front().fence;
    extra = beginCommands();
    ASSERT_EQ(gVkWaitedFences.size(), 1u);
    EXPECT_EQ(gVkWaitedFences[0], oldest);
    EXPECT_EQ(c.submissions.size(), 24u);  // held: nothing retired
  }
  c.vk.vkEndCommandBuffer(extra);
  c.freeCommandBuffers.push_back(extra);
  submitBatch(true, 0, 0);
  EXPECT_TRUE(c.submissions.empty());
  EXPECT_EQ(c.completedSerial, c.nextSerial - 1);
}

TEST_F(VkBatchLive, ReleasedBufferDiesAfterItsBatch) {
  VulkanContext& c = vkCtx();
  vktest::VkTableGuard guard;
  vkCountBufferDestroys(c.vk);
  VkBufferRec big = newVkBuffer(5 << 20, MemoryKind::mkUpload);  // past the pool's size: destroyed, not pooled
  uploadCommands();
  big.lastUse = c.nextSerial;
  releaseBuffer(big);
  PFN_vkGetFenceStatus realStatus = c.vk.vkGetFenceStatus;
  c.vk.vkGetFenceStatus = [](VkDevice, VkHandle) -> VkResult { return VK_NOT_READY; };
  submitBatch(false, 0, 0);
  retireSubmissions();
  EXPECT_EQ(gVkBuffersDestroyed, 0);
  EXPECT_EQ(c.pendingDestroys.size(), 1u);
  c.vk.vkGetFenceStatus = realStatus;
  submitBatch(true, 0, 0);
  EXPECT_EQ(gVkBuffersDestroyed, 1);
  EXPECT_TRUE(c.pendingDestroys.empty());
}

TEST_F(VkBatchLive, StagingPoolStopsAt96MiB) {
  VulkanContext& c = vkCtx();
  releaseIdleMemory();
  vktest::VkTableGuard guard;
  vkCountBufferDestroys(c.vk);
  std::vector<VkBufferRec> staging;
  for (int i = 0; i < 25; ++i) staging.push_back(stagingBuffer(3 << 20));  // rounded to 4 MiB
  for (VkBufferRec& b : staging) EXPECT_EQ(b.size, 4 << 20);
  uploadCommands();
  for (VkBufferRec& b : staging) {
    b.lastUse = c.nextSerial;
    releaseBuffer(b);
  }
  EXPECT_EQ(c.pendingBufferReleases.size(), 25u);
  submitBatch(true, 0, 0);
  EXPECT_EQ(c.pooledBufferBytes, kStagingPoolCap);
  EXPECT_EQ(c.bufferPool[4 << 20].size(), 24u);
  EXPECT_EQ(gVkBuffersDestroyed, 1);
  // A pooled buffer serves the next request of its size.
  VkBufferRec again = stagingBuffer(4 << 20);
  EXPECT_EQ(c.pooledBufferBytes, kStagingPoolCap - (4 << 20));
  releaseBuffer(again);
  releaseIdleMemory();
  EXPECT_EQ(c.pooledBufferBytes, 0);
}

TEST_F(VkBatchLive, EmptyBatchSubmitsNothing) {
  VulkanContext& c = vkCtx();
  submitBatch(true, 0, 0);
  vktest::VkTableGuard guard;
  vkCountSubmits(c.vk);
  int32_t serial = c.nextSerial;
  submitBatch(false, 0, 0);
  submitBatch(true, 0, 0);
  EXPECT_EQ(gVkSubmits, 0);
  EXPECT_EQ(c.nextSerial, serial);
  waitForSerial(serial - 1);  // already finished: returns at once
  uploadCommands();
  waitForSerial(serial);  // the open batch: sent and waited for
  EXPECT_EQ(gVkSubmits, 1);
  EXPECT_EQ(c.completedSerial, serial);
}

TEST_F(VkBatchLive, TimerMeasuresItsBatches) {
  GpuTimer timer = newVkTimer();
  auto* t = static_cast<VkTimer*>(timer.get());
  ASSERT_TRUE(t->enabled);
  auto texture = newVkTexture(64, 64, TextureFormat::rgba8, nullptr, false, true);
  std::vector<uint8_t> pixels(64 * 64 * 4, 9);
  beginVkTimer(t, 1);
  uploadTextureRegion(*texture, 0, 0, 0, 64, 64, pixels.data(), 0);
  frameCommands();
  endVkTimer(t);
  beginVkTimer(t, 2);
  endVkTimer(t);
  submitBatch(true, 0, 0);
  EXPECT_FALSE(vkTimerBusy(t));
  beginVkTimer(t, 3);  // collects the first measurement
  EXPECT_EQ(t->lastTag, 1);
  EXPECT_GE(t->lastMs, 0.001);
  endVkTimer(t);
  beginVkTimer(t, 4);  // an empty range: no batch, still 0.001
  submitBatch(true, 0, 0);
  EXPECT_EQ(t->lastTag, 2);
  EXPECT_DOUBLE_EQ(t->lastMs, 0.001);
  endVkTimer(t);
  destroyVkTexture(*texture);
}

TEST_F(VkBatchLive, FailedSubmitBlocksNoWait) {
  VulkanContext& c = vkCtx();
  submitBatch(true, 0, 0);
  int32_t serial = c.nextSerial;
  size_t fences = c.freeFences.size();
  size_t commandBuffers = c.freeCommandBuffers.size();
  std::string err;
  {
    vktest::VkTableGuard guard;
    c.vk.vkQueueSubmit = [](VkQueue, uint32_t, const VkSubmitInfo*, VkHandle) -> VkResult { return VK_ERROR_OUT_OF_DEVICE_MEMORY; };
    uploadCommands();
    frameCommands();
    err = vktest::vkCaptureStderr([] { submitBatch(false, 0, 0); });
  }
  EXPECT_EQ(err, "Vulkan: the commands could not be sent (-2)\n");
  EXPECT_TRUE(c.validationError);
  c.validationError = false;
  ASSERT_FALSE(c.failedSerials.empty());
  EXPECT_EQ(c.failedSerials.back(), serial);
  EXPECT_TRUE(c.submissions.empty());
  EXPECT_EQ(c.nextSerial, serial + 1);
  EXPECT_EQ(c.completedSerial, serial);
  // Both command buffers and the fence are ready for the next batch (the fence perhaps new).
  EXPECT_EQ(c.freeCommandBuffers.size(), std::max<size_t>(commandBuffers, 2));
  EXPECT_GE(c.freeFences.size(), std::max<size_t>(fences, 1));
  waitForSerial(serial);  // returns: the batch counts as finished
  uploadCommands();
  submitBatch(true, 0, 0);  // the recycled objects work
  EXPECT_EQ(c.completedSerial, serial + 1);
}

}  // namespace
}  // namespace mirsel

namespace mirsel {
namespace {

// Through the front end, with the Vulkan backend in its slot.
class VkFrontEndLive : public vktest::VkLiveTest {
 protected:
  void SetUp() override {
    VkLiveTest::SetUp();
    previous_ = setGpuBackendSlot(GpuBackendKind::vulkan, &vulkanBackendOps());
    savedBackend_ = gpuBackend;
    gpuBackend = GpuBackendKind::vulkan;
  }
  void TearDown() override {
    gpuBackend = savedBackend_;
    setGpuBackendSlot(GpuBackendKind::vulkan, previous_);
    VkLiveTest::TearDown();
  }
  GpuBackendOps* previous_ = nullptr;
  GpuBackendKind savedBackend_ = GpuBackendKind::openGL;
};

TEST_F(VkFrontEndLive, BuiltOperationsRun) {
  const uint8_t texel[4] = {1, 2, 3, 4};
  GpuTexture texture = gpuNewTexture(1, 1, TextureFormat::rgba8, texel, true, false);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->backend, GpuBackendKind::vulkan);
  auto* vk = static_cast<VkTexture*>(texture.get());
  EXPECT_TRUE(vk->linear);
  EXPECT_TRUE(vk->repeat);
  EXPECT_EQ(vktest::vkReadTexture(*vk, 0), std::string("\1\2\3\4", 4));
  EXPECT_EQ(gpuInfo().vendor, "Mesa");
  EXPECT_FALSE(gpuHadError());
  EXPECT_NE(gpuMemoryReport().find(" MB held"), std::string::npos);
  GpuTimer timer = gpuNewTimer();
  gpuBeginTimer(timer, 1);
  gpuEndTimer(timer);
  gpuFinish();
  EXPECT_FALSE(gpuTimerBusy(timer));
  gpuDestroyTimer(timer);
  EXPECT_FALSE(timer->enabled);
  // A nil texture has no mipmaps to make.
  EXPECT_NO_THROW(gpuGenerateMipmaps(nullptr));
  destroyVkTexture(*vk);
}

}  // namespace
}  // namespace mirsel
