/*
 * Lends the views the start record's simulation; the record keeps ownership, and the pointer may
 * be null.
 */
#include "app/view3dsetup.h"

#include <string>

#include "actions/simstart.h"
#include "state/appcontext.h"
#include "views/navigation3d.h"
#include "views/viewhooks.h"

namespace mirsel {

void installView3D() {
  viewHooks().previewSim = [](AppContext& app) { return simStartOf(app).stockSim.get(); };
}

}  // namespace mirsel
