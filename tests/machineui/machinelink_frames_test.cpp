// The Machine panel and the overlay over the real controller thread, frames stepped by the test:
// the built-in demo connects to Idle with its buffer size shown, and the overlay's buttons during a
// job reach the controller double behind socat as the real-time bytes of Grbl's protocol.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link_support.h"
#include "machine/controller.h"
#include "machinejobs/machinestate.h"
#include "machineui/jogpad.h"
#include "machineui/consolepanel.h"
#include "machineui/controllersettings.h"
#include "machineui/machinepanel.h"
#include "machineui/machineuistate.h"
#include "machineui/overlay.h"
#include "machineui_link_fixture.h"

namespace mirsel {
namespace {

using machineuitest::MachineUiOnLink;

TEST_F(MachineUiOnLink, DemoConnectsThroughWaitingToIdle) {
  app.selectedMachine = 1;
  draw = [this] { drawMachinePanel(app); };
  frame();
  click("Connect");
  EXPECT_EQ(app.status.message, "Connecting to the built-in demo controller...");
  ASSERT_TRUE(framesUntil([&] { return has("  Demo CNC (built-in simulator)  ·  buffer 128 bytes") && has("Idle"); },
                          "Idle with the buffer line"));
  EXPECT_TRUE(has("Disconnect"));
}

TEST_F(MachineUiOnLink, OverlayButtonsSendRealTimeBytes) {
  auto peer = linktest::Peer::doubleOnPty({"--rate", "100"});
  app.machines[0].port = peer->tty;
  app.machines[0].safeZ = -100;  // resuming sends no lift
  machineJobsOf(app).stockPlaced = true;
  draw = [this] { drawMachineViewOverlay(app, {0, 0, 900, 600}); };
  useUi(900, 600, 1.0);
  connectMachine(app);
  ASSERT_TRUE(framesUntil([this] { return app.machineStatus.connState == ConnectionState::connected && has("Idle"); }, "idle"));
  ControllerMsg start;
  start.kind = MsgKind::mkStartJob;
  for (int i = 0; i < 200; ++i) start.lines.push_back("G1 X" + std::to_string(i % 10) + " F500");
  start.number = 1;
  link->post(std::move(start));
  ASSERT_TRUE(framesUntil([this] { return app.machineStatus.jobState == JobState::running && has("Hold"); }, "running"));
  for (const char* label : {"F +10", "S -10", "Rapid 100%", "Hold"}) clickNow(label);
  ASSERT_TRUE(framesUntil([this] { return app.machineStatus.jobState == JobState::paused && has("Resume"); }, "paused"));
  clickNow("Resume");
  ASSERT_TRUE(framesUntil([this] { return app.machineStatus.jobState == JobState::running; }, "running again"));
  clickNow("Stop");
  ASSERT_TRUE(framesUntil([this] { return !jobActive(app); }, "stopped"));
  disconnectMachine(app);
  ASSERT_TRUE(framesUntil([this] { return app.machineStatus.connState == ConnectionState::disconnected; }, "closed"));
  const std::string bytes = peer->log().at("realtime");
  EXPECT_EQ(bytes.substr(0, 14), "91,9b,95,21,7e") << bytes;
}

// A grblHAL controller describes its settings and groups: the window heads each group and reads
// the options of masks and choices; "Apply changes" reaches the controller as the setting's line
// followed by "$$".
TEST_F(MachineUiOnLink, GrblHalSettingsAreGroupedAndApplied) {
  auto peer = linktest::Peer::doubleOnPty({"--hal"});
  app.machines[0].port = peer->tty;
  useUi(900, 700, 1.0);
  draw = [this] { controllerSettingsDialog(app); };
  connectMachine(app);
  ASSERT_TRUE(framesUntil([this] { return app.settingsCopy.groups.size() == 2 && app.settingsCopy.infos.size() == 4; },
                          "the groups and descriptions"));
  openControllerSettings(app);
  ASSERT_TRUE(framesUntil([this] { return has("Motion") && has("$110 value"); }, "the settings"));
  EXPECT_TRUE(has("General"));
  EXPECT_TRUE(has("1 = Position in machine coordinate, 2 = Buffer state"));
  EXPECT_TRUE(has("0 = Millimeters, 1 = Inches"));
  EXPECT_EQ(importControllerSettings(app, "$110=5000\r\n$0=10\r\n"), 1);
  clickNow("Apply changes");
  EXPECT_TRUE(machineJobsOf(app).settingEdits.empty());
  const auto sentAfter = [this](const std::string& first, const std::string& second) {
    const std::vector<ConsoleEntry>& lines = machineJobsOf(app).consoleLines;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i].kind == ConsoleKind::sent && lines[i].text == first && lines[i + 1].kind == ConsoleKind::sent && lines[i + 1].text == second)
        return true;
    return false;
  };
  ASSERT_TRUE(framesUntil([&] { return sentAfter("$110=5000", "$$"); }, "the setting and $$ sent"));
}

