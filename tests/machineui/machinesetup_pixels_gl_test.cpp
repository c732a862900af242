// Machine Setup and the network scan page drawn for real under the test Xvfb and read back: the
// selected machine's row in the theme's selection colour, and on the scan page a hovered row lit
// while the machine connected now keeps its plain look. The frames are written as machinesetup.png
// and machinescan.png under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <string>

#include "../panels/glwindow_fixture.h"
#include "machinejobs/machinestate.h"
#include "machineui/machinescan.h"
#include "machineui/machinesetup.h"
#include "machineui/machineuistate.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

class MachineSetupPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(1000, 720, 1.0);
    MachineProfile router = newMachineProfile("Router");
    router.conn = tkTcp;
    MachineProfile demo = newMachineProfile("Demo CNC");
    demo.conn = tkDemo;
    app.machines = {router, demo};
    machineJobsHooks().post = [](ControllerMsg) {};
  }
  void TearDown() override {
    machineJobsHooks() = MachineJobsHooks{};
    releaseCanvasGpu(*canvas);
  }
  Rect rectOf(const std::string& label) {
    EXPECT_TRUE(shown.count(label)) << "no widget reported as " << label;
    return shown.count(label) ? shown.at(label) : Rect{};
  }
  static bool setupPatchIs(const Pixels& p, double x, double y, const Color& c, int tolerance) {
    return pixelsNear(p, {x - 1, y - 1, 3, 3}, c, tolerance) == 9;
  }
};

TEST_F(MachineSetupPixels, SelectedRowAndScanPage) {
  openMachineSetup(app);
  MachineUiState& m = machineUiOf(app);
  DiscoveryStatus status;
  status.done = true;
  FoundController connected;
  connected.host = "192.168.1.20";
  connected.port = 23;
  connected.recognised = connected.connected = true;
  connected.label = "Grbl 1.1h";
  FoundController named = connected;
  named.host = "192.168.1.21";
  named.port = 8080;
  named.name = "Shop router";
  named.connected = false;
  FoundController printer;
  printer.host = "192.168.1.40";
  printer.port = 23;
  status.found = {connected, named, printer};
  m.scanPurpose = spUseAddress;
  m.scanStatus = status;

  Pixels p = renderPanel([this] { machineSetupDialog(app); }, "machinesetup.png");
  const Rect row = rectOf("mprof0");
  EXPECT_TRUE(setupPatchIs(p, row.x + row.w - 8, row.y + row.h / 2, ui->theme.selectionBg, 6));
  const Rect other = rectOf("mprof1");
  EXPECT_FALSE(setupPatchIs(p, other.x + other.w - 8, other.y + other.h / 2, ui->theme.selectionBg, 6));
  EXPECT_TRUE(shown.count("Shop router")) << "the scan page under the Host row";

  // The page alone, with the pointer on the connected row and then on the named one.
  m.machineSetup.open = false;
  const auto page = [this] { machineScanPage(app, spUseAddress); };
  drawPanelFrame(page);
  const Rect connectedRow = rectOf("192.168.1.20");
  const Rect namedRow = rectOf("Shop router");
  const double probeX = connectedRow.x + connectedRow.w - 20;
  handleUiEvent(*ui, uitest::moveTo(probeX, connectedRow.y + connectedRow.h / 2));
  p = renderPanel(page, "machinescan-connected.png");
  EXPECT_TRUE(setupPatchIs(p, probeX, connectedRow.y + connectedRow.h / 2, ui->theme.panelBg, 3));
  handleUiEvent(*ui, uitest::moveTo(probeX, namedRow.y + namedRow.h / 2));
  p = renderPanel(page, "machinescan.png");
  EXPECT_TRUE(setupPatchIs(p, probeX, namedRow.y + namedRow.h / 2, ui->theme.hoverBg, 6));
  EXPECT_FALSE(setupPatchIs(p, probeX, connectedRow.y + connectedRow.h / 2, ui->theme.hoverBg, 6));
}

}  // namespace
}  // namespace mirsel
