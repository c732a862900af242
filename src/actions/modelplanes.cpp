/*
 * Decides the level an imported model sits at and keeps the planes of the two sides consistent.
 * importBaseLevel takes the existing plane when a model stands on the sheet and otherwise the
 * typed or default level; importLevels turns that level into one z offset per side. syncSidePlanes
 * writes to both reliefs but treats the current side as the leading one. NaN stands for a missing
 * plane throughout.
 */
#include "actions/modelplanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "actions/actions_internal.h"
#include "actions/actionsstate.h"
#include "actions/importstate.h"
#include "actions/modelimport.h"
#include "document/sheets.h"
#include "relief/relief.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

using actions_detail::clampSide;

// NaN carries through subtraction, so a thickness minus a missing plane is again a missing plane.
const double kNoPlane = std::numeric_limits<double>::quiet_NaN();
// Two planes closer than this count as one.
constexpr double kPlaneTolerance = 1e-9;

bool modelStandsOnSheet(AppContext& app, const Relief& model, int32_t sheet) {
  for (const ComponentPtr& c : model.components)
    if (c && c->field && modeBuildsUp(*c) && componentSheet(model, *c) == sheet && !isPreviewComponent(app, c.get()))
      return true;
  return false;
}

// The sheet's plane on a model when a building-up component stands there, else NaN.
double usedPlane(const Relief& model, int32_t sheet) {
  // The component test comes first, so a plane stored for a sheet where nothing builds up is not
  // used.
  return sheetHasBuildingComponents(model, sheet) ? planeHeight(model, sheet) : kNoPlane;
}

double jobThickness(const AppContext& app) { return app.document ? app.document->job.thickness : 0; }

bool bothSidesWanted(AppContext& app) {
  return app.document && app.document->job.doubleSided && !modelImportOf(app).importThisSideOnly;
}

}  // namespace

bool sheetHasNoModel(AppContext& app) {
  if (!app.document) return true;
  const DocumentData& doc = *app.document;
  const int32_t current = clampSide(doc.activeSide);
  for (int32_t side = 0; side < 2; ++side) {
    // In a single-sided job a model on the inactive side does not count.
    if (!doc.job.doubleSided && side != current) continue;
    const ReliefPtr model = sideModel(app, side);
    if (model && modelStandsOnSheet(app, *model, doc.activeSheet)) return false;
  }
  return true;
}

double defaultImportLevel(AppContext& app, const ModelImportInfo& info) {
  const double h = info.height, s = info.sliceDepth;
  // Both sides' parts get the same z offset, (T - h) / 2: the model sits in the middle of the stock.
  if (bothSidesWanted(app)) return (jobThickness(app) - h) * 0.5 + (h - s);
  // With height 10 and slice depth 4 the level is 6, which gives this side an offset of 0 in
  // importLevels.
  return h - s;
}

double importBaseLevel(AppContext& app, const ModelImportInfo& info) {
  const ReliefPtr& model = actionsOf(app).activeRelief;
  // sheetHasNoModel returns true without a document, so app.document can be dereferenced inside
  // this branch. If both plane lookups give NaN, control falls through to the typed or default
  // level.
  if (!sheetHasNoModel(app) && model && !model->legacyZ) {
    updateRelief(*model);
    const int32_t sheet = app.document->activeSheet;
    double p = planeHeight(*model, sheet);
    // A side without a model of its own stands on the level the other side leaves; its plane list
    // may not reach the sheet yet.
    if (std::isnan(p)) p = pairedPlaneHeight(*model, sheet);
    if (!std::isnan(p)) return p;
  }
  const ModelImportState& st = modelImportOf(app);
  return st.importPlaceByHand ? st.importPlaneDepth : defaultImportLevel(app, info);
}

std::array<double, 2> importLevels(AppContext& app, const ModelImportInfo& info) {
  const double e = importBaseLevel(app, info);
  const double h = info.height, s = info.sliceDepth;
  // For thickness 20, height 10 and slice depth 4, the default double-sided level is 5 + 6 = 11.
  // The offsets are then 11 - 6 = 5 and 20 - 11 - 4 = 5, equal on both sides.
  return {e - (h - s), jobThickness(app) - e - s};
}

double currentPlaneHeight(AppContext& app) {
  const ReliefPtr& model = actionsOf(app).activeRelief;
  if (!model || model->legacyZ || !app.document) return kNoPlane;
  updateRelief(*model);
  return planeHeight(*model, app.document->activeSheet);
}

void syncSidePlanes(AppContext& app) {
  if (!app.document) return;
  ActionsState& a = actionsOf(app);
  const DocumentData& doc = *app.document;
  for (int32_t side = 0; side < 2; ++side) {
    const ReliefPtr model = sideModel(app, side);
    if (model && model->activeSheet != doc.activeSheet) {
      model->activeSheet = doc.activeSheet;
      model->dirty = true;
    }
  }
  const ReliefPtr current = a.activeRelief;
  if (!current) return;
  const ReliefPtr other = sideModel(app, 1 - clampSide(doc.activeSide));
  // Without two distinct sides no level is left by another side, so recorded pairs are dropped.
  // The emptiness test avoids marking a relief dirty on every frame.
  if (!doc.job.doubleSided || !other || other == current) {
    for (const ReliefPtr& model : {current, other})
      if (model && !model->pairedPlanes.empty()) {
        model->pairedPlanes.clear();
        model->dirty = true;
      }
    return;
  }
  updateRelief(*current);
  updateRelief(*other);
  // A document with an empty sheet list is still handled as having one sheet.
  const int32_t sheets = std::max<int32_t>(int32_t(doc.sheets.size()), 1);
  for (int32_t i = 0; i < sheets; ++i) {
    const double t = sheetThickness(doc, i);
    const double top = usedPlane(*current, i), under = usedPlane(*other, i);
    setPairedPlane(*other, i, t - top);
    setPairedPlane(*current, i, t - under);
    // Only the other side is moved, and only where both sides have a plane in use. With thickness
    // 20 and the current plane at 12, an other plane at 7 is set to 8; one already at 8 is left
    // alone.
    if (!std::isnan(top) && !std::isnan(under) && std::fabs(under - (t - top)) > kPlaneTolerance)
      setPlane(*other, i, t - top);
  }
  if (current->dirty) a.modelChanged = true;
  updateRelief(*current);
  updateRelief(*other);
}

}  // namespace mirsel
