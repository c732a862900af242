/*
 * Handles the pointer and key input of the 2D view, one frame per call of handleView2DInput.
 * readInput gathers pointer, modifiers and form modes into one Input2D, which the later steps read
 * and, after a zoom or pan, correct. The form's editors see a press first; mainPress then starts a
 * pan or hands the press to the active tool. A press that begins a drag leaves its mode in
 * app.edit, dragThisFrame carries it on, and endDrag closes it once no button is held. The press
 * state in ViewsState, above all firstMove, tells a click from a drag.
 */
#include "actions/lifecycle.h"
#include "views/interaction2d.h"

#include <cmath>
#include <string>
#include <vector>

#include "actions/clipboard.h"
#include "actions/components.h"
#include "actions/selectionmove.h"
#include "actions/sourceids.h"
#include "actions/texttoolkeys.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/types.h"
#include "geometry/vec.h"
#include "platform/input.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "state/texttool.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/menubar.h"
#include "views/drawtools.h"
#include "views/fillets.h"
#include "views/formoverlaysources.h"
#include "views/handles.h"
#include "views/handles2d.h"
#include "views/hittest.h"
#include "views/interaction2d_internal.h"
#include "views/nodeedit.h"
#include "views/projection.h"
#include "views/rubberband.h"
#include "views/rulers2d.h"
#include "views/smartcut.h"
#include "views/snapping.h"
#include "views/texttool.h"
#include "views/transform.h"
#include "views/view2d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// The component cutting form works on components and vectors together: picking a vector keeps
// the components it cuts selected.
bool formKeepsComponents(const AppContext& app) { return app.formKind == FormKind::compCut; }

// Selecting component 0 without adding is how the component selection is emptied here. The caller
// must have checked app.document.
void selectOnly(AppContext& app, const DocObject& obj) {
  clearSelection(*app.document);
  if (!formKeepsComponents(app)) selectComponent(app, 0, false);
  obj->selected = true;
}

// Copies the selected objects as they are at the press, replacing the copies of an earlier drag.
// The rotation centre and the scale grab offset are measured on these copies, so they do not drift
// while the live objects change.
void takeSnapshot(AppContext& app) {
  ViewsState& v = viewsOf(app);
  v.selectionSnapshot.clear();
  for (const DocObject& o : selectedObjects(*app.document)) v.selectionSnapshot.push_back(cloneObject(*o));
}

// The box stays empty when the snapshot holds no objects, so callers test for that before using a
// centre or a corner.
Bounds snapshotBounds(const ViewsState& v) {
  Bounds box;
  for (const DocObject& o : v.selectionSnapshot) {
    if (o) includeBounds(box, objectBounds(*o));
  }
  return box;
}

bool componentSelected(AppContext& app, int32_t id) {
  for (int32_t c : selectedComponents(app))
    if (c == id) return true;
  return false;
}

// ---- hover, modifiers, the form's edit modes ----

Input2D readInput(AppContext& app) {
  UiContext& ui = *app.ui;
  ViewsState& v = viewsOf(app);
  Input2D in{ui, v, app.edit, viewXformOf(app), {ui.pointerX, ui.pointerY}, {}};
  // The world point hangs on the view transform and has to be worked out again whenever that
  // changes, as hover and the pan drag do.
  in.P = screenToWorld2D(in.x, in.px);
  in.over = pointerOverView2D(app);
  in.shift = shiftDown(ui);
  in.add = addToSelectionActive(app);
  in.ctrl = ctrlDown(ui);
  in.alt = altDown(ui);
  const FormEditModes modes = formEditModes(app);
  // Leads are edited only while the form gives the cut a lead in or out.
  in.leads = modes.leads && app.formKind == FormKind::profile && formOverlaySources(app).leadsEnabled(app);
  in.tabs = modes.tabs && (app.formKind == FormKind::profile || app.formKind == FormKind::laserCut);
  // Only leads and tabs count as editing, which keeps mainPress from acting; the corner and
  // crossing modes do not stop it.
  in.editing = in.leads || in.tabs;
  in.corners = modes.corners && app.formKind == FormKind::moulding;
  in.crossings = modes.crossings && app.formKind == FormKind::rope;
  in.panKey = keyHeld(ui, Key::space) || app.edit.toolMode == ToolMode::pan;
  in.anyHeld = ui.buttonDown[MouseButton::left] || ui.buttonDown[MouseButton::middle] || ui.buttonDown[MouseButton::right];
  return in;
}

