// The status bar along the bottom of the main window: the pointer position, the mouse tool and job
// size, the status message (or the machine's state while connected), and a busy area with progress
// while background work runs.
#include <algorithm>
#include <cmath>
#include <string>

#include "machinejobs/machinestate.h"
#include "actions/actionsstate.h"
#include "actions/simstart.h"
#include "app/furniture.h"
#include "clipart/clippanel.h"
#include "document/sheets.h"
#include "panels/calcbar.h"
#include "panels/vectorclosing.h"
#include "simulation/stocksim.h"
#include "machine/protocol.h"
#include "state/machines.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/numbers.h"
#include "ui/widgets.h"
#include "views/simdriver.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// A status message older than this many seconds is no longer shown.
constexpr double kMessageSeconds = 12;

// What the busy area shows in one frame. It is built afresh each time, so nothing here outlives
// the draw.
struct BusyState {
  bool busy = false;
  bool calculating = false;  // the cancel button and a known fraction apply
  bool knownFraction = false;
  double fraction = 0;
  std::string text;
};

// Rounds to whole percent: 0.457 gives "46%".
std::string percentText(double fraction) {
  return formatNumber(fraction * 100, 0) + "%";
}

// Several kinds of work can run at once but one line is shown, so the order of the branches is
// their priority: project load, model import, calculation, simulation, then clipart.
BusyState busyState(AppContext& app) {
  ActionsState& act = actionsOf(app);
  const ProgressLine clipart = packProgressLine();
  const bool simulating = app.edit.simPlaying || app.edit.simRunningToEnd;
  BusyState b;
  b.busy = act.projectLoading || act.modelImporting || act.calculating || simulating || clipart.shown;
  if (!b.busy) return b;
  // A project load hides the calculation's text, so its cancel button is withheld as well.
  b.calculating = act.calculating && !act.projectLoading;
  if (act.projectLoading) {
    b.text = "Loading " + act.projectLoadName;
  } else if (act.modelImporting) {
    // Rounded to a tenth of a percent, so 0.45678 becomes 0.457.
    b.fraction = std::round(meshImportProgress() * 1000) / 1000.0;
    b.text = "Importing " + act.modelName + " " + percentText(b.fraction);
    b.knownFraction = true;
  } else if (act.calculating) {
    const CalcProgress p = calcProgress(app);
    b.fraction = p.fraction;
    b.text = p.label + " " + percentText(p.fraction);
    b.knownFraction = true;
  } else if (clipart.shown && !simulating) {
    b.text = clipart.text;
    b.fraction = clipart.fraction;
    // A pack being read has no count yet.
    b.knownFraction = clipart.text.rfind("Adding", 0) == 0;
  } else {
    // The share goes into the text only; knownFraction stays false, so the bar moves without a
    // measure. With no simulation object the share is -1 and the percentage is left out.
    StockSim* sim = simStartOf(app).stockSim.get();
    const double done = sim ? simulationShare(app, *sim) : -1.0;
    b.text = done < 0 ? "Simulating" : "Simulating " + percentText(done);
  }
  return b;
}

// Lengths are in the job's units. In the 3D view a pointer off the model falls through to the same
// X and Y as in the other views.
std::string positionText(AppContext& app) {
  const Job& job = app.document->job;
  const auto len = [&](double mm) { return formatJobLength(job, mm, 3); };
  const ViewsState& v = viewsOf(app);
  if (app.edit.mainView == MainView::model3D) {
    // The point under the pointer is read from the depth of the last frame: over the model it is known.
    if (v.pointerOver3D && v.hoverHit3D) {
      const Vec3& p = v.hoverPoint3D;
      return "X: " + len(p.x) + "    Y: " + len(p.y) + "    Z: " + len(p.z);
    }
  }
  return "X: " + len(v.mouseWorld.x) + "    Y: " + len(v.mouseWorld.y);
}

