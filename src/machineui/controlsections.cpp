/*
 * Draws the sections for jogging, for the spindle or laser with coolant, and for the overrides.
 * Feeds and the keyboard switch are edited in the profile and saved on change, while the chosen
 * step, continuous jogging and the spindle speed live in MachineJobsState. Spindle and coolant
 * buttons are locked during a job; the overrides go out as single real-time bytes and need only a
 * connection. The status report supplies the percentages and accessories shown and is not changed
 * here.
 */
#include "machineui/controlsections.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "machine/controllertables.h"
#include "machine/profiles.h"
#include "machineui/machineui_internal.h"
#include "machinejobs/jogging.h"
#include "machinejobs/machinecommands.h"
#include "machinejobs/machinestate.h"
#include "machineui/gamepadcontrol.h"
#include "machineui/gamepadsetup.h"
#include "machineui/jogpad.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/placement.h"
#include "state/units.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// The step buttons: one row after "Step" when they fit, else "Step" on its own line and the
// buttons wrapped.
void jogControlsSteps(AppContext& app, const std::string& prefix) {
  UiContext& ui = *app.ui;
  const double s = ui.scale, sp = spacing(ui);
  MachineJobsState& mj = machineJobsOf(app);
  const std::vector<double> steps = currentJogSteps(app);
  // At most six steps get a button; later ones in the profile's list are not shown.
  const int n = int(std::min<size_t>(steps.size(), 6));
  const double width = layoutRemainingWidth(ui);
  // The id is made of the caller's prefix and the index, not the label, so two sets of jog
  // controls or two steps that read alike do not clash.
  const auto stepButton = [&](int i) {
    const Rect r = nextRect(ui, rowHeight(ui), 0);
    if (buttonEx(ui, widgetIdIndexed(ui, prefix + "jogstep", i), formatStepLength(app, steps[size_t(i)]), r, ButtonKind::normal,
                 Icon::none, false, mj.jogStepIndex == i))
      mj.jogStepIndex = i;
  };
  // Room for the label and n buttons with their gaps: at scale 1 and a spacing of 6, six steps
  // need 52 * 6 + 40 = 352. The half unit forgives rounding in the width.
  if (width + 0.5 >= (46 * s + sp) * n + 40 * s) {
    std::vector<double> cells{40 * s};
    cells.insert(cells.end(), size_t(n), 46 * s);
    beginRow(ui, rowHeight(ui), cells);
    label(ui, "Step");
    for (int i = 0; i < n; ++i) stepButton(i);
    endRow(ui);
    return;
  }
  label(ui, "Step");
  if (n == 0) return;
  // k buttons have only k - 1 gaps, hence the added spacing. At scale 1, a width of 200 and a
  // spacing of 6 give 206 / 46, so 4 in a row, each (200 - 18) / 4 = 45.5 wide; six steps then
  // make rows of 4 and 2. At least one button is placed however narrow the panel is.
  const int k = std::max(1, std::min(n, int(std::floor((width + sp) / (40 * s + sp)))));
  const double w = (width - (k - 1) * sp) / k;
  // A short last row keeps the width w for its buttons instead of stretching them, so the columns
  // line up.
  for (int i = 0; i < n; i += k) {
    const int inRow = std::min(k, n - i);
    beginRow(ui, rowHeight(ui), std::vector<double>(size_t(inRow), w));
    for (int j = i; j < i + inRow; ++j) stepButton(j);
    endRow(ui);
  }
}

void spindleButtonRow(AppContext& app, bool laser, bool disabled) {
  UiContext& ui = *app.ui;
  beginRow(ui, rowHeight(ui), {-1, -1, -1});
  {
    // The inner braces end the disabled state before the row is closed, so it does not reach what
    // is drawn next.
    DisabledScope scope(ui, disabled);
    if (button(ui, laser ? "On (M3)" : "On CW (M3)")) spindleOn(app, true);
    if (button(ui, laser ? "On (M4)" : "On CCW (M4)")) spindleOn(app, false);
    if (button(ui, "Off (M5)", ButtonKind::danger)) spindleOff(app);
  }
  endRow(ui);
}

std::string overrideTitle(const std::string& name, int32_t percent, bool reported) {
  // Until the controller has reported overrides only the name shows, not a percentage that nothing
  // backs; afterwards it reads like "Feed   110%".
  return reported ? name + "   " + std::to_string(percent) + "%" : name;
}

