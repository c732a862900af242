/*
 * Draws the Preview Toolpaths form each frame and turns its clicks into simulation state.
 * previewToolpathsForm collects the toolpaths once and gives the same list to the start buttons,
 * the transport and the time estimate. Transport clicks and the position slider set flags in
 * app.edit and a target move in PanelsState; while a jump is pending, that target counts as the
 * current position. simCurrent says whether the loaded simulation still fits the toolpaths:
 * ticking a row clears it, and Play or a step then loads afresh. previewTransport decides both
 * which transport buttons are enabled and which way Previous and Next go.
 */
#include "panels/previewform.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "actions/actionsstate.h"
#include "actions/opforms.h"
#include "actions/recalc.h"
#include "actions/simstart.h"
#include "actions/storecalc.h"
#include "actions/toolpathlists.h"
#include "document/docjson.h"
#include "document/document.h"
#include "document/sheets.h"
#include "panels/calcbar.h"
#include "panels/formframe.h"
#include "panels/machiningtime.h"
#include "panels/panelhooks.h"
#include "panels/panelsstate.h"
#include "panels/previewcontrols.h"
#include "panels/toolpathrows.h"
#include "panels/uiscopes.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/settings.h"
#include "state/viewhelpers.h"
#include "tools/material.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/widgets.h"
#include "views/simdriver.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// A borrowed pointer, null while there is no simulation. Fetch it again after a call that may
// start or drop one, instead of keeping the old pointer.
StockSim* pvSim(AppContext& app) {
  return simStartOf(app).stockSim.get();
}

// 0 means either no simulation or one without moves, so a count above 0 also proves that pvSim is
// not null.
int32_t pvMoveCount(AppContext& app) {
  StockSim* sim = pvSim(app);
  return sim ? simMoveCount(*sim) : 0;
}

// The move the simulation stands at: a pending jump's, else the moves done.
int32_t pvCurrentMove(AppContext& app) {
  StockSim* sim = pvSim(app);
  if (!sim) return 0;
  // Counting from the pending target lets quick clicks add up: a second Next goes on from the
  // first one's target, not from where the cutting still stands.
  return app.edit.simMovingTo ? panelsOf(app).previewSeekMove : sim->done;
}

// The loaded toolpath a move belongs to; moves between toolpaths count for the one before them.
int32_t pvLoadedIndexAt(const StockSim& sim, int32_t move) {
  // A negative index means the move lies in no toolpath's run. With runs starting at 0, 100 and
  // 250, a move at 240 between two runs falls to index 1. Without runs the result is 0, so callers
  // check it against the number of toolpaths.
  const int32_t at = simToolIndexAt(sim, move);
  if (at >= 0) return at;
  int32_t last = 0;
  for (int32_t i = 0; i < int32_t(sim.toolRuns.size()); ++i)
    if (simToolFirstMove(sim, i) <= move) last = i;
  return last;
}

Color pvColour(const std::array<float, 3>& c) {
  return {c[0], c[1], c[2], 1};
}

void pvRefreshToolPosition(AppContext& app) {
  simStartOf(app).simToolPosition = simulationToolPosition(app);
  app.redrawRequested = true;
}

int32_t pvTickedCount(const std::vector<Toolpath>& listed) {
  return int32_t(std::count_if(listed.begin(), listed.end(), [](const Toolpath& tp) { return tp && tp->visible; }));
}

