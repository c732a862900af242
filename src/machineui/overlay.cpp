/*
 * Draws the cards and buttons that float over the Machine view and passes their presses on as
 * machine commands. drawMachineViewOverlay measures text sizes and state once into an
 * OverlayFrame, then draws the position panel first, because the stock card and pause banner are
 * placed from its rect. Cards that the jog card has to avoid push their rects onto `clear`, so
 * they must run before the jog card is drawn. The rect functions hold the placing, and the drawing
 * functions ask them for cells, which keeps hit regions and buttons on the same geometry.
 */
#include "machineui/overlay.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/floattext.h"
#include "document/docjson.h"
#include "document/document.h"
#include "machine/controllertables.h"
#include "machine/link.h"
#include "machinejobs/machinecommands.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/toolchange.h"
#include "machinejobs/touchprobe.h"
#include "machineui/jogpad.h"
#include "machineui/machinepanel.h"
#include "machineui/machineui_internal.h"
#include "post/probing.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/units.h"
#include "base/text.h"
#include "toolpaths/toolpath.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// An alpha below 1 lets the 3D view show through the cards, while the text is drawn opaque to stay
// readable on them.
const Color kOverlayCard{0.08f, 0.09f, 0.11f, 0.78f};
const Color kOverlayPill{0.08f, 0.09f, 0.11f, 0.70f};
const Color kOverlayWhite{1, 1, 1, 1};

// The canvas layer above the one the overlay found, given back however the frame ends.
struct OverlayLayerGuard {
  Canvas& canvas;
  int32_t found;
  // The initialiser reads the layer before the body raises it, so `found` is the caller's layer
  // and the destructor can restore it on an early return too.
  explicit OverlayLayerGuard(Canvas& c) : canvas(c), found(canvasLayer(c)) { setCanvasLayer(c, found + 1); }
  ~OverlayLayerGuard() { setCanvasLayer(canvas, found); }
  // A copy would set the layer back a second time when it is destroyed, possibly in the middle of
  // other drawing.
  OverlayLayerGuard(const OverlayLayerGuard&) = delete;
  OverlayLayerGuard& operator=(const OverlayLayerGuard&) = delete;
};

// Does nothing unless recording is on. A name used again keeps its latest rect.
void overlayRecord(UiContext& ui, const char* name, const Rect& r) {
  if (ui.recordRects) ui.namedRects[name] = r;
}

// Counts a lone Z probe as well as a running routine, so the stop button covers both. The
// tool-change steps look at the pending Z probe alone.
bool overlayProbing(AppContext& app) {
  const ProbeRun& p = machineJobsOf(app).probe;
  return p.zProbePending != 0 || p.routineActive;
}

// What one frame of the overlay draws from: the status and the queries, taken once. The status is
// read in place: only the frame's machine update replaces it, never a button of the overlay.
struct OverlayFrame {
  // Binds references and the view; the measures and flags below keep their defaults until
  // drawMachineViewOverlay fills them, which must happen before a drawing function gets the frame.
  OverlayFrame(AppContext& a, const Rect& v) : app(a), ui(*a.ui), view(v), st(a.machineStatus) {}
  AppContext& app;
  UiContext& ui;
  Rect view;
  double s = 1, fs = 0, ss = 0, hs = 0;
  const ControllerStatus& st;
  bool connected = false, active = false, jog = false, progress = false;
  ControllerState state = ControllerState::disconnected;
  Rect panel;
  std::vector<Rect> clear;  // what the cards at the bottom keep clear of
};

