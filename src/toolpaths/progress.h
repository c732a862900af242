// The one shared progress point of long computations and their cancellation. A computation runs on
// a worker thread and reports fractions of its current range; the user interface reads the
// published value once per frame, and Cancel sets the stop flag, which a computation notices at a
// check of its own choosing and answers by raising OpStopped. Nested steps divide the range
// between them through NarrowProgress without knowing who called them; each thread has its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace mirsel {

// Publishes the progress for a fraction (clamped to 0..1) of this thread's current range, then
// raises OpStopped when stops are enabled on this thread and a stop is requested.
void checkOpStop(double fraction);
// checkOpStop(lo + (hi - lo) * clamp(fraction, 0, 1)): a loop filling the part lo..hi of the range.
void checkOpStopIn(double lo, double hi, double fraction);
// The stop test alone, for inner loops.
void testOpStop();
// Stop requests are honoured on the calling thread from now on.
void enableOpStop();
void setOpStop(bool stop);
void resetOpProgress();
// The published progress, 0..1 in steps of one per mille.
double opProgress();

// A background check of its own (not the calculation the user watches) stops only on its own
// flag: from now on the calling thread honours flag instead of the process-wide one, which it
// ignores. Null puts the thread back on the process-wide flag.
void useOwnStopFlag(const std::atomic<bool>* flag);
// While keep is set, the calling thread's progress is its own: checkOpStop publishes nothing, so
// the calculation bar shows only the calculation.
void keepProgressPrivate(bool keep);

// This thread's current range: where it begins, and 1 minus its width (so zero is the whole range).
struct ProgressRange {
  double rangeStart = 0;
  double spanComplement = 0;
};
ProgressRange currentProgressRange();

// Runs the rest of a scope as the part [lo, hi] of the current range; the range is restored when
// the scope ends, also while an OpStopped passes through.
class NarrowProgress {
 public:
  NarrowProgress(double lo, double hi);
  ~NarrowProgress();
  NarrowProgress(const NarrowProgress&) = delete;
  NarrowProgress& operator=(const NarrowProgress&) = delete;

 private:
  ProgressRange saved_;
};

// step() run as the part [lo, hi] of the current range.
template <typename Step>
decltype(auto) narrowProgress(double lo, double hi, Step&& step) {
  NarrowProgress range(lo, hi);
  return std::forward<Step>(step)();
}

}  // namespace mirsel
