/*
 * Turns the passes' depths into pixel positions for the diagram and a pointer's y back into a
 * depth. passDiagramGeometry has to come first, since the other functions read the scales and
 * widths it works out. Vertical distances use p, while a V's widths use q, which may be smaller,
 * so a V can be drawn narrower than true to scale.
 */
#include "panels/passdiagramgeometry.h"

#include <algorithm>
#include <cmath>

#include "tools/cutter.h"

namespace mirsel {

PassDiagramGeometry passDiagramGeometry(const PassInfo& info, double thickness, const Rect& rect, double scale) {
  PassDiagramGeometry g;
  const double s = scale;
  g.rect = rect;
  g.scale = s;
  g.columnX = rect.x + 10 * s;
  g.columnW = rect.w - 102 * s;
  g.cx = g.columnX + g.columnW / 2;
  g.labelX = g.columnX + g.columnW + 4 * s;
  g.labelW = 86 * s;
  g.startDepth = info.startDepth;
  g.cutDepth = info.cutDepth;
  g.thickness = thickness;

  const double cut = info.cutDepth;
  // Leaves room below the cut, at least 1 mm: a cut of 3 gives 4, a cut of 10 gives 11.8.
  const double usual = std::max(cut + 1, 1.18 * cut);
  // The bottom is shown if the cut does not pass it and it is near enough not to squash the
  // passes. For a cut of 10 the limit is 15.34, so 12 mm stock is shown with a range of 12.96, and
  // 18 mm stock is not.
  g.showBottom = cut - 1e-6 < thickness && thickness < 1.3 * usual;
  g.range = g.showBottom ? std::max(usual, 1.08 * thickness) : usual;
  // The 46 scaled pixels are the 30 that diagramY leaves above depth zero and 16 below the range.
  g.p = (rect.h - 46 * s) / g.range;

  const ToolData* tool = info.tool.get();
  g.toolRadius = tool ? toolRadius(*tool) : 0;
  if (!std::isfinite(g.toolRadius)) g.toolRadius = 0;
  // Holds a flat cutter between 10 and 26 percent of the column. The inner max keeps the bounds in
  // order when a very narrow rectangle makes columnW negative, as std::clamp requires.
  g.f = std::clamp(g.toolRadius * g.p, 0.1 * g.columnW, std::max(0.1 * g.columnW, 0.26 * g.columnW));
  g.vee = tool && (tool->kind == ToolKind::vBit || tool->kind == ToolKind::engraving) && tool->includedAngle > 0 &&
          tool->includedAngle < 179;
  if (g.vee) {
    g.tanHalf = std::tan(toolHalfAngle(*tool));
    const double tip = tool->tipDiameter / 2;
    // Limits the groove's half-width at the material top to about 42 percent of the column. With a
    // column of 228, a cut of 10, tanHalf 1 and no tip, q is at most 9.58.
    g.q = std::min(g.p, 0.42 * g.columnW / std::max(1e-6, g.tanHalf * cut + tip));
    // A pointed tip still gets one scaled pixel of half-width.
    g.k = std::max(tip * g.q, 1 * s);
  }
  return g;
}

double diagramY(const PassDiagramGeometry& g, double depth) { return g.rect.y + 30 * g.scale + depth * g.p; }

double diagramHalfWidth(const PassDiagramGeometry& g, double depth) {
  if (!g.vee) return g.f;
  return (g.cutDepth - depth) * g.q * g.tanHalf + g.k;
}

std::array<Vec2, 4> passBand(const PassDiagramGeometry& g, double above, double depth) {
  const double y0 = diagramY(g, above), y1 = diagramY(g, depth);
  const double h0 = diagramHalfWidth(g, above), h1 = diagramHalfWidth(g, depth);
  return {Vec2{g.cx - h0, y0}, Vec2{g.cx - h1, y1}, Vec2{g.cx + h1, y1}, Vec2{g.cx + h0, y0}};
}

PassLineGeometry passLine(const PassDiagramGeometry& g, double depth) {
  const double hw = diagramHalfWidth(g, depth);
  return {diagramY(g, depth), g.cx - hw - 14 * g.scale, g.cx + hw + 14 * g.scale};
}

std::vector<Vec2> cutterOutline(const PassDiagramGeometry& g, double depth) {
  const double s = g.scale;
  const double top = g.rect.y + 2 * s;
  const double tipY = diagramY(g, depth);
  if (!g.vee) return {{g.cx - g.f, top}, {g.cx - g.f, tipY}, {g.cx + g.f, tipY}, {g.cx + g.f, top}};
  // The V leans on the groove's left wall, so its tip sits where that wall meets the pass.
  const double slope = g.q * g.tanHalf;  // half-width pixels per millimetre of height
  const double xv = g.cx - (g.cutDepth - depth) * slope;
  const double reach = std::max(g.toolRadius * g.q, g.k + 2 * s);
  // Converts the shoulder's extra width into height through the wall's slope, and stops at the
  // diagram's top. The half-width is then worked out again from the shoulder, so a shortened V
  // keeps the groove's angle.
  const double shoulder = std::max(tipY - (reach - g.k) * g.p / std::max(1e-6, slope), top);
  const double half = g.k + (tipY - shoulder) / g.p * slope;
  return {{xv - half, top}, {xv - half, shoulder}, {xv - g.k, tipY},
          {xv + g.k, tipY}, {xv + half, shoulder}, {xv + half, top}};
}

std::array<Rect, 2> finishStrips(const PassDiagramGeometry& g, double allowance) {
  // A thin allowance is widened to 3 scaled pixels so that it can be seen.
  const double w = std::max(allowance * g.p, 3 * g.scale);
  const double y0 = diagramY(g, g.startDepth), y1 = diagramY(g, g.cutDepth);
  return {Rect{g.cx - g.f - w, y0, w, y1 - y0}, Rect{g.cx + g.f, y0, w, y1 - y0}};
}

std::vector<double> passLabelTops(const PassDiagramGeometry& g, const std::vector<double>& depths, double fontSize) {
  std::vector<double> tops;
  // Makes the first label's centre at least 1.5 font sizes below the material top, clear of that
  // line's own label. Labels are only ever pushed down: at font size 10 and a top of 100, the
  // first two centres are at least 115 and 128.
  double previous = diagramY(g, 0) + 0.2 * fontSize;
  for (double d : depths) {
    const double centre = std::max(diagramY(g, d), previous + 1.3 * fontSize);
    tops.push_back(centre - 0.7 * fontSize);
    previous = centre;
  }
  return tops;
}

double diagramPointerDepth(const PassDiagramGeometry& g, double y, bool inches, bool fine) {
  const double depth = (y - diagramY(g, 0)) / g.p;
  if (fine) return depth;
  // 0.127 mm is 0.005 inch. A raw 3.27 becomes 3.3, or 3.302 in inches. The result is not limited
  // to the cut, and above the material top it is negative.
  const double step = inches ? 0.127 : 0.1;
  return std::round(depth / step) * step;
}

}  // namespace mirsel
