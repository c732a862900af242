// The Controller Settings window and the Console panel drawn for real on llvmpipe under the test
// Xvfb and read back: a pending setting's field is outlined in the theme's accent colour and an
// unchanged one is not. The frames are written as controllersettings.png and console.png under the
// build tree for a person to look at.
#include <gtest/gtest.h>

#include <string>

#include "machine/console.h"
#include "machinejobs/machinestate.h"
#include "machineui/consolepanel.h"
#include "machineui/controllersettings.h"
#include "machineui/machineuistate.h"
#include "machineui_pixels_fixture.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

class ControllerSettingsPixels : public machineuitest::MachineUiPixels {
 protected:
  void SetUp() override {
    openPixelsWindow(1000, 720);
    app.machines = {newMachineProfile("Router")};
    ControllerStatus& s = app.machineStatus;
    s.connState = ConnectionState::connected;
    s.firmware = FirmwareKind::grbl;
    s.report.state = ControllerState::idle;
  }
  // Pixels of the accent colour in a thin strip across the field's left edge.
  int32_t accentOnEdge(const Pixels& p, const Rect& field) {
    return pixelsNear(p, {field.x - 1, field.y + field.h / 2 - 4, 3, 8}, ui->theme.accent, 3 * 12);
  }
};

TEST_F(ControllerSettingsPixels, PendingFieldsAreOutlinedInTheAccentColour) {
  app.settingsCopy.values = {{0, "10"}, {1, "25"}, {100, "80.000"}, {110, "500.000"}, {111, "500.000"}};
  openControllerSettings(app);
  importControllerSettings(app, "$110=5000\n");
  const Pixels p = renderPanel([this] { controllerSettingsDialog(app); }, "controllersettings.png");
  EXPECT_GE(accentOnEdge(p, rectOf("$110 value")), 6);
  EXPECT_EQ(accentOnEdge(p, rectOf("$100 value")), 0);
  EXPECT_EQ(accentOnEdge(p, rectOf("$111 value")), 0);
}

TEST_F(ControllerSettingsPixels, ConsolePanelShowsTheConversation) {
  MachineJobsState& mj = machineJobsOf(app);
  mj.consoleLines = {newConsoleEntry(ConsoleKind::note, "Connected to /dev/ttyUSB0 at 115200", 0, false),
                     newConsoleEntry(ConsoleKind::received, "Grbl 1.1h ['$' for help]", 0, false),
                     newConsoleEntry(ConsoleKind::sent, "$G", 0, false),
                     newConsoleEntry(ConsoleKind::received, "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]", 0, false),
                     newConsoleEntry(ConsoleKind::received, "ok", 0, false),
                     newConsoleEntry(ConsoleKind::sent, "G1 X1000 F100", 0, false),
                     newConsoleEntry(ConsoleKind::error, "error:15 (Travel exceeded)", 0, false)};
  const auto draw = [this] {
    pushClip(*canvas, {10, 10, 340, 700});
    pushLayoutRect(*ui, {10, 10, 340, 700});
    consoleSection(app);
    popLayout(*ui);
    popClip(*canvas);
  };
  drawPanelFrame(draw);
  const Pixels p = renderPanel(draw, "console.png");
  EXPECT_GT(pixelsNear(p, {10, 40, 340, 600}, ui->theme.accent, 3 * 12), 20) << "the sent lines";
  EXPECT_GT(pixelsNear(p, {10, 40, 340, 600}, ui->theme.danger, 3 * 12), 10) << "the error line";
}

}  // namespace
}  // namespace mirsel
