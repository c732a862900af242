// Advice for large, still untouched arrays.
#pragma once

#include <cstddef>
#include <vector>

namespace mirsel {

// Asks the system to back the whole 2 MiB pages inside [p, p + bytes) with huge pages, so that
// writing a fresh array of tens of megabytes costs some dozens of page faults rather than tens of
// thousands. Only advice: a system without huge pages ignores it.
void adviseHugePages(void* p, size_t bytes);

// v.reserve(n), with the advice above for the new storage when it was not there yet.
template <class T>
void reserveLarge(std::vector<T>& v, size_t n) {
  if (v.capacity() >= n) return;
  v.reserve(n);
  adviseHugePages(v.data(), v.capacity() * sizeof(T));
}

}  // namespace mirsel
