// Machine Setup and the network scan page drawn for real under the test Xvfb and read back: the
// selected machine's row in the theme's selection colour, and on the scan page a hovered row lit
// while the machine connected now keeps its plain look. The frames are written as machinesetup.png
// and machinescan.png under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <string>

#include "machinejobs/machinestate.h"
#include "machineui/machinescan.h"
#include "machineui/machinesetup.h"
#include "machineui/machineuistate.h"
#include "machineui_pixels_fixture.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

class MachineSetupPixels : public machineuitest::MachineUiPixels {
 protected:
  void SetUp() override {
    openPixelsWindow(1000, 720);
    MachineProfile router = newMachineProfile("Router");
    router.conn = TransportKind::tcp;
    MachineProfile demo = newMachineProfile("Demo CNC");
    demo.conn = TransportKind::demo;
    app.machines = {router, demo};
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
  m.scanPurpose = ScanPurpose::useAddress;
  m.scanStatus = status;

  Pixels p = renderPanel([this] { machineSetupDialog(app); }, "machinesetup.png");
  const Rect row = rectOf("mprof0");
  EXPECT_TRUE(patchIs(p, row.x + row.w - 8, row.y + row.h / 2, ui->theme.selectionBg, 6));
  const Rect other = rectOf("mprof1");
  EXPECT_FALSE(patchIs(p, other.x + other.w - 8, other.y + other.h / 2, ui->theme.selectionBg, 6));
  EXPECT_TRUE(shown.count("Shop router")) << "the scan page under the Host row";

  // The page alone, with the pointer on the connected row and then on the named one.
  m.machineSetup.open = false;
  const auto page = [this] { machineScanPage(app, ScanPurpose::useAddress); };
  drawPanelFrame(page);
  const Rect connectedRow = rectOf("192.168.1.20");
  const Rect namedRow = rectOf("Shop router");
  const double probeX = connectedRow.x + connectedRow.w - 20;
  handleUiEvent(*ui, uitest::moveTo(probeX, connectedRow.y + connectedRow.h / 2));
  p = renderPanel(page, "machinescan-connected.png");
  EXPECT_TRUE(patchIs(p, probeX, connectedRow.y + connectedRow.h / 2, ui->theme.panelBg, 3));
  handleUiEvent(*ui, uitest::moveTo(probeX, namedRow.y + namedRow.h / 2));
  p = renderPanel(page, "machinescan.png");
  EXPECT_TRUE(patchIs(p, probeX, namedRow.y + namedRow.h / 2, ui->theme.hoverBg, 6));
  EXPECT_FALSE(patchIs(p, probeX, connectedRow.y + connectedRow.h / 2, ui->theme.hoverBg, 6));
}

}  // namespace
}  // namespace mirsel
