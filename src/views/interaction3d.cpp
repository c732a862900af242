/*
 * Turns one frame of pointer, button and key state into camera moves, selection changes, edits and
 * overlays on the 3D stage. handleView3DInput gathers the frame into a Stage3D and hands it
 * through a fixed row of steps. The link between frames is the edit record's dragMode: press steps
 * act while it is dg3None and set it, drag steps act on their own mode and set it back once the
 * button is up. A step that takes a press clears its flag or inputOk, so the order of the steps
 * decides who gets it. Drag steps run after the press steps in the same frame, and thresholds of
 * two or three pixels keep a plain click from editing.
 */
#include "views/interaction3d.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/clipboard.h"
#include "actions/components.h"
#include "actions/lifecycle.h"
#include "actions/selectionmove.h"
#include "actions/sourceids.h"
#include "actions/texttoolkeys.h"
#include "actions/tiltfade.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/types.h"
#include "geometry/vec.h"
#include "platform/input.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "state/texttool.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/menubar.h"
#include "views/boxes3d.h"
#include "views/camera.h"
#include "views/componentdrag.h"
#include "views/designoverlays3d.h"
#include "views/drawtools.h"
#include "views/fillets.h"
#include "views/formoverlays.h"
#include "views/handles.h"
#include "views/handles3d.h"
#include "views/hittest.h"
#include "views/interaction2d.h"
#include "views/modelpick.h"
#include "views/modelstate.h"
#include "views/modeltabs.h"
#include "views/navigation3d.h"
#include "views/nodeedit.h"
#include "views/offcut3d.h"
#include "views/overlays3d.h"
#include "views/picking3d.h"
#include "views/projection.h"
#include "views/renderer3d.h"
#include "views/scene3dsources.h"
#include "views/sculpting.h"
#include "views/smartcut.h"
#include "views/snapping.h"
#include "views/terrain.h"
#include "views/texttool.h"
#include "views/tiltfade2d.h"
#include "views/tiltpoints.h"
#include "views/transform.h"
#include "views/view2d.h"
#include "views/viewcube.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// One frame of the stage: what the frame handed over, the pointer in window pixels, the modifiers
// and the buttons, taken once at the start.
struct Stage3D {
  AppContext& app;
  UiContext& ui;
  ViewsState& v;
  OrbitCamera& camera;
  // A copy of the caller's record, so a step may clear inputOk to hide the pointer from the steps
  // after it.
  View3DInput in;
  // Drag distances are measured in these, while pickRay and the picks on the stock top take in.lx
  // and in.ly.
  Vec2 px;
  bool shift = false, ctrl = false, alt = false, add = false;
  bool anyHeld = false;
  // Set by sculptBrush; the two steps that run before it must not depend on it.
  bool brushActive = false;
};

WidgetId view3dWidget(const UiContext& ui) { return widgetId(ui, "view3d"); }

// Reads the live flag of the UI context, not a copy, so a press cleared by an earlier step is gone
// for the later ones.
bool leftPressed(const Stage3D& s) { return s.ui.buttonPressed[MouseButton::left]; }

// The straight distance from the press, not the longest way travelled: a pointer brought back to
// where it started counts as not moved again. It means something only after startDrag has saved
// the press point.
double pressDistance(const Stage3D& s) { return dist(s.px, s.v.dragPressPx); }

// A tolerance of n pixels in millimetres at a point; a scale that is no number or next to nothing
// gives a tolerance too large to miss anything.
double mmAt(const Stage3D& s, double n, Vec3 p) {
  const double ppm = pixelsPerMm(s.camera, p.x, p.y, p.z);
  // The negated test also catches not-a-number, which fails every comparison. As a normal case, 8
  // pixels at 4 pixels per millimetre give 2 mm.
  if (!(ppm > 1e-6)) return n * 1000000;
  return n / ppm;
}

double stockTop(const Stage3D& s) { return jobStockTopZ(s.app.document->job); }

// Call this once the press is known to be good, because it takes the pointer and opens a new
// gesture. Both saved points get the present position, so a drag step running later in this same
// frame sees no movement. Grab points, planes and handles of the particular drag are filled in by
// the caller afterwards.
void startDrag(Stage3D& s, uint8_t mode) {
  s.app.edit.dragMode = mode;
  s.v.dragPressPx = s.px;
  s.v.dragLastPx = s.px;
  setActiveId(s.ui, view3dWidget(s.ui));
  s.app.redrawRequested = true;
  beginGesture(s.app);
}

// The pick ray's point on the level z; not ok while the ray runs nearly along the plane.
struct PlanePoint {
  bool ok = false;
  Vec3 point;
};
PlanePoint rayOnPlane(const Stage3D& s, double z) {
  const PickRay ray = pickRay(s.camera, s.in.lx, s.in.ly);
  // Crossing the level is worked out through the ray's z direction, so a value near zero would
  // throw the point far away. Callers skip the edit for such a frame and leave the last result
  // standing.
  if (!ray.ok || !(std::abs(ray.direction.z) > 1e-6)) return {};
  return {true, rayAtZ(ray.origin, ray.direction, z)};
}

std::vector<int32_t> componentSelection(AppContext& app) { return selectedComponents(app); }

