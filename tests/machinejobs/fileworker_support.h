// Frames of the machine phase for the file worker's tests: results are taken until the request in
// flight is no longer of the kind given (any kind: until none is in flight). A held worker lets a
// test act between a request and its work.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "machinejobs/fileworker.h"
#include "machinejobs/machinestate.h"
#include "state/appcontext.h"

namespace mirsel::machinejobstest {

// False when the worker did not answer within 20 s.
inline bool takeFileResultsWhileBusy(AppContext& app, FileRequestKind kind = FileRequestKind::fkNone) {
  const auto busy = [&] {
    const uint8_t now = machineJobsOf(app).fileBusy;
    return kind == FileRequestKind::fkNone ? now != 0 : now == static_cast<uint8_t>(kind);
  };
  for (int i = 0; i < 4000 && busy(); ++i) {
    takeFileResult(app);
    if (busy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return !busy();
}

// The file worker waits before each piece of work until release() (or until this goes); the seam is
// put back then. The wait's state is shared with the worker, so it outlives this record.
class HeldFileWorker {
 public:
  HeldFileWorker() {
    fileWorkerSeams().beforeWork = [gate = gate_](const FileRequest&) {
      std::unique_lock<std::mutex> lock(gate->mu);
      gate->cv.wait(lock, [&] { return gate->released; });
    };
  }
  ~HeldFileWorker() {
    release();
    fileWorkerSeams() = FileWorkerSeams{};
  }
  HeldFileWorker(const HeldFileWorker&) = delete;
  HeldFileWorker& operator=(const HeldFileWorker&) = delete;
  void release() {
    {
      std::lock_guard<std::mutex> lock(gate_->mu);
      gate_->released = true;
    }
    gate_->cv.notify_all();
  }

 private:
  struct Gate {
    std::mutex mu;
    std::condition_variable cv;
    bool released = false;
  };
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

}  // namespace mirsel::machinejobstest
