#include "actions/recalc.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "actions/actionsstate.h"
#include "actions/batches.h"
#include "actions/calcrequest.h"
#include "actions/lifecycle.h"
#include "actions/operation.h"
#include "actions/spoilboard.h"
#include "actions/stalecheck.h"
#include "actions/stockbefore.h"
#include "document/sheets.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

bool listed(const std::vector<int32_t>& ids, int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

struct BuiltBatch {
  std::vector<CalcRequest> requests;
  std::vector<StockSimRequest> sims;
  std::vector<CalcBatchEntry> entries;
};

// One request per toolpath whose operation can be read back, gathered at the toolpath's own side
// and sheet; a toolpath without a readable operation is left out.
BuiltBatch buildBatchFrom(AppContext& app, const std::vector<Toolpath>& toolpaths) {
  BuiltBatch out;
  for (const Toolpath& tp : toolpaths) {
    RestoredForm form;
    try {
      form = formFromToolpath(app, *tp);
    } catch (const std::exception&) {
      continue;
    }
    if (!form.valid) continue;
    CalcRequest request;
    StockSimRequest sim;
    gatherCalcRequest(app, form.kind, form.operation, form.sourceIds, tp->id, sim, request);
    CalcBatchEntry entry;
    entry.kind = form.kind;
    entry.operation = form.operation;
    entry.toolpathId = tp->id;
    entry.stockStamp = request.stockStamp;
    out.requests.push_back(std::move(request));
    out.sims.push_back(std::move(sim));
    out.entries.push_back(std::move(entry));
  }
  return out;
}

bool startBatch(AppContext& app, BuiltBatch&& built, const std::string& label) {
  return prepareCalcBatch(app, std::move(built.requests), std::move(built.sims), std::move(built.entries), label,
                          false);
}

// A projected or rested toolpath follows a changed toolpath when that one cuts before it and the
// stock they leave is no longer the stock it was calculated on.
bool followsChanged(const AppContext& app, const ToolpathData& tp, const std::vector<int32_t>& changedIds) {
  bool before = false;
  for (const Toolpath& earlier : precedingToolpaths(app, tp.side, tp.sheet, toolpathGroup(tp)))
    if (earlier && listed(changedIds, earlier->id)) before = true;
  return before && precedingStockStamp(app, tp) != tp.stockStamp;
}

}  // namespace

void recalculateAll(AppContext& app) {
  if (!recalculateToolpaths(app, false, false, {})) setStatus(app, "No toolpaths to calculate");
}

bool recalculateToolpaths(AppContext& app, bool onlyMissing, bool onlyStale, const std::vector<int32_t>& onlyIds) {
  if (!app.document) return false;
  std::vector<Toolpath> candidates;
  for (const Toolpath& tp : app.document->toolpaths) {
    if (!tp) continue;
    if (onlyMissing && (!tp->moves.empty() || tp->restEmptied)) continue;
    if (onlyStale && !tp->stale) continue;
    if (!onlyIds.empty() && !listed(onlyIds, tp->id)) continue;
    candidates.push_back(tp);
  }
  DependencySplit split = splitByDependency(app, candidates);
  BuiltBatch built = buildBatchFrom(app, split.ready);
  if (built.requests.empty()) return false;
  const std::string label = std::to_string(built.requests.size() + split.waiting.size()) + " toolpath(s)";
  if (!startBatch(app, std::move(built), label)) return false;
  calcBatchOf(app).pendingDependents = std::move(split.waiting);
  return true;
}

bool applyCalcResults(AppContext& app, const std::vector<int32_t>& changedIds) {
  CalcBatchState& b = calcBatchOf(app);
  if (changedIds.empty() && b.pendingDependents.empty()) return false;
  std::vector<int32_t> waited = std::move(b.pendingDependents);
  b.pendingDependents.clear();
  std::vector<Toolpath> candidates;
  for (const Toolpath& tp : app.document->toolpaths) {
    if (!tp || !projectedOrRested(*tp)) continue;
    if (listed(waited, tp->id) || followsChanged(app, *tp, changedIds)) candidates.push_back(tp);
  }
  DependencySplit split = splitByDependency(app, candidates);
  BuiltBatch built = buildBatchFrom(app, split.ready);
  if (built.requests.empty()) return false;
  const std::string label = std::to_string(built.requests.size()) + " toolpath(s) after it";
  const bool taken = startBatch(app, std::move(built), label);
  // Refused while another batch runs: only the ids that already waited are kept; the ones found
  // now are found again when that batch's results come in.
  calcBatchOf(app).pendingDependents = taken ? std::move(split.waiting) : std::move(waited);
  return taken;
}

void applyDepthChoice(AppContext& app, const std::vector<int32_t>& toolpathIds, SpoilBoardMode choice) {
  DocumentData& doc = *app.document;
  std::vector<int32_t> changed;
  for (const Toolpath& tp : doc.toolpaths) {
    if (!tp || !listed(toolpathIds, tp->id)) continue;
    tp->spoilBoard = choice == SpoilBoardMode::stop ? SpoilBoardMode::stop : SpoilBoardMode::cut;
    if (choice == SpoilBoardMode::stop) {
      const double floorZ = jobStockBottomZ(sheetJob(doc, tp->sheet));
      if (clampToFloor(*tp, floorZ)) {
        estimateToolpathTime(*tp, app.settings.rapidRate);
        forgetSpoilboardDepth(tp->id);
        changed.push_back(tp->id);
      }
    }
    doc.modified = true;
  }
  if (!changed.empty()) {
    markVectorsChanged(app);
    // The toolpaths after a clamped one follow the surface it leaves now.
    applyCalcResults(app, changed);
  }
  setStatus(app, choice == SpoilBoardMode::stop ? "Stopped at the material bottom" : "Cutting into the spoilboard as programmed");
}

StockSnapshot stockAfterTopSide(AppContext& app, int32_t sheet) {
  StockSnapshot out;
  const std::vector<Toolpath> top = topSideToolpaths(app, 1, sheet);
  if (top.empty()) return out;
  const StockSimRequest request =
      fillStockSimRequest(app, top, static_cast<int32_t>(top.size()), false, app.settings.simResolution);
  StockSimJobPtr job = startStockSim(request);
  if (!job) return out;
  try {
    StockSim& sim = *job->sim;
    stepSim(sim, -1);
    if (sim.mark >= 0 && !sim.turned) syncSimAtMark(sim);
    out.cols = sim.cols;
    out.rows = sim.rows;
    out.heights = readStockHeights(sim);
    out.colours = readStockColours(sim);
    out.cell = sim.cell;
    out.zTop = sim.zTop;
    out.zBottom = sim.zBottom;
    // Turned over at its mark, the block stands on what the top side left: a pocket the top side
    // cut raises the floor under that cell for the bottom side.
    out.floors = readStockFloors(sim);
  } catch (...) {
    dropStockSimJob(*job);
    throw;
  }
  dropStockSimJob(*job);
  return out;
}

}  // namespace mirsel
