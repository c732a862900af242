/*
 * Clones a document's layers with its active index, and later puts them into the newest undo step.
 */
#include "panels/importlayers.h"

namespace mirsel {

ImportLayersBefore layersBeforeImport(const DocumentData& doc) {
  ImportLayersBefore before;
  before.layers.reserve(doc.layers.size());
  for (const Layer& l : doc.layers)
    if (l) before.layers.push_back(cloneLayer(*l));
  before.activeLayer = doc.activeLayer;
  return before;
}

void keepLayersInLastStep(DocumentData& doc, const ImportLayersBefore& before) {
  if (doc.undoStack.empty()) return;
  UndoStep& step = doc.undoStack.back();
  step.layers.clear();
  // Cloned once more, because `before` is const and stays whole for its owner.
  for (const Layer& l : before.layers) step.layers.push_back(cloneLayer(*l));
  step.activeLayer = before.activeLayer;
}

}  // namespace mirsel