// Draws X, Y and Z one under another and hands back the y where the next line of the panel starts:
// 38 units of pill and margin plus three rows of hs + 12 units. overlayPanelRect reserves height
// from the same sums, so the two must change together.
void overlayAxisRows(OverlayFrame& f, double& lineTop) {
  UiContext& ui = f.ui;
  const double s = f.s;
  // The panel is 250 units wide when there is room, so this holds in views under 260 units. The
  // machine position is then left out and the work position moves to the panel's right edge.
  const bool narrow = f.panel.w < 240 * s;
  const double rowSize = f.hs + 6 * s;
  double top = f.panel.y + 38 * s;
  for (int axis = 0; axis < 3; ++axis, top += f.hs + 12 * s) {
    const double base = top + rowSize;
    const double x0 = f.panel.x + 8 * s;
    drawTextAt(ui, std::string(1, axisLetter(axis)), x0, base, machineRgb(0xFFD24D), rowSize, 1);
    // Needs the connection as well as the report's flag, so that a position still held in the
    // report is shown as a dash once the connection is gone.
    const bool known = f.connected && f.st.report.hasWPos;
    const std::string work = known ? positionText(f.app, f.st.report.wpos[size_t(axis)]) : "-";
    const double right = narrow ? f.panel.x + f.panel.w - 8 * s : x0 + 150 * s;
    drawTextAt(ui, work, right - textWidth(ui, work, rowSize, 1), base, kOverlayWhite, rowSize, 1);
    if (!narrow && f.connected && f.st.report.hasMPos)
      drawTextAt(ui, positionText(f.app, f.st.report.mpos[size_t(axis)]), x0 + 160 * s, base - s,
                 machineRgb(0xB8BEC7), f.ss, 0);
  }
  lineTop = top;
}

// Draws the bar with its text on top: lines acknowledged of the total, percentage and elapsed
// time.
void overlayProgress(OverlayFrame& f, double lineTop) {
  UiContext& ui = f.ui;
  const double s = f.s;
  // A job without lines counts as 0 instead of dividing by zero. With 250 of 1000 lines
  // acknowledged the fraction is 0.25 and the text says 25%.
  const double fraction = f.st.jobTotalLines < 1 ? 0.0 : double(f.st.linesAcked) / double(f.st.jobTotalLines);
  const Rect bar{f.panel.x + 8 * s, lineTop + 4 * s, f.panel.w - 16 * s, 14 * s};
  fillRoundRect(*ui.canvas, bar, 3 * s, {1, 1, 1, 0.15f});
  const Rect fill{bar.x, bar.y, std::clamp(fraction, 0.0, 1.0) * bar.w, bar.h};
  if (fill.w > 0) fillRoundRect(*ui.canvas, fill, 3 * s, machineRgb(0x2D7FE0));
  const std::string percent = formatFixedTrimmed(std::round(fraction * 100), 0) + "%";
  std::string text = std::to_string(f.st.linesAcked) + " / " + std::to_string(f.st.jobTotalLines) + "  " + percent +
                     "  ·  " + formatDuration(f.st.jobElapsed);
  // In a narrow panel the full text would run over the bar's ends, so the percentage alone is
  // kept.
  if (textWidth(ui, text, f.ss, 0) > bar.w - 8 * s) text = percent;
  drawLabel(ui, text, bar, kOverlayWhite, 0.5, f.ss, 0);
  noteWidget(ui, text, bar);
}

