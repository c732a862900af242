// The drawing tools: Rectangle, Circle, Ellipse, Polygon and Star dragged out from a press;
// Polyline and Arc clicked point by point; Bezier nodes placed by clicks with handles pulled by
// dragging; Freehand recorded while the button is held; Measure reporting a distance. Plain
// procedures on the context with world points (mm), called by either view.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// Adds the path as a new vector with its own undo step "Create <name>" ("Create vector" for an
// empty name); with select it becomes the only selected object.
DocObject createVectorObject(AppContext& app, const Path& path, const std::string& name, bool select);

struct PolylineEnds {
  bool nearFirst = false, nearLast = false;
};
// Whether the pointer (screen pixels) lies within 10 px (times the UI scale) of the first or the
// last point placed.
PolylineEnds polylineEndsNear(AppContext& app, const std::vector<Vec2>& points,
                              const std::function<Vec2(Vec2)>& toScreen, double sx, double sy);
// Gives the Freehand settings their defaults once; later calls keep the user's choices.
void initFreehandSettings(AppContext& app);

// True when the press starts a drawing drag.
bool drawingToolPress(AppContext& app, double x, double y, bool nearFirst, bool doubleClick, double mmPerPixel,
                      bool nearLast);
void drawingToolDrag(AppContext& app, double x, double y, bool moved, bool shift, bool alt);
void drawingToolRelease(AppContext& app, double x, double y, bool shift, bool alt);
// The current shape tool's shape between the press point and (x, y): square holds the box square,
// fromCentre centres it on the press point.
Path shapeFromDrag(AppContext& app, double pressX, double pressY, double x, double y, bool square, bool fromCentre);
void finishFreehand(AppContext& app, double x, double y);
void drawingToolEscape(AppContext& app);
void drawingToolKeys(AppContext& app);
bool finishPolyline(AppContext& app, bool closed);
bool removeLastPoint(AppContext& app);
int32_t drawingPointCount(AppContext& app);

}  // namespace mirsel
