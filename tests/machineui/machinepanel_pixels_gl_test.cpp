// The Machine panel beside the Machine view overlay, drawn for real on llvmpipe under the test Xvfb
// and read back: the Idle badge and pill in their colour beside their text, and at 1 of 2 lines the
// progress bar filled a quarter of the way in and bare track at three quarters. The frame is
// written as machine-panel.png under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machinejobs/machinestate.h"
#include "machineui/machinepanel.h"
#include "machineui/overlay.h"
#include "machineui_pixels_fixture.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

using machineuitest::pixelsRgb;

class MachinePanelPixels : public machineuitest::MachineUiPixels {
 protected:
  void SetUp() override {
    openPixelsWindow(1000, 720);
    app.machines = {newMachineProfile("Demo CNC")};
    app.machines[0].conn = TransportKind::demo;
    ControllerStatus& s = app.machineStatus;
    s.connState = ConnectionState::connected;
    s.firmware = FirmwareKind::grbl;
    s.version = "1.1h";
    s.portLabel = "Demo CNC";
    s.rxBufferSize = 128;
    s.report.state = ControllerState::idle;
    s.report.hasMPos = s.report.hasWPos = s.report.hasFs = true;
    s.report.wpos = {12.5, 40, 3, 0, 0, 0};
    s.report.mpos = {-287.5, -260, -27, 0, 0, 0};
  }
  Pixels render(const std::string& name) {
    const auto draw = [this] {
      pushLayoutRect(*ui, {10, 10, 340, 700});
      drawMachinePanel(app);
      popLayout(*ui);
      fillRect(*canvas, view, {0, 0, 0, 1});
      drawMachineViewOverlay(app, view);
    };
    return renderPanel(draw, name);
  }
  Rect view{360, 0, 640, 720};
};

TEST_F(MachinePanelPixels, StateColoursAndProgressBar) {
  const Color idle = pixelsRgb(0x2FA84B);
  Pixels p = render("machine-panel-idle.png");
  // The badge in the panel and the pill in the view (reported last): their left ends, clear of
  // the centred text.
  const Rect pill = rectOf("Idle");
  EXPECT_GT(pill.x, view.x);
  EXPECT_TRUE(patchIs(p, pill.x + 8, pill.y + pill.h / 2, idle, 2 * 3));
  EXPECT_GT(pixelsNear(p, {20, 10, 300, 700}, idle, 6), 26 * 100) << "the panel's badge";

  ControllerStatus& s = app.machineStatus;
  s.report.state = ControllerState::run;
  s.jobState = JobState::running;
  s.jobTotalLines = 2;
  s.linesAcked = 1;
  s.jobElapsed = 3;
  machineJobsOf(app).stockPlaced = true;
  p = render("machine-panel.png");
  const Rect bar = rectOf("1 / 2  50%  ·  3s");
  EXPECT_TRUE(patchIs(p, bar.x + bar.w / 4, bar.y + 2, pixelsRgb(0x2D7FE0), 2 * 3));
  // Bare track: white at 15 % over the card (78 % of its colour over the black view).
  const Color track{0.15f + 0.85f * 0.78f * 0.08f, 0.15f + 0.85f * 0.78f * 0.09f, 0.15f + 0.85f * 0.78f * 0.11f, 1};
  EXPECT_TRUE(patchIs(p, bar.x + bar.w * 3 / 4, bar.y + 2, track, 3 * 3));
}

}  // namespace
}  // namespace mirsel