// Draws the state pill, the axis rows, then the feed, override and progress lines, each placed by
// moving lineTop down. The height was fixed beforehand by overlayPanelRect, so a new line here
// needs its share of height there.
void overlayPositionPanel(OverlayFrame& f) {
  UiContext& ui = f.ui;
  const double s = f.s;
  fillRoundRect(*ui.canvas, f.panel, 6 * s, kOverlayCard);
  addHitRegion(ui, f.panel);
  overlayRecord(ui, "machine view: position", f.panel);
  const Rect pill{f.panel.x + 8 * s, f.panel.y + 8 * s, f.panel.w - 16 * s, 24 * s};
  fillRoundRect(*ui.canvas, pill, cornerRadius(ui), stateColour(f.state));
  std::string name = controllerStateName(f.state);
  if (f.active) name += "  ·  " + jobStateLabel(f.st.jobState);
  const std::string shown = ellipsize(ui, name, pill.w - 8 * s, f.fs);
  drawLabel(ui, shown, pill, kOverlayWhite, 0.5, f.fs, 1);
  noteWidget(ui, shown, pill);
  double lineTop = 0;
  overlayAxisRows(f, lineTop);
  const bool narrow = f.panel.w < 240 * s;
  const Color textColour = machineRgb(0xE8ECF0);
  if (f.connected && f.st.report.hasFs) {
    const std::string feed =
        "F " + formatSpeed(f.app, f.st.report.feed) + "   S " + formatFixedTrimmed(f.st.report.spindle, 0);
    drawTextAt(ui, ellipsize(ui, feed, f.panel.w - 16 * s, f.ss), f.panel.x + 8 * s, lineTop + f.fs + 2 * s,
               textColour, f.ss, 0);
  }
  // Moves down even when there is no feed line, so the lines below stay put as that field comes
  // and goes; the panel's height includes this line in either case.
  lineTop += 20 * s;
  if (f.st.report.hasOv) {
    const std::string a = std::to_string(f.st.report.ovFeed), b = std::to_string(f.st.report.ovRapid),
                      c = std::to_string(f.st.report.ovSpindle);
    const std::string ov = narrow ? "F " + a + "%  R " + b + "%  S " + c + "%"
                                  : "Feed " + a + "%   Rapid " + b + "%   Spindle " + c + "%";
    drawTextAt(ui, ellipsize(ui, ov, f.panel.w - 16 * s, f.ss), f.panel.x + 8 * s, lineTop + f.fs + 2 * s, textColour,
               f.ss, 0);
    // Inside the condition on purpose: overlayPanelRect adds these 20 units only when the report
    // has overrides.
    lineTop += 20 * s;
  }
  if (f.progress) overlayProgress(f, lineTop);
}

// Builds the advice from the probe corner in use and the job's origin. Without a document the
// origin is worded as bottom left.
std::string overlayStockText(AppContext& app) {
  const ProbeSetup setup = currentProbeSetup(app);
  const std::string origin = app.document ? originText(app.document->job.origin) : "bottom left";
  return "Hook the touch plate over the stock's " + lowerText(probeCornerName(setup.probeCorner)) +
         " corner, put the tool above the plate's outer corner and probe XYZ; or jog the tool to the job's origin "
         "on the stock (its " +
         lowerText(origin) + ") and press the button, then set Z with a probe or Zero Z at the stock's top.";
}

void overlayStockCard(OverlayFrame& f) {
  UiContext& ui = f.ui;
  const double s = f.s;
  // The same width formula stands in overlayStockCardRect. If one changed alone, the text would be
  // wrapped for a width other than the card's.
  const double cardWidth = std::min(f.view.w - 20 * s, 560 * s);
  // Wrapping comes before placing, since the number of lines decides the card's height and whether
  // the text is shown at all.
  const std::vector<std::string> lines = wrapText(ui, overlayStockText(f.app), cardWidth - 24 * s, f.ss);
  const OverlayStockCard card = overlayStockCardRect(f.view, f.panel, s, int32_t(lines.size()));
  // A height of 0 means that not even the heading and the button fit under the panel, so the whole
  // card is skipped.
  if (card.rect.h <= 0) return;
  const Rect& r = card.rect;
  fillRoundRect(*ui.canvas, r, 6 * s, kOverlayCard);
  addHitRegion(ui, r);
  overlayRecord(ui, "machine view: stock", r);
  f.clear.push_back(r);
  drawTextAt(ui, ellipsize(ui, "Where is the stock?", r.w - 24 * s, f.fs), r.x + 12 * s, r.y + 8 * s + f.fs,
             kOverlayWhite, f.fs, 1);
  if (card.withText)
    for (size_t i = 0; i < lines.size(); ++i)
      drawTextAt(ui, lines[i], r.x + 12 * s, r.y + 30 * s + f.fs + double(i) * 16 * s, machineRgb(0xE8ECF0), f.ss, 0);
  // Measured from the card's bottom, so the button keeps its 8 unit margin with or without the
  // text.
  const Rect b{r.x + 12 * s, r.y + r.h - 34 * s, std::min(220 * s, r.w - 24 * s), 26 * s};
  if (buttonEx(ui, widgetId(ui, "ovplace"), "Job origin at the tool (XY)", b, ButtonKind::primary, Icon::origin, !f.jog, false))
    setOriginAtTool(f.app);
}

