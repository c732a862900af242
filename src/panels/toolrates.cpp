/*
 * Draws the foldable block where one toolpath's cutting data is edited, and writes the same data
 * as one line of text. The fields work straight on app.cutData, so the summary and the rows read
 * the same numbers. The tool is passed as const and supplies only its kind, diameter and feed
 * units. A row that reports a change sets cutDataEdited, and that flag chooses between the note
 * about the material and the reset button.
 */
#include "panels/toolrates.h"

#include "document/document.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "tools/tool.h"
#include "ui/collapsing.h"
#include "panels/uiscopes.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/numbers.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// The middle dot as its two UTF-8 bytes. The space after it also ends the hex escape, which would
// otherwise swallow a following hex digit.
const char* const kMiddot = " \xC2\xB7 ";

// A feed kept in the tool's own units, shown and typed in the user's speed units (0 to 1,000,000
// of them), and stored back in the tool's units.
bool toolSpeedRow(AppContext& app, const std::string& label, double& rate, FeedUnits toolUnits, double labelWidth) {
  const FeedUnits userUnits = app.settings.speedUnits;
  const RateFieldLook look = rateFieldLook(userUnits);
  // Converted through mm/min: a rate of 100 in/min would be shown as 2540 to a user who reads
  // mm/min.
  double shown = feedFromMmPerMin(feedToMmPerMin(rate, toolUnits), userUnits);
  if (!numberRow(*app.ui, label, shown, 0, 1000000, look.step, look.decimals, look.unit, labelWidth))
    return false;
  // Written back only after an edit, so merely drawing the row cannot make the stored rate drift
  // by rounding.
  rate = feedFromMmPerMin(feedToMmPerMin(shown, userUnits), toolUnits);
  return true;
}

bool jobInInches(const AppContext& app) {
  return app.document && app.document->job.units == Units::inches;
}

// The stepover in the job's units and as a share of the tool's diameter.
bool stepoverRow(AppContext& app, const ToolData& tool) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  double& stepover = app.cutData.stepover;
  const bool inches = jobInInches(app);
  RowScope row(ui, rowHeight(ui), {110 * s, -1, 80 * s});
  mirsel::label(ui, "Stepover", 0, 0, TextTone::normal, false, {});
  bool changed = false;
  // The stored stepover is in millimetres: 6.35 is shown as 0.25 on an inch job, and the field's
  // limits and step apply to that shown number.
  double shown = inches ? stepover / 25.4 : stepover;
  const Rect lengthCell = nextRect(ui, rowHeight(ui), 0);
  if (numberFieldAt(ui, widgetId(ui, "tpstepover"), shown, lengthCell, 0.001, 1000, inches ? 0.01 : 0.1, inches ? 4 : 3,
                    inches ? "in" : "mm", inches, false)) {
    stepover = inches ? shown * 25.4 : shown;
    changed = true;
  }
  noteWidget(ui, "tpstepover", lengthCell);
  // Worked out after the length field, so a length typed in this frame already counts. A diameter
  // of 0 gives 0 instead of a division by zero.
  double percent = tool.diameter > 0 ? stepover / tool.diameter * 100 : 0;
  const Rect percentCell = nextRect(ui, rowHeight(ui), 0);
  if (numberFieldAt(ui, widgetId(ui, "tpstepoverpct"), percent, percentCell, 1, 200, 5, 1, "%", false, false)) {
    // The percentage itself is not stored: 40 on a 6 mm tool becomes a stepover of 2.4 mm.
    stepover = tool.diameter * percent / 100;
    changed = true;
  }
  noteWidget(ui, "tpstepoverpct", percentCell);
  return changed;
}

// A laser reuses the cutter's fields: the line interval lives in stepover and the speed in
// feedRate. The rows are joined with |= because || would skip drawing the rows after the first
// changed one.
bool laserRows(AppContext& app, const ToolData& tool) {
  const double w = 110 * app.ui->scale;
  ToolRates& r = app.cutData;
  bool changed = lengthField(app, "Line interval", r.stepover, 0.001, 100, 3, w, 0, 0);
  changed |= numberRow(*app.ui, "Power", r.power, 0, 100, 5, 0, "%", w);
  changed |= toolSpeedRow(app, "Speed", r.feedRate, tool.feedUnits, w);
  return changed;
}

bool cutterRows(AppContext& app, const ToolData& tool) {
  const double w = 110 * app.ui->scale;
  ToolRates& r = app.cutData;
  bool changed = lengthField(app, "Pass depth", r.passDepth, 0.001, 1000, 3, w, 0, 0);
  changed |= stepoverRow(app, tool);
  changed |= numberRow(*app.ui, "Spindle speed", r.spindleSpeed, 0, 100000, 500, 0, "rpm", w);
  changed |= toolSpeedRow(app, "Feed rate", r.feedRate, tool.feedUnits, w);
  changed |= toolSpeedRow(app, "Plunge rate", r.plungeRate, tool.feedUnits, w);
  return changed;
}

// Below the fields: whose values these are, or the way back to the tool's own.
void ratesNote(AppContext& app, const ToolData& tool) {
  UiContext& ui = *app.ui;
  if (!app.cutDataEdited) {
    std::string material = jobMaterial(app);
    if (material.empty()) material = "the default material";
    paragraph(ui,
              std::string(tool.kind == ToolKind::laser ? "The laser's values for " : "The tool's values for ") + material +
                  "; edit them to override for this toolpath only.",
              TextTone::muted);
    return;
  }
  RowScope row(ui, rowHeight(ui), {-1, 150 * ui.scale});
  mirsel::label(ui, "Changed for this toolpath only", 0, 0, TextTone::muted, false, {});
  if (button(ui, "Reset to defaults", ButtonKind::normal, Icon::reset)) refreshToolCutData(app);
}

}  // namespace

std::string toolRatesSummary(AppContext& app, const ToolData& tool) {
  const ToolRates& r = app.cutData;
  // cutData holds the feed in the tool's own units, so it passes through mm/min before it is
  // formatted.
  const std::string feed = formatSpeed(app, feedToMmPerMin(r.feedRate, tool.feedUnits));
  if (tool.kind == ToolKind::laser)
    return "interval " + formatUserLength(app, r.stepover, 2) + kMiddot + formatNumber(r.power, 0) + "%" + kMiddot + feed;
  return "pass " + formatUserLength(app, r.passDepth, 2) + " \xC2\xB7 step " + formatUserLength(app, r.stepover, 2) +
         kMiddot + feed + " \xC2\xB7 S" + formatNumber(r.spindleSpeed, 0);
}

void toolRatesBlock(AppContext& app, const ToolData& tool) {
  UiContext& ui = *app.ui;
  bool& open = sectionOpenFlag(app, "toolrates", true);
  // Tested before the header is drawn, so the summary stands above a folded header and reflects
  // the state the frame began with.
  if (!open)
    mirsel::label(ui, "  " + toolRatesSummary(app, tool) + (app.cutDataEdited ? " (custom)" : ""), 0, 0, TextTone::muted,
                  false, {});
  const bool laser = tool.kind == ToolKind::laser;
  if (!collapsingHeader(ui, laser ? "Laser Settings" : "Tool Settings", open, laser ? Icon::laser : Icon::tool, true)) return;
  const bool changed = laser ? laserRows(app, tool) : cutterRows(app, tool);
  // The note is left out of the frame that reports an edit; the next frame without one draws it
  // with the flag already set.
  if (changed) app.cutDataEdited = true;
  else ratesNote(app, tool);
  addSpace(ui, 4 * ui.scale);
}

}  // namespace mirsel
