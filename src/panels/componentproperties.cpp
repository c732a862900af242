/*
 * Carries out edits on a single component and sets how deep the whole model lies in the material.
 * The component edits check their input first, push the undo before the first change, and take the
 * twin on the other side along. The depth functions treat a model with legacyZ as absent. They
 * build on each other: placeModelInMaterial derives a target gap from the current gap and depth,
 * and setModelTopGap turns that gap into a shift of the sheet's plane.
 */
#include "panels/componentproperties.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/components.h"
#include "actions/lifecycle.h"
#include "actions/modelcommands.h"
#include "actions/modelundo.h"
#include "actions/selectionmove.h"
#include "base/text.h"
#include "document/undo.h"
#include "panels/commandframe.h"
#include "relief/componentedits.h"
#include "state/appcontext.h"
#include "views/componenttransforms.h"
#include "views/modeldepth.h"

namespace mirsel {

namespace {

Relief* propertiesModel(AppContext& app) {
  return app.document ? actionsOf(app).activeRelief.get() : nullptr;
}

// Whether the component and every group above it are shown.
bool shownWithAncestors(const Relief& model, const Component& c) {
  if (!c.visible) return false;
  for (ComponentPtr p = findParent(model, c.id); p; p = findParent(model, p->id))
    if (!p->visible) return false;
  return true;
}

// The model stands on the sheet's plane; with free placement the components keep their own gaps.
Relief* placedModel(AppContext& app) {
  Relief* model = propertiesModel(app);
  return model && !model->legacyZ ? model : nullptr;
}

}  // namespace

void setComponentVisibility(AppContext& app, const ComponentPtr& component, bool visible) {
  Relief* model = propertiesModel(app);
  if (!model || !component || component->visible == visible) return;
  pushUndo(app, "Component visibility", false, false, hasOtherSideTwin(app, {component->id}));
  setComponentVisible(*model, component, visible);
  // Twins are set one by one, so each gets the visibility that results from its component's own
  // flag and all groups above it. This has to follow the change itself; a child whose own flag is
  // off keeps its twin hidden even when its group is shown.
  for (int32_t id : expandIds(*model, {component->id})) {
    const ComponentPtr c = findComponent(*model, id);
    if (!c) continue;
    const TwinPair twin = otherSideTwin(app, c);
    if (twin.relief && twin.twin) setComponentVisible(*twin.relief, twin.twin, shownWithAncestors(*model, *c));
  }
  markModelChanged(app);
  app.document->modified = true;
}

void deleteComponent(AppContext& app, int32_t id) {
  Relief* model = propertiesModel(app);
  const ComponentPtr c = model ? findComponent(*model, id) : nullptr;
  if (!c) return;
  const bool linked = componentsLinked(app, {id});
  // Linked vectors are deleted along with the component, so the document gets an undo step of its
  // own before the model's.
  if (linked) pushDocUndo(*app.document, "Delete component");
  pushUndo(app, "Delete component", false, linked, hasOtherSideTwin(app, {id}));
  // Twins and linked vectors are looked up by the component's id, so both are dealt with while the
  // component is still in the model.
  transformOtherSideTwins(app, {id}, "delete", 0, 1, 1);
  transformLinkedVectors(app, {id}, "delete", 0, 1, 1, 0, 0, 0, 0);
  removeComponent(*model, c);
  markModelChanged(app);
  // A deleted component is an unsaved change: without the flag a quit right after would not offer
  // to save and the project on disk would silently keep a model the user no longer has.
  app.document->modified = true;
}

void renameComponent(AppContext& app, const ComponentPtr& component, const std::string& name) {
  const std::string trimmed(trimSpace(name));
  // Compared after trimming, so typing " Leaf " for a component called "Leaf" leaves no undo step,
  // and neither does a blank name.
  if (trimmed.empty() || !component || !propertiesModel(app) || trimmed == component->name) return;
  pushUndo(app, "Rename component " + std::to_string(component->id), true, false,
           hasOtherSideTwin(app, {component->id}));
  component->name = trimmed;
  const TwinPair twin = otherSideTwin(app, component);
  if (twin.twin) twin.twin->name = trimmed;
  app.document->modified = true;
}

// Returns false both for input it cannot use and for a size that is already there; in neither case
// is an undo step pushed.
bool setComponentSize(AppContext& app, const ComponentPtr& component, double width, double depth, double height,
                      bool keepProportions, bool heightJoins) {
  Relief* model = propertiesModel(app);
  if (!model || !component || !component->field || !allFinite({width, depth, height})) return false;
  const Bounds box = fieldRect(*model, *component);
  const double reach = componentReach(app, component);
  const double boxW = box.maxX - box.minX, boxD = box.maxY - box.minY;
  // A side of practically no length gives no usable scale factor.
  if (isEmpty(box) || boxW < 1e-9 || boxD < 1e-9) return false;
  const SizeFactors f = typedSizeFactors(boxW, boxD, reach, width, depth, height, keepProportions, heightJoins);
  if (!allFinite({f.sx, f.sy, f.sz}) || !(f.sx > 0) || !(f.sy > 0) || !(f.sz > 0)) return false;
  // Differences this small come from rounding in the typed text: 100.00001 for a width of 100 is a
  // factor off by 1e-7 and counts as unchanged.
  if (std::fabs(f.sx - 1) < 1e-6 && std::fabs(f.sy - 1) < 1e-6 && std::fabs(f.sz - 1) < 1e-9) return false;
  const std::vector<int32_t> ids{component->id};
  const bool linked = componentsLinked(app, ids);
  if (linked) pushDocUndo(*app.document, "Set component size");
  pushUndo(app, "Set component size", false, linked, hasOtherSideTwin(app, ids));
  const Vec2 centre = boxCentre(box);
  // Scaling about the centre of the old box lets the part grow evenly to both sides: from 10 to
  // 30, widened by 1.5, it reaches from 5 to 35. Both scalings belong to the one step pushed
  // above.
  scaleComponents(app, ids, f.sx, f.sy, centre.x, centre.y, "Resize component", false);
  scaleComponentHeights(app, ids, f.sz, "Resize component height", false, true, true);
  return true;
}

// The target is the box's minimum corner, not its centre: with the box starting at x 10, a target
// of 25 moves the part by 15.
bool moveComponentTo(AppContext& app, const ComponentPtr& component, double x, double y) {
  Relief* model = propertiesModel(app);
  if (!model || !component || !component->field || !allFinite({x, y})) return false;
  const Bounds box = fieldRect(*model, *component);
  if (isEmpty(box)) return false;
  moveComponents(app, {component->id}, x - box.minX, y - box.minY, "Move component");
  return true;
}

// The larger of the model's top and the deepest gap plus reach among the shown building-up
// components: a gap of 3 and a reach of 5 give 8 when the top is 6. The update comes first because
// the top is read from the composed model.
double modelDepth(AppContext& app) {
  Relief* model = placedModel(app);
  if (!model) return 0;
  updateRelief(*model);
  double depth = model->top;
  for (const ComponentPtr& c : model->components) {
    if (!c->visible || c->viewHidden || !c->field || !modeBuildsUp(*c)) continue;
    depth = std::max(depth, c->topGap + componentReach(app, c));
  }
  return depth;
}

void setModelTopGap(AppContext& app, double gap) {
  Relief* model = placedModel(app);
  if (!model) return;
  updateRelief(*model);
  const double plane = planeHeight(*model, app.document->activeSheet);
  if (std::isnan(plane)) return;
  // The plane moves by the difference between the gaps: from a gap of 2 to 5 it shifts by 3. The
  // negated comparison below also stops on NaN.
  const double delta = gap - modelTopGap(app);
  if (!(std::fabs(delta) >= 1e-12)) return;
  setSheetModelZ(app, plane + delta, true);
}

void placeModelInMaterial(AppContext& app, ModelPlaceMode mode, double offset) {
  if (!placedModel(app) || !std::isfinite(offset)) return;
  const double t = app.document->job.thickness;
  const double g = modelTopGap(app), d = modelDepth(app);
  // Depth minus gap is the model's own thickness, and room is what the material leaves over. With
  // thickness 20, gap 3 and depth 11 the room is 12: centring gives a gap of 6, and an offset of 2
  // gives 2 at the top or 10 at the bottom. Centring ignores the offset, and a model thicker than
  // the material makes room negative.
  const double room = t - (d - g);
  const double target = mode == ModelPlaceMode::atTop ? offset : mode == ModelPlaceMode::atBottom ? room - offset : room / 2;
  if (!(std::fabs(target - g) >= 1e-9)) return;
  // Pushed only once a real shift is certain, so choosing the same place again adds no step.
  pushUndo(app, "Place model in material", false, false, app.document->job.doubleSided);
  setModelTopGap(app, target);
}

}  // namespace mirsel
