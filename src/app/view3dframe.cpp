/*
 * Lets the Machine view ask the project commands for a toolpath's spoilboard depth through the
 * context's sources.
 */
#include "app/view3dframe.h"

#include "actions/spoilboard.h"
#include "state/appcontext.h"
#include "views/machineview3d.h"

namespace mirsel {

void installView3DFrame(AppContext& app) {
  machine3DSources(app).spoilboardDepth = [](AppContext& app, const ToolpathData& tp) {
    return spoilboardDepth(app, tp);
  };
}

}  // namespace mirsel
