#include "app/tiltpointhooks.h"

#include "actions/tiltfade.h"
#include "geometry/types.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "views/viewhooks.h"

namespace mirsel {

void installTiltPointHooks() {
  viewHooks().setTiltFadePoints = [](AppContext& app, Vec2 start, Vec2 end) {
    // Only the open form's points move; the frame's step recomputes the preview once their key
    // changed.
    if (app.formKind != fkTiltFade) return;
    TiltFadeState& st = tiltFadeOf(app);
    st.startX = start.x;
    st.startY = start.y;
    st.endX = end.x;
    st.endY = end.y;
    st.pointsSet = true;
  };
}

}  // namespace mirsel
