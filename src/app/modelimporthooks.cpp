#include "app/modelimporthooks.h"

#include "actions/actionhooks.h"
#include "state/appcontext.h"
#include "views/viewsstate.h"

namespace mirsel {

void installModelImportHooks() {
  // A preview being dragged is not a pick of something else: it is committed only after the drag.
  actionHooks().viewDragActive = [](AppContext& app) { return viewsOf(app).dragMode != 0; };
}

}  // namespace mirsel
