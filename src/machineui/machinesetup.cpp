/*
 * Draws the Machine Setup dialog once a frame and edits one machine profile at a time.
 * machineSetupDialog lays out the list, then the editor, then the footer, so with both columns
 * shown a choice in the list reaches the editor in the same frame. The editor's sections change
 * setupWorking in MachineUiState, a copy of entry setupSelection, and commitSetupEdit puts it back
 * into app.machines. Code that moves to another entry has to commit first and load second, or the
 * edits are lost. The jog steps are held apart as text and parsed at commit.
 */
#include "machineui/machinesetup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "machine/link.h"
#include "machine/profiles.h"
#include "machinejobs/jogging.h"
#include "machinejobs/machinestate.h"
#include "machineui/machinepanel.h"
#include "machineui/machinescan.h"
#include "machineui/machineui_internal.h"
#include "machineui/machineuistate.h"
#include "state/appcontext.h"
#include "state/links.h"
#include "state/machines.h"
#include "state/settings.h"
#include "state/units.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/scroll.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

double setupLabelWidth(const UiContext& ui) { return 130 * ui.scale; }

// Loads the working copy and its steps text from entry i of the list.
void setupLoad(AppContext& app, int32_t i) {
  MachineUiState& m = machineUiOf(app);
  m.setupSelection = i;
  // The index must be valid, since nothing here checks it. Whatever the working copy held is
  // overwritten, so New and a change of selection commit beforehand; Delete doesn't, because its
  // entry is gone.
  m.setupWorking = app.machines[size_t(i)];
  m.setupJogStepsText = jogStepsText(app, m.setupWorking);
}

// A plain text field filling the next cell, reported under its identity.
void setupText(UiContext& ui, const std::string& identity, std::string& text, const std::string& hint) {
  passwordField(ui, identity, text, hint, 0, false, false);
  // ui.lastRect belongs to the widget drawn last, so this has to follow the field directly, before
  // anything else is drawn.
  noteWidget(ui, identity, ui.lastRect);
}

void setupTextRow(UiContext& ui, const std::string& caption, const std::string& identity, std::string& text,
                  const std::string& hint) {
  beginRow(ui, rowHeight(ui), {setupLabelWidth(ui), -1});
  label(ui, caption);
  setupText(ui, identity, text, hint);
  endRow(ui);
}

// Edits the integer through a double. The value is written only when the row reports a change,
// then rounded and held in range: 1023.6 becomes 1024, and 70000 with a max of 65535 becomes
// 65535. min must not exceed max, as std::clamp requires.
void setupIntRow(UiContext& ui, const std::string& caption, int32_t& value, int32_t min, int32_t max, double step,
                 const std::string& unit) {
  double v = value;
  if (numberRow(ui, caption, v, min, max, step, 0, unit, setupLabelWidth(ui)))
    value = int32_t(std::clamp(std::lround(v), long(min), long(max)));
}

void setupHeading(UiContext& ui, const std::string& text) {
  heading(ui, text);
  noteWidget(ui, text, ui.lastRect);
}

// A controller setting that reads whole as a number.
bool setupSettingNumber(const AppContext& app, int32_t number, double& out) {
  const auto it = app.settingsCopy.values.find(number);
  if (it == app.settingsCopy.values.end()) return false;
  const std::string_view text = trimSpace(it->second);
  double v = 0;
  // The number must use up the trimmed text to its end: "200.000" gives 200, while "200 mm" stops
  // at the space and fails. On failure out keeps its old value.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return false;
  out = v;
  return true;
}

