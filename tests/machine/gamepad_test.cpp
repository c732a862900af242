#include "machine/gamepad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/jsontree.h"
#include "machine/controllertables.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

GamepadSettings padFromText(const std::string& text) {
  const Json j = parseJson(text);
  return gamepadSettingsFromJson(&j);
}

TEST(GamepadSettingsRead, FallbacksAndClamps) {
  const GamepadSettings d = defaultGamepadSettings();
  // Missing and of another kind: the defaults.
  EXPECT_EQ(gamepadSettingsFromJson(nullptr), d);
  EXPECT_EQ(padFromText("3"), d);
  EXPECT_EQ(padFromText("[]"), d);
  EXPECT_EQ(padFromText(R"({"enabled": 1, "deadzone": "0.3", "sticks": {}, "buttons": [], "calibration": 4})"), d);

  struct Case {
    const char* json;
    double deadzone, expo, speed, fine;
  } numbers[] = {
      {R"({"deadzone": 0.9})", 0.5, 2, 1, 0.25},
      {R"({"expo": 0.5})", 0.15, 1, 1, 0.25},
      {R"({"speed": 0})", 0.15, 2, 0.05, 0.25},
      {R"({"fine": 7, "expo": 3.5, "deadzone": -1})", 0, 3, 1, 1},
      {R"({"speed": 1, "fine": 0.5, "expo": 2})", 0.15, 2, 1, 0.5},  // integers read as floats
  };
  for (const Case& c : numbers) {
    const GamepadSettings s = padFromText(c.json);
    EXPECT_EQ(s.deadzone, c.deadzone) << c.json;
    EXPECT_EQ(s.expo, c.expo) << c.json;
    EXPECT_EQ(s.speed, c.speed) << c.json;
    EXPECT_EQ(s.fine, c.fine) << c.json;
  }

  // One stick element: X takes axis 2; Y and Z keep theirs. A stick without "axis" drives nothing.
  GamepadSettings s = padFromText(R"({"sticks": [{"axis": 2}]})");
  EXPECT_EQ(s.sticks[0].axis, 2);
  EXPECT_FALSE(s.sticks[0].invert);
  EXPECT_EQ(s.sticks[1].axis, 1);
  EXPECT_EQ(s.sticks[2].axis, 3);
  s = padFromText(R"({"sticks": [{"axis": 0, "invert": true}, {"invert": true}, {"axis": 40}, {"axis": 5}]})");
  EXPECT_TRUE(s.sticks[0].invert);
  EXPECT_EQ(s.sticks[1].axis, -1);
  EXPECT_EQ(s.sticks[2].axis, 15);

  // Buttons: clamped, another kind unbinds, unknown keys ignored, absent actions keep theirs.
  s = padFromText(R"({"buttons": {"Home": 99, "Zero XY": "A", "Step X-": -7, "Jump": 3, "Zero Z": 1.0}})");
  EXPECT_EQ(s.buttons[gamepadActionIndex(GamepadAction::home)], 63);
  EXPECT_EQ(s.buttons[gamepadActionIndex(GamepadAction::zeroXY)], -1);
  EXPECT_EQ(s.buttons[gamepadActionIndex(GamepadAction::stepXMinus)], -1);
  EXPECT_EQ(s.buttons[gamepadActionIndex(GamepadAction::zeroZ)], -1);
  EXPECT_EQ(s.buttons[gamepadActionIndex(GamepadAction::cycleStart)], 0);
  s = padFromText(R"({"buttons": {"Home": 99999999999999, "Zero all": -99999999999999}})");
  EXPECT_EQ(s.buttons[gamepadActionIndex(GamepadAction::home)], 63);
  EXPECT_EQ(s.buttons[gamepadActionIndex(GamepadAction::zeroAll)], -1);

  // Calibration: axis 20 and a missing axis are skipped; missing ends take -1, 0, 1.
  s = padFromText(R"({"calibration": [{"axis": 20, "lo": -2}, {"lo": -0.5}, {"axis": 3, "hi": 0.8}]})");
  for (int a = 0; a < kGamepadAxes; ++a) EXPECT_EQ(s.calibrated[size_t(a)], a == 3) << a;
  EXPECT_EQ(s.calibration[3].lo, -1.0);
  EXPECT_EQ(s.calibration[3].center, 0.0);
  EXPECT_EQ(s.calibration[3].hi, 0.8);
}

