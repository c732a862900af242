/*
 * Fits the model between the faces of the stock in one of two ways. Lowering rewrites the heights
 * of the real components live, from snapshots, through blurred bases to results; keys let each
 * stage run only when its inputs changed. Apply sets those results aside, puts the model back,
 * opens an undo step and writes them in again. Fitting complete parts has no preview: it works out
 * a plane and one scale per part and applies both directly. The snapshot, base and result lists
 * run parallel to the list of previewed ids, so they must be resized and rebuilt together.
 */
#include "panels/fitmodel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/components.h"
#include "actions/lifecycle.h"
#include "actions/modelcommands.h"
#include "actions/modelplanes.h"
#include "actions/modelundo.h"
#include "base/floattext.h"
#include "document/document.h"
#include "relief/filters.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "toolpaths/toolpath.h"
#include "views/componenttransforms.h"
#include "views/modeldepth.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

constexpr double kFitNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kFitFullShare = 99.999999999;  // a share at or above this leaves the heights alone

FitModelState& fitStateOf(AppContext& app) { return viewsOf(app).fitModel; }

// Null without a document as well, so callers that find a relief here can use app.document without
// testing it.
Relief* fitRelief(AppContext& app) { return app.document ? actionsOf(app).activeRelief.get() : nullptr; }

// The visible top-level components of the active sheet that have a field, in tree order.
std::vector<ComponentPtr> fitTopLevelParts(AppContext& app) {
  std::vector<ComponentPtr> out;
  Relief* relief = fitRelief(app);
  if (!relief) return out;
  for (const ComponentPtr& c : shownComponents(app))
    if (componentSheet(*relief, *c) == app.document->activeSheet) out.push_back(c);
  return out;
}

// The parts: those top-level components that build up the model.
std::vector<ComponentPtr> fitBuildingParts(AppContext& app) {
  std::vector<ComponentPtr> out;
  for (const ComponentPtr& c : fitTopLevelParts(app))
    if (modeBuildsUp(*c)) out.push_back(c);
  return out;
}

// A part's height above the zero plane and how far it reaches with its children and its twin.
struct FitPartSize {
  double height = 0;
  double reach = 0;
};

FitPartSize fitPartSize(AppContext& app, Relief& relief, const ComponentPtr& c) {
  return {componentZPlacement(relief, c).height, componentReach(app, c)};
}

// The toolpaths of the active sheet made from the model, in the document's order.
std::vector<int32_t> fitModelToolpathIds(AppContext& app) {
  std::vector<int32_t> out;
  for (const Toolpath& tp : app.document->toolpaths)
    if ((tp->opKind == "3D Finishing" || tp->opKind == "3D Roughing") && tp->sheet == app.document->activeSheet)
      out.push_back(tp->id);
  return out;
}

// The shared end of both modes. Setting fitApplied turns the window to its result page, and the
// toolpath list gathered here is what that page offers to recalculate. Returns true so that
// callers can pass it straight on as "changed".
bool fitFinish(AppContext& app, const std::string& status) {
  markModelChanged(app);
  app.document->modified = true;
  modelFormsOf(app).fitApplied = true;
  fitStateOf(app).modelToolpaths = fitModelToolpathIds(app);
  setStatus(app, status);
  return true;
}

