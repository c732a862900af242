/*
 * Draws the window in which the gamepad's sticks, buttons, speeds and calibration are set, redrawn
 * from the current state on each frame it is open. The rows write straight into the gamepad
 * settings of the app and save them as soon as a widget reports a change. Learning and calibrating
 * span many frames, so their progress lives in GamepadControl as learnTarget and calibrationStep;
 * the buttons here start, advance or cancel them, and closing the window resets both. Opening only
 * sets flags, and gamepadSetupDialog acts on them at its next call and keeps the Setup's own open
 * flag and the window's in agreement.
 */
#include "machineui/gamepadsetup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "machine/gamepad.h"
#include "machineui/gamepadcontrol.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

std::string gsTwoDecimals(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// The Learn button of a row: "Cancel" while that row is learnt.
void gsLearnButton(AppContext& app, GamepadControl& g, int target) {
  UiContext& ui = *app.ui;
  // One number names the row being learnt in the whole window: 0 to 2 for the sticks, 10 plus the
  // action for the buttons, -1 for none. A new kind of row needs numbers outside these ranges.
  const bool learning = g.learnTarget == target;
  // Learn needs a connected gamepad, but Cancel stays usable without one, so a Learn can still be
  // ended after the gamepad is unplugged.
  if (button(ui, learning ? "Cancel" : "Learn...", learning ? ButtonKind::primary : ButtonKind::normal, Icon::none, 0,
             !learning && !g.state.connected)) {
    if (learning) g.learnTarget = -1;
    else startGamepadLearn(app, target);
  }
}

// A picker of indices named by `name`; true when the choice changed.
template <class Name>
bool gsPicker(UiContext& ui, const std::string& id, int32_t& choice, const std::vector<int>& choices, Name name) {
  std::vector<std::string> items;
  // When the current choice is not in the list, the first entry is shown, yet the choice itself
  // stays as it is until the user picks something.
  int32_t index = 0;
  for (size_t i = 0; i < choices.size(); ++i) {
    items.push_back(choices[i] < 0 ? "None" : name(choices[i]));
    if (choices[i] == choice) index = int32_t(i);
  }
  const Rect r = nextRect(ui, rowHeight(ui), 0);
  noteWidget(ui, id, r);
  if (!comboList(ui, widgetId(ui, id), index, items, r, false)) return false;
  // The list works with positions, the setting with values: with choices {-1, 2, 5}, picking the
  // third entry gives index 2 and stores 5.
  choice = choices[size_t(std::clamp(index, 0, int32_t(choices.size()) - 1))];
  return true;
}

// The connection is asked before the setting, so a connected gamepad is named even if its use is
// switched off. With none connected, a message from the device layer takes the place of the
// general advice on plugging one in.
void gsDeviceLine(AppContext& app, const GamepadControl& g) {
  UiContext& ui = *app.ui;
  if (g.state.connected) {
    std::string text = "Connected: " + g.state.name;
    if (!g.state.deviceFlag) text += "  (layout unknown: use Learn for its buttons)";
    label(ui, text, 0, 0, TextTone::normal, true);
  } else if (app.settings.gamepad.enabled) {
    label(ui, "No gamepad found", 0, 0, TextTone::normal, true);
    const std::string message = gamepadHooks().deviceMessage();
    paragraph(ui,
              message.empty() ? "Plug one in by USB, or pair it over Bluetooth in the system's settings; Mirsel "
                                "finds it within a couple of seconds."
                              : message + ".",
              TextTone::muted);
  } else {
    label(ui, "The gamepad is off", 0, 0, TextTone::normal, true);
  }
}

void gsSticks(AppContext& app, GamepadControl& g) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  GamepadSettings& settings = app.settings.gamepad;
  addSpace(ui, 6 * s);
  heading(ui, "Sticks");
  paragraph(ui,
            "A stick jogs while it is pushed, faster the further it goes, up to the jog feed of the machine in use "
            "(Feed XY, Feed Z); let go and the machine stops.",
            TextTone::muted);
  // Worked out once before the rows, so an axis or Invert changed below shows in its meter from
  // the next frame on.
  const std::array<double, 3> v = stickVector(settings, g.state);
  static const std::array<const char*, 3> names{"Jog X", "Jog Y", "Jog Z"};
  for (int i = 0; i < 3; ++i) {
    GamepadStick& stick = settings.sticks[size_t(i)];
    // Each row repeats the labels "Invert" and "Learn...", so the row's index goes into the widget
    // ids to keep them apart.
    pushIdIndex(ui, i);
    beginRow(ui, rowHeight(ui), {70 * s, 150 * s, 70 * s, 90 * s, 0});
    label(ui, names[size_t(i)]);
    bool changed = gsPicker(ui, "padstick" + std::to_string(i), stick.axis, axisChoices(g.state, stick.axis),
                            [](int k) { return gamepadAxisName(k); });
    // The |= calls the checkbox even when the picker has already changed; with || it would be
    // skipped, and so not drawn, in that frame.
    changed |= checkbox(ui, "Invert", stick.invert);
    gsLearnButton(app, g, i);
    drawAxisMeter(ui, nextRect(ui, rowHeight(ui), 0), v[size_t(i)], true, {});
    endRow(ui);
    popId(ui);
    if (changed) saveSettings(app);
    if (g.learnTarget == i)
      label(ui, i == 0 ? "    Now push the stick right..." : "    Now push the stick up...", 0, 0, TextTone::muted);
  }
}

