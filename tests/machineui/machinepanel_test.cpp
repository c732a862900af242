// The Machine panel in scripted frames: which controls act in each controller state (the alarm's
// ways out always do), the badge and alarm texts, typing a position into a readout, zeroing, the
// coordinate systems, and the Connection section over a port tree of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "machine/serialports.h"
#include "machine/transport.h"
#include "machinejobs/machinecommands.h"
#include "machineui/machinepanel.h"
#include "machineui/machineuistate.h"
#include "machineui_fixture.h"
#include "support/testsupport.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

class MachinePanelFrames : public machineuitest::MachineUiTest {
 protected:
  void SetUp() override {
    MachineUiTest::SetUp();
    draw = [this] { drawMachinePanel(app); };
    serialPortRootFolder() = ports.path.string();
    std::filesystem::create_directories(ports.path / "dev");
  }
  void TearDown() override {
    serialPortRootFolder().clear();
    MachineUiTest::TearDown();
  }

  // Clicks the widget and answers what that posted.
  std::vector<std::string> postsOf(const std::string& label) {
    posted.clear();
    click(label);
    return posted;
  }
  // Types into axis 0's readout as a person would: a click on it, the text, Enter.
  void typeIntoReadout(const std::string& text) {
    click("dro0");
    frame({uitest::keyEvent(Key::a, modControl)});
    frame(machineuitest::typed(text));
    frame({uitest::keyEvent(Key::enter)});
    frame({uitest::moveTo(1, 1)});
  }

  testsupport::ScratchDir ports{"machineui-ports"};
};

