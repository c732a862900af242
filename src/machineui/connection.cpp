/*
 * Draws the panel section where a machine profile is picked, its transport is set up and the
 * connection is opened or ended. connectionSection draws from top to bottom: the profile row, the
 * rows that fit the profile's transport, the state row, then a busy bar, error or buffer line.
 * Choices go straight into the selected profile or the shared job state and are saved at once. The
 * connection status is only read here; the buttons leave changing it to connectMachine and
 * disconnectMachine.
 */
#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "machine/link.h"
#include "machine/protocol.h"
#include "machine/transport.h"
#include "machinejobs/jogging.h"
#include "machinejobs/machinestate.h"
#include "machineui/machinepanel.h"
#include "machineui/machinescan.h"
#include "machineui/machineui_internal.h"
#include "machineui/machineuistate.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/placement.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

MachineProfile& connectionSelectedProfile(AppContext& app) { return profileInUse(app); }

void connectionProfileRow(AppContext& app, bool connected) {
  UiContext& ui = *app.ui;
  beginRow(ui, rowHeight(ui), {-1, 80 * ui.scale});
  int32_t index = app.selectedMachine;
  if (machineCombo(ui, "mcprofile", index, machineProfileNames(app), connected) && index != app.selectedMachine) {
    // The selection moves before anything else is read, so that the spindle speed and the jog
    // steps fetched below belong to the new profile.
    app.selectedMachine = index;
    const MachineProfile p = currentMachine(app);
    MachineJobsState& mj = machineJobsOf(app);
    mj.spindleSpeed = p.spindleRpm;
    // The chosen step must stay inside the new profile's list: index 5 with three steps becomes 2.
    // With an empty list last is -1, and the std::max then gives 0 instead of a negative index.
    const int32_t last = int32_t(currentJogSteps(app).size()) - 1;
    if (mj.jogStepIndex > last) mj.jogStepIndex = std::max(last, 0);
    saveMachinesAndSelection(app);
  }
  if (button(ui, "Setup...")) openMachineSetup(app);
  endRow(ui);
}

void connectionSerialRows(AppContext& app, bool connected) {
  UiContext& ui = *app.ui;
  // The list is refreshed before the labels are made, so labels, index and ports agree for this
  // frame. The false marks the routine call of each frame; the Rescan button passes true.
  refreshPortList(app, false);
  MachineJobsState& mj = machineJobsOf(app);
  const std::vector<std::string> labels = serialPortLabels(app);
  const bool none = labels.empty();
  beginRow(ui, rowHeight(ui), {40 * ui.scale, -1, 30 * ui.scale});
  label(ui, "Port");
  int32_t index = none ? 0 : mj.portListIndex;
  // Without ports the combo holds one placeholder item, and the test of none keeps that item from
  // being taken for a port. Otherwise labels and serialPorts have the same order, so one index
  // serves both.
  if (machineCombo(ui, "mcport", index, none ? std::vector<std::string>{"(no serial ports found)"} : labels,
                   connected || none) &&
      !none && index >= 0 && size_t(index) < mj.serialPorts.size()) {
    connectionSelectedProfile(app).port = mj.serialPorts[size_t(index)].path;
    mj.portListIndex = index;
    saveMachinesAndSelection(app);
  }
  if (iconButton(ui, Icon::reset, "Rescan the serial ports", 0, false, false, ButtonKind::normal)) refreshPortList(app, true);
  endRow(ui);
  // Read after the combo, so a port picked in this frame is the one that is checked. A negative
  // portListIndex means that the profile's port has no entry in the list.
  const std::string port = connectionSelectedProfile(app).port;
  if (!port.empty() && mj.portListIndex < 0)
    label(ui, "  Profile port " + port + " is not present", 0, 0, TextTone::muted);

  beginRow(ui, rowHeight(ui), {40 * ui.scale, -1});
  label(ui, "Baud");
  const std::vector<int> rates = baudChoices();
  std::vector<std::string> items;
  for (int r : rates) items.push_back(std::to_string(r));
  // A rate that is not in the list shows as the fallback of baudChoiceIndex, but the profile keeps
  // its own value until the combo reports a choice.
  int32_t baud = baudChoiceIndex(connectionSelectedProfile(app).baud);
  if (machineCombo(ui, "mcbaud", baud, items, connected) && baud >= 0 && size_t(baud) < rates.size()) {
    connectionSelectedProfile(app).baud = rates[size_t(baud)];
    saveMachinesAndSelection(app);
  }
  endRow(ui);
}