void hover(AppContext& app, Input2D& in) {
  ViewsState& v = in.v;
  // These fields are written off the view too, so hoverValid turns false there, while mouseWorld
  // keeps the last point that was over the view.
  v.hoverValid = in.over;
  v.hoverPoint = in.P;
  v.hoverTolerance = mmFor(in, 8);
  if (!in.over) return;
  v.mouseWorld = in.P;
  if (in.ui.wheelY != 0) {
    wheelZoom2D(app, in.ui.wheelY, in.px.x, in.px.y);
    // The zoom has changed the transform. Without new values for the world point and the
    // tolerance, a press in the same frame would be tested against the old view.
    in.x = viewXformOf(app);
    in.P = screenToWorld2D(in.x, in.px);
    v.mouseWorld = v.hoverPoint = in.P;
    v.hoverTolerance = mmFor(in, 8);
  }
  // Clearing both amounts keeps code that runs later from using the same wheel turn again.
  in.ui.wheelX = in.ui.wheelY = 0;
}

// ---- presses: the form's editors first, then panning and the tool ----

// While the form edits its tabs or leads, the middle button and the pan key pan before the editors
// see the press.
void editingPress(AppContext& app, Input2D& in) {
  if (!in.editing || !in.over || drag2D(in.e.dragMode) != Drag2D::none) return;
  if (pressedNow(in, MouseButton::middle)) {
    beginDrag(app, in, Drag2D::pan, in.px, MouseButton::middle);
    captureView2DPointer(in.ui);
  } else if (pressedNow(in, MouseButton::left) && in.panKey) {
    beginDrag(app, in, Drag2D::pan, in.px, MouseButton::left);
    captureView2DPointer(in.ui);
  }
}

void pressHandle(AppContext& app, Input2D& in, int32_t h) {
  ViewsState& v = in.v;
  v.dragHandle = h;
  // The snapshot has to be taken before the box is measured, because snapshotBounds reads these
  // copies.
  takeSnapshot(app);
  // Kinds from 8 up are rotate handles. The rest index handlePoints directly, as the lookup below
  // does.
  if (h >= 8) {
    v.selectionAngle = 0;
    beginDrag(app, in, Drag2D::rotate, in.px, MouseButton::left);
    return;
  }
  beginDrag(app, in, Drag2D::scale, in.px, MouseButton::left);
  const Bounds box = snapshotBounds(v);
  // The distance between the pointer and the handle's exact point is kept and taken off again in
  // scaleDrag, so the corner does not jump. A press at (102, 51) on a corner at (100, 50) stores
  // (2, 1), and a pointer at (112, 56) then scales to (110, 55).
  v.grabOffset = isEmpty(box) ? Vec2{0, 0} : in.P - handlePoints(box)[size_t(h)];
}

// A touch inside the selection's frame grabs the selection rather than what lies under the finger.
DocObject touchGrab(AppContext& app, const Input2D& in, DocObject hit) {
  DocumentData& doc = *app.document;
  if (!in.ui.touchInput || in.add || !anySelected(doc)) return hit;
  const Bounds frame = handleBox(app, false);
  if (isEmpty(frame) || in.P.x < frame.minX || in.P.x > frame.maxX || in.P.y < frame.minY || in.P.y > frame.maxY)
    return hit;
  const std::vector<DocObject> sel = selectedObjects(doc);
  DocObject grab;
  for (const DocObject& o : sel) {
    const Bounds b = objectBounds(*o);
    // The loop does not stop at the first match: of several boxes that hold the point, the last
    // one in the list wins.
    if (!isEmpty(b) && in.P.x >= b.minX && in.P.x <= b.maxX && in.P.y >= b.minY && in.P.y <= b.maxY) grab = o;
  }
  // A finger inside the frame but between the objects still gets a selected object, so the
  // selection can be dragged by its gaps.
  return grab ? grab : sel.front();
}

