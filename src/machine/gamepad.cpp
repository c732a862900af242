/*
 * Turns raw pad input into button actions and jog lines, and keeps the settings that shape both as
 * JSON. The setters fill a GamepadState; calibratedAxis, stickCurve and stickVector shape its axes
 * into a direction, while buttonActions compares its buttons with the ButtonEdges left by the call
 * before. A velocity goes to continuousJogStep, whose ContinuousJog carries the stream's clock and
 * pending cancel from call to call. triggerButtons has to run after setAxis and setButton, since
 * it reads the presence flags they set, and holdProgress relies on press times that buttonActions
 * records.
 */
#include "machine/gamepad.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/jsonrecord.h"
#include "base/jsontree.h"
#include "machine/controllertables.h"

namespace mirsel {

namespace {

// In the order of GamepadAction's values. The labels are also the keys of the stored "buttons"
// object, so rewording one loses the binding saved under it.
const char* const kGamepadActionLabels[kGamepadActions] = {
    "Step X-",      "Step X+",          "Step Y-",      "Step Y+",      "Step Z-",
    "Step Z+",      "Smaller step",     "Bigger step",  "Slow jog while held",
    "Enable button", "Feed hold / stop", "Cycle start / resume", "Zero XY",
    "Zero Z",       "Zero all",         "Go to work zero", "Home"};

const char* const kGamepadButtonNames[17] = {
    "A (Cross)",    "B (Circle)",      "X (Square)",       "Y (Triangle)",      "LB (L1)",  "RB (R1)",
    "LT (L2)",      "RT (R2)",         "Back (Share)",     "Start (Options)",   "Left stick press",
    "Right stick press", "D-pad up",   "D-pad down",       "D-pad left",        "D-pad right", "Guide (PS)"};

const char* const kGamepadAxisNames[6] = {"Left stick X",  "Left stick Y", "Right stick X",
                                          "Right stick Y", "Left trigger", "Right trigger"};

constexpr int kDpadUp = 12, kDpadDown = 13, kDpadLeft = 14, kDpadRight = 15;

// A number within lo..hi; NaN and the infinities never reach a stored value.
double gamepadClamp(double v, double lo, double hi) {
  return v > lo ? (v < hi ? v : hi) : lo;
}

// A JSON integer of any width, clamped; another kind gives def.
int32_t gamepadInt(const Json* v, int32_t def, int32_t lo, int32_t hi) {
  if (!v) return def;
  // Unsigned values are compared at 64 bits before narrowing: 4294967295 gives hi, where a plain
  // cast would make it -1. This needs hi to be non-negative.
  if (v->is_number_unsigned()) {
    const uint64_t u = v->get<uint64_t>();
    return u > static_cast<uint64_t>(hi) ? hi : std::max(lo, static_cast<int32_t>(u));
  }
  if (v->is_number_integer()) return static_cast<int32_t>(std::clamp<int64_t>(v->get<int64_t>(), lo, hi));
  return def;
}

double gamepadNumber(const Json* v, double def) {
  return v && v->is_number() ? v->get<double>() : def;
}

bool gamepadBool(const Json* v, bool def) {
  return v && v->is_boolean() ? v->get<bool>() : def;
}

bool buttonDown(const GamepadState& state, int b) {
  return b >= 0 && b < kGamepadButtons && state.pressed[size_t(b)];
}

bool isLongPressAction(GamepadAction action) {
  return action >= GamepadAction::zeroXY && action <= GamepadAction::home;
}

}  // namespace

GamepadSettings defaultGamepadSettings() {
  return GamepadSettings{};
}

namespace {

using GS = GamepadSettings;

// A listed entry replaces its stick whole: without an axis it becomes -1, none. Sticks past the
// end of a shorter array keep what s already held.
void readGamepadSticks(const Json* v, const Json&, GS& s) {
  if (!v || !v->is_array()) return;
  for (size_t i = 0; i < 3 && i < v->size(); ++i) {
    const Json& e = (*v)[i];
    s.sticks[i].axis = gamepadInt(jsonGet(e, "axis"), -1, -1, kGamepadAxes - 1);
    s.sticks[i].invert = gamepadBool(jsonGet(e, "invert"), false);
  }
}

Json writeGamepadSticks(const GS& s) {
  Json sticks = Json::array();
  for (const GamepadStick& st : s.sticks) sticks.push_back(Json{{"axis", st.axis}, {"invert", st.invert}});
  return sticks;
}

// Actions whose label is no key keep their button; other keys are ignored.
void readGamepadButtons(const Json* v, const Json&, GS& s) {
  if (!v || !v->is_object()) return;
  for (int j = 0; j < kGamepadActions; ++j)
    if (const Json* b = jsonGet(*v, kGamepadActionLabels[j])) s.buttons[size_t(j)] = gamepadInt(b, -1, -1, kGamepadButtons - 1);
}

Json writeGamepadButtons(const GS& s) {
  Json buttons = Json::object();
  // Unbound actions are written too, as -1; left out, they would come back with their default
  // button on the next read.
  for (int j = 0; j < kGamepadActions; ++j) buttons[kGamepadActionLabels[j]] = s.buttons[size_t(j)];
  return buttons;
}

void readGamepadCalibration(const Json* v, const Json&, GS& s) {
  if (!v || !v->is_array()) return;
  for (const Json& e : *v) {
    // The full 32-bit range is let through so that a wrong axis number is skipped below. Clamped
    // to 0..15, an entry for axis 20 would overwrite the calibration of axis 15.
    const int32_t axis =
        gamepadInt(jsonGet(e, "axis"), -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    if (axis < 0 || axis >= kGamepadAxes) continue;
    s.calibration[size_t(axis)] = {gamepadNumber(jsonGet(e, "lo"), -1.0), gamepadNumber(jsonGet(e, "center"), 0.0),
                                   gamepadNumber(jsonGet(e, "hi"), 1.0)};
    s.calibrated[size_t(axis)] = true;
  }
}

// One entry per calibrated axis, in axis order.
Json writeGamepadCalibration(const GS& s) {
  Json cal = Json::array();
  for (int a = 0; a < kGamepadAxes; ++a) {
    if (!s.calibrated[size_t(a)]) continue;
    const GamepadCalibration& c = s.calibration[size_t(a)];
    cal.push_back(Json{{"axis", a}, {"lo", c.lo}, {"center", c.center}, {"hi", c.hi}});
  }
  return cal;
}

const JsonRecord<GS>& gamepadTable() {
  static const JsonRecord<GS> table{
      {},
      {jf::flag("enabled", &GS::enabled), jf::flag("onlyFocused", &GS::onlyFocused),
       jf::number("deadzone", &GS::deadzone, numberRange(0, 0.5)), jf::number("expo", &GS::expo, numberRange(1, 3)),
       jf::number("speed", &GS::speed, numberRange(0.05, 1)), jf::number("fine", &GS::fine, numberRange(0.05, 1)),
       jf::custom<GS>("sticks", readGamepadSticks, writeGamepadSticks),
       jf::custom<GS>("buttons", readGamepadButtons, writeGamepadButtons),
       jf::custom<GS>("calibration", readGamepadCalibration, writeGamepadCalibration)}};
  return table;
}

}  // namespace

GamepadSettings gamepadSettingsFromJson(const Json* node) {
  if (!node || !node->is_object()) return defaultGamepadSettings();
  return recordFromJson(gamepadTable(), *node, defaultGamepadSettings());
}

Json gamepadSettingsToJson(const GamepadSettings& settings) {
  return jsonFromRecord(gamepadTable(), settings);
}

std::string gamepadAxisName(int index) {
  if (index < 0) return "None";
  if (index < 6) return kGamepadAxisNames[index];
  return "Axis " + std::to_string(index - 5);
}

std::string gamepadButtonName(int index) {
  if (index < 0) return "None";
  if (index < 17) return kGamepadButtonNames[index];
  return "Button " + std::to_string(index - 16);
}

std::string gamepadActionName(int index) {
  return index >= 0 && index < kGamepadActions ? kGamepadActionLabels[index] : "";
}

void setAxis(GamepadState& state, int index, double value, bool isTrigger) {
  if (index < 0 || index >= kGamepadAxes) return;
  // A device that reports NaN still leaves a value the sticks can use.
  state.axes[size_t(index)] = std::isnan(value) ? 0.0 : gamepadClamp(value, -1, 1);
  state.axisPresent[size_t(index)] = true;
  state.axisIsTrigger[size_t(index)] = isTrigger;
}

void setButton(GamepadState& state, int index, bool pressed) {
  if (index < 0 || index >= kGamepadButtons) return;
  state.pressed[size_t(index)] = pressed;
  state.buttonPresent[size_t(index)] = true;
}

// Sets all four directions each time, so a hat back at 0, 0 releases them; a diagonal such as 1, 1
// holds right and up together.
void setHat(GamepadState& state, int x, int y) {
  setButton(state, kDpadUp, y > 0);
  setButton(state, kDpadDown, y < 0);
  setButton(state, kDpadLeft, x < 0);
  setButton(state, kDpadRight, x > 0);
}

// Axis 4 feeds button 6 and axis 5 feeds button 7. A button the device reported itself is left
// alone; buttonPresent stays false here so that a later call works the value out again.
void triggerButtons(GamepadState& state) {
  for (int k = 0; k < 2; ++k) {
    const size_t axis = size_t(4 + k), button = size_t(6 + k);
    if (state.axisPresent[axis] && state.axisIsTrigger[axis] && !state.buttonPresent[button])
      state.pressed[button] = state.axes[axis] > 0.5;
  }
}

double calibratedAxis(const GamepadSettings& settings, const GamepadState& state, int index) {
  if (index < 0 || index >= kGamepadAxes || !state.axisPresent[size_t(index)]) return 0;
  const double v = state.axes[size_t(index)];
  if (!settings.calibrated[size_t(index)]) return std::isnan(v) ? 0.0 : gamepadClamp(v, -1, 1);
  const GamepadCalibration& c = settings.calibration[size_t(index)];
  const double span = v >= c.center ? c.hi - c.center : c.center - c.lo;
  // The comparison form also turns a NaN span or value into 0.
  if (!(span > 0.05)) return 0;
  const double r = (v - c.center) / span;
  return std::isnan(r) ? 0.0 : gamepadClamp(r, -1, 1);
}

// Rescales what lies beyond the dead zone to start from 0, so there is no jump at its edge, then
// raises it to the power expo for finer control near the centre. With deadzone 0.15 and expo 2,
// 0.575 becomes 0.425 / 0.85 = 0.5 and then 0.25.
double stickCurve(const GamepadSettings& settings, double value) {
  if (!(std::fabs(value) > settings.deadzone)) return 0;
  double a = (std::fabs(value) - settings.deadzone) / std::max(1 - settings.deadzone, 1e-6);
  if (!(a <= 1)) a = 1;  // past the end, and NaN
  const double e = std::isnan(settings.expo) ? 1.0 : std::max(settings.expo, 1.0);
  return std::copysign(std::pow(a, e), value);
}

// The length limit covers X and Y only, not Z. Full deflection on both has length 1.414 and
// becomes 0.707 each, while 0.6 and 0.6 (length 0.849) pass unchanged.
std::array<double, 3> stickVector(const GamepadSettings& settings, const GamepadState& state) {
  std::array<double, 3> v{};
  for (size_t i = 0; i < 3; ++i) {
    const GamepadStick& st = settings.sticks[i];
    if (st.axis < 0) continue;
    const double c = stickCurve(settings, calibratedAxis(settings, state, st.axis));
    v[i] = st.invert ? -c : c;
  }
  // Diagonal motion no faster than straight motion.
  const double len = std::hypot(v[0], v[1]);
  if (len > 1) {
    v[0] /= len;
    v[1] /= len;
  }
  return v;
}

bool sticksCentred(const GamepadSettings& settings, const GamepadState& state) {
  const std::array<double, 3> v = stickVector(settings, state);
  return v[0] == 0 && v[1] == 0 && v[2] == 0;
}

void resetButtonEdges(ButtonEdges& edges) {
  // Marking the buttons down suppresses the press edge, and marking the long press as fired keeps
  // a stale pressTime from counting as a long hold. A release clears wasDown and the next press
  // clears longFired.
  edges.wasDown.fill(true);
  edges.longFired.fill(true);
}

// Works out edges per button first, then maps them to actions, so one button can carry both kinds:
// bound to "Smaller step" and "Zero XY", it fires the first on the press and the second once held
// for 0.8 s. Call it once per frame, as each call moves the edges on.
std::set<GamepadAction> buttonActions(ButtonEdges& edges, const GamepadSettings& settings, const GamepadState& state,
                            double now) {
  std::array<bool, kGamepadButtons> press{}, longPress{};
  for (size_t k = 0; k < size_t(kGamepadButtons); ++k) {
    const bool down = state.connected && state.pressed[k];
    if (down && !edges.wasDown[k]) {
      press[k] = true;
      edges.pressTime[k] = now;
      edges.longFired[k] = false;
    } else if (down && !edges.longFired[k] && now - edges.pressTime[k] >= kGamepadLongPress) {
      longPress[k] = true;
    }
    edges.wasDown[k] = down;
  }
  std::set<GamepadAction> fired;
  for (int j = 0; j < kGamepadActions; ++j) {
    const int b = settings.buttons[size_t(j)];
    const auto action = static_cast<GamepadAction>(j);
    // Slow jog and the enable button are states that last while held, for actionHeld to read, so
    // they are not fired here.
    if (b < 0 || b >= kGamepadButtons || action == GamepadAction::slowJog || action == GamepadAction::enable) continue;
    if (isLongPressAction(action) ? longPress[size_t(b)] : press[size_t(b)]) fired.insert(action);
  }
  for (size_t k = 0; k < size_t(kGamepadButtons); ++k)
    if (longPress[k]) edges.longFired[k] = true;
  return fired;
}

bool actionHeld(const GamepadSettings& settings, const GamepadState& state, GamepadAction action) {
  const size_t i = gamepadActionIndex(action);
  return i < size_t(kGamepadActions) && buttonDown(state, settings.buttons[i]);
}

double holdProgress(const ButtonEdges& edges, const GamepadSettings& settings, const GamepadState& state, GamepadAction action,
                    double now) {
  if (!actionHeld(settings, state, action)) return 0;
  const size_t b = size_t(settings.buttons[gamepadActionIndex(action)]);
  // Until buttonActions has seen this press, pressTime still belongs to an earlier one.
  if (!edges.wasDown[b]) return 0;
  return gamepadClamp((now - edges.pressTime[b]) / kGamepadLongPress, 0, 1);
}

namespace {

void stopContinuousJog(ContinuousJog& jog, double now, JogStep& out) {
  jog.active = false;
  jog.cancelPending = true;
  jog.cancelTime = now;
  out.cancel = true;
}

}  // namespace

// Each move is worth 0.1 s of travel (3000 mm/min gives 5 mm), and nextTime estimates when the
// moves sent so far run out. Stops and sharp turns are looked at before the limits on sending, so
// a full queue cannot delay a cancel.
JogStep continuousJogStep(ContinuousJog& jog, const std::array<double, 3>& velocity, double now,
                          bool controllerNotJogging, int outstanding) {
  JogStep out;
  const double speed = std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]);
  // The comparison form: a NaN velocity stops like a centred stick.
  if (!(speed >= 1)) {
    if (jog.active) stopContinuousJog(jog, now, out);
    return out;
  }
  const std::array<double, 3> dir{velocity[0] / speed, velocity[1] / speed, velocity[2] / speed};
  // A dot product below 0.2 is a turn of more than about 78 degrees: from X+ to Y+ it is 0, and
  // the stream is cancelled so that queued moves do not carry on the old way. X+ to the XY
  // diagonal gives 0.707 and streams on.
  if (jog.active && jog.dir[0] * dir[0] + jog.dir[1] * dir[1] + jog.dir[2] * dir[2] < 0.2) {
    stopContinuousJog(jog, now, out);
    return out;
  }
  if (jog.cancelPending) {
    const double since = now - jog.cancelTime;
    // After a cancel nothing is sent for 0.15 s, then not until the controller has left its Jog
    // state; after 2 s the wait is given up, so a missing report cannot block jogging for good.
    if (since < 0.15 || (since < 2.0 && !controllerNotJogging)) return out;
    jog.cancelPending = false;
  }
  if (!jog.active) {
    jog.active = true;
    jog.nextTime = now;
    jog.dir = dir;
  }
  if (outstanding >= 3) return out;
  if (jog.nextTime - now > 0.25) return out;
  // After a stall the clock restarts from now instead of catching up: nextTime 5.0 at now 5.4
  // becomes 5.5, so no burst of late moves follows.
  jog.nextTime = std::max(jog.nextTime, now) + 0.1;
  jog.dir = dir;
  out.move = {velocity[0] / 600, velocity[1] / 600, velocity[2] / 600};
  out.feed = speed;
  out.line = jogCommand({out.move[0], out.move[1], out.move[2]}, speed, false, true);
  return out;
}

// Makes the same state change as stopContinuousJog, for a stop from outside the planner. A second
// call returns false, so the caller cancels once.
bool endContinuousJog(ContinuousJog& jog, double now) {
  if (!jog.active) return false;
  jog.active = false;
  jog.cancelPending = true;
  jog.cancelTime = now;
  return true;
}

}  // namespace mirsel
