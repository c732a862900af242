/*
 * Swaps one project for another and keeps the 3D models in step with the document. Both
 * newDocument and takeLoadedProject first forget the simulation, then put the document and reliefs
 * in place, fit the active relief to the stock, set the change marks and reset the editing state
 * last. An opened project also needs finishProjectOpen, which settles the modified mark and ends a
 * recovery. The marks and reliefs shared by these steps live in ActionsState.
 */
#include "actions/lifecycle.h"

#include <algorithm>
#include <cmath>

#include "actions/actionhooks.h"
#include "actions/actions_internal.h"
#include "actions/actionsstate.h"
#include "actions/modelundo.h"
#include "actions/opennotice.h"
#include "actions/operation.h"
#include "document/docjson.h"
#include "actions/opforms.h"
#include "actions/simstart.h"
#include "document/sheets.h"
#include "document/undo.h"
#include "relief/transform.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "state/viewhelpers.h"

namespace mirsel {

namespace {

using actions_detail::clampSide;
using actions_detail::fileNamePart;

// Gives components without a valid layer or sheet the active one, then hides those on an invisible
// layer or another sheet. With three sheets and the second active, a component on sheet 4 moves to
// sheet 2.
void syncModelVisibility(AppContext& app, Relief& model) {
  ActionsState& a = actionsOf(app);
  DocumentData& doc = *app.document;
  const int32_t sheets = int32_t(std::max<size_t>(doc.sheets.size(), 1));
  for (const ComponentPtr& c : allComponents(model)) {
    if (c->layerId == 0 || doc.layers.empty()) c->layerId = doc.activeLayer;
    // Component sheets count from 1, while activeSheet counts from 0.
    if (c->sheet < 1 || c->sheet > sheets) c->sheet = doc.activeSheet + 1;
    const Layer layer = doc.layers.empty() ? nullptr : layerById(doc, c->layerId);
    const bool hidden = (layer && !layer->visible) || c->sheet != doc.activeSheet + 1;
    // Called each frame, so an unchanged component must leave the model unmarked, or it would be
    // recomposed every time.
    if (hidden == c->viewHidden) continue;
    c->viewHidden = hidden;
    model.dirty = true;
    if (&model == a.activeRelief.get()) a.modelChanged = true;
    if (!hidden) continue;
    auto& ids = a.selectedComponentIds;
    // A component that has just been hidden leaves the selection, so that commands do not act on
    // something unseen. If it was the active one, the last component still selected takes over, or
    // none.
    ids.erase(std::remove(ids.begin(), ids.end(), c->id), ids.end());
    if (a.activeComponentId == c->id) a.activeComponentId = ids.empty() ? 0 : ids.back();
  }
}

}  // namespace

void markVectorsChanged(AppContext& app) {
  ActionsState& a = actionsOf(app);
  a.vectorsChanged2D = a.vectorsChanged3D = true;
  a.simCurrent = false;
}

void markModelChanged(AppContext& app) {
  ActionsState& a = actionsOf(app);
  if (a.activeRelief) a.activeRelief->dirty = true;
  a.modelChanged = true;
}

void updateActiveModel(AppContext& app) {
  ActionsState& a = actionsOf(app);
  if (a.activeRelief && a.activeRelief->dirty) updateRelief(*a.activeRelief);
}

void syncComponentVisibility(AppContext& app) {
  if (!app.document) return;
  ActionsState& a = actionsOf(app);
  for (const ReliefPtr& model : a.sideReliefs)
    if (model) syncModelVisibility(app, *model);
}

// Both callers run this before they replace app.document, while the simulation's own project is
// still there.
void resetSimulationState(AppContext& app) {
  ActionsState& a = actionsOf(app);
  if (app.formKind == FormKind::preview) {
    closeForm(app);
    actionHooks(app).forgetSeenFormKind(app);
  }
  a.workPending = true;
  // The close-up's own simulations copy the stock simulation's moves: they go first.
  actionHooks(app).dropDetailSimulations(app);
  stopSimulationPlayback(app.edit);
  dropStockSim(app);
  a.simCurrent = false;
}

// Run once the new document and models are in place, so that the new project starts with empty
// undo lists.
void resetProjectState(AppContext& app) {
  ActionHooks& hooks = actionHooks(app);
  app.lastShownTab = -1;
  app.edit.mainView = MainView::design2D;
  app.edit.toolMode = ToolMode::select;
  app.edit.dragMode = 0;
  app.formKind = FormKind::none;
  hooks.fitViewsNextFrame(app);
  hooks.forgetMachineProgram(app);
  if (app.document) clearUndo(*app.document);
  clearModelUndo(app);
}

// Needs a document. Works in three steps, each skipped when nothing differs: the cell size, then
// the corner, then the number of cells. modelChanged is set only when a step did something, so
// repeated calls cost little.
void syncReliefToStock(AppContext& app) {
  ActionsState& a = actionsOf(app);
  DocumentData& doc = *app.document;
  const Job base = baseJob(doc);
  const Job& job = doc.job;
  const Bounds stock = stockRect(job);
  const double ox = stock.minX, oy = stock.minY;
  const int32_t n = jobResolutionCells(base);
  const size_t side = size_t(clampSide(doc.activeSide));
  // The cell size comes from the default stock, not the active sheet's, so sheets of different
  // sizes share one resolution. A base of 300 x 200 with 1000 cells gives 0.3; the lower bound of
  // 16 keeps the divisor above zero.
  const double cell = std::max(base.width, base.height) / std::max(n, 16);
  if (!a.activeRelief) {
    if (a.sideReliefs[side]) {
      a.activeRelief = a.sideReliefs[side];
    } else {
      a.activeRelief = newRelief(base.width, base.height, ox, oy, n);
      a.modelChanged = true;
    }
  }
  // The slot takes whatever activeRelief holds, so a caller that changes the side has to set the
  // relief of that side first.
  a.sideReliefs[side] = a.activeRelief;
  Relief& model = *a.activeRelief;
  if (std::fabs(cell - model.cell) > 1e-12) {
    // The lattice of the default stock at the model's own corner; the moves below bring it to the
    // active sheet's stock.
    setReliefLattice(model, base.width, base.height, model.ox, model.oy, n);
    a.modelChanged = true;
  }
  if (std::fabs(model.ox - ox) > 1e-6 || std::fabs(model.oy - oy) > 1e-6) {
    translateRelief(model, ox - model.ox, oy - model.oy);
    a.modelChanged = true;
  }
  // Counted with the model's cell size, so it comes after the lattice step: a sheet of 150 x 120
  // at 0.3 gets 500 x 400 cells. At least 2 each way, however small the stock.
  const int32_t cols = std::max(int32_t(std::lround(job.width / model.cell)), 2);
  const int32_t rows = std::max(int32_t(std::lround(job.height / model.cell)), 2);
  if (cols != model.width || rows != model.height) {
    resizeReliefGrid(model, cols, rows);
    a.modelChanged = true;
  }
}

void newDocument(AppContext& app, const Job& job) {
  ActionsState& a = actionsOf(app);
  resetSimulationState(app);
  app.document = makeDocument();
  setJob(*app.document, job);
  setUnits(app, job.units == Units::inches ? 1 : 0);
  // Emptied before syncReliefToStock, which would otherwise refit the old project's relief instead
  // of making a new one. Only the current side gets a relief here; the other slot stays empty.
  a.activeRelief = nullptr;
  a.sideReliefs = {};
  syncReliefToStock(app);
  a.currentToolpathId = 0;
  a.activeComponentId = 0;
  markVectorsChanged(app);
  markModelChanged(app);
  resetProjectState(app);
  actionHooks(app).showWelcomePage(app, false);
  const Job& j = app.document->job;
  setStatus(app, "New job: " + formatJobLength(j, j.width, 1) + " x " + formatJobLength(j, j.height, 1) + " x " +
                     formatJobLength(j, j.thickness, 1));
}

void takeLoadedProject(AppContext& app, ProjectLoad load) {
  ActionsState& a = actionsOf(app);
  resetSimulationState(app);
  app.document = std::move(load.document);
  // The display units follow the application's setting, not the ones stored with the project.
  app.document->job.units = app.settings.inches ? Units::inches : Units::mm;
  a.sideReliefs = {std::move(load.topModel), std::move(load.bottomModel)};
  // Chosen before syncReliefToStock, which writes the active relief into the current side's slot
  // and would overwrite the loaded one. If the side has no model, that call makes it.
  a.activeRelief = a.sideReliefs[size_t(clampSide(app.document->activeSide))];
  if (load.hasApp) {
    app.safeZ = load.safeAboveTop;
    app.homeX = load.homeX;
    app.homeY = load.homeY;
    app.homeZ = load.homeAboveTop;
    a.reliefTopGap = load.reliefTopGap;
  }
  // Old placements are converted on both sides before the active relief is fitted to the stock.
  for (const ReliefPtr& model : a.sideReliefs)
    if (model && model->legacyZ) convertLegacyPlacement(*model, load.reliefTopGap);
  syncReliefToStock(app);
  a.currentToolpathId = 0;
  a.activeComponentId = 0;
  // A recovery reads the autosave file; the recent files get the project it was made of (or
  // nothing for an untitled one), never the autosave file, which goes away.
  const std::string recent = a.recovering ? a.recoverySource : load.path;
  if (!recent.empty()) addRecentFile(app, recent);
  // A recovery's document is the project it was made of, changed, from the start: a Save before
  // the open finishes writes that project, never the autosave file.
  if (a.recovering) {
    app.document->path = a.recoverySource;
    app.document->modified = true;
  }
  markVectorsChanged(app);
  markModelChanged(app);
  resetProjectState(app);
  actionHooks(app).showWelcomePage(app, false);
  a.workPending = true;
}

// Follows takeLoadedProject, which must already have installed the document. A plain open ends
// unmodified; a recovery keeps its modified mark, because the project file on disk lacks the
// recovered work.
void finishProjectOpen(AppContext& app) {
  ActionsState& a = actionsOf(app);
  DocumentData& doc = *app.document;
  const std::string read = doc.path;
  if (a.recovering) {
    // The take-over already gave the document the project's path and the modified mark; a save in
    // between stands.
    std::string status = "Recovered unsaved work";
    if (!a.recoverySource.empty()) status += " of " + fileNamePart(a.recoverySource);
    setStatus(app, status);
    // The autosave file stays: until a save or the next autosave it is the only copy of the
    // recovered work on disk.
  } else {
    doc.modified = false;
    setStatus(app, openedMessage(app, read));
    actionHooks(app).showProjectNotice(app);
  }
  // Cleared only now, since takeLoadedProject and the status above both read them. Left set, they
  // would make the next open count as a recovery.
  a.recovering = false;
  a.recoverySource.clear();
  a.calcPurpose.clear();
  a.workPending = true;
}

}  // namespace mirsel