// One row per toolpath, its tick and its line.
void pvToolpathRow(AppContext& app, const Toolpath& tp) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  ActionsState& a = actionsOf(app);
  // The tick below has an empty label, so the toolpath's id is what tells the rows' ticks apart.
  // The matching popId has to run at the end of each row.
  pushIdIndex(ui, tp->id);
  {
    RowScope row(ui, itemHeight(ui), {22 * s, -1});
    // The tick writes straight into the toolpath's visible flag. The loaded moves may then no
    // longer match the ticked set, so the simulation counts as out of date.
    if (checkbox(ui, "", tp->visible)) a.simCurrent = false;
    std::string text = tp->name + "  (" + (tp->tool ? tp->tool->name : std::string()) + ")";
    if (tp->shankCheck.hit > 0) text += tp->shankCheck.rubs != 0 ? "  - shank rubs" : "  - shank hits";
    Icon icon = operationIcon(*tp);
    Color colour = pvColour(tp->color);
    // Being calculated outranks a shank hit, because the check result on show belongs to the
    // earlier calculation.
    if (toolpathInCalculation(app, tp->id)) {
      icon = Icon::clock;
      colour = ui.theme.accent;
    } else if (tp->shankCheck.hit > 0) {
      icon = Icon::warning;
      colour = ui.theme.danger;
    }
    const ListItemResult item =
        listItem(ui, "pv" + std::to_string(tp->id), text, tp->id == a.currentToolpathId, icon, 0, colour, 0);
    // Kept at once, as ui.lastRect changes with the next widget.
    const Rect r = ui.lastRect;
    // Selected on the press already, not only on the release.
    const bool pressed = ui.buttonPressed[MouseButton::left] && inRect(r, ui.pointerX, ui.pointerY);
    noteWidget(ui, text, r);
    if (pressed || item.clicked) a.currentToolpathId = tp->id;
    if (item.doubleClicked) {
      // Set before the start, since choice 1 previews the toolpath that is current at that moment.
      a.currentToolpathId = tp->id;
      startPreview(app, 1);
    }
  }
  popId(ui);
  // Rows stand 2 px apart instead of the usual spacing.
  addSpace(ui, 2 * s - spacing(ui));
}

void pvToolpathGroups(AppContext& app, const std::vector<Toolpath>& listed) {
  UiContext& ui = *app.ui;
  if (listed.empty()) label(ui, "No toolpaths to preview yet.", 0, 0, TextTone::muted);
  const bool twoSided = isTwoSided(app);
  const std::vector<SideToolpaths> groups = toolpathsBySide(app);
  for (size_t g = 0; g < groups.size(); ++g) {
    if (twoSided)
      label(ui,
            std::string(groups[g].side == 0 ? "Top" : "Bottom") + " side" +
                (g == 0 ? " (cut first, then the stock is turned over)" : " (the side being edited)"),
            0, 0, TextTone::normal, true);
    if (groups[g].toolpaths.empty()) label(ui, "No toolpaths on this side.", 0, 0, TextTone::muted);
    // The groups may hold null entries, which are passed over here just as previewListed leaves
    // them out.
    for (const Toolpath& tp : groups[g].toolpaths)
      if (tp) pvToolpathRow(app, tp);
  }
  if (!listed.empty()) {
    addSpace(ui, 4 * ui.scale);
    label(ui, "Tick toolpaths to include them; click one to select it.", 0, 0, TextTone::muted);
  }
}

// Id 0 stands for no selection. Entries are read without a null test, which relies on the list
// coming from previewListed. The result is null when the current toolpath is not in the list.
Toolpath pvSelected(AppContext& app, const std::vector<Toolpath>& listed) {
  const int32_t id = actionsOf(app).currentToolpathId;
  for (const Toolpath& tp : listed)
    if (tp->id == id && id != 0) return tp;
  return nullptr;
}

// The buttons that start the three previews, and Reset.
void pvStartButtons(AppContext& app, const std::vector<Toolpath>& listed, const Toolpath& selected) {
  UiContext& ui = *app.ui;
  {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    if (button(ui, "Preview Selected", ButtonKind::primary, Icon::simulate, 0, !selected)) startPreview(app, 1);
    if (button(ui, "Preview Visible", ButtonKind::normal, Icon::simulate, 0, listed.empty())) startPreview(app, 0);
  }
  {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    if (button(ui, "Preview All", ButtonKind::normal, Icon::simulate, 0, listed.empty())) startPreview(app, 2);
    if (button(ui, "Reset", ButtonKind::normal, Icon::reset)) {
      // Reset keeps the simulation object and only empties its job and restores the stock, unlike
      // a new resolution, which drops it. The playback reset below also clears simCurrent, so the
      // next Play loads the toolpaths again.
      if (StockSim* sim = pvSim(app)) {
        clearSimJob(*sim);
        resetStock(*sim);
      }
      resetPreviewPlayback(app);
      simStartOf(app).simToolPosition = {};
    }
  }
  paragraph(ui, "Double-click a loose piece of the stock to remove the offcut.", TextTone::muted);
  separator(ui);
}

