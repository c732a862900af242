/*
 * Turns the state of the running calculation batch into a fraction and a label, draws them as a
 * bar and passes on its cancel. A batch has two stages with an entry list for each: while
 * batchPending is set the prepared entries wait for stock simulations, after that the running
 * entries are with the worker. activeEntries picks the list, so cancelling and the queries follow
 * the hand-over by themselves. The remaining functions count the sheet's toolpaths by a predicate
 * and handle toolpath colours.
 */
#include "panels/calcbar.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/batches.h"
#include "actions/calcworker.h"
#include "actions/collect.h"
#include "actions/stockbefore.h"
#include "actions/storecalc.h"
#include "actions/toolpathlists.h"
#include "document/document.h"
#include "operations/reachcheck.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "toolpaths/progress.h"
#include "panels/uiscopes.h"
#include "ui/context.h"
#include "ui/numbers.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// While the batch waits for its remaining stock the prepared entries are the active ones; after
// the hand-over, those on the worker.
std::vector<CalcBatchEntry>& activeEntries(CalcBatchState& b) {
  return b.batchPending ? b.preparedEntries : b.runningEntries;
}

// An empty list counts as not cancelled: std::all_of is true for no elements, and the bar would
// then read "Cancelling" for a batch without entries.
bool allCancelled(const std::vector<CalcBatchEntry>& entries) {
  return !entries.empty() &&
         std::all_of(entries.begin(), entries.end(), [](const CalcBatchEntry& e) { return e.cancelled; });
}

CalcProgress stockSimProgress(CalcBatchState& b) {
  const std::vector<CalcBatchEntry>& entries = b.preparedEntries;
  CalcProgress p;
  if (b.currentStockSim && b.currentStockSim->sim) p.fraction = simProgress(*b.currentStockSim->sim);
  if (!entries.empty()) {
    // The clamp keeps the index inside the list, so a cursor past the end still names the last
    // entry.
    const size_t i = size_t(std::clamp<int32_t>(b.prepareCursor, 0, int32_t(entries.size()) - 1));
    p.label = "Simulating the stock before " + entries[i].operation.name;
  }
  return p;
}

CalcProgress workerProgress(AppContext& app, CalcBatchState& b) {
  const std::vector<CalcBatchEntry>& entries = b.runningEntries;
  const int32_t n = int32_t(entries.size());
  CalcProgress p;
  if (n == 0) {
    p.label = "Calculating " + actionsOf(app).calcLabel;
    return p;
  }
  // Read once into a local, so the fraction and the name below agree even if the count moves on
  // during the call.
  const int32_t done = std::clamp(calcWorkerState().calcDoneCount.load(), 0, n);
  // With 4 entries, 1 done and the next half way, the bar stands at (1 + 0.5) / 4 = 0.375. Once
  // done reaches n the operation's own fraction is left out, or the sum would pass 1.
  const double f = done < n ? opProgress() : 0.0;
  const double candidate = (double(done) + f) / double(n);
  // A running operation's own fraction starts again at 0 with the next one: the bar holds.
  if (!std::isnan(candidate)) b.calcBarFraction = std::max(b.calcBarFraction, candidate);
  p.fraction = b.calcBarFraction;
  const std::string& name = entries[size_t(std::min(done, n - 1))].operation.name;
  p.label = n < 2 ? "Calculating " + name
                  : "Calculating " + std::to_string(std::min(done + 1, n)) + " of " + std::to_string(n) + ": " + name;
  return p;
}

int32_t countSheetToolpaths(AppContext& app, bool (*counts)(const ToolpathData&)) {
  int32_t n = 0;
  for (const Toolpath& tp : sheetOperations(app))
    if (tp && counts(*tp)) ++n;
  return n;
}

}  // namespace

CalcProgress calcProgress(AppContext& app) {
  if (!actionsOf(app).calculating) return {};
  CalcBatchState& b = calcBatchOf(app);
  // Tested before the stage, so a cancelled batch reads the same whether it was simulating or
  // calculating.
  if (allCancelled(activeEntries(b))) return {0, "Cancelling"};
  if (b.batchPending) return stockSimProgress(b);
  return workerProgress(app, b);
}

