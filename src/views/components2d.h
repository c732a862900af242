// 3D components in the 2D view: this side's components as their pictures with the selection's
// outlines, names and handles, and the other side's components as mirrored dashed outlines.
#pragma once

namespace mirsel {

struct AppContext;
struct Canvas;

// Every visible top-level component of the current model over its rectangle, the selected ones
// outlined and named; then, while no design object is selected, the selected components' frame and
// handles. A picture that cannot be had leaves its component undrawn.
void drawComponents2D(AppContext& app, Canvas& canvas);
// In a double-sided job with "show other side" on: the other side's components of the active sheet
// (or of every sheet) as dashed outlines of their masks, mirrored onto this side, each named with
// " (other side)".
void drawOtherSideComponents(AppContext& app, Canvas& canvas);

}  // namespace mirsel
