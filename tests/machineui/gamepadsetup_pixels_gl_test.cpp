// The gamepad's meters and Gamepad Setup drawn for real under the test Xvfb and read back: a
// signed meter fills from its middle towards the value and no further, and the window with a pad
// connected is written as gamepadsetup.png under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <string>

#include "support/panels/glwindow_fixture.h"
#include "machine/gamepad.h"
#include "machinejobs/machinestate.h"
#include "machineui/gamepadcontrol.h"
#include "machineui/gamepadsetup.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

class GamepadSetupPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(900, 760, 1.0);
    app.configDir = testsupport::scratchFolder() + "/gamepadcfg";
    machineJobsHooks().post = [](ControllerMsg) {};
    gamepadHooks().deviceMessage = [] { return std::string(); };
  }
  void TearDown() override {
    gamepadHooks() = defaultGamepadHooks();
    machineJobsHooks() = MachineJobsHooks{};
    releaseCanvasGpu(*canvas);
  }
  bool gsPatchIs(const Pixels& p, double x, double y, const Color& c) {
    return pixelsNear(p, {x - 1, y - 1, 3, 3}, c, 6) == 9;
  }
};

TEST_F(GamepadSetupPixels, SignedMeterFillsFromTheMiddle) {
  const Rect r{100, 100, 400, 24};
  const double y = r.y + r.h / 2;
  const Pixels p = renderPanel([&] { drawAxisMeter(*ui, r, 0.5, true, {}); }, "gamepadmeter.png");
  EXPECT_TRUE(gsPatchIs(p, r.x + 0.7 * r.w, y, ui->theme.accent));
  EXPECT_TRUE(gsPatchIs(p, r.x + 0.8 * r.w, y, ui->theme.trackBg));
  EXPECT_TRUE(gsPatchIs(p, r.x + 0.3 * r.w, y, ui->theme.trackBg)) << "nothing left of the middle";
  // An unsigned meter fills from the left edge.
  const Pixels q = renderPanel([&] { drawAxisMeter(*ui, r, 0.5, false, {}); }, "gamepadmeter-unsigned.png");
  EXPECT_TRUE(gsPatchIs(q, r.x + 0.3 * r.w, y, ui->theme.accent));
  EXPECT_TRUE(gsPatchIs(q, r.x + 0.6 * r.w, y, ui->theme.trackBg));
}

TEST_F(GamepadSetupPixels, SetupWindowWithAPad) {
  GamepadControl& g = gamepadControlOf(app);
  GamepadState& pad = g.state;
  pad.connected = true;
  pad.name = "Wireless Controller";
  pad.deviceFlag = true;
  for (int a = 0; a < 6; ++a) setAxis(pad, a, 0, a >= 4);
  setAxis(pad, 0, 0.7, false);
  setAxis(pad, 5, 0.4, true);
  for (int b = 0; b < 17; ++b) setButton(pad, b, false);
  setButton(pad, 0, true);
  app.settings.gamepad.calibration[0] = {-0.9, 0.05, 0.95};
  app.settings.gamepad.calibrated[0] = true;
  openGamepadSetup(app);
  const Pixels p = renderPanel([this] { gamepadSetupDialog(app); }, "gamepadsetup.png");
  ASSERT_TRUE(shown.count("padstick0"));
  // The X stick's meter is the last cell of its row, right of its picker; it shows the stick pushed right.
  const Rect picker = shown.at("padstick0");
  EXPECT_TRUE(shown.count("Connected: Wireless Controller"));
  EXPECT_GT(pixelsNear(p, {picker.x + picker.w, picker.y, 900 - picker.x - picker.w, picker.h}, ui->theme.accent, 6),
            20);
}

}  // namespace
}  // namespace mirsel
