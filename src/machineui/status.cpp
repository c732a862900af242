/*
 * Draws the Status section of the Machine panel from the controller's last report: state badge,
 * alarm exits, an editable readout for each of the three axes, zeroing, the work coordinate system
 * and the feed line. canJog is asked once and gates the controls that move or zero the machine,
 * apart from those of the alarm block. An axis readout is a box until it is clicked, then a text
 * field until Enter, Escape or loss of focus, with a StatusReadoutEdit carrying that state from
 * frame to frame. Positions are held in millimetres and converted only for showing and typing.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/floattext.h"
#include "base/text.h"
#include "machine/controllertables.h"
#include "machine/link.h"
#include "machine/protocol.h"
#include "machinejobs/machinecommands.h"
#include "machinejobs/machinestate.h"
#include "machineui/machinepanel.h"
#include "machineui/machineui_internal.h"
#include "platform/input.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/placement.h"
#include "state/units.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/numbers.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// One axis readout's editing, kept with the UI between frames (not saved).
struct StatusReadoutEdit : WidgetState {
  // True while the text field stands in place of the box.
  bool editing = false;
  std::string text;
  // Set by the click and cleared after the field's first frame, which is when the field is filled
  // and focused.
  bool justOpened = false;
};

// A report can outlive its connection, so the work position counts only while connected.
bool statusHasWork(const ControllerStatus& st) { return st.connState == ConnectionState::connected && st.report.hasWPos; }

// The name an axis readout is reported under ("dro0" ...), for the three axes the panel shows.
std::string_view readoutName(int axis) {
  static constexpr std::string_view kNames[] = {"dro0", "dro1", "dro2"};
  // An axis out of range gets the nearest name instead of reading past the table.
  return kNames[std::clamp(axis, 0, 2)];
}

// The work coordinate systems the combo lists, named once.
const std::vector<std::string>& workSystemNames() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid. The
  // position in the list is the index used for wcsName.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int i = 0; i < 6; ++i) n.push_back(wcsName(i));
    return n;
  }();
  return names;
}

void statusAlarmBlock(AppContext& app, const ControllerStatus& st) {
  UiContext& ui = *app.ui;
  // The block is also drawn for an alarm state without a code, so a code below 1 gets the general
  // wording in place of a number and message.
  const std::string notice = st.alarmCode < 1 ? "Alarm: unlock or home the machine"
                                             : "ALARM " + std::to_string(st.alarmCode) + ": " + st.alarmMessage;
  noticeText(ui, notice, Icon::warning, {});
  noteWidget(ui, notice, ui.lastRect);
  beginRow(ui, rowHeight(ui), {-1, -1, -1});
  // The ways out of an alarm stay open whatever the state says: they are what clears it.
  if (button(ui, "Unlock $X", ButtonKind::primary, Icon::unlock)) unlockMachine(app);
  if (button(ui, "Home $H", ButtonKind::normal, Icon::home)) homeMachine(app);
  if (button(ui, "Reset", ButtonKind::danger, Icon::reset)) softResetMachine(app);
  endRow(ui);
}

// Reads a typed position in the unit shown; a failing expression falls back to a plain number.
bool statusReadTypedPosition(AppContext& app, const std::string& text, double currentMm, double& mm) {
  // The expression is worked out in the unit shown and only the result is converted. In inches, a
  // current position of 50.8 mm is offered as 2, and a typed 3 gives 76.2 mm.
  const bool inches = app.settings.inches;
  const double current = inches ? currentMm / 25.4 : currentMm;
  NumberResult r = evalNumber(text, inches, current, app.ui->numberNames);
  // The fallback refuses infinities and NaN, which must not become a target. On failure mm is left
  // untouched.
  if (!r.ok) r.ok = parseFloat(trimSpace(text), r.value) && std::isfinite(r.value);
  if (!r.ok) return false;
  mm = inches ? r.value * 25.4 : r.value;
  return true;
}

void statusReadoutBox(AppContext& app, int axis, const Rect& r, const std::string& value, bool jog,
                      StatusReadoutEdit& edit, const ControllerStatus& st) {
  UiContext& ui = *app.ui;
  // The text field uses the same id, so box and field are one widget to the UI and the focus set
  // on opening belongs to both.
  const WidgetId id = widgetIdIndexed(ui, "dro", axis);
  // Without jogging the box takes no input at all: the default state has neither hover nor click.
  const ButtonState b = jog ? buttonBehavior(ui, id, r, MouseButton::left) : ButtonState{};
  fillRoundRect(*ui.canvas, r, cornerRadius(ui), ui.theme.controlBg);
  strokeRoundRect(*ui.canvas, r, cornerRadius(ui), 1, b.hovered && jog ? ui.theme.focusBorder : ui.theme.border);
  const Rect inner{r.x, r.y, r.w - 6 * ui.scale, r.h};
  drawLabel(ui, value, inner, ui.theme.text, 1.0, headingSize(ui) + 3 * ui.scale, 1);
  // Reported twice over the same area: under a fixed name that finds the axis whatever it reads,
  // and under the value shown.
  noteWidget(ui, readoutName(axis), r);
  noteWidget(ui, value, r);
  if (b.hovered && jog) tooltip(ui, "Click, type a position and press Enter to move there");
  if (b.clicked && jog) {
    // Only the state is set here; the field is first drawn in the next frame. Without a work
    // position the box shows "-", so the field opens empty instead of with that dash.
    edit.editing = true;
    edit.text = statusHasWork(st) ? value : "";
    edit.justOpened = true;
  }
}

void statusReadoutField(AppContext& app, int axis, const Rect& r, StatusReadoutEdit& edit,
                        const ControllerStatus& st) {
  UiContext& ui = *app.ui;
  const WidgetId id = widgetIdIndexed(ui, "dro", axis);
  // The UI's own field state has to be filled as well as edit.text. Caret and anchor both go to
  // the end, so nothing is selected and typing adds to the value.
  if (edit.justOpened) {
    FieldState& f = fieldState(ui, id);
    f.editText = edit.text;
    f.caret = f.anchor = int32_t(edit.text.size());
    f.editing = true;
    setFocus(ui, id);
  }
  const TextInputResult res = textInput(ui, id, edit.text, r, "go to (" + unitSuffix(app) + ")", false, false, "",
                                        true, false, headingSize(ui) + 3 * ui.scale, 1);
  noteWidget(ui, readoutName(axis), r);
  // The first frame's result is dropped, so the checks below cannot submit or close the field in
  // the frame that opens it.
  if (edit.justOpened) {
    edit.justOpened = false;
    return;
  }
  // A commit counts only together with Enter. A field committed in another way, such as by
  // clicking elsewhere, must not move the machine; it falls through to the last check and closes
  // once it has lost the focus.
  if (res == TextInputResult::submitted || (res == TextInputResult::committed && keyPressed(ui, Key::enter))) {
    edit.editing = false;
    double mm = 0;
    // The field is closed before the text is read, so a bad entry leaves a status message, not an
    // open field. The reported work position is passed as the current value for the expression.
    if (statusReadTypedPosition(app, edit.text, st.report.wpos[size_t(axis)], mm)) moveAxisTo(app, axis, mm);
    else setStatus(app, "Not a position: " + edit.text);
    return;
  }
  if (res == TextInputResult::cancelled || keyPressed(ui, Key::escape) || !isFocused(ui, id)) edit.editing = false;
}

void statusAxisRow(AppContext& app, int axis, const ControllerStatus& st, bool jog) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const size_t a = size_t(axis);
  const bool connected = st.connState == ConnectionState::connected;
  beginRow(ui, 30 * s, {22 * s, -1, 74 * s, 40 * s});
  label(ui, std::string(1, axisLetter(axis)), 0, 0, TextTone::normal, true);
  const Rect cell = nextRect(ui, 30 * s, 0);
  StatusReadoutEdit& edit = widgetStateOf<StatusReadoutEdit>(ui, widgetIdIndexed(ui, "droedit", axis));
  // Losing the ability to jog drops a half-typed position, so a later Enter cannot send the move.
  if (edit.editing && !jog) edit.editing = false;
  const std::string value = statusHasWork(st) ? positionText(app, st.report.wpos[a]) : "-";
  if (edit.editing) statusReadoutField(app, axis, cell, edit, st);
  else statusReadoutBox(app, axis, cell, value, jog, edit, st);
  label(ui, connected && st.report.hasMPos ? positionText(app, st.report.mpos[a]) : "-", 0, 1, TextTone::muted);
  if (button(ui, std::string(1, axisLetter(axis)) + "0", ButtonKind::normal, Icon::none, 0, !jog)) zeroAxes(app, {axis});
  endRow(ui);
  // Pulls the next row up so that 2 scaled units remain of the normal spacing: with a spacing of 8
  // at scale 1 the cursor goes back by 6.
  setLayoutCursorY(ui, layoutCursorY(ui) - (spacing(ui) - 2 * s));
}

void statusCoordinateRow(AppContext& app, const ControllerStatus& st, bool jog) {
  UiContext& ui = *app.ui;
  beginRow(ui, rowHeight(ui), {90 * ui.scale, -1, -1});
  label(ui, "Coordinates");
  const std::vector<std::string>& names = workSystemNames();
  // The system the controller reports wins; the profile's own is used only until a parser state
  // that names one has arrived.
  const int fromParser = st.parserState.empty() ? -1 : workOffsetOfLine(st.parserState);
  int32_t index = fromParser >= 0 ? fromParser : profileInUse(app).wcs;
  const int32_t before = index;
  // The choice is sent, not stored. $G and $# after it ask the controller to report its parser
  // state and offsets, and the combo then follows that report.
  if (machineCombo(ui, "mcwcs", index, names, !jog) && index != before && index >= 0 && index < 6)
    sendMachineText(app, wcsName(index) + "\n$G\n$#");
  if (button(ui, "Home", ButtonKind::normal, Icon::home, 0, !jog)) homeMachine(app);
  endRow(ui);
}

std::string statusFeedLine(AppContext& app, const ControllerStatus& st) {
  std::string line;
  if (st.connState == ConnectionState::connected && st.report.hasFs)
    line = "Feed " + formatSpeed(app, st.report.feed) + "   Spindle " + formatNumber(st.report.spindle, 0);
  if (st.report.hasOv)
    line += "   Ov " + std::to_string(st.report.ovFeed) + "/" + std::to_string(st.report.ovRapid) + "/" +
            std::to_string(st.report.ovSpindle) + "%";
  return line;
}

}  // namespace

// Draws nothing when no error is kept for the place, so it can be called in every frame. The place
// is the key the error was filed under.
void buttonErrorNotice(AppContext& app, const std::string& place) {
  const std::string error = buttonErrorAt(app, place);
  if (error.empty()) return;
  UiContext& ui = *app.ui;
  noticeText(ui, error, Icon::warning, {});
  noteWidget(ui, error, ui.lastRect);
}

// Check mode is noted only when the badge's own state does not already say so, and it goes before
// a hold. For a hold, substate 0 means the machine has come to rest, a higher one that it is still
// stopping, and a negative one gives no note.
std::string stateBadgeNote(const ControllerStatus& st) {
  if (st.checkMode && st.report.state != ControllerState::check) return "check mode";
  if (st.report.state == ControllerState::hold && st.report.substate >= 0) return st.report.substate == 0 ? "complete" : "stopping";
  return {};
}

void statusSection(AppContext& app) {
  if (!sectionHeader(app, "Status", "mcstatus", Icon::info, true)) return;
  UiContext& ui = *app.ui;
  // Read in place: only the frame's machine update replaces the status, never a widget drawn here.
  const ControllerStatus& st = app.machineStatus;
  const bool jog = canJog(app);
  drawStateBadge(app, machineState(app), stateBadgeNote(st));
  // An alarm belongs to the connection it came on: once the link is gone there is nothing to
  // unlock, home or reset, and the next connection reports its own state.
  if (st.connState == ConnectionState::connected && (st.alarmCode != 0 || st.report.state == ControllerState::alarm)) statusAlarmBlock(app, st);
  buttonErrorNotice(app, "status");
  if (!st.report.pins.empty()) label(ui, "  Pins: " + st.report.pins, 0, 0, TextTone::muted);
  for (int axis = 0; axis < 3; ++axis) statusAxisRow(app, axis, st, jog);
  label(ui, "  Work position (large), machine position (grey), in " + unitSuffix(app), 0, 0, TextTone::muted);
  beginRow(ui, rowHeight(ui), {-1, -1, -1});
  {
    // Covers the three buttons below and ends with the braces, before the row is closed.
    DisabledScope cannotJog(ui, !jog);
    if (button(ui, "Zero XY")) zeroAxes(app, {0, 1});
    if (button(ui, "Zero all")) zeroAxes(app, {0, 1, 2});
    if (button(ui, "Go to zero", ButtonKind::normal, Icon::origin)) goToZero(app);
  }
  endRow(ui);
  statusCoordinateRow(app, st, jog);
  if (const std::string line = statusFeedLine(app, st); !line.empty()) label(ui, "  " + line, 0, 0, TextTone::muted);
  if (!st.parserState.empty()) label(ui, "  " + st.parserState, 0, 0, TextTone::muted);
  smallSpace(ui);
}

}  // namespace mirsel
