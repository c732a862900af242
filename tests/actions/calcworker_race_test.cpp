#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "actions/calcworker.h"
#include "toolpaths/progress.h"
#include "support/actions/worker_support.h"

namespace mirsel {
namespace {

// Cancels land at random moments of many small batches while the main thread collects: whatever
// the timing, an entry the user cancelled never comes back with toolpaths, and a cancel never
// spills over onto another entry.
using CalcWorkerRace = WorkerTest;

void useSpinningOperations() {
  CalcWorkerHooks& h = calcWorkerState().hooks;
  // Each operation checks for a stop a varying number of times in its generator and post-steps, so
  // that cancels meet it in either, between checks, and between operations.
  h.generate = [](const CalcRequest& r) -> std::vector<Toolpath> {
    // One entry in some batches runs until it is cancelled, so every run meets that cancel.
    if (r.kind == toOpKindCode(1))
      for (;;) testOpStop();
    for (int32_t i = 0; i < r.toolpathId * 20; ++i) checkOpStop(double(i) / (r.toolpathId * 20));
    return {newToolpath("Cut", "Profile", nullptr)};
  };
  h.postSteps = [](const CalcRequest& r, std::vector<Toolpath>&) {
    for (int32_t i = 0; i < r.stockStamp * 20; ++i) testOpStop();
  };
}

TEST_F(CalcWorkerRace, CancelledEntriesNeverReturnToolpathsAndOthersAreUntouched) {
  useSpinningOperations();
  std::mt19937 rng(73);
  const int32_t batches = testsupport::sweepRounds(1000, 10000);
  int64_t cancelsLanded = 0, cancelledRunning = 0, waiting = 0;
  for (int32_t b = 0; b < batches; ++b) {
    const int32_t n = 1 + int32_t(rng() % 6);
    std::vector<CalcRequest> requests(static_cast<size_t>(n));
    for (CalcRequest& r : requests) {
      r.toolpathId = int32_t(rng() % 400);
      r.stockStamp = int32_t(rng() % 200);
    }
    const int32_t waitEntry = rng() % 4 == 0 ? int32_t(rng() % uint32_t(n)) : -1;
    if (waitEntry >= 0) requests[size_t(waitEntry)].kind = toOpKindCode(1), ++waiting;
    std::vector<uint8_t> skip(size_t(n), 0);
    std::vector<bool> cancelled(size_t(n), false);
    // Some entries are skipped from the start, as a batch built with cancelled entries would be.
    for (int32_t i = 0; i < n; ++i)
      if (i != waitEntry && rng() % 8 == 0) skip[size_t(i)] = 1, cancelled[size_t(i)] = true;
    postCalcBatch(std::move(requests), skip);
    CalcWorkerState& w = calcWorkerState();
    while (!w.calcDone.load()) {
      if (waitEntry >= 0 && !cancelled[size_t(waitEntry)]) {
        bool running = false;
        {
          std::lock_guard<std::mutex> lock(w.calcMutex);
          running = w.calcCurrentIndex == waitEntry;
        }
        if (running && cancelCalcEntry(waitEntry)) {
          cancelled[size_t(waitEntry)] = true;
          ++cancelsLanded, ++cancelledRunning;
        }
      }
      const uint32_t pause = rng() % 16;
      for (uint32_t k = 0; k < pause; ++k) std::this_thread::yield();
      if (rng() % 8 != 0) continue;
      int32_t target = int32_t(rng() % uint32_t(n));
      {
        // Aim at the running entry half of the time: that is the cancel that needs the stop flag.
        std::lock_guard<std::mutex> lock(w.calcMutex);
        if (rng() % 2 == 0 && w.calcCurrentIndex >= 0) target = w.calcCurrentIndex, ++cancelledRunning;
      }
      if (cancelCalcEntry(target)) {
        cancelled[size_t(target)] = true;
        ++cancelsLanded;
      }
    }
    std::vector<CalcResult> results = takeCalcResults();
    ASSERT_EQ(results.size(), size_t(n)) << "batch " << b;
    for (int32_t i = 0; i < n; ++i) {
      const CalcResult& r = results[size_t(i)];
      ASSERT_EQ(r.cancelled, bool(cancelled[size_t(i)])) << "batch " << b << " entry " << i;
      ASSERT_EQ(r.toolpaths.size(), cancelled[size_t(i)] ? 0u : 1u) << "batch " << b << " entry " << i;
      ASSERT_EQ(r.error, "");
    }
  }
  // The waiting entries (each came back cancelled, or the batch would never have ended) make sure
  // that cancels of a running entry were met whatever the timing.
  EXPECT_GT(waiting, 0);
  EXPECT_GT(cancelledRunning, 0);
  EXPECT_GT(cancelsLanded, 0);
}

}  // namespace
}  // namespace mirsel
