/*
 * Splits the active component's height field along the selected closed vectors. The vectors are
 * flattened into regions, each cell centre is tested against them, and the resulting byte array
 * serves as a mask. Depending on the mode, the cells inside are removed, moved to a new component
 * or copied to one. The array is tied to the cut component's field size and cell origin, so it
 * must be used before that component is cropped.
 */
#include "panels/cutbyvectors.h"

#include <algorithm>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/components.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "document/objects.h"
#include "geometry/polyline.h"
#include "relief/componentedits.h"
#include "relief/relief.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

constexpr double kCutFlatten = 0.05;

// Runs last on each path that completes a cut, once the component list is final, because the
// selection is made by id. The id is 0 when the cut component was removed and nothing replaces it.
void finishCut(AppContext& app, Relief& model, int32_t selectId) {
  model.dirty = true;
  selectComponent(app, selectId, false);
  markModelChanged(app);
  app.document->modified = true;
}

// One byte per cell of the component's field: 1 where the cell takes part (the mask covers it, or
// there is no mask) and its centre lies inside the regions.
std::vector<uint8_t> cellsInside(const Relief& model, const Component& c, const std::vector<Polygons>& regions) {
  // The field must exist; the command checks this before calling.
  const HeightGrid& f = *c.field;
  const size_t n = size_t(f.w) * size_t(f.h);
  std::vector<uint8_t> inside(n, 0);
  // A mask whose size differs from the field counts as no mask, so every cell takes part.
  const bool masked = c.mask.size() == n;
  Bounds reach;
  for (const Polygons& r : regions) {
    const Bounds b = polygonsBounds(r);
    if (!isEmpty(b)) {
      extend(reach, {b.minX, b.minY});
      extend(reach, {b.maxX, b.maxY});
    }
  }
  for (int32_t y = 0; y < f.h; ++y) {
    // The half cell gives the centre: with cellY 10, y 0, cell 0.5 and oy 0, cy is 10.5 * 0.5 =
    // 5.25.
    const double cy = (double(c.cellY) + y + 0.5) * model.cell + model.oy;
    // A row outside the box around all regions can't hold an inside cell, so its winding tests are
    // skipped.
    if (cy < reach.minY || cy > reach.maxY) continue;
    for (int32_t x = 0; x < f.w; ++x) {
      const size_t k = size_t(y) * size_t(f.w) + size_t(x);
      if (masked && c.mask[k] == 0) continue;
      const double cx = (double(c.cellX) + x + 0.5) * model.cell + model.ox;
      if (cx < reach.minX || cx > reach.maxX) continue;
      if (insideAnyRegion(regions, cx, cy)) inside[k] = 1;
    }
  }
  return inside;
}

// The active component, or the component a group was baked into (with its own undo step); none
// when there is nothing to cut.
ComponentPtr componentToCut(AppContext& app, Relief& model, const ComponentPtr& active) {
  // A component without children is returned as it is, with no undo step here.
  if (!hasChildren(*active)) return active;
  pushUndo(app, "Cut component", false, false, false);
  const ComponentPtr merged = mergeComponents(model, {active->id}, active->name);
  if (!merged) return nullptr;
  refreshGroups(model);
  model.dirty = true;
  selectComponent(app, merged->id, false);
  return merged;
}

}  // namespace

// An object adds at most one entry holding all its rings, so inner rings can act as holes. A
// group's children add separate entries and never cut holes in each other.
void objectRegions(const DocObjectData& object, std::vector<Polygons>& regions) {
  if (object.kind == ObjKind::group) {
    for (const DocObject& child : object.children)
      if (child) objectRegions(*child, regions);
    return;
  }
  if (object.kind == ObjKind::bitmap) return;
  Polygons rings;
  for (const Path& p : objectPaths(object)) {
    if (!p.closed) continue;
    Polyline ring = flattenPath(p, kCutFlatten);
    // Fewer than three points enclose no area.
    if (ring.size() > 2) rings.push_back(std::move(ring));
  }
  if (!rings.empty()) regions.push_back(std::move(rings));
}