// One transport button filling its cell, with the id "vcr" and its tooltip.
bool pvTransportButton(UiContext& ui, Icon icon, const std::string& tip, bool enabled) {
  const Rect r = nextRect(ui, rowHeight(ui), 0);
  const bool clicked = iconButtonAt(ui, widgetId(ui, "vcr" + tip), icon, r, tip, false, !enabled);
  noteWidget(ui, tip, r);
  return clicked;
}

void pvTransportRow(AppContext& app, const std::vector<Toolpath>& listed) {
  UiContext& ui = *app.ui;
  // Taken once, so that all four buttons are drawn from the same state even when a click on one of
  // them changes it. The click handlers work out their own.
  const PreviewTransport t = previewTransport(app, listed);
  RowScope row(ui, rowHeight(ui), {-1, -1, -1, -1});
  if (pvTransportButton(ui, Icon::skipBack, "Previous toolpath", t.previous)) previewPreviousClicked(app, listed);
  if (pvTransportButton(ui, Icon::play, "Play", t.play)) previewPlayClicked(app, listed);
  // Stops both ways of advancing, but leaves a pending jump to its target in place.
  if (pvTransportButton(ui, Icon::pause, "Pause", t.pause)) app.edit.simPlaying = app.edit.simRunningToEnd = false;
  if (pvTransportButton(ui, Icon::skipForward, "Next toolpath", t.next)) previewNextClicked(app, listed);
}

// The position in the simulation, what is loaded and what is being cut.
void pvPositionBlock(AppContext& app) {
  StockSim* sim = pvSim(app);
  const int32_t n = pvMoveCount(app);
  if (!sim || n == 0) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  ViewsState& v = viewsOf(app);
  const SimStartState& st = simStartOf(app);
  const double fraction = previewPositionFraction(app);

  const Rect strip = nextRect(ui, 14 * s, 0);
  const std::string percent = std::to_string(int(std::lround(fraction * 100))) + "%";
  const double small = smallFontSize(ui);
  const double w = textWidth(ui, percent, small, 0);
  // Centres the percentage over its position, with 6 px of inset at each end, and keeps it inside
  // the strip. At scale 1 on a strip 212 wide, 50% centres on 106; at 0% a text 20 wide would
  // start at -4 and is held at 0.
  const double x = std::clamp(strip.x + 6 * s + fraction * (strip.w - 12 * s) - w / 2, strip.x, strip.x + strip.w - w);
  drawLabel(ui, percent, {x, strip.y, w, strip.h}, ui.theme.textMuted, 0, small, 0);
  double shown = fraction * 1000;
  if (slider(ui, "simpos", shown, 0, 1000, 0, false, 0, false)) {
    // Playback has to stop first, or it would go on advancing while the user drags to another
    // position.
    app.edit.simPlaying = app.edit.simRunningToEnd = false;
    const double share = std::clamp(shown / 1000, 0.0, 1.0);
    // The slider runs over the distance travelled, so long moves take up more of it than short
    // ones. When the total distance is 0, the share is taken of the move count instead: half of 8
    // moves is move 4.
    const double total = simTotalDistance(*sim);
    if (total > 0) {
      const auto [move, part] = simMoveAtDistance(*sim, share * total);
      panelsOf(app).previewSeekMove = move;
      panelsOf(app).previewSeekFraction = part;
    } else {
      panelsOf(app).previewSeekMove = std::clamp(int32_t(std::lround(share * n)), 0, n);
      panelsOf(app).previewSeekFraction = 0;
    }
    app.edit.simMovingTo = true;
    app.redrawRequested = true;
  }
  // done counts finished moves, so it is also the index of the one under way. With 12 done and
  // move 12 partly cut, the line reads segment 13; the minimum below keeps it from passing the
  // total.
  const bool partial = v.partialMove >= 0 && v.partialMove == sim->done;
  const int32_t segment = std::min(n, sim->done + (partial ? 1 : 0));
  // The order follows the choices of startPreview: 0 visible, 1 selected, 2 all. A larger value is
  // held to the last name.
  static const char* const loadedNames[] = {"ticked toolpaths", "selected toolpath", "all toolpaths"};
  std::string line = "Segment " + std::to_string(segment) + " of " + std::to_string(n) + ", " +
                     loadedNames[std::min<size_t>(st.simChoice, 2)];
  if (sim->mark >= 0) line += ", both sides";
  label(ui, line, 0, 0, TextTone::muted);
  if (sim->mark >= 0)
    label(ui,
          sim->turned ? "Turned over: this side is up"
                      : "The other side is up; turned over after segment " + std::to_string(sim->mark),
          0, 0, TextTone::muted);
  if (!actionsOf(app).simCurrent) label(ui, "Preview is out of date: toolpaths changed.", 0, 0, TextTone::muted);

  // The row is taken before the early returns below, so the form keeps its height whether or not a
  // toolpath is being cut.
  const Rect running = nextRect(ui, itemHeight(ui), 0);
  noteWidget(ui, "Toolpath being cut", running);
  const int32_t m = pvCurrentMove(app);
  // There is nothing to name past the last move, or before the first one unless a jump is pending.
  if (m >= n || (sim->done == 0 && !partial && !app.edit.simMovingTo)) return;
  const int32_t index = pvLoadedIndexAt(*sim, m);
  if (index < 0 || size_t(index) >= st.simToolpaths.size() || !st.simToolpaths[size_t(index)]) return;
  const ToolpathData& tp = *st.simToolpaths[size_t(index)];
  const double body = fontSize(ui);
  const double head = textWidth(ui, "Running:", body, 1) + 6 * s;
  drawLabel(ui, "Running:", {running.x, running.y, head, running.h}, ui.theme.text, 0, body, 1);
  drawIcon(*ui.canvas, operationIcon(tp), {running.x + head, running.y + (running.h - 16 * s) / 2, 16 * s, 16 * s},
           pvColour(tp.color), 1);
  const std::string text = tp.name + " (" + (tp.tool ? tp.tool->name : std::string()) + ")";
  // The 22 px are the 16 px icon and a gap of 6. In a narrow panel the width stops at 0 instead of
  // going negative.
  const Rect textRect{running.x + head + 22 * s, running.y, std::max(0.0, running.w - head - 22 * s), running.h};
  const std::string fitted = ellipsize(ui, text, textRect.w, body);
  drawLabel(ui, fitted, textRect, ui.theme.text, 0, body, 0);
  if (fitted != text) hoverTip(ui, text, textRect);
}

