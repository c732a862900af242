// The monotonic clock of the 3D view's timed work (the view cube's animation, the preview's slice
// timing), replaceable so that tests can step time by hand.
#pragma once
#include <cstdint>

namespace mirsel {

// Nanoseconds of the monotonic clock in force.
int64_t viewClockNs();
// Installs a clock; null restores the system's monotonic clock.
void setViewClock(int64_t (*nowNanoseconds)());

}  // namespace mirsel
