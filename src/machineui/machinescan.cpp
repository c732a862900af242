/*
 * Runs the search for controllers from its start to the picked address. startMachineScan asks for
 * a discovery and records which page it serves; updateMachineScan then refreshes the shared
 * scanStatus once a frame, and machineScanPage draws from that copy. The page hands a click back
 * as a PickedMachine and changes no profile itself; connectionScanRows stores the address and
 * connects. Stop leaves the page open, while Close and closeMachineScan clear the purpose, which
 * hides it.
 */
#include "machineui/machinescan.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "machine/link.h"
#include "machine/profiles.h"
#include "machinejobs/machinestate.h"
#include "machineui/machineuistate.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// Devices that answered as a controller, or the one the link holds.
int32_t scanControllerCount(const DiscoveryStatus& status) {
  int32_t count = 0;
  for (const FoundController& f : status.found)
    if (f.recognised || f.connected) ++count;
  return count;
}

void scanRedraw(AppContext& app) { app.redrawRequested = true; }

// The notices above the rows once the scan is over.
void scanOutcome(AppContext& app, const DiscoveryStatus& status, ScanPurpose purpose) {
  UiContext& ui = *app.ui;
  std::string text;
  Icon icon = Icon::info;
  // A message from the discovery comes first even when devices were found; machineScanPage still
  // draws their rows below it. With at least one controller among them a plain hint takes the
  // place of the notice, hence the early return.
  if (!status.message.empty()) {
    text = status.message;
    icon = Icon::warning;
  } else if (!status.found.empty()) {
    if (scanControllerCount(status) > 0) {
      const std::string tap =
          purpose == ScanPurpose::connect ? "Tap a machine to connect to it" : "Tap a machine to use its address";
      label(ui, tap, 0, 0, TextTone::muted);
      noteWidget(ui, tap, ui.lastRect);
      return;
    }
    text =
        "Nothing answered as a Grbl controller. The devices below take connections on the port; one may be a "
        "controller that is busy with another program.";
  } else {
    const std::string where = status.subnets.empty() ? "the network" : joinText(status.subnets, ", ");
    text = "No machines answered on " + where +
           ". Check the controller is on and joined to the same network as this device, then scan again. You can "
           "also type its address under Host in Machine Setup.";
  }
  noticeText(ui, text, icon, {});
  noteWidget(ui, text, ui.lastRect);
  noteWidget(ui, icon == Icon::warning ? "scan warning" : "scan information", ui.lastRect);
}

}  // namespace

std::vector<HostPort> connectedEndpoints(AppContext& app) {
  // A disconnected link, or one that is not over TCP, has no endpoint to report. Otherwise it is
  // read from the current machine's profile, with blanks around the host dropped.
  if (app.machineStatus.connState == ConnectionState::disconnected) return {};
  const MachineProfile p = currentMachine(app);
  if (p.conn != TransportKind::tcp) return {};
  return {{std::string(trimSpace(p.host)), p.tcpPort}};
}

void startMachineScan(AppContext& app, ScanPurpose purpose) {
  // Old results are cleared before the new request, and the status is copied at the end, so the
  // page need not wait for the next updateMachineScan to stop showing the previous scan.
  clearDiscovery();
  MachineUiState& m = machineUiOf(app);
  // A scan for Machine Setup uses the port being edited there, not the stored one. Port 23 is
  // handed over as 0 and any other unchanged, so 8080 stays 8080.
  const int32_t port = purpose == ScanPurpose::useAddress ? m.setupWorking.tcpPort : currentMachine(app).tcpPort;
  requestDiscovery(connectedEndpoints(app), port == 23 ? 0 : port);
  m.scanPurpose = purpose;
  m.scanStatus = getDiscoveryStatus();
  scanRedraw(app);
}

void closeMachineScan(AppContext& app) {
  cancelDiscovery();
  machineUiOf(app).scanPurpose = ScanPurpose::none;
  scanRedraw(app);
}

