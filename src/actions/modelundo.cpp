/*
 * Keeps undo and redo lists of copied 3D models and lets them take turns with the document's own
 * history. pushUndo copies a model before a command changes it. undoCommand and redoCommand
 * compare the ids at the ends of both histories to choose which one moves, and swapModelStep
 * exchanges a step with the live models, so what it returns becomes the step for the opposite
 * direction. The lists, the time of the last step and the component selection live in
 * ActionsState.
 */
#include "actions/modelundo.h"

#include <chrono>
#include <limits>
#include <utility>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/calcrequest.h"
#include "actions/lifecycle.h"
#include "actions/undosync.h"
#include "document/objects.h"
#include "document/undo.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

// At most this many model steps are kept; each holds whole copies of a side's components.
constexpr size_t kModelUndoLimit = 12;
// Like edits closer together than this join one step.
constexpr double kCoalesceSeconds = 1.0;

double wallClockNow(const ActionsState& a) {
  if (a.wallClock) return a.wallClock();
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

ModelStep snapshotStep(const Relief& model, const std::string& name, int32_t id, int32_t side) {
  ModelStep step;
  static_cast<ModelSnapshot&>(step) = snapshotRelief(model, name, id);
  step.side = side;
  return step;
}

// The component selection goes with the step of the side it belongs to: copies a command
// selected go away with Undo, and what was selected before comes back.
void keepSelection(AppContext& app, ModelStep& step) {
  const ActionsState& a = actionsOf(app);
  if (step.side != app.document->activeSide) return;
  step.hasSelection = true;
  step.selectedComponents = a.selectedComponentIds;
  step.activeComponent = a.activeComponentId;
}

void restoreSelection(AppContext& app, const ModelStep& step) {
  ActionsState& a = actionsOf(app);
  // The ids belong to the step's side, so they are left alone when the other side is being edited
  // by now.
  if (!step.hasSelection || step.side != app.document->activeSide) return;
  a.selectedComponentIds = step.selectedComponents;
  a.activeComponentId = step.activeComponent;
}

// Replays the start-point moves the document step made, forward (+1) or back (-1).
void replayPathShifts(AppContext& app, int32_t stepId, double sign) {
  // A copy: shifting may not add records, but the list is the context's.
  const std::vector<PathShift> shifts = actionsOf(app).pathShifts;
  for (const PathShift& s : shifts)
    if (s.stepId == stepId) shiftPathPositions(app, s.vectorId, sign * s.shift);
}

// The side's model as it stands. Fitting it to the stock first (as reliefOfSide does) would put a
// model that Redo is about to replace at the redone job's origin, and the step kept for the next
// Undo would then hold it there.
ReliefPtr modelAsItStands(AppContext& app, int32_t side) {
  const ActionsState& a = actionsOf(app);
  // The side being edited has its model in activeRelief; sideReliefs is read only for the other
  // one, side 1 at index 1.
  const ReliefPtr& kept = side == app.document->activeSide ? a.activeRelief : a.sideReliefs[size_t(side == 1)];
  return kept ? kept : reliefOfSide(app, side);
}

// Moves the newest step of one list through the models into the other.
void redoModelStep(AppContext& app) {
  ActionsState& a = actionsOf(app);
  ModelStep s = std::move(a.modelRedo.back());
  a.modelRedo.pop_back();
  ModelStep out = swapModelStep(app, s);
  a.modelUndo.push_back(std::move(out));
}

}  // namespace

void pushUndo(AppContext& app, const std::string& name, bool coalesce, bool paired, bool bothSides) {
  ActionsState& a = actionsOf(app);
  if (!a.activeRelief || !app.document) return;
  DocumentData& doc = *app.document;
  const double now = wallClockNow(a);
  if (coalesce && !a.modelUndo.empty()) {
    const ModelStep& last = a.modelUndo.back();
    // The last step must also cover the same sides: its others list is empty exactly when only one
    // side was copied.
    if (last.name == name && last.side == doc.activeSide && last.others.empty() != bothSides &&
        now - a.lastUndoTime < kCoalesceSeconds) {
      // The window moves with each edit: like edits at 0, 0.8 and 1.6 seconds all join one step,
      // which keeps the model as it was before the first.
      a.lastUndoTime = now;
      return;
    }
  }
  const int32_t id = nextUndoId();
  ModelStep step = snapshotStep(*a.activeRelief, name, id, doc.activeSide);
  keepSelection(app, step);
  if (bothSides) {
    const int32_t otherSide = 1 - doc.activeSide;
    const ReliefPtr other = reliefOfSide(app, otherSide);
    if (other) {
      ModelSnapshot s = snapshotRelief(*other, name, id);
      s.side = otherSide;
      step.others.push_back(std::move(s));
    }
  }
  // Pairing needs adjoining ids: model step 8 pairs with document step 7, but not if the
  // document's newest step is 5.
  step.paired = paired && undoTopId(doc) == id - 1;
  a.modelUndo.push_back(std::move(step));
  noteUndoId(id);
  if (a.modelUndo.size() > kModelUndoLimit) a.modelUndo.erase(a.modelUndo.begin());
  // Only the models' redo list is emptied here; redoCommand has trimStaleRedo check the
  // document's.
  a.modelRedo.clear();
  a.lastUndoTime = now;
}