void setupList(AppContext& app, const Rect& column, bool narrow) {
  UiContext& ui = *app.ui;
  MachineUiState& m = machineUiOf(app);
  const double s = ui.scale;
  const double rh = rowHeight(ui);
  // Room is left below the list for one row of buttons with a 6-unit gap above and below it. At
  // scale 1 with a column 500 high and rows of 28, the list gets 460 and the buttons start at 466.
  const Rect area{column.x, column.y, column.w, std::max(column.h - rh - 12 * s, 0.0)};
  beginScroll(ui, "machinelist", area, {0, 0, 0, 0}, false);
  for (size_t i = 0; i < app.machines.size(); ++i) {
    const std::string name = app.machines[i].name;
    pushIdIndex(ui, int64_t(i));
    const bool clicked =
        listItem(ui, "mprof", name, int32_t(i) == m.setupSelection, Icon::machine, 0, ui.theme.textMuted, 0).clicked;
    popId(ui);
    noteWidget(ui, "mprof" + std::to_string(i), ui.lastRect);
    if (!clicked) continue;
    // Clicking the entry already chosen must not load it again, as that would drop edits not yet
    // committed. In the narrow layout the click still leads on to the editor.
    if (int32_t(i) != m.setupSelection) {
      commitSetupEdit(app);
      setupLoad(app, int32_t(i));
    }
    if (narrow) m.setupShowsList = false;
  }
  endScroll(ui, "machinelist");
  pushLayoutRect(ui, {column.x, area.y + area.h + 6 * s, column.w, rh});
  beginRow(ui, rh, {-1, -1, -1});
  if (button(ui, "New")) {
    // The commit goes to the entry still selected, so it has to come before the new profile is
    // added and loaded.
    commitSetupEdit(app);
    app.machines.push_back(newMachineProfile("Machine " + std::to_string(app.machines.size() + 1)));
    setupLoad(app, int32_t(app.machines.size()) - 1);
    if (narrow) m.setupShowsList = false;
  }
  if (button(ui, "Copy")) {
    commitSetupEdit(app);
    // Taken after the commit, so the copy includes the jog steps just parsed. The steps text needs
    // no reloading, because it describes the copy equally well.
    MachineProfile copy = m.setupWorking;
    copy.name += " (copy)";
    // The copy goes right behind its source: with entry 1 of three chosen it lands at 2, and with
    // the last one, 2, it lands at 3, the end of the list.
    const int32_t at = std::clamp(m.setupSelection + 1, 0, int32_t(app.machines.size()));
    app.machines.insert(app.machines.begin() + at, copy);
    m.setupSelection = at;
    m.setupWorking = copy;
    if (narrow) m.setupShowsList = false;
  }
  // The button comes first in the condition so that it is drawn even when one machine is left; the
  // size test then ignores the click, which keeps the list from becoming empty.
  if (button(ui, "Delete", ButtonKind::danger) && app.machines.size() >= 2) {
    const int32_t gone = std::clamp(m.setupSelection, 0, int32_t(app.machines.size()) - 1);
    app.machines.erase(app.machines.begin() + gone);
    // The next entry moves into the gap and is loaded; after the last one the index steps back.
    // Deleting entry 2 of three leaves two, so entry 1 is loaded.
    setupLoad(app, std::min(gone, int32_t(app.machines.size()) - 1));
  }
  endRow(ui);
  popLayout(ui);
}

