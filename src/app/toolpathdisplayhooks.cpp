#include "app/toolpathdisplayhooks.h"

#include "actions/actionhooks.h"
#include "views/toolpathdisplay.h"

namespace mirsel {

void installToolpathDisplayHooks() {
  // A simulation that starts loads its toolpaths afresh: the volumes kept for toolpaths the
  // document no longer holds are let go.
  actionHooks().clearToolpathViewCache = [](AppContext&) { releaseSideToolpathSweeps(); };
}

}  // namespace mirsel
