#include "toolpaths/progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "base/errors.h"

namespace mirsel {
namespace {

// Runs fn on a fresh thread (enableOpStop is never undone, so the test thread stays unstoppable).
template <typename Fn>
void onWorker(Fn fn) {
  std::thread t(fn);
  t.join();
}

struct PublishCase {
  const char* what;
  double lo, hi;  // the narrowing; [0, 1] is the default range
  double fraction;
  int32_t perMille;
};

TEST(Progress, PublishedValues) {
  const PublishCase cases[] = {
      {"default range, truncated", 0, 1, 0.9999, 999},
      {"default range, end", 0, 1, 1, 1000},
      {"past the end", 0, 1, 1.5, 1000},
      {"before the beginning", 0, 1, -1, 0},
      {"part of the range", 0, 0.25, 0.5, 125},
      {"end of a part", 0.3, 0.7, 1.5, 700},
      {"beginning of a part", 0.3, 0.7, -1, 300},
  };
  for (const PublishCase& c : cases) {
    onWorker([&] {
      NarrowProgress range(c.lo, c.hi);
      checkOpStop(c.fraction);
      EXPECT_EQ(std::lround(opProgress() * 1000), c.perMille) << c.what;
    });
  }
  onWorker([] {
    checkOpStopIn(0.4, 0.9, 2);
    EXPECT_EQ(opProgress(), 0.9);
    checkOpStopIn(0.4, 0.9, 0.5);
    EXPECT_EQ(opProgress(), 0.65);
    // Nested parts multiply: half of [0.2, 0.6] of [0.5, 1].
    narrowProgress(0.5, 1, [] { narrowProgress(0.2, 0.6, [] { checkOpStop(0.5); }); });
    EXPECT_EQ(opProgress(), 0.7);
    resetOpProgress();
    EXPECT_EQ(opProgress(), 0);
  });
}

TEST(Progress, OnlyEnabledThreadsStop) {
  setOpStop(true);
  onWorker([] {
    EXPECT_NO_THROW(checkOpStop(0.5));
    EXPECT_NO_THROW(testOpStop());
    EXPECT_EQ(opProgress(), 0.5);
    enableOpStop();
    EXPECT_THROW(checkOpStop(0.6), OpStopped);
    EXPECT_EQ(opProgress(), 0.6);  // published before raising
    EXPECT_THROW(testOpStop(), OpStopped);
    setOpStop(false);
    EXPECT_NO_THROW(checkOpStop(0.7));
  });
  setOpStop(false);
  resetOpProgress();
}

// A thread with a flag of its own answers that flag alone, and a private thread publishes nothing,
// whatever the process-wide flag and the other threads do.
TEST(Progress, OwnStopFlagAndPrivateProgress) {
  std::atomic<bool> own{false};
  struct Case {
    const char* what;
    bool processStop, ownStop;
    bool stops;
  };
  const Case cases[] = {
      {"neither flag", false, false, false},
      {"only the process-wide flag", true, false, false},
      {"only its own flag", false, true, true},
      {"both flags", true, true, true},
  };
  for (const Case& c : cases) {
    onWorker([&] {
      enableOpStop();  // honours the process-wide flag until it takes its own
      useOwnStopFlag(&own);
      keepProgressPrivate(true);
      resetOpProgress();
      setOpStop(c.processStop);
      own.store(c.ownStop);
      if (c.stops) {
        EXPECT_THROW(checkOpStop(0.4), OpStopped) << c.what;
        EXPECT_THROW(testOpStop(), OpStopped) << c.what;
      } else {
        EXPECT_NO_THROW(checkOpStop(0.4)) << c.what;
        EXPECT_NO_THROW(testOpStop()) << c.what;
      }
      EXPECT_EQ(opProgress(), 0) << c.what;
      // Back on the process-wide flag and publishing again.
      useOwnStopFlag(nullptr);
      keepProgressPrivate(false);
      if (c.processStop)
        EXPECT_THROW(checkOpStop(0.3), OpStopped) << c.what;
      else
        EXPECT_NO_THROW(checkOpStop(0.3)) << c.what;
      EXPECT_EQ(opProgress(), 0.3) << c.what;
    });
  }
  // Another thread's switches leave this one publishing and unstoppable.
  setOpStop(true);
  EXPECT_NO_THROW(checkOpStop(0.8));
  EXPECT_EQ(opProgress(), 0.8);
  setOpStop(false);
  resetOpProgress();
}

TEST(Progress, RangeIsRestoredWhenAStopUnwinds) {
  onWorker([] {
    enableOpStop();
    NarrowProgress outer(0.25, 0.75);
    const ProgressRange before = currentProgressRange();
    EXPECT_EQ(before.rangeStart, 0.25);
    EXPECT_EQ(before.spanComplement, 0.5);
    std::weak_ptr<std::vector<double>> held;
    try {
      narrowProgress(0.1, 0.9, [&] {
        auto buffer = std::make_shared<std::vector<double>>(1000, 1.0);
        held = buffer;
        NarrowProgress inner(0.5, 1);
        checkOpStop(0.1);
        setOpStop(true);
        for (int i = 0; i < 100; ++i) checkOpStop(i / 100.0);
      });
      ADD_FAILURE() << "not stopped";
    } catch (const OpStopped& e) {
      EXPECT_STREQ(e.what(), "stopped");
    }
    setOpStop(false);
    EXPECT_TRUE(held.expired());  // what the step held was released on the way out
    const ProgressRange after = currentProgressRange();
    EXPECT_EQ(after.rangeStart, before.rangeStart);
    EXPECT_EQ(after.spanComplement, before.spanComplement);
  });
  // Ranges are per thread: this one never moved.
  EXPECT_EQ(currentProgressRange().rangeStart, 0);
  EXPECT_EQ(currentProgressRange().spanComplement, 0);
  resetOpProgress();
}

}  // namespace
}  // namespace mirsel