bool componentIsSelected(AppContext& app, int32_t id) {
  const std::vector<int32_t> ids = componentSelection(app);
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Id 0 without adding empties the component selection, the same call a deselecting click makes. It
// has to come first, since the second call adds to what is selected.
void selectComponentOnly(AppContext& app, int32_t id) {
  selectComponent(app, 0, false);
  selectComponent(app, id, true);
}

// The two overloads let nearestHandle serve both handle types, which keep their position in
// different fields.
Vec2 handlePoint(const ScreenHandle& h) { return {h.x, h.y}; }
Vec2 handlePoint(const ScreenHandle2D& h) { return h.p; }

// Gives the kind of the nearest handle, not its index in the list, or -1 when none is in reach.
// The radius is inclusive: with a radius of 8, a handle at exactly 8 pixels is found and one at
// 8.1 is not. Point and handles must be in the same pixel space.
template <typename Handle>
int32_t nearestHandle(const std::vector<Handle>& handles, double x, double y, double radius) {
  int32_t kind = -1;
  double best = std::numeric_limits<double>::infinity();
  for (const Handle& h : handles) {
    const Vec2 at = handlePoint(h);
    const double d = std::hypot(at.x - x, at.y - y);
    // The later one wins on equal distance.
    if (d <= radius && d <= best) {
      best = d;
      kind = h.kind;
    }
  }
  return kind;
}

bool drawingTool(ToolMode mode) {
  // Rests on the order of the enumerators in ToolMode: a mode inserted between either pair of ends
  // becomes a drawing tool here, and its presses go to pressText or pressDrawing.
  return (mode >= ToolMode::rectangle && mode <= ToolMode::measure) || (mode >= ToolMode::arc && mode <= ToolMode::freehand);
}

// ---- before any press: the drag left by the 2D view, the hover probe, the brush ----

// A drag the 2D view left behind (the view was switched mid-drag) is ended once the buttons are up;
// until then no press of the 3D view is handled.
void endForeignDrag(Stage3D& s) {
  if (s.app.edit.dragMode != dg3None && !isDrag3D(s.app.edit.dragMode) && !s.anyHeld) s.app.edit.dragMode = dg3None;
}

void hoverProbe(Stage3D& s) {
  ViewsState& v = s.v;
  // During a drag the last hover result stays as it was.
  if (!s.in.inputOk || s.app.edit.dragMode != dg3None) return;
  // A pointer at not-a-number never equals the last probe, so it probes again.
  if (s.px.x == v.hoverProbePx.x && s.px.y == v.hoverProbePx.y) return;
  v.hoverProbePx = s.px;
  const DepthPoint r = readDepthPoint(s.app, s.in.lx, s.in.ly);
  v.hoverHit3D = r.hit;
  // Where the depth read finds no surface the point comes from pointUnderCursor instead, so
  // hoverHit3D has to be read along with it to know which of the two it is.
  v.hoverPoint3D = r.hit ? r.point : pointUnderCursor(s.app, s.in.lx, s.in.ly);
  s.app.redrawRequested = true;
}

void sculptBrush(Stage3D& s) {
  AppContext& app = s.app;
  ViewsState& v = s.v;
  Relief* relief = currentRelief(app);
  // The brush needs the sculpt form, a relief with content and a target to work on. Later steps
  // read this flag to hold back the design overlays and the picking of design objects while
  // sculpting.
  s.brushActive = app.formKind == FormKind::sculpt && relief && !reliefIsEmpty(*relief) && sculptTarget(app) && !s.in.machine;
  if (!s.brushActive) return;
  // Cleared each frame before the ray test, so mainPress starts a stroke just where the model is
  // under the pointer now. A press beside the model then falls through to picking or orbiting.
  v.brushHit = false;
  if (s.in.inputOk) {
    const ModelHit h = rayHitModel(app, s.in.lx, s.in.ly);
    v.brushHit = h.hit;
    if (h.hit) v.brushCentre = {h.x, h.y};
  }
  if (v.brushHit && modelViewOf(app).terrain)
    drawSculptBrush3D(app, s.in.rect, v.brushCentre, modelViewOf(app).sculpt.diameter);
}

// The Fillet and Smart Cut tools show what a click would do under the pointer.
void cutToolHover(Stage3D& s) {
  AppContext& app = s.app;
  ViewsState& v = s.v;
  if (s.in.machine || s.in.simShown || !app.settings.showVectors3D) return;
  if (s.app.edit.toolMode != ToolMode::fillet && s.app.edit.toolMode != ToolMode::smartCut) return;
  const PlanePick p = pointOnStockTop(app, s.in.lx, s.in.ly);
  // Nothing is previewed while a drag runs or the pointer is elsewhere; the branches below then
  // clear what the last hover left.
  const bool probe = p.ok && s.in.inputOk && s.app.edit.dragMode == dg3None;
  const Vec3 at{p.point.x, p.point.y, stockTop(s)};
  if (s.app.edit.toolMode == ToolMode::fillet) {
    if (probe) {
      cornerPreview(app, p.point.x, p.point.y, mmAt(s, 10, at));
    } else {
      v.filletHover = FilletHover{};
    }
    // A projector from stockTopView or modelSurfaceView is given back with releaseViewProjector
    // after its last use, on each path out of the function.
    ViewProjector view = stockTopView(app, s.in.rect);
    drawCornerPreview(app, *app.canvas, view, s.px.x, s.px.y);
    releaseViewProjector(view);
  } else {
    if (probe) {
      cutSectionPreview(app, p.point.x, p.point.y, mmAt(s, 6, at));
    } else if (s.app.edit.dragMode != dg3SmartCut) {
      // A running stroke is excepted, because its sweep is still working with the smartCut record.
      v.smartCut.hoveredId = 0;
      v.smartCut.previewSection = Path{};
      v.smartCut.crossingPoints.clear();
    }
    drawSmartCutPreview3D(app, s.in.rect);
  }
  if (s.in.inputOk) s.ui.cursor = CursorKind::crosshair;
}

void overlaysBeforePresses(Stage3D& s) {
  AppContext& app = s.app;
  // Design overlays and drawing tools are held back during the simulation, on the machine view and
  // while the brush is active.
  const bool designEditing = !s.in.simShown && !s.in.machine && !s.brushActive;
  if (!s.brushActive && s.in.design && !componentSelection(app).empty()) reliefHandles(app, s.in.rect);
  if ((app.settings.showVectors3D || app.settings.showImages3D) && designEditing)
    drawSelectionOverlay3D(app, s.in.rect);
  if (app.settings.showVectors3D && designEditing) {
    ViewProjector view = stockTopView(app, s.in.rect);
    if (s.in.inputOk) {
      const PlanePoint p = rayOnPlane(s, stockTop(s));
      // The overlays want the pointer in design millimetres on the stock top. When the ray misses
      // that level, the projector keeps the values it was made with.
      if (p.ok) view.pointerX = p.point.x, view.pointerY = p.point.y;
    }
    drawFormOverlays(app, *app.canvas, view);
    releaseViewProjector(view);
  }
  if (s.in.design) {
    // The tilt points are drawn through the model surface view, the same one tiltPivotPress tests
    // against, so they can be grabbed where they are seen.
    ViewProjector view = modelSurfaceView(app, s.in.rect);
    drawTiltFadeOverlay(app, *app.canvas, view, s.in.inputOk);
    releaseViewProjector(view);
  }
  // Drawn before this frame's drag step, so guide and angle show the state the previous frame
  // left; the drag steps ask for a redraw, which brings them up to date.
  const uint8_t drag = s.app.edit.dragMode;
  if (drag == dg3MoveComponents || drag == dg3MoveObjects || drag == dg3Node) drawAngleGuide3D(app, s.in.rect);
  if (drag == dg3ModelTabHandle || drag == dg3RotateSelection || drag == dg3RotateComponents)
    drawRotationAngleLabel(app, *app.canvas);
  if (designEditing && drawingTool(s.app.edit.toolMode)) {
    drawToolOverlay3D(app, s.in.rect, s.in.inputOk, s.in.lx, s.in.ly);
    if (s.in.inputOk && s.app.edit.dragMode == dg3None) {
      // The same conditions as in pressText, so the cursor changes just where a press would take
      // the grip.
      const bool onGrip = s.app.edit.toolMode == ToolMode::text && app.settings.showVectors3D && !s.brushActive &&
                          overTextRotateGrip(app, s.in.rect, s.px.x, s.px.y);
      s.ui.cursor = onGrip ? CursorKind::sizeAll : CursorKind::crosshair;
    }
  }
  cutToolHover(s);
  drawModelFitBanner3D(app, s.in.rect, s.in.inputOk);
}

// ---- the view cube and the model tabs ----

void viewCubePress(Stage3D& s) {
  ViewsState& v = s.v;
  if (!s.in.inputOk || s.app.edit.dragMode != dg3None || !leftPressed(s)) return;
  if (!viewCubeHovered(s.app, s.in.rect, s.px.x, s.px.y)) return;
  // A press on the cube begins as an ordinary orbit. Whether it was a click on a face or a turn of
  // the view is decided by orbitOrPan at the release, with the help of cubePressed.
  startDrag(s, dg3Orbit);
  v.orbitPivot = stockCentre(s.app);
  v.cubePressed = true;
  // Kept from the press, because the click is acted on in a later frame.
  v.cubeDoubleClick = s.ui.doubleClicked[MouseButton::left];
  s.ui.buttonPressed[MouseButton::left] = false;
  // With inputOk off the press steps that follow pass this frame by; the orbit itself goes on
  // because it depends on dragMode.
  s.in.inputOk = false;
}

int32_t selectedTab(const Stage3D& s) { return s.v.modelTabTool.selectedTab; }

// The tabs' working level: the top of the selected tab's span, else the stock top.
double modelTabPlaneZ(Stage3D& s) {
  const int32_t tab = selectedTab(s);
  // The pair holds the bottom first and the top second.
  if (tab >= 0) return scene3DSources(s.app).modelTabZSpan(s.app, tab).second;
  return stockTop(s);
}

// On a left press a handle of the selected tab wins over a tab, and a tab over the outline, where
// a new tab is put. A new or picked tab goes straight into a move drag, so one press can both
// place it and slide it. A right press on a tab deletes it. Alt leaves the press to the camera.
void modelTabPress(Stage3D& s) {
  AppContext& app = s.app;
  ViewsState& v = s.v;
  ModelTabToolState& t = v.modelTabTool;
  if (!s.in.inputOk || s.app.edit.dragMode != dg3None || s.alt) return;
  const PlanePoint p = rayOnPlane(s, modelTabPlaneZ(s));
  const double ppm = p.ok ? pixelsPerMm(s.camera, p.point.x, p.point.y, p.point.z) : 0;
  const double extra = s.ui.touchInput ? touchSize(s.ui, 0, 16) : 0;
  const int32_t tab = pickModelTab3D(app, s.in.lx, s.in.ly, extra);
  // On the selected tab itself the larger size drops from 22 to 8, so a finger can take hold of
  // the tab between its handles instead of hitting one of them.
  const double radius = tab == -1 || tab != t.selectedTab ? touchSize(s.ui, 8, 22) : touchSize(s.ui, 8, 8);
  const int32_t handle = nearestHandle(modelTabHandles3D(app, s.in.rect), s.in.lx, s.in.ly, radius);
  // Kinds 8 and 9 pull the top and the bottom of the tab's height span, as modelTabDrags shows;
  // kinds from 10 up get the turning hand.
  if (handle >= 10) {
    s.ui.cursor = CursorKind::hand;
  } else if (handle == 8 || handle == 9) {
    s.ui.cursor = CursorKind::sizeNS;
  } else if (handle >= 0 || tab >= 0) {
    s.ui.cursor = CursorKind::sizeAll;
  }
  if (leftPressed(s)) {
    if (handle >= 0) {
      beginModelTabHandleDrag(app, t.selectedTab, handle);
      t.activeHandle = handle;
      if (p.ok) v.dragGrab3D = {p.point.x, p.point.y};
      const std::pair<double, double> span = scene3DSources(app).modelTabZSpan(app, t.selectedTab);
      // The drag reckons from this span rather than from the tab's present one, so the frames
      // don't add up on each other.
      v.tabSpanAtPress = {span.first, span.second};
      s.app.edit.dragMode = dg3ModelTabHandle;
    } else if (tab >= 0) {
      pushDocUndo(*app.document, "Move tab");
      t.selectedTab = tab;
      t.movingTab = tab;
      s.app.edit.dragMode = dg3MoveModelTab;
    } else if (p.ok) {
      // The reach is given in pixels and turned into millimetres: 12 pixels at 4 pixels per
      // millimetre let the press be up to 3 mm away. The floor under ppm keeps the division
      // finite.
      const int32_t i = addModelTab(app, p.point.x, p.point.y, touchSize(s.ui, 12, 16) / std::max(ppm, 1e-6));
      t.selectedTab = i;
      // A negative index means no tab was made; nothing stays selected and no drag begins.
      if (i >= 0) {
        t.movingTab = i;
        s.app.edit.dragMode = dg3MoveModelTab;
      }
    } else {
      t.selectedTab = -1;
    }
    // The branches above just choose the mode; startDrag then saves the press point and takes the
    // pointer. A press that got no tab keeps its flag and goes on to mainPress, where it picks or
    // orbits as usual.
    if (s.app.edit.dragMode == dg3MoveModelTab || s.app.edit.dragMode == dg3ModelTabHandle) {
      startDrag(s, s.app.edit.dragMode);
      s.ui.buttonPressed[MouseButton::left] = false;
    }
  } else if (s.ui.buttonPressed[MouseButton::right] && tab >= 0) {
    deleteModelTab(app, tab);
    // The selection is an index into the tabs, and removing one can shift those behind it, so it
    // is dropped rather than kept.
    t.selectedTab = -1;
    // Left standing, this press would start a pan in mainPress, and its release without movement
    // would open the context menu.
    s.ui.buttonPressed[MouseButton::right] = false;
    app.redrawRequested = true;
  }
}

void modelTabLevelStatus(Stage3D& s, int32_t tab) {
  const DocumentData& doc = *s.app.document;
  if (tab < 0 || size_t(tab) >= doc.modelTabs.items.size()) return;
  const std::pair<double, double> span = scene3DSources(s.app).modelTabZSpan(s.app, tab);
  // For a stock top at 0 and a span from -6 to -2, this reports a top 2 below the surface and a
  // thickness of 4, in the job's unit.
  setStatus(s.app, "Tab top " + formatJobLength(doc.job, stockTop(s) - span.second, 2) +
                       " below the top side's surface, " + formatJobLength(doc.job, span.second - span.first, 2) +
                       " thick");
}

void modelTabDrags(Stage3D& s) {
  AppContext& app = s.app;
  ViewsState& v = s.v;
  ModelTabToolState& t = v.modelTabTool;
  if (s.app.edit.dragMode != dg3MoveModelTab && s.app.edit.dragMode != dg3ModelTabHandle) return;
  const bool moved = pressDistance(s) > 2;
  if (s.app.edit.dragMode == dg3ModelTabHandle && (t.activeHandle == 8 || t.activeHandle == 9)) {
    if (moved) {
      const double low = v.tabSpanAtPress.x, high = v.tabSpanAtPress.y;
      const double z = t.activeHandle == 8 ? high : low;
      const double ppm = pixelsPerMm(s.camera, v.dragGrab3D.x, v.dragGrab3D.y, z);
      // Screen y grows downward, hence the minus: 20 pixels up at 4 pixels per millimetre are +5
      // mm. With a span of 2 to 6, handle 8 then sets the top to 11; 30 pixels down would give
      // -1.5, and the limit stops it at the bottom, 2. Handle 9 is held below the top in the same
      // way.
      const double dz = -(s.px.y - v.dragPressPx.y) / std::max(ppm, 1e-9);
      if (t.activeHandle == 8) {
        setTabZRange(app, t.selectedTab, app.document->activeSide, low, std::max(high + dz, low));
      } else {
        setTabZRange(app, t.selectedTab, app.document->activeSide, std::min(low + dz, high), high);
      }
      modelTabLevelStatus(s, t.selectedTab);
    }
    s.ui.cursor = CursorKind::sizeNS;
  } else {
    const PlanePoint p = rayOnPlane(s, modelTabPlaneZ(s));
    if (p.ok && moved) {
      if (s.app.edit.dragMode == dg3MoveModelTab) {
        moveModelTab(app, t.movingTab, p.point.x, p.point.y);
      } else {
        // The grab point goes along with the present one, so the tab's change covers the whole way
        // from the press, not the step since the last frame.
        dragModelTabHandle(app, t.selectedTab, v.dragGrab3D.x, v.dragGrab3D.y, p.point.x, p.point.y, s.shift,
                           s.ctrl);
      }
    }
    s.ui.cursor = s.app.edit.dragMode == dg3ModelTabHandle && t.activeHandle >= 10 ? CursorKind::hand : CursorKind::sizeAll;
  }
  app.redrawRequested = true;
  // Tested after the edit above, so the position of the release frame still counts.
  if (!s.ui.buttonDown[MouseButton::left]) {
    s.app.edit.dragMode = dg3None;
    t.movingTab = -1;
    t.activeHandle = -1;
  }
}

// ---- the Tilt/Fade form's start and end points, on the model ----

void tiltPivotPress(Stage3D& s) {
  AppContext& app = s.app;
  ViewsState& v = s.v;
  if (app.formKind != FormKind::tiltFade || !s.in.inputOk || s.app.edit.dragMode != dg3None || s.in.simShown || s.in.machine ||
      s.alt)
    return;
  const bool press = leftPressed(s);
  // On a press the place where the button went down is used, since the pointer may have moved on
  // within the same frame.
  const Vec2 at = press ? Vec2{s.ui.pressX, s.ui.pressY} : s.px;
  ViewProjector view = modelSurfaceView(app, s.in.rect);
  const int32_t pivot = tiltFadeHandleAt(app, view, at.x, at.y);
  releaseViewProjector(view);
  if (pivot < 0) return;
  s.ui.cursor = CursorKind::sizeAll;
  if (!press) return;
  const PlanePick p = pointOnModel(app, s.in.rect, at.x, at.y);
  // Without a point on the model there is nothing to measure the drag from; the press stays
  // unconsumed and mainPress may have it.
  if (!p.ok) return;
  // The drag works on the views' copy of the points, taken from the form at the press.
  const TiltFadeLine line = tiltFadeLine(app);
  v.tiltStart = line.p1;
  v.tiltEnd = line.p2;
  beginTiltPointDrag(app, pivot, p.point.x, p.point.y);
  startDrag(s, dg3TiltPivot);
  s.ui.buttonPressed[MouseButton::left] = false;
}

void tiltPivotDrag(Stage3D& s) {
  AppContext& app = s.app;
  ViewsState& v = s.v;
  if (s.app.edit.dragMode != dg3TiltPivot) return;
  const PlanePick p = pointOnModel(app, s.in.rect, s.px.x, s.px.y);
  // In the press frame the last position equals the present one, so taking hold of a point does
  // not change the form.
  if (p.ok && (s.px.x != v.dragLastPx.x || s.px.y != v.dragLastPx.y)) {
    dragTiltPoint(app, p.point.x, p.point.y, mmAt(s, 8, {p.point.x, p.point.y, stockTop(s)}), s.shift);
    // dragTiltPoint works on the views' copy; this hands the result back to the form.
    setTiltFadePoints(app, v.tiltStart, v.tiltEnd);
  }
  v.dragLastPx = s.px;
  s.ui.cursor = CursorKind::sizeAll;
  app.redrawRequested = true;
  if (s.ui.buttonDown[MouseButton::left]) return;
  s.app.edit.dragMode = dg3None;
  v.tiltHandle = -1;
}

// ---- the main press ----

struct PressHits {
  // For both handles, and for the node's vertex, -1 is no hit. Several fields can be filled at
  // once, for example a selection handle above a component; the order of the tests in mainPress
  // settles which one counts.
  int32_t compHandle = -1;
  int32_t selHandle = -1;
  NodePick node;
  DocObject object;
  Vec2 p;  // the pointer on the stock top
  std::shared_ptr<Component> component;
  Vec3 componentHit;
};

bool insideBounds3D(const Bounds& b, Vec2 p) {
  // The edges belong to the box. The test for an empty box lets designHits pass its frame unfilled
  // when nothing is selected.
  return !isEmpty(b) && p.x >= b.minX && p.x <= b.maxX && p.y >= b.minY && p.y <= b.maxY;
}

// A touch inside the selection's frame grabs the selection rather than what lies under the finger:
// the last selected object whose box holds the point, else the first selected one.
DocObject touchGrab3D(Stage3D& s, const PressHits& h) {
  const std::vector<DocObject> sel = selectedObjects(*s.app.document);
  if (sel.empty()) return {};
  DocObject grab;
  for (const DocObject& o : sel)
    if (insideBounds3D(objectBounds(*o), h.p)) grab = o;
  return grab ? grab : sel.front();
}

// The design's own hits: a selection handle, a node in Node Edit, the object under the pointer or
// the selection a touch grabs.
void designHits(Stage3D& s, PressHits& h) {
  AppContext& app = s.app;
  DocumentData& doc = *app.document;
  const DocObject under = objectUnderPointer(app, s.in.lx, s.in.ly);
  Bounds frame;
  if (anySelected(doc)) {
    frame = handleBox(app, true);
    // Inside the frame the larger reach shrinks from 22 to 10, so a small selection can still be
    // moved by touch instead of being scaled at each try.
    const double radius = insideBounds3D(frame, h.p) ? touchSize(s.ui, 8, 10) : touchSize(s.ui, 8, 22);
    h.selHandle = nearestHandle(selectionHandles3D(app), s.px.x, s.px.y, radius);
  }
  if (h.selHandle == -1 && s.app.edit.toolMode == ToolMode::nodeEdit)
    h.node = nearestNode(app, h.p.x, h.p.y, mmAt(s, 8, {h.p.x, h.p.y, stockTop(s)}));
  // A handle or a node takes the press before objects do, and hidden vectors can't be picked.
  if (h.selHandle != -1 || h.node.vertex != -1 || !app.settings.showVectors3D) return;
  h.object = under;
  // Not while adding to the selection: a finger inside the frame would then toggle the grabbed
  // object rather than select another one.
  if (!h.object && s.ui.touchInput && insideBounds3D(frame, h.p) && s.app.edit.toolMode == ToolMode::select && !s.add)
    h.object = touchGrab3D(s, h);
}

PressHits hitTests(Stage3D& s, bool pickPress) {
  AppContext& app = s.app;
  PressHits h;
  // Empty hits send mainPress on to the brush or to pressEmptySpace, which is how Alt and the
  // middle and right buttons reach the camera.
  if (!pickPress) return h;
  if (!componentSelection(app).empty())
    h.compHandle = nearestHandle(componentHandles3D(app), s.in.lx, s.in.ly, touchSize(s.ui, 8, 22));
  // A component handle ends the search at once; the other fields stay unset.
  if (h.compHandle != -1) return h;
  const PlanePick onTop = pointOnStockTop(app, s.in.lx, s.in.ly);
  h.p = onTop.point;
  if (!s.brushActive && (app.settings.showVectors3D || app.settings.showImages3D)) designHits(s, h);
  if (!h.object) {
    const ModelPick m = pickOnModel(app, s.in.lx, s.in.ly);
    h.component = m.component;
    h.componentHit = {m.x, m.y, m.z};
  }
  if (h.selHandle == -1 && h.node.vertex == -1 && !h.object && !s.brushActive && app.settings.showImages3D &&
      onTop.ok) {
    DocObject img = bitmapUnderPoint(app, h.p.x, h.p.y);
    // An image lies on the stock top, so a component hides it unless its surface at the hit is at
    // most 0.021 mm higher. With the stock top at 0, a hit at 0.015 gives the image and one at 0.5
    // keeps the component. contextMenu uses the same limit.
    if (img && (!h.component || h.componentHit.z <= stockTop(s) + 0.02 + 0.001)) {
      h.object = img;
      h.component.reset();
    }
  }
  return h;
}

void pressComponentHandle(Stage3D& s, int32_t handle) {
  AppContext& app = s.app;
  const PlanePick q = pointOnStockTop(app, s.in.lx, s.in.ly);
  // Scaling and turning can take the design vectors along. Handles 8 and 9 change height and base
  // alone, which means nothing for flat vectors.
  const bool withVectors = handle <= 7 || handle >= 10 ? showComponentHandles(app, true) : false;
  // Kinds from 10 up are passed as one kind, the rotation. A result of 0 leaves the view idle, so
  // the drag steps don't run on an unfilled record.
  if (beginComponentDrag(app, handle >= 10 ? 10 : handle, q.point.x, q.point.y, false, withVectors) == 0) return;
  uint8_t mode = dg3ComponentScale;
  if (handle >= 10) mode = dg3RotateComponents;
  if (handle == 8) mode = dg3ComponentHeight;
  if (handle == 9) mode = dg3ComponentBase;
  startDrag(s, mode);
  s.v.dragFresh = true;
  const ComponentBox3D box = componentBox3D(app);
  // Taken on the level of the box's top, where componentHandleDrag also reads the pointer for a
  // rotation, so start and present angle are comparable.
  const PlanePoint grab = rayOnPlane(s, box.zTop);
  if (grab.ok) s.v.dragGrab3D = {grab.point.x, grab.point.y};
}

void saveObjectOriginals(Stage3D& s) {
  s.v.selectionSnapshot.clear();
  // Clones rather than shared pointers: the live objects change during the drag, while
  // originalsBounds must go on giving the frame as it was at the press.
  for (const DocObject& o : selectedObjects(*s.app.document)) s.v.selectionSnapshot.push_back(cloneObject(*o));
}

void saveComponentMoves(Stage3D& s) {
  ModelViewState& mv = modelViewOf(s.app);
  mv.componentMoves.clear();
  Relief* relief = currentRelief(s.app);
  if (!relief) return;
  // Keeps the cell each selected component stood on at the press. An id with no component in the
  // current relief is passed over, and without a relief the list stays empty, which pressComponent
  // takes as nothing to move.
  for (int32_t id : componentSelection(s.app))
    if (ComponentPtr c = findComponent(*relief, id)) mv.componentMoves.push_back({id, c->cellX, c->cellY});
}

// A picked object: toggled while adding to the selection, else made the only selected one (the
// components going too when asked). True when it ends selected.
bool pickObject3D(Stage3D& s, const DocObject& obj, bool dropComponents) {
  DocumentData& doc = *s.app.document;
  // A press on an object that is already selected, without adding, matches neither branch, so the
  // others stay selected and the whole group can be dragged. False comes back just when adding has
  // toggled the object off.
  if (s.add) {
    obj->selected = !obj->selected;
  } else if (!obj->selected) {
    clearSelection(doc);
    obj->selected = true;
    if (dropComponents) selectComponent(s.app, 0, false);
  }
  syncSelectionOrder(doc);
  return obj->selected;
}

// Node Edit picks objects without moving them; a double click on a path puts a node there.
void pressObjectNodeEdit(Stage3D& s, const PressHits& h) {
  if (s.ui.doubleClicked[MouseButton::left] && h.object->kind == ObjKind::path) {
    insertNodeAt(s.app, h.object, h.p.x, h.p.y);
    return;
  }
  if (pickObject3D(s, h.object, false)) showPickedKindTab(s.app, false);
}

void pressObject(Stage3D& s, const PressHits& h) {
  AppContext& app = s.app;
  DocumentData& doc = *app.document;
  const DocObject& obj = h.object;
  if (s.app.edit.toolMode == ToolMode::nodeEdit) {
    pressObjectNodeEdit(s, h);
    return;
  }
  // A double click on a text opens it for editing with the caret at the click and starts no drag.
  if (s.ui.doubleClicked[MouseButton::left] && obj->kind == ObjKind::text) {
    if (!obj->selected) {
      clearSelection(doc);
      obj->selected = true;
      syncSelectionOrder(doc);
    }
    editTextObject(app, obj);
    textCaretToPoint(app, h.p.x, h.p.y, false);
    return;
  }
  // An object toggled off must not start a move of what is left. In the compCut form the
  // components stay selected beside the object, as pressComponent and contextMenu also allow.
  if (!pickObject3D(s, obj, app.formKind != FormKind::compCut)) return;
  showPickedKindTab(app, false);
  startDrag(s, dg3MoveObjects);
  s.v.dragGrab3D = h.p;
  s.v.dragPlaneZ = stockTop(s);
  s.v.dragFresh = true;
  // A move is closed before the next one begins, so the new one starts from the objects as they
  // stand now.
  endMove(app);
  beginMoveVectors(app);
  if (showComponentHandles(app, true)) {
    saveComponentMoves(s);
    beginMoveComponents(app);
    // When components go along, the mode changes after startDrag has set it: moveComponentsDrag
    // keeps both kinds to whole cells, which moveObjectsDrag does not.
    s.app.edit.dragMode = dg3MoveComponents;
  }
}

Bounds originalsBounds(const ViewsState& v) {
  Bounds box;
  for (const DocObject& o : v.selectionSnapshot)
    if (o) includeBounds(box, objectBounds(*o));
  return box;
}

void pressSelectionHandle(Stage3D& s, const PressHits& h) {
  ViewsState& v = s.v;
  v.dragHandle = h.selHandle;
  startDrag(s, h.selHandle >= 8 ? dg3RotateSelection : dg3ScaleSelection);
  v.dragFresh = true;
  saveObjectOriginals(s);
  v.dragGrab3D = h.p;
  if (h.selHandle >= 8) {
    v.selectionAngle = 0;
    return;
  }
  // The handle follows the pointer from where it was grabbed, so the press itself changes nothing.
  const Bounds box = originalsBounds(v);
  // Kinds from 8 up have returned above, so the index is one of the box's own handle points. For a
  // corner at (100, 50) pressed at (101.5, 49) the offset is (1.5, -1); selectionHandleDrag
  // subtracts it, and the unmoved pointer gives (100, 50) again.
  v.grabOffset = isEmpty(box) ? Vec2{0, 0} : h.p - handlePoints(box)[size_t(h.selHandle)];
}

void pressNode(Stage3D& s, const PressHits& h) {
  ViewsState& v = s.v;
  // The node is remembered by object id and index, not by a pointer to it.
  v.nodeEditObjectId = h.node.objectId;
  v.nodeIndex = h.node.vertex;
  v.dragHandle = h.node.handle;
  startDrag(s, dg3Node);
  v.dragFresh = true;
  v.dragGrab3D = h.p;
  notePickedStart(s.app);
}

// Fillet rounds the corner under a click; Smart Cut starts a cutting stroke.
void pressCutTool(Stage3D& s) {
  AppContext& app = s.app;
  app.redrawRequested = true;
  const PlanePick q = pointOnStockTop(app, s.in.lx, s.in.ly);
  if (!q.ok) return;
  // One pixel in millimetres, scaled below to 10 and 6 pixels, the reaches cutToolHover uses, so a
  // click finds what the preview showed. At 4 pixels per millimetre they are 2.5 mm and 1.5 mm.
  const double tol = mmAt(s, 1, {q.point.x, q.point.y, stockTop(s)});
  if (s.app.edit.toolMode == ToolMode::fillet) {
    filletToolClick(app, q.point.x, q.point.y, 10 * tol);
    return;
  }
  beginSmartCut(app, q.point.x, q.point.y, 6 * tol);
  startDrag(s, dg3SmartCut);
}

void pressText(Stage3D& s) {
  AppContext& app = s.app;
  app.redrawRequested = true;
  if (app.settings.showVectors3D && !s.brushActive && overTextRotateGrip(app, s.in.rect, s.px.x, s.px.y)) {
    const PlanePick q = pointOnStockTopInView(app, s.in.rect, s.px.x, s.px.y);
    if (!q.ok) return;
    beginTextCurveDrag(app, q.point.x, q.point.y);
    startDrag(s, dg3TextGrip);
    return;
  }
  const StockTopSnap snap = snapOnStockTop(app, s.in.lx, s.in.ly);
  if (!snap.hit) return;
  // Where nothing snapped the pointer's own point is used; the tool gets the raw point as well.
  const Vec2 at = snap.didSnap ? snap.snapped : snap.raw;
  textToolClick(app, snap.raw.x, snap.raw.y, at.x, at.y, mmAt(s, 6, {snap.raw.x, snap.raw.y, stockTop(s)}),
                s.ui.doubleClicked[MouseButton::left], s.shift);
  // Selecting text has no drag mode of its own. It takes the pointer here, and textSelectionDrag3D
  // follows the selecting flag until the button is up or another widget becomes active.
  if (app.textTool.selecting) setActiveId(s.ui, view3dWidget(s.ui));
}

void pressComponent(Stage3D& s, const PressHits& h) {
  AppContext& app = s.app;
  const int32_t id = h.component->id;
  // Read before the selection changes below, because both branches need the state at the press.
  const bool inSelection = componentIsSelected(app, id);
  if (!inSelection && !s.add && app.formKind != FormKind::compCut) clearSelection(*app.document);
  if (s.add) {
    selectComponent(app, id, true);
  } else if (!inSelection) {
    selectComponentOnly(app, id);
  }
  showPickedKindTab(app, true);
  // After the selection has settled, so the saved cells are those of the components that will
  // move.
  saveComponentMoves(s);
  endMove(app);
  if (showComponentHandles(app, true)) beginMoveVectors(app);
  beginMoveComponents(app);
  if (modelViewOf(app).componentMoves.empty()) return;
  startDrag(s, dg3MoveComponents);
  s.v.dragGrab3D = {h.componentHit.x, h.componentHit.y};
  // The drag runs on the level of the point that was hit, not on the stock top, so a raised
  // component stays under the pointer in a perspective view.
  s.v.dragPlaneZ = h.componentHit.z;
  s.v.dragFresh = true;
}

void pressEmptySpace(Stage3D& s) {
  AppContext& app = s.app;
  ViewsState& v = s.v;
  if (leftPressed(s)) {
    startDrag(s, dg3Orbit);
    v.orbitPivot = pointUnderCursor(app, s.in.lx, s.in.ly);
    if (s.ui.doubleClicked[MouseButton::left]) {
      // In the preview a double click first takes out the piece the cutting set free.
      if (s.in.simPreview && removeOffcutCommand(app, s.in.lx, s.in.ly)) return;
      fitCameraToJob(app, s.camera);
      // The fit has moved the camera, so the orbit that continues from this press turns about the
      // new target instead of the point picked in the old view.
      v.orbitPivot = s.camera.target;
    }
  } else if (s.ui.buttonPressed[MouseButton::middle] || s.ui.buttonPressed[MouseButton::right]) {
    // A right press starts as a pan too; if it is released without movement, orbitOrPan opens the
    // menu.
    startDrag(s, dg3Pan);
  }
}

// The point a drawing tool takes under the pointer: Freehand keeps the snapped point, the other
// tools the snapped and constrained one; not ok where the ray misses the stock top.
PlanePoint drawingPoint(Stage3D& s) {
  AppContext& app = s.app;
  const PlanePick q = pointOnStockTop(app, s.in.lx, s.in.ly);
  if (!q.ok) return {};
  if (s.app.edit.toolMode == ToolMode::freehand) {
    const StockTopSnap snap = snapOnStockTop(app, s.in.lx, s.in.ly);
    const Vec2 p = snap.hit && snap.didSnap ? snap.snapped : q.point;
    return {true, {p.x, p.y, stockTop(s)}};
  }
  const Vec2 c = cursorPoint3D(app, s.in.lx, s.in.ly, q.point.x, q.point.y);
  return {true, {c.x, c.y, stockTop(s)}};
}

void pressDrawing(Stage3D& s) {
  AppContext& app = s.app;
  ViewsState& v = s.v;
  const PlanePoint c = drawingPoint(s);
  if (!c.ok) return;
  PolylineEnds ends;
  // The ends of the open line are compared in screen pixels, so hitting one to close or continue
  // it is equally easy at any zoom. For the other tools both ends stay unset.
  const std::function<Vec2(double, double)> onTop = projectOnStockTop(app, s.in.rect);
  const auto toScreen = [&onTop](Vec2 p) { return onTop(p.x, p.y); };
  if (s.app.edit.toolMode == ToolMode::bezier) ends = polylineEndsNear(app, nodePoints(v.bezierPath.verts), toScreen, s.px.x, s.px.y);
  else if (s.app.edit.toolMode == ToolMode::polyline) ends = polylineEndsNear(app, v.drawPoints, toScreen, s.px.x, s.px.y);
  // Freehand gets the size of a pixel in millimetres, 0.25 at 4 pixels per millimetre; the other
  // tools get a plain 1.
  const double scale = s.app.edit.toolMode == ToolMode::freehand ? mmAt(s, 1, c.point) : 1;
  // True means the tool wants a drag. Otherwise the view stays idle and the next press comes here
  // again.
  if (drawingToolPress(app, c.point.x, c.point.y, ends.nearFirst, s.ui.doubleClicked[MouseButton::left], scale, ends.nearLast)) {
    startDrag(s, dg3Drawing);
    v.dragPressWorld = {c.point.x, c.point.y};
  }
}

void textGripDrag(Stage3D& s) {
  AppContext& app = s.app;
  ViewsState& v = s.v;
  s.ui.cursor = CursorKind::sizeAll;
  const PlanePick q = pointOnStockTopInView(app, s.in.rect, s.px.x, s.px.y);
  if (q.ok && (s.px.x != v.dragLastPx.x || s.px.y != v.dragLastPx.y)) dragTextAlongCurve(app, q.point.x, q.point.y);
  v.dragLastPx = s.px;
  if (s.ui.buttonDown[MouseButton::left]) return;
  s.app.edit.dragMode = dg3None;
  setStatus(app, "");
}

void drawingDrag(Stage3D& s) {
  AppContext& app = s.app;
  ViewsState& v = s.v;
  const PlanePoint c = drawingPoint(s);
  // The threshold is passed on as a flag rather than holding the call back, so the tool follows
  // the pointer from the first frame.
  if (c.ok) drawingToolDrag(app, c.point.x, c.point.y, pressDistance(s) > 3, s.shift, s.alt);
  s.ui.cursor = CursorKind::crosshair;
  app.redrawRequested = true;
  if (s.ui.buttonDown[MouseButton::left]) return;
  if (c.ok) drawingToolRelease(app, c.point.x, c.point.y, s.shift, s.alt);
  s.app.edit.dragMode = dg3None;
  v.angleGuide.shown = false;
}

void mainPress(Stage3D& s) {
  AppContext& app = s.app;
  ViewsState& v = s.v;
  if (!s.in.inputOk || s.app.edit.dragMode != dg3None) return;
  if (!leftPressed(s) && !s.ui.buttonPressed[MouseButton::middle] && !s.ui.buttonPressed[MouseButton::right]) return;
  const bool left = leftPressed(s);
  // Alt, the simulation and the machine view turn a left press into a camera move, since no tool
  // and no pick is offered then.
  const bool editing = !s.alt && !s.in.simShown && !s.in.machine;
  const bool drawingPress = left && editing && drawingTool(s.app.edit.toolMode);
  const bool cutToolPress = left && editing && (s.app.edit.toolMode == ToolMode::smartCut || s.app.edit.toolMode == ToolMode::fillet);
  const bool pickPress = left && editing && !drawingPress && !cutToolPress && !(s.brushActive && v.brushHit);
  app.redrawRequested = true;
  if (cutToolPress) {
    pressCutTool(s);
    return;
  }
  if (drawingPress && s.app.edit.toolMode == ToolMode::text) {
    pressText(s);
    return;
  }
  if (drawingPress) {
    pressDrawing(s);
    return;
  }
  // From here the order is the rule: component handle, brush, selection handle, node, object,
  // component, and empty space for the rest. Moving one of the tests changes what a press on
  // overlapping things does.
  const PressHits h = hitTests(s, pickPress);
  if (h.compHandle >= 0) {
    pressComponentHandle(s, h.compHandle);
    return;
  }
  if (s.brushActive && left && !s.alt && v.brushHit) {
    // Set without startDrag, so no press point is saved and distance tests don't apply to a
    // stroke. The first dab is put down at once, with true marking the start.
    s.app.edit.dragMode = dg3Sculpt;
    setActiveId(s.ui, view3dWidget(s.ui));
    sculptStroke(app, v.brushCentre.x, v.brushCentre.y, true);
    return;
  }
  if (h.selHandle >= 0) {
    pressSelectionHandle(s, h);
    return;
  }
  if (h.node.vertex >= 0) {
    pressNode(s, h);
    return;
  }
  if (h.object) {
    pressObject(s, h);
    return;
  }
  if (h.component) {
    pressComponent(s, h);
    return;
  }
  pressEmptySpace(s);
}

// ---- the drags ----

void endComponentHandleDrag(Stage3D& s) {
  if (s.ui.buttonDown[MouseButton::left]) return;
  s.app.edit.dragMode = dg3None;
  // Measured where the button comes up, so bringing the pointer back to within 2 pixels of the
  // press gives the whole change up.
  if (pressDistance(s) <= 2) {
    cancelComponentDrag(s.app);
  } else {
    commitComponentDrag(s.app);
  }
}

void componentHandleDrag(Stage3D& s) {
  AppContext& app = s.app;
  ViewsState& v = s.v;
  ComponentDrag& d = modelViewOf(app).componentDrag;
  const bool moved = pressDistance(s) > 2;
  const double zTop = d.boxZ[1], zBottom = d.boxZ[0];
  const Vec2 centre{(d.box.minX + d.box.maxX) / 2, (d.box.minY + d.box.maxY) / 2};
  switch (s.app.edit.dragMode) {
    case dg3ComponentScale: {
      const PlanePoint p = rayOnPlane(s, zTop);
      if (p.ok && moved) {
        const int32_t h = d.handle;
        // Kinds 0, 2, 5 and 7 are the corners, 1, 3, 4 and 6 the sides. A corner keeps the
        // proportions unless Shift is held; a side stretches one way in any case.
        const bool corner = h == 0 || h == 2 || h == 5 || h == 7;
        componentScaleDrag(app, p.point.x, p.point.y, corner && !s.shift, s.ctrl);
        applyComponentDrag(app, false);
        v.firstMove = false;
        setStatus(app, "Scale   (Shift: stretch a corner freely, Ctrl: keep the centre in place)");
      }
      s.ui.cursor = CursorKind::sizeAll;
      break;
    }
    case dg3ComponentHeight: {
      const double h = std::max(zTop - zBottom, 1e-6);
      const double ppm = pixelsPerMm(s.camera, centre.x, centre.y, zTop);
      // For a height of 10 mm at 4 pixels per millimetre, 20 pixels up give (10 + 5) / 10 = 1.5.
      // Going 60 pixels down would give -0.5, and the limit of 0.02 keeps the component from
      // vanishing or turning over.
      d.heightFactor = std::clamp((h - (s.px.y - v.dragPressPx.y) / std::max(ppm, 1e-9)) / h, 0.02, 100.0);
      if (moved) {
        applyHeightDrag(app);
        v.firstMove = false;
      }
      s.ui.cursor = CursorKind::sizeNS;
      break;
    }
    case dg3ComponentBase: {
      const double ppm = pixelsPerMm(s.camera, centre.x, centre.y, zBottom);
      const double base0 = d.items.empty() ? 0 : d.items.front().baseHeight;
      // The first component's base is the reference. With a base of 3, 20 pixels down at 4 pixels
      // per millimetre ask for -5 and get -3, which puts that base at 0.
      d.baseShift = std::max(-(s.px.y - v.dragPressPx.y) / std::max(ppm, 1e-9), -base0);
      if (moved) {
        applyComponentDrag(app, false);
        v.firstMove = false;
      }
      s.ui.cursor = CursorKind::sizeNS;
      break;
    }
    case dg3RotateComponents: {
      const PlanePoint p = rayOnPlane(s, zTop);
      if (p.ok && moved) {
        const double a0 = std::atan2(v.dragGrab3D.y - centre.y, v.dragGrab3D.x - centre.x);
        const double a1 = std::atan2(p.point.y - centre.y, p.point.x - centre.x);
        // Wrapped, because the two angles may lie on either side of the half turn: grabbed at 170
        // degrees and now at -170, the plain difference is -340, the turn meant is 20.
        double deg = wrapAngle(a1 - a0) * 180 / 3.141592653589793;
        // Shift wins when both keys are down. A turn of 52 degrees becomes 45 with Shift and 50
        // with Ctrl.
        if (s.shift) {
          deg = std::round(deg / 15) * 15;
        } else if (s.ctrl) {
          deg = std::round(deg / 5) * 5;
        }
        d.angle = deg;
        applyComponentDrag(app, false);
        v.firstMove = false;
      }
      s.ui.cursor = CursorKind::hand;
      break;
    }
    default:
      break;
  }
  app.redrawRequested = true;
  endComponentHandleDrag(s);
}

// The offset of a move from the grabbed point: Shift holds it to 45-degree steps (and shows the
// guide), Ctrl toggles the grid where the grid applies.
Vec2 moveOffset3D(Stage3D& s, Vec3 at, bool gridAllowed) {
  const ViewsState& v = s.v;
  return constrainMoveDelta(s.app, at.x - v.dragGrab3D.x, at.y - v.dragGrab3D.y, s.shift, s.ctrl, v.dragGrab3D,
                            v.dragPlaneZ, gridAllowed);
}

void moveComponentsDrag(Stage3D& s) {
  AppContext& app = s.app;
  ViewsState& v = s.v;
  const PlanePoint p = rayOnPlane(s, v.dragPlaneZ);
  Relief* relief = currentRelief(app);
  // The cell size divides below, so a relief without one moves nothing.
  if (p.ok && pressDistance(s) > 2 && relief && relief->cell > 0) {
    if (v.dragFresh) {
      // The undo step is taken at the first real movement, so a click that merely selects leaves
      // none. dragFresh also tells the release below whether anything moved.
      pushMoveUndo(app);
      v.dragFresh = false;
    }
    const Vec2 d = moveOffset3D(s, p.point, false);
    // Components stand on whole cells of the model grid, and the vectors moving with them keep to
    // the same cells.
    const int32_t cellsX = int32_t(std::lround(d.x / relief->cell)), cellsY = int32_t(std::lround(d.y / relief->cell));
    dragComponentCells(app, cellsX, cellsY);
    moveVectorsByCells(app, cellsX, cellsY);
  }
  s.ui.cursor = CursorKind::sizeAll;
  app.redrawRequested = true;
  if (s.ui.buttonDown[MouseButton::left]) return;
  s.app.edit.dragMode = dg3None;
  v.angleGuide.shown = false;
  if (!v.dragFresh) {
    // The twins on the other side and the linked vectors follow once, at the release, and not in
    // each frame of the drag.
    std::vector<int32_t> ids;
    for (const ComponentMove& m : modelViewOf(app).componentMoves) ids.push_back(m.id);
    transformOtherSideTwins(app, ids, "", 0, 1, 1);
    moveLinkedVectorsAfterDrag(app);
    markModelChanged(app);
    app.document->modified = true;
  }
  // Also after a mere click, since the press opened the move.
  endMove(app);
}

void moveObjectsDrag(Stage3D& s) {
  AppContext& app = s.app;
  ViewsState& v = s.v;
  DocumentData& doc = *app.document;
  const PlanePoint p = rayOnPlane(s, v.dragPlaneZ);
  if (p.ok && pressDistance(s) > 2) {
    if (v.dragFresh) {
      pushMoveUndo(app);
      v.dragFresh = false;
    }
    const Vec2 d = moveOffset3D(s, p.point, true);
    // The translation is the whole offset from the press, not a step from the last frame.
    moveVectorsTo(app, translation(d.x, d.y));
  }
  s.ui.cursor = CursorKind::sizeAll;
  app.redrawRequested = true;
  if (s.ui.buttonDown[MouseButton::left]) return;
  s.app.edit.dragMode = dg3None;
  v.angleGuide.shown = false;
  if (!v.dragFresh) doc.modified = true;
  endMove(app);
}

// The end of a drag that edits design objects: the document counts as changed only when something
// moved.
void endObjectDrag(Stage3D& s) {
  ViewsState& v = s.v;
  s.app.edit.dragMode = dg3None;
  v.angleGuide.shown = false;
  if (!v.firstMove) s.app.document->modified = true;
  // The copies serve a single drag; the next scale or rotate press makes new ones.
  v.selectionSnapshot.clear();
}

CursorKind scaleCursor3D(int32_t handle) {
  if (handle == 1 || handle == 6) return CursorKind::sizeNS;
  if (handle == 3 || handle == 4) return CursorKind::sizeWE;
  return CursorKind::sizeNWSE;
}

void selectionHandleDrag(Stage3D& s) {
  AppContext& app = s.app;
  ViewsState& v = s.v;
  const PlanePoint p = rayOnPlane(s, stockTop(s));
  const bool scaling = s.app.edit.dragMode == dg3ScaleSelection;
  if (p.ok && pressDistance(s) > 2) {
    if (scaling) {
      scaleSelectionDrag(app, p.point.x - v.grabOffset.x, p.point.y - v.grabOffset.y, s.shift, s.ctrl);
      setStatus(app, "Scale   (Shift: stretch a corner freely, Ctrl: keep the centre in place)");
    } else {
      // The centre comes from the copies made at the press. The box of the live objects changes
      // shape as they turn, and its centre would wander with it.
      const Bounds box = originalsBounds(v);
      if (!isEmpty(box)) {
        const double cx = (box.minX + box.maxX) / 2, cy = (box.minY + box.maxY) / 2;
        rotateSelectionDrag(
            app, angleBetween(cx, cy, v.dragGrab3D.x, v.dragGrab3D.y, p.point.x, p.point.y, s.shift, s.ctrl));
        setStatus(app, "Rotate " + rotationAngleText(app) + "   (Shift: 15° steps, Ctrl: 5°)");
      }
    }
  }
  s.ui.cursor = scaling ? scaleCursor3D(v.dragHandle) : CursorKind::hand;
  app.redrawRequested = true;
  if (!s.ui.buttonDown[MouseButton::left]) endObjectDrag(s);
}

void nodeDrag3D(Stage3D& s) {
  AppContext& app = s.app;
  ViewsState& v = s.v;
  const PlanePoint p = rayOnPlane(s, stockTop(s));
  if (p.ok && pressDistance(s) > 2) {
    // Shift takes the place of the grid: the node is then held relative to the grabbed point.
    if (s.shift) {
      moveNodeConstrained(app, p.point.x, p.point.y, v.dragGrab3D.x, v.dragGrab3D.y, s.alt);
    } else {
      // The guide may be left from a moment ago when Shift was still down.
      v.angleGuide.shown = false;
      double x = p.point.x, y = p.point.y;
      const double g = app.settings.gridSpacing;
      // A spacing of 0 would divide by zero. With a spacing of 5, 12.4 goes to 10 and 12.6 to 15.
      if (app.settings.snapGrid && g > 0) {
        x = std::round(x / g) * g;
        y = std::round(y / g) * g;
      }
      moveNodeDrag(app, x, y, s.alt);
    }
  }
  s.ui.cursor = CursorKind::sizeAll;
  app.redrawRequested = true;
  if (!s.ui.buttonDown[MouseButton::left]) endObjectDrag(s);
}

void smartCutDrag(Stage3D& s) {
  AppContext& app = s.app;
  const PlanePick q = pointOnStockTop(app, s.in.lx, s.in.ly);
  // The reach is worked out anew at each point, because in perspective a pixel covers more
  // millimetres farther away.
  if (q.ok) smartCutSweep(app, q.point.x, q.point.y, mmAt(s, 6, {q.point.x, q.point.y, stockTop(s)}));
  s.ui.cursor = CursorKind::crosshair;
  app.redrawRequested = true;
  if (s.ui.buttonDown[MouseButton::left]) return;
  endSmartCut(app);
  s.app.edit.dragMode = dg3None;
}

// The Text tool's drag over the text being edited extends its selection.
void textSelectionDrag3D(Stage3D& s) {
  TextToolState& t = s.app.textTool;
  if (!t.selecting) return;
  if (!s.ui.buttonDown[MouseButton::left] || s.ui.activeId != view3dWidget(s.ui)) {
    t.selecting = false;
    return;
  }
  const StockTopSnap snap = snapOnStockTop(s.app, s.in.lx, s.in.ly);
  // The raw point is used, since the caret should follow the pointer and not a snap target; true
  // extends the selection from where it began.
  if (snap.hit) textCaretToPoint(s.app, snap.raw.x, snap.raw.y, true);
  s.app.redrawRequested = true;
}

void sculptDrag(Stage3D& s) {
  const ModelHit h = rayHitModel(s.app, s.in.lx, s.in.ly);
  // Off the model nothing is added, but the stroke stays open and goes on when the pointer
  // returns.
  if (h.hit) sculptStroke(s.app, h.x, h.y, false);
  s.app.redrawRequested = true;
  if (s.ui.buttonDown[MouseButton::left]) return;
  s.app.edit.dragMode = dg3None;
  sculptStrokeEnd(s.app);
}

void contextMenu(Stage3D& s) {
  AppContext& app = s.app;
  DocumentData& doc = *app.document;
  ViewsState& v = s.v;
  ContextClick2D& cc = v.contextClick;
  // Reset first, so no path or point of an earlier click is left for the menu to use.
  cc = ContextClick2D{};
  DocObject obj;
  if (app.settings.showVectors3D || app.settings.showImages3D) {
    const PlanePick q = pointOnStockTop(app, s.in.lx, s.in.ly);
    if (app.settings.showVectors3D) obj = objectUnderPointer(app, s.in.lx, s.in.ly);
    cc.tolerance = mmAt(s, 8, {q.point.x, q.point.y, stockTop(s)});
    cc.pathObject = obj && obj->kind == ObjKind::path ? obj->id : 0;
    if (!obj && q.ok) {
      DocObject img = bitmapUnderPoint(app, q.point.x, q.point.y);
      const ModelPick comp = pickOnModel(app, s.in.lx, s.in.ly);
      if (img && (!comp.component || comp.z <= stockTop(s) + 0.021)) obj = img;
    }
  }
  // A right click on an object that is already selected keeps the whole selection, so the menu can
  // act on all of it.
  if (obj && !obj->selected) {
    if (!s.add) clearSelection(doc);
    obj->selected = true;
    syncSelectionOrder(doc);
    if (app.formKind != FormKind::compCut) selectComponent(app, 0, false);
  }
  // The component under the pointer is considered just when no design object is selected, so the
  // menu has one kind of target.
  if (!anySelected(doc)) {
    const ModelPick comp = pickOnModel(app, s.in.lx, s.in.ly);
    if (comp.component && !componentIsSelected(app, comp.component->id)) {
      if (s.add) {
        selectComponent(app, comp.component->id, true);
      } else {
        selectComponentOnly(app, comp.component->id);
      }
    }
  }
  const PlanePick q = pointOnStockTop(app, s.in.lx, s.in.ly);
  cc.world = q.point;
  cc.valid = q.ok;
  openContextMenuAt(s.ui, "view3d", s.px.x, s.px.y);
  app.redrawRequested = true;
}

void orbitOrPan(Stage3D& s) {
  AppContext& app = s.app;
  ViewsState& v = s.v;
  // The step since the last frame, unlike the other drags, which measure from the press; it is
  // zero in the press frame.
  const Vec2 d{s.px.x - v.dragLastPx.x, s.px.y - v.dragLastPx.y};
  if (s.app.edit.dragMode == dg3Orbit) {
    if (d.x != 0 || d.y != 0) {
      // A camera animation still running would pull against the user's turn.
      stopViewAnimation();
      orbitCameraAbout(s.camera, v.orbitPivot, d.x, -d.y, app.settings.viewCube);
    }
  } else {
    panCamera(s.camera, d.x, d.y);
  }
  v.dragLastPx = s.px;
  app.redrawRequested = true;
  // Any held button keeps the drag alive, not just the one that began it.
  if (s.anyHeld) return;
  const bool click = pressDistance(s) < 3;
  if (s.app.edit.dragMode == dg3Orbit && v.cubePressed) {
    v.cubePressed = false;
    if (click) {
      // The callable holds the context's address and not this frame's Stage3D, so it stays usable
      // if it is called later. For a single click it is left empty.
      AppContext* a = &app;
      CameraFit fit;
      if (v.cubeDoubleClick) fit = [a](OrbitCamera& c) { fitCameraToJob(*a, c); };
      viewCubeClick(app, s.in.rect, s.px.x, s.px.y, fit);
    }
    v.cubeDoubleClick = false;
  } else if (s.app.edit.dragMode == dg3Orbit && click) {
    // A click on empty space deselects, unless the user is adding to the selection or sculpting.
    if (!s.add && !s.brushActive) {
      if (!componentSelection(app).empty()) selectComponent(app, 0, false);
      if (anySelected(*app.document)) clearSelection(*app.document);
    }
  } else if (s.app.edit.dragMode == dg3Pan && click && s.ui.buttonReleased[MouseButton::right] && !s.in.simShown) {
    // The release of the right button tells a menu click from one with the middle button. The mode
    // is cleared first, so the view is already idle when the menu opens.
    s.app.edit.dragMode = dg3None;
    contextMenu(s);
  }
  s.app.edit.dragMode = dg3None;
}

void drags(Stage3D& s) {
  textSelectionDrag3D(s);
  // The modes of the model tabs and the tilt points end in the default branch, because
  // modelTabDrags and tiltPivotDrag have handled them earlier in the frame.
  switch (s.app.edit.dragMode) {
    case dg3ScaleSelection:
    case dg3RotateSelection:
      selectionHandleDrag(s);
      break;
    case dg3Node:
      nodeDrag3D(s);
      break;
    case dg3SmartCut:
      smartCutDrag(s);
      break;
    case dg3ComponentScale:
    case dg3ComponentHeight:
    case dg3ComponentBase:
    case dg3RotateComponents:
      componentHandleDrag(s);
      break;
    case dg3MoveComponents:
      moveComponentsDrag(s);
      break;
    case dg3MoveObjects:
      moveObjectsDrag(s);
      break;
    case dg3Sculpt:
      sculptDrag(s);
      break;
    case dg3Drawing:
      drawingDrag(s);
      break;
    case dg3TextGrip:
      textGripDrag(s);
      break;
    case dg3Orbit:
    case dg3Pan:
      orbitOrPan(s);
      break;
    default:
      break;
  }
}

// ---- the keys ----

void keys(Stage3D& s) {
  AppContext& app = s.app;
  UiContext& ui = s.ui;
  ViewsState& v = s.v;
  if (s.in.machine || app.formKind == FormKind::modelTabs) return;
  // While text is being typed, letters and Delete belong to the text.
  if (ui.textInputOn || ui.wantTextInput) return;
  // The keys count while the pointer is over the view, while a drag runs, or when no widget has
  // the focus.
  if (!(s.in.inputOk || s.app.edit.dragMode != dg3None || ui.focusId == 0)) return;
  if (!s.in.simShown) {
    drawingToolKeys(app);
    if (app.settings.showVectors3D && s.app.edit.toolMode == ToolMode::nodeEdit) {
      // Node Edit's keys act on the node under the pointer on the stock top.
      const PlanePick q = pointOnStockTop(app, s.in.lx, s.in.ly);
      // nodeEditKeys reads the hover fields, so they are brought up to date before the call.
      v.hoverValid = q.ok && s.in.inputOk;
      v.hoverPoint = q.point;
      v.hoverTolerance = mmAt(s, 8, {q.point.x, q.point.y, stockTop(s)});
      nodeEditKeys(app);
    }
  }
  if (!deletePressed(ui) || s.app.edit.toolMode != ToolMode::select) return;
  // Design objects go first; components only when no design object is selected.
  const bool designShown = !s.in.simShown && (app.settings.showVectors3D || app.settings.showImages3D);
  // Selected design objects that are not shown are left alone, and the components are not deleted
  // in their place. Each deletion consumes the key, so no later reader acts on the same press.
  if (anySelected(*app.document)) {
    if (designShown) {
      deleteSelectedObjects(app);
      consumeDelete(ui);
    }
  } else if (!componentSelection(app).empty()) {
    deleteComponents(app, false);
    consumeDelete(ui);
  }
}

bool nodeEditShown3D(const Stage3D& s) {
  return s.app.edit.toolMode == ToolMode::nodeEdit && !s.in.simShown && !s.in.machine && !s.brushActive &&
         s.app.settings.showVectors3D;
}

}  // namespace