void gsNumbers(AppContext& app) {
  UiContext& ui = *app.ui;
  const double w = 140 * ui.scale;
  GamepadSettings& settings = app.settings.gamepad;
  // The settings hold fractions and the rows show percent, so the limits and steps are in percent
  // too: a dead zone of 0.1 is shown as 10, and its limit of 50 is stored as 0.5.
  struct Percent {
    const char* name;
    double* value;
    double min, max, step;
    const char* unit;
  };
  const std::array<Percent, 3> percents{{{"Top speed", &settings.speed, 5, 100, 5, "% of the jog feed"},
                                         {"Slow jog speed", &settings.fine, 5, 100, 5, "% of the top speed"},
                                         {"Dead zone", &settings.deadzone, 0, 50, 1, "% of the stick's travel"}}};
  bool changed = false;
  for (const Percent& p : percents) {
    // Editing works on a copy that is written back only after a change, so merely showing a value
    // never disturbs it by rounding through 100 and back.
    double shown = *p.value * 100;
    if (numberRow(ui, p.name, shown, p.min, p.max, p.step, 0, p.unit, w)) {
      *p.value = shown / 100;
      changed = true;
    }
  }
  // The curve is no percentage: it is edited in place, between 1 and 3, without scaling.
  changed |=
      numberRow(ui, "Response curve", settings.expo, 1, 3, 0.1, 1, "1 straight, 3 fine near the centre", w);
  if (changed) saveSettings(app);
}

void gsButtons(AppContext& app, GamepadControl& g, double now) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  GamepadSettings& settings = app.settings.gamepad;
  addSpace(ui, 6 * s);
  heading(ui, "Buttons");
  paragraph(ui,
            "Zero XY, Zero Z, Zero all, Go to work zero and Home need their button held for a moment. With an Enable "
            "button chosen, nothing moves unless it is held (Feed hold always works).",
            TextTone::muted);
  for (int a = 0; a < kGamepadActions; ++a) {
    int32_t& choice = settings.buttons[size_t(a)];
    // The offset of 100 keeps these ids clear of the stick rows, which use 0 to 2.
    pushIdIndex(ui, 100 + a);
    beginRow(ui, rowHeight(ui), {170 * s, 150 * s, 90 * s, 0});
    label(ui, gamepadActionName(a));
    const bool changed = gsPicker(ui, "padbtn" + std::to_string(a), choice, buttonChoices(g.state, choice),
                                  [](int k) { return gamepadButtonName(k); });
    gsLearnButton(app, g, 10 + a);
    // The last cell shows the prompt while this row is learnt and otherwise the light that tells
    // whether the action's button is held.
    if (g.learnTarget == 10 + a) {
      label(ui, "Press the button...", 0, 0, TextTone::muted);
    } else {
      const Rect cell = nextRect(ui, rowHeight(ui), 0);
      const auto action = static_cast<GamepadAction>(a);
      if (actionHeld(settings, g.state, action)) {
        const double d = 12 * s;
        fillCircle(*ui.canvas, {cell.x + d / 2, cell.y + cell.h / 2}, d / 2, ui.theme.accent);
        // The hold-down actions are recognised as one range of GamepadAction, from zeroXY to home,
        // so an action inserted between those two gets a progress bar as well. The bar starts 18
        // units in, clear of the 12-unit light, and its width is kept from going negative in a
        // narrow cell.
        if (a >= int(GamepadAction::zeroXY) && a <= int(GamepadAction::home))
          drawAxisMeter(ui, {cell.x + 18 * s, cell.y, std::max(cell.w - 18 * s, 0.0), cell.h},
                        holdProgress(g.edges, settings, g.state, action, now), false, {});
      }
    }
    endRow(ui);
    popId(ui);
    if (changed) saveSettings(app);
  }
}

