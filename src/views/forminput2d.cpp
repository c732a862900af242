// The 2D view's presses and drags on the open form's items. Each step runs between the view's own
// pan step and its tool press, so a press on a lead, a tab, a tilt point or a model tab never selects
// or moves the design underneath; a press such a step takes is consumed.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"
#include "actions/tiltfade.h"
#include "document/undo.h"
#include "geometry/types.h"
#include "geometry/vec.h"
#include "platform/input.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/menubar.h"
#include "views/featurepickers.h"
#include "views/formhits.h"
#include "views/formoverlaysources.h"
#include "views/handles.h"
#include "views/hittest.h"
#include "views/interaction2d.h"
#include "views/interaction2d_internal.h"
#include "views/leadedit.h"
#include "views/modeltabs.h"
#include "views/projection.h"
#include "views/tiltpoints.h"
#include "views/view2d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// A press the step has taken: the view's later steps do not see it.
void consumePress(Input2D& in, MouseButton button) { in.ui.buttonPressed[button] = false; }

// A drag of the forms' items keeps the left button; the step that runs it also ends it.
bool leftUp(const Input2D& in) { return !in.ui.buttonDown[MouseButton::left]; }

void endItemDrag(Input2D& in) {
  in.e.dragMode = dragCode(Drag2D::none);
  in.v.angleGuide.shown = false;
}

// Starts the item's drag, or a pan where the press grabbed nothing.
void beginItemDrag(AppContext& app, Input2D& in, bool grabbed, Drag2D mode) {
  beginDrag(app, in, grabbed ? mode : Drag2D::pan, in.px, MouseButton::left);
  captureView2DPointer(in.ui);
  consumePress(in, MouseButton::left);
}

// Reaches of the pointer on the selected vectors: 8 px, 16 after a touch, scaled with the UI.
double curveReach(const Input2D& in) { return mmFor(in, touchSize(in.ui, 8, 16)); }

// ---- the Profile form's leads ----

void leadPress(AppContext& app, Input2D& in) {
  if (!in.leads || !in.over || drag2D(in.e.dragMode) != Drag2D::none) return;
  if (pressedNow(in, MouseButton::left)) {
    // A handle keeps its grab offset so it does not jump; a press on the vector elsewhere starts
    // the cut there and drags the lead-in from that point.
    const LeadHit hit = leadHandleAt(app, in.px.x, in.px.y, -1);
    int32_t index = hit.index;
    if (index >= 0) beginLeadDrag(app, index, hit.which, in.P.x, in.P.y);
    else index = placeLead(app, in.P.x, in.P.y, curveReach(in));
    beginItemDrag(app, in, index >= 0, Drag2D::lead);
  } else if (pressedNow(in, MouseButton::right)) {
    // A right press on a lead opens the lead's menu, and is the menu's alone.
    const int32_t lead = leadAt(app, in.px.x, in.px.y, -1);
    if (lead < 0) return;
    in.v.leadMenuIndex = lead;
    openContextMenuAt(in.ui, "lead2d", in.px.x, in.px.y);
    consumePress(in, MouseButton::right);
  }
}

void leadDrag(AppContext& app, Input2D& in) {
  if (drag2D(in.e.dragMode) != Drag2D::lead) return;
  in.ui.cursor = CursorKind::sizeAll;
  if (leftUp(in)) {
    endItemDrag(in);
    in.v.activeLead = -1;
    return;
  }
  dragLead(app, in.P.x, in.P.y);
}

// ---- the Profile and Laser Cut forms' manual tabs ----

void tabPress(AppContext& app, Input2D& in) {
  if (!in.tabs || in.leads || !in.over || drag2D(in.e.dragMode) != Drag2D::none) return;
  if (pressedNow(in, MouseButton::left)) {
    int32_t index = tabAt(app, in.px.x, in.px.y, -1);
    if (index < 0) index = addManualTab(app, in.P.x, in.P.y, curveReach(in));
    in.v.activeManualTab = index;
    beginItemDrag(app, in, index >= 0, Drag2D::tab);
  } else if (pressedNow(in, MouseButton::right)) {
    const int32_t index = tabAt(app, in.px.x, in.px.y, -1);
    if (index < 0) return;
    deleteManualTab(app, index);
    consumePress(in, MouseButton::right);
  }
}

