#include "app/closeupdetailhooks.h"

#include "actions/actionhooks.h"
#include "geometry/types.h"
#include "state/appcontext.h"
#include "views/closeupdetail.h"
#include "views/viewhooks.h"

namespace mirsel {

void installCloseUpDetailHooks() {
  // The local simulations copy the main one's moves; without it they would only hold GPU memory.
  actionHooks().dropDetailSimulations = releaseSimDetail;
}

}  // namespace mirsel
