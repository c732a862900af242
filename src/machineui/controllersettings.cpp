/*
 * Shows the controller's numbered settings in a dialog and gathers changes to them until they are
 * applied. settingsCopy holds the values read from the controller, and settingEdits lays the
 * pending ones over it by number. Typing in a row and importing a file both feed settingEdits;
 * applyControllerSettings turns it into one text to send and empties it. Export and import work on
 * plain text, while the file itself is chosen through the hook in settingsSeams. The dialog draws
 * filter, list and footer anew each frame from this shared state.
 */
#include "machineui/controllersettings.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "machine/controllertables.h"
#include "machine/link.h"
#include "machinejobs/machinestate.h"
#include "machineui/machineuistate.h"
#include "state/appcontext.h"
#include "state/filekinds.h"
#include "state/machines.h"
#include "state/settingsseams.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/icons.h"
#include "ui/scroll.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// The controller acts on these bytes wherever they stand in a line (feed hold, cycle start, status
// query, soft reset and the extended real-time range), so a value holding one would do more than
// set a setting; other control bytes have no place in a value either.
bool csValueIsSafe(std::string_view value) {
  for (char c : value) {
    const auto b = static_cast<unsigned char>(c);
    // What passes is 0x20 to 0x7E without the three real-time characters: "250.5" does, "2?50"
    // does not. An empty value passes too.
    if (b < 0x20 || b >= 0x7F || b == rtFeedHold || b == rtCycleStart || b == rtStatusQuery) return false;
  }
  return true;
}

// The setting number of a file line: the decimal integer between "$" and "=".
bool csReadNumber(std::string_view text, int32_t& number) {
  text = trimSpace(text);
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The number has to fill the whole text. "12x" stores 12 and still answers false, as does a
  // number too large for 32 bits, so number may be used only after a true answer.
  return ec == std::errc() && end == text.data() + text.size();
}

// Makes the typed value pending, or drops the pending one when it is the controller's own again.
void csSetPending(AppContext& app, int32_t number, std::string_view typed) {
  std::map<int32_t, std::string>& pending = machineJobsOf(app).settingEdits;
  const std::string value(trimSpace(typed));
  const auto it = app.settingsCopy.values.find(number);
  // The values are compared as text, not as numbers: typing "10" over the controller's "10.000"
  // makes a pending change.
  if (it != app.settingsCopy.values.end() && it->second == value) pending.erase(number);
  else pending[number] = value;
}

void csFilterRow(AppContext& app, MachineUiState& m) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  beginRow(ui, rowHeight(ui), {50 * s, -1, 90 * s});
  label(ui, "Filter");
  const Rect field = nextRect(ui, rowHeight(ui), 0);
  textInput(ui, widgetId(ui, "setfilter"), m.settingsFilter, field, "number, name or description", false, false, "",
            false);
  noteWidget(ui, "setfilter", field);
  // This only asks for the settings: the rows go on showing settingsCopy as it stands, and pending
  // edits are left alone.
  if (button(ui, "Refresh", ButtonKind::normal, Icon::reset, 0, !machineConnected(app))) postToLink(MsgKind::mkQuerySettings);
  endRow(ui);
}

std::string csParagraphText(const SettingInfo& info) {
  const std::string options = settingOptionsText(info);
  if (options.empty()) return info.description;
  return info.description.empty() ? options : info.description + "  " + options;
}

void csEntry(AppContext& app, int32_t number, const SettingInfo& info) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const std::map<int32_t, std::string>& pending = machineJobsOf(app).settingEdits;
  const auto pendingAt = pending.find(number);
  const bool isPending = pendingAt != pending.end();
  // The field edits this copy, which is made afresh each frame from the pending value or else the
  // controller's. The at() relies on the number being a key of settingsCopy.values, which holds
  // because csList takes its numbers from there.
  std::string shown = isPending ? pendingAt->second : app.settingsCopy.values.at(number);
  // The rows all name their field "setval"; the pushed number keeps their ids apart and has to be
  // popped at the end of the row.
  pushIdIndex(ui, number);
  beginRow(ui, rowHeight(ui), {46 * s, -1, 110 * s, 80 * s});
  std::string dollar(1, '$');  // not "$" + text: GCC 12 warns of an overlap that cannot happen
  dollar += std::to_string(number);
  label(ui, dollar, 0, 0, TextTone::normal, true);
  label(ui, info.name);
  const Rect field = nextRect(ui, rowHeight(ui), 0);
  const TextInputResult r =
      textInput(ui, widgetId(ui, "setval"), shown, field, "", false, false, "", false);
  noteWidget(ui, dollar + " value", field);
  // Only a finished entry becomes pending, not each keystroke. The call may erase the entry that
  // pendingAt points to, so the map is searched again below instead of using pendingAt or
  // isPending.
  if (r == TextInputResult::committed || r == TextInputResult::submitted) csSetPending(app, number, shown);
  if (machineJobsOf(app).settingEdits.count(number))
    strokeRoundRect(*ui.canvas, field, cornerRadius(ui), 1.5 * s, ui.theme.accent);
  label(ui, info.unit, 0, 0, TextTone::muted);
  endRow(ui);
  const std::string text = csParagraphText(info);
  if (!text.empty()) {
    addSpace(ui, 1 * s);
    indent(ui, 46 * s);
    paragraph(ui, text, TextTone::muted, smallFontSize(ui));
    noteWidget(ui, text, ui.lastRect);
    unindent(ui, 46 * s);
  }
  popId(ui);
}

