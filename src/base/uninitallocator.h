// An allocator whose lists grow without clearing their new items first, for arrays that the code
// growing them fills completely before anything reads them (decoded pixels, recorded vertices).
#pragma once

#include <memory>
#include <new>
#include <utility>

namespace mirsel {

template <class T>
struct UninitAllocator : std::allocator<T> {
  UninitAllocator() = default;
  template <class U>
  UninitAllocator(const UninitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

}  // namespace mirsel