void updateMachineScan(AppContext& app) {
  MachineUiState& m = machineUiOf(app);
  if (m.scanPurpose == ScanPurpose::none) return;
  // The copy is refreshed while the scan runs or has not reported that it is done. After that the
  // last copy stays and no more redraws are requested from here.
  if (m.scanStatus.running || !m.scanStatus.done) {
    m.scanStatus = getDiscoveryStatus();
    scanRedraw(app);
  }
  // A scan for an address belongs to Machine Setup, so closing that window ends it.
  if (m.scanPurpose == ScanPurpose::useAddress && !m.machineSetup.open) closeMachineScan(app);
}

std::string foundMachineTitle(const FoundController& machine) {
  return machine.name.empty() ? machine.host : machine.name;
}

std::vector<std::string> foundMachineLines(const FoundController& machine) {
  // Being connected wins over being recognised. Without a name the title already shows the host,
  // so a port other than 23 goes in front of the first line, as in "Port 8080  ·  Connected now".
  // With a name, the host gets a second line, followed by the port unless it is 23.
  std::string first;
  if (machine.connected) first = "Connected now";
  else if (machine.recognised) first = machine.label;
  else first = "Not a Grbl controller (port " + std::to_string(machine.port) + " is open)";
  const std::string portText = std::to_string(machine.port);
  if (!machine.name.empty()) return {first, machine.host + (machine.port == 23 ? "" : ":" + portText)};
  if (machine.port != 23) return {"Port " + portText + "  ·  " + first};
  return {first};
}

bool foundMachineRow(AppContext& app, int32_t index, const FoundController& machine) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const std::vector<std::string> lines = foundMachineLines(machine);
  const double bodyLine = fontSize(ui) * 1.35;
  const double smallLine = smallFontSize(ui) * 1.35;
  // The row grows with its lines. At scale 1 with font sizes 13 and 11, two small lines give 17.55
  // + 29.7 = 47.25 of text and a row 59.25 high, above the minimum of 44.
  const double textHeight = bodyLine + smallLine * double(lines.size());
  const Rect r = nextRect(ui, std::max(44 * s, 12 * s + textHeight), 0);
  const std::string title = foundMachineTitle(machine);
  const WidgetId id = widgetIdIndexed(ui, "found" + machine.host + ":" + std::to_string(machine.port), index);
  const ButtonState b = buttonBehavior(ui, id, r, MouseButton::left);
  noteWidget(ui, title, r);
  noteWidget(ui, "Machine found", r);
  const double radius = 4 * s;
  if (b.hovered && !machine.connected) fillRoundRect(*ui.canvas, r, radius, ui.theme.hoverBg);
  strokeRoundRect(*ui.canvas, r, radius, 1, ui.theme.border);
  const bool controller = machine.recognised || machine.connected;
  const double iconSide = 22 * s;
  drawIcon(*ui.canvas, controller ? Icon::machine : Icon::warning,
           {r.x + 10 * s, r.y + (r.h - iconSide) / 2, iconSide, iconSide},
           controller ? ui.theme.text : ui.theme.textMuted, 1);
  const double textX = r.x + 42 * s;
  const double textW = std::max(r.w - 42 * s - 8 * s, 0.0);
  double y = r.y + (r.h - textHeight) / 2;
  drawLabelTone(ui, ellipsize(ui, title, textW, 0), {textX, y, textW, bodyLine}, 0, controller ? TextTone::normal : TextTone::muted,
                machine.recognised ? 1 : 0, 0);
  y += bodyLine;
  bool cut = false;
  for (const std::string& line : lines) {
    const std::string shown = ellipsize(ui, line, textW, smallFontSize(ui));
    cut = cut || shown != line;
    drawLabelTone(ui, shown, {textX, y, textW, smallLine}, 0, TextTone::muted, 0, smallFontSize(ui));
    y += smallLine;
  }
  if (cut) {
    std::string all;
    for (const std::string& line : lines) all += (all.empty() ? "" : "\n") + line;
    // tooltip is given no widget, so lastRect and lastId are pointed back at the whole row before
    // the call.
    ui.lastRect = r;
    ui.lastId = id;
    tooltip(ui, all);
  }
  return b.clicked && !machine.connected;
}

