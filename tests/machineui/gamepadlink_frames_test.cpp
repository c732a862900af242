// The gamepad on the real controller thread against the controller double behind socat, frames on
// the real clock: the left stick held right streams short relative jogs, never more than three
// unanswered, and letting go reaches the controller as one jog cancel.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link_support.h"
#include "machine/controller.h"
#include "machine/gamepad.h"
#include "machinejobs/machinestate.h"
#include "machineui/gamepadcontrol.h"
#include "machineui_fixture.h"
#include "platform/window.h"

namespace mirsel {
namespace {

class GcPadOnLink : public machineuitest::MachineUiTest {
 protected:
  void SetUp() override {
    MachineUiTest::SetUp();
    link = std::make_unique<ControllerLink>(linktest::testServices(clock));
    MachineJobsHooks& h = machineJobsHooks();
    h.post = [this](ControllerMsg m) { link->post(std::move(m)); };
    h.postJog = [this](const std::string& line) {
      jogLines.push_back(line);
      link->postJog(line);
    };
    h.status = [this] { return link->status(); };
    h.settings = [this] { return link->settings(); };
    GamepadHooks& g = gamepadHooks();
    g.read = [this](double) { return pad; };
    g.close = [] {};
    g.jogsOutstanding = [this] { return link->jogsOutstanding(); };
    pad.connected = true;
    pad.name = "Test Pad";
    for (int a = 0; a < 4; ++a) setAxis(pad, a, 0, false);
  }
  void TearDown() override {
    disconnectMachine(app);
    framesFor(0.3);
    gamepadHooks() = defaultGamepadHooks();
    MachineUiTest::TearDown();
    link.reset();
  }
  // Passes of the main loop (machine, then gamepad) for that many seconds, noting the most jogs
  // ever outstanding.
  void framesFor(double seconds) {
    const double end = secondsSinceStart() + seconds;
    while (secondsSinceStart() < end) {
      updateMachine(app);
      pollGamepad(app);
      mostOutstanding = std::max(mostOutstanding, link->jogsOutstanding());
      std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
  }

  linktest::TestClock clock;
  std::unique_ptr<ControllerLink> link;
  GamepadState pad;
  std::vector<std::string> jogLines;
  int mostOutstanding = 0;
};

TEST_F(GcPadOnLink, StickHeldRightStreamsShortJogsAndOneCancel) {
  auto peer = linktest::Peer::doubleOnPty({"--jog-motion"});
  app.machines[0].port = peer->tty;
  app.machines[0].jogFeedXY = 1200;
  connectMachine(app);
  for (int i = 0; i < 600 && !canJog(app); ++i) framesFor(0.01);
  ASSERT_TRUE(canJog(app));
  framesFor(0.1);
  setAxis(pad, 0, 1.0, false);
  framesFor(1.5);
  setAxis(pad, 0, 0, false);
  framesFor(0.5);
  ASSERT_GE(jogLines.size(), 5u);
  for (const std::string& line : jogLines) {
    // 0.1 s at 1200 mm/min is 2 mm.
    EXPECT_EQ(line.rfind("$J=G91", 0), 0u) << line;
    EXPECT_NE(line.find("X2"), std::string::npos) << line;
    EXPECT_NE(line.find("F1200"), std::string::npos) << line;
  }
  EXPECT_LE(mostOutstanding, 3);
  disconnectMachine(app);
  framesFor(0.3);
  EXPECT_EQ(peer->log().at("realtime"), "85");
}

}  // namespace
}  // namespace mirsel
