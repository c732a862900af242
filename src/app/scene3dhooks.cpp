/*
 * Stores three callbacks in the record that the 3D view queries, each working on the context
 * passed with the call and keeping nothing between calls. The selection's bounds are repacked into
 * the view's own box type.
 */
#include "app/scene3dhooks.h"

#include <utility>
#include <vector>

#include "actions/components.h"
#include "actions/modeltabgeom.h"
#include "actions/selectionmove.h"
#include "document/document.h"
#include "state/appcontext.h"
#include "views/scene3dsources.h"
#include "views/viewhooks.h"

namespace mirsel {

void installScene3DHooks() {
  Scene3DSources& s = scene3DSources();
  s.selectedComponentsBox = [](AppContext& app) {
    const ComponentSelectionBox b = selectedComponentsBounds(app);
    ComponentBox out;
    // With nothing found, the default-built box goes back and no bounds are copied.
    if (!b.found) return out;
    out.box = b.bounds;
    out.zLow = b.zMin, out.zHigh = b.zMax;
    return out;
  };
  s.selectedHaveTwins = [](AppContext& app) { return hasOtherSideTwin(app, viewHooks().selectedComponents(app)); };
  s.modelTabZSpan = [](AppContext& app, int32_t tab) {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (!app.document || tab < 0 || size_t(tab) >= app.document->modelTabs.items.size())
      return std::pair<double, double>{0, 0};
    // A copy: measuring the span may rebuild the models, never the tab list.
    const ModelTab t = app.document->modelTabs.items[size_t(tab)];
    return componentZSpan(app, t, app.document->activeSide, false);
  };
}

}  // namespace mirsel
