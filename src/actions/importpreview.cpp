/*
 * Keeps a model that is being imported standing in the reliefs as ordinary components until it is
 * committed or dropped. A text key built from the import settings ties the steps together:
 * updateModelImport asks the worker again when that key differs from the last one taken,
 * showImportPreview swaps the result in, and confirmModelImport commits only while the preview's
 * key equals the settings' key. When the user drags or scales the preview itself, the stored keys
 * are rewritten so that no new import starts. The preview and its keys live in ModelImportState,
 * the reliefs and the selection in ActionsState.
 */
#include "actions/importpreview.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "actions/actions_internal.h"
#include "actions/actionsstate.h"
#include "actions/calcrequest.h"
#include "actions/importmodel.h"
#include "actions/importstate.h"
#include "actions/lifecycle.h"
#include "actions/modelimport.h"
#include "actions/modelplanes.h"
#include "actions/opforms.h"
#include "actions/sourceids.h"
#include "base/jsontree.h"
#include "relief/reliefjson.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"

namespace mirsel {

namespace {

using actions_detail::clampSide;

// Moves smaller than this are no moves.
constexpr double kMoveTolerance = 1e-9;
// A plane level has to differ by more than this before a plane moves, so rounding does not mark
// the model changed frame after frame.
constexpr double kLevelTolerance = 1e-9;

bool importFormOpen(const AppContext& app) { return app.formKind == FormKind::importMesh; }

int32_t currentSide(const AppContext& app) { return clampSide(app.document->activeSide); }

bool hasPreview(const ImportPreview& p) { return p.components[0] || p.components[1]; }

// The preview was made on the side being edited.
bool previewOnCurrentSide(AppContext& app) {
  const ImportPreview& p = modelImportOf(app).preview;
  // The document is tested first because currentSide dereferences it.
  return app.document && hasPreview(p) && p.side == currentSide(app);
}

// The centre of the component's grid on the model's lattice, mm.
Vec2 gridCentre(const Relief& model, const Component& c) {
  // Half the grid's size in cells plus its cell offset, scaled to mm: with ox 0, cell 0.5, w 40
  // and cellX 10, x is 0.5 * (20 + 10) = 15.
  return {model.ox + model.cell * (c.field->w * 0.5 + c.cellX), model.oy + model.cell * (c.field->h * 0.5 + c.cellY)};
}

// A moved preview keeps its result: the keys that named the old place now name the new one.
void rekeyImportPreview(AppContext& app, const std::string& oldKey) {
  ModelImportState& st = modelImportOf(app);
  ActionsState& a = actionsOf(app);
  const std::string key = modelImportKey(app, st.importPath);
  // Each key is replaced only if it named the old place, so a result that was already out of date
  // stays so.
  if (st.preview.key == oldKey) st.preview.key = key;
  if (a.importInfo.key == oldKey) a.importInfo.key = key;
  // While an import runs, this key belongs to the request under way. Left alone, it differs from
  // the new key, and updateModelImport asks again once the worker is free.
  if (!a.modelImporting && st.lastRequestedKey == oldKey) st.lastRequestedKey = key;
}

// With the model defining the sheet's plane, the plane settings move the planes (and the preview on
// them) instead of importing again.
void followPlaneSettings(AppContext& app) {
  ModelImportState& st = modelImportOf(app);
  ActionsState& a = actionsOf(app);
  ImportPreview& p = st.preview;
  const ModelImportInfo& info = a.importInfo;
  const double e = importBaseLevel(app, info);
  const double h = info.height, s = info.sliceDepth, t = app.document->job.thickness;
  const int32_t sheet = app.document->activeSheet;
  const int32_t side = currentSide(app);
  // The offsets of this side's and the other side's part. With thickness 20, height 12, slice
  // depth 4 and base level 10, g is 10 - 8 = 2 and o is 20 - 10 - 4 = 6.
  const double g = e - (h - s), o = t - e - s;
  if (p.components[size_t(side)] && std::fabs(g - p.levels[0]) > kLevelTolerance && a.activeRelief) {
    // The relief is brought up to date before its plane height is read. The plane is then shifted
    // by the change in level, not set to it: a level going from 2 to 3.5 raises it by 1.5.
    updateRelief(*a.activeRelief);
    setPlane(*a.activeRelief, sheet, planeHeight(*a.activeRelief, sheet) + (g - p.levels[0]));
    markModelChanged(app);
  }
  if (p.components[size_t(1 - side)] && std::fabs(o - p.levels[1]) > kLevelTolerance) {
    const ReliefPtr other = reliefOfSide(app, 1 - side);
    updateRelief(*other);
    setPlane(*other, sheet, planeHeight(*other, sheet) + (o - p.levels[1]));
  }
  // Stored as the base of the next comparison, so a change is applied once. The levels are ordered
  // this side, other side, while the components are indexed by job side.
  p.levels = {g, o};
}

// The list without the preview's components; a group that holds one is copied without it.
std::vector<ComponentPtr> withoutPreview(AppContext& app, const std::vector<ComponentPtr>& list) {
  std::vector<ComponentPtr> out;
  for (const ComponentPtr& c : list) {
    if (isPreviewComponent(app, c.get())) continue;
    if (c && hasChildren(*c)) {
      std::vector<ComponentPtr> children = withoutPreview(app, c->children);
      if (children.size() != c->children.size()) {
        // The group belongs to the live model, so the shorter child list goes into a copy and the
        // views keep the preview.
        auto copy = std::make_shared<Component>(*c);
        copy->children = std::move(children);
        out.push_back(std::move(copy));
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace

// Also resets the record, which lets go of the components and clears the key. A caller that still
// needs the parts has to copy their pointers first, as confirmModelImport does.
void removeImportPreview(AppContext& app) {
  ModelImportState& st = modelImportOf(app);
  ActionsState& a = actionsOf(app);
  bool any = false;
  for (const ComponentPtr& c : st.preview.components) {
    if (!c) continue;
    any = true;
    // Wherever it is now: a side switch may have moved the models between the slots.
    for (const ReliefPtr& model : {a.activeRelief, a.sideReliefs[0], a.sideReliefs[1]})
      if (model) removeComponent(*model, c);
  }
  if (any) markModelChanged(app);
  st.preview = ImportPreview();
}

void showImportPreview(AppContext& app, ModelImportResult& result) {
  if (!app.document) return;
  ModelImportState& st = modelImportOf(app);
  ActionsState& a = actionsOf(app);
  removeImportPreview(app);
  // Makes sure there is an active relief on the current stock; the code below dereferences it
  // without a test.
  syncReliefToStock(app);
  // Asked after the old preview is gone and before the new parts go in, so that the answer
  // concerns other models only.
  const bool first = sheetHasNoModel(app);
  const ImportedParts parts = buildImportComponents(app, result, modelDisplayName(st.importPath));
  const int32_t side = currentSide(app), sheet = app.document->activeSheet;
  if (first) {
    // The previewed model defines the sheet's plane on both sides.
    for (int32_t s = 0; s < 2; ++s) {
      const ReliefPtr model = sideModel(app, s);
      if (!model) continue;
      setPlane(*model, sheet, std::numeric_limits<double>::quiet_NaN());
      setPairedPlane(*model, sheet, std::numeric_limits<double>::quiet_NaN());
    }
  }
  if (parts.top) addComponent(*a.activeRelief, parts.top, true);
  if (parts.other) {
    const ReliefPtr other = reliefOfSide(app, 1 - side);
    addComponent(*other, parts.other, true);
    // markModelChanged marks only the active relief, so the other side's is marked here.
    other->dirty = true;
  }
  ImportPreview& p = st.preview;
  p.components[size_t(side)] = parts.top;
  p.components[size_t(1 - side)] = parts.other;
  p.side = side;
  // The key the result was made for, not the form's present one: if the settings have changed
  // meanwhile, importPreviewIsCurrent stays false.
  p.key = result.info.key;
  // The position is the footprint's lower corner: at (10, 20) with a footprint of 40 x 30 the
  // centre is (30, 35).
  p.centre = result.position + result.info.footprint * 0.5;
  if (parts.top && parts.top->field) p.lastComponentCentre = gridCentre(*a.activeRelief, *parts.top);
  p.levels = importLevels(app, result.info);
  p.width = result.width;
  p.firstOnSheet = first;
  a.selectedComponentIds.clear();
  // commitPreviewOnSelectionChange reads any other selection as a pick, so without this the next
  // frame could import the model unasked.
  if (parts.top) a.selectedComponentIds.push_back(parts.top->id);
  a.activeComponentId = parts.top ? parts.top->id : 0;
  markModelChanged(app);
}

bool importPreviewIsCurrent(AppContext& app) {
  if (!app.document) return false;
  ModelImportState& st = modelImportOf(app);
  return !st.importPath.empty() && st.preview.components[size_t(currentSide(app))] &&
         st.preview.key == modelImportKey(app, st.importPath);
}

bool confirmModelImport(AppContext& app) {
  if (!importPreviewIsCurrent(app)) return false;
  ModelImportState& st = modelImportOf(app);
  const int32_t side = currentSide(app);
  // Pointers and triangle count are copied out before removeImportPreview empties the record.
  const ComponentPtr top = st.preview.components[size_t(side)];
  const ComponentPtr other = st.preview.components[size_t(1 - side)];
  const int32_t triangles = actionsOf(app).importInfo.triangleCount;
  // Taken out first so that the undo step is recorded from models without the preview; the commit
  // then adds the same parts again.
  removeImportPreview(app);
  commitImportedModel(app, top, other, modelDisplayName(st.importPath), triangles);
  // If the form stays open, the cleared key makes updateModelImport ask for a fresh preview.
  st.lastRequestedKey.clear();
  return true;
}

void syncImportWidth(AppContext& app, int32_t handle, double sx) {
  if (!importFormOpen(app) || !previewOnCurrentSide(app) || !importPreviewIsCurrent(app)) return;
  // Written as a negated comparison so that a NaN factor is turned away too.
  if (handle < 0 || handle > 7 || !(std::fabs(sx - 1) > 1e-9)) return;
  ModelImportState& st = modelImportOf(app);
  // Taken before the width changes, since the width is part of the key and rekeyImportPreview has
  // to recognise the old one.
  const std::string oldKey = modelImportKey(app, st.importPath);
  // A form width of 0 or less means the default, so the preview's real width is scaled: 80 by 1.25
  // gives 100, which then becomes an explicit width.
  const double width = st.importWidth > 0 ? st.importWidth : st.preview.width;
  st.importWidth = st.preview.width = width * sx;
  // The preview already stands at the new width: the form's new key must not import it again.
  rekeyImportPreview(app, oldKey);
}

// Detects a drag by comparing the component's grid centre with the one last seen, whatever moved
// it.
void followMovedPreview(AppContext& app) {
  if (!importFormOpen(app) || !previewOnCurrentSide(app)) return;
  ModelImportState& st = modelImportOf(app);
  const ReliefPtr& model = actionsOf(app).activeRelief;
  const ComponentPtr& c = st.preview.components[size_t(currentSide(app))];
  if (!model || !c || !c->field) return;
  const Vec2 now = gridCentre(*model, *c);
  const Vec2 d = now - st.preview.lastComponentCentre;
  if (std::fabs(d.x) < kMoveTolerance && std::fabs(d.y) < kMoveTolerance) return;
  const std::string oldKey = modelImportKey(app, st.importPath);
  // The centre is shifted by the same distance, not set to the grid's centre, because a grid of
  // whole cells need not be centred on the footprint.
  st.preview.centre = st.preview.centre + d;
  st.preview.lastComponentCentre = now;
  st.placedPath = st.importPath;
  st.placedPos = st.preview.centre;
  st.placed = true;
  rekeyImportPreview(app, oldKey);
}

void commitPreviewOnSelectionChange(AppContext& app) {
  if (!importFormOpen(app) || !previewOnCurrentSide(app)) return;
  // Waits until a drag has ended.
  if (!importPreviewIsCurrent(app) || app.edit.dragMode != 0) return;
  ActionsState& a = actionsOf(app);
  const ComponentPtr& c = modelImportOf(app).preview.components[size_t(currentSide(app))];
  const std::vector<int32_t> picked = selectedComponents(app);
  // An empty selection, or the preview together with other components, counts as a change and
  // commits.
  if (picked.size() == 1 && picked[0] == c->id) return;
  // The user picked something else: the model is imported, and the pick stays.
  const int32_t active = a.activeComponentId;
  // commitImportedModel selects the imported part, so the user's pick is saved before it and put
  // back at the end.
  const std::vector<int32_t> selected = a.selectedComponentIds;
  if (!confirmModelImport(app)) return;
  closeForm(app);
  a.activeComponentId = active;
  a.selectedComponentIds = selected;
}

void updateModelImport(AppContext& app) {
  if (!app.document) return;
  ModelImportState& st = modelImportOf(app);
  ActionsState& a = actionsOf(app);
  const bool open = importFormOpen(app);
  // A closed form drops the preview and the last key and stops here. A switch of sides drops the
  // preview too, but goes on to the request check.
  if (!open || (hasPreview(st.preview) && st.preview.side != currentSide(app))) {
    if (hasPreview(st.preview)) removeImportPreview(app);
    if (!open) {
      st.lastRequestedKey.clear();
      return;
    }
  }
  if (st.importPath.empty()) return;
  const std::string key = modelImportKey(app, st.importPath);
  // A refused request says nothing and is asked again next frame.
  if (key != st.lastRequestedKey && !a.modelImporting && requestImportModel(app, st.importPath, true, 0, 0, false))
    st.lastRequestedKey = key;
  // followPlaneSettings takes height and slice depth from importInfo, so the preview and that info
  // must both belong to the present settings.
  if (key == st.preview.key && key == a.importInfo.key && st.preview.firstOnSheet) followPlaneSettings(app);
}

void importPreviewFrameSteps(AppContext& app) {
  followMovedPreview(app);
  commitPreviewOnSelectionChange(app);
  syncSidePlanes(app);
}

Json reliefJsonWithoutPreview(AppContext& app, const Relief& model) {
  std::vector<ComponentPtr> kept = withoutPreview(app, model.components);
  // Equal sizes are not enough: a group replaced by its copy leaves the count as it was, so the
  // pointers are compared as well. Only a changed list costs a copy of the relief.
  if (kept.size() == model.components.size() &&
      std::equal(kept.begin(), kept.end(), model.components.begin()))
    return reliefToJson(model);
  Relief copy = model;
  copy.components = std::move(kept);
  return reliefToJson(copy);
}

}  // namespace mirsel
