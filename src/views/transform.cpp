/*
 * Turns handle drags into a scale or rotation of the selection and keeps each gesture to one undo
 * step. Both drag functions push the undo step, take the box of the clones in selectionSnapshot,
 * form one matrix from it and pass that to applyToSelection. The views state carries firstMove and
 * gestureUndoPushed from call to call, so beginGesture has to run before the first move of a drag.
 */
#include "actions/lifecycle.h"
#include "views/transform.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "document/objects.h"
#include "document/undo.h"
#include "geometry/vec.h"
#include "state/appcontext.h"
#include "views/handles.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

Bounds snapshotBox(const ViewsState& v) { return objectsBounds(v.selectionSnapshot); }

// The live objects keep their identity, id, layer and selection; only their content is rebuilt.
void applyToSelection(AppContext& app, const Affine2& m) {
  ViewsState& v = viewsOf(app);
  DocumentData& doc = *app.document;
  const std::vector<DocObject> live = selectedObjects(doc);
  // Clones and live objects pair up by index, so the selection and its order must stay as they
  // were at the press. Each move transforms a fresh clone, which leaves the snapshot intact for
  // the next one.
  for (size_t i = 0; i < live.size() && i < v.selectionSnapshot.size(); ++i) {
    if (!v.selectionSnapshot[i]) continue;
    DocObject clone = cloneObject(*v.selectionSnapshot[i]);
    transformObject(*clone, m);
    assignObjContent(*live[i], *clone);
  }
  doc.modified = true;
  markVectorsChanged(app);
}

std::optional<Affine2> scaleTransform(const ViewsState& v, double x, double y, bool shift, bool ctrl) {
  const Bounds box = snapshotBox(v);
  // Width and height end up in the divisors below, so a flat box gives no transform; the negated
  // comparisons turn NaN away too.
  if (isEmpty(box) || !(box.maxX - box.minX > 1e-9) || !(box.maxY - box.minY > 1e-9)) return std::nullopt;
  const int h = v.dragHandle;
  if (h < 0 || h > 7) return std::nullopt;
  const auto pts = handlePoints(box);
  const Vec2 r = pts[size_t(h)];
  // Handles h and 7 - h are opposite each other, so the far one stays put while the grabbed one
  // moves.
  const Vec2 pivot = ctrl ? Vec2{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2} : pts[size_t(7 - h)];
  double sx = 1, sy = 1;
  if (h != 1 && h != 6) sx = (x - pivot.x) / (r.x - pivot.x);
  if (h != 3 && h != 4) sy = (y - pivot.y) / (r.y - pivot.y);
  const bool corner = h == 0 || h == 2 || h == 5 || h == 7;
  if (corner && !shift) {
    // The factor further from 1 serves both axes: 1.5 and 1.2 give 1.5, while 0.4 and 1.3 give
    // 0.4.
    const double f = std::fabs(sx - 1) > std::fabs(sy - 1) ? sx : sy;
    sx = sy = f;
  }
  // Past the pivot mirrors; onto it would flatten the selection, so the last shape stays.
  if (!(std::fabs(sx) > 1e-4) || !(std::fabs(sy) > 1e-4)) return std::nullopt;
  return scalingAbout(sx, sy, pivot.x, pivot.y);
}

}  // namespace

void beginGesture(AppContext& app) {
  ViewsState& v = viewsOf(app);
  v.firstMove = true;
  v.gestureUndoPushed = false;
}

bool pushGestureUndo(AppContext& app, const std::string& label) {
  ViewsState& v = viewsOf(app);
  if (!v.firstMove || !app.document) return false;
  pushDocUndo(*app.document, label);
  v.firstMove = false;
  v.gestureUndoPushed = true;
  return true;
}

void withdrawGestureUndo(AppContext& app) {
  ViewsState& v = viewsOf(app);
  if (v.gestureUndoPushed && app.document) dropUndo(*app.document);
  // Cleared so that a second call cannot drop an older step.
  v.gestureUndoPushed = false;
}

double angleBetween(double cx, double cy, double ax, double ay, double bx, double by, bool shift, bool ctrl) {
  constexpr double kDeg = 180 / std::numbers::pi;
  // The raw difference can leave the range by one turn: from 170 to -170 degrees it is -340, which
  // wraps to 20. Shift then gives 15, ctrl 20.
  double a = (std::atan2(by - cy, bx - cx) - std::atan2(ay - cy, ax - cx)) * kDeg;
  while (a <= -180) a += 360;
  while (a > 180) a -= 360;
  if (shift) return 15 * std::round(a / 15);
  if (ctrl) return 5 * std::round(a / 5);
  return a;
}

void scaleSelectionDrag(AppContext& app, double x, double y, bool shift, bool ctrl) {
  if (!app.document) return;
  // The step is pushed at the first move even when this move changes nothing: the drag began.
  pushGestureUndo(app, "Scale");
  const std::optional<Affine2> m = scaleTransform(viewsOf(app), x, y, shift, ctrl);
  if (m) applyToSelection(app, *m);
}

void rotateSelectionDrag(AppContext& app, double angle) {
  if (!app.document) return;
  pushGestureUndo(app, "Rotate");
  ViewsState& v = viewsOf(app);
  const Bounds box = snapshotBox(v);
  if (isEmpty(box)) return;  // a box of zero width or height still turns
  // The angle is the whole turn since the press, not a step from the last move.
  v.selectionAngle = angle;
  applyToSelection(app,
                   rotationAbout(angle * std::numbers::pi / 180, (box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2));
}

}  // namespace mirsel
