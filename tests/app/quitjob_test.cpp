// Quitting while a job streams to the controller double: "Stop the job and close" ends the program
// at once, and the machine still comes to rest, because the stop's hold and then a soft reset go out
// before the link closes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/seams.h"
#include "app/shell.h"
#include "link_support.h"
#include "support/app/loopframes.h"
#include "machine/controller.h"
#include "machine/profiles.h"
#include "machinejobs/machinestate.h"

namespace mirsel {
namespace {

class QuitDuringJob : public apptest::LoopFrames {
 protected:
  QuitDuringJob() : LoopFrames("quitjob") {}
  void SetUp() override { startLoop(); }
  // Frames, a few milliseconds apart, until the application's copy of the status satisfies pred.
  bool framesUntil(const std::function<bool(const ControllerStatus&)>& pred) {
    for (int i = 0; i < 6000; ++i) {
      frame();
      if (pred(app->machineStatus)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

TEST_F(QuitDuringJob, StopTheJobAndCloseHoldsAndResetsTheMachineBeforeTheLinkCloses) {
  const std::unique_ptr<linktest::Peer> peer = linktest::Peer::doubleOnPty({"--rate", "40"});
  app->machines = {newMachineProfile("Router")};
  MachineProfile& router = app->machines[0];
  router.conn = TransportKind::serial;
  router.port = peer->tty;
  router.pollMs = 50;
  router.resetOnConnect = false;
  connectMachine(*app);
  ASSERT_TRUE(framesUntil([](const ControllerStatus& s) { return s.connState == ConnectionState::connected && s.statusCount > 0; }));

  auto job = std::make_shared<JobProgram>();
  std::vector<std::string> lines;
  for (int i = 0; i < 200; ++i) lines.push_back("G1 X" + std::to_string(i % 50) + " F600");
  job->sendLines = lines;
  machineJobsOf(*app).job = job;
  postStartJob(lines, 1);
  ASSERT_TRUE(framesUntil([](const ControllerStatus& s) { return s.jobState == JobState::running && s.report.state == ControllerState::run; }));

  requestClose(*app, "quit", false);
  frame();
  frame();
  click("Stop the job and close");
  EXPECT_TRUE(shellOf(*app).quitRequested) << "the quit goes on at once";

  // The loop ends the program: its quit closes the link.
  resumeMainLoop(*app, loop);
  EXPECT_EQ(loop.state, -1);
  ASSERT_TRUE(linktest::waitFor(controllerLink(), [](const ControllerStatus& s) { return s.connState == ConnectionState::disconnected; },
                                "the link closed"));
  const std::map<std::string, std::string> log = peer->log();
  const std::string order = log.at("realtime");
  const size_t hold = order.find("21"), reset = order.rfind("18");
  ASSERT_NE(hold, std::string::npos) << order;
  ASSERT_NE(reset, std::string::npos) << order;
  EXPECT_LT(hold, reset) << order;
  EXPECT_EQ(log.at("reset-before-close"), "1");
}

}  // namespace
}  // namespace mirsel