void connectionStateRow(AppContext& app, const ControllerStatus& status) {
  UiContext& ui = *app.ui;
  beginRow(ui, rowHeight(ui), {-1, -1});
  // Disconnect is locked while a job is active. Cancel, during connecting, goes through the same
  // disconnectMachine.
  if (status.connState == ConnectionState::connected) {
    if (button(ui, "Disconnect", ButtonKind::danger, Icon::plug, 0, jobActive(app))) disconnectMachine(app);
    label(ui, firmwareName(status.firmware) + " " + status.version, 0, 0, TextTone::muted);
  } else if (status.connState == ConnectionState::connecting) {
    if (button(ui, "Cancel")) disconnectMachine(app);
    label(ui, "Waiting for the controller...", 0, 0, TextTone::muted);
  } else {
    if (button(ui, "Connect", ButtonKind::primary, Icon::plug)) connectMachine(app);
    label(ui, "");
  }
  endRow(ui);
}

}  // namespace

std::vector<std::string> machineProfileNames(const AppContext& app) {
  std::vector<std::string> names;
  for (const MachineProfile& p : app.machines) names.push_back(p.name);
  return names;
}

// One label per port, in the order of serialPorts, because the combo's index is used on that list.
// A path "COM3" with the label "USB" becomes "COM3  (USB)".
std::vector<std::string> serialPortLabels(AppContext& app) {
  std::vector<std::string> labels;
  for (const SerialPortEntry& e : machineJobsOf(app).serialPorts)
    labels.push_back(e.label.empty() ? e.path : e.path + "  (" + e.label + ")");
  return labels;
}

std::vector<int> baudChoices() {
  std::vector<int> rates;
  const std::string list = supportedBaudList();
  const char* p = list.data();
  const char* end = p + list.size();
  // Reads one number a turn: from "9600, 115200" the first turn takes 9600 and stops at the comma,
  // the inner loop skips the comma and the blank, and the second turn takes 115200.
  while (p < end) {
    int rate = 0;
    const auto [next, ec] = std::from_chars(p, end, rate);
    if (ec == std::errc()) rates.push_back(rate);
    p = next;
    while (p < end && (*p == ',' || *p == ' ')) ++p;
    // On a letter from_chars answers the place it started from, so without this extra step the
    // loop would never end.
    if (ec != std::errc()) ++p;
  }
  return rates;
}

// Looks through the whole list for the wanted rate first and only then for 115200: with 9600 and
// 115200 listed, 250000 gives 1. The answer is 0 when neither is found, even for an empty list, so
// the caller has to check the index against the size.
int baudChoiceIndex(int baud) {
  const std::vector<int> rates = baudChoices();
  for (int want : {baud, 115200})
    for (size_t i = 0; i < rates.size(); ++i)
      if (rates[i] == want) return int(i);
  return 0;
}

void connectionSection(AppContext& app) {
  if (!sectionHeader(app, "Connection", "mcconn", Icon::plug, true)) return;
  UiContext& ui = *app.ui;
  const ControllerStatus& status = app.machineStatus;
  const bool connected = machineConnected(app);
  connectionProfileRow(app, connected);
  // The profile is asked for again after the profile row, which may just have changed the
  // selection; the rows below then fit the new profile in the same frame.
  switch (connectionSelectedProfile(app).conn) {
    case TransportKind::tcp: connectionScanRows(app); break;
    case TransportKind::demo: label(ui, "Built-in demo controller: not a real machine", 0, 0, TextTone::muted); break;
    default: connectionSerialRows(app, connected); break;
  }
  connectionStateRow(app, status);
  if (status.connState == ConnectionState::connecting) busyBar(ui, "Connecting");
  // The last error shows only while disconnected, so it goes away as soon as a new attempt begins.
  if (status.connState == ConnectionState::disconnected && !status.lastError.empty()) {
    noticeText(ui, status.lastError, Icon::warning, {});
    noteWidget(ui, status.lastError, ui.lastRect);
  }
  if (status.connState == ConnectionState::connected)
    label(ui, "  " + status.portLabel + "  ·  buffer " + std::to_string(status.rxBufferSize) + " bytes", 0, 0,
          TextTone::muted);
  smallSpace(ui);
}

}  // namespace mirsel
