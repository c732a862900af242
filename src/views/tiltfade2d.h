// The Tilt and Fade Components forms' direction drawn over the selected components in either view:
// a faint band across the direction (in the 2D view only), dashed start and end lines, the arrow
// from start to end and the two pivot handles. Positions are design millimetres that go through the
// calling view's projector; widths and sizes are screen pixels. It only draws: dragging the pivots
// belongs to the views' interaction.
#pragma once
#include <vector>

#include "geometry/types.h"
#include "gpu/color.h"

namespace mirsel {

struct AppContext;
struct Canvas;
struct ViewProjector;

// Draws the overlay while the Tilt/Fade form is open with components to act on; pointerOverView
// lets the pointer hover the handles.
void drawTiltFadeOverlay(AppContext& app, Canvas& canvas, const ViewProjector& proj, bool pointerOverView);

// The design segment a-b on the screen as the runs of it that are visible: sampled at one step in a
// flat view (no visibility test) and 32 steps otherwise, broken wherever a sample is not visible.
std::vector<std::vector<Vec2>> projectedRuns(Vec2 a, Vec2 b, const ViewProjector& proj);
// Those runs dashed 6 px on and 4 px off, the pattern running across corners and starting afresh
// for each run.
void drawDashedWorldSegment(Canvas& canvas, const ViewProjector& proj, Vec2 a, Vec2 b, double width,
                            const Color& color);
// Those runs as plain open polylines.
void drawWorldSegmentRuns(Canvas& canvas, const ViewProjector& proj, Vec2 a, Vec2 b, double width,
                          const Color& color);

}  // namespace mirsel