// Without the add modifier, pressing a component that is already selected changes nothing, so a
// group stays together. Another component replaces the selection: it is emptied first and the
// pressed one is then added.
void pressComponent(AppContext& app, Input2D& in) {
  const std::shared_ptr<Component> c = pickComponent(app, in.P.x, in.P.y);
  if (!c) return;
  const bool selected = componentSelected(app, c->id);
  if (!in.add && !selected && !formKeepsComponents(app)) clearSelection(*app.document);
  if (in.add) {
    selectComponent(app, c->id, true);
  } else if (!selected) {
    selectComponent(app, 0, false);
    selectComponent(app, c->id, true);
  }
}

void pressSelect(AppContext& app, Input2D& in) {
  DocumentData& doc = *app.document;
  // Handles go first, so a handle wins over an object lying beneath it.
  const int32_t h = selectionHandleAt(app, in.px.x, in.px.y);
  if (h >= 0) {
    pressHandle(app, in, h);
    return;
  }
  DocObject obj = pickObject(app, in.P.x, in.P.y, mmFor(in, touchSize(in.ui, 6, 14)));
  obj = touchGrab(app, in, obj);
  if (obj) {
    // A double click on a text opens it with the caret at the pointer and returns before a move
    // can begin.
    if (in.ui.doubleClicked[MouseButton::left] && obj->kind == ObjKind::text) {
      editTextObject(app, obj);
      textCaretToPoint(app, in.P.x, in.P.y, false);
      return;
    }
    if (in.add) obj->selected = !obj->selected;
    else if (!obj->selected) selectOnly(app, obj);
    syncSelectionOrder(doc);
    // With add held, the press may just have deselected the object, and then there is nothing to
    // drag.
    if (obj->selected) {
      beginDrag(app, in, Drag2D::move, in.px, MouseButton::left);
      // The 2D view moves no components: no cells of an earlier drag may stay noted.
      endMove(app);
      beginMoveVectors(app);
    }
    return;
  }
  // Reached only when no object was hit, so a vector lying over a component takes the press.
  if (app.settings.showComponents2D && pickComponent(app, in.P.x, in.P.y)) {
    pressComponent(app, in);
    return;
  }
  // The selection is emptied at the press, not at the release, so a click on empty ground needs no
  // handling of its own when the band ends.
  if (!in.add) {
    clearSelection(doc);
    if (!formKeepsComponents(app)) selectComponent(app, 0, false);
  }
  beginDrag(app, in, Drag2D::rubberBand, in.px, MouseButton::left);
}

void pressNodeEdit(AppContext& app, Input2D& in) {
  ViewsState& v = in.v;
  // Nodes are tried before the outline, because a node lies on it and would otherwise be out of
  // reach.
  const NodePick pick = nearestNode(app, in.P.x, in.P.y, mmFor(in, 8));
  if (pick.objectId != 0 && pick.vertex >= 0) {
    v.nodeEditObjectId = pick.objectId;
    v.nodeIndex = pick.vertex;
    v.dragHandle = pick.handle;
    beginDrag(app, in, Drag2D::node, in.px, MouseButton::left);
    notePickedStart(app);
    return;
  }
  const DocObject obj = pickObject(app, in.P.x, in.P.y, mmFor(in, 6));
  // A double click on the outline away from its nodes inserts one there and leaves the selection
  // as it is.
  if (in.ui.doubleClicked[MouseButton::left] && obj && obj->kind == ObjKind::path) {
    insertNodeAt(app, obj, in.P.x, in.P.y);
    return;
  }
  if (!in.add) clearSelection(*app.document);
  if (obj) {
    obj->selected = true;
    syncSelectionOrder(*app.document);
  }
}

