// The Probe section's buttons over the real controller thread and the built-in demo machine,
// frames stepped by the test: Probe Z comes down onto the demo's plate, sets the work Z from the
// touch and lifts; Stop probe pressed while the tool is on its way down ends the probe there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "support/machinejobs/machinejobs_support.h"
#include "document/document.h"
#include "machine/profiles.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/touchprobe.h"
#include "machineui/machinepanel.h"
#include "machineui/probesection.h"
#include "machineui_link_fixture.h"

namespace mirsel {
namespace {

class ProbeSectionOnDemo : public machineuitest::MachineUiOnLink {
 protected:
  void SetUp() override {
    MachineUiOnLink::SetUp();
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
    machinejobstest::tickProbeAxes(app, false, false, true);
    draw = [this] { drawProbeSection(app); };
    frame();
    click("Probe");  // the section opens closed
  }
  bool atRest() const {
    const ControllerStatus& s = app.machineStatus;
    return s.bytesInFlight == 0 && s.report.state == ControllerState::idle;
  }
  // Typed into the console and answered, the machine at rest in two fresh reports.
  bool sendAndSettle(const std::string& text) {
    sendMachineText(app, text);
    const int32_t count = app.machineStatus.statusCount;
    return framesUntil([&] { return app.machineStatus.statusCount > count + 1 && atRest(); }, "at rest after " + text);
  }
};

TEST_F(ProbeSectionOnDemo, ProbeZTouchesThePlateAndStopProbeEndsIt) {
  connectMachine(app);
  ASSERT_TRUE(framesUntil([this] { return app.machineStatus.connState == ConnectionState::connected && atRest(); }, "connected"));
  // The work zero 90 mm above the bed, the tool 14 mm above that: over the plate on the stock.
  ASSERT_TRUE(sendAndSettle("G10 L20 P1 X400 Y300 Z90"));
  ASSERT_TRUE(sendAndSettle("G90 G0 X40 Y40 Z14"));

  // Probe Z: slowly down until the plate is touched, then the work Z and the lift.
  machinejobstest::setTouchPlate(app.machines[1], 3000);
  const int32_t probes = app.machineStatus.probeCount;
  clickNow("Probe Z");
  ASSERT_TRUE(framesUntil([this] { return has("Stop probe"); }, "probing"));
  ASSERT_TRUE(framesUntil([&] { return app.machineStatus.probeCount > probes && !has("Stop probe") && atRest(); },
                          "the touch and the lift"));
  EXPECT_TRUE(app.machineStatus.probeOk);
  EXPECT_EQ(app.status.message, "Probe done: work Z set to the plate surface");
  EXPECT_NEAR(app.machineStatus.report.wpos[2], 15, 1e-3) << "lifted by the retract above the plate";
  EXPECT_TRUE(framesUntil([this] { return has("Last probe Z " + positionText(app, app.machineStatus.probePos[2])); },
                          "the last probe's Z"));

  // Stop probe on the way down: a slow probe from high up, stopped before it reaches the plate.
  machinejobstest::setTouchPlate(app.machines[1], 30);
  ASSERT_TRUE(sendAndSettle("G90 G0 Z40"));
  const double workZBefore = app.machineStatus.workOffset[2];
  clickNow("Probe Z");
  ASSERT_TRUE(framesUntil([this] { return app.machineStatus.report.state == ControllerState::run && has("Stop probe"); },
                          "probing down"));
  clickNow("Stop probe");
  EXPECT_EQ(app.status.message, "Probe stopped");
  ASSERT_TRUE(framesUntil([this] { return atRest() && !has("Stop probe"); }, "stopped"));
  EXPECT_GT(app.machineStatus.report.wpos[2], 3) << "stopped well above the plate";
  EXPECT_NEAR(app.machineStatus.workOffset[2], workZBefore, 1e-3) << "a stopped probe sets no work Z";
  EXPECT_TRUE(has("Probe Z")) << "the section is ready for the next probe";
}

}  // namespace
}  // namespace mirsel
