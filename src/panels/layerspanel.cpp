/*
 * Draws the layer list with its properties and carries out the edits made there. Each frame the
 * objects and components are counted per layer through a table from layer id to list position, and
 * clicks act at once on the document. The layer picked for the properties is kept by id in the
 * panel state, apart from the document's current layer, which new rows and the radio buttons set.
 * Deleting a layer first records undo and moves its contents to another layer, and only then takes
 * it out of the list, so that no object or component keeps the id of a layer that is gone.
 */
#include "panels/layerspanel.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "actions/sourceids.h"
#include "document/objects.h"
#include "document/undo.h"
#include "panels/jobsetup.h"
#include "panels/panelsstate.h"
#include "panels/sheetspanel.h"
#include "panels/uiscopes.h"
#include "panels/vectorclosing.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "state/placement.h"
#include "state/settingsdialog.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// In unscaled units; the rows multiply it by the interface scale.
constexpr double kLayersLabelWidth = 60;

Color layerColour(const LayerData& layer) {
  return rgba(layer.color[0], layer.color[1], layer.color[2], 1);
}

// The place of a layer id in the document's list: a table over the span of the ids when it is
// small (every frame counts each object by it), else a hash.
class LayerPlaces {
 public:
  explicit LayerPlaces(const DocumentData& doc) {
    // Without layers the table stays empty and dense_ stays true, so of() answers -1 for every id.
    if (doc.layers.empty()) return;
    // The span is worked out in 64 bits because the difference between two int32_t ids can exceed
    // the range of int32_t.
    int64_t lo = doc.layers[0]->id, hi = lo;
    for (const Layer& l : doc.layers) lo = std::min<int64_t>(lo, l->id), hi = std::max<int64_t>(hi, l->id);
    // The limit keeps the table to at most 65536 entries, 256 KiB, however far apart the ids lie;
    // a single stray large id switches to the hash instead.
    dense_ = hi - lo < 65536;
    low_ = lo;
    // One slot per id in the span, -1 for the gaps: ids 3, 4 and 7 give five slots, with slot 4
    // for id 7 and -1 in slots 2 and 3.
    if (dense_) table_.assign(size_t(hi - lo + 1), -1);
    for (size_t i = doc.layers.size(); i-- > 0;) {  // the first of equal ids wins, as layerById finds it
      if (dense_) table_[size_t(doc.layers[i]->id - lo)] = int32_t(i);
      else hashed_[doc.layers[i]->id] = int32_t(i);
    }
  }
  // Returns the position in the layer list the table was built from, or -1 when no layer has the
  // id. The answer is stale once that list changes, so the table is built anew for each count.
  int32_t of(int32_t id) const {
    if (!dense_) {
      const auto it = hashed_.find(id);
      return it == hashed_.end() ? -1 : it->second;
    }
    // Widened before subtracting, so an id below the lowest one gives a negative slot and one
    // above the highest falls past the end; both are refused by the range test.
    const int64_t k = int64_t(id) - low_;
    return k < 0 || k >= int64_t(table_.size()) ? -1 : table_[size_t(k)];
  }

 private:
  // Tells which of the two containers was filled; the other one stays empty.
  bool dense_ = true;
  // The lowest id, which slot 0 of the table stands for.
  int64_t low_ = 0;
  std::vector<int32_t> table_;
  std::unordered_map<int32_t, int32_t> hashed_;
};

// Returns a null handle when no layer has the id, so the caller must test the result before using
// it.
Layer layerWithId(const DocumentData& doc, int32_t id) {
  for (const Layer& l : doc.layers)
    if (l->id == id) return l;
  return nullptr;
}

// The list row; a hidden layer's name is muted.
void layerListRow(UiContext& ui, const LayerData& layer, const std::string& text, bool picked, bool& clicked) {
  const double s = ui.scale;
  // Keyed by id rather than by name or position, so rows of layers with equal names stay apart and
  // a row keeps its widget state when the list changes.
  const std::string key = "layer" + std::to_string(layer.id);
  const ListItemResult item =
      listItem(ui, key, layer.visible ? text : std::string(), picked, Icon::layer, 0, layerColour(layer), itemHeight(ui));
  // Taken directly after the list item, before another widget can replace the last rectangle.
  const Rect row = ui.lastRect;
  if (!layer.visible) {
    // The item was drawn without text, so the name is placed by hand, 28 units in and 4 short of
    // the right edge: a row at x 100 and 200 wide, at scale 1, leaves 168 for the text.
    const double x = row.x + 28 * s;
    drawLabel(ui, ellipsize(ui, text, row.x + row.w - x - 4 * s, 0), {x, row.y, row.x + row.w - x, row.h},
              ui.theme.textMuted, 0, 0, 0);
  }
  // Noted with the full text, since the item of a hidden layer was given an empty one.
  noteWidget(ui, text, row);
  clicked = item.clicked;
}