// The look of the cuts and of the stock, and the resolution.
void pvStockOptions(AppContext& app) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  Settings& st = app.settings;
  // A copy goes to the checkbox because the change has to pass through setSimColorCuts, which also
  // tells the running simulation. The three options below write their settings directly.
  bool colourCuts = st.simColorCuts;
  if (checkbox(ui, "Colour cuts by toolpath in the preview (off: bare material)", colourCuts))
    setSimColorCuts(app, colourCuts);
  checkbox(ui, "Solid stock (off: see-through, so toolpaths and cuts inside it show)", st.simSolidSides);
  checkbox(ui, "Show toolpaths in 3D view", st.showToolpaths3D);
  checkbox(ui, "Show the tool at the cut (as in the Machine view)", st.showToolInPreview);

  int32_t look = int32_t(materialKind(app));
  if (comboRow(ui, "Stock looks like", look, materialSkinNames(), 100 * s)) {
    DocumentData& doc = *app.document;
    const std::string name = materialSkinName(MaterialSkin(look));
    SheetStock stock = sheetStockAt(doc, doc.activeSheet);
    // A sheet with its own material or skin gets the new look itself; otherwise the look is set on
    // the job. Writing to the job in the first case would leave the sheet's own entry as it was.
    if (stock.material.empty() && stock.skin.empty()) {
      doc.job.skin = name;
    } else {
      stock.skin = name;
      setSheetStock(doc, doc.activeSheet, stock);
    }
    doc.modified = true;
  }
  // The combo's result is an index into this table, so its order must match simResolutionLabels:
  // index 1 means 1536 cells. The range test guards the lookup.
  static const int32_t resolutions[] = {768, 1536, 2048, 4096};
  int32_t step = nearestSimResolution(st.simResolution);
  if (comboRow(ui, "Resolution", step, simResolutionLabels(), 100 * s) && step >= 0 && step < 4)
    setSimResolution(app, resolutions[step]);
}

