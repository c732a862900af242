// Where the pass diagram puts things: its column, the depth scale, whether the material bottom is
// shown, the groove's half-width at each depth, the pass bands and lines, the cutter's outline and
// the label places. Pure functions of the passes, the rectangle and the UI scale, so they can be
// checked without drawing.
#pragma once

#include <array>
#include <vector>

#include "geometry/types.h"
#include "panels/passeditorstate.h"

namespace mirsel {

struct PassDiagramGeometry {
  Rect rect;
  double scale = 1;
  double columnX = 0, columnW = 0, cx = 0;  // the drawing column and its centre
  double labelX = 0, labelW = 0;            // the label column right of it
  double startDepth = 0, cutDepth = 0;
  double thickness = 0;
  bool showBottom = false;
  double range = 0;  // millimetres of depth the height shows
  double p = 0;      // pixels per millimetre of depth
  bool vee = false;  // the cutter is drawn as a V
  double tanHalf = 0;
  double q = 0;  // the V's horizontal pixels per millimetre
  double k = 0;  // the V's tip half-width
  double f = 0;  // the flat cutter's half-width
  double toolRadius = 0;
};

// The geometry for the passes of info in rect, with the material's thickness (mm) and the UI scale.
PassDiagramGeometry passDiagramGeometry(const PassInfo& info, double thickness, const Rect& rect, double scale);
// The y of a depth.
double diagramY(const PassDiagramGeometry& g, double depth);
// The groove's half-width at a depth.
double diagramHalfWidth(const PassDiagramGeometry& g, double depth);
// The band of a pass from the depth above (the start depth for the first) to its own: top left,
// bottom left, bottom right, top right.
std::array<Vec2, 4> passBand(const PassDiagramGeometry& g, double above, double depth);
struct PassLineGeometry {
  double y = 0, x0 = 0, x1 = 0;
};
PassLineGeometry passLine(const PassDiagramGeometry& g, double depth);
// The cutter's outline with its tip at the depth: a V's six corners or a flat cutter's four.
std::vector<Vec2> cutterOutline(const PassDiagramGeometry& g, double depth);
// The two finishing-allowance strips beside the flat half-width.
std::array<Rect, 2> finishStrips(const PassDiagramGeometry& g, double allowance);
// The top of each pass label's box (boxes are 1.4 font sizes high), kept 1.3 font sizes apart.
std::vector<double> passLabelTops(const PassDiagramGeometry& g, const std::vector<double>& depths, double fontSize);
// The depth under a pointer's y, snapped to 0.1 mm (0.127 mm in inches) unless fine.
double diagramPointerDepth(const PassDiagramGeometry& g, double y, bool inches, bool fine);

}  // namespace mirsel
