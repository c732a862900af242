/*
 * Builds a table of estimated toolpath times and draws it as a dialog, with both done again on
 * each frame the dialog is open. Opening only creates or resets the DialogState kept in the
 * panels' state and requests a redraw; the drawing function returns early while that state is
 * missing or closed. The table is computed before the dialog begins, because its row count sets
 * the dialog's height. Picking another time source is therefore seen in the table of the following
 * frame.
 */
#include "panels/machiningtime.h"

#include <algorithm>
#include <memory>

#include "actions/toolpathlists.h"
#include "document/document.h"
#include "panels/panelsstate.h"
#include "panels/uiscopes.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "toolpaths/timeplan.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

Color mtColourOf(const std::array<float, 3>& c) {
  return {c[0], c[1], c[2], 1};
}

// One toolpath's row: icon and name, the tool's name, the time.
void mtToolpathRow(UiContext& ui, const MachiningTimeRow& row) {
  const double s = ui.scale;
  const ToolpathData& tp = *row.toolpath;
  IdScope id(ui, "tp");
  // The toolpath's id keeps rows with equal names apart. The popId below undoes this push and has
  // to run before the enclosing IdScope ends.
  pushIdIndex(ui, tp.id);
  {
    RowScope cells(ui, itemHeight(ui), {-1, 150 * s, 90 * s});
    const Rect name = nextRect(ui, itemHeight(ui), 0);
    const Color iconColour = tp.visible ? mtColourOf(tp.color) : ui.theme.textFaint;
    drawIcon(*ui.canvas, operationIcon(tp), {name.x + 2 * s, name.y + (name.h - 16 * s) / 2, 16 * s, 16 * s},
             iconColour, 1);
    // The text starts after a 2 margin, the 16 icon and a 6 gap: at scale 1 a 200 wide cell leaves
    // 176. The max keeps the width from going negative in a very narrow cell.
    const Rect text{name.x + 24 * s, name.y, std::max(0.0, name.w - 24 * s), name.h};
    const std::string shown = ellipsize(ui, tp.name, text.w, 0);
    drawLabel(ui, shown, text, tp.visible ? ui.theme.text : ui.theme.textMuted, 0, 0, 0);
    if (shown != tp.name) hoverTip(ui, tp.name, text);
    noteWidget(ui, tp.name, name);
    // A toolpath without a tool still draws an empty label, so this cell is used up and the time
    // stays in the third column.
    label(ui, tp.tool ? tp.tool->name : std::string(), 0, 0, TextTone::muted);
    const Rect time = nextRect(ui, itemHeight(ui), 0);
    drawLabelTone(ui, formatDuration(row.seconds), time, 1, tp.visible ? TextTone::normal : TextTone::muted, 0, 0);
    noteWidget(ui, tp.name + " time", time);
  }
  popId(ui);
}

// Returns a reference so that opening can create the state in place; the pointer is empty until
// then.
DialogPtr& mtDialog(AppContext& app) {
  return panelsOf(app).timesDialog;
}

}  // namespace

std::string machiningTimeBasis(AppContext& app) {
  if (currentTimeSource(app) == "live")
    return "From the connected controller's settings: its rates and accelerations ($110-$122) and corner speed "
           "($11).";
  if (kinematicsKnown(machineMotionLimits(app)))
    return "From the controller's settings saved at that machine's last connection: its rates and accelerations "
           "($110-$122) and corner speed ($11).";
  return "From the feed rates: rapids at " + speedNumberText(app, app.settings.rapidRate) + " " +
         speedUnitName(app) + " (Preferences). Connect a machine to use its own rates and accelerations.";
}