// The ids the preview handles: every part with its descendants, each once, those with a field.
std::vector<int32_t> fitPreviewIds(AppContext& app, const Relief& relief) {
  std::vector<int32_t> tops;
  for (const ComponentPtr& c : fitTopLevelParts(app)) tops.push_back(c->id);
  std::vector<int32_t> out;
  for (int32_t id : expandIds(relief, tops)) {
    const ComponentPtr c = findComponent(relief, id);
    // The order of expansion is kept, because updateFitPreview compares the whole list with the
    // last one and starts afresh on any difference.
    if (c && c->field && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  }
  return out;
}

// Takes a snapshot of every component met for the first time or changed by something else since
// the preview wrote it; the caches are then stale.
void fitCaptureSnapshots(ModelFormsState& st, const Relief& relief) {
  // New entries start without a field, which marks them as not captured yet.
  const size_t n = st.fitIds.size();
  st.fitOriginals.resize(n);
  st.fitGrids.resize(n);
  st.fitFields.resize(n);
  for (size_t k = 0; k < n; ++k) {
    const ComponentPtr c = findComponent(relief, st.fitIds[k]);
    if (!c) continue;
    // Compares grid pointers, not heights: a component still holding the grid the preview wrote is
    // unchanged. Any other grid was put there by something else and becomes the new original.
    if (st.fitOriginals[k].field && c->field == st.fitFields[k]) continue;
    st.fitOriginals[k] = FitOriginal{c->field, c->mask, c->baseHeight};
    st.fitGrids[k] = nullptr;
    st.fitFields[k] = nullptr;
    st.fitKey.clear();
    st.fitPlaneKey.clear();
  }
}

void fitMakeBases(const FitModelState& fit, ModelFormsState& st, const Relief& relief) {
  // The base depends on the snapshot and the detail size only, so moving the share or plane slider
  // does not repeat the blur.
  const std::string key = formatFloat(fit.detail);
  if (key == st.fitKey) return;
  st.fitKey = key;
  // Turns the detail size into grid cells: 5 with a cell of 0.5 gives a radius of 10.
  const double radius = fit.detail / relief.cell;
  for (size_t k = 0; k < st.fitOriginals.size(); ++k) {
    const FitOriginal& o = st.fitOriginals[k];
    st.fitGrids[k] = o.field ? maskedBlur(*o.field, o.mask, radius) : nullptr;
  }
  st.fitPlaneKey.clear();
}

void fitMakeResults(AppContext& app, const FitModelState& fit, ModelFormsState& st, Relief& relief) {
  const std::string key = formatFloat(fit.share) + ":" + formatFloat(fit.detail) + ":" + formatFloat(fit.plane);
  if (key == st.fitPlaneKey) return;
  st.fitPlaneKey = key;
  for (size_t k = 0; k < st.fitIds.size(); ++k) {
    const ComponentPtr c = findComponent(relief, st.fitIds[k]);
    const FitOriginal& o = st.fitOriginals[k];
    if (!c || !o.field) {
      st.fitFields[k] = nullptr;
      continue;
    }
    // At full share, or without a base, the original grid itself goes back instead of a recomputed
    // one. Recording it in fitFields keeps fitCaptureSnapshots from taking it for a foreign
    // change.
    if (fit.share >= kFitFullShare || !st.fitGrids[k]) {
      c->field = o.field;
      c->mask = o.mask;
      c->baseHeight = o.baseHeight;
      st.fitFields[k] = o.field;
      continue;
    }
    const ReduceResult r = reduceHeight(*o.field, *st.fitGrids[k], o.mask, fit.share / 100);
    c->field = r.grid;
    c->mask = o.mask;
    // The base height shrinks by the factor the reduction reports, always starting from the
    // snapshot, so repeated slider moves do not add up.
    c->baseHeight = r.keep * o.baseHeight;
    st.fitFields[k] = r.grid;
  }
  // A NaN start means the sheet had no plane to move.
  if (!std::isnan(st.fitPlane)) setSheetModelZ(app, fit.plane, false);
  markModelChanged(app);
}

// The highest defined height of a snapshot over the cells its mask includes, at least 0.
double fitSnapshotTop(const FitOriginal& o) {
  double top = 0;
  const std::vector<float>& data = o.field->data;
  for (size_t i = 0; i < data.size(); ++i)
    if (maskIncludes(o.mask, data.size(), i) && !std::isnan(data[i])) top = std::max(top, double(data[i]));
  return top;
}

}  // namespace