void setupConnection(AppContext& app, MachineProfile& p, bool wide) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const double lw = setupLabelWidth(ui);
  setupHeading(ui, "Connection");
  // The index is cast straight to and from TransportKind, so the labels must stay in the order of
  // its values. The clamp keeps a stored value outside the list from indexing past it.
  int32_t conn = std::clamp(int32_t(p.conn), 0, 2);
  if (comboRow(ui, "Connection", conn, {"Serial port", "Network (TCP)", "Demo (built-in simulator)"}, lw))
    p.conn = TransportKind(conn);
  // The choice above may just have changed conn, so the fields drawn from here on already suit the
  // new kind.
  if (p.conn == TransportKind::tcp) {
    beginRow(ui, rowHeight(ui), {lw, -1, 80 * s});
    label(ui, "Host");
    setupText(ui, "mhost", p.host, "192.168.1.50 or cnc.local");
    if (button(ui, "Scan", ButtonKind::normal, Icon::search, 0, machineUiOf(app).scanStatus.running))
      startMachineScan(app, ScanPurpose::useAddress);
    endRow(ui);
    setupIntRow(ui, "TCP port", p.tcpPort, 1, 65535, 1, "");
    // Results are shown only for a scan started to fill in an address, not for one with another
    // purpose.
    if (machineUiOf(app).scanPurpose == ScanPurpose::useAddress) {
      if (wide) indent(ui, lw);
      const PickedMachine picked = machineScanPage(app, ScanPurpose::useAddress);
      if (wide) unindent(ui, lw);
      // The address is copied into the profile before the scan is closed.
      if (picked.picked) {
        p.host = picked.machine.host;
        p.tcpPort = picked.machine.port;
        closeMachineScan(app);
      }
    }
  } else if (p.conn == TransportKind::demo) {
    const std::string note = "No port: the controller runs inside Mirsel.";
    label(ui, note, 0, 0, TextTone::muted);
    noteWidget(ui, note, ui.lastRect);
  } else {
    refreshPortList(app, false);
    // Bound after the refresh, so that the entries and the labels taken next describe the same
    // list.
    const std::vector<SerialPortEntry>& ports = machineJobsOf(app).serialPorts;
    std::vector<std::string> labels = serialPortLabels(app);
    // Stays -1 when the stored path is not among the ports found; the path itself is kept.
    int32_t index = -1;
    for (size_t i = 0; i < ports.size(); ++i)
      if (ports[i].path == p.port) index = int32_t(i);
    const bool none = labels.empty();
    if (none) {
      labels = {"(no serial ports found)"};
      index = 0;
    }
    beginRow(ui, rowHeight(ui), {lw, -1, 30 * s});
    label(ui, "Port");
    // With no ports the combo shows a placeholder at index 0, so none has to be tested before
    // ports is indexed.
    if (machineCombo(ui, "mport", index, labels, none) && !none && index >= 0 && size_t(index) < ports.size())
      p.port = ports[size_t(index)].path;
    if (iconButton(ui, Icon::reset, "Rescan", 0, false, false, ButtonKind::normal)) refreshPortList(app, true);
    endRow(ui);
    // Edits the same p.port as the list above, for a port the list doesn't offer. A typed path
    // that matches an entry becomes the combo's choice in the next frame.
    setupTextRow(ui, "Port (typed)", "mportname", p.port, "COM3 or /dev/ttyUSB0");
    const std::vector<int> rates = baudChoices();
    std::vector<std::string> items;
    for (int r : rates) items.push_back(std::to_string(r));
    int32_t baud = baudChoiceIndex(p.baud);
    if (comboRow(ui, "Baud rate", baud, items, lw) && baud >= 0 && size_t(baud) < rates.size())
      p.baud = rates[size_t(baud)];
  }
  int32_t firmware = std::clamp(int32_t(p.firmware), 0, 2);
  if (comboRow(ui, "Controller", firmware, {"Detect (from the greeting)", "Grbl 1.1", "grblHAL"}, lw))
    p.firmware = FirmwareKind(firmware);
  setupIntRow(ui, "Receive buffer", p.rxBuffer, 0, 65536, 128, "bytes (0 = by controller)");
  setupIntRow(ui, "Status poll", p.pollMs, 50, 2000, 50, "ms");
  checkbox(ui, "Reset the controller when connecting (DTR pulse; Arduino boards)", p.resetOnConnect);
  separator(ui);
}

void setupMachine(AppContext& app, MachineProfile& p, bool wide) {
  UiContext& ui = *app.ui;
  const double lw = setupLabelWidth(ui);
  setupHeading(ui, "Machine");
  beginRow(ui, rowHeight(ui), {lw, -1, -1, -1});
  label(ui, "Travel X / Y / Z");
  const char* ids[3] = {"mtx", "mty", "mtz"};
  for (int a = 0; a < 3; ++a) {
    lengthCell(app, ids[a], p.travel[size_t(a)], 0, 100000, 2, 0);
    noteWidget(ui, ids[a], ui.lastRect);
  }
  endRow(ui);
  const bool connected = machineConnected(app);
  if (wide) {
    beginRow(ui, rowHeight(ui), {lw, -1});
    label(ui, "");
  }
  // Disabled until there is a connection and setting 130 has been read into the settings copy.
  if (button(ui, "Read from the controller ($130-$132)", ButtonKind::normal, Icon::none, 0,
             !connected || !app.settingsCopy.values.count(130)))
    for (int a = 0; a < 3; ++a) {
      double v = 0;
      // X, Y and Z come from 130, 131 and 132. Each axis is judged alone: one whose setting is
      // absent or not a number keeps its travel.
      if (setupSettingNumber(app, 130 + a, v)) p.travel[size_t(a)] = v;
    }
  if (wide) endRow(ui);
  checkbox(ui, "Laser machine (S is the power, no spindle or coolant buttons)", p.laser);
  checkbox(ui, "Draw the travel box in the Machine view", p.showEnvelope);
  checkbox(ui, "Draw the machine bed (a thin MDF board under the stock)", p.showBed);
  checkbox(ui, "Soft limits (stop jogs and jobs at the end of the travel)", p.softLimits);
  // The $22 value belongs to the connected controller, so the note appears only while the machine
  // in use is being edited. The count test holds it back until that setting has been read.
  if (p.softLimits && connected && machineUiOf(app).setupSelection == app.selectedMachine &&
      app.settingsCopy.values.count(22) && !homingEnabled(app)) {
    const std::string note = "    The controller doesn't home ($22 is 0), so soft limits wait until it does.";
    label(ui, note, 0, 0, TextTone::muted);
    noteWidget(ui, note, ui.lastRect);
  }
  checkbox(ui, "Keep moves out of avoid areas (jogs, typed positions, Go to zero, Start)", p.keepOutAvoid);
  // The safe height is a work coordinate: the note says so beside the unit.
  double safe = toUserUnits(app, p.safeZ);
  if (numberRow(ui, "Safe Z for moves", safe, toUserUnits(app, -1000), toUserUnits(app, 1000),
                app.settings.inches ? 0.1 : 1, app.settings.inches ? 3 : 2, unitSuffix(app) + " (work)", lw,
                app.settings.inches))
    p.safeZ = std::clamp(fromUserUnits(app, safe), -1000.0, 1000.0);
  separator(ui);
}

