// The tool sheet of one sheet side: one framed block per tool the side's toolpaths use, with the
// cutter's diagram, its values and the toolpaths that use it. Blocks never break across pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "print/pageflow.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

inline constexpr PdfColor toolPanelColor{248.0 / 255, 249.0 / 255, 251.0 / 255};

struct ToolGroup {
  Tool tool;
  std::vector<Toolpath> toolpaths;
};

struct UsedByEntry {
  Toolpath toolpath;
  std::string text;
  double width = 0;
};

// Toolpaths sharing a tool number, a name and a diameter (to 1e-9 mm), in the order of the first.
std::vector<ToolGroup> groupToolpathsByTool(const std::vector<Toolpath>& toolpaths);
// The label and value rows of a tool's block.
std::vector<FieldItem> toolValueRows(AppContext& app, const ToolData& tool);
// Entries packed into lines no wider than the available width; an entry never splits.
std::vector<std::vector<UsedByEntry>> packUsedBy(std::vector<UsedByEntry> entries, double available);
// Value columns of the grid for a page width: 3 from a grid 150 mm wide, else 2.
int32_t toolGridColumns(double pageWidth);
double toolBlockHeight(size_t rows, int32_t columns, size_t usedByLines);

void drawToolSheet(AppContext& app, PageFlow& flow, const std::vector<Toolpath>& toolpaths);

}  // namespace mirsel