// The position part appears only if the controller reported one, and the job part only while a job
// is active.
std::string machineText(AppContext& app) {
  const ControllerStatus& st = app.machineStatus;
  const Job& job = app.document->job;
  std::string text = "Machine: " + controllerStateName(st.report.state);
  const StatusReport& r = st.report;
  if (r.hasWPos || r.hasMPos) {
    std::array<double, 3> p{};
    // Work coordinates are preferred; otherwise they are derived as machine position less offset,
    // so 100 with an offset of 30 shows 70. Without a reported offset the machine position stands
    // as it is.
    for (size_t i = 0; i < 3; ++i) p[i] = r.hasWPos ? r.wpos[i] : r.mpos[i] - (r.hasWco ? r.wco[i] : 0);
    const auto n = [&](double mm) { return formatNumber(toJobUnits(job, mm), 2); };
    text += "  X" + n(p[0]) + " Y" + n(p[1]) + " Z" + n(p[2]);
  }
  // Counts acknowledged lines, so 50 of 200 reads 25%. The test for a total above zero also guards
  // the division.
  if (jobActive(app) && st.jobTotalLines > 0)
    text += "  job " + formatNumber(std::round(st.linesAcked * 100.0 / st.jobTotalLines), 0) + "%";
  return text;
}

// The busy area at the right: progress bar, cancel button and the busy text; answers its left edge.
double drawBusyArea(AppContext& app, const Rect& rect, const BusyState& b) {
  // Laid out from the right edge leftwards: cancel button if there is one, bar, then text. At
  // scale 1 the bar starts 180 pixels from the edge with the button and 160 without it.
  UiContext& ui = *app.ui;
  Canvas& c = *ui.canvas;
  const double s = ui.scale, right = rect.x + rect.w;
  const double cancelRoom = b.calculating ? 20 * s : 0;
  const Rect bar{right - 10 * s - cancelRoom - 150 * s, rect.y + (rect.h - 10 * s) / 2, 150 * s, 10 * s};
  if (b.knownFraction && (b.calculating || !actionsOf(app).projectLoading)) {
    fillRoundRect(c, bar, 3 * s, ui.theme.trackBg);
    fillRoundRect(c, {bar.x, bar.y, bar.w * std::clamp(b.fraction, 0.0, 1.0), bar.h}, 3 * s, ui.theme.accent);
    strokeRoundRect(c, bar, 3 * s, 1, ui.theme.border);
  } else {
    busyBarAt(ui, bar);
  }
  if (b.calculating) {
    const double f = std::min(18 * s, rect.h - 2 * s);
    const Rect button{right - 6 * s - f, rect.y + (rect.h - f) / 2, f, f};
    const bool stopped = calculationCancelling(app);
    if (buttonEx(ui, widgetId(ui, "statusCancelCalc"), "", button, ButtonKind::danger, Icon::close, stopped, false))
      cancelCalculation(app);
    if (mouseOver(ui, button)) tooltip(ui, "Cancel calculation");
  }
  const double size = smallFontSize(ui);
  // The text gets its own width plus padding, but no more than the room left of the bar; beyond
  // that it is shortened.
  const double cellW = std::min(textWidth(ui, b.text, size, 0) + 16 * s, bar.x - rect.x);
  const Rect cell{bar.x - cellW, rect.y, cellW, rect.h};
  drawLabel(ui, ellipsize(ui, b.text, cellW - 8 * s, size), {cell.x, cell.y, cellW - 8 * s, cell.h}, ui.theme.text, 1,
            size, 0);
  return cell.x;
}

// A part that is not drawn has its entry erased, so a rectangle from an earlier frame cannot be
// taken for a current one.
void record(UiContext& ui, const std::string& name, bool shown, const Rect& r) {
  if (!ui.recordRects) return;
  if (shown) ui.namedRects[name] = r;
  else ui.namedRects.erase(name);
}

}  // namespace

// The selection size, the side and the sheet are added only when they apply: a non-empty size
// text, a double-sided job, and two or more sheets.
std::string statusModeText(AppContext& app) {
  const Job& job = app.document->job;
  const auto len = [&](double mm) { return formatNumber(toJobUnits(job, mm), 1); };
  std::string text = "Mode: " + toolModeName(app.edit.toolMode) + "   Job: " + len(job.width) + " x " +
                     len(job.height) + " x " + len(job.thickness);
  if (const std::string size = selectionSizeText(app); !size.empty()) text += "   " + size;
  if (job.doubleSided) text += app.document->activeSide == 1 ? "   Side: Bottom" : "   Side: Top";
  if (app.document->sheets.size() >= 2)
    text += "   " + sheetName(*app.document, app.document->activeSheet) + " of " +
            std::to_string(app.document->sheets.size());
  return text;
}