void layerList(AppContext& app) {
  UiContext& ui = *app.ui;
  DocumentData& doc = *app.document;
  PanelsState& p = panelsOf(app);
  const double s = ui.scale;
  // Counted from the same list that is copied next, before any click is handled, so that position
  // i means the same layer in both. Only the active side's components are counted, while deleting
  // a layer reaches both sides.
  const LayerCounts counts = countByLayer(doc, actionsOf(app).activeRelief.get());
  // A click may change the list: the rows work on a copy of the handles.
  const std::vector<Layer> layers = doc.layers;
  for (size_t i = 0; i < layers.size(); ++i) {
    LayerData& layer = *layers[i];
    // Takes back the normal spacing and puts 2 units in its place, which packs the rows closer
    // than other widgets.
    if (i > 0) setLayoutCursorY(ui, layoutCursorY(ui) - spacing(ui) + 2 * s);
    RowScope row(ui, itemHeight(ui), {22 * s, 22 * s, 22 * s, -1});
    // The radio button works on a copy; the document's current layer changes only when this row is
    // chosen.
    int32_t active = doc.activeLayer;
    if (radioButton(ui, "", active, layer.id)) doc.activeLayer = layer.id;
    const Icon eye = layer.visible ? Icon::eye : Icon::eyeOff;
    if (iconButtonAt(ui, widgetIdIndexed(ui, "lvis", int64_t(i)), eye, nextRect(ui, itemHeight(ui), 0), "Visible",
                     false, false))
      toggleLayerVisible(app, layer.id);
    const Icon lock = layer.locked ? Icon::lock : Icon::unlock;
    // Unlike hiding, locking leaves the selection as it is, so the flag is simply flipped here.
    if (iconButtonAt(ui, widgetIdIndexed(ui, "llock", int64_t(i)), lock, nextRect(ui, itemHeight(ui), 0), "Locked",
                     false, false))
      layer.locked = !layer.locked;
    const std::string text = layerRowText(layer.name, counts.vectors[i], counts.models[i]);
    bool clicked = false;
    layerListRow(ui, layer, text, layer.id == p.layersPanelLayer, clicked);
    if (clicked) p.layersPanelLayer = layer.id;
  }
}

void newLayerRow(AppContext& app) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  addSpace(ui, 8 * s);
  {
    RowScope row(ui, rowHeight(ui), {-1, 70 * s});
    // Edits the panel state's name in place, which is where addLayerCommand reads it and clears
    // it.
    textInput(ui, widgetId(ui, "newlayer"), panelsOf(app).newLayerName, nextRect(ui, rowHeight(ui), 0),
              "New layer name", false, false, "", false);
    if (button(ui, "Add")) addLayerCommand(app);
  }
  addSpace(ui, 4 * s);
}

void layerProperties(AppContext& app) {
  UiContext& ui = *app.ui;
  DocumentData& doc = *app.document;
  const double s = ui.scale;
  IdScope scope(ui, "layerprops");
  // Used without a null test: the caller draws this section only when the document has layers. The
  // handle held here also keeps the layer alive when the delete button removes it from the list
  // below.
  const Layer layer = layerById(doc, panelsOf(app).layersPanelLayer);
  {
    RowScope row(ui, rowHeight(ui), {kLayersLabelWidth * s, -1});
    label(ui, "Rename");
    textInput(ui, widgetId(ui, "layername"), layer->name, nextRect(ui, rowHeight(ui), 0), "", false, false,
              "", false);
  }
  {
    RowScope row(ui, rowHeight(ui), {kLayersLabelWidth * s, 52 * s, -1});
    label(ui, "Colour");
    // The picker edits a copy, so the layer and the modified flag are touched only when the colour
    // really changed.
    Color colour = layerColour(*layer);
    if (colorPicker(ui, "layercolor" + std::to_string(layer->id), colour, layerColorChoices(), 0, "Colour swatch")
            .changed) {
      layer->color = {colour.r, colour.g, colour.b};
      doc.modified = true;
    }
  }
  {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    const bool nothing = !anySelected(doc) && selectedComponents(app).empty();
    const bool move = button(ui, "Move selection here", ButtonKind::normal, Icon::none, 0, nothing);
    const bool remove = button(ui, "Delete layer", ButtonKind::danger);
    // Both buttons are drawn before either acts, so the row is complete even when the layer goes,
    // and at most one of the two commands runs.
    if (move && !nothing) moveToLayer(app, layer->id);
    else if (remove) deleteLayerCommand(app, layer->id);
  }
  addSpace(ui, 4 * s);
}

}  // namespace

const std::vector<Color>& layerColorChoices() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::vector<Color> choices = {
      rgba(0.1, 0.1, 0.1, 1),   rgba(0.85, 0.1, 0.1, 1), rgba(0.1, 0.5, 0.9, 1),   rgba(0.1, 0.6, 0.2, 1),
      rgba(0.9, 0.5, 0.1, 1),   rgba(0.6, 0.2, 0.8, 1),  rgba(0.0, 0.6, 0.6, 1),   rgba(0.8, 0.1, 0.5, 1),
      rgba(0.2, 0.55, 0.95, 1), rgba(0.95, 0.45, 0.15, 1), rgba(0.25, 0.7, 0.35, 1), rgba(0.8, 0.25, 0.7, 1),
      rgba(0.9, 0.75, 0.1, 1),  rgba(0.15, 0.7, 0.75, 1), rgba(0.85, 0.3, 0.3, 1),  rgba(0.45, 0.4, 0.85, 1)};
  return choices;
}

