// The to-scale drawing of one material sheet and side: the stock, the vectors and the toolpaths'
// cutting moves in their colours, the origin marked and a caption underneath.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "pdf/pdfimage.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;
struct Component;
struct PageFlow;

// Job millimetres to page millimetres: the job's y points up, the page's down.
struct LayoutMap {
  double left = 0;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  double scale = 1;
  double top = 0;
};

Vec2 toPage(const LayoutMap& map, double x, double y);
// Operations that cover an area: the drawing shows the box they cut, not their moves.
bool drawnAsArea(const ToolpathData& toolpath);
// Every n-th point of a very long toolpath: n div 20000 from 40000 moves on, else every point.
size_t layoutStride(size_t moveCount);
// The open runs of cutting moves in job millimetres, each starting where the move before it ended.
std::vector<std::vector<Vec2>> cuttingRuns(const ToolpathData& toolpath);

// The component's picture, shaded as in the 2D view and at most 768 pixels on its longer side, for
// printed pages: rendered on the GPU the first time, then kept under the component's id until its
// shape changes. Null for a component without a height field or one that cannot be rendered.
PdfImagePtr componentPdfImage(AppContext& app, const Component& component);

// Draws on the flow's current page inside the box (its bottom 7.5 mm the caption strip); the
// cursor does not move. A stock and sheet with no extent draw nothing at all.
void drawLayout(AppContext& app, PageFlow& flow, int32_t sheet, int32_t side, const std::vector<Toolpath>& toolpaths,
                const Rect& box, bool showToolpaths, const std::string& caption);
// The drawing across the content width as a block of the flow.
void layoutBlock(AppContext& app, PageFlow& flow, int32_t sheet, int32_t side, const std::vector<Toolpath>& toolpaths,
                 double height);

}  // namespace mirsel
