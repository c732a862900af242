#include "base/sidebyside.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirsel {
namespace {

// Every piece runs exactly once, whatever the number of threads, and a failing piece neither
// stops the others nor is lost: the lowest failing piece's error comes back to the caller.
TEST(RunSideBySide, EachPieceRunsOnceAndTheFirstFailureComesBack) {
  for (size_t threads : {size_t{1}, size_t{3}, size_t{16}}) {
    std::vector<std::atomic<int>> runs(500);
    int betweens = 0;
    try {
      runSideBySide(
          runs.size(), threads,
          [&](size_t k) {
            runs[k].fetch_add(1);
            if (k == 77 || k == 401) throw std::runtime_error("piece " + std::to_string(k));
          },
          [&] { ++betweens; });
      ADD_FAILURE() << "no failure raised with " << threads << " threads";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "piece 77");
    }
    for (size_t k = 0; k < runs.size(); ++k)
      ASSERT_EQ(runs[k].load(), 1) << "piece " << k << ", " << threads << " threads";
    // Alone, the calling thread runs every piece and is called between each; with helpers it may
    // get none.
    if (threads == 1) {
      EXPECT_EQ(betweens, 500);
    }
  }
  runSideBySide(0, 4, [](size_t) { FAIL() << "no piece to run"; });
}

}  // namespace
}  // namespace mirsel
