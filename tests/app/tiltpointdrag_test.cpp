// A drag of a Tilt/Fade point in the 2D view moves the form's own points: the form's record, and
// through it the line the views draw, follow the pointer.
#include <gtest/gtest.h>

#include <vector>

#include "actions/tiltfade.h"
#include "app/actionhooks.h"
#include "app/modelcommandhooks.h"
#include "platform/input.h"
#include "support/app/scriptedframe.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "views/interaction2d.h"
#include "views/tiltpoints.h"
#include "views/view2d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

using apptest::pointerEvent;

// Plays a complete left-button drag through the 2D view's input handler for each part of the line
// that can be grabbed, then compares the form's record with the expected points. Each case builds
// its own app, fixes the view, and only then converts design millimetres to screen positions,
// since the conversion depends on the view. One event is sent per frame, as hover, press, two
// moves and release.
TEST(TiltPointDrag, ADragInThe2DViewMovesTheFormsPoints) {
  struct Case {
    const char* what;
    Vec2 press, to;  // design millimetres
    Vec2 wantStart, wantEnd;
  };
  // Dragging an end leaves the other where it was. Dragging the line shifts both by the pointer's
  // travel: (50, 25) to (55, 35) is (5, 10), so (30, 25) becomes (35, 35).
  const std::vector<Case> cases = {
      {"the end point", {70, 25}, {80, 40}, {30, 25}, {80, 40}},
      {"the start point", {30, 25}, {20, 10}, {20, 10}, {70, 25}},
      {"the line between them", {50, 25}, {55, 35}, {35, 35}, {75, 35}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    apptest::ScriptedFrames frames;
    AppContext& app = *frames.app;
    installModelCommandHooks(app);
    // With snapping on, a point could land on the grid or an object instead of under the pointer,
    // and the 1e-9 comparisons would fail.
    app.settings.snapGrid = false;
    app.settings.snapObjects = false;
    app.document->job.width = 100;
    app.document->job.height = 50;
    app.formKind = FormKind::tiltFade;
    TiltFadeState& st = tiltFadeOf(app);
    st.startX = 30, st.startY = 25, st.endX = 70, st.endY = 25;
    st.pointsSet = true;
    ViewsState& v = viewsOf(app);
    v.viewRect = {0, 0, 800, 600};
    v.viewCentreX = 50;
    v.viewCentreY = 25;
    v.viewZoom = 4;
    const Vec2 a = worldToScreen2D(viewXformOf(app), c.press), b = worldToScreen2D(viewXformOf(app), c.to);
    const auto step = [&](InputEvent e) { frames.frame({e}, [&] { handleView2DInput(app); }); };
    step(pointerEvent(InputEventKind::pointerMove, a.x, a.y));
    step(pointerEvent(InputEventKind::press, a.x, a.y, MouseButton::left));
    // The stop halfway shows that moves do not add up wrongly: adding the full offset from the
    // press each time would shift the line by (7.5, 15) instead of (5, 10).
    step(pointerEvent(InputEventKind::pointerMove, (a.x + b.x) / 2, (a.y + b.y) / 2));
    step(pointerEvent(InputEventKind::pointerMove, b.x, b.y));
    step(pointerEvent(InputEventKind::release, b.x, b.y, MouseButton::left));
    EXPECT_NEAR(st.startX, c.wantStart.x, 1e-9);
    EXPECT_NEAR(st.startY, c.wantStart.y, 1e-9);
    EXPECT_NEAR(st.endX, c.wantEnd.x, 1e-9);
    EXPECT_NEAR(st.endY, c.wantEnd.y, 1e-9);
    const TiltFadeLine line = tiltFadeLine(app);
    EXPECT_NEAR(line.p2.x, c.wantEnd.x, 1e-9);
    EXPECT_NEAR(line.p2.y, c.wantEnd.y, 1e-9);
    // The release must also end the drag, or later pointer moves would still count as dragging.
    EXPECT_EQ(app.edit.dragMode, 0);
  }
}

}  // namespace
}  // namespace mirsel
