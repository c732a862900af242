// The setup sheet's table of a sheet side's toolpaths in running order, closed by the estimated
// total machining time. The header row repeats on every page the table runs onto; no row is split.
#pragma once

#include <string>
#include <vector>

#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;
struct PageFlow;

struct ToolpathTable {
  AppContext* app = nullptr;
  PageFlow* flow = nullptr;
  double tableWidth = 0;
  std::vector<double> colX;
  std::vector<double> colWidths;
};

// Column edges and widths for a page width.
ToolpathTable toolpathTableColumns(double pageWidth);
// The seven cell texts of the toolpath at list position index.
std::vector<std::string> toolpathRowCells(AppContext& app, const ToolpathData& toolpath, size_t index);

void drawToolpathTable(AppContext& app, PageFlow& flow, const std::vector<Toolpath>& toolpaths);
void drawTableHeader(ToolpathTable& table);

}  // namespace mirsel
