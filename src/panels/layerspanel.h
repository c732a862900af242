// The Layers tab: the Sheets section, the "Layers" list (the current layer, visibility, lock, a new
// layer) and the "Layer Properties" of the layer picked in the list (name, colour, moving the
// selection to it, deleting it). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"
#include "gpu/color.h"

namespace mirsel {

struct AppContext;
struct Relief;

// The colours the layer colour picker offers, in order: the eight new layers take theirs from, then
// eight more.
const std::vector<Color>& layerColorChoices();

// The top-level design objects and the components of a model (any depth) on each layer, in the
// order of the document's layers; one pass over each. Ids that name no layer are not counted.
struct LayerCounts {
  std::vector<int64_t> vectors, models;
};
LayerCounts countByLayer(const DocumentData& doc, const Relief* model);
// The list row's text: the name, and "  (2 vectors, 1 model)" with the parts that are not zero.
std::string layerRowText(const std::string& name, int64_t vectors, int64_t models);

// The whole tab, or the one of its sections the dock is drawing.
void drawLayersPanel(AppContext& app);

// "Add": a layer named newLayerName, or "Layer " + its number when that is empty, made current.
void addLayerCommand(AppContext& app);
// "Delete layer": its objects and the components of both sides on it go to the first layer (the
// second when it is the first); nothing when it is the last layer.
void deleteLayerCommand(AppContext& app, int32_t layerId);
// The eye button: a layer that is hidden loses its objects from the selection.
void toggleLayerVisible(AppContext& app, int32_t layerId);

}  // namespace mirsel
