// Calculation batches in tests: a fresh worker whose generator only records what each request
// brought, an injected clock and GPU timer, and frames driven by hand.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "actions/batches.h"
#include "actions/calcworker.h"
#include "calc_support.h"
#include "support/actions/worker_support.h"

namespace mirsel {

// What the worker saw of one request.
struct SeenRequest {
  OpKindCode kind{};
  int32_t stockStamp = 0;
  GridValues stockGrid, surfaceGrid;
  double surfaceTopZ = -1;
};

class BatchTest : public CalcTest {
 protected:
  BatchTest() {
    stopCalcWorker();
    CalcWorkerHooks& h = calcWorkerState().hooks;
    h = defaultCalcWorkerHooks();
    h.generate = [seen = seen_, lock = lock_](const CalcRequest& r) {
      std::lock_guard<std::mutex> hold(*lock);
      seen->push_back({r.kind, r.stockStamp, r.stockGrid, r.surfaceGrid, r.surfaceTopZ});
      return std::vector<Toolpath>{};
    };
    h.postSteps = [](const CalcRequest&, std::vector<Toolpath>&) {};
    resetCalcSeams();
    // Simulations are counted by their timers; none of them has timer queries.
    calcSeams().newTimer = [count = timers_] {
      ++*count;
      return std::shared_ptr<GpuTimerObj>();
    };
    calcSeams().monotonicNanos = [now = now_] { return *now; };
  }
  ~BatchTest() override {
    stopCalcWorker();
    calcWorkerState().hooks = defaultCalcWorkerHooks();
    resetCalcSeams();
  }

  // Frames until the batch is handed over; how many it took.
  int32_t runFrames() {
    int32_t frames = 0;
    while (calcBatchOf(app).batchPending) {
      *now_ += 16'000'000;
      submitCalcBatch(app);
      ++frames;
    }
    return frames;
  }
  // What the worker generated, once it has published.
  std::vector<SeenRequest> workerSaw() {
    waitForFlag(calcWorkerState().calcDone);
    std::lock_guard<std::mutex> hold(*lock_);
    return *seen_;
  }
  int32_t simulations() const { return *timers_; }

  std::shared_ptr<std::vector<SeenRequest>> seen_ = std::make_shared<std::vector<SeenRequest>>();
  std::shared_ptr<std::mutex> lock_ = std::make_shared<std::mutex>();
  std::shared_ptr<int32_t> timers_ = std::make_shared<int32_t>(0);
  std::shared_ptr<int64_t> now_ = std::make_shared<int64_t>(1'000'000'000);
};

}  // namespace mirsel
