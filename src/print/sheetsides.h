// What the printed sheets contain, and the questions they ask of the project per material sheet
// and job side: which pairs get pages, their toolpaths and 3D components, and their names.
// Sheets count from 0 here; sides are 0 for the top and 1 for the bottom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"
#include "relief/relief.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

struct SheetSide {
  int32_t sheet = 0;
  int32_t side = 0;
  bool operator==(const SheetSide&) const = default;
};

// Not saved: the choices last until the program ends.
struct SheetOptions {
  bool setupSheet = true;
  bool toolSheet = true;
  bool layoutDrawing = true;
  std::string operatorNotes;
  bool includeNotes = true;
  bool allSheets = true;
};

// The calculated toolpaths of the pair, enabled or not, in list order; the side counts only in a
// double-sided job.
std::vector<Toolpath> sheetToolpaths(AppContext& app, int32_t sheet, int32_t side);
std::vector<SheetSide> printedSheetSides(AppContext& app);
std::string sheetSideLabel(AppContext& app, int32_t sheet, int32_t side);
// The model holding a side's components; null when the application has none.
ReliefPtr reliefForSide(AppContext& app, int32_t side);
// Copies of the visible top-level components of the pair that are not on a hidden layer.
std::vector<ComponentPtr> sheetComponents(AppContext& app, int32_t sheet, int32_t side);
// Whether the layer with the id hides what lies on it; a layer the document no longer has hides
// nothing.
bool layerHidden(const DocumentData& doc, int32_t layerId);
// Job millimetres; empty for a component without a height field.
Bounds componentBounds(const Relief& relief, const Component& component);

}  // namespace mirsel
