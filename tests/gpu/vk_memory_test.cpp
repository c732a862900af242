// Device memory: first-fit carving with alignment, freed neighbours joining whatever the order,
// dedicated and shared blocks on the device, the report's text, and the budget's refusal of a
// texture that needs a new block.
#include <algorithm>
#include <array>
#include <regex>

#include "base/errors.h"
#include "support/testsupport.h"
#include "vk_testing.h"

namespace mirsel {
namespace {

using namespace vkapi;

// Builds a block list by hand, so the carving tests need no GPU. The handle 77 is only a mark to
// find again in an allocation, and the ranges need not cover all 1000 bytes.
std::vector<MemoryBlock> vkOneBlock(std::vector<MemoryRange> ranges) {
  std::vector<MemoryBlock> blocks(1);
  blocks[0].memory = 77;
  blocks[0].size = 1000;
  blocks[0].freeRanges = std::move(ranges);
  return blocks;
}

TEST(VkMemory, CarvesFirstFitWithAlignment) {
  std::vector<MemoryBlock> blocks = vkOneBlock({{100, 900}});
  Allocation a;
  // The free range runs from 100 to 1000. The first multiple of 256 in it is 256, so 100 to 256
  // stays free as a head of 156 bytes and 266 to 1000 as a tail of 734.
  ASSERT_TRUE(carveFromBlock(blocks, 0, 10, 256, a));
  EXPECT_EQ(a.offset, 256u);
  EXPECT_EQ(a.memory, 77u);
  ASSERT_EQ(blocks[0].freeRanges.size(), 2u);
  EXPECT_EQ(blocks[0].freeRanges[0].offset, 100u);
  EXPECT_EQ(blocks[0].freeRanges[0].size, 156u);
  EXPECT_EQ(blocks[0].freeRanges[1].offset, 266u);
  EXPECT_EQ(blocks[0].freeRanges[1].size, 734u);
  // The head left over is too small for the next; the tail takes it. An exact fit leaves nothing.
  ASSERT_TRUE(carveFromBlock(blocks, 0, 200, 1, a));
  // Taking 200 bytes at 266 leaves 466 to 1000, which is 534 bytes.
  EXPECT_EQ(a.offset, 266u);
  // 100 is already a multiple of 4, so the 156 bytes fill the head exactly and its range goes
  // away.
  ASSERT_TRUE(carveFromBlock(blocks, 0, 156, 4, a));
  EXPECT_EQ(a.offset, 100u);
  // One byte more than the 534 left is refused; the next call takes exactly 534, with an alignment
  // of 0 accepted.
  EXPECT_FALSE(carveFromBlock(blocks, 0, 535, 1, a));
  ASSERT_TRUE(carveFromBlock(blocks, 0, 534, 0, a));
  EXPECT_TRUE(blocks[0].freeRanges.empty());
  // A range whose aligned start lies past its end does not fit.
  blocks = vkOneBlock({{1, 10}});
  // The range ends at 11, but the first multiple of 512 after 1 is 512.
  EXPECT_FALSE(carveFromBlock(blocks, 0, 1, 512, a));
}

TEST(VkMemory, FreedNeighboursJoinInAnyOrder) {
  std::array<int, 3> order{0, 1, 2};
  // The array starts sorted, so next_permutation walks through all six orders. Each pass carves a
  // fresh block into 0-100, 100-300 and 300-600, with 600-1000 left free. In the order 0, 2, 1 the
  // last return has free neighbours on both sides and must join them into one range.
  do {
    std::vector<MemoryBlock> blocks = vkOneBlock({{0, 1000}});
    std::array<Allocation, 3> parts;
    ASSERT_TRUE(carveFromBlock(blocks, 0, 100, 1, parts[0]));
    ASSERT_TRUE(carveFromBlock(blocks, 0, 200, 1, parts[1]));
    ASSERT_TRUE(carveFromBlock(blocks, 0, 300, 1, parts[2]));
    for (int i : order) returnRange(blocks[0], parts[static_cast<size_t>(i)].offset, parts[static_cast<size_t>(i)].size);
    ASSERT_EQ(blocks[0].freeRanges.size(), 1u) << order[0] << order[1] << order[2];
    EXPECT_EQ(blocks[0].freeRanges[0].offset, 0u);
    EXPECT_EQ(blocks[0].freeRanges[0].size, 1000u);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(VkMemory, ReportText) {
  constexpr uint64_t MiB = 1048576;
  // A unit here is 1048576 bytes, rounded down, so one byte less than that reads as 0 MB. With the
  // last field false, the allowed and heap parts are left out.
  EXPECT_EQ(memoryReportText({300 * MiB, 7800 * MiB, 8192 * MiB, true}), "300 MB held of 7800 MB allowed, heap 8192 MB");
  EXPECT_EQ(memoryReportText({MiB - 1, 0, 0, false}), "0 MB held");
}

class VkMemoryLive : public vktest::VkLiveTest {};

TEST_F(VkMemoryLive, LargeResourcesGetTheirOwnBlock) {
  constexpr uint64_t MiB = 1048576;
  VulkanContext& c = vkCtx();
  Allocation big = allocate(20 * MiB, 256, ~0u, MemoryKind::mkDevice);
  Allocation small = allocate(10 * MiB, 256, ~0u, MemoryKind::mkDevice);
  Allocation small2 = allocate(10 * MiB, 256, ~0u, MemoryKind::mkDevice);
  // Blocks are looked up afresh: a new block may move the list.
  auto blockOf = [&c](const Allocation& a) -> MemoryBlock& { return c.memoryBlocks[static_cast<size_t>(a.block)]; };
  EXPECT_TRUE(blockOf(big).dedicated);
  EXPECT_EQ(blockOf(big).size, 20 * MiB);
  const MemoryBlock shared = blockOf(small);
  EXPECT_FALSE(shared.dedicated);
  EXPECT_EQ(shared.size, 64 * MiB);
  EXPECT_EQ(small2.block, small.block);
  // The second allocation follows the first at once: 10 MiB is already a multiple of 256, so no
  // gap is needed.
  EXPECT_EQ(small2.offset, 10 * MiB);
  EXPECT_EQ(shared.mapped, nullptr);
  // An upload allocation is mapped at its offset.
  Allocation upload = allocate(4096, 16, ~0u, MemoryKind::mkUpload);
  ASSERT_NE(upload.mapped, nullptr);
  EXPECT_EQ(upload.mapped, blockOf(upload).mapped + upload.offset);
  int32_t bigSlot = big.block;
  freeAllocation(big);
  // The list keeps the slot with a zero handle, so the block numbers held by other allocations
  // stay right.
  EXPECT_EQ(c.memoryBlocks[static_cast<size_t>(bigSlot)].memory, 0u);
  freeAllocation(small);
  freeAllocation(small2);
  freeAllocation(upload);
  // Both parts and the tail must have joined again. The block number is still readable after the
  // free, and releaseIdleMemory then zeroes the handle of the idle block.
  ASSERT_EQ(blockOf(small).freeRanges.size(), 1u);
  releaseIdleMemory();
  EXPECT_EQ(c.memoryBlocks[static_cast<size_t>(small.block)].memory, 0u);
}

// The count and the real entry are globals because a lambda can only become a plain function
// pointer when it captures nothing.
int gVkImagesDestroyed = 0;
PFN_vkDestroyHandle gVkRealDestroyImage = nullptr;

TEST(VkMemoryChild, BudgetRefusesTexture) {
  dev();
  vktest::VkTableGuard guard;
  gVkRealDestroyImage = vkCtx().vk.vkDestroyImage;
  vkCtx().vk.vkDestroyImage = [](VkDevice d, VkHandle h, VkAlloc a) {
    ++gVkImagesDestroyed;
    gVkRealDestroyImage(d, h, a);
  };
  // Kept alive to the end, so its 64 MB block uses up the whole budget and its own image is not
  // yet destroyed when the count is reported.
  auto first = newVkTexture(4, 4, TextureFormat::rgba8, nullptr, false, true);
  std::string message;
  try {
    // 2560 x 2048 x 4 bytes are exactly 20 MiB, the amount named in the refusal.
    newVkTexture(2560, 2048, TextureFormat::rgba8, nullptr, false, true);
  } catch (const GpuMemoryError& e) {
    message = e.what();
  }
  testsupport::reportChildOutcome(message + "|" + std::to_string(gVkImagesDestroyed));
}

TEST(VkMemory, BudgetRefusesTexture) {
  testsupport::ChildRun run = testsupport::runSelfAsChild("VkMemoryChild.BudgetRefusesTexture", {"MIRSEL_VK_MEMORY_MB=64"});
  // The heap's size depends on the GPU, so any number passes. The closing 1 is the count of
  // destroyed images: the refused texture's image must not be left behind.
  EXPECT_TRUE(std::regex_match(run.outcome,
                               std::regex(R"(The GPU is out of memory \(20 MB more were wanted; 64 MB held of 64 MB allowed, )"
                                          R"(heap \d+ MB\), for a texture of 2560 x 2048 \(tfRGBA8\)\|1)")))
      << run.outcome;
}

}  // namespace
}  // namespace mirsel

namespace mirsel {
namespace {

int gVkMemoryFreed = 0;
vkapi::PFN_vkDestroyHandle gVkRealFreeMemory = nullptr;

// A new block whose mapping fails goes back to the driver before the error passes on.
TEST_F(VkMemoryLive, BlockWhoseMappingFailedIsFreed) {
  VulkanContext& c = vkCtx();
  size_t blocks = c.memoryBlocks.size();
  std::string message;
  {
    vktest::VkTableGuard guard;
    gVkRealFreeMemory = c.vk.vkFreeMemory;
    c.vk.vkFreeMemory = [](vkapi::VkDevice d, vkapi::VkHandle m, vkapi::VkAlloc a) {
      ++gVkMemoryFreed;
      gVkRealFreeMemory(d, m, a);
    };
    // Each mapping fails with -5, the number that must come back in the error's text.
    c.vk.vkMapMemory = [](vkapi::VkDevice, vkapi::VkHandle, uint64_t, uint64_t, vkapi::VkFlags, void**) -> vkapi::VkResult {
      return -5;
    };
    try {
      allocate(8 << 20, 256, ~0u, MemoryKind::mkReadback);  // dedicated: always a new block
    } catch (const OSError& e) {
      message = e.what();
    }
  }
  EXPECT_EQ(message, "Vulkan could not share its memory (-5)");
  // Exactly one free: the block is neither leaked nor freed twice, and the list is as long as
  // before.
  EXPECT_EQ(gVkMemoryFreed, 1);
  EXPECT_EQ(c.memoryBlocks.size(), blocks);
}

}  // namespace
}  // namespace mirsel
