/*
 * Shrinks a range to its whole 2 MiB pages and passes those to madvise.
 */
#include "base/hugepages.h"

#include <sys/mman.h>

#include <cstdint>

namespace mirsel {

void adviseHugePages(void* p, size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (p == nullptr) return;
  // The start rounds up and the end down: 3 to 7 MiB becomes 4 to 6.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

}  // namespace mirsel
