// The game controller driving the machine: once per pass of the main loop the pad is read, its
// sticks stream short relative jogs and its buttons run their actions (steps, step size, feed
// hold, cycle start, zeroing, going to the work zero, homing). Learning a stick or a button and
// calibrating the axes happen here too, driven by the Gamepad Setup window. Main thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/gamepad.h"
#include "state/appcontext.h"

namespace mirsel {

struct DialogState;

// What the gamepad keeps between frames.
struct GamepadControl {
  GamepadState state;     // this frame's
  GamepadState snapshot;  // taken when a Learn starts
  ButtonEdges edges;
  ContinuousJog stickJog;
  // False: the sticks must first be seen at rest before they may jog.
  bool sticksRested = false;
  // Gamepad Setup's window.
  AppDialogState setup;
  std::shared_ptr<DialogState> window;
  // 0 none, 1 moving to the ends, 2 letting go; per axis the extremes seen, the sum of the values
  // and the number of samples.
  int calibrationStep = 0;
  std::array<double, kGamepadAxes> seenLow{}, seenHigh{}, sum{};
  int samples = 0;
  // -1 none; 0, 1, 2 the X, Y or Z stick; 10 + action for an action's button.
  int learnTarget = -1;
  double learnStart = 0;
};

GamepadControl& gamepadControlOf(AppContext& app);

// What the gamepad takes from the rest of the program: the clock, the device and the link's count
// of jogs not yet answered. Tests hand in their own.
struct GamepadHooks {
  std::function<double()> now;
  std::function<GamepadState(double now)> read;
  std::function<void()> close;
  std::function<std::string()> deviceMessage;
  std::function<int()> jogsOutstanding;
};
GamepadHooks& gamepadHooks();
GamepadHooks defaultGamepadHooks();

// Once per pass of the main loop, before the frame is decided; true when the window must be redrawn.
bool pollGamepad(AppContext& app);
void runGamepadAction(AppContext& app, GamepadAction action);
// Ends a stick jog under way, cancelling it at the controller.
void stopStickJog(AppContext& app);
// A button already down fires nothing until it is released and pressed again.
void suppressGamepadButtons(AppContext& app);
// The program's windows: the main one or an extra one has the keyboard.
bool anyWindowFocused(const AppContext& app);
// "Gamepad off", "Gamepad: " + the device's name, or "No gamepad".
std::string gamepadStatusText(AppContext& app);

// Learn: 0, 1, 2 a stick; 10 + action a button.
void startGamepadLearn(AppContext& app, int target);
void updateGamepadLearn(AppContext& app, double now);
void startCalibration(AppContext& app);
void startCalibrationCentre(AppContext& app);
void accumulateCalibration(AppContext& app);
void finishCalibration(AppContext& app);

// The picker entries: -1, then the present axes (buttons) of a connected pad, or the usual ones
// when none is, with the current choice wherever it is missing, in index order.
std::vector<int> axisChoices(const GamepadState& state, int current);
std::vector<int> buttonChoices(const GamepadState& state, int current);

}  // namespace mirsel
