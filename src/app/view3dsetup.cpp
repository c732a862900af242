#include "app/view3dsetup.h"

#include <string>

#include "actions/simstart.h"
#include "app/seams.h"
#include "state/appcontext.h"
#include "views/navigation3d.h"
#include "views/viewhooks.h"

namespace mirsel {

void installView3D() {
  seams::Views& s = seams::views();
  s.setView3D = [](AppContext& app, const std::string& name) { setView3D(app, name); };
  viewHooks().previewSim = [](AppContext& app) { return simStartOf(app).stockSim.get(); };
  viewHooks().previewToolpaths = [](AppContext& app) { return simStartOf(app).simToolpaths; };
}

}  // namespace mirsel