void drawStatusBar(AppContext& app, const Rect& rect) {
  UiContext& ui = *app.ui;
  Canvas& c = *ui.canvas;
  const double s = ui.scale, x = rect.x, size = smallFontSize(ui);
  furnitureOf(app).statusRect = rect;
  fillRect(c, rect, ui.theme.panelBg);
  fillRect(c, {rect.x, rect.y, rect.w, 1}, ui.theme.divider);

  const std::string position = positionText(app);
  const std::string mode = statusModeText(app);
  // An old message is only passed over here; the stored status keeps it. While a message is fresh
  // it hides the machine's state.
  std::string message = ui.time - app.status.time > kMessageSeconds ? std::string() : app.status.message;
  if (message.empty() && machineConnected(app)) message = machineText(app);

  const BusyState busy = busyState(app);
  // From here on "right" is the edge the message ends at, and a busy area pushes it left.
  double right = rect.x + rect.w - 10 * s;
  double busyLeft = rect.x + rect.w;
  if (busy.busy) {
    busyLeft = drawBusyArea(app, rect, busy);
    right = busyLeft - 6 * s;
    // Said once: the busy text already shows it.
    if (message == busy.text) message.clear();
  }

  const double posWidth = textWidth(ui, position, size, 0);
  const double posEnd = x + 10 * s + std::min(320 * s, posWidth);
  bool showPosition = true;
  const double msgWidth = textWidth(ui, message, size, 0);
  const double modeWidth = textWidth(ui, mode, size, 0);
  // The message may take its own width or the space the mode text leaves, whichever is larger. At
  // scale 1, with a bar of 1000, a mode of 300 and a message of 200, that is max(212, 340) = 340.
  double cellW = std::max(msgWidth + 12 * s, rect.w - 340 * s - (modeWidth + 20 * s));
  if (busy.busy) cellW = std::min(cellW, std::max(right - (x + 340 * s), 80 * s));
  const double limit = posEnd + 12 * s;
  // The message would run into the position. While busy the message gives way, and is dropped
  // below 80 scaled pixels; otherwise the position is hidden for it. With the limit at 222 and
  // right at 290, a busy bar leaves 68, so the message goes.
  if (!message.empty() && right - std::min(msgWidth, cellW) < limit) {
    if (busy.busy) {
      cellW = right - limit;
      if (cellW < 80 * s) message.clear();
    } else {
      showPosition = false;
      cellW = std::min(cellW, right - (x + 10 * s));
    }
  }
  const double msgShown = message.empty() ? 0 : std::min(msgWidth, cellW);
  const double msgLeft = right - msgShown;

  // The mode text is settled last and takes what remains: with right at 990 and a message of 400,
  // the room is 590 - 10 - 330 = 250. At 40 scaled pixels or less it is left out.
  const double modeRoom = (message.empty() ? right : msgLeft - 10 * s) - (x + 330 * s);
  const bool showMode = modeRoom > 40 * s;
  if (showMode)
    drawLabel(ui, ellipsize(ui, mode, modeRoom, size), {x + 330 * s, rect.y, modeRoom, rect.h}, ui.theme.textMuted, 0,
              size, 0);
  if (!message.empty())
    drawLabel(ui, ellipsize(ui, message, cellW, size), {right - cellW, rect.y, cellW, rect.h}, ui.theme.text, 1, size,
              0);
  if (showPosition)
    drawLabel(ui, position, {x + 10 * s, rect.y, 320 * s, rect.h}, ui.theme.textMuted, 0, size, 0);

  // The recorded rectangles follow the width of the text shown, not the wider cells it is drawn
  // in.
  record(ui, "status:busy", busy.busy, {busyLeft, rect.y, rect.x + rect.w - busyLeft, rect.h});
  record(ui, "status:mode", showMode, {x + 330 * s, rect.y, std::min(modeWidth, modeRoom), rect.h});
  record(ui, "status:message", !message.empty(), {msgLeft, rect.y, msgShown, rect.h});
  record(ui, "status:position", showPosition, {x + 10 * s, rect.y, std::min(320 * s, posWidth), rect.h});
  // The texts in the widget report too, under the context "status", whole (not as ellipsized).
  if (ui.widgetRectReport) {
    if (busy.busy) ui.widgetRectReport("status", busy.text, {busyLeft, rect.y, rect.x + rect.w - busyLeft, rect.h});
    if (showMode) ui.widgetRectReport("status", mode, {x + 330 * s, rect.y, std::min(modeWidth, modeRoom), rect.h});
    if (!message.empty()) ui.widgetRectReport("status", message, {msgLeft, rect.y, msgShown, rect.h});
    if (showPosition)
      ui.widgetRectReport("status", position, {x + 10 * s, rect.y, std::min(320 * s, posWidth), rect.h});
  }
}

}  // namespace mirsel
