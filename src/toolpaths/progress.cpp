/*
 * Holds one process-wide progress value and stop flag as atomics, while the current range, the
 * choice of stop flag and the privacy setting belong to each thread. checkOpStop maps a fraction
 * through the thread's range, publishes it and then tests for a stop.
 */
#include "toolpaths/progress.h"

#include <atomic>
#include <cmath>

#include "base/errors.h"

namespace mirsel {

namespace {

std::atomic<int32_t> opProgressValue{0};
std::atomic<bool> opStopFlag{false};

thread_local double rangeStart = 0;
thread_local double spanComplement = 0;
thread_local bool stopEnabled = false;
thread_local const std::atomic<bool>* ownStopFlag = nullptr;
thread_local bool progressPrivate = false;

double clamp01(double x) {
  if (x < 0) return 0;
  if (1 < x) return 1;
  return x;
}

void raiseIfStopped() {
  // An own flag works without enableOpStop and is read at every test, so it must outlive its use
  // by the thread.
  if (ownStopFlag) {
    if (ownStopFlag->load(std::memory_order_relaxed)) throw OpStopped();
    return;
  }
  if (stopEnabled && opStopFlag.load(std::memory_order_relaxed)) throw OpStopped();
}

}  // namespace

void checkOpStop(double fraction) {
  double f = clamp01(fraction);
  double v = clamp01(rangeStart + (1 - spanComplement) * f);
  // A NaN fraction publishes nothing rather than an undefined per-mille value.
  if (!std::isnan(v) && !progressPrivate) opProgressValue.exchange(static_cast<int32_t>(std::trunc(v * 1000)));
  raiseIfStopped();
}

void checkOpStopIn(double lo, double hi, double fraction) {
  checkOpStop(lo + (hi - lo) * clamp01(fraction));
}

void testOpStop() {
  raiseIfStopped();
}

void enableOpStop() {
  stopEnabled = true;
}

void setOpStop(bool stop) {
  opStopFlag.exchange(stop);
}

void resetOpProgress() {
  opProgressValue.exchange(0);
}

double opProgress() {
  return opProgressValue.load(std::memory_order_relaxed) / 1000.0;
}

void useOwnStopFlag(const std::atomic<bool>* flag) {
  ownStopFlag = flag;
}

void keepProgressPrivate(bool keep) {
  progressPrivate = keep;
}

ProgressRange currentProgressRange() {
  return {rangeStart, spanComplement};
}

NarrowProgress::NarrowProgress(double lo, double hi) : saved_{rangeStart, spanComplement} {
  double span = 1 - spanComplement;
  // lo and hi are fractions of the current range: narrowing a range that starts at 0.5 with width
  // 0.5 to 0.2..0.6 gives start 0.6 and width 0.2. Nested objects must end in reverse order, since
  // each restores what it found.
  rangeStart = rangeStart + span * lo;
  spanComplement = 1 - span * (hi - lo);
}

NarrowProgress::~NarrowProgress() {
  rangeStart = saved_.rangeStart;
  spanComplement = saved_.spanComplement;
}

}  // namespace mirsel
