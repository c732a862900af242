/*
 * Each pass, pollGamepad reads the pad into the one GamepadControl kept in the machine UI state,
 * lets Learn and calibration use that reading, then turns buttons into actions and sticks into
 * streamed jogs. Whenever control is not allowed it suspends instead, which ends the stick jog and
 * demands that sticks return to rest and buttons be released before they count again. Clock,
 * device and jog count come through gamepadHooks, so times compared with each other must come from
 * that same clock. Learn and calibration write into app.settings.gamepad and save it, and the next
 * pass works with the new values.
 */
#include "machineui/gamepadcontrol.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "machine/controller.h"
#include "machine/controllertables.h"
#include "machine/gamepad.h"
#include "machine/link.h"
#include "machine/profiles.h"
#include "machinejobs/jogging.h"
#include "machinejobs/machinecommands.h"
#include "machinejobs/machinestate.h"
#include "machineui/gamepaddevice.h"
#include "machineui/machineuistate.h"
#include "platform/window.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/settings.h"
#include "state/units.h"

namespace mirsel {

namespace {

// Seconds without a detected press or stick movement before a Learn gives up and leaves the old
// assignment in place.
constexpr double kGcLearnTimeout = 10.0;
constexpr int kGcButtonLearn = 10;  // learn targets from here on are an action's button

// Compares the axes and buttons as well as the name, so an open setup window follows each stick
// movement.
bool gcSameState(const GamepadState& a, const GamepadState& b) {
  return a.connected == b.connected && a.name == b.name && a.deviceFlag == b.deviceFlag && a.axes == b.axes &&
         a.axisPresent == b.axisPresent && a.axisIsTrigger == b.axisIsTrigger && a.pressed == b.pressed &&
         a.buttonPresent == b.buttonPresent;
}

// Moves the shared jog step by one within the machine's list.
void gcChangeStep(AppContext& app, int delta) {
  // The clamp stops at the ends of the list and also repairs an index left over from a longer one:
  // with 4 steps, index 6 and delta -1 give 5, which becomes 3.
  const std::vector<double> steps = currentJogSteps(app);
  if (steps.empty()) return;
  int32_t& index = machineJobsOf(app).jogStepIndex;
  index = std::clamp(index + delta, 0, int32_t(steps.size()) - 1);
  setStatus(app, "Jog step " + formatStepLength(app, steps[size_t(index)]) + " " + unitSuffix(app));
}

// Axes are numbered 0 X, 1 Y, 2 Z. When jogging is not allowed nothing is zeroed and no status
// appears.
void gcZero(AppContext& app, const std::vector<int>& axes, const std::string& what) {
  if (!canJog(app)) return;
  zeroAxes(app, axes);
  setStatus(app, "Gamepad: " + what);
}

// Control is suspended: no stick jog, the sticks must come back to rest, held buttons do nothing.
void gcSuspend(AppContext& app) {
  stopStickJog(app);
  gamepadControlOf(app).sticksRested = false;
  suppressGamepadButtons(app);
}

// Lists -1 for no assignment, then indices in ascending order. The present array is read only for
// a connected pad, and usual counts only without one. With count 8, usual 6, no pad and current 7
// the result is -1, 0 to 5, 7, so a stored choice stays selectable even when the pad lacks it.
std::vector<int> gcChoices(const std::array<bool, kGamepadButtons>* present, size_t count, bool connected,
                           int usual, int current) {
  std::vector<int> out{-1};
  for (int i = 0; i < int(count); ++i) {
    const bool listed = connected ? (*present)[size_t(i)] : i < usual;
    if (listed || i == current) out.push_back(i);
  }
  if (current >= int(count)) out.push_back(current);
  return out;
}

}  // namespace

// Created on first use, so callers need no set-up step; later calls return the same object.
GamepadControl& gamepadControlOf(AppContext& app) {
  MachineUiState& m = machineUiOf(app);
  if (!m.gamepad) m.gamepad = std::make_shared<GamepadControl>();
  return *m.gamepad;
}

GamepadHooks defaultGamepadHooks() {
  GamepadHooks h;
  h.now = [] { return secondsSinceStart(); };
  h.read = [](double now) { return readGamepad(now); };
  h.close = [] { closeGamepad(); };
  h.deviceMessage = [] { return gamepadDeviceMessage(); };
  h.jogsOutstanding = [] { return jogsOutstanding(); };
  return h;
}

// One set for the whole program, returned by reference so that a replaced member takes effect at
// the next call.
GamepadHooks& gamepadHooks() {
  static GamepadHooks hooks = defaultGamepadHooks();
  return hooks;
}

// The cancel goes to the controller only when endContinuousJog asks for it, so calling this in
// every suspended pass is fine.
void stopStickJog(AppContext& app) {
  if (endContinuousJog(gamepadControlOf(app).stickJog, gamepadHooks().now())) cancelJog(app);
}

void suppressGamepadButtons(AppContext& app) { resetButtonEdges(gamepadControlOf(app).edges); }

bool anyWindowFocused(const AppContext& app) {
  if (app.window && app.window->focused) return true;
  for (const std::shared_ptr<OwnWindow>& w : app.ownWindowList)
    if (w && w->window && w->window->focused) return true;
  return false;
}

// The setting is tested first: an open setup window keeps a pad connected with gamepad use off,
// and the text still says it is off.
std::string gamepadStatusText(AppContext& app) {
  if (!app.settings.gamepad.enabled) return "Gamepad off";
  const GamepadState& s = gamepadControlOf(app).state;
  return s.connected ? "Gamepad: " + s.name : "No gamepad";
}

void runGamepadAction(AppContext& app, GamepadAction action) {
  // Indexed by the action's own value, so the six step actions must stay the first enumerators, in
  // this order.
  static const std::array<std::array<int, 3>, 6> directions{
      {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}}};
  switch (action) {
    case GamepadAction::stepXMinus:
    case GamepadAction::stepXPlus:
    case GamepadAction::stepYMinus:
    case GamepadAction::stepYPlus:
    case GamepadAction::stepZMinus:
    case GamepadAction::stepZPlus: {
      const std::array<int, 3>& d = directions[size_t(action)];
      if (canJog(app)) jogStep(app, d[0], d[1], d[2]);
      return;
    }
    case GamepadAction::smallerStep: gcChangeStep(app, -1); return;
    case GamepadAction::biggerStep: gcChangeStep(app, 1); return;
    case GamepadAction::feedHold: {
      // Clearing sticksRested keeps a stick that is still pushed from starting a new jog in the
      // next pass.
      stopStickJog(app);
      gamepadControlOf(app).sticksRested = false;
      // The job is checked before the controller state, so a running job is paused through
      // pauseJob and the bare feed hold byte is left for motion outside a job.
      const ControllerState st = machineState(app);
      if (app.machineStatus.jobState == JobState::running) pauseJob(app);
      else if (st == ControllerState::jog) cancelJog(app);
      else if (st == ControllerState::run || st == ControllerState::home) sendRealtime(app, rtFeedHold);
      return;
    }
    // Only continues what is paused or held; it never starts a job.
    case GamepadAction::cycleStart:
      if (app.machineStatus.jobState == JobState::paused) resumeJob(app);
      else if (machineState(app) == ControllerState::hold) sendRealtime(app, rtCycleStart);
      return;
    case GamepadAction::zeroXY: gcZero(app, {0, 1}, "Zero XY"); return;
    case GamepadAction::zeroZ: gcZero(app, {2}, "Zero Z"); return;
    case GamepadAction::zeroAll: gcZero(app, {0, 1, 2}, "Zero all"); return;
    case GamepadAction::goToWorkZero:
      if (!canJog(app)) return;
      setStatus(app, "Gamepad: going to the work zero");
      goToZero(app);
      return;
    case GamepadAction::home:
      if (!canJog(app)) return;
      homeMachine(app);
      setStatus(app, "Gamepad: homing");
      return;
    // Enable and slowJog end up here: they are modifiers that pollGamepad reads as held buttons.
    default: return;
  }
}

