// The Machine panel and the overlay over the real controller thread, frames stepped by the test:
// the built-in demo connects to Idle with its buffer size shown, and the overlay's buttons during a
// job reach the controller double behind socat as the real-time bytes of Grbl's protocol.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link_support.h"
#include "machine/controller.h"
#include "machinejobs/machinestate.h"
#include "machineui/machinepanel.h"
#include "machineui/overlay.h"
#include "machineui_fixture.h"

namespace mirsel {
namespace {

class MachineUiOnLink : public machineuitest::MachineUiTest {
 protected:
  void SetUp() override {
    MachineUiTest::SetUp();
    link = std::make_unique<ControllerLink>(linktest::testServices(clock));
    MachineJobsHooks& h = machineJobsHooks();
    h.post = [this](ControllerMsg m) { link->post(std::move(m)); };
    h.postJog = [this](const std::string& line) { link->postJog(line); };
    h.status = [this] { return link->status(); };
    h.settings = [this] { return link->settings(); };
  }
  void TearDown() override {
    disconnectMachine(app);
    framesUntil([this] { return app.machineStatus.connState == csDisconnected; }, "closed");
    MachineUiTest::TearDown();
    link.reset();
  }
  // Frames (the machine phase, then the drawing) until the condition holds; a failure after 15 s
  // or more.
  bool framesUntil(const std::function<bool()>& done, const std::string& what) {
    for (int i = 0; i < 3000; ++i) {
      updateMachine(app);
      frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::string seen;
    for (const auto& [label, r] : shown) seen += "[" + label + "] ";
    ADD_FAILURE() << "no frame saw: " << what << "; shown: " << seen;
    return false;
  }
  void clickNow(const std::string& label) {
    updateMachine(app);
    click(label);
  }

  linktest::TestClock clock;
  std::unique_ptr<ControllerLink> link;
};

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
  ASSERT_TRUE(framesUntil([this] { return app.machineStatus.connState == csConnected && has("Idle"); }, "idle"));
  ControllerMsg start;
  start.kind = mkStartJob;
  for (int i = 0; i < 200; ++i) start.lines.push_back("G1 X" + std::to_string(i % 10) + " F500");
  start.number = 1;
  link->post(std::move(start));
  ASSERT_TRUE(framesUntil([this] { return app.machineStatus.jobState == jsRunning && has("Hold"); }, "running"));
  for (const char* label : {"F +10", "S -10", "Rapid 100%", "Hold"}) clickNow(label);
  ASSERT_TRUE(framesUntil([this] { return app.machineStatus.jobState == jsPaused && has("Resume"); }, "paused"));
  clickNow("Resume");
  ASSERT_TRUE(framesUntil([this] { return app.machineStatus.jobState == jsRunning; }, "running again"));
  clickNow("Stop");
  ASSERT_TRUE(framesUntil([this] { return !jobActive(app); }, "stopped"));
  disconnectMachine(app);
  ASSERT_TRUE(framesUntil([this] { return app.machineStatus.connState == csDisconnected; }, "closed"));
  const std::string bytes = peer->log().at("realtime");
  EXPECT_EQ(bytes.substr(0, 14), "91,9b,95,21,7e") << bytes;
}

}  // namespace
}  // namespace mirsel
