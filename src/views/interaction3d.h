// The 3D view's pointer and key handling, interleaved with the overlays it draws flat over the
// picture: the point under the pointer, the sculpt brush, the component and selection handles, the
// banner, presses on the view cube and on model tabs, the main press (component handles, design
// objects, components, pictures, or orbit and pan on empty space), the drags with their releases,
// the context menu, the keys, and finally the axis triad, the view cube and the progress. Every
// drag makes the view ("view3d") the active widget, so the rest of the UI ignores the pointer until
// the buttons are up.
#pragma once
#include <cstdint>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// The 3D view's drags (the context's edit record's dragMode, shared with the 2D view).
enum Drag3D : uint8_t {
  dg3None = 0,
  dg3Orbit = 8,
  dg3Pan = 9,
  dg3Sculpt = 10,
  dg3MoveComponents = 12,
  dg3ComponentScale = 14,
  dg3ComponentHeight = 15,
  dg3ComponentBase = 16,
  dg3MoveModelTab = 19,
  dg3ModelTabHandle = 20,
  dg3MoveObjects = 21,
  dg3ScaleSelection = 22,
  dg3Node = 23,
  dg3Drawing = 24,
  dg3SmartCut = 26,
  dg3RotateSelection = 28,
  dg3RotateComponents = 29,
  dg3TextGrip = 33,  // the Text tool's grip, sliding the text along its curve
  dg3TiltPivot = 35,
};
// Whether the 3D view knows how to carry on and end the drag.
bool isDrag3D(uint8_t mode);

// What the frame hands its 2D stage: the view rectangle, whether the pointer is over the view and
// free, the pointer in view pixels, and the frame's display.
struct View3DInput {
  Rect rect;
  bool inputOk = false;
  double lx = 0, ly = 0;
  bool machine = false;     // the Machine view
  bool simShown = false;    // a simulated stock is shown
  bool simPreview = false;  // the preview's, in the 3D view
  bool design = false;      // the design display
};

// One frame of the 2D stage. Errors of the tools propagate; the drag state stays as it was, so the
// next frame continues or ends the drag.
void handleView3DInput(AppContext& app, View3DInput in);

}  // namespace mirsel
