/*
 * Turns a box in world millimetres into twelve grips in window pixels, draws their two shapes and
 * tests which one a press lands on. The selection and the selected components share boxHandles2D
 * and handleAt, and each test passes the same box that its grips were built from. Nothing is
 * cached: the grips are computed afresh from the current view transform and selection. The lead
 * and tab searches work on screen points that the caller supplies.
 */
#include "views/handles2d.h"

#include <cmath>

#include "actions/selectionmove.h"
#include "document/document.h"
#include "document/objects.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "views/formoverlaysources.h"
#include "views/handles.h"
#include "views/view2d.h"

namespace mirsel {
namespace {

const Color kScreenHandleFill{1, 1, 1, 1};
const Color kScreenHandleLine{0x20 / 255.0f, 0x20 / 255.0f, 0x20 / 255.0f, 1};

// Without a UI context the plain size is used and the touch minimum plays no part.
double handleTouchReach(const AppContext& app, double size, double minimum) {
  if (!app.ui) return size;
  return touchSize(*app.ui, size, minimum);
}

bool anyDesignObjectSelected(const AppContext& app) {
  return app.document && !selectedObjects(*app.document).empty();
}

// The edges count as inside; an empty box contains no point.
bool insideBox2D(const Bounds& b, Vec2 p) {
  return !isEmpty(b) && p.x >= b.minX && p.x <= b.maxX && p.y >= b.minY && p.y <= b.maxY;
}

}  // namespace

void drawSquareHandle(Canvas& canvas, Vec2 p) {
  const Rect r{p.x - 3.5, p.y - 3.5, 7, 7};
  fillRect(canvas, r, kScreenHandleFill);
  strokeRect(canvas, r, 1, kScreenHandleLine);
}

void drawRoundHandle(Canvas& canvas, Vec2 p) {
  fillCircle(canvas, p, 7, kScreenHandleFill);
  strokeCircle(canvas, p, 7, 1, kScreenHandleLine);
  drawIcon(canvas, Icon::rotate, {p.x - 5, p.y - 5, 10, 10}, kScreenHandleLine, 1);
}

std::vector<ScreenHandle2D> boxHandles2D(const ViewXform& x, const Bounds& box) {
  std::vector<ScreenHandle2D> out;
  if (isEmpty(box)) return out;
  int32_t kind = 0;
  for (Vec2 p : handlePoints(box)) out.push_back({worldToScreen2D(x, p), kind++});
  // 16 pixels become 16 / zoom millimetres: at zoom 4 that is 4 mm, which maps back to 16 pixels.
  // The counter runs on from the box handles, so these kinds start at 8.
  for (Vec2 p : rotateHandlePoints(box, 16 / x.zoom)) out.push_back({worldToScreen2D(x, p), kind++});
  return out;
}

std::vector<ScreenHandle2D> selectionHandles(AppContext& app) {
  return boxHandles2D(viewXformOf(app), handleBox(app, false));
}

std::vector<ScreenHandle2D> componentHandles(AppContext& app) {
  // An empty list makes componentHandleAt answer -1, so the grips of the components and of the
  // design selection are never live together.
  if (anyDesignObjectSelected(app) || !app.settings.showComponents2D) return {};
  return boxHandles2D(viewXformOf(app), selectedComponentsBounds(app).bounds);
}

int32_t handleAt(AppContext& app, const std::vector<ScreenHandle2D>& handles, double px, double py, const Bounds& box) {
  const Vec2 world = screenToWorld2D(viewXformOf(app), {px, py});
  const double radius = handleTouchReach(app, 9, insideBox2D(box, world) ? 10 : 22);
  int32_t best = -1;
  // Starting at the radius makes it the outer limit; a handle exactly that far away still counts.
  double bestDist = radius;
  for (const ScreenHandle2D& h : handles) {
    const double d = std::hypot(h.p.x - px, h.p.y - py);
    if (d <= bestDist) best = h.kind, bestDist = d;
  }
  return best;
}

int32_t selectionHandleAt(AppContext& app, double px, double py) {
  if (!anyDesignObjectSelected(app)) return -1;
  return handleAt(app, selectionHandles(app), px, py, handleBox(app, false));
}

int32_t componentHandleAt(AppContext& app, double px, double py) {
  return handleAt(app, componentHandles(app), px, py, selectedComponentsBounds(app).bounds);
}

bool pointerOnHandle(AppContext& app, double px, double py) {
  const FormEditModes m = formEditModes(app);
  // While one of these edit modes is on, a press counts wherever it lands; the handles are tested
  // only after that.
  switch (app.formKind) {
    case FormKind::profile:
      if (m.tabs || m.leads) return true;
      break;
    case FormKind::laserCut:
      if (m.tabs) return true;
      break;
    case FormKind::moulding:
      if (m.corners) return true;
      break;
    case FormKind::rope:
      if (m.crossings) return true;
      break;
    default:
      break;
  }
  return selectionHandleAt(app, px, py) >= 0 || componentHandleAt(app, px, py) >= 0;
}

LeadHit nearestLeadPoint(const std::vector<Vec2>& inPoints, const std::vector<Vec2>& outPoints, double px, double py,
                         double radius) {
  LeadHit hit;
  double best = radius;
  // Points are compared in pairs, so surplus entries of the longer list are ignored.
  const size_t n = std::min(inPoints.size(), outPoints.size());
  for (size_t i = 0; i < n; ++i) {
    const double dIn = std::hypot(inPoints[i].x - px, inPoints[i].y - py);
    const double dOut = std::hypot(outPoints[i].x - px, outPoints[i].y - py);
    // An in point is taken when it is no farther than both the best so far and its own out point:
    // 4 against 4 within a radius of 10 gives which 0.
    if (std::min(best, dOut) >= dIn) {
      hit = {int32_t(i), 0}, best = dIn;
    } else if (dOut < best) {
      hit = {int32_t(i), 1}, best = dOut;
    }
  }
  return hit;
}

int32_t nearestTabPoint(const std::vector<Vec2>& points, const std::vector<bool>& known, double px, double py,
                        double radius) {
  int32_t best = -1;
  double bestDist = radius;
  for (size_t i = 0; i < points.size(); ++i) {
    // A point without an entry in known is treated as known; only an explicit false skips it.
    if (i < known.size() && !known[i]) continue;
    const double d = std::hypot(points[i].x - px, points[i].y - py);
    if (d <= bestDist) best = int32_t(i), bestDist = d;
  }
  return best;
}

}  // namespace mirsel