// A row of equal buttons, each sending its byte. The rows repeat their labels ("+10", "100%"), so
// each row's buttons are told apart under the row's own name.
void overrideButtons(AppContext& app, const std::string& row,
                     const std::vector<std::pair<const char*, uint8_t>>& cells, bool disabled) {
  UiContext& ui = *app.ui;
  pushId(ui, row);
  beginRow(ui, rowHeight(ui), std::vector<double>(cells.size(), -1));
  for (const auto& [text, byte] : cells)
    if (button(ui, text, ButtonKind::normal, Icon::none, 0, disabled)) sendRealtime(app, byte);
  endRow(ui);
  popId(ui);
}

}  // namespace

void drawJogControls(AppContext& app, const std::string& prefix) {
  UiContext& ui = *app.ui;
  const double g = ui.scale;
  jogControlsSteps(app, prefix);
  checkbox(ui, "Continuous (jog while the button is held)", machineJobsOf(app).continuousJog);
  const double w = layoutRemainingWidth(ui);
  // 228 is just what the wide pad takes: four buttons of 50, two gaps of 4 and a group gap of 20.
  const bool wide = w >= 228 * g;
  // In a narrow panel the buttons share what the gaps leave, 18 being two gaps of 4 and a group
  // gap of 10. A width of 200 gives floor(45.5) = 45. Below 30 they shrink no further.
  const double b = wide ? 50 * g : std::max(30 * g, std::floor((w - 18 * g) / 4));
  const double groupGap = wide ? 20 * g : 10 * g;
  const Rect block = nextRect(ui, 124 * g, 0);
  const double padWidth = 4 * b + 2 * 4 * g + groupGap;
  // Centres the pad in its block; when the pad is the wider one it starts at the block's left edge
  // instead of before it.
  const double left = block.x + std::max(0.0, (block.w - padWidth) / 2);
  drawJogPad(app, prefix, {left, block.y + 4 * g, b, 36 * g, 4 * g, groupGap});
  addSpace(ui, 2 * g);
}

void drawJogSection(AppContext& app) {
  if (!sectionHeader(app, "Jog", "mcjog", Icon::pan, true)) return;
  UiContext& ui = *app.ui;
  if (toolInAvoidArea(app))
    noticeText(ui, "The tool is inside an avoid area: jogs can only lift it or take it out of the area.", Icon::warning,
               {});
  drawJogControls(app, "mc");
  {
    MachineProfile& p = profileInUse(app);
    bool changed = speedField(app, "Feed XY", p.jogFeedXY, 1, 100000, 70 * ui.scale, 0);
    // The results are joined with |= and not ||, because each field has to be drawn even when one
    // before it has changed.
    changed |= speedField(app, "Feed Z", p.jogFeedZ, 1, 100000, 70 * ui.scale, 0);
    changed |= checkbox(ui, "Keyboard jogging in the Machine view", p.keyboardJog);
    tooltip(ui, "With the Machine view shown: the arrow keys jog X and Y, Page Up and Page Down jog Z, by the step");
    if (changed) saveMachinesAndSelection(app);
  }
  beginRow(ui, rowHeight(ui), {-1, 130 * ui.scale});
  // A pad that is plugged in but switched off in the settings does not count as connected, so its
  // status text stays muted.
  const bool padConnected = app.settings.gamepad.enabled && gamepadControlOf(app).state.connected;
  label(ui, gamepadStatusText(app), 0, 0, padConnected ? TextTone::normal : TextTone::muted);
  if (button(ui, "Gamepad Setup...")) openGamepadSetup(app);
  endRow(ui);
  // Shown only with a connection, since without one the reason would be the wrong one.
  if (machineConnected(app) && !canJog(app)) label(ui, "  Jogging needs an idle machine", 0, 0, TextTone::muted);
  smallSpace(ui);
}

std::string accessoryStateText(const std::string& accessories) {
  if (accessories.empty()) return "";
  std::string out;
  // The words follow the order of the calls below, not that of the letters: "FS" gives "  On:
  // spindle CW, flood".
  const auto add = [&](char letter, const char* word) {
    if (accessories.find(letter) == std::string::npos) return;
    out += out.empty() ? word : std::string(", ") + word;
  };
  add('S', "spindle CW");
  add('C', "spindle CCW");
  add('F', "flood");
  add('M', "mist");
  return "  On: " + out;
}

