/*
 * Keeps trial results of smoothing and height reduction in the real components and turns them into
 * one undoable step on demand. An update settles the targets, takes their originals, and
 * recomputes from those originals only if a key has changed. A restore puts the originals back and
 * empties the lists. The apply commands copy the originals out, restore, push the undo and only
 * then compute again, so that the recorded state is the one before the preview. Whether a
 * component is still previewed is decided by comparing its field pointer with the grid the preview
 * stored.
 */
#include "panels/componentpreviews.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/components.h"
#include "actions/lifecycle.h"
#include "actions/modelcommands.h"
#include "actions/modelundo.h"
#include "actions/sourceids.h"
#include "actions/tiltfade.h"
#include "base/floattext.h"
#include "panels/commandframe.h"
#include "panels/panelsstate.h"
#include "relief/filters.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"

namespace mirsel {

namespace {

Relief* previewModel(AppContext& app) {
  return app.document ? actionsOf(app).activeRelief.get() : nullptr;
}

// The selection expanded into its groups: components with a field that are not groups, each once.
std::vector<int32_t> fieldTargets(AppContext& app) {
  std::vector<int32_t> out;
  const Relief* model = previewModel(app);
  if (!model) return out;
  for (int32_t id : expandIds(*model, selectedComponents(app))) {
    const ComponentPtr c = findComponent(*model, id);
    if (!c || !c->field || hasChildren(*c)) continue;
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  }
  return out;
}

// Stamps of the top-level building-up components among ids, after the composite is current.
std::vector<BottomStamp> bottomStamps(Relief& model, const std::vector<int32_t>& ids) {
  updateRelief(model);
  std::vector<BottomStamp> out;
  for (const ComponentPtr& c : model.components) {
    if (!modeBuildsUp(*c) || std::find(ids.begin(), ids.end(), c->id) == ids.end()) continue;
    out.push_back({c->id, c->topGap, c->cachedHeight});
  }
  return out;
}

// The top-level components that hold any of the ids (themselves when at top level).
std::vector<int32_t> topLevelHolders(const Relief& model, const std::vector<int32_t>& ids) {
  std::vector<int32_t> out;
  for (const ComponentPtr& c : model.components) {
    const std::vector<int32_t> inside = expandIds(model, {c->id});
    const bool holds =
        std::any_of(ids.begin(), ids.end(), [&](int32_t id) { return std::find(inside.begin(), inside.end(), id) != inside.end(); });
    if (holds) out.push_back(c->id);
  }
  return out;
}

// A component's top sits at the model top minus its top gap: as its height changes, the gap
// changes by as much the other way, so its bottom stays where it was.
void keepBottoms(Relief& model, const std::vector<BottomStamp>& stamps) {
  // Groups have to follow their changed children before heights are read, because a stamp can
  // belong to a group.
  refreshGroups(model);
  for (const BottomStamp& s : stamps) {
    const ComponentPtr c = findComponent(model, s.id);
    // With a stamped gap of 2 and height of 5 the bottom lies 7 below the model top; lowered to
    // height 3, the gap becomes 2 - (3 - 5) = 4, and 4 + 3 is 7 again. Starting from the stamp
    // instead of the current gap keeps repeated calls from adding up.
    if (c) c->topGap = s.topGap - (maxComponentHeight(c.get()) - s.height);
  }
}

// Common end of the apply commands, called once the fields are final so that the twins on the
// other side follow the finished shape. It uses app.document unchecked: callers must already have
// found a model, which implies a document.
void finishApply(AppContext& app, const std::vector<int32_t>& ids) {
  transformOtherSideTwins(app, ids, "", 0, 1, 1);
  markModelChanged(app);
  app.document->modified = true;
}

// Gives every listed component that has no original yet, or whose field something else replaced
// (it no longer holds the preview's), a fresh original; true when any got one.
template <typename Original, typename Take>
bool takeOriginals(const Relief& model, const std::vector<int32_t>& ids, std::vector<Original>& originals,
                   std::vector<HeightGridPtr>& previewGrids, Take take) {
  bool changed = false;
  // Entries added by the resize are empty, and an original with a null field reads as "none taken
  // yet".
  originals.resize(ids.size());
  previewGrids.resize(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    const ComponentPtr c = findComponent(model, ids[i]);
    if (!c || !c->field) continue;
    // The same pointer means the component still holds what the preview put there, so its original
    // stands. Any other grid came from elsewhere and becomes the new original.
    if (originals[i].field && c->field == previewGrids[i]) continue;
    originals[i] = take(*c, i);
    // With no preview grid at this index, putBackOriginals skips the component until the next
    // computation, so a restore in between cannot act on an outdated grid.
    previewGrids[i] = nullptr;
    changed = true;
  }
  return changed;
}

// Puts the originals back into the listed components that still hold the preview's field; a
// component that something else changed meanwhile keeps that change. True when any went back.
template <typename Original, typename Put>
bool putBackOriginals(const Relief& model, const std::vector<int32_t>& ids, const std::vector<Original>& originals,
                      const std::vector<HeightGridPtr>& previewGrids, Put put) {
  bool restored = false;
  for (size_t i = 0; i < ids.size() && i < originals.size() && i < previewGrids.size(); ++i) {
    const ComponentPtr c = findComponent(model, ids[i]);
    // A null preview grid means nothing was computed for this index, so there is nothing to take
    // back.
    if (!c || !previewGrids[i] || c->field != previewGrids[i] || !originals[i].field) continue;
    put(*c, originals[i]);
    restored = true;
  }
  return restored;
}

// ---- Smoothing ----

std::string smoothKey(const ModelFormsState& forms) {
  return formatFloat(forms.smoothStrength) + ":" + (forms.keepOutline ? "true" : "false");
}

// Computes every listed component from its original, not from the field it holds now: going from
// strength 3 to 5 gives the result for 5, not 5 on top of 3. The returned list stays parallel to
// ids, with null where a component or its original is absent.
std::vector<HeightGridPtr> smoothAll(AppContext& app, Relief& model, const std::vector<int32_t>& ids,
                                     const std::vector<SmoothOriginal>& originals) {
  const ModelFormsState& forms = modelFormsOf(app);
  const double width = smoothingWidth(forms.smoothStrength);
  std::vector<HeightGridPtr> out;
  for (size_t i = 0; i < ids.size(); ++i) {
    const ComponentPtr c = findComponent(model, ids[i]);
    if (!c || i >= originals.size() || !originals[i].field) {
      out.push_back(nullptr);
      continue;
    }
    const SmoothOriginal& o = originals[i];
    // The original shares its grid with nobody's working data only because of this copy; smoothing
    // the shared grid in place would destroy what a restore needs.
    c->field = copyHeightGrid(*o.field);
    // Mask and cell position go back together with the field, so that nothing an earlier pass did
    // to them carries over into this one.
    c->mask = o.mask;
    c->cellX = o.cellX;
    c->cellY = o.cellY;
    smoothComponent(*c, width, forms.keepOutline);
    // Read after smoothing, so the list holds the grid the component really ended up with; the
    // later pointer comparisons depend on that.
    out.push_back(c->field);
  }
  model.dirty = true;
  return out;
}

// The original keeps the component's grid pointer without copying the heights, which works because
// smoothAll smooths a copy.
bool takeSmoothOriginals(Relief& model, SmoothPreviewState& st) {
  return takeOriginals(model, st.ids, st.originals, st.previewGrids, [](const Component& c, size_t) {
    return SmoothOriginal{c.field, c.mask, c.cellX, c.cellY};
  });
}

// ---- Height reduction ----

std::vector<HeightGridPtr> reduceAll(AppContext& app, Relief& model, ReducePreviewState& st) {
  const double fraction = modelFormsOf(app).newHeightPercent / 100;
  std::vector<HeightGridPtr> out;
  for (size_t i = 0; i < st.ids.size(); ++i) {
    const ComponentPtr c = findComponent(model, st.ids[i]);
    // Both the original and its blurred base are needed. A missing one leaves a null in the list
    // so that later entries keep their index.
    if (!c || i >= st.originals.size() || !st.originals[i].field || i >= st.baseGrids.size() || !st.baseGrids[i]) {
      out.push_back(nullptr);
      continue;
    }
    const ReduceOriginal& o = st.originals[i];
    ReduceResult r = reduceHeight(*o.field, *st.baseGrids[i], o.mask, fraction);
    c->field = r.grid;
    c->mask = o.mask;
    // Scaled from the original base height, so recomputing does not shrink it again: a base of 2
    // with keep 0.5 gives 1 however often this runs.
    c->baseHeight = r.keep * o.baseHeight;
    out.push_back(r.grid);
  }
  // Only after the loop, since the height of a top-level group depends on all the children lowered
  // in it.
  keepBottoms(model, st.stamps);
  model.dirty = true;
  return out;
}

// Sizes baseGrids here because takeOriginals handles only the other two lists. A base belongs to
// one original, so taking a new original drops the old base; the caller then clears detailKey to
// have it made again.
bool takeReduceOriginals(Relief& model, ReducePreviewState& st) {
  st.baseGrids.resize(st.ids.size());
  return takeOriginals(model, st.ids, st.originals, st.previewGrids, [&st](const Component& c, size_t i) {
    st.baseGrids[i] = nullptr;
    return ReduceOriginal{c.field, c.mask, c.baseHeight};
  });
}

// Expects baseGrids to be as long as originals already, as takeReduceOriginals leaves it. The
// division turns the detail size into a radius in grid cells: a size of 2 with a cell of 0.5 blurs
// over 4 cells.
void makeBaseGrids(AppContext& app, Relief& model, ReducePreviewState& st) {
  const double radius = modelFormsOf(app).keepDetailsUpTo / model.cell;
  for (size_t i = 0; i < st.originals.size(); ++i) {
    const ReduceOriginal& o = st.originals[i];
    st.baseGrids[i] = o.field ? maskedBlur(*o.field, o.mask, radius) : nullptr;
  }
  ++st.baseComputations;
}

// The two counters are left alone, so they run on across previews.
void clearReduce(ReducePreviewState& st) {
  st.ids.clear();
  st.originals.clear();
  st.baseGrids.clear();
  st.previewGrids.clear();
  st.stamps.clear();
  st.detailKey.clear();
  st.key.clear();
}

}  // namespace

ComponentPreviews& componentPreviewsOf(AppContext& app) {
  PanelsState& p = panelsOf(app);
  if (!p.componentPreviews) p.componentPreviews = std::make_shared<ComponentPreviews>();
  return *p.componentPreviews;
}

std::vector<int32_t> smoothComponentTargets(AppContext& app) { return fieldTargets(app); }
std::vector<int32_t> reduceComponentTargets(AppContext& app) { return fieldTargets(app); }

// Cheap enough to call each frame: without new targets, replaced fields or changed settings it
// returns at the key comparison. The first two cases empty the key, which can never equal a fresh
// one because that always contains a colon.
void updateSmoothPreview(AppContext& app) {
  Relief* model = previewModel(app);
  if (!model) return;
  SmoothPreviewState& st = componentPreviewsOf(app).smooth;
  const std::vector<int32_t> targets = smoothComponentTargets(app);
  if (targets != st.ids) {
    // The restore needs the old ids to find the components it has to put back, so it must run
    // before the new targets are stored.
    restoreSmoothPreview(app);
    st.ids = targets;
  }
  if (takeSmoothOriginals(*model, st)) st.key.clear();
  std::string key = smoothKey(modelFormsOf(app));
  if (key == st.key) return;
  st.key = std::move(key);
  st.previewGrids = smoothAll(app, *model, st.ids, st.originals);
  ++st.computations;
  markModelChanged(app);
}

void restoreSmoothPreview(AppContext& app) {
  SmoothPreviewState& st = componentPreviewsOf(app).smooth;
  if (Relief* model = previewModel(app)) {
    const bool restored =
        putBackOriginals(*model, st.ids, st.originals, st.previewGrids, [](Component& c, const SmoothOriginal& o) {
          c.field = o.field;
          c.mask = o.mask;
          c.cellX = o.cellX;
          c.cellY = o.cellY;
        });
    if (restored) {
      refreshGroups(*model);
      markModelChanged(app);
    }
  }
  // Emptied even without a model, so a preview ends here in every case.
  st.ids.clear();
  st.originals.clear();
  st.previewGrids.clear();
  st.key.clear();
}

bool applySmooth(AppContext& app, bool resetStrength) {
  // Brings targets and originals up to date first, so that the command works on the present
  // selection even if the last preview was made for another.
  updateSmoothPreview(app);
  Relief* model = previewModel(app);
  SmoothPreviewState& st = componentPreviewsOf(app).smooth;
  if (!model || st.ids.empty()) {
    if (app.document) setStatus(app, "Select the components to smooth");
    return false;
  }
  // Copies, because the restore below empties the lists in the state.
  const std::vector<int32_t> ids = st.ids;
  const std::vector<SmoothOriginal> originals = st.originals;
  restoreSmoothPreview(app);
  pushUndo(app, "Smooth components", false, false, hasOtherSideTwin(app, ids));
  // Taken after the restore and before smoothing, so the stamps hold the heights of the original
  // shapes.
  const std::vector<BottomStamp> stamps = bottomStamps(*model, ids);
  smoothAll(app, *model, ids, originals);
  keepBottoms(*model, stamps);
  finishApply(app, ids);
  setStatus(app, "Smoothed " + componentCountText(int64_t(ids.size())));
  // The preview lists are empty now, so an open form takes the smoothed fields as its next
  // originals; keeping the strength would smooth them a second time.
  if (resetStrength) modelFormsOf(app).smoothStrength = 0;
  return true;
}

// Works with two keys because the blurred bases depend on the detail size alone. Changing the
// height from 50 to 40 percent reuses them and runs only the reduction, while a new detail size
// clears the second key and runs both.
void updateReducePreview(AppContext& app) {
  Relief* model = previewModel(app);
  if (!model) return;
  ReducePreviewState& st = componentPreviewsOf(app).reduce;
  const std::vector<int32_t> targets = reduceComponentTargets(app);
  if (targets != st.ids) {
    restoreReducePreview(app);
    st.ids = targets;
    // Stamped after the restore, while the heights are unreduced, and for the top-level holders,
    // because lowering a child inside a group changes the height of the whole group.
    st.stamps = bottomStamps(*model, topLevelHolders(*model, targets));
  }
  if (takeReduceOriginals(*model, st)) {
    st.detailKey.clear();
    st.key.clear();
  }
  const ModelFormsState& forms = modelFormsOf(app);
  std::string detail = formatFloat(forms.keepDetailsUpTo);
  if (detail != st.detailKey) {
    st.detailKey = std::move(detail);
    makeBaseGrids(app, *model, st);
    st.key.clear();
  }
  std::string key = formatFloat(forms.newHeightPercent) + ":" + st.detailKey;
  if (key == st.key) return;
  st.key = std::move(key);
  st.previewGrids = reduceAll(app, *model, st);
  ++st.computations;
  markModelChanged(app);
}

void restoreReducePreview(AppContext& app) {
  ReducePreviewState& st = componentPreviewsOf(app).reduce;
  if (Relief* model = previewModel(app)) {
    bool restored =
        putBackOriginals(*model, st.ids, st.originals, st.previewGrids, [](Component& c, const ReduceOriginal& o) {
          c.field = o.field;
          c.mask = o.mask;
          c.baseHeight = o.baseHeight;
        });
    // A gap that differs counts as restored by itself, so the model is recomposed even if no field
    // went back. The tolerance keeps rounding noise from marking the model as changed.
    for (const BottomStamp& s : st.stamps) {
      const ComponentPtr c = findComponent(*model, s.id);
      if (c && std::fabs(c->topGap - s.topGap) > 1e-12) {
        c->topGap = s.topGap;
        restored = true;
      }
    }
    if (restored) {
      refreshGroups(*model);
      model->dirty = true;
      markModelChanged(app);
    }
  }
  clearReduce(st);
}

bool applyReduceHeight(AppContext& app) {
  updateReducePreview(app);
  Relief* model = previewModel(app);
  ReducePreviewState& st = componentPreviewsOf(app).reduce;
  if (!model || st.ids.empty()) {
    if (app.document) setStatus(app, "Select the components to lower");
    return false;
  }
  // The whole state is copied, bases and stamps included, so the final computation needs neither a
  // new blur nor new stamps after the restore has cleared them.
  ReducePreviewState kept = st;
  const double percent = modelFormsOf(app).newHeightPercent;
  restoreReducePreview(app);
  pushUndo(app, "Reduce height", false, false, hasOtherSideTwin(app, kept.ids));
  reduceAll(app, *model, kept);
  finishApply(app, kept.ids);
  clearReduce(st);
  // Rounding a non-finite or huge value to an integer has no defined result, hence the 0 and the
  // clamp; 37.6 is shown as 38.
  const long long shown = std::isfinite(percent) ? std::llround(std::clamp(percent, -1e15, 1e15)) : 0;
  setStatus(app, "Lowered " + componentCountText(int64_t(kept.ids.size())) + " to " + std::to_string(shown) +
                     " % of their height");
  return true;
}

// Reads the originals, so the answer does not sink while the preview lowers the components. Cells
// outside the mask are ignored and only heights above 0 count; a highest cell of 4 with a zScale
// of 1.5 gives 6.
double reduceStartHeight(AppContext& app) {
  Relief* model = previewModel(app);
  if (!model) return 0;
  const ReducePreviewState& st = componentPreviewsOf(app).reduce;
  double best = 0;
  for (size_t i = 0; i < st.ids.size() && i < st.originals.size(); ++i) {
    const ComponentPtr c = findComponent(*model, st.ids[i]);
    const ReduceOriginal& o = st.originals[i];
    if (!c || !o.field) continue;
    double high = 0;
    const size_t n = o.field->data.size();
    for (size_t k = 0; k < n; ++k)
      if (maskIncludes(o.mask, n, k) && o.field->data[k] > high) high = o.field->data[k];
    best = std::max(best, high * c->zScale);
  }
  return best;
}

bool applyFadeTilt(AppContext& app) {
  refreshComponentSelection(app);
  TiltFadeState& st = tiltFadeOf(app);
  const bool tilt = st.tiltFadeMode == TiltFadeMode::tilt;
  if (!previewModel(app) || st.tiltFadeIds.empty()) {
    if (app.document) setStatus(app, tilt ? "Select the components to tilt" : "Select the components to fade");
    return false;
  }
  const std::vector<int32_t> ids = st.tiltFadeIds;
  const std::vector<TiltFadeOriginal> originals = st.tiltFadeOriginals;
  restoreTiltFade(app);
  pushUndo(app, tilt ? "Tilt components" : "Fade components", false, false, hasOtherSideTwin(app, ids));
  // The ids and originals saved before the restore go back into the shared state for
  // applyTiltFade, while the tops are measured afresh on the restored components.
  st.tiltFadeIds = ids;
  st.tiltFadeOriginals = originals;
  st.tiltFadeTops = componentTops(app, ids);
  applyTiltFade(app, ids);
  finishApply(app, ids);
  // The preview ends without putting anything back: the fields are now the model's own.
  st.tiltFadeIds.clear();
  st.tiltFadeOriginals.clear();
  st.tiltFadeFields.clear();
  st.tiltFadeTops.clear();
  st.tiltFadeKey.clear();
  setStatus(app, std::string(tilt ? "Tilted " : "Faded ") + componentCountText(int64_t(ids.size())));
  return true;
}

// Catches a form that was closed without applying as well as one replaced by another: with Reduce
// Height open, a leftover smoothing is put back. The test for ids spares the restore when nothing
// is listed.
void componentPreviewFrameStep(AppContext& app) {
  ComponentPreviews& p = componentPreviewsOf(app);
  if (app.formKind != FormKind::smoothComponents && !p.smooth.ids.empty()) restoreSmoothPreview(app);
  if (app.formKind != FormKind::reduceHeight && !p.reduce.ids.empty()) restoreReducePreview(app);
}

}  // namespace mirsel