// Adds up the ticked toolpaths only, whichever ones the simulation has loaded.
void pvEstimatedTime(AppContext& app, const std::vector<Toolpath>& listed) {
  UiContext& ui = *app.ui;
  double total = 0;
  for (const Toolpath& tp : listed)
    if (tp->visible) total += toolpathTime(app, *tp);
  const std::string text = "Estimated machining time: " + formatDuration(total);
  const std::string hit = label(ui, text, 0, 0, TextTone::normal, false, {{text, "#Show the machining time of each toolpath"}});
  noteWidget(ui, "Estimated machining time", ui.lastRect);
  if (!hit.empty()) openMachiningTimeWindow(app);
}

}  // namespace

void calcBarOrOutOfDate(AppContext& app, const std::string& ending, bool primary) {
  // A running calculation takes precedence over the out-of-date message. With neither, nothing is
  // drawn and the form closes up.
  if (actionsOf(app).calculating) {
    calcBar(app);
  } else if (const int32_t n = countOutdatedToolpaths(app); n > 0) {
    formParagraph(app, std::to_string(n) + " toolpath(s) out of date: " + ending);
    if (button(*app.ui, "Recalculate out of date", primary ? ButtonKind::primary : ButtonKind::normal))
      recalculateToolpaths(app, false, true, {});
  }
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const std::vector<std::array<float, 3>>& toolpathSwatches() {
  // The automatic palette first, then eight more.
  static const std::vector<std::array<float, 3>> swatches = [] {
    std::vector<std::array<float, 3>> all(toolpathPalette.begin(), toolpathPalette.end());
    for (const std::array<float, 3>& c : std::initializer_list<std::array<float, 3>>{
             {0.1f, 0.1f, 0.1f}, {0.55f, 0.55f, 0.55f}, {0.55f, 0.35f, 0.2f}, {0.95f, 0.55f, 0.7f},
             {0.6f, 0.85f, 0.2f}, {0.1f, 0.25f, 0.6f}, {0.55f, 0.1f, 0.2f}, {0.95f, 0.85f, 0.55f}})
      all.push_back(c);
    return all;
  }();
  return swatches;
}

// Flattens the sides in their group order and drops null entries. Other functions rely on both:
// they read entries without a test, and Previous and Next step through this order.
std::vector<Toolpath> previewListed(AppContext& app) {
  std::vector<Toolpath> out;
  for (const SideToolpaths& g : toolpathsBySide(app))
    for (const Toolpath& tp : g.toolpaths)
      if (tp) out.push_back(tp);
  return out;
}

void toolpathColourRow(AppContext& app, ToolpathData& toolpath) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  bool changed = false;
  {
    RowScope row(ui, rowHeight(ui), {60 * s, 52 * s, -1});
    label(ui, "Colour");
    std::vector<Color> swatches;
    for (const std::array<float, 3>& c : toolpathSwatches()) swatches.push_back(pvColour(c));
    Color colour = pvColour(toolpath.color);
    if (colorPicker(ui, "tpcolor" + std::to_string(toolpath.id), colour, swatches, 0, "Toolpath colour").changed) {
      setToolpathColour(app, toolpath, {colour.r, colour.g, colour.b}, true);
      changed = true;
    }
    if (button(ui, "Automatic", ButtonKind::normal, Icon::none, 0, !toolpath.colorSet)) {
      setToolpathColour(app, toolpath, autoToolpathColour(app, toolpath), false);
      changed = true;
    }
  }
  if (!changed) return;
  // The cuts show the new colour at once unless the animation is under way.
  ActionsState& a = actionsOf(app);
  // Restarting with the same choice keeps the same kind of selection, and startPreview runs it
  // through to the end. While an animation is under way the simulation is only marked out of date,
  // so it is not cut short.
  if (a.simCurrent && !app.edit.simPlaying && !app.edit.simRunningToEnd) startPreview(app, simStartOf(app).simChoice);
  else a.simCurrent = false;
}

void previewRestartAt(AppContext& app, const Toolpath& toolpath) {
  if (!toolpath) return;
  // Choice 1 loads the current toolpath, so the selection has to be set before the start.
  // simPlaying is not touched in this function.
  actionsOf(app).currentToolpathId = toolpath->id;
  startSimulation(app, 1, false);
  app.edit.simRunningToEnd = false;
  app.edit.simMovingTo = false;
  pvRefreshToolPosition(app);
}