void gsAxisRows(AppContext& app, const GamepadControl& g) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const GamepadSettings& settings = app.settings.gamepad;
  for (int k = 0; k < kGamepadAxes; ++k) {
    const size_t i = size_t(k);
    if (!g.state.axisPresent[i]) continue;
    std::vector<double> marks;
    // In the first calibration step the marks are the extremes seen so far, so they spread as the
    // sticks are moved. At other times they are the stored ends and centre, and an axis without
    // calibration has none.
    if (g.calibrationStep == 1) marks = {g.seenLow[i], g.seenHigh[i]};
    else if (settings.calibrated[i])
      marks = {settings.calibration[i].lo, settings.calibration[i].center, settings.calibration[i].hi};
    // The raw reading comes first and, on a calibrated axis, the corrected one after it: a stick
    // resting at 0.08 that is corrected to zero reads "0.08 > 0.00".
    std::string text = gsTwoDecimals(g.state.axes[i]);
    if (settings.calibrated[i]) text += " > " + gsTwoDecimals(calibratedAxis(settings, g.state, k));
    beginRow(ui, rowHeight(ui), {130 * s, -1, 110 * s});
    label(ui, gamepadAxisName(k));
    // The meter gets the raw value, not the corrected one, as the marks are on the raw scale.
    drawAxisMeter(ui, nextRect(ui, rowHeight(ui), 0), g.state.axes[i], true, marks);
    label(ui, text, 0, 0, TextTone::muted);
    endRow(ui);
  }
  addSpace(ui, 4 * s);
  label(ui, "Buttons held:", 0, 0, TextTone::muted);
  std::string held;
  for (int b = 0; b < kGamepadButtons; ++b)
    if (g.state.pressed[size_t(b)]) held += (held.empty() ? "" : ", ") + gamepadButtonName(b);
  paragraph(ui, held.empty() ? "none" : held);
}

void gsCalibration(AppContext& app, GamepadControl& g) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  addSpace(ui, 6 * s);
  heading(ui, "Calibration");
  paragraph(ui,
            "Sticks that do not rest at the centre or do not reach their ends jog on their own or never reach full "
            "speed: calibrate them. Nothing moves the machine while calibrating or learning.",
            TextTone::muted);
  // Step 1 gathers the ends, step 2 the resting centre, and any other value shows the idle
  // buttons. Next and Done hand over to the functions that do the work, while Cancel merely
  // returns to 0.
  if (g.calibrationStep == 1 || g.calibrationStep == 2) {
    const bool first = g.calibrationStep == 1;
    noticeText(ui,
               first ? "Move every stick and trigger all the way to its ends, round and round, then press Next."
                     : "Let go of every stick and trigger, then press Done.",
               Icon::info, {});
    beginRow(ui, rowHeight(ui), {110 * s, 110 * s});
    if (button(ui, first ? "Next" : "Done", ButtonKind::primary)) {
      if (first) startCalibrationCentre(app);
      else finishCalibration(app);
    }
    if (button(ui, "Cancel")) g.calibrationStep = 0;
    endRow(ui);
  } else {
    beginRow(ui, rowHeight(ui), {130 * s, 150 * s});
    if (button(ui, "Calibrate...", ButtonKind::normal, Icon::none, 0, !g.state.connected)) startCalibration(app);
    if (button(ui, "Reset calibration")) {
      // Only the flags are cleared. The old numbers stay in the settings, but without their flag
      // the axis rows no longer show them.
      app.settings.gamepad.calibrated.fill(false);
      saveSettings(app);
    }
    endRow(ui);
  }
  if (g.state.connected) gsAxisRows(app, g);
}

void gsFooter(AppContext& app, GamepadControl& g) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  beginRow(ui, rowHeight(ui), {130 * s, -1, 90 * s});
  if (button(ui, "Defaults")) {
    GamepadSettings& settings = app.settings.gamepad;
    GamepadSettings fresh = defaultGamepadSettings();
    // The measured calibration is carried over with its flags, so Defaults does not force a new
    // one. All other gamepad settings are replaced, the on/off choice included.
    fresh.calibration = settings.calibration;
    fresh.calibrated = settings.calibrated;
    settings = fresh;
    saveSettings(app);
  }
  // The empty label takes up the middle column, so that Close lands in the third.
  label(ui, "");
  if (button(ui, "Close", ButtonKind::primary)) {
    g.setup.open = false;
    saveSettings(app);
  }
  endRow(ui);
}

}  // namespace