// The snapped and Shift-constrained point a drawing tool receives; Freehand takes the snap only.
Vec2 drawingPoint(AppContext& app, const Input2D& in) {
  const bool measuring = in.e.toolMode == ToolMode::measure;
  const SnapResult s = snapPoint(app, in.P.x, in.P.y, mmFor(in, 8), !measuring);
  if (in.e.toolMode == ToolMode::freehand) return s.point;
  return constrainDrawPoint(app, in.P, s.point, s.snapped, in.shift);
}

void pressDrawing(AppContext& app, Input2D& in) {
  ViewsState& v = in.v;
  const Vec2 point = drawingPoint(app, in);
  PolylineEnds ends;
  // The ends of the line drawn so far are handed over with a way to turn them into pixels, so they
  // can be compared with the pointer on screen. For the other tools ends keeps its defaults.
  const auto toScreen = [&](Vec2 p) { return worldToScreen2D(in.x, p); };
  if (app.edit.toolMode == ToolMode::bezier) ends = polylineEndsNear(app, nodePoints(v.bezierPath.verts), toScreen, in.px.x, in.px.y);
  else if (app.edit.toolMode == ToolMode::polyline) ends = polylineEndsNear(app, v.drawPoints, toScreen, in.px.x, in.px.y);
  const bool drag = drawingToolPress(app, point.x, point.y, ends.nearFirst, in.ui.doubleClicked[MouseButton::left],
                                     mmFor(in, 1), ends.nearLast);
  // False means that the press was complete in itself and no drag follows.
  if (!drag) return;
  if (app.edit.toolMode == ToolMode::bezier || app.edit.toolMode == ToolMode::freehand) {
    beginDrag(app, in, Drag2D::drawing, in.px, MouseButton::left);
  } else {
    // These tools drag from the snapped point, not from the pointer. dragPressWorld is set after
    // beginDrag, so it holds the exact point rather than one that went through pixels and back.
    beginDrag(app, in, Drag2D::drawing, worldToScreen2D(in.x, point), MouseButton::left);
    v.dragPressWorld = point;
  }
}

// The pointer is within reach of the Text tool's grip, which slides the text along its curve.
bool onTextGrip(AppContext& app, const Input2D& in) {
  const ViewXform x = in.x;
  // The function captures its own copy of the transform, so it does not depend on the lifetime of
  // in.
  const ViewProjector proj =
      newViewProjection([x](double px, double py) { return worldToScreen2D(x, {px, py}); }, x.zoom);
  const TextRotateGrip g = formOverlaySources(app).textRotateGrip(app, proj);
  return g.ok && dist(in.px, g.grip) <= touchSize(in.ui, 12, 22);
}

void pressByTool(AppContext& app, Input2D& in) {
  switch (in.e.toolMode) {
    case ToolMode::select:
      pressSelect(app, in);
      break;
    case ToolMode::nodeEdit:
      pressNodeEdit(app, in);
      break;
    case ToolMode::text: {
      // The grip is tested before the click, so a press on it slides the text and does not reach
      // textToolClick.
      if (onTextGrip(app, in)) {
        beginTextCurveDrag(app, in.P.x, in.P.y);
        beginDrag(app, in, kDragTextRotate, in.px, MouseButton::left);
        break;
      }
      const SnapResult s = snapPoint(app, in.P.x, in.P.y, mmFor(in, 8), true);
      textToolClick(app, in.P.x, in.P.y, s.point.x, s.point.y, mmFor(in, 6), in.ui.doubleClicked[MouseButton::left], in.shift);
      break;
    }
    // Nothing to do: with this tool panKey is true, so mainPress has already turned a left press
    // into a pan.
    case ToolMode::pan:
      break;
    case ToolMode::smartCut:
      beginSmartCut(app, in.P.x, in.P.y, mmFor(in, 6));
      beginDrag(app, in, Drag2D::smartCut, in.px, MouseButton::left);
      break;
    case ToolMode::fillet:
      filletToolClick(app, in.P.x, in.P.y, mmFor(in, 10));
      break;
    default:
      // This relies on the order of ToolMode: values up to fillet that have no case above are
      // treated as drawing tools.
      if (in.e.toolMode <= ToolMode::fillet) pressDrawing(app, in);
      break;
  }
}

