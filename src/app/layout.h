// The main window's layout: the view tabs and the view in the centre, the two dock sides with their
// splitters, then the menu bar, the toolbar and the status bar.
#pragma once

#include "geometry/types.h"
#include "state/appcontext.h"

namespace mirsel {

// The regions of one frame, in pixels.
struct WindowLayout {
  bool leftOpen = false, rightOpen = false;  // expanded this frame
  bool leftPanes = false, rightPanes = false;
  double leftWork = 0, rightWork = 0;  // the sides' working widths of this frame
  double lw = 0, rw = 0;              // the room each side takes (its width, its strip, or 0)
  Rect left, right, centre;
};

// Settles the stored side widths (a first width, then their limits) and works out the regions for
// a window of w x h pixels at UI scale s.
WindowLayout layoutWindow(AppContext& app, double w, double h, double s);

// Lays out and draws the window; answers the milliseconds the current view took to draw.
double drawViews(AppContext& app);

}  // namespace mirsel
