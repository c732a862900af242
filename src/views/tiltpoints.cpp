/*
 * Reads the Tilt/Fade form's direction line and moves the views' own copy of its points during a
 * drag. beginTiltPointDrag records the handle and grab offset that each dragTiltPoint step uses,
 * so it has to run first, with tiltStart and tiltEnd already set.
 */
#include "views/tiltpoints.h"

#include <cmath>

#include "actions/tiltfade.h"
#include "geometry/types.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "views/snapping.h"
#include "views/viewsstate.h"

namespace mirsel {

TiltFadeLine tiltFadeLine(const AppContext& ctx) {
  TiltFadeLine line;
  if (ctx.formKind != FormKind::tiltFade) return line;
  // The form's record is made on first use; making it changes nothing the user sees.
  const TiltFadeState& st = tiltFadeOf(const_cast<AppContext&>(ctx));
  line.shown = st.pointsSet;
  line.p1 = {st.startX, st.startY};
  line.p2 = {st.endX, st.endY};
  line.components = st.tiltFadeIds;
  return line;
}

void beginTiltPointDrag(AppContext& app, int32_t handle, double px, double py) {
  ViewsState& v = viewsOf(app);
  v.tiltHandle = handle;
  // Keeps the gap between pointer and point, so the point does not jump on the press; the line is
  // held by its start.
  v.tiltGrabOffset = (handle == 1 ? v.tiltEnd : v.tiltStart) - Vec2{px, py};
}

void dragTiltPoint(AppContext& app, double x, double y, double tolerance, bool shift) {
  ViewsState& v = viewsOf(app);
  if (v.tiltHandle == 2) {
    const Vec2 start = Vec2{x, y} + v.tiltGrabOffset;
    // The end is worked out before the start is overwritten: from (0,0)-(10,0) with the new start
    // (5,5), it becomes (15,5).
    v.tiltEnd = v.tiltEnd - v.tiltStart + start;
    v.tiltStart = start;
    return;
  }
  if (v.tiltHandle != 0 && v.tiltHandle != 1) return;
  const Vec2 grabbed = Vec2{x, y} + v.tiltGrabOffset;
  Vec2 q = snapPoint(app, grabbed.x, grabbed.y, tolerance, false).point;
  const Vec2 other = v.tiltHandle == 0 ? v.tiltEnd : v.tiltStart;
  const double reach = std::hypot(q.x - other.x, q.y - other.y);
  if (shift && reach > 1e-9) {
    constexpr double step = 15 * M_PI / 180;
    // The distance after snapping is kept and only the angle is rounded: 52 degrees becomes 45.
    const double a = std::round(std::atan2(q.y - other.y, q.x - other.x) / step) * step;
    q = other + Vec2{std::cos(a), std::sin(a)} * reach;
  }
  (v.tiltHandle == 0 ? v.tiltStart : v.tiltEnd) = q;
}

}  // namespace mirsel
