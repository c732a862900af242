// The icon frame, the eight primitives on both targets, and the names of the icons.
#include "ui/icons.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/canvas.h"
#include "ui/icons_internal.h"

namespace mirsel {

namespace {

// Turns an icon's number into its name, and its unit-square drawing into shapes on a Canvas or a
// PagePainter. iconFrame fixes the square, colour and stroke width, the caller sets the target,
// and runIconDrawing then issues the primitives, which map their points through the frame. Each
// primitive tests f.canvas first and otherwise uses f.painter, so one of the two must be set
// before drawing. Curves gather in f.points until iconCurve draws them. The table is indexed by
// iconIndex, so its order must follow Icon; a list cut short would still compile and leave empty
// names at its end.
const std::string_view kIconNames[kIconCount] = {
    "icNone",
    "icNew",
    "icOpen",
    "icSave",
    "icUndo",
    "icRedo",
    "icCut",
    "icCopy",
    "icPaste",
    "icDelete",
    "icZoomIn",
    "icZoomOut",
    "icZoomFit",
    "icPan",
    "icSelect",
    "icNodeEdit",
    "icRect",
    "icCircle",
    "icEllipse",
    "icPolygon",
    "icStar",
    "icPolyline",
    "icBezier",
    "icText",
    "icArc",
    "icDimension",
    "icMove",
    "icScale",
    "icRotate",
    "icMirrorH",
    "icMirrorV",
    "icAlign",
    "icDistribute",
    "icArray",
    "icCircularArray",
    "icOffset",
    "icJoin",
    "icWeld",
    "icSubtract",
    "icIntersect",
    "icTrim",
    "icFillet",
    "icGroup",
    "icUngroup",
    "icProfile",
    "icPocket",
    "icDrill",
    "icVCarve",
    "icEngrave",
    "icFluting",
    "icInlay",
    "icRough3D",
    "icFinish3D",
    "icTexture",
    "icPrism",
    "icSimulate",
    "icPlay",
    "icPause",
    "icStop",
    "icReset",
    "icGcode",
    "icSettings",
    "icLayer",
    "icEye",
    "icEyeOff",
    "icLock",
    "icUnlock",
    "icPlus",
    "icMinus",
    "icClose",
    "icCheck",
    "icChevronDown",
    "icChevronRight",
    "icChevronUp",
    "icChevronLeft",
    "icGrid",
    "icRuler",
    "icSnap",
    "icView2D",
    "icView3D",
    "icViewTop",
    "icViewIso",
    "icViewFront",
    "icViewSide",
    "icMaterial",
    "icTool",
    "icComponent",
    "icImport",
    "icExport",
    "icShape",
    "icSculpt",
    "icSmooth",
    "icMirror3D",
    "icSweep",
    "icExtrude",
    "icRope",
    "icEmboss",
    "icClipart",
    "icJob",
    "icOrigin",
    "icInfo",
    "icWarning",
    "icSearch",
    "icFolder",
    "icDrag",
    "icLaser",
    "icLaserFill",
    "icLaserPicture",
    "icSheet",
    "icMaterialDb",
    "icMachine",
    "icConsole",
    "icHome",
    "icProbe",
    "icPlug",
    "icPrint",
    "icSpindle",
    "icEdgeForm",
    "icNotes",
    "icListBullet",
    "icListNumber",
    "icListTask",
    "icQuote",
    "icCodeBlock",
    "icRule",
    "icTable",
    "icImage",
    "icLink",
    "icIndent",
    "icOutdent",
    "icHelp",
    "icPanelFloat",
    "icPanelDock",
    "icPanelPopOut",
    "icMoulding",
    "icWand",
    "icThreadMill",
    "icChamfer",
    "icPhotoVCarve",
    "icSkipBack",
    "icSkipForward",
    "icClock",
    "icAvoid",
    "icReduceHeight",
    "icFreehand",
    "icSmartCut",
    "icTabs",
    "icMultiSelect",
    "icCloud",
    "icTilt",
    "icFade",
    "icPrice",
};

// With origin (10, 30) and side 20, the unit point (0.5, 0.25) lands at (20, 35).
Vec2 mapPoint(const IconFrame& f, Vec2 p) { return {f.originX + p.x * f.side, f.originY + p.y * f.side}; }

// The points mapped into the frame's one point list: a collected curve is mapped in place, other
// points replace what the list held. The caller empties the list after drawing.
const std::vector<Vec2>& mapPoints(IconFrame& f, const Vec2* points, size_t count) {
  // A collected curve arrives as the list itself, and clearing it first would destroy the points
  // about to be read. For the same reason a caller must not pass just a part of the list.
  if (points == f.points.data() && count == f.points.size()) {
    for (Vec2& p : f.points) p = mapPoint(f, p);
  } else {
    f.points.clear();
    for (size_t i = 0; i < count; ++i) f.points.push_back(mapPoint(f, points[i]));
  }
  return f.points;
}

// The corner is shifted and scaled, while width and height are only scaled.
Rect mapRect(const IconFrame& f, double x, double y, double width, double height) {
  return {f.originX + x * f.side, f.originY + y * f.side, width * f.side, height * f.side};
}

}  // namespace

// The icon keeps its square shape by centring in the longer direction: a 40 x 20 rect at (0, 0)
// gives side 20, origin (10, 0) and a stroke of 1.7 at weight 1. The minimum stroke applies before
// the weight, so side 10 at weight 0.5 gives 0.5, not 1.
IconFrame iconFrame(const Rect& rect, const Color& color, double weight) {
  IconFrame f;
  f.side = std::fmin(rect.w, rect.h);  // a NaN side gives way to the other one
  f.originX = rect.x + (rect.w - f.side) * 0.5;
  f.originY = rect.y + (rect.h - f.side) * 0.5;
  f.color = color;
  const double stroke = 0.085 * f.side;
  f.w = (stroke >= 1 ? stroke : 1) * weight;  // never under one unit; NaN counts as 1
  // A NaN side was already replaced by the minimum above; this catches a NaN that comes in through
  // weight.
  if (std::isnan(f.w)) f.w = 1;
  return f;
}

std::string_view iconName(Icon icon) {
  const int32_t i = iconIndex(icon);
  // A number outside the table gives an empty view, not a read past its end.
  return i >= 0 && i < kIconCount ? kIconNames[i] : std::string_view();
}

void iconLine(IconFrame& f, Vec2 a, Vec2 b, double widthMultiple) {
  const Vec2 p = mapPoint(f, a), q = mapPoint(f, b);
  const double width = widthMultiple * f.w;
  if (f.canvas) drawLine(*f.canvas, p, q, width, f.color);
  else f.painter->painterLine(p.x, p.y, q.x, q.y, width, f.color);
}

void iconPolyline(IconFrame& f, const Vec2* points, size_t count, bool closed, double widthMultiple) {
  const std::vector<Vec2>& m = mapPoints(f, points, count);
  const double width = widthMultiple * f.w;
  if (f.canvas) drawPolyline(*f.canvas, m, width, f.color, closed);
  else if (m.size() >= 2) f.painter->painterStroke(m, width, f.color, closed);
  // Must follow the drawing, since m refers to this same list. Left in place, the mapped points
  // would become the start of the next collected curve.
  f.points.clear();
}

void iconPolyline(IconFrame& f, std::initializer_list<Vec2> points, bool closed, double widthMultiple) {
  iconPolyline(f, points.begin(), points.size(), closed, widthMultiple);
}

// Draws what iconArc or the icon's own code has gathered as one path. Passing the list itself
// makes mapPoints convert it in place, and the list is empty afterwards.
void iconCurve(IconFrame& f, bool closed, double widthMultiple) {
  iconPolyline(f, f.points.data(), f.points.size(), closed, widthMultiple);
}

void iconStrokeRect(IconFrame& f, double x, double y, double width, double height, double widthMultiple) {
  const Rect r = mapRect(f, x, y, width, height);
  const double radius = 0.04 * f.side, lineWidth = widthMultiple * f.w;
  if (f.canvas) strokeRoundRect(*f.canvas, r, radius, lineWidth, f.color);
  else f.painter->painterStrokeRect(r, radius, lineWidth, f.color);
}

void iconFillRect(IconFrame& f, double x, double y, double width, double height) {
  const Rect r = mapRect(f, x, y, width, height);
  const double radius = 0.03 * f.side;
  if (f.canvas) fillRoundRect(*f.canvas, r, radius, f.color);
  else f.painter->painterFillRect(r, radius, f.color);
}

void iconRing(IconFrame& f, Vec2 centre, double radius, double widthMultiple) {
  const Vec2 c = mapPoint(f, centre);
  const double r = radius * f.side, width = widthMultiple * f.w;
  if (f.canvas) strokeCircle(*f.canvas, c, r, width, f.color);
  else f.painter->painterStrokeCircle(c.x, c.y, r, width, f.color);
}

void iconDot(IconFrame& f, Vec2 centre, double radius) {
  const Vec2 c = mapPoint(f, centre);
  const double r = radius * f.side;
  if (f.canvas) fillCircle(*f.canvas, c, r, f.color);
  else f.painter->painterFillCircle(c.x, c.y, r, f.color);
}

// The canvas fills convex outlines only, so an icon has to build a concave shape from several
// convex pieces. Any curve points still waiting in f.points are lost, as they are with
// iconPolyline.
void iconFillPolygon(IconFrame& f, const Vec2* points, size_t count) {
  const std::vector<Vec2>& m = mapPoints(f, points, count);
  if (f.canvas) fillConvexPolygon(*f.canvas, m, f.color);
  else if (m.size() >= 3) f.painter->painterFill(m, f.color);
  f.points.clear();
}

void iconFillPolygon(IconFrame& f, std::initializer_list<Vec2> points) {
  iconFillPolygon(f, points.begin(), points.size());
}

// The head is two strokes from the tip, each ending 0.2 back along the shaft and 0.12 to one side.
// From (0.2, 0.5) to (0.8, 0.5) they end at (0.6, 0.62) and (0.6, 0.38). Both sizes are fixed,
// whatever the arrow's length.
void iconArrow(IconFrame& f, Vec2 from, Vec2 to) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double length = std::hypot(dx, dy);
  // Points that coincide have no direction: a zero vector avoids dividing by zero and shrinks the
  // head to the tip.
  const Vec2 u = length > 1e-9 ? Vec2{dx / length, dy / length} : Vec2{0, 0};
  iconLine(f, from, to, 1);
  iconLine(f, to, {to.x - 0.2 * u.x - 0.12 * u.y, to.y - 0.2 * u.y + 0.12 * u.x}, 1);
  iconLine(f, to, {to.x - 0.2 * u.x + 0.12 * u.y, to.y - 0.2 * u.y - 0.12 * u.x}, 1);
}