// Each mode the 3D view starts has to be listed. endForeignDrag drops an unlisted one at the start
// of the frame in which the buttons are up, before its own step can commit, close the move or
// clean up.
bool isDrag3D(uint8_t mode) {
  switch (mode) {
    case dg3Orbit:
    case dg3Pan:
    case dg3Sculpt:
    case dg3MoveComponents:
    case dg3ComponentScale:
    case dg3ComponentHeight:
    case dg3ComponentBase:
    case dg3MoveModelTab:
    case dg3ModelTabHandle:
    case dg3MoveObjects:
    case dg3ScaleSelection:
    case dg3Node:
    case dg3Drawing:
    case dg3SmartCut:
    case dg3RotateSelection:
    case dg3RotateComponents:
    case dg3TextGrip:
    case dg3TiltPivot:
      return true;
    default:
      return false;
  }
}

// Call it once per frame. The overlays come before the presses, the cube before the tabs, and both
// before mainPress; the drags follow, so the frame of a press already runs its first drag step.
void handleView3DInput(AppContext& app, View3DInput in) {
  if (!app.ui || !app.document || !app.renderer3d || !app.canvas) return;
  UiContext& ui = *app.ui;
  Stage3D s{app, ui, viewsOf(app), app.renderer3d->camera, in, {ui.pointerX, ui.pointerY}};
  s.shift = shiftDown(ui);
  s.ctrl = ctrlDown(ui);
  s.alt = altDown(ui);
  s.add = addToSelectionActive(app);
  s.anyHeld = ui.buttonDown[MouseButton::left] || ui.buttonDown[MouseButton::middle] || ui.buttonDown[MouseButton::right];
  endForeignDrag(s);
  hoverProbe(s);
  sculptBrush(s);
  overlaysBeforePresses(s);
  viewCubePress(s);
  if (app.formKind == FormKind::modelTabs && !s.in.simShown && !s.in.machine) {
    drawModelTabBox3D(app, s.in.rect);
    modelTabPress(s);
  }
  // Outside the form's condition, so a tab drag still ends properly when the form closes or the
  // simulation appears while the button is down.
  modelTabDrags(s);
  tiltPivotPress(s);
  tiltPivotDrag(s);
  mainPress(s);
  drags(s);
  keys(s);
  // Drawn after the drags and keys, so the hints show the nodes as this frame leaves them.
  if (nodeEditShown3D(s)) drawNodeEditHints(app, *app.canvas, s.in.rect);
  drawAxisTriad3D(app, s.in.rect);
  drawViewCubeAndProgress3D(app, s.in.rect, s.in.inputOk);
}

}  // namespace mirsel