void tabDrag(AppContext& app, Input2D& in) {
  ViewsState& v = in.v;
  if (drag2D(in.e.dragMode) != Drag2D::tab) return;
  if (leftUp(in)) {
    endItemDrag(in);
    v.activeManualTab = -1;
    return;
  }
  // A click on a tab only picks it: the tab stays until the pointer leaves the press by 2 px.
  if (v.firstMove) {
    if (!(pressDistance(in) > 2)) return;
    v.firstMove = false;
  }
  dragManualTab(app, v.activeManualTab, in.P.x, in.P.y);
}

// ---- the Tilt/Fade form's start and end points ----

int32_t tiltHandleUnder(AppContext& app, const Input2D& in, Vec2 px) {
  const ViewXform x = in.x;
  const ViewProjector proj =
      newViewProjection([x](double wx, double wy) { return worldToScreen2D(x, {wx, wy}); }, x.zoom);
  return tiltFadeHandleAt(app, proj, px.x, px.y);
}

void tiltPress(AppContext& app, Input2D& in) {
  ViewsState& v = in.v;
  if (app.formKind != FormKind::tiltFade || !in.over || drag2D(in.e.dragMode) != Drag2D::none || in.panKey) return;
  const bool press = pressedNow(in, MouseButton::left);
  const Vec2 at = press ? Vec2{in.ui.pressX, in.ui.pressY} : in.px;
  const int32_t handle = tiltHandleUnder(app, in, at);
  if (handle < 0) return;
  in.ui.cursor = CursorKind::sizeAll;
  if (!press) return;
  // The drag works on the views' copy of the points, taken from the form at the press.
  const TiltFadeLine line = tiltFadeLine(app);
  v.tiltStart = line.p1;
  v.tiltEnd = line.p2;
  const Vec2 world = screenToWorld2D(in.x, at);
  beginTiltPointDrag(app, handle, world.x, world.y);
  beginDrag(app, in, Drag2D::tiltPoint, at, MouseButton::left);
  captureView2DPointer(in.ui);
  consumePress(in, MouseButton::left);
}

void tiltDrag(AppContext& app, Input2D& in) {
  ViewsState& v = in.v;
  if (drag2D(in.e.dragMode) != Drag2D::tiltPoint) return;
  in.ui.cursor = CursorKind::sizeAll;
  if (leftUp(in)) {
    endItemDrag(in);
    v.tiltHandle = -1;
    return;
  }
  if (in.px.x == v.dragLastPx.x && in.px.y == v.dragLastPx.y) return;
  dragTiltPoint(app, in.P.x, in.P.y, mmFor(in, 8), in.shift);
  setTiltFadePoints(app, v.tiltStart, v.tiltEnd);
  app.redrawRequested = true;
}

// ---- the model tabs tool ----

bool modelTabsActive(AppContext& app, const Input2D& in) {
  return app.formKind == FormKind::modelTabs && in.over && !keyHeld(in.ui, Key::space) && in.e.toolMode != ToolMode::pan;
}

CursorKind tabHandleCursor(int32_t kind) { return kind < 10 ? CursorKind::sizeAll : CursorKind::hand; }

// The handle of the selected tab nearest the pointer in pixels, the later of equals; -1 none. The
// reach is smaller over the tab itself, so that a press there moves the tab.
int32_t tabHandleUnder(AppContext& app, const Input2D& in) {
  const int32_t selected = in.v.modelTabTool.selectedTab;
  if (selected < 0) return -1;
  const bool onTab = modelTabAt(app, in.P.x, in.P.y, 0) == selected;
  double best = touchSize(in.ui, 9, onTab ? 7 : 22);
  int32_t kind = -1;
  for (const ModelTabHandle& h : modelTabHandles(app, selected, mmFor(in, 16))) {
    const double d = dist(worldToScreen2D(in.x, h.point), in.px);
    if (d <= best) best = d, kind = h.kind;
  }
  return kind;
}