bool pollGamepad(AppContext& app) {
  GamepadControl& g = gamepadControlOf(app);
  // A copy, so a Learn that finishes during this pass changes the assignments used for actions
  // only from the next pass on.
  const GamepadSettings settings = app.settings.gamepad;
  const GamepadHooks& hooks = gamepadHooks();
  const double now = hooks.now();
  const bool setupOpen = g.setup.open;
  // The setup window needs readings even with gamepad use off. Otherwise the device is closed
  // once, and the emptied state lets later passes return early.
  if (!settings.enabled && !setupOpen) {
    if (!g.state.connected && !g.stickJog.active) return false;
    stopStickJog(app);
    hooks.close();
    g.state = GamepadState{};
    return true;
  }
  const GamepadState previous = g.state;
  g.state = hooks.read(now);
  // Stick movement alone redraws only while the setup window is open.
  bool redraw = previous.connected != g.state.connected || previous.name != g.state.name;
  if (!redraw && setupOpen) redraw = !gcSameState(previous, g.state);
  if (setupOpen) {
    updateGamepadLearn(app, now);
    accumulateCalibration(app);
    // Relies on zeroXY to home being consecutive enumerators. These have a hold time, and
    // redrawing while progress is between 0 and 1 keeps its display moving.
    for (int a = int(GamepadAction::zeroXY); a <= int(GamepadAction::home); ++a) {
      const double p = holdProgress(g.edges, app.settings.gamepad, g.state, static_cast<GamepadAction>(a), now);
      if (p > 0 && p < 1) redraw = true;
    }
  }
  // Nothing moves the machine without a pad, while calibrating or learning, with gamepad use off,
  // or while another program has the keyboard when that is asked for.
  const bool inactive = !settings.enabled || (settings.onlyFocused && !anyWindowFocused(app));
  // Comes after Learn and calibration have seen the reading, so both advance while the machine
  // stays still.
  if (!g.state.connected || g.calibrationStep > 0 || g.learnTarget >= 0 || inactive) {
    gcSuspend(app);
    return redraw;
  }
  // With no enable button assigned the pad is always enabled.
  bool enabled = settings.buttons[gamepadActionIndex(GamepadAction::enable)] < 0 || actionHeld(settings, g.state, GamepadAction::enable);
  for (GamepadAction action : buttonActions(g.edges, settings, g.state, now)) {
    // Feed hold works without the enable button, so stopping never depends on a second button.
    if (action != GamepadAction::feedHold && !enabled) continue;
    runGamepadAction(app, action);
    redraw = true;
  }
  if (!g.sticksRested) {
    // A stick held over from before must come back to the centre before it jogs.
    g.sticksRested = sticksCentred(settings, g.state);
    // Clears enabled only after the button loop, so an off-centre stick blocks jogging but not the
    // buttons.
    if (!g.sticksRested) enabled = false;
  }
  // Stays zero when jogging is not allowed. continuousJogStep is still called with that zero
  // velocity, and its cancel result ends a jog in progress.
  std::array<double, 3> v{};
  if (enabled && canJog(app)) v = stickVector(settings, g.state);
  const MachineProfile& machine = profileInUse(app);
  // With speed 0.5, fine 0.2 and slowJog held, k is 0.1, so a jogFeedXY of 3000 becomes 300 for a
  // stick value of 1.
  const double k = settings.speed * (actionHeld(settings, g.state, GamepadAction::slowJog) ? settings.fine : 1.0);
  const std::array<double, 3> velocity{v[0] * machine.jogFeedXY * k, v[1] * machine.jogFeedXY * k,
                                       v[2] * machine.jogFeedZ * k};
  const JogStep step =
      continuousJogStep(g.stickJog, velocity, now, machineState(app) != ControllerState::jog, hooks.jogsOutstanding());
  if (step.cancel) {
    cancelJog(app);
    redraw = true;
  } else if (!step.line.empty()) {
    // The line only tells that a jog is due; what is sent is built by clipJog from the move and
    // feed.
    clipJog(app, step.move, step.feed);
    redraw = true;
  }
  return redraw;
}

