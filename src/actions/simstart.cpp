/*
 * Keeps a single stock simulation in step with the job and fills it with toolpath moves. A start
 * first has ensureStockSim reuse or rebuild the block, then runs the loading passes, which append
 * moves to the simulation and record ids and toolpaths in SimStartState in the same order. In a
 * two-sided job the other side loads first, and the move count reached there becomes the mark
 * where the stock turns over. The simCurrent flag in the actions' record links the steps: a start
 * sets it, a rebuilt or reset block clears it, and enterPreview starts again when it is off.
 */
#include "actions/simstart.h"

#include <cmath>

#include "actions/actionhooks.h"
#include "actions/actionsstate.h"
#include "actions/calcrequest.h"
#include "actions/toolpathlists.h"
#include "document/document.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"

namespace mirsel {

namespace {

struct StockBox {
  double x = 0, y = 0, w = 0, h = 0, top = 0, bottom = 0;
};

StockBox currentStock(const AppContext& app) {
  const Job& job = app.document->job;
  const Bounds r = stockRect(job);
  return {r.minX, r.minY, r.maxX - r.minX, r.maxY - r.minY, jobStockTopZ(job), jobStockBottomZ(job)};
}

// Rounding noise is no change: positions and heights within 1e-9, sizes within half a cell.
bool staleFor(const StockSim& sim, const StockBox& b) {
  // The simulation holds whole cells, so its width and height seldom equal the stock's exactly.
  // With a cell of 0.5 the slack is 0.255: a grid 100 wide still matches a stock 100.2 wide, but
  // not one 100.3 wide.
  const double slack = 0.51 * sim.cell;
  return std::abs(sim.originX - b.x) > 1e-9 || std::abs(sim.originY - b.y) > 1e-9 ||
         std::abs(sim.cols * sim.cell - b.w) > slack || std::abs(sim.rows * sim.cell - b.h) > slack ||
         std::abs(sim.zTop - b.top) > 1e-9 || std::abs(sim.zBottom - b.bottom) > 1e-9;
}

// One side's loading pass: consecutive toolpaths of one tool number run as one group.
struct LoadPass {
  AppContext& app;
  StockSim& sim;
  bool loaded = false;
  int32_t lastTool = 0;