void mainPress(AppContext& app, Input2D& in) {
  if (!in.over || drag2D(in.e.dragMode) != Drag2D::none || in.editing) return;
  const bool left = pressedNow(in, MouseButton::left), middle = pressedNow(in, MouseButton::middle), right = pressedNow(in, MouseButton::right);
  if (middle || right || (left && in.panKey)) {
    // Of buttons pressed in the same frame, middle goes before right and right before left. A
    // right press also starts as a pan; endDrag makes it a click if the pointer hardly moved.
    beginDrag(app, in, Drag2D::pan, in.px, middle ? MouseButton::middle : right ? MouseButton::right : MouseButton::left);
    captureView2DPointer(in.ui);
  } else if (left) {
    captureView2DPointer(in.ui);
    pressByTool(app, in);
  }
}

// ---- the Text tool's selection drag ----

void textSelectionDrag(AppContext& app, const Input2D& in) {
  TextToolState& t = app.textTool;
  if (!t.selecting) return;
  // The text selection follows the pointer while the left button is down and this view holds the
  // capture; losing either one ends it.
  if (in.ui.buttonDown[MouseButton::left] && in.ui.activeId == view2DWidget(in.ui)) textCaretToPoint(app, in.P.x, in.P.y, true);
  else t.selecting = false;
}

// ---- the drag of this frame ----

void moveDrag(AppContext& app, Input2D& in) {
  ViewsState& v = in.v;
  in.ui.cursor = CursorKind::sizeAll;
  // Up to 2 pixels of travel is still a click and leaves the document untouched. Once firstMove is
  // false the distance no longer matters, so the objects can be dragged back to their starting
  // place.
  if (v.firstMove && !(pressDistance(in) > 2)) return;
  if (v.firstMove) {
    // Recorded once, before the first change, so a single undo step covers the whole drag.
    pushMoveUndo(app);
    v.firstMove = false;
  }
  // The travel is counted from the press, not from the last frame, so rounding does not add up and
  // a modifier pressed midway applies to the whole move.
  const Vec2 d = constrainMoveDelta(app, in.P.x - v.dragPressWorld.x, in.P.y - v.dragPressWorld.y, in.shift, in.ctrl,
                                    v.dragPressWorld, 0, true);
  moveVectorsTo(app, translation(d.x, d.y));
}

CursorKind scaleCursor(int32_t h) {
  if (h == 3 || h == 4) return CursorKind::sizeWE;
  if (h == 1 || h == 6) return CursorKind::sizeNS;
  return CursorKind::sizeNWSE;
}

void scaleDrag(AppContext& app, Input2D& in) {
  ViewsState& v = in.v;
  in.ui.cursor = scaleCursor(v.dragHandle);
  // A press on a handle that never leaves it is a click: nothing is scaled and no step recorded.
  if (v.firstMove && !(pressDistance(in) > 2)) return;
  scaleSelectionDrag(app, in.P.x - v.grabOffset.x, in.P.y - v.grabOffset.y, in.shift, in.ctrl);
  setStatus(app, "Scale   (Shift: stretch a corner freely, Ctrl: keep the centre in place)");
}

void rotateDrag(AppContext& app, Input2D& in) {
  ViewsState& v = in.v;
  in.ui.cursor = CursorKind::hand;
  if (v.firstMove && !(pressDistance(in) > 2)) return;
  // The centre comes from the copies made at the press, so it stays put while the live objects
  // turn and their box changes shape.
  const Bounds box = snapshotBounds(v);
  if (isEmpty(box)) return;
  const double cx = (box.minX + box.maxX) / 2, cy = (box.minY + box.maxY) / 2;
  const double angle =
      angleBetween(cx, cy, v.dragPressWorld.x, v.dragPressWorld.y, in.P.x, in.P.y, in.shift, in.ctrl);
  rotateSelectionDrag(app, angle);
  setStatus(app, "Rotate " + rotationAngleText(app) + "   (Shift: 15° steps, Ctrl: 5°)");
}