void setupMotion(AppContext& app, MachineProfile& p) {
  UiContext& ui = *app.ui;
  MachineUiState& m = machineUiOf(app);
  const double lw = setupLabelWidth(ui);
  setupHeading(ui, "Jogging");
  // Only the text changes here; commitSetupEdit parses it, so a half-typed list is left alone
  // while the user types.
  setupTextRow(ui, "Step sizes (" + unitSuffix(app) + ")", "msteps", m.setupJogStepsText, "0.1, 1, 10, 100");
  speedField(app, "Feed XY", p.jogFeedXY, 1, 100000, lw, 0);
  speedField(app, "Feed Z", p.jogFeedZ, 1, 100000, lw, 0);
  checkbox(ui, "Keyboard jogging in the Machine view", p.keyboardJog);
  separator(ui);
  setupHeading(ui, "Spindle");
  numberRow(ui, "Default speed", p.spindleRpm, 0, 1000000, 500, 0, "rpm", lw);
  numberRow(ui, "Maximum speed", p.spindleMax, 0, 1000000, 500, 0, "rpm", lw);
  separator(ui);
  setupHeading(ui, "Probing");
  lengthField(app, "Plate thickness", p.probeThickness, 0, 100, 3, lw, 0, 0.1);
  // The feed and the distance have lower limits above zero, unlike the thickness, retract and lip
  // fields, where zero is accepted.
  speedField(app, "Probe feed", p.probeFeed, 1, 5000, lw, 0);
  lengthField(app, "Max distance", p.probeDistance, 0.1, 500, 1, lw, 0, 1);
  lengthField(app, "Retract", p.probeRetract, 0, 100, 1, lw, 0, 1);
  lengthField(app, "XYZ plate lip X", p.probeLipX, 0, 100, 3, lw, 0, 1);
  lengthField(app, "XYZ plate lip Y", p.probeLipY, 0, 100, 3, lw, 0, 1);
  lengthField(app, "Lip drop", p.probeLipDrop, 0, 100, 1, lw, 0, 1);
  lengthField(app, "Plate size (square)", p.probePlateSize, 5, 300, 1, lw, 0, 5);
  separator(ui);
  setupHeading(ui, "Streaming");
  checkbox(ui, "Strip comments from streamed lines (saves controller buffer)", p.stripComments);
  checkbox(ui, "Hold before every tool change so the tool can be swapped", p.pauseOnToolChange);
  separator(ui);
}

