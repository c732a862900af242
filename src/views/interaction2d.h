// The 2D view's pointer, wheel and keyboard handling, run once a frame after the view is drawn: the
// wheel zoom, the pan, selection by click and rubber band, the move, scale and rotate drags of the
// selection, the drawing tools' presses and drags, node drags, Smart Cut strokes, the right-click
// menu and the keys (tool keys, Delete, nudges). The view takes the pointer ("view2d") at every
// press, so a drag goes on when the pointer leaves the view.
#pragma once
#include <cstdint>

namespace mirsel {

struct AppContext;

// The drags of the 2D view (the context's edit record's dragMode). The 3D view keeps its own values in the
// same field; a value this view does not know is ended like any other once the buttons are up.
enum class Drag2D : uint8_t {
  none = 0,
  pan = 1,
  rubberBand = 2,
  move = 3,
  scale = 4,
  rotate = 5,
  drawing = 6,
  node = 7,
  tab = 17,             // a manual tab of the Profile or Laser Cut form
  lead = 18,            // a lead-in or lead-out of the Profile form
  modelTab = 19,        // a model tab slid along its part's outline
  modelTabHandle = 20,  // a resize or turn handle of the selected model tab
  smartCut = 25,
  tiltPoint = 34,  // the Tilt/Fade form's start or end point, or the line between them
};
// The field's byte for a 2D drag, and the 2D drag a byte names. The field also holds the 3D view's
// drags and the rulers' and the Text grip's codes, so it stays a byte; those read as values no case
// of this view names.
constexpr uint8_t dragCode(Drag2D drag) { return static_cast<uint8_t>(drag); }
constexpr Drag2D drag2D(uint8_t code) { return static_cast<Drag2D>(code); }
// The Text tool's rotate grip being dragged.
inline constexpr uint8_t kDragTextRotate = 32;

// Whether the pointer is over the 2D view and no widget but the view itself holds it.
bool pointerOverView2D(AppContext& app);

// One frame of the view's input. Errors of the tools propagate; the drag state stays as it was, so
// the next frame continues or ends the drag.
void handleView2DInput(AppContext& app);
// The Delete key over the views with design objects selected: they go as one undo step "Delete".
void deleteSelectedObjects(AppContext& app);

}  // namespace mirsel