void startGamepadLearn(AppContext& app, int target) {
  GamepadControl& g = gamepadControlOf(app);
  g.learnTarget = target;
  // The baseline: only what differs from this reading counts as the user's choice.
  g.snapshot = g.state;
  g.learnStart = gamepadHooks().now();
}

void updateGamepadLearn(AppContext& app, double now) {
  GamepadControl& g = gamepadControlOf(app);
  if (!g.setup.open || g.learnTarget < 0) return;
  if (now - g.learnStart > kGcLearnTimeout || !g.state.connected) {
    g.learnTarget = -1;
    return;
  }
  GamepadSettings& settings = app.settings.gamepad;
  if (g.learnTarget >= kGcButtonLearn) {
    const int action = g.learnTarget - kGcButtonLearn;
    // The lowest-numbered newly pressed button wins when several go down in one pass.
    for (int k = 0; k < kGamepadButtons; ++k) {
      if (!g.state.pressed[size_t(k)] || g.snapshot.pressed[size_t(k)]) continue;
      if (action < kGamepadActions) settings.buttons[size_t(action)] = k;
      g.learnTarget = -1;
      saveSettings(app);
      // The press that taught the button must not also run the action it now belongs to.
      suppressGamepadButtons(app);
      return;
    }
    // A button down when the Learn began counts once it has been let go and pressed again.
    for (size_t k = 0; k < size_t(kGamepadButtons); ++k)
      if (!g.state.pressed[k]) g.snapshot.pressed[k] = false;
    return;
  }
  int best = -1;
  // An axis must move by more than 0.5 from the snapshot, and the one that moved furthest wins:
  // movements of 0.6 and 0.8 pick the second. Smaller drift is ignored.
  double bestMove = 0.5;
  for (int k = 0; k < kGamepadAxes; ++k) {
    if (!g.state.axisPresent[size_t(k)]) continue;
    const double moved = std::fabs(g.state.axes[size_t(k)] - g.snapshot.axes[size_t(k)]);
    if (moved > bestMove) {
      bestMove = moved;
      best = k;
    }
  }
  if (best < 0 || g.learnTarget > 2) return;
  GamepadStick& stick = settings.sticks[size_t(g.learnTarget)];
  stick.axis = best;
  // A push that lowers the value, say from 0 to -0.8, sets invert; one that raises it clears it.
  stick.invert = g.snapshot.axes[size_t(best)] > g.state.axes[size_t(best)];
  g.learnTarget = -1;
  saveSettings(app);
}