// The banner is sized from the message's full width and the text is then shortened to the rect, so
// an ellipsis appears only where the room ran out.
void overlayPauseBanner(OverlayFrame& f) {
  UiContext& ui = f.ui;
  const Rect r = overlayPauseBannerRect(f.view, f.panel, f.s, textWidth(ui, f.st.pauseMessage, f.fs, 0));
  fillRoundRect(*ui.canvas, r, cornerRadius(ui), machineRgb(0xE08A1E, 0.92f));
  addHitRegion(ui, r);
  f.clear.push_back(r);
  const std::string text = ellipsize(ui, f.st.pauseMessage, r.w - 16 * f.s, f.fs);
  drawLabel(ui, text, r, kOverlayWhite, 0.5, f.fs, 0);
  noteWidget(ui, text, r);
}

void overlayNotConnected(OverlayFrame& f) {
  UiContext& ui = f.ui;
  const double s = f.s;
  // The text may take the view's width less 44 units; the pill adds 24 of padding, which leaves at
  // least 10 units free on either side.
  const std::string text = ellipsize(ui, "Not connected: connect on the Machine panel", f.view.w - 44 * s, f.fs);
  const double w = textWidth(ui, text, f.fs, 0) + 24 * s;
  const Rect r{f.view.x + (f.view.w - w) / 2, f.view.y + f.view.h - 44 * s, w, 28 * s};
  fillRoundRect(*ui.canvas, r, cornerRadius(ui), kOverlayPill);
  drawLabel(ui, text, r, kOverlayWhite, 0.5, f.fs, 0);
  noteWidget(ui, text, r);
}

// Grows the rect on all four sides: 100 by 30 grown by 4 becomes 108 by 38.
Rect overlayGrown(const Rect& r, double by) { return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by}; }

// The id is fixed while the label changes with the reported percentage, so a button keeps its
// identity when "F 100%" turns into "F 110%".
struct OverlayOverride {
  const char* id;
  std::string label;
  uint8_t byte;
};

void overlayOverrides(OverlayFrame& f, const OverlayGrid& g) {
  UiContext& ui = f.ui;
  // Cells 0 and 5 are opposite corners both in one row of six and in two rows of three, so their
  // rects span the whole grid.
  const Rect first = overrideCellRect(0, g), last = overrideCellRect(5, g);
  addHitRegion(ui, overlayGrown({first.x, first.y, last.x + last.w - first.x, last.y + last.h - first.y}, 4 * f.s));
  const bool ov = f.st.report.hasOv;
  // Feed comes first and spindle after it, so that in three columns each has a row of its own.
  const OverlayOverride cells[6] = {
      {"ovfm", "F -10", rtFeedMinus10},
      {"ovf100", ov ? "F " + std::to_string(f.st.report.ovFeed) + "%" : "Feed", rtFeed100},
      {"ovfp", "F +10", rtFeedPlus10},
      {"ovsm", "S -10", rtSpindleMinus10},
      {"ovs100", ov ? "S " + std::to_string(f.st.report.ovSpindle) + "%" : "Spindle", rtSpindle100},
      {"ovsp", "S +10", rtSpindlePlus10},
  };
  for (int32_t i = 0; i < 6; ++i)
    if (buttonEx(ui, widgetId(ui, cells[i].id), cells[i].label, overrideCellRect(i, g), ButtonKind::normal, Icon::none, false, false))
      sendRealtime(f.app, cells[i].byte);
}

