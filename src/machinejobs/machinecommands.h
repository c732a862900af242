// The one-shot commands the user gives the machine: set and go to the work zero, home, unlock,
// soft reset, real-time bytes, move one axis to a typed position, the spindle and macros. Each
// builds its text and posts it to the link; none waits for an answer. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirsel {

struct AppContext;

// Axes 0 X, 1 Y, 2 Z.
void zeroAxes(AppContext& app, const std::vector<int>& axes);
// Lifts, goes around the avoid areas and comes down to the work zero, or says why not.
void goToZero(AppContext& app);
void homeMachine(AppContext& app);
void unlockMachine(AppContext& app);
void softResetMachine(AppContext& app);
void sendRealtime(AppContext& app, uint8_t byte);
// Moves one axis (0..2) to a work position in mm, or says why not.
void moveAxisTo(AppContext& app, int axis, double value);
void spindleOn(AppContext& app, bool clockwise);
void spindleOff(AppContext& app);
void runMacro(AppContext& app, const std::string& text);

}  // namespace mirsel