void csList(AppContext& app, MachineUiState& m) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const Rect body = dialogContentRect(ui);
  const double top = layoutCursorY(ui);
  // The list takes the dialog's remaining height: at scale 1, a body from 50 with height 500 and a
  // cursor at 130 give 50 + 500 - 8 - 130 = 412. It keeps at least 40 in a small window.
  const Rect area{body.x, top, body.w, std::max(body.y + body.h - 8 * s - top, 40 * s)};
  beginScroll(ui, "settingslist", area, {0, 0, 0, 0}, false);
  indent(ui, 6 * s);
  const ControllerSettings& settings = app.settingsCopy;
  if (settings.values.empty()) {
    label(ui,
          machineConnected(app) ? "Waiting for the settings..." : "Connect to a machine to read its settings.", 0,
          0, TextTone::muted);
  } else {
    int32_t lastHeading = -1;
    bool headed = false;
    for (int number : sortedSettingIds(settings.values)) {
      const SettingInfo info = mergedSettingInfo(settings.infos, number);
      if (!settingMatchesFilter(number, info, m.settingsFilter)) continue;
      const auto group = settings.groups.find(info.group);
      // A heading comes only with a setting that passed the filter, so groups without a match
      // leave none. Settings run by number, not by group: groups 1, 1, 2, 1 give the headings 1,
      // 2, 1. The headed flag lets the first heading through even if its group number equals the
      // starting -1. A group without an entry in groups gets no heading.
      if ((!headed || info.group != lastHeading) && group != settings.groups.end()) {
        label(ui, group->second, 0, 0, TextTone::normal, true);
        lastHeading = info.group;
        headed = true;
      }
      csEntry(app, number, info);
    }
  }
  unindent(ui, 6 * s);
  endScroll(ui, "settingslist");
}

void csFooter(AppContext& app, MachineUiState& m) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const size_t pending = machineJobsOf(app).settingEdits.size();
  const bool connected = machineConnected(app);
  beginRow(ui, rowHeight(ui), {-1, 140 * s, 90 * s, 90 * s, 80 * s});
  label(ui, pending == 0 ? "Edit a value, then apply" : std::to_string(pending) + " change(s) pending", 0, 0,
        TextTone::muted);
  // These conditions guard the sending; applyControllerSettings itself checks neither the
  // connection nor a running job.
  if (button(ui, "Apply changes", ButtonKind::primary, Icon::none, 0, pending == 0 || !connected || jobActive(app)))
    applyControllerSettings(app);
  SettingsSeams& seams = settingsSeams();
  // The button stands first in the condition, so it is drawn even when chooseFile is not set; a
  // click then does nothing.
  if (button(ui, "Export...", ButtonKind::normal, Icon::none, 0, app.settingsCopy.values.empty()) && seams.chooseFile)
    seams.chooseFile(app, FilePurpose::exportControllerSettings, {".txt"}, controllerSettingsFileName(app), "");
  if (button(ui, "Import...", ButtonKind::normal, Icon::none, 0, !connected) && seams.chooseFile)
    seams.chooseFile(app, FilePurpose::importControllerSettings, controllerSettingsExtensions(), "", "");
  if (button(ui, "Close")) m.controllerSettings.open = false;
  endRow(ui);
}

}  // namespace

bool settingMatchesFilter(int32_t number, const SettingInfo& info, const std::string& filter) {
  const std::string wanted = lowerText(trimSpace(filter));
  if (wanted.empty()) return true;
  // Appended piece by piece: one long chain of + sets off a false overlap warning of GCC 12.
  std::string text = "$";
  // The pieces form one text such as "$110 name description unit", so a filter can run from the
  // number into the name. With the "$" in front, "$11" finds 11 and 110 but not 211, while a bare
  // "11" finds all three. The blanks keep the end of one piece from joining the next.
  for (const std::string& part : {std::to_string(number), info.name, info.description, info.unit}) {
    text += part;
    text += ' ';
  }
  text.pop_back();
  return lowerText(text).find(wanted) != std::string::npos;
}

