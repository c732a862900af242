// Frames of the machine phase for the file worker's tests: results are taken until the request in
// flight is no longer of the kind given (any kind: until none is in flight).
#pragma once

#include <chrono>
#include <cstdint>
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

}  // namespace mirsel::machinejobstest