// One text field per line with a button that takes the line out (while more than keep lines are
// left); with a label column, its cell stays empty.
void setupLineRows(UiContext& ui, std::vector<std::string>& lines, double labelWidth, const std::string& identity,
                   const std::string& hint, Icon icon, const std::string& tip, size_t keep) {
  const double s = ui.scale;
  // The row is only remembered here and erased after the loop, so the indexes and the line bound
  // to each field stay valid while drawing.
  int32_t removed = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    pushIdIndex(ui, int64_t(i));
    if (labelWidth > 0) {
      beginRow(ui, rowHeight(ui), {labelWidth, -1, 30 * s});
      label(ui, "");
    } else {
      beginRow(ui, rowHeight(ui), {-1, 30 * s});
    }
    setupText(ui, identity, lines[i], hint);
    if (iconButton(ui, icon, tip, 0, false, false, ButtonKind::normal) && lines.size() > keep) removed = int32_t(i);
    endRow(ui);
    popId(ui);
  }
  if (removed >= 0) lines.erase(lines.begin() + removed);
}

void setupStartup(AppContext& app, MachineProfile& p) {
  UiContext& ui = *app.ui;
  setupHeading(ui, "Startup commands (sent after connecting)");
  setupLineRows(ui, p.startup, 0, "mstart", "G-code", Icon::close, "Remove", 0);
  // Added after the rows are drawn, so the empty field appears in the next frame.
  if (button(ui, "Add line", ButtonKind::normal, Icon::plus)) p.startup.emplace_back();
  separator(ui);
}

void setupMacros(AppContext& app, MachineProfile& p) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  setupHeading(ui, "Macros");
  int32_t removed = -1;
  for (size_t j = 0; j < p.macros.size(); ++j) {
    MachineMacro& macro = p.macros[j];
    pushIdIndex(ui, int64_t(j) + 100);
    beginRow(ui, rowHeight(ui), {50 * s, -1, 30 * s});
    label(ui, "Name");
    setupText(ui, "mmname", macro.name, "");
    if (iconButton(ui, Icon::close, "Remove macro", 0, false, false, ButtonKind::normal)) removed = int32_t(j);
    endRow(ui);
    // The macro is stored as one string, so it is split into lines for the fields and joined again
    // every frame. "G0 X0\nM5" gives two rows.
    std::vector<std::string> lines;
    for (std::string_view line : splitText(macro.gcode, '\n')) lines.emplace_back(line);
    // An empty macro still needs one field to type into, which is also why setupLineRows is told
    // to keep one line.
    if (lines.empty()) lines.emplace_back();
    setupLineRows(ui, lines, 50 * s, "mmline", "G-code line", Icon::minus, "Remove line", 1);
    beginRow(ui, rowHeight(ui), {50 * s, -1});
    label(ui, "");
    if (button(ui, "Add line", ButtonKind::normal, Icon::plus)) lines.emplace_back();
    endRow(ui);
    // The break goes before every line but the first, so adding an empty line to "M5" stores
    // "M5\n".
    std::string joined;
    for (size_t k = 0; k < lines.size(); ++k) joined += (k ? "\n" : "") + lines[k];
    macro.gcode = joined;
    addSpace(ui, 4 * s);
    popId(ui);
  }
  // Erased only after the loop, because macro refers into this vector while its rows are drawn.
  if (removed >= 0) p.macros.erase(p.macros.begin() + removed);
  if (button(ui, "Add macro", ButtonKind::normal, Icon::plus))
    p.macros.push_back({"Macro " + std::to_string(p.macros.size() + 1), ""});
  addSpace(ui, 8 * s);
}

void setupEditor(AppContext& app, bool wide) {
  UiContext& ui = *app.ui;
  // A reference to the working copy, so edits here reach app.machines only at the next commit.
  MachineProfile& p = machineUiOf(app).setupWorking;
  if (p.conn == TransportKind::demo) {
    const std::string note =
        "A demo machine, not a real one: a controller in software to try the machine control with (connect, jog, "
        "zero, probe, run a job, watch the Machine view). To run your own machine, add a new one with New and give "
        "it its serial port or network address.";
    noticeText(ui, note, Icon::info, {});
    noteWidget(ui, "demo notice", ui.lastRect);
  }
  setupTextRow(ui, "Name", "mname", p.name, "");
  separator(ui);
  setupConnection(app, p, wide);
  setupMachine(app, p, wide);
  setupMotion(app, p);
  setupStartup(app, p);
  setupMacros(app, p);
}

