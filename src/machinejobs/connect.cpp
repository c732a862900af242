/*
 * Turns the selected machine's profile into a connect message for the controller link and deals
 * with the choice of its serial port. connectMachine reads the profile, lets connectParamsFor
 * translate it and posts the result. A port is picked in two steps: askForPort records what the
 * choice is for and asks the browser, and takePortChoice later finds the answer and acts on that
 * record. The port list, the time it was made and the recorded use are kept in the machine jobs
 * state.
 */
#include <string>

#include "machine/controller.h"
#include "machine/demo.h"
#include "machine/protocol.h"
#include "machinejobs/machinestate.h"
#include "state/appcontext.h"
#include "state/machines.h"

namespace mirsel {

namespace {

std::string connectionTarget(const MachineProfile& p) {
  if (p.conn == TransportKind::demo) return "the built-in demo controller";
  if (p.conn == TransportKind::tcp) return p.host + ":" + std::to_string(p.tcpPort);
  return p.port;
}

}  // namespace

void refreshPortList(AppContext& app, bool force) {
  MachineJobsState& mj = machineJobsOf(app);
  const double now = machineClockSeconds();
  // A list with entries is reused for 4 seconds, while an empty one is made again on every call,
  // so a port that appears is found at the next call.
  if (!force && now - mj.portsListedAt < 4.0 && !mj.serialPorts.empty()) return;
  mj.portsListedAt = now;
  // The port the machine's profile names is offered too when it is there, whatever its name.
  const std::string port = currentMachine(app).port;
  mj.serialPorts = listSerialPorts(port);
  // Stays -1 when the profile's port is not in the new list.
  mj.portListIndex = -1;
  for (size_t i = 0; i < mj.serialPorts.size(); ++i)
    if (mj.serialPorts[i].path == port) mj.portListIndex = static_cast<int32_t>(i);
}

ConnectParams connectParamsFor(AppContext& app) {
  const MachineProfile p = currentMachine(app);
  ConnectParams c;
  c.demo = p.conn == TransportKind::demo;
  c.demoLaser = p.laser;
  c.connKind = p.conn == TransportKind::tcp ? 1 : 0;
  c.port = p.port;
  c.baud = p.baud;
  c.host = p.host;
  c.tcpPort = p.tcpPort;
  c.firmware = p.firmware;
  c.rxBuffer = p.rxBuffer;
  c.pollMs = p.pollMs;
  c.resetOnConnect = p.resetOnConnect;
  c.startup = p.startup;
  // The stored choice is only the starting value; among several startup lines that select a
  // system, the last one wins.
  c.wcs = p.wcs;
  // A startup line that selects a work coordinate system wins over the stored choice.
  for (const std::string& line : p.startup)
    if (const int w = workOffsetOfLine(line); w >= 0) c.wcs = w;
  return c;
}

void connectMachine(AppContext& app) {
  const MachineProfile p = currentMachine(app);
  // Only a serial connection needs a port name; the demo and TCP go on with an empty one.
  if (p.conn == TransportKind::serial && p.port.empty()) {
    setStatus(app, "Choose a serial port first");
    return;
  }
  clearConsole(app);
  ControllerMsg m;
  m.kind = MsgKind::mkConnect;
  m.conn = connectParamsFor(app);
  machineJobsHooks().post(std::move(m));
  setStatus(app, "Connecting to " + connectionTarget(p) + "...");
  saveMachinesAndSelection(app);
  app.redrawRequested = true;
}

void disconnectMachine(AppContext& app) {
  postToLink(MsgKind::mkDisconnect);
  app.redrawRequested = true;
}

void askForPort(AppContext& app, bool forSetup, bool connectAfter) {
  // 2 keeps the choice for the setup, 1 stores it and connects, 0 only stores it; forSetup wins
  // when both are asked for.
  machineJobsOf(app).portChoiceUse = forSetup ? 2 : connectAfter ? 1 : 0;
  requestPortChoice();
  setStatus(app, "Choose the machine's port in the browser's list");
  app.redrawRequested = true;
}

void takePortChoice(AppContext& app) {
  const PortChoice choice = pollPortChoice();
  if (choice.kind == 0) return;
  app.redrawRequested = true;
  if (choice.kind != 2 || choice.name.empty()) {
    setStatus(app, "No port chosen");
    return;
  }
  MachineJobsState& mj = machineJobsOf(app);
  if (mj.portChoiceUse == 2) {
    mj.setupPortChoice = choice.name;
    return;
  }
  (void)currentMachine(app);  // makes the selection valid
  // Indexes without a check of its own and so relies on the call above.
  app.machines[static_cast<size_t>(app.selectedMachine)].port = choice.name;
  saveMachinesAndSelection(app);
  if (mj.portChoiceUse == 1) connectMachine(app);
}

}  // namespace mirsel