void overlayToolChange(OverlayFrame& f, const OverlayGrid& g) {
  UiContext& ui = f.ui;
  // Cells 0 and 3 give the left and right edges in four columns and in two. The height runs from
  // tcTop to the main row's bottom, as the last row of steps takes the main row's place.
  const Rect first = toolChangeCellRect(0, g), last = toolChangeCellRect(3, g);
  addHitRegion(ui, overlayGrown({first.x, g.tcTop, last.x + last.w - first.x, g.mainRow.y + g.mainRow.h - g.tcTop},
                                4 * f.s));
  // The step decides which button is highlighted: 0 for Tool changed, 1 for Probe Z, above 1 for
  // Complete.
  const int32_t k = machineJobsOf(f.app).toolChangeStep;
  const bool waiting = machineJobsOf(f.app).probe.zProbePending != 0;
  if (buttonEx(ui, widgetId(ui, "ovtc1"), "Tool changed", toolChangeCellRect(0, g), k == 0 ? ButtonKind::primary : ButtonKind::normal,
               Icon::tool, !f.jog, false))
    toolChangeLoaded(f.app);
  // Needs step 1 or later and a machine that can jog, and is disabled while a Z probe is pending,
  // so a second probe can't be started on top of it.
  if (buttonEx(ui, widgetId(ui, "ovtc2"), "Probe Z", toolChangeCellRect(1, g), k == 1 ? ButtonKind::primary : ButtonKind::normal,
               Icon::probe, k < 1 || !f.jog || waiting, false))
    probeNewToolZ(f.app);
  // Enabled from step 1 and not from 2, so the change can be completed without probing.
  if (buttonEx(ui, widgetId(ui, "ovtc3"), "Complete", toolChangeCellRect(2, g), k > 1 ? ButtonKind::primary : ButtonKind::normal, Icon::play,
               k < 1, false))
    completeToolChange(f.app);
  if (buttonEx(ui, widgetId(ui, "ovtcstop"), "Stop", toolChangeCellRect(3, g), ButtonKind::danger, Icon::stop, false, false))
    stopJob(f.app);
}

void overlayMainRow(OverlayFrame& f, const OverlayGrid& g) {
  UiContext& ui = f.ui;
  const double s = f.s;
  addHitRegion(ui, overlayGrown(g.mainRow, 4 * s));
  Rect cell{g.mainRow.x, g.mainRow.y, g.mainButtonWidth, g.mainRow.h};
  // Resume and Hold share the first cell under separate identities. Hold is enabled only in the
  // running state; in other states that aren't paused it is shown disabled.
  if (f.st.jobState == JobState::paused) {
    if (buttonEx(ui, widgetId(ui, "ovresume"), "Resume", cell, ButtonKind::primary, Icon::play, false, false)) resumeJob(f.app);
  } else if (buttonEx(ui, widgetId(ui, "ovhold"), "Hold", cell, ButtonKind::normal, Icon::pause, f.st.jobState != JobState::running, false)) {
    pauseJob(f.app);
  }
  cell.x += g.mainButtonWidth + 8 * s;
  if (buttonEx(ui, widgetId(ui, "ovstop"), "Stop", cell, ButtonKind::danger, Icon::stop, false, false)) stopJob(f.app);
  cell.x += g.mainButtonWidth + 8 * s;
  if (buttonEx(ui, widgetId(ui, "ovfeed"), "Rapid 100%", cell, ButtonKind::normal, Icon::none, false, false))
    sendRealtime(f.app, rtRapid100);
}

void overlayJobArea(OverlayFrame& f) {
  // Asked once, so that the grid and the choice of row below can't disagree within a frame.
  const bool toolChange = atToolChange(f.app);
  const OverlayGrid g = overlayJobGrid(f.view, f.s, toolChange);
  overlayOverrides(f, g);
  if (toolChange) overlayToolChange(f, g);
  else overlayMainRow(f, g);
  // During a tool change the tool can be jogged clear and back above the override grid.
  if (toolChange && f.jog) drawJogCard(f.app, f.view, g.ovTop - 12 * f.s, f.clear);
}

