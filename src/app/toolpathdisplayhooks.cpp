#include "app/toolpathdisplayhooks.h"

#include "actions/actionhooks.h"
#include "views/toolpathdisplay.h"
#include "views/viewhooks.h"

namespace mirsel {

void installToolpathDisplayHooks() {
  ViewHooks& h = viewHooks();
  h.rebuildToolpathLines = refreshToolpathDisplay;
  h.nearestToolpathMove = nearestToolpathMoveHit;
  h.showToolpathHover = showToolpathHoverAt;
  h.toolpathSweptMesh = toolpathSweep;
  // A simulation that starts loads its toolpaths afresh: the volumes kept for toolpaths the
  // document no longer holds are let go.
  actionHooks().clearToolpathViewCache = [](AppContext&) { releaseSideToolpathSweeps(); };
}

}  // namespace mirsel