std::string calcBarText(const CalcProgress& progress) {
  // NaN is taken out first because std::clamp would hand it back unchanged.
  const double f = std::isnan(progress.fraction) ? 0.0 : std::clamp(progress.fraction, 0.0, 1.0);
  return progress.label + "  " + formatNumber(f * 100, 0) + "%";
}

void calcBar(AppContext& app) {
  UiContext& ui = *app.ui;
  const CalcProgress p = calcProgress(app);
  const std::string text = calcBarText(p);
  progressBar(ui, p.fraction, text);
  noteWidget(ui, text, ui.lastRect);
  {
    IdScope id(ui, "calcbar");
    if (button(ui, "Cancel calculation", ButtonKind::danger, Icon::none, 0, calculationCancelling(app))) cancelCalculation(app);
  }
  // The bar keeps moving while nothing else happens.
  ui.redraw = true;
}

void cancelCalculation(AppContext& app) {
  ActionsState& a = actionsOf(app);
  if (!a.calculating) return;
  a.calcStopReason = "cancelled";
  CalcBatchState& b = calcBatchOf(app);
  // These ids stand outside the entry lists, so cancelling the entries alone would leave them
  // waiting.
  b.pendingDependents.clear();
  const int32_t n = int32_t(activeEntries(b).size());
  for (int32_t i = 0; i < n; ++i) cancelBatchEntry(app, i);
  app.redrawRequested = true;
}

bool calculationCancelling(AppContext& app) {
  return actionsOf(app).calculating && allCancelled(activeEntries(calcBatchOf(app)));
}

bool toolpathInCalculation(AppContext& app, int32_t id) {
  if (id == 0 || !actionsOf(app).calculating) return false;
  CalcBatchState& b = calcBatchOf(app);
  if (std::find(b.pendingDependents.begin(), b.pendingDependents.end(), id) != b.pendingDependents.end()) return true;
  const std::vector<CalcBatchEntry> entries = activeEntries(b);
  return std::any_of(entries.begin(), entries.end(), [id](const CalcBatchEntry& e) { return e.toolpathId == id; });
}

int32_t countOutdatedToolpaths(AppContext& app) {
  return countSheetToolpaths(app, [](const ToolpathData& tp) { return tp.stale || tp.needsCalc; });
}

int32_t countShankWarnings(AppContext& app) {
  return countSheetToolpaths(app, [](const ToolpathData& tp) { return tp.shankCheck.hit > 0; });
}

std::string shankWarningDetails(AppContext& app, const ToolpathData& toolpath) {
  return reachWarningText(toolpath, [&app](double mm) { return formatUserLength(app, mm, 2); });
}

double meshImportProgress() {
  // The counter runs in thousandths: 250 gives 0.25.
  return double(calcWorkerState().modelProgress.load()) / 1000.0;
}

void setToolpathColour(AppContext& app, ToolpathData& toolpath, const std::array<float, 3>& colour, bool colorSet) {
  // Choosing the same colour again stops here, so it does not mark the document as modified.
  if (toolpath.color == colour && toolpath.colorSet == colorSet) return;
  toolpath.color = colour;
  toolpath.colorSet = colorSet;
  actionsOf(app).vectorsChanged2D = true;
  if (app.document) app.document->modified = true;
}

std::array<float, 3> autoToolpathColour(AppContext& app, const ToolpathData& toolpath) {
  size_t i = 0;
  if (app.document) {
    const std::vector<Toolpath>& list = app.document->toolpaths;
    auto it = std::find_if(list.begin(), list.end(), [&](const Toolpath& tp) { return tp.get() == &toolpath; });
    // A toolpath that is not found leaves the iterator at the end, so the index is the list's
    // size, the place it would take if appended. The modulo below wraps it: with 8 colours, index
    // 9 takes colour 1.
    i = size_t(it - list.begin());
  }
  return toolpathPalette[i % toolpathPalette.size()];
}

}  // namespace mirsel
