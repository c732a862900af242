#include "app/modeltabhooks.h"

#include <cstdint>

#include "actions/components.h"
#include "actions/modeltabgeom.h"
#include "state/appcontext.h"
#include "views/formoverlaysources.h"
#include "views/modeltabs.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {

// Connects the tab geometry to the views' hooks, and the tab tool's outlines, handles and
// selection to the form overlays' sources.
void installModelTabHooks() {
  ViewHooks& h = viewHooks();
  h.modelTabZSpan = [](AppContext& app, const ModelTab& tab, int32_t side) {
    return componentZSpan(app, tab, side, false);
  };
  h.partOutline = [](AppContext& app, int32_t part) { return partOutline(app, part); };
  FormOverlaySources& o = formOverlaySources();
  o.modelTabOutlines = modelTabOutlines;
  o.modelTabHandles = modelTabHandles;
  o.selectedModelTab = [](const AppContext& app) { return app.views ? app.views->modelTabTool.selectedTab : -1; };
  o.modelTabDragged = [](const AppContext& app) {
    if (!app.views) return int32_t(-1);
    const ModelTabToolState& s = app.views->modelTabTool;
    // A tab being moved comes before one dragged by a handle: movingTab 2 gives 2, movingTab -1
    // with activeHandle 0 and selectedTab 3 gives 3, and neither gives -1.
    return s.movingTab >= 0 ? s.movingTab : s.activeHandle >= 0 ? s.selectedTab : -1;
  };
}

}  // namespace mirsel