// Finds the tallest extent above the zero plane and the deepest one below it over all the parts,
// then places the plane so that both have room.
double fitTargetPlane(AppContext& app) {
  Relief* relief = fitRelief(app);
  if (!relief) return kFitNaN;
  const double plane = currentPlaneHeight(app);
  const double t = app.document->job.thickness;
  if (std::isnan(plane) || !(t > 0)) return plane;
  double up = 0, down = 0;
  for (const ComponentPtr& p : fitBuildingParts(app)) {
    const FitPartSize z = fitPartSize(app, *relief, p);
    // A NaN leaves the maximum as it is.
    if (z.height > up) up = z.height;
    if (z.reach - z.height > down) down = z.reach - z.height;
  }
  // With enough room the plane moves only as far as it must: thickness 20, up 6 and down 8 allow 6
  // to 12, so a plane at 3 goes to 6 and one at 10 stays.
  if (t >= up + down) return std::clamp(plane, up, t - down);
  // With too little room the thickness is split in proportion, so both extremes shrink alike:
  // thickness 10, up 12 and down 8 put the plane at 6, and 6/12 equals 4/8. The sum exceeds a
  // positive thickness here, so it is not 0.
  return t * up / (up + down);
}

std::vector<FitItem> fitCompletePartsPlan(AppContext& app) {
  std::vector<FitItem> items;
  const double c = fitTargetPlane(app);
  Relief* relief = fitRelief(app);
  if (!relief) return items;
  const double t = app.document->job.thickness;
  if (!(t > 0) || std::isnan(c)) return items;
  for (const ComponentPtr& p : fitBuildingParts(app)) {
    const FitPartSize z = fitPartSize(app, *relief, p);
    // f is the extent above the plane and l the extent below it.
    const double f = z.height, h = z.reach, l = std::max(h - f, 0.0);
    double s = 1;
    if (c + 1e-9 < f) {
      const double q = c / f;
      s = std::isnan(q) || q >= 1 ? 1 : q;
    }
    // One factor scales the whole part, so the tighter side decides. With thickness 10 and the
    // plane at 6, a part reaching 8 up and 8 down gets min(0.75, 0.5) = 0.5, and its reach goes
    // from 16 to 8.
    if (t - c + 1e-9 < l) {
      const double q = (t - c) / l;
      if (!std::isnan(q)) s = std::min(s, q);
    }
    if (s < 0.999999999) items.push_back({p->id, p->name, h * s, s});
  }
  return items;
}

bool fitCompleteParts(AppContext& app) {
  // Plan and plane are both worked out before anything changes, since the scales refer to the
  // model and plane as they stand now.
  const std::vector<FitItem> items = fitCompletePartsPlan(app);
  const double c = fitTargetPlane(app);
  if (items.empty() && (std::isnan(c) || std::abs(c - currentPlaneHeight(app)) <= 1e-9)) return false;
  pushUndo(app, "Fit complete parts to stock", false, false, true);
  setSheetModelZ(app, c, true);
  for (const FitItem& item : items) {
    scaleComponentHeights(app, {item.componentId}, item.scale, "Resize component height", false, false, true);
    transformOtherSideTwins(app, {item.componentId}, "", 0, 1, 1);
  }
  return fitFinish(app, "Complete parts fitted inside the stock");
}

void updateFitPreview(AppContext& app) {
  Relief* relief = fitRelief(app);
  FitModelState& fit = fitStateOf(app);
  if (!relief || fit.completeParts) return;
  ModelFormsState& st = modelFormsOf(app);
  const std::vector<int32_t> ids = fitPreviewIds(app, *relief);
  if (ids != st.fitIds || !st.fitPlaneSaved) {
    // The old preview has to be put back before the plane is read, because it may have moved the
    // plane and fitPlane must hold the height from before.
    cancelFitModelPreview(app);
    st.fitIds = ids;
    st.fitPlane = currentPlaneHeight(app);
    st.fitPlaneSaved = true;
  }
  // The order matters: new snapshots clear the keys of the two later stages, and the results need
  // the bases.
  fitCaptureSnapshots(st, *relief);
  fitMakeBases(fit, st, *relief);
  fitMakeResults(app, fit, st, *relief);
}

