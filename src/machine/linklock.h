// The controller lock, shared inside the machine module: it guards what the controller thread hands
// to the application (the inbox, the published status and settings, the pending console entries).
// The console-log lock is never taken while this one is held.
#pragma once

#include <mutex>

namespace mirsel {

// One mutex for the whole process (an inline function's static is one object in every file).
inline std::mutex& controllerLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace mirsel
