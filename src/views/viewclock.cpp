/*
 * Time is read through one process-wide function pointer that starts at the steady clock;
 * installing null puts that clock back, so the pointer is never null.
 */
#include "views/viewclock.h"

#include <chrono>

namespace mirsel {

namespace {

int64_t systemNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t (*&clockSlot())() {
  static int64_t (*clock)() = systemNowNs;
  return clock;
}

}  // namespace

int64_t viewClockNs() { return clockSlot()(); }
void setViewClock(int64_t (*nowNanoseconds)()) { clockSlot() = nowNanoseconds != nullptr ? nowNanoseconds : systemNowNs; }

}  // namespace mirsel
