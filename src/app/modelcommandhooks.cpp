#include "app/modelcommandhooks.h"

#include <cstdint>

#include "actions/actionhooks.h"
#include "actions/modelcommands.h"
#include "actions/nesting.h"
#include "actions/tiltfade.h"
#include "actions/toolpathlists.h"
#include "actions/vectorcommands.h"
#include "panels/drawtoolforms.h"
#include "panels/componentpreviews.h"
#include "panels/modelbuildforms.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {

void installModelCommandHooks() {
  actionHooks().endFormPreview = [](AppContext& app, uint8_t kind) {
    if (kind == fkSmoothComponents) restoreSmoothPreview(app);
    if (kind == fkReduceHeight) restoreReducePreview(app);
    if (kind == fkTiltFade) restoreTiltFade(app);
  };
  viewHooks().tiltFadeLine = [](const AppContext& ctx) {
    TiltFadeLine line;
    AppContext& app = const_cast<AppContext&>(ctx);  // made on first use; nothing the user sees changes
    if (app.formKind != fkTiltFade) return line;
    const TiltFadeState& st = tiltFadeOf(app);
    line.shown = st.pointsSet;
    line.p1 = {st.startX, st.startY};
    line.p2 = {st.endX, st.endY};
    line.components = st.tiltFadeIds;
    return line;
  };
}

}  // namespace mirsel
