// The views' own part of the application context: which view the window shows, the 2D view's
// position, the mouse tool and its drag, and the simulation's play state. The views keep it; the
// shell reads it to lay out the window and to decide whether a frame must be drawn.
#pragma once
#include <cstdint>

#include "geometry/types.h"
#include "state/appcontext.h"

namespace mirsel {

struct ViewsState {
  uint8_t mainView = 0;  // 0 the 2D view, 1 the 3D view, 2 the Machine view
  double viewCentreX = 0, viewCentreY = 0;
  double viewZoom = 2.0;
  Rect viewRect;
  uint8_t toolMode = 0;
  uint8_t dragMode = 0;
  int32_t nodeIndex = -1;
  bool simPlaying = false, simRunningToEnd = false, simMovingTo = false;
  double simSpeed = 40;
  bool showMaterialBlock3D = true;
  bool debugInfo3D = false;
};

// The views' record of the context, made on first use.
ViewsState& viewsOf(AppContext& app);

}  // namespace mirsel