std::string settingOptionsText(const SettingInfo& info) {
  if (info.valueKind < 1 || info.valueKind > 3 || info.format.empty()) return {};
  std::string out;
  int64_t position = 0;
  for (std::string_view option : splitText(info.format, ',')) {
    // For the format "a,b,c" kind 3 numbers the options 0, 1, 2, and kinds 1 and 2 give each its
    // bit: 1, 2, 4. The cap of 62 keeps the shift within a signed 64-bit value.
    const int64_t value = info.valueKind == 3 ? position : int64_t(1) << std::min<int64_t>(position, 62);
    if (!out.empty()) out += ", ";
    out += std::to_string(value) + " = " + std::string(trimSpace(option));
    ++position;
  }
  return out;
}

std::string controllerSettingsFileName(AppContext& app) {
  std::string name = currentMachine(app).name;
  for (char& c : name)
    if (c == ' ') c = '_';
  return name + "_settings.txt";
}

std::string exportControllerSettings(AppContext& app) {
  std::string out;
  // Only the controller's own values are written; pending edits stay out of the file.
  for (int number : sortedSettingIds(app.settingsCopy.values))
    out += settingCommand(number, app.settingsCopy.values.at(number)) + "\n";
  return out;
}

int importControllerSettings(AppContext& app, const std::string& text) {
  std::map<int32_t, std::string>& pending = machineJobsOf(app).settingEdits;
  const std::map<int32_t, std::string>& current = app.settingsCopy.values;
  int added = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = trimSpace(std::string_view(text).substr(at, end - at));
    // CR LF counts as one line end, and a lone CR or LF as one too. In "$1=5\r\n$2=6" the first
    // line ends at 4 and the next starts at 6. On a last line without an end, at passes the size
    // and the loop stops.
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    const size_t equals = line.find('=');
    // Three characters are the least a setting line can have, as in "$1=". With "$" in front the
    // equals sign is at 1 or later, so equals - 1 below cannot wrap round. Lines of another form
    // are passed over without stopping the import.
    if (line.size() < 3 || line.front() != '$' || equals == std::string_view::npos) continue;
    int32_t number = 0;
    if (!csReadNumber(line.substr(1, equals - 1), number)) continue;
    const std::string_view value = trimSpace(line.substr(equals + 1));
    if (!csValueIsSafe(value)) continue;
    const auto known = current.find(number);
    if (known != current.end() && known->second == value) continue;
    // A later line for the same number replaces the earlier one, yet both count, since the answer
    // counts lines. A number the controller has not reported becomes pending as well, but
    // applyControllerSettings does not send it.
    pending[number] = std::string(value);
    ++added;
  }
  return added;
}

void applyControllerSettings(AppContext& app) {
  std::map<int32_t, std::string>& pending = machineJobsOf(app).settingEdits;
  std::string text;
  // Going through the controller's numbers instead of the pending ones gives ascending order and
  // leaves out numbers the controller has not reported.
  for (int number : sortedSettingIds(app.settingsCopy.values)) {
    const auto it = pending.find(number);
    if (it != pending.end()) text += settingCommand(number, it->second) + "\n";
  }
  // The commands are already in text, so the edits can go. This happens before the empty check, so
  // edits with unknown numbers are dropped even when nothing is sent.
  pending.clear();
  if (text.empty()) return;
  // The closing "$$" follows the writes, so the values that come back include them.
  sendMachineText(app, text + "$$");
}

void controllerSettingsDialog(AppContext& app) {
  MachineUiState& m = machineUiOf(app);
  if (!m.controllerSettings.open || !app.ui) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  std::shared_ptr<DialogState>& window = m.controllerSettingsWindow;
  if (!window) window = std::make_shared<DialogState>();
  // Runs once per opening: while setUp stays true the window is left where the user has put it.
  if (!m.controllerSettings.setUp) {
    window->open = true;
    window->placed = false;
    window->footerHeight = rowHeight(ui) + 2 * spacing(ui);
    m.controllerSettings.setUp = true;
  }
  if (beginDialog(ui, "grblsettings", "Controller Settings ($$)", window, 760 * s, 600 * s, kStandardDialog)) {
    // The label is changed only for the dialog's own widgets and put back before endDialog, so
    // that what is drawn afterwards keeps the outer one.
    const std::string outerLabel = ui.contextLabel;
    ui.contextLabel = "machine";
    csFilterRow(app, m);
    csList(app, m);
    dialogFooter(ui, 0);
    csFooter(app, m);
    ui.contextLabel = outerLabel;
    endDialog(ui);
  }
  // The close box and Escape clear the window's own flag; the settings window follows it.
  if (!window->open) m.controllerSettings.open = false;
  // The other direction: the footer's Close clears only the settings flag, and the dialog has to
  // be closed with it in the same frame.
  if (!m.controllerSettings.open) window->open = false;
}

}  // namespace mirsel
