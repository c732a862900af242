// One frame of the main window's interface, cut into named phases that the frame profiler times,
// and the routine that decides what an error escaping a frame means.
#pragma once
#include <exception>

#include "state/appcontext.h"

namespace mirsel {

// The frame with its time step in seconds (at most 0.1); raises whatever escapes a step.
void drawFrame(AppContext& app, double dt);
// True when the error was recorded or dealt with and the loop goes on; false when it must be raised
// again (a lost GPU, or a caught-error report that could not be made).
bool reportFrameError(AppContext& app, std::exception_ptr error);
// The autosave test of the frame: counts dt towards the interval and writes once the user pauses.
void autosaveStep(AppContext& app, double dt);

// 0.9 × old + 0.1 × new; the new value alone while the old one is not above 0.
double smoothed(double old, double value);

}  // namespace mirsel
