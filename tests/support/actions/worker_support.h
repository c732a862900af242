// The calculation worker in tests: a fresh worker per test, stopped and joined at its end, and
// waiting for a done flag.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "actions/calcworker.h"
#include "support/actions/project_support.h"

namespace mirsel {

class WorkerTest : public ActionsTest {
 protected:
  WorkerTest() {
    stopCalcWorker();
    calcWorkerState().hooks = defaultCalcWorkerHooks();
  }
  ~WorkerTest() override {
    stopCalcWorker();
    calcWorkerState().hooks = defaultCalcWorkerHooks();
  }
};

// The worker publishes every request it takes, so waiting for the flag needs no time limit: a
// worker that hangs is caught by the test run's own timeout.
inline void waitForFlag(const std::atomic<bool>& flag) {
  while (!flag.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

}  // namespace mirsel
