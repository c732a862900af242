// How the tools' overlays reach the screen in either view: they are computed in job millimetres and
// every point goes through a projector that the calling view provides. The 2D view maps the plane
// with its zoom and centre; the 3D view projects through its camera and clips what lies behind it.
#pragma once
#include <functional>

#include "geometry/types.h"
#include "gpu/color.h"
#include "views/screensegment.h"

namespace mirsel {

struct Canvas;


// Passed by value; copies share the closures' captured state.
struct ViewProjector {
  std::function<Vec2(double x, double y)> project;  // job point to screen pixels; always set
  std::function<bool(double x, double y)> visible;  // absent: every point is visible
  std::function<ScreenSegment(double x1, double y1, double x2, double y2)> projectClipped;  // absent: no clipping
  double scale = 1.0;  // screen pixels per millimetre near the work
  double pointerX = 0, pointerY = 0;  // the pointer as a job point
  bool pointerIn = false;             // the pointer is over this view
  bool skipModelTabs = false;         // the view draws model tabs itself
};

ViewProjector newViewProjection(std::function<Vec2(double, double)> project, double pxPerMm);
ViewProjector copyViewProjection(const ViewProjector& p);
bool pointVisible(const ViewProjector& p, double x, double y);
ScreenSegment projectSegment(const ViewProjector& p, double x1, double y1, double x2, double y2);
// The unit screen direction of the segment from (x, y) along (dx, dy); (0, 0) when it is out of
// view or shorter than 1e-9 px on the screen.
Vec2 projectedDirection(const ViewProjector& p, double x, double y, double dx, double dy);

void drawProjectedLine(Canvas& canvas, const ViewProjector& p, double x1, double y1, double x2, double y2,
                       double width, const Color& color);
void drawProjectedDashedLine(Canvas& canvas, const ViewProjector& p, double x1, double y1, double x2, double y2,
                             double width, const Color& color);
// Drawn whole when every point is in view; otherwise in open runs of what is visible, so a line
// never jumps across the screen from behind the camera.
void drawProjectedPolyline(Canvas& canvas, const ViewProjector& p, const Polyline& points, double width,
                           const Color& color, bool closed);
void fillProjectedPolygon(Canvas& canvas, const ViewProjector& p, const Polyline& ring, const Color& color);
// The start square on the first vertex and the direction arrow at the middle of the first segment.
void drawPathStartMarker(Canvas& canvas, const Path& path, const ViewProjector& p);

}  // namespace mirsel
