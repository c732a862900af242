#include "panels/projectimport.h"

#include <utility>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/clipboard.h"
#include "actions/fileimport.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "actions/projectfile.h"
#include "base/fileio.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/vec.h"
#include "panels/importlayers.h"
#include "relief/relief.h"
#include "relief/transform.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

// A component taken from the other project, with the world corner of its field on that
// project's lattice.
struct TakenComponent {
  ComponentPtr component;
  Vec2 corner;
  double cell = 1;
};

// Top-level components that carry their own height field; groups stay behind.
std::vector<TakenComponent> projectComponentsToTake(const ReliefPtr& model, double topGap) {
  std::vector<TakenComponent> taken;
  if (!model) return taken;
  if (model->legacyZ) convertLegacyPlacement(*model, topGap);
  for (const ComponentPtr& c : model->components)
    if (c && c->field && c->kind != "group")
      taken.push_back({cloneComponent(*c), {model->ox + model->cell * c->cellX, model->oy + model->cell * c->cellY},
                       model->cell});
  return taken;
}

void extendByFootprint(Bounds& all, const TakenComponent& t) {
  const MaskBounds m = maskBounds(*t.component);
  if (!m.found) return;
  extend(all, {t.corner.x + t.cell * m.minX, t.corner.y + t.cell * m.minY});
  extend(all, {t.corner.x + t.cell * (m.maxX + 1), t.corner.y + t.cell * (m.maxY + 1)});
}

// The object and every object inside it take the current layers.
void mapObjectLayers(DocObjectData& obj, const ProjectImportState& state) {
  obj.layer = layerFromProject(obj.layer, state);
  obj.selected = false;
  for (const DocObject& child : obj.children)
    if (child) mapObjectLayers(*child, state);
}

// Step of the objects (which also marks the vectors changed), recorded with the layer list from
// before the import.
void addProjectObjects(AppContext& app, std::vector<DocObject> objects, const std::string& undoName,
                       const ImportLayersBefore& before) {
  addObjects(app, objects, undoName, true);
  keepLayersInLastStep(*app.document, before);
}

// Step of the components, after the objects' step; when there were no objects but the components
// made layers, a document step paired with the model step takes those layers back too.
void addProjectComponents(AppContext& app, std::vector<TakenComponent> components, Vec2 offset,
                          const std::string& undoName, bool layersMade, const ImportLayersBefore& before) {
  DocumentData& doc = *app.document;
  syncReliefToStock(app);
  const ReliefPtr model = actionsOf(app).activeRelief;
  if (!model) return;
  bool paired = false;
  if (layersMade) {
    pushDocUndo(doc, undoName);
    keepLayersInLastStep(doc, before);
    paired = true;
  }
  pushUndo(app, undoName, false, paired, false);
  for (TakenComponent& t : components) {
    const ComponentPtr& c = t.component;
    c->children.clear();
    c->field->cell = t.cell;
    moveToLattice(*c, t.corner.x + offset.x, t.corner.y + offset.y, model->ox, model->oy, model->cell);
    c->composedX = c->cellX;
    c->composedY = c->cellY;
    c->id = model->nextId++;
    // Twins and model tabs of the other project do not come along: its part numbers mean nothing here.
    c->part = 0;
    c->sheet = doc.activeSheet + 1;
    addComponent(*model, c, true);
  }
  markModelChanged(app);
  doc.modified = true;
}

}  // namespace

int32_t layerFromProject(int32_t id, const ProjectImportState& state) {
  DocumentData& doc = *state.app->document;
  const Layer theirs = layerById(*state.other, id);
  if (!theirs) return doc.activeLayer;
  for (const Layer& l : doc.layers)
    if (l && l->name == theirs->name) return l->id;
  Layer made = addLayer(doc, theirs->name);
  made->color = theirs->color;
  return made->id;
}

bool importProjectIntoJob(AppContext& app, const std::string& path, Vec2 point, bool atPoint) {
  if (!app.document) return false;
  ProjectLoad other = readProjectFile(path);
  if (!other.error.empty()) {
    reportFileError(app, "Import failed", path, other.error);
    return false;
  }
  const std::string fileName = lastPathPart(path);
  std::vector<TakenComponent> components = projectComponentsToTake(other.topModel, other.reliefTopGap);
  std::vector<DocObject> objects = std::move(other.document->objects);
  if (objects.empty() && components.empty()) {
    setStatus(app, "Nothing to import in " + fileName);
    return false;
  }

  Bounds all = objectsBounds(objects);
  for (const TakenComponent& t : components) extendByFootprint(all, t);
  Vec2 offset;
  if (atPoint && !isEmpty(all)) offset = {point.x - 0.5 * (all.minX + all.maxX), point.y - 0.5 * (all.minY + all.maxY)};
  const std::string undoName = "Import " + fileName;

  // Every layer either part needs is found or made first, so that each step can leave them out.
  DocumentData& doc = *app.document;
  const ImportLayersBefore before = layersBeforeImport(doc);
  const ProjectImportState state{&app, other.document.get()};
  for (DocObject& o : objects) {
    clearObjectIds(*o);
    mapObjectLayers(*o, state);
    if (offset.x != 0 || offset.y != 0) transformObject(*o, translation(offset.x, offset.y));
  }
  for (TakenComponent& t : components) t.component->layerId = layerFromProject(t.component->layerId, state);
  const bool layersMade = doc.layers.size() != before.layers.size();

  const size_t objectCount = objects.size(), componentCount = components.size();
  if (!objects.empty()) addProjectObjects(app, std::move(objects), undoName, before);
  if (!components.empty())
    addProjectComponents(app, std::move(components), offset, undoName, layersMade && objectCount == 0, before);

  std::string parts;
  if (objectCount > 0) parts = std::to_string(objectCount) + " objects";
  if (componentCount > 0) parts += (parts.empty() ? "" : " and ") + std::to_string(componentCount) + " components";
  setStatus(app, "Imported " + parts + " from " + fileName);
  return true;
}

}  // namespace mirsel
