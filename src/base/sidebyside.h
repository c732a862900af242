// Work split into numbered pieces, run side by side on the calling thread and helper threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace mirsel {

// The processors this program may run on, at least one.
inline size_t processorCount() {
  return std::max(1u, std::thread::hardware_concurrency());
}

// Runs work(k) for every k below count, each k once, on the calling thread and on up to
// maxThreads - 1 helper threads that take the next k as they get free. Between two of its own
// pieces the calling thread calls between(): it alone may report progress. A piece that fails does
// not stop the others; the failure of the lowest such k is raised once all have run.
template <class Work, class Between>
void runSideBySide(size_t count, size_t maxThreads, const Work& work, const Between& between) {
  std::vector<std::exception_ptr> errors(count);
  std::atomic<size_t> next{0};
  auto take = [&](bool caller) {
    for (size_t k; (k = next.fetch_add(1)) < count;) {
      try {
        work(k);
      } catch (...) {
        errors[k] = std::current_exception();
      }
      if (caller) between();
    }
  };
  {
    std::vector<std::jthread> helpers;
    try {
      for (size_t k = 1; k < std::min(count, maxThreads); ++k) helpers.emplace_back(take, false);
    } catch (const std::system_error&) {
      // Fewer helpers only make the work slower.
    }
    take(true);
  }
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

template <class Work>
void runSideBySide(size_t count, size_t maxThreads, const Work& work) {
  runSideBySide(count, maxThreads, work, [] {});
}

}  // namespace mirsel