TEST_F(MachinePanelFrames, ControlsActByStateAndTheAlarmsWaysOutAlwaysDo) {
  struct Case {
    const char* what;
    ConnectionState conn;
    ControllerState state;
    JobState job;
    int32_t alarm;
    bool moves;  // zeroing, homing and the readouts act
    const char* badge;
    const char* notice;  // empty: no alarm block
  };
  const std::vector<Case> cases = {
      {"not connected", ConnectionState::disconnected, ControllerState::idle, JobState::idle, 0, false, "Disconnected", ""},
      // The last alarm of a link that is gone is nothing to unlock, home or reset.
      {"disconnected after an alarm", ConnectionState::disconnected, ControllerState::alarm, JobState::idle, 1, false, "Disconnected", ""},
      {"idle", ConnectionState::connected, ControllerState::idle, JobState::idle, 0, true, "Idle", ""},
      {"alarm without a code", ConnectionState::connected, ControllerState::alarm, JobState::idle, 0, false, "Alarm", "Alarm: unlock or home the machine"},
      {"alarm 1", ConnectionState::connected, ControllerState::alarm, JobState::idle, 1, false, "Alarm", "ALARM 1: Hard limit"},
      {"paused at a tool change", ConnectionState::connected, ControllerState::idle, JobState::paused, 0, true, "Idle", ""},
      {"stopping, alarm known", ConnectionState::connected, ControllerState::run, JobState::stopping, 2, false, "Run", "ALARM 2: Soft limit"},
      {"running", ConnectionState::connected, ControllerState::run, JobState::running, 0, false, "Run", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    connectedIdle();
    ControllerStatus& s = app.machineStatus;
    s.connState = c.conn;
    s.report.state = c.state;
    s.jobState = c.job;
    s.alarmCode = c.alarm;
    s.alarmMessage = c.alarm == 1 ? "Hard limit" : "Soft limit";
    s.pauseMessage = c.job == JobState::paused ? "Change to tool 2" : "";
    frame();
    EXPECT_TRUE(has(c.badge));
    EXPECT_EQ(has("-"), c.conn != ConnectionState::connected) << "positions read - only without a connection";
    if (*c.notice) {
      EXPECT_TRUE(has(c.notice));
      EXPECT_EQ(postsOf("Unlock $X"), std::vector<std::string>{"console:$X"});
      EXPECT_EQ(postsOf("Home $H"), std::vector<std::string>{"console:$H"});
      EXPECT_EQ(postsOf("Reset"), std::vector<std::string>{"realtime:24"});
    } else {
      EXPECT_FALSE(has("Unlock $X"));
    }
    using Posts = std::vector<std::string>;
    const Posts none;
    const Posts zeroXY = {"console:G10 L20 P0 X0 Y0", "console:$#"}, zeroZ = {"console:G10 L20 P0 Z0", "console:$#"};
    EXPECT_EQ(postsOf("Zero XY"), c.moves ? zeroXY : none);
    EXPECT_EQ(postsOf("Z0"), c.moves ? zeroZ : none);
    EXPECT_EQ(postsOf("Home"), c.moves ? Posts{"console:$H"} : none);
    posted.clear();
    typeIntoReadout("5");
    EXPECT_EQ(posted, c.moves ? Posts{"jog:$J=G90 G21 X5 F2000"} : none);
  }
}

// Home with homing off: the controller's error:5 is shown in the Status section, where the button
// is, in words, not only in the Console; pressing Home again takes it away until the new answer.
TEST_F(MachinePanelFrames, AnErrorAnswerToHomeShowsAtTheButton) {
  const std::string words = "Home: Homing is not enabled in the controller's settings ($22)";
  connectedIdle();
  frame();
  EXPECT_EQ(postsOf("Home"), std::vector<std::string>{"console:$H"});
  takeCommandError(app, 1, 5, "$H");
  frame();
  EXPECT_TRUE(has(words));
  click("Home");
  frame();
  EXPECT_FALSE(has(words));
  // The second press's answer shows; an error to a line typed in the Console changes nothing here.
  takeCommandError(app, 2, 5, "$H");
  takeCommandError(app, 3, 20, "G5");
  frame();
  EXPECT_TRUE(has(words));
}

TEST_F(MachinePanelFrames, BadgeNotesTellHoldsAndCheckMode) {
  struct Case {
    ControllerState state;
    int32_t substate;
    bool check;
    const char* badge;
  };
  for (const Case& c : {Case{ControllerState::idle, -1, false, "Idle"}, Case{ControllerState::hold, 0, false, "Hold  complete"},
                        Case{ControllerState::hold, 1, false, "Hold  stopping"}, Case{ControllerState::run, -1, true, "Run  check mode"},
                        Case{ControllerState::check, -1, true, "Check"}}) {
    SCOPED_TRACE(c.badge);
    connectedIdle();
    app.machineStatus.report.state = c.state;
    app.machineStatus.report.substate = c.substate;
    app.machineStatus.checkMode = c.check;
    frame();
    EXPECT_TRUE(has(c.badge));
  }
}

TEST_F(MachinePanelFrames, ATypedPositionMovesTheAxisAndAnythingElseIsRefused) {
  connectedIdle();
  typeIntoReadout("12.5");
  EXPECT_EQ(posted, std::vector<std::string>{"jog:$J=G90 G21 X12.5 F2000"});
  EXPECT_EQ(app.status.message, "Moving X to 12.5 mm");
  EXPECT_TRUE(has("dro0")) << "the readout is a box again";
  posted.clear();
  typeIntoReadout("abc");
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(app.status.message, "Not a position: abc");
  // An expression starts from the axis's work position; a bare number is in the unit shown.
  posted.clear();
  app.settings.inches = true;
  typeIntoReadout("1");
  EXPECT_EQ(posted, std::vector<std::string>{"jog:$J=G90 G21 X25.4 F2000"});
  // Escape leaves the machine still.
  posted.clear();
  click("dro0");
  frame(machineuitest::typed("7"));
  frame({uitest::keyEvent(Key::escape)});
  frame({uitest::keyEvent(Key::enter)});
  EXPECT_TRUE(posted.empty());
}

TEST_F(MachinePanelFrames, ReadoutsShowTheUsersUnits) {
  connectedIdle();
  app.machineStatus.report.wpos[0] = 25.4;
  app.machineStatus.report.mpos[0] = -74.6;
  frame();
  EXPECT_TRUE(has("25.4"));
  EXPECT_TRUE(has("-74.6"));
  app.settings.inches = true;
  frame();
  EXPECT_TRUE(has("1"));
  EXPECT_TRUE(has("  Work position (large), machine position (grey), in in"));
  EXPECT_EQ(positionText(app, 1.0), "0.0394");
  app.settings.inches = false;
  EXPECT_EQ(positionText(app, 1.23456), "1.235");
}

TEST_F(MachinePanelFrames, TheCoordinateListFollowsTheParserStateAndAsksAgain) {
  connectedIdle();
  app.machines[0].wcs = 2;
  frame();
  EXPECT_TRUE(has("G56")) << "no parser state: the profile's system";
  app.machineStatus.parserState = "[GC:G0 G55 G17 G21 G90 G94 M5 M9 T0 F0 S0]";
  frame();
  EXPECT_TRUE(has("G55"));
  app.machineStatus.parserState = "[GC:G0 G17 G21]";
  frame();
  EXPECT_TRUE(has("G56")) << "a parser state without a system leaves the profile's";
  // Picking G58 in the list.
  posted.clear();
  pickCombo("mcwcs", 4);
  EXPECT_EQ(posted, std::vector<std::string>{"console:G58\n$G\n$#"});
  EXPECT_EQ(app.machines[0].wcs, 2);
}

TEST_F(MachinePanelFrames, ConnectionSectionOverThePortTree) {
  frame();
  EXPECT_TRUE(has("(no serial ports found)"));
  posted.clear();
  click("Connect");
  EXPECT_EQ(app.status.message, "Choose a serial port first");
  EXPECT_TRUE(posted.empty());
  // A port that comes, picked in the list.
  ASSERT_TRUE(testsupport::writeFile((ports.path / "dev" / "ttyUSB0").string(), ""));
  click("Rescan the serial ports");
  pickCombo("mcport", 0);
  EXPECT_EQ(app.machines[0].port, "/dev/ttyUSB0");
  frame();
  EXPECT_TRUE(has("/dev/ttyUSB0"));
  // A profile's port that is not plugged in.
  app.machines[0].port = "/dev/ttyACM3";
  refreshPortList(app, true);
  frame();
  EXPECT_TRUE(has("  Profile port /dev/ttyACM3 is not present"));
}

TEST_F(MachinePanelFrames, WhileConnectingTheSectionWaitsAndCanCancel) {
  app.selectedMachine = 1;
  app.machineStatus.connState = ConnectionState::connecting;
  app.machineStatus.lastError = "Connection refused";  // an earlier attempt's, no longer shown
  frame();
  EXPECT_TRUE(has("Waiting for the controller..."));
  EXPECT_FALSE(has("Connection refused"));
  posted.clear();
  click("Cancel");
  EXPECT_EQ(posted, std::vector<std::string>{std::to_string(int(MsgKind::mkDisconnect))});
}

TEST_F(MachinePanelFrames, TheBaudListIsWhatTheSerialPortAccepts) {
  std::string joined;
  for (int rate : baudChoices()) joined += (joined.empty() ? "" : ", ") + std::to_string(rate);
  EXPECT_EQ(joined, supportedBaudList());
  app.machines[0].baud = 250000;
  frame();
  EXPECT_TRUE(has("115200")) << "a rate the port refuses shows 115200";
  EXPECT_EQ(app.machines[0].baud, 250000) << "and stays in the profile until another is picked";
  pickCombo("mcbaud", 3);
  EXPECT_EQ(app.machines[0].baud, 57600);
}

TEST_F(MachinePanelFrames, ProfileRowsByConnectionKind) {
  app.machines[0].conn = TransportKind::tcp;
  app.machines[0].host = "cnc.local";
  app.machines[0].tcpPort = 23;
  frame();
  EXPECT_TRUE(has("Network: cnc.local"));
  app.machines[0].tcpPort = 8080;
  frame();
  EXPECT_TRUE(has("Network: cnc.local:8080"));
  app.selectedMachine = 1;
  frame();
  EXPECT_TRUE(has("Built-in demo controller: not a real machine"));
  EXPECT_EQ(machineProfileNames(app), (std::vector<std::string>{"Router", "Demo CNC"}));
  // A lost connection's reason stays until the next attempt.
  app.machineStatus.lastError = "Connection lost";
  frame();
  EXPECT_TRUE(has("Connection lost"));
  click("Setup...");
  EXPECT_TRUE(machineUiOf(app).machineSetup.open);
  EXPECT_EQ(machineUiOf(app).setupWorking.name, "Demo CNC");
}

TEST_F(MachinePanelFrames, PickingAShorterStepListLowersTheJogStep) {
  app.machines[1].jogSteps = {0.1, 1};
  app.machines[1].spindleRpm = 12000;
  machineJobsOf(app).jogStepIndex = 3;
  frame();
  pickCombo("mcprofile", 1);
  EXPECT_EQ(app.selectedMachine, 1);
  EXPECT_EQ(machineJobsOf(app).jogStepIndex, 1);
  EXPECT_EQ(machineJobsOf(app).spindleSpeed, 12000);
}

// The panel in a pane that clips it to the given height, as the side panel's scrolled pane does;
// the panel's top lies scrolled above the pane by the offset.
struct ClippedPanelFrame {
  Rect clip;
  double offset = 0;
  double bottom = 0;  // where the panel's layout ended
};

TEST_F(MachinePanelFrames, SectionsOutOfThePaneKeepTheirPlaceAndComeBackWhenShown) {
  useUi(420, 1700, 1.0);
  connectedIdle();
  ClippedPanelFrame pane{{0, 0, 420, 1700}};
  draw = [this, &pane] {
    pushClip(*app.canvas, pane.clip);
    setLayoutCursorY(*ui, layoutCursorY(*ui) - pane.offset);
    drawMachinePanel(app);
    pane.bottom = layoutCursorY(*ui);
    popClip(*app.canvas);
  };
  frame();
  frame();
  const double fullBottom = pane.bottom;
  const std::map<std::string, Rect> full = shown;
  const std::map<std::string, Rect> headers = app.sectionRects;
  ASSERT_TRUE(has("Spindle stop")) << "the window should hold the whole panel";
  ASSERT_TRUE(has("Disconnect"));

  // A section wholly outside the pane is not run, and what follows it keeps its place.
  const Rect spindleStop = full.at("Spindle stop"), disconnect = full.at("Disconnect");
  const double overridesTop = headers.at("mcov").y, statusTop = headers.at("mcstatus").y;
  struct Case {
    const char* what;
    Rect clip;
    double offset;
    const char* hidden;  // a widget of a section wholly outside the pane
    const char* kept;    // a widget inside it
  };
  const Case cases[] = {
      {"pane ending above the Overrides", {0, 0, 420, overridesTop - 20}, 0, "Spindle stop", "Disconnect"},
      {"panel scrolled past the Connection", {0, 0, 420, 1700}, statusTop, "Disconnect", "Spindle stop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pane = {c.clip, c.offset};
    frame();
    EXPECT_FALSE(has(c.hidden));
    ASSERT_TRUE(has(c.kept));
    const Rect& was = full.at(c.kept);
    EXPECT_DOUBLE_EQ(shown.at(c.kept).y, was.y - c.offset);
    EXPECT_DOUBLE_EQ(pane.bottom, fullBottom - c.offset);
    for (const auto& [id, r] : headers) EXPECT_DOUBLE_EQ(app.sectionRects.at(id).y, r.y - c.offset) << id;
  }

  // Shown again, the sections draw where they stood.
  pane = {{0, 0, 420, 1700}, 0};
  frame();
  ASSERT_TRUE(has("Spindle stop"));
  ASSERT_TRUE(has("Disconnect"));
  EXPECT_DOUBLE_EQ(shown.at("Spindle stop").y, spindleStop.y);
  EXPECT_DOUBLE_EQ(shown.at("Disconnect").y, disconnect.y);
  posted.clear();
  click("Spindle stop");
  EXPECT_EQ(posted, std::vector<std::string>{"realtime:158"});
}

}  // namespace
}  // namespace mirsel
