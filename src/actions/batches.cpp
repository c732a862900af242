#include "actions/batches.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>

#include "actions/actionsstate.h"
#include "actions/calcworker.h"
#include "actions/stalecheck.h"
#include "gpu/gpu.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "toolpaths/opparams.h"
#include "toolpaths/progress.h"

namespace mirsel {

namespace {

constexpr int32_t kNoToolpath = std::numeric_limits<int32_t>::min();
constexpr double kStockShare = 0.5;

bool hasTimerQueries(const GpuTimer& timer) { return timer && timer->enabled; }

// Drops the batch being prepared when its stock cannot be simulated: the calculation would
// otherwise wait for it for ever, or cut the whole stock again as if nothing had been cut.
void abandonPreparedBatch(AppContext& app, CalcBatchState& b, const std::string& message) {
  if (b.currentStockSim) {
    try {
      dropStockSimJob(*b.currentStockSim);
    } catch (...) {
      // The GPU is already failing; the references are dropped below either way.
    }
    b.currentStockSim.reset();
  }
  b.preparedRequests.clear();
  b.preparedStockSims.clear();
  b.preparedEntries.clear();
  b.remainingStock.clear();
  b.prepareCursor = 0;
  b.batchPending = false;
  ActionsState& a = actionsOf(app);
  a.calculating = false;
  setStatus(app, "Toolpath failed: " + message);
}

// Phase one: remaining stock for every request that needs it, a slice per frame. False while a
// simulation still runs.
bool supplyRemainingStock(CalcBatchState& b) {
  const int32_t count = static_cast<int32_t>(b.preparedRequests.size());
  while (b.prepareCursor < count) {
    const size_t i = size_t(b.prepareCursor);
    CalcRequest& request = b.preparedRequests[i];
    const bool needed = i < b.preparedStockSims.size() && b.preparedStockSims[i].needed;
    if (!needed || b.preparedEntries[i].cancelled) {
      // A simulation under way always belongs to the request at the cursor: one cancelled while
      // it ran must not go on to stand for the next request's stock.
      if (b.currentStockSim) {
        dropStockSimJob(*b.currentStockSim);
        b.currentStockSim.reset();
      }
      ++b.prepareCursor;
      continue;
    }
    if (auto it = b.remainingStock.find(request.stockStamp); it != b.remainingStock.end()) {
      if (it->second) storeSimulatedStock(request, it->second.get());
      ++b.prepareCursor;
      continue;
    }
    if (!b.currentStockSim) {
      b.currentStockSim = startStockSim(b.preparedStockSims[i]);
      if (!b.currentStockSim) {
        b.remainingStock[request.stockStamp] = nullptr;  // nothing to cut: the stock is whole
        continue;
      }
    }
    if (!advanceStockSim(*b.currentStockSim, kStockShare)) return false;
    HeightGridPtr grid = readSimulatedStock(*b.currentStockSim);
    b.currentStockSim.reset();
    b.remainingStock[request.stockStamp] = grid;
    if (grid) storeSimulatedStock(request, grid.get());
    ++b.prepareCursor;
  }
  return true;
}

// Phase two: the requests go to the worker, the entries stay here to receive the results.
void handOverBatch(CalcBatchState& b) {
  b.batchPending = false;
  b.preparedStockSims.clear();
  b.remainingStock.clear();
  b.runningEntries = std::move(b.preparedEntries);
  b.preparedEntries.clear();
  std::vector<uint8_t> skip;
  skip.reserve(b.runningEntries.size());
  for (const CalcBatchEntry& e : b.runningEntries) skip.push_back(e.cancelled ? 1 : 0);
  checkOpStop(0);
  b.calcBarFraction = 0;
  std::vector<CalcRequest> requests = std::move(b.preparedRequests);
  b.preparedRequests.clear();
  postCalcBatch(std::move(requests), std::move(skip));
}

}  // namespace

CalcBatchState& calcBatchOf(AppContext& app) {
  ActionsState& a = actionsOf(app);
  if (!a.batch) a.batch = std::make_shared<CalcBatchState>();
  return *a.batch;
}

bool prepareCalcBatch(AppContext& app, std::vector<CalcRequest> requests, std::vector<StockSimRequest> stockSims,
                      std::vector<CalcBatchEntry> entries, const std::string& label, bool fromForm) {
  ActionsState& a = actionsOf(app);
  if (a.calculating) {
    setStatus(app, "Still calculating " + a.calcLabel + "; please wait");
    return false;
  }
  if (requests.empty()) return false;
  if (entries.size() != requests.size())
    throw std::invalid_argument("a calculation batch needs one entry per request");
  stockSims.resize(requests.size());  // a missing description asks for no simulation
  CalcBatchState& b = calcBatchOf(app);
  a.removedToolpathIds.clear();
  const DocumentData& doc = *app.document;
  for (size_t i = 0; i < entries.size(); ++i) {
    CalcBatchEntry& e = entries[i];
    e.sourceIds = requests[i].sourceIds;
    e.sheet = doc.activeSheet;
    e.side = doc.activeSide;
    const int32_t stamp = calcInputStamp(app, e);
    e.inputStamp = stamp == kNoToolpath ? 0 : stamp;
  }
  b.preparedRequests = std::move(requests);
  b.preparedStockSims = std::move(stockSims);
  b.preparedEntries = std::move(entries);
  a.calcStopReason.clear();
  b.prepareCursor = 0;
  b.batchPending = true;
  b.batchFromForm = fromForm;
  a.calculating = true;
  a.calcLabel = label;
  a.workPending = true;
  submitCalcBatch(app);
  return true;
}

void submitCalcBatch(AppContext& app) {
  CalcBatchState& b = calcBatchOf(app);
  if (!b.batchPending || !actionsOf(app).calculating) return;
  try {
    if (!supplyRemainingStock(b)) {
      actionsOf(app).workPending = true;  // the next slice follows in the next frame
      return;
    }
  } catch (const std::exception& e) {
    abandonPreparedBatch(app, b, e.what());
    return;
  }
  handOverBatch(b);
}

double stockSliceBudget(int64_t nowNanos, int64_t lastSliceNanos, double share) {
  if (!(share > 0) || lastSliceNanos == 0) return 6;
  return std::clamp(share * double(nowNanos - lastSliceNanos) / 1e6, 6.0, 40.0);
}

int32_t nextMovesPerSlice(int32_t movesPerSlice, double budgetMs, double ms, int32_t count) {
  const double wanted = budgetMs * double(count) / std::max(ms, 0.05);
  const double ceiling = 2.0 * double(std::max(movesPerSlice, 64));
  return int32_t(std::clamp(std::trunc(wanted), 64.0, ceiling));
}

bool advanceStockSim(StockSimJob& job, double share) {
  StockSim& sim = *job.sim;
  if (simFinished(sim)) return true;
  CalcSeams& seams = calcSeams();
  const int64_t now = seams.monotonicNanos();
  const double budget = stockSliceBudget(now, job.lastSliceNanos, share);
  job.lastSliceNanos = now;
  const bool timed = hasTimerQueries(job.timer);
  if (timed) {
    // The CPU never waits for the GPU: the slice waits until the last one's time is known.
    if (seams.timerBusy(job.timer)) return false;
  } else {
    gpuFinish();  // so that the clock below measures this slice alone
  }
  const int32_t left = simMoveCount(sim) - sim.done;
  const int32_t n = std::clamp(job.movesPerSlice, 1, std::max(left, 1));
  const int64_t start = seams.monotonicNanos();
  if (timed) seams.beginTimer(job.timer, n);
  stepSim(sim, n);
  if (timed) seams.endTimer(job.timer);
  double ms = 0;
  int32_t count = 0;
  if (timed) {
    ms = job.timer->lastMs;
    count = job.timer->lastTag;
  } else {
    gpuFinish();
    ms = double(seams.monotonicNanos() - start) / 1e6;
    count = n;
  }
  if (ms > 0 && count > 0) job.movesPerSlice = nextMovesPerSlice(job.movesPerSlice, budget, ms, count);
  return simFinished(sim);
}

Toolpath entryToolpath(AppContext& app, const CalcBatchEntry& entry) {
  if (entry.toolpathId != 0) {
    for (const Toolpath& tp : app.document->toolpaths)
      if (tp && tp->id == entry.toolpathId) return tp;
    return nullptr;
  }
  const std::string kindName = opKindName(entry.kind);
  Toolpath tp = newToolpath(kindName, kindName, nullptr);
  tp->sourceIds = entry.sourceIds;
  tp->sheet = entry.sheet;
  tp->side = entry.side;
  return tp;
}

int32_t calcInputStamp(AppContext& app, const CalcBatchEntry& entry) {
  Toolpath tp = entryToolpath(app, entry);
  if (!tp) return kNoToolpath;
  if (tp->opKind == opKindName(OpKindCode::finish3d) || tp->opKind == opKindName(OpKindCode::rough3d)) {
    // The model of another sheet, or one still settling, says nothing about this toolpath's inputs.
    if (tp->sheet != app.document->activeSheet) return 0;
    const ActionsState& a = actionsOf(app);
    if (a.activeRelief && a.activeRelief->dirty) return 0;
  }
  return computeSourceHash(app, *tp, 0);
}

}  // namespace mirsel
