// A count of the heap allocations the program makes, for a benchmark that reports how many one frame
// costs. Include from exactly one source file of a benchmark executable: it replaces the global
// allocation functions of that program.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

// None of them inlined: the compiler would see a free of what looks to it like operator new's memory.
namespace benchalloc {
inline std::atomic<uint64_t> count{0};
}  // namespace benchalloc

[[gnu::noinline]] void* operator new(std::size_t n) {
  benchalloc::count.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t n) { return operator new(n); }
[[gnu::noinline]] void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  benchalloc::count.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
[[gnu::noinline]] void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace benchalloc {
// The allocations of one call of frame, after the frames before it have warmed every cache.
template <class Frame>
double perFrame(Frame&& frame) {
  constexpr int kFrames = 8;
  const uint64_t before = count.load(std::memory_order_relaxed);
  for (int i = 0; i < kFrames; ++i) frame();
  return double(count.load(std::memory_order_relaxed) - before) / kFrames;
}
}  // namespace benchalloc