PickedMachine machineScanPage(AppContext& app, ScanPurpose purpose) {
  PickedMachine picked;
  MachineUiState& m = machineUiOf(app);
  if (purpose == ScanPurpose::none || m.scanPurpose != purpose) return picked;
  UiContext& ui = *app.ui;
  // Taken by value because Scan again, below, replaces m.scanStatus while this function is still
  // running.
  const DiscoveryStatus status = m.scanStatus;
  addSpace(ui, 2 * ui.scale);
  if (status.running) {
    const std::string text =
        status.subnets.empty() ? "Looking for machines" : "Looking on " + joinText(status.subnets, ", ");
    progressBar(ui, status.progress, text);
    noteWidget(ui, text, ui.lastRect);
  } else {
    scanOutcome(app, status, purpose);
  }
  // foundMachineRow stands first in the condition so that each row is still drawn after one has
  // been picked; swapping the two tests would drop the rows after it. The first click is the one
  // kept.
  for (size_t i = 0; i < status.found.size(); ++i)
    if (foundMachineRow(app, int32_t(i), status.found[i]) && !picked.picked) {
      picked.picked = true;
      picked.machine = status.found[i];
    }
  beginRow(ui, rowHeight(ui), {-1, -1});
  if (status.running) {
    const int32_t count = scanControllerCount(status);
    const std::string soFar = count == 0 ? "" : std::to_string(count) + " found so far";
    label(ui, soFar, 0, 0, TextTone::muted);
    if (!soFar.empty()) noteWidget(ui, soFar, ui.lastRect);
    if (button(ui, "Stop", ButtonKind::normal, Icon::stop)) cancelDiscovery();
  } else {
    if (button(ui, "Scan again", ButtonKind::normal, Icon::reset)) startMachineScan(app, purpose);
    if (button(ui, "Close", ButtonKind::normal, Icon::close)) {
      cancelDiscovery();
      m.scanPurpose = ScanPurpose::none;
      scanRedraw(app);
    }
  }
  endRow(ui);
  return picked;
}

void connectionScanRows(AppContext& app) {
  UiContext& ui = *app.ui;
  (void)currentMachine(app);  // makes the selection valid
  // A reference, so that the pick below is written into the stored profile. The call above must
  // come first, because the index is used here without a check.
  MachineProfile& p = app.machines[size_t(app.selectedMachine)];
  MachineUiState& m = machineUiOf(app);
  const bool disconnected = app.machineStatus.connState == ConnectionState::disconnected;
  beginRow(ui, rowHeight(ui), {-1, 72 * ui.scale});
  std::string where = "Network: " + p.host;
  if (p.tcpPort != 23) {
    where += ':';
    where += std::to_string(p.tcpPort);
  }
  label(ui, where, 0, 0, TextTone::muted);
  if (button(ui, "Scan", ButtonKind::normal, Icon::search, 0, !disconnected || m.scanStatus.running))
    startMachineScan(app, ScanPurpose::connect);
  endRow(ui);
  if (m.scanPurpose != ScanPurpose::connect) return;
  // A link that starts connecting by other means ends the scan and hides its page.
  if (!disconnected) {
    closeMachineScan(app);
    return;
  }
  const PickedMachine picked = machineScanPage(app, ScanPurpose::connect);
  if (!picked.picked) return;
  // The address is stored before connectMachine runs, since that call is passed only app. picked
  // holds its own copy of the device, so closing the scan in between does not disturb it.
  p.host = picked.machine.host;
  p.tcpPort = picked.machine.port;
  closeMachineScan(app);
  connectMachine(app);
}

}  // namespace mirsel
