// Dragging a clip from the panel's grid onto the design: a small floating thumbnail follows the
// pointer once it has moved past a few pixels, and the release over the view adds the clip there.
#pragma once

#include "clipart/cliplibrary.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;

struct ClipDragState {
  bool active = false;
  bool moved = false;
  ClipItemPtr item;
  double pressX = 0, pressY = 0;  // window pixels
};
ClipDragState& clipDragState();

// Begins a drag at the press (the panel calls it when a tile is pressed and no drag is active).
void startClipDrag(const ClipItemPtr& item, double x, double y);
// The floating box for a pointer at (x, y) in a window of this size: right of and below the
// pointer, flipped to the left or above where it would leave the window.
Rect clipDragBox(double x, double y, double windowW, double windowH, double scale);
// Once per frame with the rectangle the design is shown in.
void clipDrag(AppContext& app, const Rect& viewRect);

}  // namespace mirsel