// While a job streams, a typed line stays out of the program and "!" holds the machine at once.
TEST_F(MachineUiOnLink, ConsoleDuringAJobSendsOnlyRealTimeBytes) {
  auto peer = linktest::Peer::doubleOnPty({"--rate", "100"});
  app.machines[0].port = peer->tty;
  draw = [this] { consoleSection(app); };
  connectMachine(app);
  ASSERT_TRUE(framesUntil([this] { return app.machineStatus.connState == ConnectionState::connected; }, "connected"));
  ControllerMsg start;
  start.kind = MsgKind::mkStartJob;
  for (int i = 0; i < 200; ++i) start.lines.push_back("G1 X" + std::to_string(i % 10) + " F500");
  start.number = 1;
  link->post(std::move(start));
  ASSERT_TRUE(framesUntil([this] { return app.machineStatus.jobState == JobState::running; }, "running"));
  machineUiOf(app).mdiText = "G0 X10";
  sendMdiLine(app);
  machineUiOf(app).mdiText = "!";
  sendMdiLine(app);
  ASSERT_TRUE(framesUntil([this] { return app.machineStatus.jobState == JobState::paused; }, "held"));
  stopJob(app);
  ASSERT_TRUE(framesUntil([this] { return !jobActive(app); }, "stopped"));
  for (const ConsoleEntry& e : machineJobsOf(app).consoleLines) EXPECT_NE(e.text, "G0 X10");
  disconnectMachine(app);
  ASSERT_TRUE(framesUntil([this] { return app.machineStatus.connState == ConnectionState::disconnected; }, "closed"));
  const std::string bytes = peer->log().at("realtime");
  EXPECT_EQ(bytes.substr(0, 2), "21") << bytes;
}

}  // namespace
}  // namespace mirsel

namespace mirsel {
namespace {

// The jog pad on the real link: a step moves the demo by the step, and each release of a held
// arrow reaches the controller double as one jog cancel, although the machine's own update watches
// for the release too.
class JogPadOnLink : public MachineUiOnLink {
 protected:
  // One frame after the machine phase.
  void step(const std::vector<InputEvent>& events = {}) {
    updateMachine(app);
    frame(events);
  }
};

TEST_F(JogPadOnLink, AStepMovesTheDemoByTheStep) {
  app.selectedMachine = 1;
  machineJobsOf(app).jogStepIndex = 2;
  draw = [this] { drawJogPad(app, "mc", {20, 20, 50, 36, 4, 20}); };
  connectMachine(app);
  ASSERT_TRUE(framesUntil([this] { return app.machineStatus.report.state == ControllerState::idle && app.machineStatus.report.hasMPos; },
                          "idle"));
  const double x0 = app.machineStatus.report.mpos[0], y0 = app.machineStatus.report.mpos[1];
  clickNow("X+");
  ASSERT_TRUE(framesUntil(
      [&] { return std::abs(app.machineStatus.report.mpos[0] - (x0 + 10)) < 1e-3 && machineState(app) == ControllerState::idle; },
      "X moved by 10"));
  EXPECT_NEAR(app.machineStatus.report.mpos[1], y0, 1e-3);
}

TEST_F(JogPadOnLink, EachReleaseSendsOneJogCancel) {
  auto peer = linktest::Peer::doubleOnPty({"--rate", "100"});
  app.machines[0].port = peer->tty;
  machineJobsOf(app).continuousJog = true;
  draw = [this] { drawJogPad(app, "mc", {20, 20, 50, 36, 4, 20}); };
  connectMachine(app);
  ASSERT_TRUE(framesUntil([this] { return canJog(app) && has("Y+"); }, "idle"));
  const Rect r = rectOf("Y+");
  const double x = r.x + r.w / 2, y = r.y + r.h / 2;
  // Released over the button, then outside it.
  for (double releaseX : {x, 400.0}) {
    step({uitest::moveTo(x, y)});
    step({uitest::pressAt(x, y)});
    for (int i = 0; i < 5; ++i) step();
    if (releaseX != x) step({uitest::moveTo(releaseX, y)});
    step({uitest::releaseAt(releaseX, y)});
    for (int i = 0; i < 5; ++i) step();
    ASSERT_TRUE(framesUntil([this] { return canJog(app); }, "idle again"));
  }
  disconnectMachine(app);
  ASSERT_TRUE(framesUntil([this] { return app.machineStatus.connState == ConnectionState::disconnected; }, "closed"));
  const std::string bytes = peer->log().at("realtime");
  EXPECT_EQ(bytes, "85,85") << bytes;
}

}  // namespace
}  // namespace mirsel