void openGamepadSetup(AppContext& app) {
  GamepadControl& g = gamepadControlOf(app);
  g.setup.open = true;
  // Clearing setUp makes the next gamepadSetupDialog open and place the window anew; the window
  // object itself is made there on first use.
  g.setup.setUp = false;
  g.calibrationStep = 0;
  g.learnTarget = -1;
}

std::shared_ptr<DialogState> gamepadSetupState(AppContext& app) { return gamepadControlOf(app).window; }

void gamepadSetupDialog(AppContext& app) {
  GamepadControl& g = gamepadControlOf(app);
  if (g.setup.open && app.ui) {
    UiContext& ui = *app.ui;
    const double s = ui.scale;
    if (!g.window) g.window = std::make_shared<DialogState>();
    // Done once for each opening: clearing placed on every frame would keep undoing the window's
    // position.
    if (!g.setup.setUp) {
      g.window->open = true;
      g.window->placed = false;
      g.window->footerHeight = rowHeight(ui) + 2 * spacing(ui);
      g.setup.setUp = true;
    }
    if (beginDialog(ui, "gamepadsetup", "Gamepad Setup", g.window, 640 * s, 700 * s, kStandardDialog)) {
      // The label is put back before endDialog, so widgets drawn later do not inherit "gamepad".
      const std::string outerLabel = ui.contextLabel;
      ui.contextLabel = "gamepad";
      gsDeviceLine(app, g);
      GamepadSettings& settings = app.settings.gamepad;
      bool changed = checkbox(ui, "Use a gamepad for jogging and the machine controls", settings.enabled);
      changed |= checkbox(ui, "Only while Mirsel is the active window", settings.onlyFocused);
      if (changed) saveSettings(app);
      gsSticks(app, g);
      gsNumbers(app);
      gsButtons(app, g, gamepadHooks().now());
      gsCalibration(app, g);
      dialogFooter(ui, 0);
      gsFooter(app, g);
      ui.contextLabel = outerLabel;
      endDialog(ui);
    }
    // The close box clears the window's own flag; the Setup follows it.
    if (!g.window->open) g.setup.open = false;
    // The other direction: Close in the footer clears only the Setup's flag, which is passed on
    // here. After both lines the two flags agree.
    if (!g.setup.open) g.window->open = false;
  }
  // A window no longer shown ends a calibration or a Learn under way.
  if (!g.setup.open) {
    g.calibrationStep = 0;
    g.learnTarget = -1;
  }
}

void drawAxisMeter(UiContext& ui, const Rect& r, double value, bool signedMeter, const std::vector<double>& marks) {
  // Written as negated comparisons so that a NaN size is turned away too, as NaN > 0 is false.
  if (!(r.w > 0) || !(r.h > 0)) return;
  Canvas& c = *ui.canvas;
  const Rect track{r.x, r.y + r.h / 4, r.w, r.h / 2};
  const double radius = track.h / 2;
  fillRoundRect(c, track, radius, ui.theme.trackBg);
  // NaN is replaced first because clamp would let it through.
  const double v = std::isnan(value) ? 0.0 : std::clamp(value, signedMeter ? -1.0 : 0.0, 1.0);
  const double from = signedMeter ? track.x + track.w / 2 : track.x;
  // On a signed track from 0 to 100, -0.5 gives from = 50 and to = 25, so the fill covers 25 to
  // 50; unsigned, 0.5 fills 0 to 50.
  const double to = signedMeter ? track.x + track.w / 2 * (1 + v) : track.x + track.w * v;
  const double left = std::min(from, to), width = std::fabs(to - from);
  // A short fill gets a smaller radius, at most half its width, so its round ends still fit.
  if (width > 0) fillRoundRect(c, {left, track.y, width, track.h}, std::min(radius, width / 2), ui.theme.accent);
  if (signedMeter) fillRect(c, {track.x + track.w / 2 - 0.5 * ui.scale, r.y, ui.scale, r.h}, ui.theme.textMuted);
  const double markWidth = 2 * ui.scale;
  for (double m : marks) {
    if (std::isnan(m)) continue;
    // Marks are placed on the signed scale even on an unsigned meter: -1 at the left end, 0 in the
    // middle, 1 at the right end.
    const double x = track.x + track.w / 2 * (1 + std::clamp(m, -1.0, 1.0));
    fillRect(c, {x - markWidth / 2, track.y - 2 * ui.scale, markWidth, track.h + 4 * ui.scale}, ui.theme.text);
  }
}

}  // namespace mirsel
