/*
 * Gives the views the relief of a chosen side by forwarding their hook to the project command of
 * the same name.
 */
#include "app/overlaysources.h"

#include <vector>

#include "actions/calcrequest.h"
#include "actions/modeltabgeom.h"
#include "actions/sourceids.h"
#include "document/document.h"
#include "state/appcontext.h"
#include "views/formoverlaysources.h"
#include "views/viewhooks.h"

namespace mirsel {

void installOverlaySources() {
  viewHooks().reliefOfSide = [](AppContext& app, int32_t side) { return reliefOfSide(app, side); };
}

}  // namespace mirsel