// Only appends 13 points in unit coordinates; nothing shows until iconCurve runs. Arcs added one
// after another join into a single path. With y down, growing angles turn clockwise: from 0 to pi
// the steps are 15 degrees, and k = 6 lies straight below the centre.
void iconArc(IconFrame& f, Vec2 centre, double radius, double startAngle, double endAngle) {
  for (int k = 0; k <= 12; ++k) {
    const double a = startAngle + (endAngle - startAngle) * k / 12;
    f.points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
  }
}

void drawIconStrokes(Canvas& canvas, Icon icon, const Rect& rect, const Color& color, double weight) {
  IconFrame f = iconFrame(rect, color, weight);
  f.canvas = &canvas;
  // The point list's memory is kept from one icon to the next.
  thread_local std::vector<Vec2> kept;
  // The frame takes over the kept memory for the drawing and the second swap hands it back, so
  // later icons on this thread seldom need to allocate.
  f.points.swap(kept);
  f.points.clear();
  runIconDrawing(f, icon);
  f.points.clear();
  f.points.swap(kept);
}

void drawIcon(Canvas& canvas, Icon icon, const Rect& rect, const Color& color, double weight) {
  // Read before drawing, so that the mark spans the triangle vertices this icon adds.
  const int32_t first = canvas.triangleVertexCount;
  // The atlas returns false when it cannot serve the icon, for example without a GPU pipeline,
  // with a side over 96 or with a weight over 4. True can also mean nothing was drawn, as with an
  // alpha below 1/255; the mark is still noted.
  if (!drawIconFromAtlas(canvas, icon, rect, color, weight)) drawIconStrokes(canvas, icon, rect, color, weight);
  // Written once in its place in the list: a tree draws thousands of icons a frame.
  canvas.iconMarks.push_back({first, canvas.triangleVertexCount, icon, rect, color, weight});
}

std::vector<Vec2> pageCirclePoints(double cx, double cy, double r) {
  std::vector<Vec2> points;
  points.reserve(24);
  // Point 24 would repeat point 0, so it is left out and the path has to be closed by whoever
  // draws it.
  for (int k = 0; k < 24; ++k) {
    const double a = k * 2 * std::numbers::pi / 24;
    points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return points;
}

void drawIconOnPage(PagePainter& painter, Icon icon, const Rect& rect, const Color& color, double weight) {
  // Paper takes no transparency: every icon prints opaque.
  IconFrame f = iconFrame(rect, Color{color.r, color.g, color.b, 1}, weight);
  // The primitives reach the painter only while f.canvas is null, so it must not be set here. The
  // minimum stroke is one painter unit, which at a painter scale of 0.1 prints 0.1 mm wide.
  f.painter = &painter;
  runIconDrawing(f, icon);
}

}  // namespace mirsel
