/*
 * Runs the model commands on the active relief in one pattern: check that there is something to
 * work on, record an undo step, build the component, then pass it to selectMade. The form openers
 * put first-use values into a ModelFormsState held by ActionsState, so it outlasts each call.
 * setSheetModelZ moves a sheet's plane, and cancelFitModelPreview uses it to put the plane back
 * after restoring the component fields.
 */
#include "actions/modelcommands.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionhooks.h"
#include "actions/actionsstate.h"
#include "actions/calcrequest.h"
#include "actions/components.h"
#include "actions/lifecycle.h"
#include "actions/modelplanes.h"
#include "actions/modelundo.h"
#include "actions/sourceids.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "relief/componentedits.h"
#include "relief/shape.h"
#include "state/appcontext.h"
#include "state/placement.h"
#include "state/viewhelpers.h"

namespace mirsel {

namespace {

// What the command made becomes the selection and the active component; the model is rebuilt and
// the project counts as changed.
void selectMade(AppContext& app, const ComponentPtr& made) {
  selectComponent(app, made->id, false);
  markModelChanged(app);
  if (app.document) app.document->modified = true;
}

// The outline of a flat plane: the stock rectangle, or the selected closed vectors.
std::vector<Path> flatPlaneOutline(AppContext& app, bool fromMaterial) {
  std::vector<Path> out;
  if (!app.document) return out;
  if (fromMaterial) {
    const Bounds r = stockRect(app.document->job);
    // rectPath is given a corner and a size: a stock from x 10 to x 110 becomes a width of 100. An
    // empty stock yields no path, and flatPlane then stops.
    if (!isEmpty(r)) out.push_back(rectPath(r.minX, r.minY, r.maxX - r.minX, r.maxY - r.minY));
    return out;
  }
  for (Path& p : docSelectedPaths(*app.document))
    if (p.closed) out.push_back(std::move(p));
  return out;
}

void openComponentForm(AppContext& app, FormKind kind) {
  app.formKind = kind;
  showPanel(app, 1);
  app.edit.mainView = MainView::model3D;
}

}  // namespace

ModelFormsState& modelFormsOf(AppContext& app) {
  ActionsState& a = actionsOf(app);
  if (!a.modelForms) a.modelForms = std::make_shared<ModelFormsState>();
  return *a.modelForms;
}

bool bakeComponents(AppContext& app) {
  const std::vector<int32_t> ids = selectedComponents(app);
  ActionsState& a = actionsOf(app);
  // Both refusals come before pushUndo, so they leave no undo step behind.
  if (ids.size() < 2 || !a.activeRelief) return false;
  pushUndo(app, "Bake components", false, false, false);
  Relief& relief = *a.activeRelief;
  // Read before the merge: with nextId at 7 the component is named "Baked 7".
  const std::string name = "Baked " + std::to_string(relief.nextId);
  const ComponentPtr merged = mergeComponents(relief, ids, name);
  if (!merged) return false;
  selectMade(app, merged);
  setStatus(app, "Baked " + std::to_string(ids.size()) + " components into " + merged->name);
  return true;
}

bool makeVisibleModelComponent(AppContext& app) {
  ActionsState& a = actionsOf(app);
  if (!a.activeRelief || reliefIsEmpty(*a.activeRelief)) return false;
  pushUndo(app, "Component from visible model", false, false, false);
  Relief& relief = *a.activeRelief;
  const std::string name = "Visible model " + std::to_string(relief.nextId);
  const ComponentPtr made = componentFromVisibleModel(relief, name);
  if (!made) return false;
  selectMade(app, made);
  setStatus(app, "Created " + made->name + "; the original components are hidden");
  return true;
}

void flatPlane(AppContext& app, bool fromMaterial) {
  // Comes before activeRelief is read, so the checks and the component below work with the relief
  // as the sync leaves it.
  syncReliefToStock(app);
  const std::vector<Path> outline = flatPlaneOutline(app, fromMaterial);
  ActionsState& a = actionsOf(app);
  if (outline.empty() || !a.activeRelief) {
    setStatus(app, "Select closed vectors for the flat plane");
    return;
  }
  pushUndo(app, "Flat plane", false, false, false);
  Relief& relief = *a.activeRelief;
  const std::string name = "Flat plane " + std::to_string(relief.nextId);
  ShapeParams flat;
  flat.profile = ShapeProfile::flat;
  flat.angle = 0;
  flat.baseHeight = 0;
  flat.heightLimit = HeightLimit::none;
  flat.height = 0;
  const ComponentPtr made = buildShapeComponent(relief, outline, flat, name);
  // The component has to be in the relief before selectMade selects it by its id.
  addComponent(relief, made, false);
  selectMade(app, made);
}

void openRopeForm(AppContext& app) {
  ModelFormsState& st = modelFormsOf(app);
  // The negated comparison lets NaN as well as the initial 0 bring in the defaults; a width above
  // 0 keeps the values of the last opening.
  if (!(st.ropeParams.width > 0)) st.ropeParams = defaultRopeParams();
  // Panel and main view are left as they are here, unlike in openComponentForm.
  app.formKind = FormKind::rope;
}

void openSmoothForm(AppContext& app) {
  ModelFormsState& st = modelFormsOf(app);
  // A separate flag marks first use, so a strength of 0 or a cleared keepOutline set later
  // survives reopening the form.
  if (!st.smoothInitialised) {
    st.smoothStrength = 50;
    st.keepOutline = true;
    st.smoothInitialised = true;
  }
  actionHooks(app).endFormPreview(app, FormKind::smoothComponents);
  openComponentForm(app, FormKind::smoothComponents);
}

void openReduceHeightForm(AppContext& app) {
  ModelFormsState& st = modelFormsOf(app);
  if (!st.reduceHeightInitialised) {
    st.newHeightPercent = 70;
    st.keepDetailsUpTo = 3.0;
    st.reduceHeightInitialised = true;
  }
  actionHooks(app).endFormPreview(app, FormKind::reduceHeight);
  openComponentForm(app, FormKind::reduceHeight);
}

void setSheetModelZ(AppContext& app, double z, bool markModified) {
  ActionsState& a = actionsOf(app);
  if (!app.document || !a.activeRelief || a.activeRelief->legacyZ || !std::isfinite(z)) return;
  DocumentData& doc = *app.document;
  Relief& relief = *a.activeRelief;
  const int32_t sheet = doc.activeSheet;
  updateRelief(relief);
  const double present = planeHeight(relief, sheet);
  // NaN means the sheet has no plane to move. An unchanged z returns here too, so repeating a
  // value does not mark the model or the document as changed.
  if (std::isnan(present) || std::abs(present - z) < 1e-12) return;
  setPlane(relief, sheet, z);
  if (doc.job.doubleSided) {
    // The other side stands on the same stock: its plane is what this one leaves of the thickness,
    // but only where a model builds up there.
    const ReliefPtr other = reliefOfSide(app, 1 - doc.activeSide);
    // With a thickness of 18 and z at 12, the other side's plane goes to 6.
    if (other && sheetHasBuildingComponents(*other, sheet)) setPlane(*other, sheet, doc.job.thickness - z);
  }
  syncSidePlanes(app);
  markModelChanged(app);
  if (markModified) doc.modified = true;
}

void cancelFitModelPreview(AppContext& app) {
  ModelFormsState& st = modelFormsOf(app);
  ActionsState& a = actionsOf(app);
  bool restored = false;
  if (a.activeRelief) {
    // The three lists run parallel by index. An entry missing from a shorter list is skipped, as
    // is a component that no longer exists.
    for (size_t i = 0; i < st.fitIds.size(); ++i) {
      const ComponentPtr c = findComponent(*a.activeRelief, st.fitIds[i]);
      // A component changed since the preview keeps that change.
      if (!c || i >= st.fitFields.size() || i >= st.fitOriginals.size() || c->field != st.fitFields[i]) continue;
      c->field = st.fitOriginals[i].field;
      c->mask = st.fitOriginals[i].mask;
      c->baseHeight = st.fitOriginals[i].baseHeight;
      restored = true;
    }
    const double present = app.document ? planeHeight(*a.activeRelief, app.document->activeSheet) : NAN;
    if (st.fitPlaneSaved && !std::isnan(st.fitPlane) && !std::isnan(present) &&
        std::abs(present - st.fitPlane) > 1e-12) {
      // Passing false keeps the restored plane from marking the document modified. setSheetModelZ
      // can return early, for instance with legacyZ set, so the model is marked again below and
      // restored fields still count as a change.
      setSheetModelZ(app, st.fitPlane, false);
      markModelChanged(app);
    } else if (restored) {
      markModelChanged(app);
    }
  }
  // Cleared even without an active relief. Resetting fitPlaneSaved also stops fitModelFrameStep
  // from closing the same preview again on the next frame.
  st.fitIds.clear();
  st.fitOriginals.clear();
  st.fitGrids.clear();
  st.fitFields.clear();
  st.fitPlaneSaved = false;
  st.fitKey.clear();
  st.fitPlaneKey.clear();
}

void closeFitModel(AppContext& app) {
  cancelFitModelPreview(app);
  ModelFormsState& st = modelFormsOf(app);
  st.fitWindowOpen = false;
  st.fitApplied = false;
  st.modelRefreshKey.clear();
}

void fitModelFrameStep(AppContext& app) {
  const ModelFormsState& st = modelFormsOf(app);
  if (!st.fitWindowOpen && st.fitPlaneSaved) closeFitModel(app);
}

}  // namespace mirsel
