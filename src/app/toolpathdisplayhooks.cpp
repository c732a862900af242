#include "app/toolpathdisplayhooks.h"

#include "views/toolpathdisplay.h"
#include "views/viewhooks.h"

namespace mirsel {

void installToolpathDisplayHooks() {
  ViewHooks& h = viewHooks();
  h.rebuildToolpathLines = refreshToolpathDisplay;
  h.nearestToolpathMove = nearestToolpathMoveHit;
  h.showToolpathHover = showToolpathHoverAt;
  h.toolpathSweptMesh = toolpathSweep;
}

}  // namespace mirsel
