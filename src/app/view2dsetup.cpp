/*
 * Lets the views delete the selected components through the component commands, without the views
 * depending on them.
 */
#include "app/view2dsetup.h"

#include "actions/clipboard.h"
#include "state/appcontext.h"
#include "views/frame2d.h"
#include "views/view2d.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {

void installView2D() {
  viewHooks().deleteComponents = [](AppContext& app) { deleteComponents(app, false); };
}

}  // namespace mirsel
