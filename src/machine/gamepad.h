// What the program keeps and computes about a gamepad: the user's settings (stored with the
// preferences under "gamepad"), the state the device fills each frame, stick shaping, presses and
// long presses, and the planner that turns a stick's velocity into a stream of short relative jogs
// that never runs far ahead of the machine. Finding and reading the device is the Machine panel's.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "base/json.h"

namespace mirsel {

inline constexpr int kGamepadAxes = 16;
inline constexpr int kGamepadButtons = 64;
inline constexpr int kGamepadActions = 17;

// The actions a button can be bound to, by index.
enum class GamepadAction : int {
  stepXMinus = 0,
  stepXPlus = 1,
  stepYMinus = 2,
  stepYPlus = 3,
  stepZMinus = 4,
  stepZPlus = 5,
  smallerStep = 6,
  biggerStep = 7,
  slowJog = 8,
  enable = 9,
  feedHold = 10,
  cycleStart = 11,
  zeroXY = 12,
  zeroZ = 13,
  zeroAll = 14,
  goToWorkZero = 15,
  home = 16,
};
// Where an action's button sits in GamepadSettings::buttons.
inline constexpr size_t gamepadActionIndex(GamepadAction a) { return size_t(a); }

// How long a button of a long-press action is held before the action fires.
inline constexpr double kGamepadLongPress = 0.8;

struct GamepadStick {
  int32_t axis = -1;  // the gamepad axis driving the machine axis; -1 none
  bool invert = false;
  bool operator==(const GamepadStick&) const = default;
};

struct GamepadCalibration {
  double lo = 0;
  double center = 0;
  double hi = 0;
  bool operator==(const GamepadCalibration&) const = default;
};

struct GamepadSettings {
  bool enabled = true;
  bool onlyFocused = true;
  std::array<GamepadStick, 3> sticks{{{0, false}, {1, false}, {3, false}}};
  std::array<int32_t, kGamepadActions> buttons{14, 15, 13, 12, 4, 5, 2, 3, 6, -1, 1, 0, 8, 9, -1, -1, -1};
  double deadzone = 0.15;
  double expo = 2.0;
  double speed = 1.0;
  double fine = 0.25;
  std::array<GamepadCalibration, kGamepadAxes> calibration{};
  std::array<bool, kGamepadAxes> calibrated{};

  bool operator==(const GamepadSettings&) const = default;
};

struct GamepadState {
  bool connected = false;
  std::string name;
  bool deviceFlag = false;  // the device's own
  std::array<double, kGamepadAxes> axes{};
  std::array<bool, kGamepadAxes> axisPresent{};
  std::array<bool, kGamepadAxes> axisIsTrigger{};
  std::array<bool, kGamepadButtons> pressed{};
  std::array<bool, kGamepadButtons> buttonPresent{};
};

// Kept between frames by the gamepad poll.
struct ButtonEdges {
  std::array<bool, kGamepadButtons> wasDown{};
  std::array<double, kGamepadButtons> pressTime{};
  std::array<bool, kGamepadButtons> longFired{};
};

struct ContinuousJog {
  bool active = false;
  double nextTime = 0;
  std::array<double, 3> dir{};
  bool cancelPending = false;
  double cancelTime = 0;
};

// One frame's output of the planner: a jog cancel to send, or a jog line (empty: nothing to post).
struct JogStep {
  bool cancel = false;
  std::string line;
  std::array<double, 3> move{};  // mm
  double feed = 0;               // mm/min
};

GamepadSettings defaultGamepadSettings();
// Never fails: a value that is missing or of the wrong kind keeps its default, numbers are clamped,
// unknown keys are ignored.
GamepadSettings gamepadSettingsFromJson(const Json* node);
Json gamepadSettingsToJson(const GamepadSettings& settings);

std::string gamepadAxisName(int index);
std::string gamepadButtonName(int index);
std::string gamepadActionName(int index);

// The device's setters.
void setAxis(GamepadState& state, int index, double value, bool isTrigger);
void setButton(GamepadState& state, int index, bool pressed);
void setHat(GamepadState& state, int x, int y);
// A pad that reports its triggers only as axes still gets the two trigger buttons.
void triggerButtons(GamepadState& state);

double calibratedAxis(const GamepadSettings& settings, const GamepadState& state, int index);
double stickCurve(const GamepadSettings& settings, double value);
// X, Y and Z, each -1..1; the XY part never longer than 1.
std::array<double, 3> stickVector(const GamepadSettings& settings, const GamepadState& state);
bool sticksCentred(const GamepadSettings& settings, const GamepadState& state);

// A button already held when the pad appears fires nothing until it is released.
void resetButtonEdges(ButtonEdges& edges);
// The actions that fired this frame (now in seconds).
std::set<GamepadAction> buttonActions(ButtonEdges& edges, const GamepadSettings& settings, const GamepadState& state, double now);
bool actionHeld(const GamepadSettings& settings, const GamepadState& state, GamepadAction action);
// How far a long press has come, 0..1.
double holdProgress(const ButtonEdges& edges, const GamepadSettings& settings, const GamepadState& state, GamepadAction action,
                    double now);

// Called every frame while the sticks drive the machine; velocity in mm/min. controllerNotJogging:
// the controller is not in its Jog state; outstanding: the link's jogs not yet answered.
JogStep continuousJogStep(ContinuousJog& jog, const std::array<double, 3>& velocity, double now,
                          bool controllerNotJogging, int outstanding);
// Stops a running stream; true when it was running (the caller then cancels the jog).
bool endContinuousJog(ContinuousJog& jog, double now);

}  // namespace mirsel
