#include "app/view2dsetup.h"

#include "app/seams.h"
#include "state/appcontext.h"
#include "views/frame2d.h"
#include "views/view2d.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {

void installView2D() {
  seams::Views& s = seams::views();
  s.drawView2D = drawView2D;
  s.zoomToFit2D = zoomToFit2D;
  s.viewWidth2D = [](AppContext& app) { return viewsOf(app).viewRect.w; };
  s.zoomToStock2D = zoomToStock2D;
  s.zoomToDrawing2D = zoomToSelection2D;
  viewHooks().deleteComponents = [](AppContext& app) { seams::actions().deleteComponents(app); };
}

}  // namespace mirsel
