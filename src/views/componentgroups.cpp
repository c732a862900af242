/*
 * Groups and ungroups the selected 3D components and turns their footprints into closed document
 * paths. Both group commands first collect the ids that qualify and stop if too few remain, then
 * push a model undo step, edit the relief, select the result and mark model and document as
 * changed. The boundary command only reads the relief: it traces each selected component's mask
 * into rings and adds them to the document, so its undo step belongs to the document.
 */
#include "actions/lifecycle.h"
#include "views/componentgroups.h"

#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/components.h"
#include "actions/modelundo.h"
#include "actions/sourceids.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/contour.h"
#include "geometry/path.h"
#include "relief/componentedits.h"
#include "state/appcontext.h"

namespace mirsel {
namespace {

// Every closed outline of the component's footprint with more than two points, in world millimetres.
Polygons footprintOutlines(const Relief& relief, const Component& c) {
  const HeightGrid& f = *c.field;
  const Mask& mask = c.mask;
  const int32_t width = f.w;
  // The field's corner in millimetres: with relief.ox 10, cellX 4 and a cell of 0.5 the outline
  // starts from x = 12.
  const double ox = relief.ox + c.cellX * relief.cell, oy = relief.oy + c.cellY * relief.cell;
  Polygons rings = traceContours(
      f.w, f.h, [&mask, width](int32_t col, int32_t row) { return maskSample(col, row, mask, width); }, ox, oy,
      relief.cell, 0.5, relief.cell / 2, true, nullptr);
  Polygons out;
  for (Polyline& r : rings)
    if (r.size() > 2) out.push_back(std::move(r));
  return out;
}

}  // namespace

// The 64-bit index keeps row * width from overflowing on large grids. A negative index, or one
// past the mask's end, counts as outside, while an empty mask counts as inside at any position.
double maskSample(int32_t col, int32_t row, const Mask& mask, int32_t width) {
  if (mask.empty()) return 1.0;
  const int64_t i = int64_t(row) * width + col;
  return i >= 0 && size_t(i) < mask.size() && mask[size_t(i)] != 0 ? 1.0 : 0.0;
}

bool groupSelectedComponents(AppContext& app) {
  Relief* relief = currentRelief(app);
  if (!relief) return false;
  std::vector<int32_t> topLevel;
  // Ids that no longer resolve and members of an existing group are left out, so a group's child
  // is not taken from its parent. At least two must remain.
  for (int32_t id : selectedComponents(app))
    if (findComponent(*relief, id) && !findParent(*relief, id)) topLevel.push_back(id);
  if (topLevel.size() < 2) return false;
  pushUndo(app, "Group components", false, false, false);
  const ComponentPtr group = groupComponents(*relief, topLevel, "Group " + std::to_string(relief->nextId));
  if (!group) return false;
  selectComponent(app, 0, false);
  selectComponent(app, group->id, true);
  markModelChanged(app);
  if (app.document) app.document->modified = true;
  return true;
}

bool ungroupSelectedComponents(AppContext& app) {
  Relief* relief = currentRelief(app);
  if (!relief) return false;
  std::vector<int32_t> groups;
  for (int32_t id : selectedComponents(app)) {
    const ComponentPtr c = findComponent(*relief, id);
    if (c && hasChildren(*c) && !findParent(*relief, id)) groups.push_back(id);
  }
  if (groups.empty()) return false;
  pushUndo(app, "Ungroup", false, false, false);
  std::vector<int32_t> children;
  for (int32_t id : groups)
    for (int32_t child : ungroupComponents(*relief, id)) children.push_back(child);
  selectComponent(app, 0, false);
  for (int32_t id : children) selectComponent(app, id, true);
  markModelChanged(app);
  if (app.document) app.document->modified = true;
  return true;
}

bool componentBoundaryVectors(AppContext& app) {
  Relief* relief = currentRelief(app);
  if (!relief || !app.document) return false;
  std::vector<DocObject> made;
  for (int32_t id : selectedComponents(app)) {
    const ComponentPtr c = findComponent(*relief, id);
    if (!c || !c->field || c->field->w <= 0 || c->field->h <= 0) continue;
    for (const Polyline& ring : footprintOutlines(*relief, *c)) {
      DocObject o = std::make_shared<DocObjectData>();
      o->kind = ObjKind::path;
      o->name = c->name + " boundary";
      o->path = pathFromPoints(ring, true);
      made.push_back(std::move(o));
    }
  }
  // Nothing has been touched up to here, so a selection without outlines leaves no undo step and
  // keeps its selection.
  if (made.empty()) return false;
  DocumentData& doc = *app.document;
  pushDocUndo(doc, "Component boundary");
  clearSelection(doc);
  for (const DocObject& o : made) {
    addObject(doc, o);
    o->selected = true;
  }
  // The loop sets the selected flags directly, so the selection order is brought in line only
  // after the last object is added.
  syncSelectionOrder(doc);
  doc.modified = true;
  markVectorsChanged(app);
  setStatus(app, "Boundary: " + std::to_string(made.size()) + " vector(s)");
  return true;
}

}  // namespace mirsel