void drawingDrag(AppContext& app, Input2D& in) {
  if (app.edit.toolMode == ToolMode::freehand) {
    // Freehand gets the raw pointer while dragging; its snap applies at the press and the release
    // only.
    drawingToolDrag(app, in.P.x, in.P.y, true, in.shift, in.alt);
    return;
  }
  const Vec2 p = drawingPoint(app, in);
  // More than 3 pixels of travel tells the tool that this is a drag rather than a click.
  drawingToolDrag(app, p.x, p.y, pressDistance(in) > 3, in.shift, in.alt);
  if (app.edit.toolMode == ToolMode::bezier) app.redrawRequested = true;
}

void nodeDrag(AppContext& app, Input2D& in) {
  ViewsState& v = in.v;
  // Until the pointer leaves the press point the node stays where it is: a click on a node only
  // picks it, and records nothing.
  if (v.firstMove && !(pressDistance(in) > 0)) return;
  // With Shift the node is constrained relative to the press point, and snapping is skipped.
  if (in.shift) {
    moveNodeConstrained(app, in.P.x, in.P.y, v.dragPressWorld.x, v.dragPressWorld.y, in.alt);
    return;
  }
  // The angle guide is hidden as soon as the node moves without Shift.
  v.angleGuide.shown = false;
  const SnapResult s = snapPoint(app, in.P.x, in.P.y, mmFor(in, 8), true);
  moveNodeDrag(app, s.point.x, s.point.y, in.alt);
}

void dragThisFrame(AppContext& app, Input2D& in) {
  ViewsState& v = in.v;
  switch (app.edit.dragMode) {
    case dragCode(Drag2D::pan):
      in.ui.cursor = CursorKind::sizeAll;
      // Panning works in steps from the last frame: a pointer going from x 200 to 205 shifts the
      // view by 5 pixels. The transform and the world point are renewed afterwards for the steps
      // that follow.
      panView2D(app, in.px.x - v.dragLastPx.x, in.px.y - v.dragLastPx.y);
      in.x = viewXformOf(app);
      in.P = screenToWorld2D(in.x, in.px);
      break;
    case dragCode(Drag2D::move):
      moveDrag(app, in);
      break;
    case dragCode(Drag2D::scale):
      scaleDrag(app, in);
      break;
    case dragCode(Drag2D::rotate):
      rotateDrag(app, in);
      break;
    case dragCode(Drag2D::drawing):
      drawingDrag(app, in);
      break;
    case dragCode(Drag2D::node):
      nodeDrag(app, in);
      break;
    case dragCode(Drag2D::smartCut):
      in.ui.cursor = CursorKind::crosshair;
      smartCutSweep(app, in.P.x, in.P.y, mmFor(in, 6));
      break;
    case kDragTextRotate:
      in.ui.cursor = CursorKind::sizeAll;
      // A resting pointer causes no work, so the text is laid along the curve again only after it
      // moves.
      if (in.px.x != v.dragLastPx.x || in.px.y != v.dragLastPx.y) dragTextAlongCurve(app, in.P.x, in.P.y);
      break;
    default:
      break;
  }
  // Set after the drag step, so dragFresh shows whether the drag is still waiting for its first
  // effect at the end of this frame.
  if (app.edit.dragMode != dragCode(Drag2D::none) && app.edit.dragMode != kDragGuide && app.edit.dragMode != kDragRulerPress) v.dragFresh = v.firstMove;
  // Updated without a drag as well, so the next pan step is measured from a current position.
  v.dragLastPx = in.px;
}

// ---- the release ----

