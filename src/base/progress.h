// The progress callback that long computations take from their caller. It is called on the working
// thread as progress(done, total); a caller cancels by raising from inside it (usually OpStopped),
// which passes through unchanged and leaves no result.
#pragma once

#include <cstdint>
#include <functional>

namespace mirsel {

using ProgressFn = std::function<void(int32_t done, int32_t total)>;

inline void reportProgress(const ProgressFn& fn, int32_t done, int32_t total) {
  if (fn) fn(done, total);
}

}  // namespace mirsel