void overlayProbeStop(OverlayFrame& f) {
  UiContext& ui = f.ui;
  const Rect r = overlayProbeStopRect(f.view, f.s, f.active);
  addHitRegion(ui, overlayGrown(r, 4 * f.s));
  if (buttonEx(ui, widgetId(ui, "ovprobestop"), "Stop probe", r, ButtonKind::danger, Icon::stop, false, false)) stopProbe(f.app);
}

}  // namespace

// Builds the bottom area upwards: the main row, the tool-change steps, then the overrides, each
// placed from the one below. At scale 1 an 800 by 600 view puts the main row at y 556 and the
// overrides at 518. A 400 wide view at a tool change has two columns of steps from 518 and three
// of overrides from 445.
OverlayGrid overlayJobGrid(const Rect& view, double s, bool atToolChange) {
  OverlayGrid g;
  g.scale = s;
  g.rowHeight = 30 * s;
  const double room = view.w - 20 * s;
  // Three buttons and two gaps of 8 share the room; wide views stop at 96 units a button, narrow
  // ones round down so the row never exceeds the room.
  g.mainButtonWidth = std::min(std::floor((room - 16 * s) / 3), 96 * s);
  const double mainWidth = 3 * g.mainButtonWidth + 16 * s;
  g.mainRow = {view.x + (view.w - mainWidth) / 2, view.y + view.h - (30 * s + 14 * s), mainWidth, g.rowHeight};

  const bool fourFit = 4 * 118 * s + 24 * s <= room;
  g.tcColumns = fourFit ? 4 : 2;
  g.tcCellWidth = fourFit ? 118 * s : std::min(std::floor((room - 8 * s) / 2), 118 * s);
  // Two columns need two rows. The second sits on the main row's place and the first goes 38 units
  // higher. Outside a tool change nothing is drawn there, so the overrides may come down.
  g.tcTop = g.mainRow.y - (!fourFit && atToolChange ? 30 * s + 8 * s : 0);
  const double tcWidth = g.tcColumns * g.tcCellWidth + (g.tcColumns - 1) * 8 * s;
  g.tcLeft = view.x + (view.w - tcWidth) / 2;

  const bool sixFit = 6 * 70 * s + 25 * s <= room;
  g.ovColumns = sixFit ? 6 : 3;
  g.ovCellWidth = sixFit ? 70 * s : std::min(std::floor((room - 10 * s) / 3), 70 * s);
  const double ovWidth = g.ovColumns * g.ovCellWidth + (g.ovColumns - 1) * 5 * s;
  g.ovLeft = view.x + (view.w - ovWidth) / 2;
  // Leaves 8 units above the steps, then one row's height, and 35 units more when three columns
  // make a second row.
  g.ovTop = g.tcTop - 8 * s - g.rowHeight - (sixFit ? 0 : 30 * s + 5 * s);
  return g;
}

// Cells count from left to right, then down: with three columns, cell 4 is in column 1 of row 1.
Rect overrideCellRect(int32_t cell, const OverlayGrid& g) {
  const int32_t column = cell % g.ovColumns, row = cell / g.ovColumns;
  return {g.ovLeft + column * (g.ovCellWidth + 5 * g.scale), g.ovTop + row * (g.rowHeight + 5 * g.scale),
          g.ovCellWidth, g.rowHeight};
}

// Uses gaps of 8 where the overrides use 5. With two columns, cell 2 starts the second row, level
// with the main row.
Rect toolChangeCellRect(int32_t cell, const OverlayGrid& g) {
  const int32_t column = cell % g.tcColumns, row = cell / g.tcColumns;
  return {g.tcLeft + column * (g.tcCellWidth + 8 * g.scale), g.tcTop + row * (g.rowHeight + 8 * g.scale),
          g.tcCellWidth, g.rowHeight};
}

