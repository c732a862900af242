#include "panels/componenttransformcommands.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "actions/actionsstate.h"
#include "actions/components.h"
#include "actions/importstate.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "actions/selectionmove.h"
#include "actions/sourceids.h"
#include "document/document.h"
#include "document/undo.h"
#include "panels/commandframe.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "views/componenttransforms.h"
#include "views/handles.h"

namespace mirsel {

namespace {

Relief* currentModel(AppContext& app) {
  return app.document ? actionsOf(app).activeRelief.get() : nullptr;
}

std::vector<int32_t> idsOf(const std::vector<ComponentPtr>& list) {
  std::vector<int32_t> out;
  for (const ComponentPtr& c : list) out.push_back(c->id);
  return out;
}

// The document step first (only when the components are linked to the design), then the model
// step paired with it.
void recordComponentStep(AppContext& app, const std::vector<int32_t>& ids, const std::string& name) {
  const bool linked = componentsLinked(app, ids);
  if (linked) pushDocUndo(*app.document, name);
  pushUndo(app, name, false, linked, hasOtherSideTwin(app, ids));
}

void finishComponentEdit(AppContext& app, Relief& model) {
  model.dirty = true;
  markModelChanged(app);
  app.document->modified = true;
}

bool near1(double f, double tolerance) {
  return std::fabs(f - 1) < tolerance;
}

// The component's whole field on the model lattice.
Bounds fieldBox(const Relief& model, const Component& c) {
  const double x0 = model.ox + model.cell * c.cellX, y0 = model.oy + model.cell * c.cellY;
  return {x0, y0, x0 + model.cell * c.field->w, y0 + model.cell * c.field->h};
}

// The cell shift that mirrors a field of `size` cells at `index` about a centre `centre` mm from the
// lattice's origin.
int64_t mirroredCells(double centre, double cell, int32_t size, int32_t index) {
  return int64_t(cellShift(2 * centre / cell - size, 1)) - 2 * int64_t(index);
}

// A copy of a component tree with fresh ids, right after the original in its group or at top
// level (appended when the original is not found there).
ComponentPtr insertMirrorCopy(Relief& model, const ComponentPtr& source) {
  const ComponentPtr copy = cloneWithNewIds(model, *source);
  copy->name = source->name + " (mirrored)";
  // No part number is carried over: sharing the source's would make the copy a second twin of the
  // source's twin. The caller gives it a twin and tabs of its own where the source has a twin.
  std::vector<ComponentPtr> all{copy};
  collectComponents(copy->children, all);
  for (const ComponentPtr& c : all) c->part = 0;
  const ComponentPtr parent = findParent(model, source->id);
  std::vector<ComponentPtr>& list = parent ? parent->children : model.components;
  const auto at = std::find(list.begin(), list.end(), source);
  list.insert(at == list.end() ? list.end() : at + 1, copy);
  model.dirty = true;
  return copy;
}

}  // namespace

ComponentSize selectedComponentsSize(AppContext& app) {
  const ComponentSelectionBox box = selectedComponentsBounds(app);
  if (!box.found) return {};
  double low = box.zMin;
  for (const ComponentPtr& c : topSelectedComponents(app, selectedComponents(app)))
    low = std::min(low, componentTopZ(app, c) - componentReach(app, c));
  return {box.bounds.maxX - box.bounds.minX, box.bounds.maxY - box.bounds.minY, box.zMax - low};
}

void sizeComponentsToReference(AppContext& app, const std::vector<int32_t>& ids, const Bounds& reference,
                               int32_t referenceId, int32_t anchor) {
  Relief* model = currentModel(app);
  if (!model || !usableBox(reference)) return;
  std::vector<int32_t> kept;
  Bounds box;
  for (const ComponentPtr& c : topSelectedComponents(app, ids)) {
    if (c->id == referenceId) continue;
    const std::vector<int32_t> inside = expandIds(*model, {c->id});
    if (std::find(inside.begin(), inside.end(), referenceId) != inside.end()) continue;
    const Bounds rect = componentExtent(*model, *c);
    if (isEmpty(rect)) continue;
    kept.push_back(c->id);
    joinBox(box, rect);
  }
  if (kept.empty() || !usableBox(box)) return;
  const Vec2 f = safeRatio({box.maxX - box.minX, box.maxY - box.minY},
                           {reference.maxX - reference.minX, reference.maxY - reference.minY});
  if (near1(f.x, 1e-6) && near1(f.y, 1e-6)) return;
  recordComponentStep(app, kept, "Set component size");
  const Vec2 a = anchorPoint(box, anchor);
  scaleComponents(app, kept, f.x, f.y, a.x, a.y, "Resize component", false);
  scaleComponentHeights(app, kept, std::isnan(f.y) ? f.x : std::min(f.x, f.y), "Resize component height", false,
                        true, true);
}

void resizeComponents(AppContext& app, const std::vector<int32_t>& ids, double width, double depth, double height,
                      bool keepProportions, int32_t anchor, bool heightJoins) {
  Relief* model = currentModel(app);
  if (!model || ids.empty() || !allFinite({width, depth, height})) return;
  const ComponentSelectionBox box = selectedComponentsBounds(app);
  const ComponentSize size = selectedComponentsSize(app);
  if (!box.found || size.width < 1e-9 || size.depth < 1e-9) return;
  const SizeFactors f =
      typedSizeFactors(size.width, size.depth, size.height, width, depth, height, keepProportions, heightJoins);
  const double sx = f.sx, sy = f.sy, zf = f.sz;
  if (!allFinite({sx, sy, zf}) || !(sx > 0) || !(sy > 0) || !(zf > 0)) return;
  if (near1(sx, 1e-6) && near1(sy, 1e-6) && near1(zf, 1e-9)) return;
  recordComponentStep(app, ids, "Set component size");
  const Vec2 a = anchorPoint(box.bounds, anchor);
  scaleComponents(app, ids, sx, sy, a.x, a.y, "Resize component", false);
  scaleComponentHeights(app, ids, zf, "Resize component height", false, true, true);
}

void moveComponentsTo(AppContext& app, const std::vector<int32_t>& ids, double x, double y, bool relative,
                      int32_t anchor) {
  if (!currentModel(app) || ids.empty() || !allFinite({x, y})) return;
  double dx = x, dy = y;
  if (!relative) {
    const ComponentSelectionBox box = selectedComponentsBounds(app);
    if (!box.found) return;
    const Vec2 a = anchorPoint(box.bounds, anchor);
    dx = x - a.x;
    dy = y - a.y;
  }
  moveComponents(app, ids, dx, dy, "Move component");
}

void mirrorComponents(AppContext& app, const std::vector<int32_t>& ids, int32_t axis, int32_t centreChoice,
                      bool copy) {
  Relief* model = currentModel(app);
  if (!model || ids.empty()) return;
  const std::vector<ComponentPtr> tops = topSelectedComponents(app, ids);
  if (tops.empty()) return;
  Bounds box;
  for (const ComponentPtr& c : tops) {
    if (hasChildren(*c)) composeGroup(*model, *c);
    if (c->field) joinBox(box, fieldBox(*model, *c));
  }
  const Vec2 centre = centreChoice == 1 ? boxCentre(stockRect(app.document->job)) : boxCentre(box);
  const bool mirrorX = axis == 0 || axis == 2, mirrorY = axis == 1 || axis == 2;
  // The cell shifts that mirror each rectangle about the centre (a copy shares its source's), all
  // checked before anything is recorded or changed.
  const double cell = model->cell;
  std::vector<std::pair<int32_t, int32_t>> shifts;
  for (const ComponentPtr& c : tops) {
    if (!c->field) {
      shifts.emplace_back(0, 0);
      continue;
    }
    const int64_t gx = mirrorX ? mirroredCells(centre.x - model->ox, cell, c->field->w, c->cellX) : 0;
    const int64_t gy = mirrorY ? mirroredCells(centre.y - model->oy, cell, c->field->h, c->cellY) : 0;
    shifts.emplace_back(shiftedCell(0, gx), shiftedCell(0, gy));
    shiftedCell(c->cellX, gx);
    shiftedCell(c->cellY, gy);
  }
  // A copy gets model tabs only from a source that has some, which already ties a document step to
  // the model's.
  recordComponentStep(app, ids, copy ? "Mirror copy" : "Mirror component");
  std::vector<ComponentPtr> list = tops;
  if (copy) {
    list.clear();
    for (const ComponentPtr& c : tops) {
      const ComponentPtr mirrored = insertMirrorCopy(*model, c);
      cloneOtherSideTwin(app, c, mirrored);
      copyPartTabs(app, *c, *mirrored, 0, 0);
      list.push_back(mirrored);
    }
  }
  const char* key = axis == 0 ? "mirrorx" : axis == 1 ? "mirrory" : "mirrorxy";
  for (size_t i = 0; i < list.size(); ++i) {
    const ComponentPtr& c = list[i];
    if (!c->field) continue;
    // The field turns over in place; its model tabs follow below, about the common centre.
    const ModelTabs tabs = app.document->modelTabs;
    if (mirrorX) transformComponents(app, {c->id}, "mirrorx", 0, false);
    if (mirrorY) transformComponents(app, {c->id}, "mirrory", 0, false);
    app.document->modelTabs = tabs;
    shiftComponent(*c, shifts[i].first, shifts[i].second);
    transformOtherSideTwins(app, {c->id}, "", 0, 1, 1);
    transformLinkedVectors(app, {c->id}, key, 0, 1, 1, centre.x, centre.y, 0, 0);
  }
  if (copy) {
    ActionsState& a = actionsOf(app);
    a.selectedComponentIds = idsOf(list);
    a.activeComponentId = list.back()->id;
  }
  finishComponentEdit(app, *model);
}

void alignComponents(AppContext& app, const std::vector<int32_t>& ids, int32_t code, const Bounds& target,
                     bool eachOnItsOwn, int32_t referenceId) {
  Relief* model = currentModel(app);
  if (!model || ids.empty() || !usableBox(target)) return;
  struct Kept {
    ComponentPtr component;
    Bounds rect;
  };
  std::vector<Kept> kept;
  Bounds all;
  for (int32_t id : ids) {
    if (id == referenceId) continue;
    const ComponentPtr c = findComponent(*model, id);
    if (!c) continue;
    const Bounds rect = componentRect(*model, *c);
    if (isEmpty(rect)) continue;
    kept.push_back({c, rect});
    joinBox(all, rect);
  }
  if (kept.empty()) return;
  // Every shift is worked out before anything is recorded: one that leaves the lattice's range
  // stops the command with nothing changed.
  const double cell = model->cell;
  const Vec2 together = alignOffset(all, target, code);
  std::vector<std::pair<int32_t, int32_t>> cells;
  for (const Kept& k : kept) {
    const Vec2 d = eachOnItsOwn ? alignOffset(k.rect, target, code) : together;
    const int32_t dx = cellShift(d.x, cell), dy = cellShift(d.y, cell);
    shiftedCell(k.component->cellX, dx);
    shiftedCell(k.component->cellY, dy);
    cells.emplace_back(dx, dy);
  }
  recordComponentStep(app, ids, "Align component");
  for (size_t i = 0; i < kept.size(); ++i) {
    Component& c = *kept[i].component;
    const auto [dx, dy] = cells[i];
    // A group's children follow at its next rebuild.
    c.cellX += dx;
    c.cellY += dy;
    transformLinkedVectors(app, {c.id}, "", 0, 1, 1, 0, 0, dx * cell, dy * cell);
  }
  transformOtherSideTwins(app, ids, "", 0, 1, 1);
  finishComponentEdit(app, *model);
}

void refreshModelImport(AppContext& app) {
  ActionsState& a = actionsOf(app);
  modelImportOf(app).lastRequestedKey.clear();
  a.importInfo.key.clear();
  app.redrawRequested = true;
}

}  // namespace mirsel
