// The Run panel over the real controller thread and the built-in demo machine, frames stepped by
// the test: Start runs a two-tool job that pauses at each change; the operator puts the tool in,
// probes the demo's plate with it and resumes from the panel, and the job runs to Done at 100 %.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/machinejobs/machinejobs_support.h"
#include "document/document.h"
#include "machine/profiles.h"
#include "machinejobs/machinestate.h"
#include "machineui/runpanel.h"
#include "machineui_link_fixture.h"
#include "runpanel_support.h"

namespace mirsel {
namespace {

class RunPanelOnDemo : public machineuitest::MachineUiOnLink {
 protected:
  void SetUp() override {
    MachineUiOnLink::SetUp();
    MachineJobsHooks& h = machineJobsHooks();
    h.prepareSimulation = [](AppContext&) {};
    app.document = makeDocument();
    Job& job = app.document->job;
    job.width = 300;
    job.height = 200;
    job.thickness = 18;
    job.zZero = ZZero::materialSurface;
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
  bool pausedFor(const std::string& tool) const {
    const ControllerStatus& s = app.machineStatus;
    return s.jobState == JobState::paused && s.report.state == ControllerState::idle &&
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
    return s.bytesInFlight == 0 && s.report.state == ControllerState::idle;
  }
};

TEST_F(RunPanelOnDemo, ToolChangesProbedAndResumedToDone) {
  connectMachine(app);
  ASSERT_TRUE(
      framesUntil([this] { return app.machineStatus.connState == ConnectionState::connected && settled(); }, "connected"));
  machineJobsOf(app).job = runpaneltest::rpTwoToolJob("part", true);
  app.edit.mainView = MainView::design2D;
  clickNow("Start");
  EXPECT_EQ(app.edit.mainView, MainView::machine) << "the Machine view is shown when a job starts";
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
  ASSERT_TRUE(framesUntil([this] { return app.machineStatus.jobState == JobState::done; }, "done"));
  const std::string lines = std::to_string(app.machineStatus.jobTotalLines);
  EXPECT_GT(app.machineStatus.jobTotalLines, 0);
  EXPECT_TRUE(has(lines + " / " + lines + " lines  (100%)"));
  EXPECT_FALSE(has("Tool changed"));
}

}  // namespace
}  // namespace mirsel
