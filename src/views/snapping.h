// Where the pointer becomes a point of the design: snapping to the stock, to the objects' nodes,
// midpoints, centres and crossings, to guides and to the grid; and the Shift constraint of the
// drawing tools and of move drags, which also shows the angle guide.
#pragma once
#include "geometry/types.h"

namespace mirsel {

struct AppContext;

struct SnapResult {
  Vec2 point;  // the input point when nothing snapped
  bool snapped = false;
};

// Snapping at (x, y) within tolerance (mm; the views pass 8 px over the zoom). skipSelected leaves
// the selected objects out, so a selection being moved never snaps to itself.
SnapResult snapPoint(AppContext& app, double x, double y, double tolerance, bool skipSelected);

struct DrawingAnchor {
  bool found = false;
  Vec2 point;
};
// The point the drawing tool's Shift constraint turns around; none for tools without one.
DrawingAnchor drawingAnchor(AppContext& app);
// The point a drawing tool receives: with Shift and an anchor, held to the nearest 45-degree ray
// from the anchor (a snapped target keeps its distance along the ray); else the snapped point.
Vec2 constrainDrawPoint(AppContext& app, Vec2 raw, Vec2 snapped, bool didSnap, bool shift);
// The offset of a move drag from its start: Shift holds it to 45 degrees; otherwise, where the grid
// may apply and Ctrl differs from "snap to grid", each component is rounded to the grid spacing.
Vec2 constrainMoveDelta(AppContext& app, double dx, double dy, bool shift, bool ctrl, Vec2 origin, double z,
                        bool gridAllowed);
// A finished measurement (two points) stops following the pointer.
bool measureFollowsPointer(AppContext& app);
// Pixels within which a handle is grabbed.
double handleGrabRadius(const AppContext& app);

}  // namespace mirsel
