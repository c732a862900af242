// The Run panel drawn for real on llvmpipe under the test Xvfb and read back, a job running at 3 of
// its 4 lines: the progress bar filled up to three quarters and bare track beyond, and the "Run"
// badge in its colour. The frame is written as run-panel.png under the build tree for a person to
// look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "machine/profiles.h"
#include "machinejobs/machinestate.h"
#include "machineui/runpanel.h"
#include "machineui_pixels_fixture.h"
#include "runpanel_support.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

class RunPanelPixels : public machineuitest::MachineUiPixels {
 protected:
  void SetUp() override {
    openPixelsWindow(360, 760);
    app.machines = {newMachineProfile("Demo CNC")};
    app.machines[0].conn = TransportKind::demo;
    machineJobsOf(app).job = runpaneltest::rpTwoToolJob("part", true);
    ControllerStatus& s = app.machineStatus;
    s.connState = ConnectionState::connected;
    s.firmware = FirmwareKind::grbl;
    s.report.state = ControllerState::run;
    s.report.hasMPos = s.report.hasWPos = true;
    s.jobState = JobState::running;
    s.jobTotalLines = 4;
    s.linesSent = s.linesAcked = 3;
    s.jobElapsed = 42;
  }
};

TEST_F(RunPanelPixels, ProgressBarAndRunBadge) {
  const Pixels p = renderPanel(
      [this] {
        const ControllerStatus copy = app.machineStatus;
        drawRunPanel(app, copy);
      },
      "run-panel.png");
  // The bar is the first 16 pixels of its report; its text is centred, clear of 70 % and 80 %.
  const Rect bar = rectOf("3 / 4 lines  (75%)");
  EXPECT_TRUE(patchIs(p, bar.x + bar.w * 0.7, bar.y + 3, ui->theme.accent, 2));
  EXPECT_TRUE(patchIs(p, bar.x + bar.w * 0.8, bar.y + 3, ui->theme.trackBg, 2));
  EXPECT_FALSE(patchIs(p, bar.x + bar.w * 0.8, bar.y + 3, ui->theme.accent, 2));
  // The badge's left end, clear of its centred text, within 2 levels in all.
  const Rect badge = rectOf("Run  Running");
  EXPECT_TRUE(patchIs(p, badge.x + 8, badge.y + badge.h / 2, machineuitest::pixelsRgb(0x2D7FE0), 2));
}

}  // namespace
}  // namespace mirsel
