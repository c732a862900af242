#include "app/selectionhooks.h"

#include <string>

#include "actions/selectionmove.h"
#include "actions/sideswitch.h"
#include "actions/sourceids.h"
#include "geometry/vec.h"
#include "state/appcontext.h"
#include "views/viewhooks.h"

namespace mirsel {

void installSelectionHooks() {
  ViewHooks& v = viewHooks();
  // The views ask through a read-only context; measuring the components recomposes the model when
  // an edit left it stale, which changes what it caches and nothing the user sees.
  v.selectedComponentsBounds = [](const AppContext& app) {
    return selectedComponentsBounds(const_cast<AppContext&>(app)).bounds;
  };
  v.selectedComponents = [](const AppContext& app) { return selectedComponents(const_cast<AppContext&>(app)); };
  v.showComponentHandles = [](const AppContext& app, bool for3D) {
    return showComponentHandles(const_cast<AppContext&>(app), for3D);
  };
}

}  // namespace mirsel
