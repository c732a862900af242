// The drawing state of one icon call and the eight icon primitives, shared by the screen and the
// page targets. Geometry is in the unit square ((0, 0) top-left, y down); widths are multiples of
// the frame's standard stroke w.
#pragma once

#include <initializer_list>
#include <vector>

#include "ui/icons.h"

namespace mirsel {

struct IconFrame {
  double originX = 0;
  double side = 0;
  double originY = 0;
  // Exactly one target is set.
  Canvas* canvas = nullptr;
  PagePainter* painter = nullptr;
  Color color;
  double w = 1;
  // A curve is collected here (unit square) before it is drawn; the polyline and polygon
  // primitives also map their points into it, and leave it empty.
  std::vector<Vec2> points;
};

void iconLine(IconFrame& f, Vec2 a, Vec2 b, double widthMultiple);
void iconPolyline(IconFrame& f, const Vec2* points, size_t count, bool closed, double widthMultiple);
void iconPolyline(IconFrame& f, std::initializer_list<Vec2> points, bool closed, double widthMultiple);
// Draws the collected point list and empties it.
void iconCurve(IconFrame& f, bool closed, double widthMultiple);
void iconStrokeRect(IconFrame& f, double x, double y, double width, double height, double widthMultiple);
void iconFillRect(IconFrame& f, double x, double y, double width, double height);
void iconRing(IconFrame& f, Vec2 centre, double radius, double widthMultiple);
void iconDot(IconFrame& f, Vec2 centre, double radius);
void iconFillPolygon(IconFrame& f, const Vec2* points, size_t count);
void iconFillPolygon(IconFrame& f, std::initializer_list<Vec2> points);
// Shaft and open head, all of width w.
void iconArrow(IconFrame& f, Vec2 from, Vec2 to);
// Appends the 13 points of the arc (12 equal angle steps) to the point list; draws nothing.
void iconArc(IconFrame& f, Vec2 centre, double radius, double startAngle, double endAngle);

// The frame of one call: the square centred in rect and the standard stroke; no target set.
IconFrame iconFrame(const Rect& rect, const Color& color, double weight);

// Draws the icon as one quad of its picture in the canvas's icon texture, shading the picture there
// first when it is new; false (nothing drawn) where there is no GPU pipeline, or the icon is too
// large or not at a finite place, which then draws stroke by stroke. An icon that would leave every
// pixel untouched (no alpha, no strokes) draws nothing and counts as drawn.
bool drawIconFromAtlas(Canvas& canvas, Icon icon, const Rect& rect, const Color& color, double weight);

// The fixed sequence of primitives of each icon.
void runIconDrawing(IconFrame& f, Icon icon);

}  // namespace mirsel