void previewStepToolpath(AppContext& app, int direction) {
  ViewsState& v = viewsOf(app);
  // An out-of-date or empty simulation is replaced by the ticked toolpaths before stepping. If
  // that still loads no moves, there is nowhere to step to.
  if (!actionsOf(app).simCurrent || pvMoveCount(app) == 0) {
    startSimulation(app, 0, false);
    if (pvMoveCount(app) == 0) return;
  }
  // Fetched after the possible start above; the reference is valid because the move count is known
  // to be above 0.
  StockSim& sim = *pvSim(app);
  PanelsState& panels = panelsOf(app);
  const int32_t n = simMoveCount(sim);
  const int32_t loaded = int32_t(sim.toolRuns.size());
  const int32_t m = pvCurrentMove(app);
  // At the end, t is one past the last loaded toolpath, so that Previous can tell the end from
  // being inside the last one.
  const int32_t t = m >= n ? loaded : pvLoadedIndexAt(sim, m);
  // The end is the target unless something below changes it, so Next on the last toolpath finishes
  // the simulation.
  int32_t targetMove = n;
  if (direction < 0) {
    const double now = app.ui ? app.ui->time : 0;
    const bool partial = v.partialMove >= 0 && v.partialFraction > 0;
    // Previous first returns to the start of the current toolpath. It goes one further back when
    // the position is already at that start, or when the same toolpath was stepped to less than 2
    // seconds ago. With starts at 0, 100 and 250 and the position at 180, one click goes to 100
    // and a quick second one to 0.
    int32_t target = t;
    if (t == panels.previewStepIndex && now - panels.previewStepTime < 2) target = t - 1;
    else if (t < loaded && simToolFirstMove(sim, t) >= m && !partial) target = t - 1;
    // Past the end, "the start of t" is the last loaded toolpath's start.
    target = std::clamp(target, 0, std::max(0, loaded - 1));
    targetMove = simToolFirstMove(sim, target);
    panels.previewStepIndex = target;
    panels.previewStepTime = now;
  } else if (t + 1 < loaded) {
    targetMove = simToolFirstMove(sim, t + 1);
  }
  panels.previewSeekMove = std::max(0, targetMove);
  panels.previewSeekFraction = 0;
  app.edit.simMovingTo = true;
  app.edit.simRunningToEnd = false;
  app.redrawRequested = true;
}

PreviewTransport previewTransport(AppContext& app, const std::vector<Toolpath>& listed) {
  PreviewTransport t;
  const SimStartState& st = simStartOf(app);
  const int32_t n = pvMoveCount(app);
  t.loaded = actionsOf(app).simCurrent && n > 0;
  // With one selected toolpath loaded, Previous and Next walk through the listed toolpaths instead
  // of the loaded moves.
  t.single = t.loaded && st.simChoice == 1 && st.simToolpathIds.size() == 1;
  if (t.single) {
    const auto at = std::find_if(listed.begin(), listed.end(),
                                 [&](const Toolpath& tp) { return tp->id == st.simToolpathIds.front(); });
    // -1 when the loaded toolpath has left the list, which rules out both Previous and Next.
    t.index = at == listed.end() ? -1 : int32_t(at - listed.begin());
  }
  // No null test is needed: loaded implies a move count above 0, and so a simulation.
  const int32_t done = t.loaded ? pvSim(app)->done : 0;
  t.started = t.loaded && (done > 0 || app.edit.simMovingTo);
  // A pending jump counts as already made, so a jump to the end disables Next at once when several
  // toolpaths are loaded.
  t.finished = t.loaded && (app.edit.simMovingTo ? panelsOf(app).previewSeekMove >= n : done >= n);
  // With nothing current loaded, a step would load the ticked toolpaths, so their number decides.
  const bool several = t.loaded ? st.simToolpathIds.size() > 1 : pvTickedCount(listed) > 1;
  t.previousPossible = t.single ? t.index > 0 : several;
  t.nextPossible = t.single ? t.index >= 0 && size_t(t.index) + 1 < listed.size() : several;
  // A single toolpath can give way to the one before it even before its first move; otherwise
  // there must be progress to go back over.
  t.previous = (t.started || t.single) && t.previousPossible;
  t.play = !listed.empty() && !app.edit.simPlaying;
  t.pause = app.edit.simPlaying || app.edit.simRunningToEnd;
  // Finishing a single toolpath does not stop Next, which loads another one from the list.
  t.next = t.nextPossible && (!t.finished || t.single);
  return t;
}