void startCalibration(AppContext& app) {
  GamepadControl& g = gamepadControlOf(app);
  g.calibrationStep = 1;
  g.learnTarget = -1;
  // Both extremes start at the present value, so the range covers only positions really seen.
  g.seenLow = g.state.axes;
  g.seenHigh = g.state.axes;
}

void startCalibrationCentre(AppContext& app) {
  GamepadControl& g = gamepadControlOf(app);
  g.calibrationStep = 2;
  // Samples from an earlier run would shift the average.
  g.sum.fill(0);
  g.samples = 0;
}

void accumulateCalibration(AppContext& app) {
  GamepadControl& g = gamepadControlOf(app);
  if (g.calibrationStep == 1) {
    for (size_t k = 0; k < size_t(kGamepadAxes); ++k) {
      if (!g.state.axisPresent[k]) continue;
      g.seenLow[k] = std::min(g.seenLow[k], g.state.axes[k]);
      g.seenHigh[k] = std::max(g.seenHigh[k], g.state.axes[k]);
    }
  } else if (g.calibrationStep == 2) {
    // Absent axes are summed too, but finishCalibration skips them.
    for (size_t k = 0; k < size_t(kGamepadAxes); ++k) g.sum[k] += g.state.axes[k];
    g.samples += 1;
  }
}

void finishCalibration(AppContext& app) {
  GamepadControl& g = gamepadControlOf(app);
  // Without a centre sample there is nothing to average, so the stored calibration stays and only
  // the step is reset.
  if (g.samples > 0) {
    GamepadSettings& settings = app.settings.gamepad;
    for (size_t k = 0; k < size_t(kGamepadAxes); ++k) {
      // An axis that travelled less than 0.2 was not really moved and keeps its earlier
      // calibration.
      if (!g.state.axisPresent[k] || g.seenHigh[k] - g.seenLow[k] < 0.2) continue;
      const double lo = g.seenLow[k], hi = g.seenHigh[k];
      // The centre is the average at rest: a sum of 0.6 over 30 samples gives 0.02. The clamp is
      // needed because the resting phase does not widen the extremes.
      settings.calibration[k] = {lo, std::clamp(g.sum[k] / g.samples, lo, hi), hi};
      settings.calibrated[k] = true;
    }
    saveSettings(app);
    setStatus(app, "Gamepad calibrated");
  }
  g.calibrationStep = 0;
}

std::vector<int> axisChoices(const GamepadState& state, int current) {
  // gcChoices takes a button-sized array, so the axis flags are copied into one; this needs
  // kGamepadAxes to be no larger than kGamepadButtons.
  std::array<bool, kGamepadButtons> present{};
  std::copy(state.axisPresent.begin(), state.axisPresent.end(), present.begin());
  return gcChoices(&present, size_t(kGamepadAxes), state.connected, 6, current);
}

std::vector<int> buttonChoices(const GamepadState& state, int current) {
  // 17 matches the fixed button indices 0 to 16 that the device code assigns.
  return gcChoices(&state.buttonPresent, size_t(kGamepadButtons), state.connected, 17, current);
}

}  // namespace mirsel