// The width stays at 120 units or more even when the view is narrower. At scale 1 with a heading
// size of 16 the height is 3 * 28 + 80 = 164, or 214 with overrides and progress.
Rect overlayPanelRect(const Rect& view, double s, double hs, bool hasOverrides, bool progress) {
  const double w = std::max(120 * s, std::min(250 * s, view.w - 20 * s));
  double h = 3 * (hs + 12 * s) + 80 * s;
  if (hasOverrides) h += 20 * s;
  if (progress) h += 30 * s;
  return {view.x + 10 * s, view.y + 10 * s, w, h};
}

OverlayStockCard overlayStockCardRect(const Rect& view, const Rect& panel, double s, int32_t lines) {
  OverlayStockCard card;
  const double top = panel.y + panel.h + 10 * s;
  // Tries the full card first, then the 70 unit one without text, then gives up. Four lines need
  // 142 units at scale 1: with room for 100 the text goes, with room for 60 an empty card is
  // returned.
  const double room = view.y + view.h - 10 * s - top;
  double h = lines * 16 * s + 78 * s;
  card.withText = h <= room;
  if (!card.withText) h = 70 * s;
  if (h > room) return {};
  card.rect = {panel.x, top, std::min(view.w - 20 * s, 560 * s), h};
  return card;
}

Rect overlayPauseBannerRect(const Rect& view, const Rect& panel, double s, double messageWidth) {
  // The banner goes beside the panel, centred in the free width, if at least 120 units are left.
  // In an 800 wide view with a 250 wide panel the room is 510. Otherwise it goes under the panel
  // across the view.
  const double room = view.w - panel.w - 40 * s;
  if (room >= 120 * s) {
    const double w = std::min(messageWidth + 24 * s, room);
    return {panel.x + panel.w + 10 * s + (room - w) / 2, view.y + 10 * s, w, 28 * s};
  }
  return {panel.x, panel.y + panel.h + 10 * s, view.w - 20 * s, 28 * s};
}

Rect overlayProbeStopRect(const Rect& view, double s, bool jobActive) {
  // A job has buttons along the bottom, so the stop button's top goes to 120 units above the
  // view's edge instead of 44.
  const double above = jobActive ? 3 * 30 * s + 30 * s : 30 * s + 14 * s;
  return {view.x + (view.w - 120 * s) / 2, view.y + view.h - above, 120 * s, 30 * s};
}

void drawMachineViewOverlay(AppContext& app, const Rect& view) {
  UiContext& ui = *app.ui;
  ui.contextLabel = "machine-view";
  OverlayLayerGuard layer(*ui.canvas);
  OverlayFrame f(app, view);
  f.s = ui.scale;
  f.fs = fontSize(ui);
  f.ss = smallFontSize(ui);
  f.hs = headingSize(ui);
  f.connected = f.st.connState == ConnectionState::connected;
  f.active = jobActive(app);
  f.jog = canJog(app);
  f.state = machineState(app);
  // Stays on after the job is done, so the finished count remains visible; the panel's height
  // depends on it too.
  f.progress = f.active || f.st.jobState == JobState::done;
  f.panel = overlayPanelRect(view, f.s, f.hs, f.st.report.hasOv, f.progress);
  overlayPositionPanel(f);
  // The panel is the first rect to keep clear of. The cards below add theirs before drawJogCard
  // reads the list.
  f.clear.push_back(f.panel);
  if (f.connected && !machineJobsOf(app).stockPlaced && !f.active) overlayStockCard(f);
  if (f.st.jobState == JobState::paused && !f.st.pauseMessage.empty()) overlayPauseBanner(f);
  if (overlayProbing(app)) overlayProbeStop(f);
  // An active job wins over a lost connection, so its Stop button stays on screen. The jog card
  // comes last, for a connected machine without a job that can jog.
  if (f.active) overlayJobArea(f);
  else if (!f.connected) overlayNotConnected(f);
  else if (f.jog) drawJogCard(app, view, view.y + view.h - 14 * f.s, f.clear);
}

}  // namespace mirsel
