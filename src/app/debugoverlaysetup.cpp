#include "app/debugoverlaysetup.h"

#include "app/seams.h"
#include "state/appcontext.h"
#include "views/debugoverlay.h"
#include "views/viewsstate.h"

namespace mirsel {

void installDebugOverlay() {
  seams::views().drawDebugOverlay3D = [](AppContext& app) {
    const ViewsState& views = viewsOf(app);
    if (views.mainView == 0) return;  // the panel is about the 3D view
    // The 3D view fills the area under the view tabs until its own frame has laid out its rect.
    const Rect view = views.view3dRect.w > 0 && views.view3dRect.h > 0 ? views.view3dRect : views.viewRect;
    drawDebugOverlay(app, view);
  };
}

}  // namespace mirsel
