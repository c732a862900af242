#include "app/view3dframe.h"

#include <utility>

#include "actions/spoilboard.h"
#include "app/seams.h"
#include "app/shell.h"
#include "codecs/image.h"
#include "state/appcontext.h"
#include "views/machineview3d.h"
#include "views/view3d.h"
#include "views/viewsstate.h"

namespace mirsel {

void installView3DFrame() {
  seams::Views& s = seams::views();
  s.drawView3D = [](AppContext& app) { drawView3D(app, viewsOf(app).viewRect); };
  s.captureView3D = [](AppContext& app) {
    Image image = captureView3DImage();
    const bool taken = image != nullptr;
    shellOf(app).imageToSave = std::move(image);
    return taken;
  };
  machine3DSources().spoilboardDepth = [](AppContext& app, const ToolpathData& tp) {
    return spoilboardDepth(app, tp);
  };
}

}  // namespace mirsel
