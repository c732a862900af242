// The keyboard shortcuts of the main window, read once per frame before the bar, the views and the
// panels are drawn, and the arrow keys that nudge the selection. A key acted on is consumed, so no
// later reader of the frame sees it.
#pragma once

#include "state/appcontext.h"

namespace mirsel {

void handleShortcuts(AppContext& app);
// Ctrl+T: shows or hides the toolpaths of the view in front, and says which.
void toggleViewToolpaths(AppContext& app);
// F and View > Zoom Extents: the 3D camera outside the 2D view, else the 2D view.
void zoomExtents(AppContext& app);
// F6 and Vectors > Switch Side: the other side of a two-sided job.
void switchToOtherSide(AppContext& app);

}  // namespace mirsel