void rightClick(AppContext& app, Input2D& in) {
  DocumentData& doc = *app.document;
  ViewsState& v = in.v;
  ContextClick2D& cc = v.contextClick;
  const DocObject obj = pickObject(app, in.P.x, in.P.y, mmFor(in, 6));
  // The click is noted by object id and world point, with 0 for no object, because the menu opened
  // below is used after this call has returned.
  cc.nodeObject = 0;
  cc.pathObject = obj && obj->kind == ObjKind::path ? obj->id : 0;
  cc.tolerance = mmFor(in, 8);
  bool onNode = false;
  if (app.edit.toolMode == ToolMode::nodeEdit) {
    const NodePick pick = nearestNode(app, in.P.x, in.P.y, mmFor(in, 8));
    if (pick.objectId != 0 && pick.vertex >= 0) {
      v.nodeEditObjectId = pick.objectId;
      v.nodeIndex = pick.vertex;
      onNode = true;
    } else if (obj && obj->kind == ObjKind::path) {
      // A click on the outline away from its nodes drops the picked node, so that the menu refers
      // to the path and not to an older node.
      v.nodeIndex = -1;
      cc.nodeObject = obj->id;
    }
  }
  // A click on a node leaves the selection as it is.
  if (!onNode) {
    // An object that is already selected keeps the selection, so the menu can act on several
    // objects.
    if (obj && !obj->selected) {
      if (!in.add) clearSelection(doc);
      obj->selected = true;
      syncSelectionOrder(doc);
      if (!formKeepsComponents(app)) selectComponent(app, 0, false);
    } else if (!obj) {
      const std::shared_ptr<Component> c =
          app.settings.showComponents2D ? pickComponent(app, in.P.x, in.P.y) : nullptr;
      if (c) {
        if (!componentSelected(app, c->id)) {
          if (!formKeepsComponents(app)) clearSelection(doc);
          if (!in.add) selectComponent(app, 0, false);
          selectComponent(app, c->id, true);
        }
      } else if (!in.add) {
        clearSelection(doc);
        selectComponent(app, 0, false);
      }
    }
  }
  cc.world = in.P;
  cc.valid = true;
  // Guide lines count only where nothing of the design lies under the click.
  v.contextGuides.clear();
  v.contextGuide = -1;
  if (!onNode && !obj && !objectOrComponentAt(app, in.px.x, in.px.y))
    v.contextGuides = guidesAt(app, in.px.x, in.px.y, true, true);
  if (!v.contextGuides.empty()) {
    // contextGuides holds the guides under the click; contextGuide names the first one that
    // guidesNear reports, or -1.
    const std::vector<int32_t> near = guidesNear(app, in.px.x, in.px.y, true, true);
    v.contextGuide = near.empty() ? -1 : near.front();
  }
  openContextMenuAt(in.ui, "view2d", in.px.x, in.px.y);
}

void endDrag(AppContext& app, Input2D& in) {
  ViewsState& v = in.v;
  switch (app.edit.dragMode) {
    case dragCode(Drag2D::pan):
      // Exactly 3 px is already a drag, not a click.
      if (v.dragButton == MouseButton::right && pressDistance(in) < 3 && !in.editing) rightClick(app, in);
      break;
    case dragCode(Drag2D::rubberBand):
      // A band of 3 pixels or less is a click on empty ground and selects nothing; pressSelect has
      // already cleared the selection unless add was held.
      if (pressDistance(in) > 3) {
        Bounds r;
        extend(r, v.dragPressWorld);
        extend(r, in.P);
        const bool components = app.settings.showComponents2D && app.formKind != FormKind::compCut;
        // The third argument tells the direction of the drag: from x 300 to x 120 it is true, the
        // other way round false.
        rubberBandSelect(app, r, v.dragPressPx.x > in.px.x, in.add, components);
      }
      break;
    case dragCode(Drag2D::move):
      // If firstMove is still set, the pointer never passed the threshold, so the document is not
      // marked as modified.
      if (!v.firstMove) app.document->modified = true;
      endMove(app);
      break;
    case dragCode(Drag2D::rotate):
      if (!v.firstMove) app.document->modified = true;
      break;
    case dragCode(Drag2D::drawing): {
      // The release point is snapped and constrained just like the press point, so both ends of
      // the stroke follow the same rules.
      const Vec2 p = drawingPoint(app, in);
      drawingToolRelease(app, p.x, p.y, in.shift, in.alt);
      break;
    }
    case dragCode(Drag2D::smartCut):
      endSmartCut(app);
      break;
    case kDragTextRotate:
      setStatus(app, "");
      break;
    default:
      break;
  }
  // This runs for drags without a case above too, so no mode, snapshot or angle guide survives the
  // release.
  app.edit.dragMode = dragCode(Drag2D::none);
  v.selectionSnapshot.clear();
  v.angleGuide.shown = false;
}