void previewPreviousClicked(AppContext& app, const std::vector<Toolpath>& listed) {
  const PreviewTransport t = previewTransport(app, listed);
  if (t.single && t.index > 0) previewRestartAt(app, listed[size_t(t.index - 1)]);
  else previewStepToolpath(app, -1);
}

void previewNextClicked(AppContext& app, const std::vector<Toolpath>& listed) {
  const PreviewTransport t = previewTransport(app, listed);
  if (t.single && t.index >= 0 && size_t(t.index) + 1 < listed.size()) previewRestartAt(app, listed[size_t(t.index + 1)]);
  else previewStepToolpath(app, 1);
}

void previewPlayClicked(AppContext& app, const std::vector<Toolpath>& listed) {
  const PreviewTransport t = previewTransport(app, listed);
  if (!actionsOf(app).simCurrent || t.finished) {
    // Choice 1 is repeated only for a finished run of the selected toolpath. When the simulation
    // is out of date, t.loaded and t.single are both false, so Play loads the ticked toolpaths.
    const bool selectedLoaded = pvSelected(app, listed) && simStartOf(app).simChoice == 1 && t.loaded;
    startSimulation(app, t.single || selectedLoaded ? 1 : 0, false);
  }
  // Run-through is switched off so that Play goes at the animation speed. The tool's place is
  // refreshed last, once the start and the flags are settled.
  app.edit.simRunningToEnd = false;
  app.edit.simPlaying = true;
  pvRefreshToolPosition(app);
}

double previewPositionFraction(AppContext& app) {
  StockSim* sim = pvSim(app);
  const int32_t n = pvMoveCount(app);
  if (!sim || n == 0) return 0;
  // While a jump is pending, the slider shows its target; otherwise it would spring back until the
  // simulation gets there.
  if (app.edit.simMovingTo)
    return simulationShareAt(*sim, std::clamp(panelsOf(app).previewSeekMove, 0, n), panelsOf(app).previewSeekFraction);
  return simulationShare(app, *sim);
}

bool previewToolpathsForm(AppContext& app) {
  if (app.formKind != FormKind::preview || !app.ui || !app.document) return false;
  UiContext& ui = *app.ui;
  ui.contextLabel = "preview";
  formHelpButton(app, "Preview Toolpaths", "Simulates the toolpaths on the material block (GPU accelerated).");
  const std::vector<Toolpath> listed = previewListed(app);
  pvToolpathGroups(app, listed);
  const Toolpath selected = pvSelected(app, listed);
  if (selected) {
    toolpathColourRow(app, *selected);
    if (selected->shankCheck.hit > 0)
      formNotice(app,
                 shankWarningDetails(app, *selected) +
                     " The Preview cuts with the shank too and shows where it meets the material in red.",
                 Icon::warning);
  }
  pvStartButtons(app, listed, selected);
  pvTransportRow(app, listed);
  {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    if (button(ui, "Save Image...", ButtonKind::normal, Icon::exportFile)) {
      panelHooks().saveImage(app);
      app.redrawRequested = true;
    }
    label(ui, "PNG of the 3D view", 0, 0, TextTone::muted);
  }
  calcBarOrOutOfDate(app, "the vectors or model changed.", false);
  slider(ui, "simspeed", viewsOf(app).simSpeed, 1, 400, 0, false, 0, false);
  label(ui, "Animation speed (0% slowest, 100% fastest)", 0, 0, TextTone::muted);
  pvStockOptions(app);
  if (const std::string& note = actionsOf(app).graphicsNote; !note.empty()) formNotice(app, note, Icon::warning);
  // Comes after the stock options, where a new resolution drops the simulation; the block fetches
  // it afresh and draws nothing without one.
  pvPositionBlock(app);
  pvEstimatedTime(app, listed);
  if (formCloseButton(app, "", false, false).closeClicked) closeForm(app);
  // True also in the frame that closes the form: it says that the form was drawn, not that it is
  // still open.
  return true;
}

}  // namespace mirsel