LayerCounts countByLayer(const DocumentData& doc, const Relief* model) {
  LayerCounts counts;
  // Every layer gets an entry, also when nothing is on it, so callers can index both lists by
  // layer position. Without a model the second list stays all zero.
  counts.vectors.assign(doc.layers.size(), 0);
  counts.models.assign(doc.layers.size(), 0);
  const LayerPlaces places(doc);
  for (const DocObject& o : doc.objects)
    if (const int32_t i = places.of(o->layer); i >= 0) ++counts.vectors[size_t(i)];
  if (model)
    for (const ComponentPtr& c : allComponents(*model))
      if (const int32_t i = places.of(c->layerId); i >= 0) ++counts.models[size_t(i)];
  return counts;
}

std::string layerRowText(const std::string& name, int64_t vectors, int64_t models) {
  std::vector<std::string> parts;
  if (vectors > 0) parts.push_back(countText(vectors, "vector", "vectors"));
  if (models > 0) parts.push_back(countText(models, "model", "models"));
  if (parts.empty()) return name;
  // At least one part exists here: a name "Cut" with no vectors and 3 models gives "Cut  (3
  // models)".
  std::string text = name + "  (" + parts[0];
  for (size_t i = 1; i < parts.size(); ++i) text += ", " + parts[i];
  return text + ")";
}

void drawLayersPanel(AppContext& app) {
  if (!app.ui || !app.document) return;
  UiContext& ui = *app.ui;
  HelpSectionScope help(ui, "layers");
  drawSheetsPanel(app);
  if (sectionHeader(app, "Layers", "layers", Icon::layer, true)) {
    layerList(app);
    newLayerRow(app);
  }
  // Tested after the rows above have run, so a first layer added in this frame gets its properties
  // at once. The test stands before the header, which would otherwise be drawn over nothing.
  if (!app.document->layers.empty() && sectionHeader(app, "Layer Properties", "layerprops", Icon::layer, true))
    layerProperties(app);
}

void addLayerCommand(AppContext& app) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  std::string& typed = panelsOf(app).newLayerName;
  // Numbered by the length of the list: with three layers the next is "Layer 4". The name is a
  // copy, so clearing the typed text afterwards does not touch it.
  const std::string name = typed.empty() ? "Layer " + std::to_string(doc.layers.size() + 1) : typed;
  doc.activeLayer = addLayer(doc, name)->id;
  typed.clear();
}

void toggleLayerVisible(AppContext& app, int32_t layerId) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  const Layer layer = layerWithId(doc, layerId);
  if (!layer) return;
  layer->visible = !layer->visible;
  // Showing a layer again does not bring back the selection it lost when it was hidden.
  if (layer->visible) return;
  for (const DocObject& o : doc.objects)
    if (o->layer == layerId) o->selected = false;
  // Has to follow the loop, since it brings the selection order in line with the flags just
  // cleared.
  syncSelectionOrder(doc);
}

void deleteLayerCommand(AppContext& app, int32_t layerId) {
  // With two layers or more there is always another one to take the contents.
  if (!app.document || app.document->layers.size() < 2) return;
  DocumentData& doc = *app.document;
  const Layer gone = layerById(doc, layerId);
  const Layer target = gone == doc.layers[0] ? doc.layers[1] : doc.layers[0];
  // Recorded before the first change, so that Undo returns to the state with the layer and its
  // contents intact.
  pushDocUndo(doc, "Delete layer");
  for (const DocObject& o : doc.objects)
    if (o->layer == gone->id) o->layer = target->id;
  // Components left on a layer that no longer exists would be counted nowhere and no layer would
  // hide or lock them: they go with the objects, under a model step paired with this one.
  const std::vector<std::shared_ptr<Relief>> models = distinctReliefs(app);
  bool recorded = false;
  for (const std::shared_ptr<Relief>& model : models)
    for (const ComponentPtr& c : allComponents(*model)) {
      if (c->layerId != gone->id) continue;
      // The model step is taken at the first component found and before that component changes;
      // when no component is on the layer, no model step is made at all.
      if (!recorded) pushUndo(app, "Delete layer", false, true, true);
      recorded = true;
      c->layerId = target->id;
      model->dirty = true;
    }
  // Looks for the handle, not the id. The local handle keeps the layer alive, so its id can still
  // be compared on the next line.
  doc.layers.erase(std::find(doc.layers.begin(), doc.layers.end(), gone));
  if (doc.activeLayer == gone->id) doc.activeLayer = target->id;
  // The properties move to the layer that took the contents, whichever was picked before, while
  // the current layer changes only if it was the deleted one.
  panelsOf(app).layersPanelLayer = target->id;
  doc.modified = true;
  if (recorded) markModelChanged(app);
  markVectorsChanged(app);
}

}  // namespace mirsel