void drawSpindleSection(AppContext& app) {
  const bool laser = profileInUse(app).laser;
  if (!sectionHeader(app, laser ? "Laser" : "Spindle & Coolant", "mcspindle", Icon::spindle, true)) return;
  UiContext& ui = *app.ui;
  // Commands here go out as ordinary lines, which would land among those of a running program, so
  // a job locks them as a missing connection does.
  const bool disabled = !machineConnected(app) || jobActive(app);
  // A reference, so the number row edits the shared speed directly. The row is outside the
  // disabled scope and can be set before connecting; picking another profile replaces the value
  // with that profile's.
  double& speed = machineJobsOf(app).spindleSpeed;
  if (laser)
    numberRow(ui, "Power (S)", speed, 0, 1000000, 10, 0, "", 70 * ui.scale);
  else
    numberRow(ui, "Speed", speed, 0, 1000000, 500, 0, "rpm", 70 * ui.scale);
  spindleButtonRow(app, laser, disabled);
  if (!laser) {
    beginRow(ui, rowHeight(ui), {-1, -1, -1});
    {
      DisabledScope scope(ui, disabled);
      if (button(ui, "Flood (M8)")) {
        // Noted before it is sent, under the key "spindle" that buttonErrorNotice asks for at the
        // end of this section. A new button here needs the same pair of calls in the same order.
        noteButtonCommand(app, "spindle", "Flood", "M8");
        sendMachineText(app, "M8");
      }
      if (button(ui, "Mist (M7)")) {
        noteButtonCommand(app, "spindle", "Mist", "M7");
        sendMachineText(app, "M7");
      }
      if (button(ui, "Coolant off (M9)")) {
        noteButtonCommand(app, "spindle", "Coolant off", "M9");
        sendMachineText(app, "M9");
      }
    }
    endRow(ui);
  }
  // Comes from the controller's report, not from the buttons pressed, so it also shows what a
  // program has switched on.
  const std::string on = accessoryStateText(app.machineStatus.report.accessories);
  if (!on.empty()) label(ui, on, 0, 0, TextTone::muted);
  buttonErrorNotice(app, "spindle");
  smallSpace(ui);
}

void overrideRow(AppContext& app, const std::string& name, int32_t percent, bool reported,
                 const std::array<uint8_t, 5>& bytes) {
  UiContext& ui = *app.ui;
  label(ui, overrideTitle(name, percent, reported), 0, 0, TextTone::normal, true);
  // The five bytes must come in the order -10, -1, 100%, +1, +10, as the labels are matched to
  // them by position alone.
  overrideButtons(app, "mcov" + name,
                  {{"-10", bytes[0]}, {"-1", bytes[1]}, {"100%", bytes[2]}, {"+1", bytes[3]}, {"+10", bytes[4]}},
                  !machineConnected(app));
}

void drawOverridesSection(AppContext& app) {
  if (!sectionHeader(app, "Overrides", "mcov", Icon::settings, true)) return;
  UiContext& ui = *app.ui;
  const bool disabled = !machineConnected(app);
  const StatusReport& r = app.machineStatus.report;
  overrideRow(app, "Feed", r.ovFeed, r.hasOv, {rtFeedMinus10, rtFeedMinus1, rtFeed100, rtFeedPlus1, rtFeedPlus10});
  overrideRow(app, "Spindle", r.ovSpindle, r.hasOv,
              {rtSpindleMinus10, rtSpindleMinus1, rtSpindle100, rtSpindlePlus1, rtSpindlePlus10});
  label(ui, overrideTitle("Rapid", r.ovRapid, r.hasOv), 0, 0, TextTone::normal, true);
  // Rapid has three fixed levels instead of steps up and down, so it does not go through
  // overrideRow.
  overrideButtons(app, "mcovrapid", {{"25%", rtRapid25}, {"50%", rtRapid50}, {"100%", rtRapid100}}, disabled);
  label(ui, "Machine", 0, 0, TextTone::normal, true);
  overrideButtons(app, "mcovhold", {{"Hold !", rtFeedHold}, {"Resume ~", rtCycleStart}}, disabled);
  // Both buttons send the same byte, so the effect depends on the controller's state at that
  // moment and not on which one is pressed.
  overrideButtons(app, "mcovstop", {{"Spindle stop", rtSpindleStop}, {"Spindle restart", rtSpindleStop}}, disabled);
  paragraph(ui,
            "The overrides act at once, a running job included. Spindle stop and restart work while the machine "
            "holds (the same toggle on the controller).",
            TextTone::muted);
  smallSpace(ui);
}

}  // namespace mirsel
