// The gamepad in scripted frames: the test sets the pad's sticks and buttons through the state
// setters and moves its own clock; each frame is one pass of the poll, and what reaches the link
// is read from the stand-in link of the machine screens' tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machine/controller.h"
#include "machine/gamepad.h"
#include "machinejobs/jogging.h"
#include "machinejobs/machinestate.h"
#include "machineui/controlsections.h"
#include "machineui/gamepadcontrol.h"
#include "machineui/gamepadsetup.h"
#include "machineui_fixture.h"

namespace mirsel {
namespace {

// Drives the gamepad poll with a scripted pad and checks what reaches the link, the settings and
// the status line. The fixture swaps the global gamepad hooks for lambdas over its own fields, so
// a test sets `pad`, calls tick() and reads `posted`. Each tick polls first and moves the clock
// afterwards, so a change to the pad is seen at the time the last tick left. The later tests cover
// learning, calibration and the setup window, which work on app.settings.gamepad and should send
// nothing to the machine.
constexpr int kGcButtonA = 0, kGcButtonB = 1, kGcButtonRT = 7, kGcButtonBack = 8;

class GcPadTest : public machineuitest::MachineUiTest {
 protected:
  void SetUp() override {
    MachineUiTest::SetUp();
    connectedIdle();
    GamepadHooks& h = gamepadHooks();
    h.now = [this] { return now; };
    // Returns a copy of `pad` as it is at the moment of the poll, so a test can change it freely
    // between ticks.
    h.read = [this](double) { return pad; };
    h.close = [this] { ++closes; };
    h.deviceMessage = [] { return std::string(); };
    h.jogsOutstanding = [this] { return outstanding; };
    pad.connected = true;
    pad.name = "Test Pad";
    pad.deviceFlag = true;
    // Gives the pad axes 0 to 5 and buttons 0 to 16, all at rest. The setters also create the
    // entry, so a test can add an axis or button the same way.
    for (int a = 0; a < 6; ++a) setAxis(pad, a, 0, a >= 4);
    for (int b = 0; b < 17; ++b) setButton(pad, b, false);
  }
  void TearDown() override {
    // The hooks are global and their lambdas hold `this`, so they have to be replaced before the
    // fixture is destroyed.
    gamepadHooks() = defaultGamepadHooks();
    MachineUiTest::TearDown();
  }
  // One pass of the poll, then the clock moves on by a frame.
  bool tick(double dt = 1.0 / 60) {
    const bool redraw = pollGamepad(app);
    now += dt;
    return redraw;
  }
  void ticks(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) tick(dt);
  }
  int count(const std::string& prefix) const {
    // rfind with position 0 can match only at the start, so this counts the texts that begin with
    // the prefix.
    return int(std::count_if(posted.begin(), posted.end(), [&](const std::string& p) { return p.rfind(prefix, 0) == 0; }));
  }
  int jogs() const { return count("jog:"); }
  // Messages such as pause and jog cancel are posted as the number of their kind, not as a word.
  int cancels() const { return count(std::to_string(int(MsgKind::mkJogCancel))); }