// ---- keys ----

void nudge(AppContext& app, const Input2D& in) {
  DocumentData& doc = *app.document;
  if (!anySelected(doc)) return;
  // Shift goes before Ctrl. With a grid spacing of 10 an arrow moves the selection by 10 mm with
  // Shift, 0.1 mm with Ctrl and 1 mm otherwise.
  const double d = in.shift ? app.settings.gridSpacing : in.ctrl ? 0.1 : 1.0;
  struct Arrow {
    Key key;
    double dx, dy;
  };
  const Arrow arrows[] = {{Key::left, -d, 0}, {Key::right, d, 0}, {Key::up, 0, d}, {Key::down, 0, -d}};
  for (const Arrow& a : arrows) {
    if (!keyPressed(in.ui, a.key)) continue;
    // Each arrow records its own step before the objects move, so two arrows pressed in one frame
    // take two undos.
    pushDocUndo(doc, "Nudge");
    const Affine2 m = translation(a.dx, a.dy);
    for (const DocObject& o : selectedObjects(doc)) transformObject(*o, m);
    doc.modified = true;
    markVectorsChanged(app);
    consumeKey(in.ui, a.key);
  }
}

void keys(AppContext& app, const Input2D& in) {
  UiContext& ui = in.ui;
  // An open popup or a focused widget owns the keyboard.
  if (ui.popupId != 0 || ui.focusId != 0) return;
  // With the pointer elsewhere and no drag running, keys still count unless text input is on or
  // wanted.
  if (!(in.over || drag2D(in.e.dragMode) != Drag2D::none || !(ui.textInputOn || ui.wantTextInput))) return;
  drawingToolKeys(app);
  const bool tabsForm = app.formKind == FormKind::modelTabs;
  // Delete goes to the components only when no design object is selected. Consuming it keeps the
  // same press from reaching the deletes below.
  if (!tabsForm && deletePressed(ui) && !anySelected(*app.document) && in.e.toolMode == ToolMode::select &&
      !selectedComponents(app).empty()) {
    deleteComponents(app, false);
    consumeDelete(ui);
  }
  // Node editing comes before the object delete, so it has the first chance at the Delete key.
  if (in.e.toolMode == ToolMode::nodeEdit) nodeEditKeys(app);
  if (!tabsForm && deletePressed(ui)) {
    deleteSelectedObjects(app);
    consumeDelete(ui);
  }
  nudge(app, in);
}

}  // namespace

bool pointerOverView2D(AppContext& app) {
  if (!app.ui) return false;
  const UiContext& ui = *app.ui;
  // The view's own capture does not keep it from seeing the pointer; any other widget's does.
  return mouseOver(ui, viewsOf(app).viewRect) && (ui.activeId == 0 || ui.activeId == view2DWidget(ui));
}

void deleteSelectedObjects(AppContext& app) {
  // With nothing selected the call ends before an undo step is recorded.
  if (!app.document || !anySelected(*app.document)) return;
  pushDocUndo(*app.document, "Delete");
  deleteSelected(*app.document);
  app.document->modified = true;
  markVectorsChanged(app);
}

// The order matters. hover may zoom, so it runs before a press is tested; the editors run before
// mainPress, so a drag they begin keeps it out. A press, its first drag step and its release can
// all fall into one call, which is why the drag functions check the travel themselves.
void handleView2DInput(AppContext& app) {
  if (!app.ui || !app.document) return;
  Input2D in = readInput(app);
  hover(app, in);
  editingPress(app, in);
  leadAndTabInput2D(app, in);
  tiltPointInput2D(app, in);
  modelTabInput2D(app, in);
  featurePickInput2D(app, in);
  mainPress(app, in);
  textSelectionDrag(app, in);
  dragThisFrame(app, in);
  // The drag ends only when left, middle and right are all up, not just the button that began it.
  if (!in.anyHeld && drag2D(in.e.dragMode) != Drag2D::none) endDrag(app, in);
  keys(app, in);
}

}  // namespace mirsel
