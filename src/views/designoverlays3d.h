// The design's editing feedback in the 3D view, drawn on the stock top through the stock-top
// projector: the selection's box and handles, Node Edit's nodes and control handles, the Shift
// constraint's angle guide and what each drawing tool is about to create.
#pragma once
#include <vector>

#include "geometry/types.h"
#include "gpu/color.h"
#include "views/handles2d.h"

namespace mirsel {

struct AppContext;
struct Canvas;
struct ViewProjector;

// The selection's handles in window pixels (kinds 0..7 box, 8..11 rotate), each only when its
// point is in front of the camera; empty while a tool is active, nothing is selected or the
// component box covers the selection.
std::vector<ScreenHandle2D> selectionHandles3D(AppContext& app);
void drawSelectionOverlay3D(AppContext& app, const Rect& viewRect);
void drawAngleGuide3D(AppContext& app, const Rect& viewRect);
// x, y: the pointer in view pixels; pointerOver: it is over the view and free for it.
void drawToolOverlay3D(AppContext& app, const Rect& viewRect, bool pointerOver, double x, double y);
// Whether window point (x, y) is on the rotate grip of the text being edited.
bool overTextRotateGrip(AppContext& app, const Rect& viewRect, double x, double y);

// Marks through a projector; a mark at a point out of view is skipped.
void drawProjectedSquare(Canvas& canvas, const ViewProjector& proj, Vec2 p, double half, const Color& fill,
                         bool outlined);
void drawProjectedDot(Canvas& canvas, const ViewProjector& proj, Vec2 p, double radius, const Color& color);
void drawProjectedPath(Canvas& canvas, const ViewProjector& proj, const Path& path, double width, const Color& color,
                       bool closed);
// Whether the guide line of direction a runs along the constrained angle t, either way round.
bool guideRunsAlong(double a, double t);

}  // namespace mirsel
