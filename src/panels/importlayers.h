// The layers an import makes belong to its undo step: the step is recorded once the objects are
// ready, and by then their layers exist, so the step is given the layer list from before the
// import. Undo then takes the new layers away with the objects, leaving no empty layers behind.
#pragma once

#include <cstdint>
#include <vector>

#include "document/document.h"

namespace mirsel {

struct ImportLayersBefore {
  std::vector<Layer> layers;  // copies
  int32_t activeLayer = 0;
};

ImportLayersBefore layersBeforeImport(const DocumentData& doc);
// Gives the newest undo step the layers of `before`.
void keepLayersInLastStep(DocumentData& doc, const ImportLayersBefore& before);

}  // namespace mirsel