ModelStep swapModelStep(AppContext& app, const ModelStep& step) {
  const ReliefPtr model = modelAsItStands(app, step.side);
  // The id stays the same, so the step keeps its place in the order of both histories whichever
  // list it is in.
  ModelStep out = snapshotStep(*model, step.name, step.id, step.side);
  out.paired = step.paired;
  if (step.hasSelection) keepSelection(app, out);
  std::vector<ReliefPtr> otherModels;
  for (const ModelSnapshot& s : step.others) {
    otherModels.push_back(modelAsItStands(app, s.side));
    ModelSnapshot o = snapshotRelief(*otherModels.back(), s.name, s.id);
    o.side = s.side;
    out.others.push_back(std::move(o));
  }
  // All copies are taken by now. Restoring writes into the live models, so an earlier restore
  // would put the old state into the returned step.
  restoreRelief(*model, step);
  for (size_t i = 0; i < step.others.size(); ++i) restoreRelief(*otherModels[i], step.others[i]);
  restoreSelection(app, step);
  markModelChanged(app);
  return out;
}

void undoCommand(AppContext& app) {
  if (!app.document) return;
  ActionsState& a = actionsOf(app);
  DocumentData& doc = *app.document;
  const int32_t topBefore = undoTopId(doc);
  const std::vector<double> oldTops = sheetStockTops(app);
  const int32_t m = a.modelUndo.empty() ? -1 : a.modelUndo.back().id;
  const int32_t d = undoTopId(doc);
  std::vector<Toolpath> restored;
  // With document step 7 and model step 8 the model goes back first; if the two are paired, step 7
  // follows in the same Undo.
  if (d < m) {
    ModelStep s = std::move(a.modelUndo.back());
    a.modelUndo.pop_back();
    ModelStep out = swapModelStep(app, s);
    // Marks when the step was undone; trimStaleRedo drops it once the highest id has passed this
    // one.
    out.otherId = nextUndoId();
    a.modelRedo.push_back(std::move(out));
    if (s.paired && undoTopId(doc) == s.id - 1) restored = undo(doc);
  } else if (canUndo(doc)) {
    restored = undo(doc);
  }
  // A changed top means the document step topBefore was undone; a model step alone leaves the top
  // as it was.
  if (undoTopId(doc) != topBefore) replayPathShifts(app, topBefore, -1);
  pruneSelectionToSheet(app);
  followStockTops(app, oldTops, restored);
}

void redoCommand(AppContext& app) {
  if (!app.document) return;
  ActionsState& a = actionsOf(app);
  DocumentData& doc = *app.document;
  trimStaleRedo(app);
  const std::vector<double> oldTops = sheetStockTops(app);
  constexpr int32_t kNone = std::numeric_limits<int32_t>::max();
  const int32_t f = a.modelRedo.empty() ? kNone : a.modelRedo.back().id;
  const int32_t g = canRedo(doc) ? redoTopId(doc) : kNone;
  std::vector<Toolpath> restored;
  if (f < g) {
    redoModelStep(app);
  } else if (canRedo(doc)) {
    restored = redo(doc);
    // The document goes first here: after step 7 its paired model step 8 follows at once.
    if (!a.modelRedo.empty() && a.modelRedo.back().paired && a.modelRedo.back().id == g + 1) redoModelStep(app);
  }
  if (g != kNone && undoTopId(doc) == g) replayPathShifts(app, g, +1);
  pruneSelectionToSheet(app);
  followStockTops(app, oldTops, restored);
}

void trimStaleRedo(AppContext& app) {
  ActionsState& a = actionsOf(app);
  const int32_t n = highestUndoId();
  // Only the step undone last is looked at, yet the whole list goes: with otherId 9 it stays while
  // the highest id is 9 and is emptied at 10.
  if (!a.modelRedo.empty() && a.modelRedo.back().otherId < n) a.modelRedo.clear();
  if (app.document && canRedo(*app.document) && redoTopOtherId(*app.document) < n) clearRedo(*app.document);
}

void clearModelUndo(AppContext& app) {
  ActionsState& a = actionsOf(app);
  a.modelUndo.clear();
  a.modelRedo.clear();
  a.lastUndoTime = 0;
  a.pathShifts.clear();
}

bool createShapeFromSelection(AppContext& app, const ShapeParams& settings) {
  if (!app.document) return false;
  std::vector<Path> closed;
  for (Path& p : docSelectedPaths(*app.document))
    if (p.closed) closed.push_back(std::move(p));
  if (closed.empty()) {
    setStatus(app, "Select closed vectors to create a shape");
    return false;
  }
  // Must come before activeRelief is dereferenced, as the code below counts on there being a
  // model.
  syncReliefToStock(app);
  ActionsState& a = actionsOf(app);
  Relief& model = *a.activeRelief;
  const std::string name = "Shape " + std::to_string(model.nextId);
  const ComponentPtr comp = buildShapeComponent(model, closed, settings, name);
  // Recorded before the component is added and made active, so Undo removes it and brings back the
  // component that was active before.
  pushUndo(app, "Create shape", false, false, false);
  addComponent(model, comp, false);
  markModelChanged(app);
  a.activeComponentId = comp->id;
  setStatus(app, "Created component " + comp->name);
  return true;
}

}  // namespace mirsel