  GamepadState pad;
  double now = 100;
  int outstanding = 0;
  int closes = 0;
};

TEST_F(GcPadTest, StickStreamsJogsAndTheBackgroundStopsEverything) {
  // Without this rest the push would be ignored, since a stick counts only after it has been seen
  // at its centre.
  ticks(2);  // the sticks seen at rest
  setAxis(pad, 0, 1.0, false);
  ticks(6);
  ASSERT_GT(jogs(), 0);
  // G91 makes each jog a relative move.
  EXPECT_EQ(posted[0].rfind("jog:$J=G91", 0), 0u) << posted[0];
  EXPECT_EQ(cancels(), 0);
  // Another program gets the keyboard: the stick jog is cancelled and nothing more is sent.
  app.window->focused = false;
  const int before = jogs();
  tick();
  EXPECT_EQ(cancels(), 1);
  // Pressed while the window has no focus, so that the return of the focus finds it already down.
  setButton(pad, 15, true);  // D-pad right: "Step X+"
  ticks(10);
  EXPECT_EQ(jogs(), before);
  // Focus back: the button already down and the stick already pushed do nothing until let go.
  app.window->focused = true;
  ticks(10);
  EXPECT_EQ(jogs(), before);
  setAxis(pad, 0, 0, false);
  setButton(pad, 15, false);
  // The poll has to see both controls released before a new press counts.
  ticks(2);
  setButton(pad, 15, true);
  tick();
  EXPECT_EQ(jogs(), before + 1) << "one step";
  // With onlyFocused off the background does not matter.
  app.settings.gamepad.onlyFocused = false;
  app.window->focused = false;
  // A step is sent on the change from up to down, so the button needs one polled frame up before
  // it is pressed again.
  setButton(pad, 15, false);
  tick();
  setButton(pad, 15, true);
  tick();
  EXPECT_EQ(jogs(), before + 2);
}

TEST_F(GcPadTest, ReleasingEnableCancelsWithinAFrameAndFeedHoldNeedsNoEnable) {
  // Once a button is assigned to Enable, jogging requires it to be held. The stick test above
  // assigns none and jogs freely.
  app.settings.gamepad.buttons[gamepadActionIndex(GamepadAction::enable)] = kGcButtonRT;
  ticks(2);
  setAxis(pad, 0, 0.8, false);
  ticks(5);
  EXPECT_EQ(jogs(), 0) << "nothing moves without Enable";
  setButton(pad, kGcButtonRT, true);
  // The stick is still pushed from before. It was seen at rest in the first two ticks, so it need
  // not return to the centre when Enable goes down.
  ticks(3);
  ASSERT_GT(jogs(), 0);
  const int streamed = jogs();
  setButton(pad, kGcButtonRT, false);
  tick();
  EXPECT_EQ(cancels(), 1);
  // The frame that cancels must not also queue another jog, or the machine would move on after the
  // release.
  EXPECT_EQ(jogs(), streamed);
  // A step without Enable does nothing, "Feed hold / stop" still holds a running machine.
  setAxis(pad, 0, 0, false);
  setButton(pad, 15, true);
  tick();
  EXPECT_EQ(jogs(), streamed);
  app.machineStatus.report.state = ControllerState::run;
  setButton(pad, kGcButtonB, true);
  tick();
  // '!' is 33, so the text looked for is "realtime:33".
  EXPECT_EQ(count("realtime:" + std::to_string(int('!'))), 1);
}

TEST_F(GcPadTest, StickHeldWhenThePadAppearsWaitsForTheCentre) {
  // A poll without the pad makes its return count as a new connection, which again demands a
  // centred stick.
  pad.connected = false;
  tick();
  pad.connected = true;
  setAxis(pad, 1, 1.0, false);
  ticks(20);
  EXPECT_EQ(jogs(), 0);
  // The centre does not mean exactly zero: 0.1 is enough to release the stick.
  setAxis(pad, 1, 0.1, false);  // inside the dead zone
  tick();
  setAxis(pad, 1, 1.0, false);
  ticks(3);
  EXPECT_GT(jogs(), 0);
}

TEST_F(GcPadTest, HoldActionsFireOnceAfterTheHold) {
  setButton(pad, kGcButtonBack, true);  // "Zero XY"
  ticks(30);                            // 0.5 s
  // Let go before the hold time is reached, the button does nothing, not even on release.
  setButton(pad, kGcButtonBack, false);
  ticks(2);
  EXPECT_EQ(count("console:"), 0);
  setButton(pad, kGcButtonBack, true);
  // 180 frames of 1/60 s run well past the hold time, yet the action fires once and does not
  // repeat while the button stays down.
  ticks(180);  // 3 s
  EXPECT_EQ(count("console:G10"), 1);
  EXPECT_EQ(app.status.message, "Gamepad: Zero XY");
}

// What "Feed hold / stop" and "Cycle start / resume" send in each job and controller state.
TEST_F(GcPadTest, FeedHoldAndCycleStartFollowTheMachine) {
  struct Case {
    GamepadAction action;
    JobState job;
    ControllerState state;
    std::string sent;  // "" nothing
  };
  // Feed hold depends on what is moving: a running job is paused, a jog is cancelled, and homing
  // gets the raw '!' (33). Cycle start sends '~' (126) only out of a hold, and homing is refused
  // while a job runs.
  const std::vector<Case> cases{
      {GamepadAction::feedHold, JobState::running, ControllerState::run, std::to_string(int(MsgKind::mkPause))},
      {GamepadAction::feedHold, JobState::idle, ControllerState::jog, std::to_string(int(MsgKind::mkJogCancel))},
      {GamepadAction::feedHold, JobState::idle, ControllerState::home, "realtime:33"},
      {GamepadAction::feedHold, JobState::idle, ControllerState::idle, ""},
      {GamepadAction::cycleStart, JobState::idle, ControllerState::hold, "realtime:126"},
      {GamepadAction::cycleStart, JobState::idle, ControllerState::idle, ""},
      {GamepadAction::home, JobState::running, ControllerState::run, ""},
      {GamepadAction::home, JobState::idle, ControllerState::idle, "console:$H"},
  };
  for (const Case& c : cases) {
    posted.clear();
    app.machineStatus.jobState = c.job;
    app.machineStatus.report.state = c.state;
    // Calls the action directly, without the poll, so neither button assignments nor hold times
    // play a part.
    runGamepadAction(app, c.action);
    // An empty list becomes "", which is how the table writes "nothing sent".
    const std::string first = posted.empty() ? "" : posted.front();
    EXPECT_EQ(first, c.sent) << gamepadActionName(int(c.action)) << " job " << int(c.job) << " state " << int(c.state);
  }
}

TEST_F(GcPadTest, StepSizeStaysWithinTheList) {
  const int last = int(currentJogSteps(app).size()) - 1;
  machineJobsOf(app).jogStepIndex = last;
  runGamepadAction(app, GamepadAction::biggerStep);
  // At the end of the list the index stays put and does not wrap round to the smallest step.
  EXPECT_EQ(machineJobsOf(app).jogStepIndex, last);
  EXPECT_EQ(app.status.message.rfind("Jog step ", 0), 0u);
  // The status line names the current step even though it did not change.
  EXPECT_NE(app.status.message.find(formatStepLength(app, currentJogSteps(app).back())), std::string::npos);
  machineJobsOf(app).jogStepIndex = 0;
  runGamepadAction(app, GamepadAction::smallerStep);
  EXPECT_EQ(machineJobsOf(app).jogStepIndex, 0);
}

TEST_F(GcPadTest, GamepadUseOffClosesTheDeviceOnce) {
  ticks(2);
  EXPECT_EQ(gamepadStatusText(app), "Gamepad: Test Pad");
  app.settings.gamepad.enabled = false;
  // The first poll after switching off closes the device and asks for a redraw. The second finds
  // nothing to do, so the device is not closed again.
  EXPECT_TRUE(tick());
  EXPECT_FALSE(tick());
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(gamepadStatusText(app), "Gamepad off");
  app.settings.gamepad.enabled = true;
  pad.connected = false;
  tick();
  EXPECT_EQ(gamepadStatusText(app), "No gamepad");
}

TEST_F(GcPadTest, ButtonLearnCountsAButtonDownAtItsStartOnlyAfterReleaseAndPress) {
  openGamepadSetup(app);
  setButton(pad, kGcButtonA, true);
  tick();
  // Learn targets share one number range: sticks count from 0, buttons are 10 plus the action, and
  // -1 means no learn is running.
  startGamepadLearn(app, 10 + int(GamepadAction::stepXPlus));
  ticks(5);
  EXPECT_EQ(gamepadControlOf(app).learnTarget, 10 + int(GamepadAction::stepXPlus)) << "still down from before";
  setButton(pad, kGcButtonA, false);
  ticks(2);
  setButton(pad, kGcButtonA, true);
  tick();
  EXPECT_EQ(gamepadControlOf(app).learnTarget, -1);
  EXPECT_EQ(app.settings.gamepad.buttons[gamepadActionIndex(GamepadAction::stepXPlus)], kGcButtonA);
  // The press that was learnt runs neither its old action (cycle start) nor its new one.
  ticks(5);
  EXPECT_TRUE(posted.empty());
}

TEST_F(GcPadTest, StickLearnPushedLeftIsInvertedAndTenSecondsEndIt) {
  openGamepadSetup(app);
  // Adds axis 6 at rest and lets a poll see it before the learn starts, so the later push is a
  // move away from a known position.
  setAxis(pad, 6, 0, false);
  tick();
  startGamepadLearn(app, 0);
  setAxis(pad, 2, 0.3, false);  // too small a move
  tick();
  EXPECT_EQ(gamepadControlOf(app).learnTarget, 0);
  // Any axis of the pad can be learnt, not just the usual stick axes. A negative push for target 0
  // is stored as axis 6 with invert set.
  setAxis(pad, 6, -0.9, false);
  tick();
  EXPECT_EQ(gamepadControlOf(app).learnTarget, -1);
  EXPECT_EQ(app.settings.gamepad.sticks[0].axis, 6);
  EXPECT_TRUE(app.settings.gamepad.sticks[0].invert);
  EXPECT_TRUE(posted.empty()) << "nothing moves while learning";

  const GamepadSettings before = app.settings.gamepad;
  startGamepadLearn(app, 10 + int(GamepadAction::home));
  // The poll comes before the clock moves, so the 59th poll is at 58/6, about 9.7 s, still inside
  // the ten seconds.
  ticks(59, 1.0 / 6);
  EXPECT_EQ(gamepadControlOf(app).learnTarget, 10 + int(GamepadAction::home));
  // These four polls run from 59/6 to 62/6, about 9.8 to 10.3 s, and so cross the limit.
  ticks(4, 1.0 / 6);
  EXPECT_EQ(gamepadControlOf(app).learnTarget, -1);
  // A learn that times out leaves the old assignment in place.
  EXPECT_EQ(app.settings.gamepad, before);
}

TEST_F(GcPadTest, CalibrationLeavesAxesThatHardlyMoved) {
  openGamepadSetup(app);
  GamepadSettings& settings = app.settings.gamepad;
  settings.calibration[3] = {-0.7, 0.05, 0.8};
  settings.calibrated[3] = true;
  tick();
  startCalibration(app);
  // Axis 0 covers -0.9 to 0.95. Axis 3 gets a tenth of that, -0.09 to 0.095, a span of 0.185 that
  // falls below the 0.2 needed to count as moved.
  for (double v : {-0.9, 0.95, 0.2}) {
    setAxis(pad, 0, v, false);
    setAxis(pad, 3, v / 10, false);
    tick();
  }
  startCalibrationCentre(app);
  for (double v : {0.1, 0.12, 0.14}) {
    setAxis(pad, 0, v, false);
    setAxis(pad, 3, 0, false);
    tick();
  }
  finishCalibration(app);
  EXPECT_TRUE(settings.calibrated[0]);
  EXPECT_DOUBLE_EQ(settings.calibration[0].lo, -0.9);
  EXPECT_DOUBLE_EQ(settings.calibration[0].hi, 0.95);
  // The centre is the mean of the samples, (0.1 + 0.12 + 0.14) / 3 = 0.12, hence the tolerance for
  // rounding.
  EXPECT_NEAR(settings.calibration[0].center, 0.12, 1e-12);
  EXPECT_EQ(settings.calibration[3], (GamepadCalibration{-0.7, 0.05, 0.8})) << "moved less than 0.2";
  // Axis 1 never left zero, so it gets no calibration at all.
  EXPECT_FALSE(settings.calibrated[1]);
  EXPECT_EQ(app.status.message, "Gamepad calibrated");
  // Step 0 means that no calibration is running.
  EXPECT_EQ(gamepadControlOf(app).calibrationStep, 0);
  EXPECT_TRUE(posted.empty());

  // Done without a sample of the centre stores nothing.
  const GamepadSettings stored = settings;
  startCalibration(app);
  setAxis(pad, 1, 0.9, false);
  tick();
  startCalibrationCentre(app);
  // No tick since the centre step began, so there is no centre sample, and the 0.9 seen on axis 1
  // must be dropped as well.
  finishCalibration(app);
  EXPECT_EQ(settings, stored);
}

TEST_F(GcPadTest, SetupWindowDefaultsKeepTheCalibrationAndClosingEndsALearn) {
  useUi(900, 900, 1.0);
  draw = [this] { gamepadSetupDialog(app); };
  GamepadSettings& settings = app.settings.gamepad;
  settings.calibration[0] = {-0.8, 0.1, 0.9};
  settings.calibrated[0] = true;
  settings.deadzone = 0.3;
  settings.buttons[gamepadActionIndex(GamepadAction::home)] = 16;
  openGamepadSetup(app);
  tick();
  frame();
  EXPECT_TRUE(has("Connected: Test Pad"));
  EXPECT_TRUE(has("padstick0"));
  EXPECT_TRUE(has("padbtn16"));
  click("Defaults");
  // Defaults resets the dead zone and the assignments, but the calibration belongs to the pad
  // itself and is carried over.
  GamepadSettings expected = defaultGamepadSettings();
  expected.calibration = settings.calibration;
  expected.calibrated = settings.calibrated;
  EXPECT_EQ(settings, expected);

  startGamepadLearn(app, 1);
  frame();
  EXPECT_TRUE(has("    Now push the stick up..."));
  click("Close");
  EXPECT_FALSE(gamepadControlOf(app).setup.open);
  // A learn left running behind a closed window would take the next push or press as its answer.
  EXPECT_EQ(gamepadControlOf(app).learnTarget, -1);
}

TEST_F(GcPadTest, JogSectionNamesThePadAndOpensItsSetup) {
  draw = [this] { drawJogSection(app); };
  // Polls once before drawing, so that there is a pad to name.
  tick();
  frame();
  EXPECT_TRUE(has("Gamepad: Test Pad"));
  click("Gamepad Setup...");
  EXPECT_TRUE(gamepadControlOf(app).setup.open);
}

TEST_F(GcPadTest, PickersListWhatThePadHas) {
  GamepadState none;
  // With no pad the list falls back to -1 for none and the axes 0 to 5, and the current choice 9
  // is added so that it can still be shown.
  EXPECT_EQ(axisChoices(none, 9), (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 9}));
  // 18 is -1 plus the buttons 0 to 16. The current choice -1 is already there and is not listed
  // twice.
  EXPECT_EQ(buttonChoices(none, -1).size(), 18u);
  GamepadState two;
  two.connected = true;
  setAxis(two, 0, 0, false);
  setAxis(two, 7, 0, false);
  // With a pad connected, only its own axes 0 and 7 are offered. The current choice 3 is put in
  // its sorted place although the pad lacks it.
  EXPECT_EQ(axisChoices(two, 3), (std::vector<int>{-1, 0, 3, 7}));
  setButton(two, 40, false);
  EXPECT_EQ(buttonChoices(two, 63), (std::vector<int>{-1, 40, 63}));
}

}  // namespace
}  // namespace mirsel
