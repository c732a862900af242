// Scaling and rotating the selection with its handles, live: every move rebuilds the selected
// objects from the clones taken at the press, so nothing accumulates over a drag. And the undo rule
// every mouse tool's gesture follows.
#pragma once
#include <string>

namespace mirsel {

struct AppContext;

// A press starts a gesture: its first change will push the undo step.
void beginGesture(AppContext& app);
// One undo step per gesture, pushed at its first change and never at the press (the view sets
// firstMove at each press). True when this call pushed it.
bool pushGestureUndo(AppContext& app, const std::string& label);
// Takes back the step the gesture pushed, for a gesture that in the end changed nothing.
void withdrawGestureUndo(AppContext& app);

// The angle in degrees from the direction centre->a to centre->b, in (-180, 180], rounded to 15
// degrees with shift, else to 5 with ctrl.
double angleBetween(double cx, double cy, double ax, double ay, double bx, double by, bool shift, bool ctrl);

// (x, y) is where the grabbed handle should now be (pointer minus the grab offset). Shift frees a
// corner from keeping the proportions; Ctrl scales about the box centre.
void scaleSelectionDrag(AppContext& app, double x, double y, bool shift, bool ctrl);
// Degrees, counter-clockwise, about the centre of the selection's box at the press.
void rotateSelectionDrag(AppContext& app, double angle);

}  // namespace mirsel
