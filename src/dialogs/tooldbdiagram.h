// The dimensioned side view of one cutter as plain vector data: its silhouette with the cutting
// part, neck and shank told apart, flute curves, a centre line, dimension lines with end ticks and
// short placed texts, fitted into a box. The Tool Database editor draws it on screen; printed
// sheets draw the same data on their pages with their own font and box.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "tools/tool.h"

namespace mirsel {

// Everything is in the box's units (pixels, points); the tool's sizes are millimetres.
struct DiagramOptions {
  double unit = 1;              // the base spacing every gap, tick and margin derives from
  double labelLineHeight = 12;  // one text line
  std::function<double(const std::string&)> textMeasure;
  std::function<std::string(double mm)> lengthText;
  double maxWidth = 0, maxHeight = 0;
  double maxToolWidth = 0;  // the tool's own largest drawn width; 0 or less: no limit
  bool showReach = true;
};

enum class DiagramLineKind : uint8_t { dimension = 0, centre = 1, reach = 2 };

struct DiagramLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  DiagramLineKind kind = DiagramLineKind::dimension;
};

struct DiagramLabel {
  std::string text;
  double x = 0, y = 0, w = 0, h = 0;  // top-left corner and size
  DiagramLineKind kind = DiagramLineKind::dimension;         // DiagramLineKind::reach for the reach text
};

// y points down: the tip is at the bottom. Empty, with both sizes 0, when nothing can be drawn.
struct ToolDiagram {
  double width = 0, height = 0;
  std::vector<Vec2> silhouette;
  std::vector<Vec2> cuttingPart;
  std::vector<Vec2> shank;  // four corners or empty
  std::vector<Vec2> neck;   // four corners or empty
  std::vector<std::vector<Vec2>> fluteCurves;
  std::vector<DiagramLine> lines;
  std::vector<DiagramLabel> labels;
};

// Builds the diagram of the tool; reads nothing else and calls only the two closures.
ToolDiagram toolProfileDiagram(const ToolData& tool, const DiagramOptions& options);
// The same for a side outline given as (radius, height) points from the tip up, as toolOutline
// makes it; with fewer than two points the diagram is empty.
ToolDiagram toolDiagramOfOutline(const ToolData& tool, std::vector<Vec2> outline, const DiagramOptions& options);

// The height drawn as the cutting part before it is limited to the tool's length.
double diagramCutHeight(const ToolData& tool);
// Degrees to a tenth, whole numbers without decimals: "90°", "2.7°".
std::string angleText(double degrees);
// (x0,y0) (x1,y0) (x1,y1) (x0,y1).
std::vector<Vec2> rectPolygon(double x0, double y0, double x1, double y1);
Vec2 quadBezierAt(double t, Vec2 p0, Vec2 p1, Vec2 p2);
// Moves the column's labels apart (gap between them), up from a bottom limit and never above the
// minimum; the labels keep their order in the vector.
void spreadLabelColumn(std::vector<DiagramLabel>& column, double gap, double limit, double minimum);

}  // namespace mirsel