TEST(GamepadSettingsWrite, KeysInOrderAndRoundTrip) {
  GamepadSettings s = defaultGamepadSettings();
  s.calibrated[7] = true;
  s.calibration[7] = {-0.8, 0.1, 0.9};
  s.calibrated[2] = true;
  s.calibration[2] = {-1, 0, 1};
  s.sticks[1].invert = true;
  s.deadzone = 0.2;
  const std::string text = jsonPrettyText(gamepadSettingsToJson(s));
  const Json again = parseJson(text);
  EXPECT_EQ(gamepadSettingsFromJson(&again), s);
  EXPECT_EQ(jsonPrettyText(gamepadSettingsToJson(gamepadSettingsFromJson(&again))), text);

  // An independent reader keeps the order the file has.
  const std::string path = testsupport::freshScratchPath("gamepad_keys.json");
  ASSERT_TRUE(testsupport::writeFile(path, text));
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c",
                     "import json,sys\n"
                     "o = json.load(open(sys.argv[1]), object_pairs_hook=lambda p: p)\n"
                     "print('|'.join(k for k, _ in o))\n"
                     "print('|'.join(k for k, _ in dict(o)['buttons']))\n"
                     "print(' '.join(str(dict(e)['axis']) for e in dict(o)['calibration']))\n",
                     path},
                    out),
            0)
      << out;
  EXPECT_EQ(out,
            "enabled|onlyFocused|deadzone|expo|speed|fine|sticks|buttons|calibration\n"
            "Step X-|Step X+|Step Y-|Step Y+|Step Z-|Step Z+|Smaller step|Bigger step|Slow jog while held|"
            "Enable button|Feed hold / stop|Cycle start / resume|Zero XY|Zero Z|Zero all|Go to work zero|Home\n"
            "2 7\n");
}

TEST(GamepadNames, AxesButtonsActions) {
  struct Case {
    int index;
    const char *axis, *button, *action;
  } cases[] = {
      {-1, "None", "None", ""},
      {0, "Left stick X", "A (Cross)", "Step X-"},
      {5, "Right trigger", "RB (R1)", "Step Z+"},
      {6, "Axis 1", "LT (L2)", "Smaller step"},
      {16, "Axis 11", "Guide (PS)", "Home"},
      {17, "Axis 12", "Button 1", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gamepadAxisName(c.index), c.axis) << c.index;
    EXPECT_EQ(gamepadButtonName(c.index), c.button) << c.index;
    EXPECT_EQ(gamepadActionName(c.index), c.action) << c.index;
  }
}

TEST(GamepadShaping, CurveCalibrationVector) {
  const GamepadSettings d = defaultGamepadSettings();  // deadzone 0.15, expo 2
  struct Curve {
    double in, out;
  } curve[] = {{0.15, 0}, {0.575, 0.25}, {1.0, 1}, {-0.575, -0.25}, {-0.1, 0}, {2.0, 1}};
  for (const Curve& c : curve) EXPECT_NEAR(stickCurve(d, c.in), c.out, 1e-12) << c.in;

  GamepadSettings cal = d;
  cal.calibrated[0] = true;
  cal.calibration[0] = {-0.8, 0.1, 0.9};
  cal.calibrated[1] = true;
  cal.calibration[1] = {-1, 0.2, 0.2};  // hi equal to the centre
  GamepadState st;
  setAxis(st, 0, 0.5, false);
  EXPECT_NEAR(calibratedAxis(cal, st, 0), 0.5, 1e-12);
  setAxis(st, 0, -0.35, false);
  EXPECT_NEAR(calibratedAxis(cal, st, 0), -0.5, 1e-12);
  setAxis(st, 1, 0.7, false);
  EXPECT_EQ(calibratedAxis(cal, st, 1), 0);
  EXPECT_EQ(calibratedAxis(cal, st, 2), 0);   // not present
  EXPECT_EQ(calibratedAxis(cal, st, 40), 0);  // no such axis

  // Full X and full Y: the XY vector has length 1; Z stays its own.
  GamepadState full;
  setAxis(full, 0, 1, false);
  setAxis(full, 1, 1, false);
  setAxis(full, 3, -1, false);
  std::array<double, 3> v = stickVector(d, full);
  EXPECT_NEAR(v[0], std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(v[1], std::sqrt(0.5), 1e-12);
  EXPECT_EQ(v[2], -1);
  GamepadSettings inv = d;
  inv.sticks[2].invert = true;
  inv.sticks[1].axis = -1;
  v = stickVector(inv, full);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 0);
  EXPECT_EQ(v[2], 1);
  EXPECT_FALSE(sticksCentred(d, full));
  EXPECT_TRUE(sticksCentred(d, GamepadState{}));

  // Values a broken device may give never leave -1..1, calibrated or not.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (const GamepadSettings* s : std::array<const GamepadSettings*, 2>{&d, &cal}) {
    for (double raw : {nan, inf, -inf}) {
      GamepadState bad;
      setAxis(bad, 0, raw, false);
      bad.axes[1] = raw;  // as a device might store it without the setter
      bad.axisPresent[1] = true;
      for (int a = 0; a < 2; ++a) {
        const double c = calibratedAxis(*s, bad, a);
        EXPECT_TRUE(std::isfinite(c) && c >= -1 && c <= 1) << raw << " axis " << a;
      }
      for (double x : stickVector(*s, bad)) EXPECT_TRUE(std::isfinite(x) && x >= -1 && x <= 1) << raw;
    }
  }
  EXPECT_EQ(stickCurve(d, nan), 0);
}

