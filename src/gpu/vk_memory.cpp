// Device memory: large blocks per memory type and kind, carved first-fit; a large resource gets a
// block of its own. An optional budget caps the sum of all blocks.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "base/errors.h"
#include "gpu/vk_internal.h"

namespace mirsel {

using namespace vkapi;

namespace {

// Serves memory requests from the context's list of blocks. allocate picks a memory type, tries to
// carve from a fitting block and otherwise makes a new one, calling releaseIdleMemory and trying
// once more if the budget or the driver refuses. freeAllocation is the way back: it merges the
// piece into its block's free ranges, or frees a dedicated block outright. A shared block stays in
// the list even when that leaves it wholly free. The statistics read the same list and supply the
// text of the error that allocate throws.
constexpr uint64_t kMiB = 1048576;

// A quarter of this is the largest size that shares a block: 16 MiB for device memory, 4 MiB for
// the mapped kinds.
uint64_t vkBlockSize(MemoryKind kind) { return kind == MemoryKind::mkDevice ? 64 * kMiB : 16 * kMiB; }

// Returns the lowest-numbered allowed type that has all the preferred flags, or failing that all
// the fallback flags. Bits 1010 in binary allow types 1 and 3. For mkDevice the fallback is 0,
// which any allowed type meets.
int32_t vkChooseMemoryType(uint32_t memoryTypeBits, MemoryKind kind) {
  const VulkanContext& c = vkCtx();
  VkFlags first = 0, second = 0;
  switch (kind) {
    case MemoryKind::mkDevice: first = kMemDeviceLocal; second = 0; break;
    case MemoryKind::mkUpload:
      first = kMemHostVisible | kMemHostCoherent | (c.hostVisibleVram ? kMemDeviceLocal : 0);
      second = kMemHostVisible | kMemHostCoherent;
      break;
    case MemoryKind::mkReadback:
      first = kMemHostVisible | kMemHostCoherent | kMemHostCached;
      second = kMemHostVisible | kMemHostCoherent;
      break;
  }
  // memoryTypeBits has 32 bits, so a higher index would shift too far.
  uint32_t count = std::min<uint32_t>(c.memoryProperties.memoryTypeCount, 32);
  for (VkFlags want : {first, second})
    for (uint32_t i = 0; i < count; ++i)
      if ((memoryTypeBits >> i & 1) && (c.memoryProperties.memoryTypes[i].propertyFlags & want) == want)
        return static_cast<int32_t>(i);
  throw OSError("Vulkan has no memory of the kind wanted");
}

// The budget in bytes, read once; a number whose byte count passes 63 bits is no budget at all.
int64_t vkMemoryBudget() {
  VulkanContext& c = vkCtx();
  if (c.memoryBudget >= 0) return c.memoryBudget;
  // Stored before parsing, so a missing or rejected value is remembered as no cap and the variable
  // is not read again.
  c.memoryBudget = 0;
  if (const char* v = std::getenv("MIRSEL_VK_MEMORY_MB")) {
    int64_t mb = 0;
    const char* end = v + std::strlen(v);
    auto [p, ec] = std::from_chars(v, end, mb);
    // The whole string has to be a number: 512 gives 536870912 bytes, while 512MB, 0 and -5 give
    // no cap. The upper limit is tested before the multiplication, which therefore cannot
    // overflow.
    if (ec == std::errc() && p == end && p != v && mb > 0 && mb <= INT64_MAX / static_cast<int64_t>(kMiB))
      c.memoryBudget = mb * static_cast<int64_t>(kMiB);
  }
  return c.memoryBudget;
}

// Empty slots have size 0 and add nothing.
uint64_t vkHeldBytes() {
  uint64_t held = 0;
  for (const MemoryBlock& b : vkCtx().memoryBlocks) held += b.size;
  return held;
}

// A refusal by the cap and one by the driver both give false, so allocate answers them alike.
bool allocateWithinBudget(uint64_t size, uint32_t memoryType, VkHandle& memory) {
  int64_t budget = vkMemoryBudget();
  // Size is compared first so that the subtraction cannot wrap. Under a cap of 100 MiB with 64
  // held, another 64 is refused, because 64 is more than the 36 left.
  if (budget > 0 && (size > static_cast<uint64_t>(budget) || vkHeldBytes() > static_cast<uint64_t>(budget) - size))
    return false;
  VulkanContext& c = vkCtx();
  VkMemoryAllocateInfo info;
  info.allocationSize = size;
  info.memoryTypeIndex = memoryType;
  memory = 0;
  return c.vk.vkAllocateMemory(c.device, &info, nullptr, &memory) == VK_SUCCESS;
}

}  // namespace

// Takes the first free range that fits. On false, neither the block nor out has changed.
bool carveFromBlock(std::vector<MemoryBlock>& blocks, int32_t block, uint64_t size, uint64_t alignment, Allocation& out) {
  MemoryBlock& b = blocks[static_cast<size_t>(block)];
  if (alignment == 0) alignment = 1;
  for (size_t i = 0; i < b.freeRanges.size(); ++i) {
    MemoryRange r = b.freeRanges[i];
    // Rounds the offset up to the alignment: offset 100 with alignment 64 gives end 163 and start
    // 128. The remainder form also works for alignments that are not powers of two.
    uint64_t end = r.offset + alignment - 1;
    uint64_t start = end - end % alignment;
    // The first test catches a wrapped sum above. The others subtract instead of adding, so a huge
    // size cannot wrap past them.
    if (start < r.offset || start - r.offset > r.size || size > r.size - (start - r.offset)) continue;
    // What is left before and after the piece takes the range's place, which keeps the list
    // sorted. Taking 50 bytes at 128 from offset 100, size 200 leaves 28 bytes at 100 and 122 at
    // 178.
    std::vector<MemoryRange> parts;
    if (start > r.offset) parts.push_back({r.offset, start - r.offset});
    if (start + size < r.offset + r.size) parts.push_back({start + size, r.offset + r.size - start - size});
    b.freeRanges.erase(b.freeRanges.begin() + static_cast<std::ptrdiff_t>(i));
    b.freeRanges.insert(b.freeRanges.begin() + static_cast<std::ptrdiff_t>(i), parts.begin(), parts.end());
    out = {b.memory, start, size, block, b.mapped ? b.mapped + start : nullptr};
    return true;
  }
  return false;
}

// Inserts in offset order, then merges with the following range before the preceding one, so index
// i stays valid for both. Giving back 50 bytes at 128 between 28 at 100 and 122 at 178 restores
// one range of 200 at 100.
void returnRange(MemoryBlock& b, uint64_t offset, uint64_t size) {
  std::vector<MemoryRange>& f = b.freeRanges;
  size_t i = 0;
  while (i < f.size() && f[i].offset < offset) ++i;
  f.insert(f.begin() + static_cast<std::ptrdiff_t>(i), {offset, size});
  if (i + 1 < f.size() && f[i].offset + f[i].size == f[i + 1].offset) {
    f[i].size += f[i + 1].size;
    f.erase(f.begin() + static_cast<std::ptrdiff_t>(i + 1));
  }
  if (i > 0 && f[i - 1].offset + f[i - 1].size == f[i].offset) {
    f[i - 1].size += f[i].size;
    f.erase(f.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

Allocation allocate(uint64_t size, uint64_t alignment, uint32_t memoryTypeBits, MemoryKind kind) {
  VulkanContext& c = vkCtx();
  uint32_t type = static_cast<uint32_t>(vkChooseMemoryType(memoryTypeBits, kind));
  if (alignment == 0) alignment = 1;
  uint64_t blockSize = vkBlockSize(kind);
  Allocation result;
  if (size <= blockSize / 4) {
    for (size_t i = 0; i < c.memoryBlocks.size(); ++i) {
      const MemoryBlock& b = c.memoryBlocks[i];
      // Carving stands last in the condition because it changes the block when it succeeds.
      if (b.memory && b.kind == kind && b.memoryType == type && !b.dedicated &&
          carveFromBlock(c.memoryBlocks, static_cast<int32_t>(i), size, alignment, result))
        return result;
    }
  }
  bool dedicated = size > blockSize / 4;
  uint64_t newSize = dedicated ? size : blockSize;
  VkHandle memory = 0;
  if (!allocateWithinBudget(newSize, type, memory)) {
    releaseIdleMemory();
    if (!allocateWithinBudget(newSize, type, memory))
      throw GpuMemoryError("The GPU is out of memory (" + std::to_string(newSize / kMiB) + " MB more were wanted; " +
                           memoryReport() + ")");
  }
  MemoryBlock block;
  block.memory = memory;
  block.size = newSize;
  block.memoryType = type;
  block.kind = kind;
  block.dedicated = dedicated;
  block.freeRanges.push_back({0, newSize});
  // Mapped once for the block's whole life; pieces get their addresses by adding their offset.
  // Both mapped kinds require coherent memory, so writes need no flush.
  if (kind != MemoryKind::mkDevice) {
    void* address = nullptr;
    VkResult r = c.vk.vkMapMemory(c.device, memory, 0, VK_WHOLE_SIZE, 0, &address);
    if (r != VK_SUCCESS) {
      // The block never reaches the list, so nothing else would give it back.
      c.vk.vkFreeMemory(c.device, memory, nullptr);
      vkCheck(r, "share its memory");
    }
    block.mapped = static_cast<uint8_t*>(address);
  }
  // An emptied slot is reused before the list grows. Other blocks keep their indices either way,
  // as live allocations depend on them.
  int32_t slot = -1;
  for (size_t i = c.memoryBlocks.size(); i-- > 0;)
    if (!c.memoryBlocks[i].memory) {
      slot = static_cast<int32_t>(i);
      break;
    }
  if (slot < 0) {
    slot = static_cast<int32_t>(c.memoryBlocks.size());
    c.memoryBlocks.push_back(std::move(block));
  } else {
    c.memoryBlocks[static_cast<size_t>(slot)] = std::move(block);
  }
  // The result needs no check: the new block is one free range at offset 0, which suits any
  // alignment, and it is at least size bytes long.
  carveFromBlock(c.memoryBlocks, slot, size, alignment, result);
  return result;
}

void freeAllocation(const Allocation& a) {
  if (!a.memory) return;
  VulkanContext& c = vkCtx();
  if (a.block < 0 || static_cast<size_t>(a.block) >= c.memoryBlocks.size()) return;
  MemoryBlock& b = c.memoryBlocks[static_cast<size_t>(a.block)];
  if (b.memory != a.memory) return;
  if (b.dedicated) {
    // Vulkan unmaps memory when it is freed, so no separate unmap is needed.
    c.vk.vkFreeMemory(c.device, b.memory, nullptr);
    b = MemoryBlock{};
    return;
  }
  returnRange(b, a.offset, a.size);
}

VkMemoryStats memoryStats() {
  VulkanContext& c = vkCtx();
  VkMemoryStats s;
  s.held = vkHeldBytes();
  // Without a device the heaps are unknown; the zero heap size makes the report leave that part
  // out.
  if (!c.device) return s;
  const VkPhysicalDeviceMemoryProperties& mp = c.memoryProperties;
  uint32_t heap = 0;
  // Heap 0 is used unless it is not device-local and a later heap is.
  if (mp.memoryHeapCount > 1 && !(mp.memoryHeaps[0].flags & kHeapDeviceLocal)) {
    for (uint32_t i = 1; i < 16 && i < mp.memoryHeapCount; ++i)
      if (mp.memoryHeaps[i].flags & kHeapDeviceLocal) {
        heap = i;
        break;
      }
  }
  s.heap = mp.memoryHeaps[heap].size;
  if (c.hasMemoryBudget) {
    VkPhysicalDeviceMemoryBudgetProperties budget;
    VkPhysicalDeviceMemoryProperties2 props;
    // The driver fills the budget through this chain, so it has to be linked before the call.
    props.pNext = &budget;
    c.vk.vkGetPhysicalDeviceMemoryProperties2KHR(c.physicalDevice, &props);
    s.budget = budget.heapBudget[heap];
    s.budgetKnown = s.budget != 0;
  }
  // The cap replaces the driver's figure, since it is what allocateWithinBudget enforces. This
  // call also makes sure that memoryBudget has been read before the next line uses it.
  if (vkMemoryBudget() > 0) {
    s.budget = static_cast<uint64_t>(c.memoryBudget);
    s.budgetKnown = true;
  }
  return s;
}

// Sizes are rounded down to whole MiB, for example: 64 MB held of 512 MB allowed, heap 8192 MB.
std::string memoryReportText(const VkMemoryStats& s) {
  std::string text = std::to_string(s.held / kMiB) + " MB held";
  if (s.budgetKnown) text += " of " + std::to_string(s.budget / kMiB) + " MB allowed";
  if (s.heap) text += ", heap " + std::to_string(s.heap / kMiB) + " MB";
  return text;
}

std::string memoryReport() { return memoryReportText(memoryStats()); }

}  // namespace mirsel