MachiningTimeTable machiningTimeTable(AppContext& app) {
  MachiningTimeTable table;
  const bool twoSided = app.document && app.document->job.doubleSided;
  for (const SideToolpaths& group : toolpathsBySide(app)) {
    if (twoSided) table.rows.push_back({true, group.side == 0 ? "Top side" : "Bottom side", nullptr, 0, false});
    for (const Toolpath& tp : group.toolpaths) {
      // A toolpath whose own side differs from its group's gets no row and adds nothing to the
      // total.
      if (!tp || tp->side != group.side) continue;
      MachiningTimeRow row{false, tp->name, tp, toolpathTime(app, *tp), tp->visible};
      // Unticked toolpaths keep their row and time but stay out of the total: 60 s ticked and 30 s
      // unticked give 60 s.
      if (row.counted) table.total += row.seconds;
      table.rows.push_back(std::move(row));
      // Counted apart from rows, since the two headings of an empty double-sided job would
      // otherwise hide the "No toolpaths yet." line.
      ++table.toolpathRows;
    }
  }
  table.basis = machiningTimeBasis(app);
  return table;
}

void openMachiningTimeWindow(AppContext& app) {
  DialogPtr& dialog = mtDialog(app);
  if (!dialog) dialog = std::make_shared<DialogState>();
  dialog->open = true;
  // Placed afresh, centred in the window.
  dialog->placed = false;
  dialog->moved = false;
  app.redrawRequested = true;
}

bool machiningTimeWindowOpen(AppContext& app) {
  const DialogPtr& dialog = mtDialog(app);
  return dialog && dialog->open;
}

void machiningTimeWindow(AppContext& app) {
  const DialogPtr dialog = mtDialog(app);
  if (!dialog || !dialog->open || !app.ui) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const MachiningTimeTable table = machiningTimeTable(app);
  // Counts at least one row, so an empty table leaves room for its message. With an item height of
  // 20 and a spacing of 4, five rows at scale 1 give 350, and from 16 rows on the height stays at
  // 600.
  const double rows = std::max(1.0, double(table.rows.size()));
  const double height = std::min(600 * s, (itemHeight(ui) + spacing(ui)) * rows + 230 * s);
  if (!beginDialog(ui, "tptimes", "Machining time by toolpath", dialog, 520 * s, height, kStandardDialog)) return;
  ui.contextLabel = "preview";

  const std::vector<TimeSourceChoice> sources = timeSourceChoices(app);
  const std::string current = currentTimeSource(app);
  std::vector<std::string> labels;
  // Stays on the first entry when no key matches the current source.
  int32_t chosen = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    labels.push_back(sources[i].label);
    if (sources[i].key == current) chosen = int32_t(i);
  }
  if (comboRow(ui, "Estimate from", chosen, labels, 0) && chosen >= 0 && size_t(chosen) < sources.size()) {
    app.timeSource = sources[size_t(chosen)].key;
    app.redrawRequested = true;
  }
  separator(ui);

  for (const MachiningTimeRow& row : table.rows) {
    if (row.heading) label(ui, row.text, 0, 0, TextTone::normal, true);
    else mtToolpathRow(ui, row);
  }
  if (table.toolpathRows == 0) label(ui, "No toolpaths yet.", 0, 0, TextTone::muted);
  separator(ui);
  {
    RowScope total(ui, itemHeight(ui), {-1, 90 * s});
    label(ui, "Total (ticked toolpaths)", 0, 0, TextTone::normal, true);
    const Rect r = nextRect(ui, itemHeight(ui), 0);
    drawLabelTone(ui, formatDuration(table.total), r, 1, TextTone::normal, 1, 0);
    noteWidget(ui, "Total time", r);
  }
  paragraph(ui, table.basis, TextTone::muted);
  noteWidget(ui, table.basis, ui.lastRect);

  dialogFooter(ui, 0);
  {
    RowScope footer(ui, rowHeight(ui), {-1, 90 * s});
    // Uses up the stretching first cell, which puts Close in the 90 wide one at the right.
    nextRect(ui, 0, 0);
    // Only clears the flag: the rest of this frame is still drawn, and endDialog has to follow the
    // successful beginDialog.
    if (button(ui, "Close", ButtonKind::primary)) dialog->open = false;
  }
  endDialog(ui);
}

}  // namespace mirsel