TEST(GamepadShaping, HatAndTriggers) {
  GamepadState st;
  setHat(st, -1, 1);
  EXPECT_TRUE(st.pressed[12] && st.pressed[14]);
  EXPECT_FALSE(st.pressed[13] || st.pressed[15]);
  for (int b = 12; b <= 15; ++b) EXPECT_TRUE(st.buttonPresent[size_t(b)]);
  setButton(st, 64, true);  // ignored
  setAxis(st, 4, 0.7, true);
  setAxis(st, 5, 0.7, false);  // not a trigger
  triggerButtons(st);
  EXPECT_TRUE(st.pressed[6]);
  EXPECT_FALSE(st.pressed[7]);
  // A pad with its own LT button keeps it.
  GamepadState own;
  setButton(own, 6, false);
  setAxis(own, 4, 1, true);
  triggerButtons(own);
  EXPECT_FALSE(own.pressed[6]);
}

TEST(GamepadPresses, PressesLongPressesAndHeldButtons) {
  const GamepadSettings d = defaultGamepadSettings();
  GamepadState st;
  st.connected = true;
  ButtonEdges e;
  // "Zero XY" (button 8) fires once, after 0.8 s, however long it is held.
  setButton(st, 8, true);
  std::vector<std::pair<double, size_t>> timeline = {{0, 0}, {0.5, 0}, {0.79, 0}, {0.8, 1}, {1.5, 0}, {3.0, 0}};
  for (auto [t, n] : timeline) {
    const std::set<GamepadAction> fired = buttonActions(e, d, st, t);
    EXPECT_EQ(fired.size(), n) << t;
    if (n) {
      EXPECT_TRUE(fired.count(GamepadAction::zeroXY)) << t;
    }
  }
  EXPECT_EQ(holdProgress(e, d, st, GamepadAction::zeroXY, 0.4), 0.5);
  EXPECT_EQ(holdProgress(e, d, st, GamepadAction::zeroXY, 3), 1);
  setButton(st, 8, false);
  EXPECT_TRUE(buttonActions(e, d, st, 3.1).empty());
  EXPECT_EQ(holdProgress(e, d, st, GamepadAction::zeroXY, 3.1), 0);

  // Presses fire on the frame they come; "Slow jog while held" never fires, only reads as held.
  setButton(st, 0, true);  // Cycle start
  setButton(st, 6, true);  // Slow jog
  EXPECT_EQ(buttonActions(e, d, st, 4), (std::set<GamepadAction>{GamepadAction::cycleStart}));
  EXPECT_TRUE(buttonActions(e, d, st, 4.1).empty());
  EXPECT_TRUE(actionHeld(d, st, GamepadAction::slowJog));
  EXPECT_FALSE(actionHeld(d, st, GamepadAction::enable));  // unbound

  // A button already held when the pad appears fires nothing until pressed again.
  ButtonEdges fresh;
  resetButtonEdges(fresh);
  GamepadState held;
  held.connected = true;
  setButton(held, 8, true);
  setButton(held, 0, true);
  EXPECT_TRUE(buttonActions(fresh, d, held, 0).empty());
  EXPECT_TRUE(buttonActions(fresh, d, held, 5).empty());
  setButton(held, 0, false);
  EXPECT_TRUE(buttonActions(fresh, d, held, 5.1).empty());
  setButton(held, 0, true);
  EXPECT_EQ(buttonActions(fresh, d, held, 5.2), (std::set<GamepadAction>{GamepadAction::cycleStart}));

  // A pad that went away releases every button.
  held.connected = false;
  EXPECT_TRUE(buttonActions(fresh, d, held, 6).empty());
  EXPECT_FALSE(fresh.wasDown[0]);
}

