/*
 * Moves selected components and vectors together on the current model's lattice, and measures the
 * box the handles are drawn around. A drag keeps its starting state in the shared ActionsState:
 * the two begin functions fill it, pushMoveUndo reads it before anything moves, moveVectorsTo
 * replays from it and endMove empties it. nudgeSelection runs that sequence in one call, while
 * moveComponents takes explicit ids and needs no drag state.
 */
#include "actions/selectionmove.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "actions/actionhooks.h"
#include "actions/actionsstate.h"
#include "actions/components.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "actions/sourceids.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/vec.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/viewhelpers.h"

namespace mirsel {

namespace {

// Whole lattice cells for a millimetre offset, half a cell rounding away from zero.
int32_t wholeCells(double mm, double cell) {
  // With 0.5 mm cells, 0.7 mm is 1.4 cells and gives 1, while -0.25 mm is exactly half a cell and
  // gives -1.
  const double cells = std::round(mm / cell);
  // A cell size of 0 divides to infinity or NaN, which counts as no movement.
  if (!std::isfinite(cells)) return 0;
  constexpr double kLimit = double(std::numeric_limits<int32_t>::max());
  // Clamped while still a double, because converting a value outside the int32_t range is
  // undefined.
  return int32_t(std::clamp(cells, -kLimit, kLimit));
}

// The selected components' twins are put back at their mirrored places, and their model tabs move
// by the same whole cells.
void componentsFollow(AppContext& app, const std::vector<int32_t>& ids, int32_t cellsX, int32_t cellsY,
                      double cell) {
  // Both callers shift the components first, so the mirrored places follow from the new cells. The
  // model tabs get the rounded distance, not the one asked for, or they would drift off the
  // components.
  transformOtherSideTwins(app, ids, "", 0, 1, 1);
  transformLinkedVectors(app, ids, "", 0, 1, 1, 0, 0, cellsX * cell, cellsY * cell);
}

void shiftTopComponents(AppContext& app, const std::vector<int32_t>& ids, int32_t cellsX, int32_t cellsY) {
  for (const ComponentPtr& c : topSelectedComponents(app, ids)) shiftComponent(*c, cellsX, cellsY);
}

void finishModelMove(AppContext& app) {
  if (Relief* model = currentRelief(app)) model->dirty = true;
  markModelChanged(app);
  app.document->modified = true;
}

}  // namespace

Bounds componentGridBounds(AppContext& app, const Component& component) {
  const Relief* model = currentRelief(app);
  if (!model || !component.field) return Bounds{};
  return fieldRect(*model, component);
}

// A component that builds up, on a model without legacyZ, sits its placement's gap below the stock
// top. Otherwise the model's top is laid on the stock top and the component is measured from
// there: stock top 0, model top 10, height 4 and placedZ 1 give 0 - 10 + 4 + 1 = -5.
double componentTopZ(AppContext& app, const ComponentPtr& component) {
  Relief* model = currentRelief(app);
  if (!model || !component || !component->field) return 0;
  // Brought up to date before the model's top and the component's cached height are read below.
  updateRelief(*model);
  const double stockTop = currentStockTopZ(app);
  if (modeBuildsUp(*component) && !model->legacyZ) return stockTop - componentZPlacement(*model, component).gap;
  return stockTop - model->top + component->cachedHeight + component->placedZ;
}

double componentBottomZ(AppContext& app, const ComponentPtr& component) {
  Relief* model = currentRelief(app);
  if (!model || !component || !component->field) return 0;
  // Asked for first because it also updates the relief, which the placement is then computed on. A
  // top of -5 and a height of 4 give a bottom of -9.
  const double top = componentTopZ(app, component);
  return top - componentZPlacement(*model, component).height;
}

ComponentSelectionBox selectedComponentsBounds(AppContext& app) {
  ComponentSelectionBox box;
  Relief* model = currentRelief(app);
  if (!model) return box;
  // Starts inverted, so the first usable bottom and top replace these values.
  box.zMin = std::numeric_limits<double>::infinity();
  box.zMax = -std::numeric_limits<double>::infinity();
  for (int32_t id : selectedComponents(app)) {
    const ComponentPtr c = findComponent(*model, id);
    if (!c || !c->field) continue;
    const Bounds rect = componentGridBounds(app, *c);
    if (!isEmpty(rect)) {
      extend(box.bounds, {rect.minX, rect.minY});
      extend(box.bounds, {rect.maxX, rect.maxY});
    }
    const double bottom = componentBottomZ(app, c), top = componentTopZ(app, c);
    // A NaN bottom or top leaves the range as the other components set it.
    if (!std::isnan(bottom)) box.zMin = std::min(box.zMin, bottom);
    if (!std::isnan(top)) box.zMax = std::max(box.zMax, top);
  }
  // Decided by X and Y alone; components without a usable rectangle do not make a box.
  box.found = !isEmpty(box.bounds);
  // A box flatter than this gives the views no handle to grab in Z.
  if (box.found && (std::isnan(box.zMax) || !(box.zMax > box.zMin + 0.01))) box.zMax = box.zMin + 0.01;
  return box;
}

bool formPicksReference(AppContext& app) {
  const FormKind kind = app.formKind;
  if (kind == FormKind::align || kind == FormKind::compAlign) return true;
  return (kind == FormKind::scale || kind == FormKind::compSize) &&
         actionHooks(app).scalesToLastSelected(app, kind);
}

bool formPicksObjects(AppContext& app) {
  return formPicksReference(app) || app.formKind == FormKind::compCut;
}

bool showComponentHandles(AppContext& app, bool in3DView) {
  if (!app.document || app.edit.toolMode != ToolMode::select) return false;
  if (!anySelected(*app.document) || formPicksObjects(app)) return false;
  if (!(in3DView ? app.settings.showVectors3D : app.settings.showComponents2D)) return false;
  // Asked last because it visits the selected components and can update the relief, which the
  // cheaper tests above often spare.
  return selectedComponentsBounds(app).found;
}

void beginMoveVectors(AppContext& app) {
  std::vector<DocObject>& snapshot = actionsOf(app).dragSnapshot;
  snapshot.clear();
  // Clones, not the shared pointers, so that moving the live objects leaves the starting shapes
  // intact.
  for (const DocObject& o : selectedObjects(*app.document)) snapshot.push_back(cloneObject(*o));
}

void beginMoveComponents(AppContext& app) {
  std::vector<DragCell>& starts = actionsOf(app).dragStartCells;
  // Emptied before the model is checked, so that no cells of an earlier drag remain when there is
  // no model.
  starts.clear();
  Relief* model = currentRelief(app);
  if (!model) return;
  for (int32_t id : selectedComponents(app))
    if (const ComponentPtr c = findComponent(*model, id)) starts.push_back({id, c->cellX, c->cellY});
}

// Call it after both begin functions and before the first movement, since it reads their lists and
// the undo steps must hold the old places. A document step is added when vectors move, either
// selected ones or those linked to the components; the model step is pushed in both cases and is
// told whether a document step goes with it.
void pushMoveUndo(AppContext& app) {
  ActionsState& a = actionsOf(app);
  std::vector<int32_t> ids;
  for (const DragCell& s : a.dragStartCells) ids.push_back(s.id);
  const bool vectors = !a.dragSnapshot.empty();
  const std::string name = vectors ? "Move" : "Move component";
  const bool documentStep = vectors || componentsLinked(app, ids);
  if (documentStep) pushDocUndo(*app.document, name);
  pushUndo(app, name, false, documentStep, hasOtherSideTwin(app, ids));
}

void moveVectorsTo(AppContext& app, const Affine2& total) {
  const std::vector<DocObject>& snapshot = actionsOf(app).dragSnapshot;
  const std::vector<DocObject> live = selectedObjects(*app.document);
  // Snapshot and selection are paired by index, so the selection must stay the same from
  // beginMoveVectors to endMove.
  for (size_t i = 0; i < live.size() && i < snapshot.size(); ++i) {
    if (!snapshot[i]) continue;
    // Each call transforms a new clone of the start: calls with 3 and then 5 cells end at 5, not
    // 8. Only the content is assigned, so the live objects keep their identity.
    const DocObject moved = cloneObject(*snapshot[i]);
    transformObject(*moved, total);
    assignObjContent(*live[i], *moved);
  }
  markVectorsChanged(app);
}

void moveVectorsByCells(AppContext& app, int32_t cellsX, int32_t cellsY) {
  const Relief* model = currentRelief(app);
  if (!model || actionsOf(app).dragSnapshot.empty()) return;
  moveVectorsTo(app, translation(cellsX * model->cell, cellsY * model->cell));
}

void endMove(AppContext& app) {
  ActionsState& a = actionsOf(app);
  a.dragSnapshot.clear();
  a.dragStartCells.clear();
}

void nudgeSelection(AppContext& app, double dx, double dy) {
  Relief* model = currentRelief(app);
  if (!model || !app.document) return;
  const double cell = model->cell;
  const int32_t cellsX = wholeCells(dx, cell), cellsY = wholeCells(dy, cell);
  // Less than half a cell moves nothing, the vectors included, so they never leave the lattice.
  if (cellsX == 0 && cellsY == 0) return;
  // The order matters: the snapshots feed pushMoveUndo, and the undo steps must be taken before
  // the first component shifts.
  beginMoveVectors(app);
  beginMoveComponents(app);
  pushMoveUndo(app);
  const std::vector<int32_t> ids = selectedComponents(app);
  shiftTopComponents(app, ids, cellsX, cellsY);
  componentsFollow(app, ids, cellsX, cellsY, cell);
  ActionsState& a = actionsOf(app);
  // Works from the snapshot, so a selected vector that componentsFollow has already moved ends one
  // offset from its start, not two.
  if (!a.dragSnapshot.empty()) moveVectorsTo(app, translation(cellsX * cell, cellsY * cell));
  endMove(app);
  finishModelMove(app);
}

void moveComponents(AppContext& app, const std::vector<int32_t>& ids, double dx, double dy,
                    const std::string& undoName) {
  Relief* model = currentRelief(app);
  if (!model || !app.document || ids.empty()) return;
  const double cell = model->cell;
  const int32_t cellsX = wholeCells(dx, cell), cellsY = wholeCells(dy, cell);
  if (cellsX == 0 && cellsY == 0) return;
  // The same pairing of document and model steps as in pushMoveUndo, but decided from the given
  // ids alone, as selected vectors do not move here.
  const bool linked = componentsLinked(app, ids);
  if (linked) pushDocUndo(*app.document, undoName);
  pushUndo(app, undoName, false, linked, hasOtherSideTwin(app, ids));
  shiftTopComponents(app, ids, cellsX, cellsY);
  componentsFollow(app, ids, cellsX, cellsY, cell);
  finishModelMove(app);
}

// Applies the transform as given, without rounding to cells. An empty selection returns before the
// undo step, so no step is recorded that changes nothing.
void transformSelection(AppContext& app, const Affine2& m, const std::string& undoName, bool recordUndo) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  const std::vector<DocObject> objects = selectedObjects(doc);
  if (objects.empty()) return;
  if (recordUndo) pushDocUndo(doc, undoName);
  for (const DocObject& o : objects) transformObject(*o, m);
  doc.modified = true;
  markVectorsChanged(app);
}

}  // namespace mirsel