void setupFooter(AppContext& app, bool wide) {
  UiContext& ui = *app.ui;
  MachineUiState& m = machineUiOf(app);
  dialogFooter(ui, 0);
  beginRow(ui, rowHeight(ui), {-1, 90 * ui.scale, 90 * ui.scale});
  if (wide) pathLinkLabel(app, "Machines are saved to " + machinesFile(app), TextTone::muted);
  else
    label(ui, "");
  if (button(ui, "OK", ButtonKind::primary)) {
    // The order matters: the commit updates the entry, then it becomes the selected machine, and
    // only then does currentMachine below return the edited values to take over and save.
    commitSetupEdit(app);
    if (m.setupSelection >= 0 && m.setupSelection < int32_t(app.machines.size()))
      app.selectedMachine = m.setupSelection;
    MachineJobsState& mj = machineJobsOf(app);
    mj.spindleSpeed = currentMachine(app).spindleRpm;
    // The new machine may have fewer steps: index 5 with four steps becomes 3. With no steps the
    // upper limit is raised from -1 to 0, so std::clamp gets a valid range.
    mj.jogStepIndex = std::clamp(mj.jogStepIndex, 0, std::max(int32_t(currentJogSteps(app).size()) - 1, 0));
    saveMachinesAndSelection(app);
    m.machineSetup.open = false;
    m.setupWindow->open = false;
  }
  if (button(ui, "Cancel")) {
    // Nothing is committed or saved here; openMachineSetup loads the working copy afresh next
    // time.
    m.machineSetup.open = false;
    m.setupWindow->open = false;
  }
  endRow(ui);
}

}  // namespace

void commitSetupEdit(AppContext& app) {
  MachineUiState& m = machineUiOf(app);
  if (m.setupSelection < 0 || m.setupSelection >= int32_t(app.machines.size())) return;
  // Parsed into the working copy first, so the entry and the working copy end up with the same
  // steps.
  m.setupWorking.jogSteps = jogStepsFromText(app, m.setupJogStepsText);
  app.machines[size_t(m.setupSelection)] = m.setupWorking;
}

std::shared_ptr<DialogState> machineSetupWindow(AppContext& app) { return machineUiOf(app).setupWindow; }

void machineSetupDialog(AppContext& app) {
  MachineUiState& m = machineUiOf(app);
  if (!m.machineSetup.open || !app.ui) return;
  if (!m.setupWindow) m.setupWindow = std::make_shared<DialogState>();
  // Runs once per opening, because openMachineSetup clears setUp; clearing placed lets the window
  // be positioned anew.
  if (!m.machineSetup.setUp) {
    m.setupWindow->open = true;
    m.setupWindow->placed = false;
    m.machineSetup.setUp = true;
  }
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  if (!beginDialog(ui, "machinesetup", "Machine Setup", m.setupWindow, 820 * s, 640 * s,
                   kStandardDialog | DialogFlags::dfResizable)) {
    // machineSetup.open asks for the dialog and setupWindow->open is the window's own state, so a
    // window closed by itself has to clear the request too.
    if (!m.setupWindow->open) m.machineSetup.open = false;
    return;
  }
  ui.contextLabel = "machine";
  // Called for its effect on an empty list; the result is not needed.
  if (app.machines.empty()) (void)currentMachine(app);
  const Rect r = dialogContentRect(ui);
  // Passed to masterDetail and read back afterwards, so the page shown in a narrow window is
  // remembered between frames.
  bool detail = !m.setupShowsList;
  const MasterDetailLayout md = masterDetail(ui, r, 200 * s, 12 * s, 520 * s, detail, "Machines");
  m.setupShowsList = !detail;
  const bool wide = md.showList && md.showDetail;
  if (md.showList) setupList(app, md.list, !wide);
  if (md.showDetail) {
    beginScroll(ui, "machineeditor", md.detail, {0, 0, 0, 0}, false);
    const Rect content = layoutRect(ui);
    // Keeps a strip free at the right edge; the max prevents a negative width in a very narrow
    // window.
    pushLayoutRect(ui, {content.x, content.y, std::max(content.w - 12 * s, 0.0), content.h});
    setupEditor(app, wide);
    popLayout(ui);
    endScroll(ui, "machineeditor");
  }
  // Moves below both columns, however much each of them drew, so the footer sits at the bottom of
  // the content.
  setLayoutCursorY(ui, r.y + r.h);
  setupFooter(app, wide);
  endDialog(ui);
  if (!m.setupWindow->open) m.machineSetup.open = false;
}

}  // namespace mirsel