TEST(GamepadPlanner, StreamsAtMostAQuarterSecondAhead) {
  ContinuousJog jog;
  const std::array<double, 3> v{600, 0, 0};
  for (int i = 1; i <= 3; ++i) {
    const JogStep s = continuousJogStep(jog, v, 0, true, i - 1);
    EXPECT_FALSE(s.cancel);
    EXPECT_EQ(s.line, jogCommand({1, 0, 0}, 600, false, true)) << i;
    EXPECT_NEAR(jog.nextTime, 0.1 * i, 1e-12);
    EXPECT_EQ(s.move[0], 1);
    EXPECT_EQ(s.feed, 600);
  }
  // Already 0.3 s ahead (and three outstanding): waits.
  EXPECT_EQ(continuousJogStep(jog, v, 0, true, 0).line, "");
  EXPECT_EQ(continuousJogStep(jog, v, 0.01, true, 3).line, "");
  // Time passed, one answered: the next jog follows on from the last.
  EXPECT_NE(continuousJogStep(jog, v, 0.06, true, 2).line, "");
  EXPECT_NEAR(jog.nextTime, 0.4, 1e-12);
  // A slow feed in another direction within 78 degrees keeps the stream, moving 0.1 s of it.
  const std::array<double, 3> slow{30, 40, 0};
  const JogStep turned = continuousJogStep(jog, slow, 0.3, true, 0);
  EXPECT_FALSE(turned.cancel);
  EXPECT_EQ(turned.line, jogCommand({0.05, 1.0 / 15, 0}, 50, false, true));
}

TEST(GamepadPlanner, ReversalCancelsAndWaitsForTheController) {
  ContinuousJog jog;
  ASSERT_NE(continuousJogStep(jog, {600, 0, 0}, 0, true, 0).line, "");
  const std::array<double, 3> back{-600, 0, 0};
  JogStep s = continuousJogStep(jog, back, 0.05, false, 1);
  EXPECT_TRUE(s.cancel);
  EXPECT_EQ(s.line, "");
  EXPECT_FALSE(jog.active);
  // Not before 0.15 s, and not while the controller still jogs (up to 2 s).
  EXPECT_EQ(continuousJogStep(jog, back, 0.1, true, 0).line, "");
  EXPECT_EQ(continuousJogStep(jog, back, 0.25, false, 0).line, "");
  EXPECT_EQ(continuousJogStep(jog, back, 1.9, false, 0).line, "");
  s = continuousJogStep(jog, back, 2.06, false, 0);  // the controller never said: go on after 2 s
  EXPECT_EQ(s.line, jogCommand({-1, 0, 0}, 600, false, true));
  EXPECT_FALSE(s.cancel);

  ContinuousJog quick;
  continuousJogStep(quick, {0, 600, 0}, 0, true, 0);
  continuousJogStep(quick, {0, -600, 0}, 0.1, false, 1);
  EXPECT_NE(continuousJogStep(quick, {0, -600, 0}, 0.25, true, 0).line, "");

  // A centred stick stops a running stream once; endContinuousJog tells whether one ran.
  ContinuousJog c;
  continuousJogStep(c, {0, 0, 300}, 0, true, 0);
  EXPECT_TRUE(continuousJogStep(c, {0, 0, 0.5}, 0.2, true, 0).cancel);
  EXPECT_FALSE(continuousJogStep(c, {0, 0, 0}, 0.3, true, 0).cancel);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(continuousJogStep(c, {nan, 0, 0}, 0.4, true, 0).line, "");
  EXPECT_FALSE(endContinuousJog(c, 1));
  continuousJogStep(c, {0, 0, 300}, 1, true, 0);
  EXPECT_TRUE(endContinuousJog(c, 1.1));
  EXPECT_TRUE(c.cancelPending);
  EXPECT_EQ(c.cancelTime, 1.1);
}

}  // namespace
}  // namespace mirsel