  void load(const Toolpath& tp) {
    // Toolpaths without a tool share the number -1, so neighbours of that sort form one group too.
    const int32_t tool = tp->tool ? tp->tool->toolNumber : -1;
    // The return home comes between groups, not before the first, which is why loaded is tested:
    // lastTool starts at 0 and would otherwise look like a change. Tools 1, 1, 2 give one return
    // here, before the third toolpath; the return after the last group is the caller's.
    if (loaded && tool != lastTool) returnSimHome(sim);
    addToolpathToSim(sim, *tp, tp->color);
    SimStartState& s = simStartOf(app);
    s.simToolpathIds.push_back(tp->id);
    s.simToolpaths.push_back(tp);
    loaded = true;
    lastTool = tool;
  }
};

bool chosen(const AppContext& app, const Toolpath& tp, uint8_t which) {
  if (which == 2) return true;
  if (which == 1) return app.actions && tp->id == app.actions->currentToolpathId;
  return tp->visible;
}

void forgetLoaded(SimStartState& s) {
  s.simToolpathIds.clear();
  s.simToolpaths.clear();
}

// The other side's toolpaths first; the stock turns over where they end.
void loadOtherSide(AppContext& app, StockSim& sim, uint8_t which) {
  const DocumentData& doc = *app.document;
  const int32_t other = 1 - doc.activeSide;
  sim.avoidShapes = sheetAvoidShapes(app, other, doc.activeSheet);
  LoadPass pass{app, sim};
  for (const Toolpath& tp : doc.toolpaths)
    if (tp && tp->sheet == doc.activeSheet && tp->side == other && chosen(app, tp, which)) pass.load(tp);
  returnSimHome(sim);
  // The mark is set only when the other side gave moves. After 120 of them it is 120, so the turn
  // falls between the other side's last move and the active side's first.
  if (simMoveCount(sim) > 0) {
    sim.mark = simMoveCount(sim);
    sim.flipHorizontal = doc.job.flipHorizontal;
  }
}

void loadActiveSide(AppContext& app, StockSim& sim, uint8_t which) {
  const DocumentData& doc = *app.document;
  sim.avoidShapes = sheetAvoidShapes(app, doc.activeSide, doc.activeSheet);
  LoadPass pass{app, sim};
  for (const Toolpath& tp : sheetOperations(app))
    if (tp && chosen(app, tp, which)) pass.load(tp);
  returnSimHome(sim);
}

}  // namespace

SimStartState& simStartOf(AppContext& app) {
  ActionsState& a = actionsOf(app);
  if (!a.simStart) a.simStart = std::make_shared<SimStartState>();
  return *a.simStart;
}

bool isTwoSided(const AppContext& app) {
  return app.document && app.document->job.doubleSided;
}

StockSim& ensureStockSim(AppContext& app) {
  SimStartState& s = simStartOf(app);
  ActionsState& a = actionsOf(app);
  const StockBox box = currentStock(app);
  // A changed box needs a new grid. The GPU objects are released while the simulation can still be
  // reached, before the pointer is dropped.
  if (s.stockSim && staleFor(*s.stockSim, box)) {
    releaseSimGpu(*s.stockSim);
    s.stockSim.reset();
    a.simCurrent = false;
  }
  const MaterialSkin kind = materialKind(app);
  if (s.stockSim) {
    // With box and material unchanged the simulation goes back untouched, with its cuts, its
    // loaded moves and simCurrent as they were.
    if (s.stockSim->material == kind) return *s.stockSim;
    setSimMaterial(*s.stockSim, kind);
    clearSimJob(*s.stockSim);
  } else {
    s.stockSim = newStockSim(box.x, box.y, box.w, box.h, box.bottom, box.top, app.settings.simResolution);
    setSimMaterial(*s.stockSim, kind);
  }
  StockSim& sim = *s.stockSim;
  // Both a new simulation and one with a changed material get here. The block is uncut again, so
  // the lists of loaded toolpaths must be emptied with it.
  resetStock(sim);
  a.simCurrent = false;
  forgetLoaded(s);
  s.simHasMoves = false;
  return sim;
}

void startSimulation(AppContext& app, uint8_t which, bool keepStock) {
  // This call comes first because it may replace the simulation object. It also limits keepStock:
  // if the box or the material changed, the block has already been reset and there are no cuts to
  // keep.
  StockSim& sim = ensureStockSim(app);
  SimStartState& s = simStartOf(app);
  ActionsState& a = actionsOf(app);
  // Shown rather than read back: the cuts in the toolpaths' colours when the user asks for it, the
  // travel between toolpaths drawn as one chain, and the shank's reach checked.
  sim.colourByMove = app.settings.simColorCuts;
  sim.chain = true;
  sim.checkShank = true;
  clearSimJob(sim);
  s.simMoveIndex = -1;
  s.simMoveFraction = 0;
  if (!keepStock) resetStock(sim);
  forgetLoaded(s);
  clearToolpathViewCache(app);
  if (isTwoSided(app)) loadOtherSide(app, sim, which);
  loadActiveSide(app, sim, which);
  a.simCurrent = true;
  s.simHasMoves = false;
  s.simStepMark = false;
  s.simChoice = which;
  a.workPending = true;
}

Vec3 simulationToolPosition(AppContext& app) {
  SimStartState& s = simStartOf(app);
  if (!s.stockSim || simMoveCount(*s.stockSim) == 0) return {};
  const StockSim& sim = *s.stockSim;
  // The done count is held to the number of loaded moves. With done at 0 the tool stands at the
  // start of the first move; with done at 3 it stands at the end of move 2, counted from 0.
  const int32_t d = std::min(sim.done, simMoveCount(sim));
  return d <= 0 ? simMoveStart(sim, 0) : simMoveEnd(sim, d - 1);
}

void enterPreview(AppContext& app) {
  SimStartState& s = simStartOf(app);
  ActionsState& a = actionsOf(app);
  s.simStarted = true;
  app.edit.mainView = MainView::model3D;
  if (!(a.simCurrent && s.stockSim)) startSimulation(app, 0, false);
  s.simToolPosition = simulationToolPosition(app);
  s.simHasMoves = s.stockSim && simMoveCount(*s.stockSim) > 0;
  a.workPending = true;
}

void resimulateForSide(AppContext& app) {
  SimStartState& s = simStartOf(app);
  ActionsState& a = actionsOf(app);
  const uint8_t which = s.simChoice == 1 ? 0 : s.simChoice;
  stopSimulationPlayback(app.edit);
  s.simStepMark = false;
  s.simHasMoves = false;
  s.simMoveIndex = -1;
  s.simMoveFraction = 0;
  a.workPending = true;
  if (s.stockSim && s.stockSim->done > 0 && s.simStarted) {
    // The user ran part of the job: the new side starts from the stock as cut so far.
    const bool finished = simFinished(*s.stockSim);
    if (s.stockSim->mark < 0 || s.stockSim->turned) syncSimAtMark(*s.stockSim);
    startSimulation(app, which, true);
    StockSim& sim = *s.stockSim;
    sim.done = simMoveCount(sim);
    // The stock already holds both sides' cuts with the new side on top: the turn at the mark is
    // behind it, and a later step must not turn it over again.
    sim.turned = sim.mark >= 0;
    s.simHasMoves = false;
    s.simStarted = true;
    // The done count set above claims every loaded move, though a run stopped partway never cut
    // them all. Clearing simCurrent makes the next enterPreview start over from an uncut block.
    if (!finished) a.simCurrent = false;
    a.workPending = true;
    return;
  }
  startSimulation(app, which, false);
  s.simStarted = true;
  s.simToolPosition = simulationToolPosition(app);
  s.simHasMoves = s.stockSim && simMoveCount(*s.stockSim) > 0;
}

void clearToolpathViewCache(AppContext& app) {
  actionHooks(app).clearToolpathViewCache(app);
}

void dropStockSim(AppContext& app) {
  // The pointers are tested directly because simStartOf would create the record just to empty it.
  // The simCurrent flag is left alone: enterPreview also tests stockSim, so a dropped simulation
  // is started again.
  if (!app.actions || !app.actions->simStart) return;
  SimStartState& s = *app.actions->simStart;
  if (s.stockSim) releaseSimGpu(*s.stockSim);
  s.stockSim.reset();
  forgetLoaded(s);
  s.simHasMoves = false;
}

}  // namespace mirsel