bool insideAnyRegion(const std::vector<Polygons>& regions, double x, double y) {
  for (const Polygons& entry : regions) {
    int32_t around = 0;
    for (const Polyline& ring : entry)
      if (windingNumber(ring, x, y) != 0) ++around;
    // Even-odd within one object: a point inside both an outer and an inner ring counts 2 and lies
    // in the hole. Two overlapping objects count 1 each in their own entries, so their overlap is
    // inside.
    if (around % 2 == 1) return true;
  }
  return false;
}

void cutComponentByVectors(AppContext& app, int32_t mode) {
  ActionsState& a = actionsOf(app);
  Relief* model = app.document ? a.activeRelief.get() : nullptr;
  const ComponentPtr active = model ? findComponent(*model, a.activeComponentId) : nullptr;
  if (!active || !active->field) {
    if (app.document) setStatus(app, "Cut by Vectors: select the component to cut");
    return;
  }
  const std::vector<DocObject> objects = selectedObjects(*app.document);
  if (objects.empty()) {
    setStatus(app, "Cut by Vectors: select the closed vectors to cut " + active->name + " with as well");
    return;
  }
  std::vector<Polygons> regions;
  for (const DocObject& o : objects) objectRegions(*o, regions);
  if (regions.empty()) {
    setStatus(app, "Cut by Vectors: the selected vectors are open; it cuts with closed vectors only");
    return;
  }
  // Merging a group changes the model, so it waits until usable regions are known. From here on
  // the returned component replaces the active one.
  const ComponentPtr cut = componentToCut(app, *model, active);
  if (!cut || !cut->field) return;
  const std::vector<uint8_t> inside = cellsInside(*model, *cut, regions);
  if (std::none_of(inside.begin(), inside.end(), [](uint8_t v) { return v != 0; })) {
    setStatus(app, "Cut by Vectors: nothing of " + cut->name + " lies inside the selected vectors");
    return;
  }
  // The step is recorded after the last check and before the first mask change, so Undo restores
  // the uncut mask.
  pushUndo(app, "Cut component", false, false, false);
  // What the new component takes: the cells as they were before the original loses any.
  const HeightGridPtr fieldBefore = copyHeightGrid(*cut->field);
  const int32_t cellXBefore = cut->cellX, cellYBefore = cut->cellY;
  if (mode != cvCopyToNew) {
    // Without a matching mask every cell counts as present, so it starts as all 1 before cells are
    // cleared.
    if (cut->mask.size() != inside.size()) cut->mask.assign(inside.size(), 1);
    size_t remaining = 0;
    for (size_t k = 0; k < inside.size(); ++k) {
      if (inside[k]) cut->mask[k] = 0;
      // Counted after clearing: mask 1,1,0,1 with inside 1,1,0,1 leaves 0, and in delete mode the
      // whole component goes.
      if (cut->mask[k] != 0) ++remaining;
    }
    if (mode == cvDelete && remaining == 0) {
      removeComponent(*model, cut);
      finishCut(app, *model, 0);
      setStatus(app, "Cut " + cut->name + ": the whole component lay inside the vectors and was removed");
      return;
    }
    cropComponentToMask(*cut);
    if (mode == cvDelete) {
      finishCut(app, *model, cut->id);
      setStatus(app, "Cut " + cut->name + ": removed the part inside the vectors");
      return;
    }
  }
  const ComponentPtr made =
      newComponent(*model, cut->name + (mode == cvCopyToNew ? " (copy)" : " (cut)"), cut->kind);
  // Field, mask and origin all describe the uncropped grid and must stay together, or the new
  // piece would shift against the original.
  made->field = fieldBefore;
  made->mask = inside;
  made->cellX = cellXBefore;
  made->cellY = cellYBefore;
  made->mode = cut->mode;
  made->zScale = cut->zScale;
  made->topGap = cut->topGap;
  made->layerId = cut->layerId;
  cropComponentToMask(*made);
  std::vector<ComponentPtr>& top = model->components;
  // The new piece goes right after its source; a source nested in a group isn't in this list, so
  // the piece is appended at top level.
  const auto at = std::find(top.begin(), top.end(), cut);
  top.insert(at == top.end() ? top.end() : at + 1, made);
  finishCut(app, *model, made->id);
  setStatus(app, "Cut " + cut->name + ": new component " + made->name);
}

}  // namespace mirsel
