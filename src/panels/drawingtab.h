// The Drawing tab: files, the 2D view, the drawing tools, transforms and edits as rows of tool
// tiles, and the size, position and layer of the selection. Each group of tiles is a table (label,
// icon, tooltip, when it looks selected, what a click does), so that the tab and its tests walk the
// same rows. Immediate-mode, drawn once per frame while the shell shows one of its panels. Main
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"
#include "ui/icons.h"

namespace mirsel {

struct AppContext;

enum DrawingTileGroup : uint8_t { dtgFile, dtgView, dtgCreate, dtgTransform, dtgEdit };

struct DrawingTile {
  const char* label;  // "\n" breaks it into two lines
  Icon icon;
  const char* tooltip;
  bool (*selected)(AppContext&);  // null: never drawn selected
  void (*click)(AppContext&);
  bool startsRow = false;  // the first tile of a further row of its group
};

// The tiles of a group in the order they are drawn.
const std::vector<DrawingTile>& drawingTiles(DrawingTileGroup group);

// The whole tab: the open drawing form in place of the sections when the whole tab is drawn, else
// the sections (Vector Properties only while the selection has a box).
void drawDrawingTab(AppContext& app);
void createVectorsSection(AppContext& app);
void transformVectorsSection(AppContext& app);

// The first line of Vector Properties: "2 selected: 50 mm x 30 mm", with " (name)" for one object.
std::string vectorPropertiesLine(const DocumentData& doc, const std::vector<DocObject>& selected, const Bounds& box);

}  // namespace mirsel
