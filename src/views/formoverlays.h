// What the open side-panel form or drawing tool shows over the design, in either view: the model
// tabs with their handles, the manual tabs and the lead-ins and lead-outs of a Profile, the text's
// rotate grip, and the Moulding, Chamfer and Rope overlays. Positions are job millimetres taken
// through the calling view's projector; sizes are screen pixels. Nothing here changes any state.
#pragma once
#include <cstdint>

#include "geometry/types.h"
#include "gpu/color.h"

namespace mirsel {

struct AppContext;
struct Canvas;
struct ViewProjector;

// Draws the overlays in order: model tabs, manual tabs, leads, the text grip, the form's own.
void drawFormOverlays(AppContext& app, Canvas& canvas, const ViewProjector& proj);

// The grip that turns the edited text (screen pixels): a stem from the anchor, two arrowheads along
// the baseline direction dir (left out when dir has degenerated), the knob, and a ring when hot.
void drawTextRotateGrip(Canvas& canvas, Vec2 grip, Vec2 anchor, Vec2 dir, const Color& colour, bool hot);

// The flattening tolerance at the projector's scale: 0.3 px, never finer than 0.002 mm.
double projectorTolerance(const ViewProjector& proj);
// A design path through the projector, a closed one with its closing segment.
void drawWorldPath(Canvas& canvas, const ViewProjector& proj, const Path& path, double width, const Color& colour);
// Consecutive points joined, without a closing segment.
void drawWorldPolyline(Canvas& canvas, const ViewProjector& proj, const Polyline& points, double width,
                       const Color& colour);

// The point at fraction t of the length of the vector with that id (t wraps outside 0..1); found
// false when the vector is gone or has no length to walk.
struct TabPoint {
  bool found = false;
  Vec2 point;
};
TabPoint tabPoint(AppContext& app, int32_t objectId, double t);

}  // namespace mirsel
