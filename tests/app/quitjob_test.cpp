// Quitting while a job streams to the controller double: "Stop the job and close" ends the program
// at once, and the machine still comes to rest, because the stop's hold and then a soft reset go out
// before the link closes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/closeflow.h"
#include "app/frame.h"
#include "app/machinejobshooks.h"
#include "app/mainloop.h"
#include "app/seams.h"
#include "app/shell.h"
#include "fakewindow.h"
#include "gpu/gpu_recording.h"
#include "link_support.h"
#include "machine/controller.h"
#include "machine/profiles.h"
#include "machinejobs/machinestate.h"
#include "platform/recordingwindow.h"
#include "platform/window.h"
#include "scriptedframe.h"
#include "state/settings.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

class QuitDuringJob : public ::testing::Test {
 protected:
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  testsupport::ScratchDir dir{"quitjob"};
  testsupport::EnvVar configHome{"XDG_CONFIG_HOME", dir.str("config")};
  std::shared_ptr<RecordingPlatformWindow> platform = std::make_shared<RecordingPlatformWindow>(1500, 900, 1.0);
  AppContextRef app = std::make_shared<AppContext>();
  MainLoopState loop;
  std::map<std::string, Rect> shown;

  void SetUp() override {
    seams::resetSeams();
    apptest::attachMainWindow(*app, platform, 1500, 900);
    app->settings = defaultSettings();
    app->configDir = dir.str("config");
    std::filesystem::create_directories(app->configDir);
    app->document = makeDocument();
    app->ui->widgetRectReport = [this](const std::string&, const std::string& label, const Rect& r) {
      shown[label] = r;
    };
    installCloseFlow();
    installMachineJobsHooks();
    startMainLoop(*app, loop);
  }
  void TearDown() override {
    setKeepAwakeHook(nullptr);
    machineJobsHooks() = MachineJobsHooks{};
    seams::resetSeams();
  }
  void frame(const std::vector<InputEvent>& events = {}) {
    shown.clear();
    for (const InputEvent& e : events) handleUiEvent(*app->ui, e);
    drawFrame(*app, 0.016);
  }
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
  router.conn = tkSerial;
  router.port = peer->tty;
  router.pollMs = 50;
  router.resetOnConnect = false;
  connectMachine(*app);
  ASSERT_TRUE(framesUntil([](const ControllerStatus& s) { return s.connState == csConnected && s.statusCount > 0; }));

  auto job = std::make_shared<JobProgram>();
  std::vector<std::string> lines;
  for (int i = 0; i < 200; ++i) lines.push_back("G1 X" + std::to_string(i % 50) + " F600");
  job->sendLines = lines;
  machineJobsOf(*app).job = job;
  postStartJob(lines, 1);
  ASSERT_TRUE(framesUntil([](const ControllerStatus& s) { return s.jobState == jsRunning && s.report.state == gsRun; }));

  seams::dialogs().requestClose(*app, "quit");
  frame();
  frame();
  ASSERT_TRUE(shown.count("Stop the job and close"));
  const Rect stop = shown.at("Stop the job and close");
  apptest::clickThrough([this](const std::vector<InputEvent>& e) { frame(e); }, stop.x + stop.w / 2,
                        stop.y + stop.h / 2);
  EXPECT_TRUE(shellOf(*app).quitRequested) << "the quit goes on at once";

  // The loop ends the program: its quit closes the link.
  resumeMainLoop(*app, loop);
  EXPECT_EQ(loop.state, -1);
  ASSERT_TRUE(linktest::waitFor(controllerLink(), [](const ControllerStatus& s) { return s.connState == csDisconnected; },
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
