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

// Remembers the lines a button at `place` sends (one text, lines split at line ends) and clears
// the error shown there: the next answer is the one that counts.
void noteButtonCommand(AppContext& app, const std::string& place, const std::string& label, const std::string& text);
// Matches a new error answer of the link to the button that sent its line, in the user's words:
// "Home: Homing is not enabled in the controller's settings ($22)". Called once a frame with the
// frame's status, before it becomes the application's copy.
void takeCommandError(AppContext& app, int32_t errors, int32_t code, const std::string& line);
// The error to show at a button's place, "" when none.
std::string buttonErrorAt(const AppContext& app, const std::string& place);

}  // namespace mirsel