double fitPlaneShift(AppContext& app) {
  const ModelFormsState& st = modelFormsOf(app);
  if (!st.fitPlaneSaved || std::isnan(st.fitPlane)) return 0;
  return fitStateOf(app).plane - st.fitPlane;
}

bool fitModelCommand(AppContext& app) {
  FitModelState& fit = fitStateOf(app);
  if (fit.completeParts) return fitCompleteParts(app);
  // Catches slider moves made since the last frame's preview, so that what is recorded matches the
  // current settings.
  updateFitPreview(app);
  ModelFormsState& st = modelFormsOf(app);
  if (st.fitIds.empty()) return false;
  if (fit.share >= kFitFullShare && std::abs(fitPlaneShift(app)) < 1e-9) {
    setStatus(app, "Nothing to change: move the slider first");
    return false;
  }
  // What the preview made, kept while the preview is put back so that the step records the model
  // as it was before it.
  const std::vector<int32_t> parts = st.fitIds;
  const std::vector<FitOriginal> snapshots = st.fitOriginals;
  const std::vector<HeightGridPtr> results = st.fitFields;
  const double plane = fit.plane, startPlane = st.fitPlane;
  Relief& relief = *fitRelief(app);
  std::vector<double> baseHeights;
  // The reduced base heights exist only in the live components, so they are read before the cancel
  // below puts the originals back.
  for (int32_t id : parts) {
    const ComponentPtr c = findComponent(relief, id);
    baseHeights.push_back(c ? c->baseHeight : 0.0);
  }
  cancelFitModelPreview(app);
  const bool twin = hasOtherSideTwin(app, parts) || app.document->job.doubleSided;
  pushUndo(app, "Fit model to material", false, false, twin);
  for (size_t k = 0; k < parts.size(); ++k) {
    const ComponentPtr c = findComponent(relief, parts[k]);
    // An empty result belongs to a component that had vanished or had no field; it is left as it
    // is.
    if (!c || k >= results.size() || !results[k]) continue;
    c->field = results[k];
    c->mask = snapshots[k].mask;
    c->baseHeight = baseHeights[k];
  }
  if (!std::isnan(startPlane)) setSheetModelZ(app, plane, true);
  transformOtherSideTwins(app, parts, "", 0, 1, 1);
  return fitFinish(app, "The model was fitted to the material");
}

std::vector<double> partFullHeights(AppContext& app) {
  std::vector<double> out;
  Relief* relief = fitRelief(app);
  if (!relief) return out;
  const ModelFormsState& st = modelFormsOf(app);
  for (const ComponentPtr& p : fitBuildingParts(app)) {
    double m = 0;
    // The part's height is the highest among itself and its descendants, each scaled by its own
    // zScale. Reading snapshots instead of live grids keeps the figure steady while the share
    // slider moves.
    for (int32_t id : expandIds(*relief, {p->id})) {
      const auto at = std::find(st.fitIds.begin(), st.fitIds.end(), id);
      if (at == st.fitIds.end()) continue;
      const size_t k = size_t(at - st.fitIds.begin());
      const ComponentPtr c = findComponent(*relief, id);
      if (!c || k >= st.fitOriginals.size() || !st.fitOriginals[k].field) continue;
      m = std::max(m, fitSnapshotTop(st.fitOriginals[k]) * c->zScale);
    }
    out.push_back(m);
  }
  return out;
}

double fitShareForPlane(AppContext& app) {
  const double p = fitStateOf(app).plane;
  // A plane at the surface leaves no height to fit into, so no reduction is proposed.
  if (p <= 1e-6) return 100;
  double share = 100;
  for (double m : partFullHeights(app)) {
    if (!(p < m)) continue;
    // A fit that needs less than one percent is no fit.
    if (p / m < 0.01) return 100;
    // The tallest part decides: with the plane at 6, heights of 8 and 10 give 75 and then 60.
    share = std::min(share, p / m * 100);
  }
  return std::clamp(share, 1.0, 100.0);
}

}  // namespace mirsel
