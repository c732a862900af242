// The Run panel over the real controller thread and the built-in demo machine, frames stepped by
// the test: Start runs a two-tool job that pauses at each change; the operator puts the tool in,
// probes the demo's plate with it and resumes from the panel, and the job runs to Done at 100 %.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "../machinejobs/machinejobs_support.h"
#include "document/document.h"
#include "link_support.h"
#include "machine/controller.h"
#include "machinejobs/machinestate.h"
#include "machineui/runpanel.h"
#include "machineui_fixture.h"
#include "runpanel_support.h"

namespace mirsel {
namespace {

class RunPanelOnDemo : public machineuitest::MachineUiTest {
 protected:
  void SetUp() override {
    MachineUiTest::SetUp();
    link = std::make_unique<ControllerLink>(linktest::testServices(clock));
    MachineJobsHooks& h = machineJobsHooks();
    h.post = [this](ControllerMsg m) { link->post(std::move(m)); };
    h.postJog = [this](const std::string& line) { link->postJog(line); };
    h.status = [this] { return link->status(); };
    h.settings = [this] { return link->settings(); };
    h.prepareSimulation = [](AppContext&) {};
    h.setMainView = [this](AppContext&, int view) { mainView = view; };
    app.document = makeDocument();
    Job& job = app.document->job;
    job.width = 300;
    job.height = 200;
    job.thickness = 18;
    job.zZero = zzMaterialSurface;
    app.selectedMachine = 1;
    MachineProfile& demo = app.machines[1];
    demo.pollMs = 50;
    demo.resetOnConnect = false;
    machinejobstest::setTouchPlate(demo, 3000);
    machinejobstest::tickProbeAxes(app, false, false, true);
    draw = [this] {
      const ControllerStatus copy = app.machineStatus;
      drawRunPanel(app, copy);
    };
  }
  void TearDown() override {
    disconnectMachine(app);
    framesUntil([this] { return app.machineStatus.connState == csDisconnected; }, "closed");
    MachineUiTest::TearDown();
    link.reset();
  }
  // Frames (the machine phase, then the drawing) until the condition holds; a failure after 30 s
  // or more.
  bool framesUntil(const std::function<bool()>& done, const std::string& what) {
    for (int i = 0; i < 6000; ++i) {
      updateMachine(app);
      frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no frame saw: " << what << " (" << linktest::statusSummary(app.machineStatus) << ")";
    return false;
  }
  void clickNow(const std::string& label) {
    updateMachine(app);
    click(label);
  }
  bool pausedFor(const std::string& tool) const {
    const ControllerStatus& s = app.machineStatus;
    return s.jobState == jsPaused && s.report.state == gsIdle &&
           s.pauseMessage.starts_with("Tool change: load " + tool);
  }
  // The job paused for the tool with the machine at rest in two fresh reports: the lines before the
  // pause are answered before the machine has made their moves.
  bool untilToolChange(const std::string& tool) {
    if (!framesUntil([&] { return pausedFor(tool); }, "the change to " + tool)) return false;
    const int32_t count = app.machineStatus.statusCount;
    return framesUntil(
        [&] { return app.machineStatus.statusCount > count + 1 && pausedFor(tool) && has("Tool changed"); },
        "at rest for " + tool);
  }
  // The controller at rest with everything answered.
  bool settled() const {
    const ControllerStatus& s = app.machineStatus;
    return s.bytesInFlight == 0 && s.report.state == gsIdle;
  }

  linktest::TestClock clock;
  std::unique_ptr<ControllerLink> link;
  int mainView = -1;
};

TEST_F(RunPanelOnDemo, ToolChangesProbedAndResumedToDone) {
  connectMachine(app);
  ASSERT_TRUE(
      framesUntil([this] { return app.machineStatus.connState == csConnected && settled(); }, "connected"));
  machineJobsOf(app).job = runpaneltest::rpTwoToolJob("part", true);
  clickNow("Start");
  EXPECT_EQ(mainView, 2) << "the Machine view is shown when a job starts";
  ASSERT_TRUE(untilToolChange("T1"));
  clickNow("Tool changed");
  clickNow("Tool change complete: resume");

  ASSERT_TRUE(untilToolChange("T2"));
  EXPECT_TRUE(has("1. Jog the tool clear and put in Mill 2"));
  const ProbeRun& probe = machineJobsOf(app).probe;
  clickNow("Probe Z");
  EXPECT_EQ(probe.zProbePending, 0) << "no probe before the tool is in";
  clickNow("Tool changed");
  // Over the plate on the stock, then the new tool's Z.
  sendMachineText(app, "G90 G0 Z20");
  ASSERT_TRUE(framesUntil([this] { return settled() && app.machineStatus.report.wpos[2] > 19.9; },
                          "above the plate"));
  clickNow("Probe Z");
  ASSERT_TRUE(framesUntil([this] { return has("Z set with the new tool"); }, "the new tool's Z"));
  EXPECT_TRUE(has("2. Set the plate under it, lip up, and probe Z  - done"));
  clickNow("Tool change complete: resume");
  ASSERT_TRUE(framesUntil([this] { return app.machineStatus.jobState == jsDone; }, "done"));
  const std::string lines = std::to_string(app.machineStatus.jobTotalLines);
  EXPECT_GT(app.machineStatus.jobTotalLines, 0);
  EXPECT_TRUE(has(lines + " / " + lines + " lines  (100%)"));
  EXPECT_FALSE(has("Tool changed"));
}

}  // namespace
}  // namespace mirsel