void modelTabPressStep(AppContext& app, Input2D& in) {
  ViewsState& v = in.v;
  ModelTabToolState& s = v.modelTabTool;
  if (drag2D(in.e.dragMode) != Drag2D::none) return;
  const int32_t handle = tabHandleUnder(app, in);
  if (handle >= 0) in.ui.cursor = tabHandleCursor(handle);
  if (pressedNow(in, MouseButton::left)) {
    if (handle >= 0) {
      // The handle's undo step waits for the first move, so a click on a handle records nothing.
      s.movingTab = -1;
      s.activeHandle = handle;
      beginItemDrag(app, in, true, Drag2D::modelTabHandle);
      return;
    }
    s.activeHandle = -1;
    int32_t index = modelTabAt(app, in.P.x, in.P.y, 0);
    const bool existing = index >= 0;
    if (!existing) index = addModelTab(app, in.P.x, in.P.y, mmFor(in, touchSize(in.ui, 10, 16)));
    if (index >= 0) {
      s.selectedTab = index;
      s.movingTab = index;
    }
    beginItemDrag(app, in, index >= 0, Drag2D::modelTab);
    // A tab this press added moves under its "Add tab" step.
    if (index >= 0 && !existing) v.gestureUndoPushed = true;
    app.redrawRequested = true;
  } else if (pressedNow(in, MouseButton::right)) {
    if (modelTabRightClick(app, in.P.x, in.P.y, 0)) consumePress(in, MouseButton::right);
  }
}

// Past the drag's threshold for the first time: records the gesture's undo step (unless one was
// recorded at the press) and reports true from then on.
bool pastThreshold(AppContext& app, Input2D& in, double px, const std::string& label) {
  ViewsState& v = in.v;
  if (!v.firstMove) return true;
  if (!(pressDistance(in) > px)) return false;
  if (!v.gestureUndoPushed && !label.empty()) pushDocUndo(*app.document, label);
  v.firstMove = false;
  v.gestureUndoPushed = true;
  return true;
}

void modelTabDragStep(AppContext& app, Input2D& in) {
  ViewsState& v = in.v;
  ModelTabToolState& s = v.modelTabTool;
  if (drag2D(in.e.dragMode) != Drag2D::modelTab && drag2D(in.e.dragMode) != Drag2D::modelTabHandle) return;
  const bool handleDrag = drag2D(in.e.dragMode) == Drag2D::modelTabHandle;
  if (handleDrag) in.ui.cursor = tabHandleCursor(s.activeHandle);
  if (leftUp(in)) {
    endItemDrag(in);
    modelTabRelease(app);
    return;
  }
  if (!handleDrag) {
    if (pastThreshold(app, in, 2, "Move tab")) moveModelTab(app, s.movingTab, in.P.x, in.P.y);
    return;
  }
  if (v.firstMove) {
    if (!(pressDistance(in) > 1)) return;
    // Opens the handle's own undo step and keeps the tab as it was for every later step.
    beginModelTabHandleDrag(app, s.selectedTab, s.activeHandle);
    v.firstMove = false;
    v.gestureUndoPushed = true;
  }
  dragModelTabHandle(app, s.selectedTab, v.dragPressWorld.x, v.dragPressWorld.y, in.P.x, in.P.y, in.shift, in.ctrl);
  if (s.activeHandle >= 10) setStatus(app, "Rotate " + rotationAngleText(app) + "   (Shift: 15° steps, Ctrl: 5°)");
}

}  // namespace

void leadAndTabInput2D(AppContext& app, Input2D& in) {
  leadPress(app, in);
  leadDrag(app, in);
  tabPress(app, in);
  tabDrag(app, in);
}

void tiltPointInput2D(AppContext& app, Input2D& in) {
  tiltPress(app, in);
  tiltDrag(app, in);
}

void modelTabInput2D(AppContext& app, Input2D& in) {
  if (modelTabsActive(app, in)) modelTabPressStep(app, in);
  modelTabDragStep(app, in);
}

void featurePickInput2D(AppContext& app, Input2D& in) {
  if (!in.over || drag2D(in.e.dragMode) != Drag2D::none || in.panKey || !pressedNow(in, MouseButton::left)) return;
  if (in.crossings) {
    pickRopeCrossing(app, in.P.x, in.P.y, mmFor(in, 10));
    consumePress(in, MouseButton::left);
  } else if (in.corners) {
    pickMouldingCorner(app, in.P.x, in.P.y, mmFor(in, 8));
    consumePress(in, MouseButton::left);
  }
}

}  // namespace mirsel
