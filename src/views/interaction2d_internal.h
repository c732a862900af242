// What the 2D view's input steps share within the module: the frame's input taken once, the
// pixel-to-millimetre reach and the common start of a drag. The steps of the forms' items on the
// view (forminput2d.cpp) run between the view's own press steps.
#pragma once
#include <cstdint>

#include "geometry/types.h"
#include "geometry/vec.h"
#include "platform/input.h"
#include "state/appcontext.h"
#include "ui/context.h"
#include "views/interaction2d.h"
#include "views/rulers2d.h"
#include "views/transform.h"
#include "views/view2d.h"
#include "views/viewsstate.h"

namespace mirsel {

// What one frame of input is, taken once at its start.
struct Input2D {
  UiContext& ui;
  ViewsState& v;
  EditState& e;
  ViewXform x;
  Vec2 px;  // the pointer, window pixels
  Vec2 P;   // the pointer, design millimetres
  bool over = false;
  bool shift = false, add = false, ctrl = false, alt = false;
  bool leads = false, tabs = false, editing = false, panKey = false;
  bool corners = false, crossings = false;
  bool anyHeld = false;
};

inline WidgetId view2DWidget(const UiContext& ui) { return widgetId(ui, "view2d"); }

inline void captureView2DPointer(UiContext& ui) { setActiveId(ui, view2DWidget(ui)); }

// Tolerances are pixels over the zoom; a zoom that is no number or next to nothing never divides.
inline double mmFor(const Input2D& in, double px) {
  const double z = in.x.zoom;
  return px / (z > 1e-6 ? z : 1e-6);
}

inline bool pressedNow(const Input2D& in, MouseButton b) { return in.ui.buttonPressed[b]; }
inline double pressDistance(const Input2D& in) { return dist(in.px, in.v.dragPressPx); }

// The common start of a drag: its mode, where it began and by which button, and a fresh gesture
// that has recorded no undo step yet.
inline void beginDrag(AppContext& app, Input2D& in, uint8_t mode, Vec2 screen, MouseButton button) {
  beginDrag(app, mode, screen.x, screen.y);
  in.v.dragButton = button;
  beginGesture(app);
}
inline void beginDrag(AppContext& app, Input2D& in, Drag2D mode, Vec2 screen, MouseButton button) {
  beginDrag(app, in, dragCode(mode), screen, button);
}

// Presses and drags on the open form's items: the Profile form's leads and the Profile and Laser
// Cut forms' manual tabs, the Tilt/Fade points, the model tabs tool and the Moulding and Rope
// pickers. Each step runs only while the view is idle or its own drag runs, and a press it takes is
// not seen by the view's own press step.
void leadAndTabInput2D(AppContext& app, Input2D& in);
void tiltPointInput2D(AppContext& app, Input2D& in);
void modelTabInput2D(AppContext& app, Input2D& in);
void featurePickInput2D(AppContext& app, Input2D& in);

}  // namespace mirsel
