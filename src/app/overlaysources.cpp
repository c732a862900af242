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
  viewHooks().mouldingSelection = [](AppContext& app) {
    const RailsAndProfile picked = selectedPaths(app);
    return MouldingSelection{picked.rails, picked.profile};
  };
  formOverlaySources().modelTabOutlines = [](AppContext& app) {
    std::vector<ModelTabOutline> out;
    if (!app.document) return out;
    const DocumentData& doc = *app.document;
    // Tabs are kept in the top side's coordinates; the bottom side of a double-sided job shows them
    // mirrored like everything else on it.
    const bool mirrored = doc.job.doubleSided && doc.activeSide == 1;
    const Affine2 flip = flipTransform(doc);
    // Copied first: the footprint's length query may rebuild models, never the tab list.
    const std::vector<ModelTab> tabs = doc.modelTabs.items;
    for (size_t i = 0; i < tabs.size(); ++i) {
      if (tabs[i].sheet != doc.activeSheet) continue;
      Polyline outline = modelTabFootprint(app, tabs[i]);
      if (mirrored)
        for (Vec2& p : outline) p = applyAffine(flip, p);
      out.push_back({int32_t(i), std::move(outline)});
    }
    return out;
  };
}

}  // namespace mirsel
