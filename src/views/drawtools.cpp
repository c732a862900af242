/*
 * Turns presses, drags, releases and keys into new design objects according to the active tool
 * mode. Unfinished geometry waits in ViewsState, as placed points, a Bezier path, a stroke or a
 * shape preview, until a finishing press, release or key turns it into an object or Escape drops
 * it. drawingToolPress returns true when a drag and a release belong to the press, which holds for
 * the shapes, a new Bezier node and freehand. Paths enter the document through createVectorObject,
 * which makes one undo step for each.
 */
#include "actions/lifecycle.h"
#include "actions/opforms.h"
#include "views/drawtools.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "document/objects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "platform/input.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/numbers.h"
#include "vectors/freehand.h"
#include "views/dimension.h"
#include "views/texttool.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

constexpr double kPiDraw = std::numbers::pi;

// Relies on the shape modes standing together in the enum, from rectangle to star; a mode inserted
// between them would count as a shape.
bool isShapeTool(ToolMode t) { return t >= ToolMode::rectangle && t <= ToolMode::star; }

// A path that may be degenerate becomes an object only with two vertices or more.
void createIfPath(AppContext& app, const Path& path, const std::string& name) {
  if (path.verts.size() >= 2) createVectorObject(app, path, name, true);
}

void pressPolyline(AppContext& app, ViewsState& v, double x, double y, bool nearFirst, bool doubleClick,
                   bool nearLast) {
  // Tested first, so a press on the first point closes the polyline and adds no point. With fewer
  // than three points the press is handled by the cases below.
  if (nearFirst && v.drawPoints.size() >= 3) {
    createIfPath(app, pathFromPoints(v.drawPoints, true), "Polyline");
    v.drawPoints.clear();
  } else if (!doubleClick && nearLast) {
    // A press on the last point ends an open polyline. With a single point nothing happens: the
    // point stays and no duplicate is added.
    if (v.drawPoints.size() >= 2) {
      createIfPath(app, pathFromPoints(v.drawPoints, false), "Polyline");
      v.drawPoints.clear();
    }
  } else if (doubleClick) {
    // The first click of the double-click placed its point already; it is kept.
    if (v.drawPoints.size() >= 2) createIfPath(app, pathFromPoints(v.drawPoints, false), "Polyline");
    // Cleared even when only one point was placed, so a double-click always ends the drawing.
    v.drawPoints.clear();
  } else {
    v.drawPoints.push_back({x, y});
  }
}

void pressMeasure(AppContext& app, ViewsState& v, double x, double y) {
  // Two points are a finished measurement, so the next press starts a new one.
  if (v.drawPoints.size() >= 2) v.drawPoints.clear();
  v.drawPoints.push_back({x, y});
  if (v.drawPoints.size() != 2) return;
  v.angleGuide.shown = false;
  const Vec2 p0 = v.drawPoints[0], p1 = v.drawPoints[1];
  const double dx = p1.x - p0.x, dy = p1.y - p0.y;
  // Without a document a default job supplies the settings for formatting lengths.
  const Job job = app.document ? app.document->job : Job{};
  // From (0, 0) to (30, 40) the distance is 50 and the angle 53.13 degrees. The differences keep
  // their sign, so they depend on the click order.
  setStatus(app, "Distance " + formatJobLength(job, std::hypot(dx, dy), 3) + "  dX " + formatJobLength(job, dx, 3) +
                     "  dY " + formatJobLength(job, dy, 3) + "  angle " +
                     formatNumber(std::atan2(dy, dx) * 180 / kPiDraw, 2) + "°");
}

void pressArc(AppContext& app, ViewsState& v, double x, double y) {
  // The order is start, end, then a point that the arc passes through.
  v.drawPoints.push_back({x, y});
  if (v.drawPoints.size() < 3) return;
  const Vec2 p0 = v.drawPoints[0], p1 = v.drawPoints[1], p2 = v.drawPoints[2];
  // Proportional to the area of the triangle of the three points. It is the divisor of the centre
  // formula, so a value near zero takes the straight-line branch.
  const double m = 2 * ((p2.x - p0.x) * (p1.y - p0.y) - (p1.x - p0.x) * (p2.y - p0.y));
  Path path = newPath(false);
  moveTo(path, p0.x, p0.y);
  if (std::fabs(m) > 1e-9) {
    const double a = distSq(p1, p0), b = distSq(p2, p0);
    // The circle's centre through the three points: start (0, 0), end (2, 0) and third point (1,
    // 1) give m = -4, a = 4, b = 2 and the centre (1, 0).
    const Vec2 c{p0.x + ((p1.y - p0.y) * b - (p2.y - p0.y) * a) / m, p0.y + ((p2.x - p0.x) * a - (p1.x - p0.x) * b) / m};
    // The turn at the third point on the way from start to end decides which of the two arcs is
    // meant. In the same example the cross product is -2, so the arc runs clockwise over the top.
    const bool ccw = cross(p2 - p0, p1 - p2) > 0;
    arcTo(path, p1.x, p1.y, arcBulge(p0, p1, c, ccw));
    createVectorObject(app, path, "Arc", true);
  } else {
    // Three points on one line: the straight line from the start to the end.
    lineTo(path, p1.x, p1.y);
    createVectorObject(app, path, "Line", true);
  }
  v.drawPoints.clear();
}

bool pressBezier(AppContext& app, ViewsState& v, double x, double y, bool nearFirst, bool doubleClick,
                 bool nearLast) {
  Path& bp = v.bezierPath;
  if (nearFirst && bp.verts.size() >= 3) {
    // The path is marked closed before it is handed on, then replaced by an empty one for the next
    // curve.
    bp.closed = true;
    createVectorObject(app, bp, "Bezier", true);
    bp = newPath(false);
  } else if (doubleClick) {
    // The first click of the double-click placed a node; it is dropped.
    if (bp.verts.size() >= 2) {
      bp.verts.pop_back();
      // Counted again after the drop, since a single remaining node makes no curve.
      if (bp.verts.size() >= 2) createVectorObject(app, bp, "Bezier", true);
    }
    bp = newPath(false);
  } else if (!nearLast) {
    PathVertex node;
    node.p = {x, y};
    // Both control points start on the node itself; a drag then pulls them out.
    node.c1 = node.c2 = node.p;
    bp.verts.push_back(node);
    // Stays set until the release; drawingToolDrag shapes the node only while it is, and the 3D
    // feedback shows no pending segment meanwhile.
    v.bezierPlacing = true;
    return true;
  } else if (bp.verts.size() >= 2) {
    // A press on the last node ends the open curve. With one node it changes nothing.
    createVectorObject(app, bp, "Bezier", true);
    bp = newPath(false);
  }
  return false;
}

}  // namespace

DocObject createVectorObject(AppContext& app, const Path& path, const std::string& name, bool select) {
  // The document is used unchecked, so callers must have one. The undo step precedes every change,
  // the selection included.
  DocumentData& doc = *app.document;
  pushDocUndo(doc, "Create " + (name.empty() ? std::string("vector") : name));
  if (select) clearSelection(doc);
  DocObject obj = addPathObject(doc, path, name);
  obj->selected = select;
  // Follows the setting of the selected flag, so the order matches the flags.
  syncSelectionOrder(doc);
  doc.modified = true;
  markVectorsChanged(app);
  return obj;
}

PolylineEnds polylineEndsNear(AppContext& app, const std::vector<Vec2>& points,
                              const std::function<Vec2(Vec2)>& toScreen, double sx, double sy) {
  if (points.empty()) return {};
  // Distances are compared on screen, so the reach stays the same at any zoom: 10 pixels at scale
  // 1 and 20 at scale 2. With a single point both results are equal, as it is first and last at
  // once.
  const double r = 10 * uiScaleOf(app);
  const Vec2 s{sx, sy};
  return {dist(toScreen(points.front()), s) < r, dist(toScreen(points.back()), s) < r};
}

void initFreehandSettings(AppContext& app) {
  ViewsState& v = viewsOf(app);
  // Defaults are filled in once; later calls leave changed settings alone.
  if (v.strokeSettingsReady) return;
  v.strokeSettings = defaultFreehandSettings();
  v.strokeSettingsReady = true;
}

bool drawingToolPress(AppContext& app, double x, double y, bool nearFirst, bool doubleClick, double mmPerPixel,
                      bool nearLast) {
  ViewsState& v = viewsOf(app);
  if (!app.document) return false;
  switch (app.edit.toolMode) {
    case ToolMode::rectangle:
    case ToolMode::circle:
    case ToolMode::ellipse:
    case ToolMode::polygon:
    case ToolMode::star:
      // Only the press point is kept; the object is made on release.
      v.dragStart = {x, y};
      return true;
    case ToolMode::polyline:
      pressPolyline(app, v, x, y, nearFirst, doubleClick, nearLast);
      return false;
    case ToolMode::measure:
      pressMeasure(app, v, x, y);
      return false;
    case ToolMode::arc:
      pressArc(app, v, x, y);
      return false;
    case ToolMode::bezier:
      return pressBezier(app, v, x, y, nearFirst, doubleClick, nearLast);
    case ToolMode::dimension:
      v.drawPoints.push_back({x, y});
      // Counted after the click is added, so a note is complete at its first click and the other
      // kinds at their third. The points are cleared even if createDimension makes nothing.
      if (int32_t(v.drawPoints.size()) >= dimensionPointCount(v.dimension.kind)) {
        createDimension(app, int32_t(v.drawPoints.size()), v.drawPoints);
        v.drawPoints.clear();
      }
      return false;
    case ToolMode::text:
      textToolClick(app, x, y, x, y, 0.5, doubleClick, false);
      return false;
    case ToolMode::freehand:
      // Must come before beginStroke, which is given these settings.
      initFreehandSettings(app);
      beginStroke(v.stroke, x, y, mmPerPixel, v.strokeSettings);
      return true;
    default:
      return false;
  }
}

void drawingToolDrag(AppContext& app, double x, double y, bool moved, bool shift, bool alt) {
  ViewsState& v = viewsOf(app);
  if (app.edit.toolMode == ToolMode::bezier) {
    std::vector<PathVertex>& nodes = v.bezierPath.verts;
    // Until the pointer has really moved, the node stays a plain corner.
    if (!v.bezierPlacing || !moved || nodes.empty()) return;
    PathVertex& k = nodes.back();
    k.kind = SegmentKind::bezier;
    k.c1 = k.c2 = {x, y};
    if (nodes.size() >= 2) {
      PathVertex& before = nodes[nodes.size() - 2];
      // A straight segment before the node becomes a curve so that it can take a control point at
      // its end. Its own c1 is put on its start, so it leaves there without a handle.
      if (before.kind != SegmentKind::bezier) {
        before.kind = SegmentKind::bezier;
        before.c1 = before.p;
      }
      // With the node at (10, 0) and the pointer at (13, 4) this gives (7, -4).
      before.c2 = 2 * k.p - Vec2{x, y};  // the pointer mirrored through the new node: a smooth pair
    }
  } else if (app.edit.toolMode == ToolMode::freehand) {
    addStrokePoint(v.stroke, x, y);
  } else if (isShapeTool(app.edit.toolMode)) {
    v.shapePreview = shapeFromDrag(app, v.dragStart.x, v.dragStart.y, x, y, shift, alt);
  }
}

void drawingToolRelease(AppContext& app, double x, double y, bool shift, bool alt) {
  ViewsState& v = viewsOf(app);
  if (app.edit.toolMode == ToolMode::bezier) {
    v.bezierPlacing = false;
    if (!v.bezierPath.verts.empty() && v.bezierPath.verts.back().kind == SegmentKind::bezier)
      v.bezierPath.verts.back().c2 = v.bezierPath.verts.back().c1;
  } else if (app.edit.toolMode == ToolMode::freehand) {
    finishFreehand(app, x, y);
  } else if (isShapeTool(app.edit.toolMode)) {
    // The shape is built anew from the release point and the modifier keys as they are now, not
    // taken from the last preview.
    const Path path = shapeFromDrag(app, v.dragStart.x, v.dragStart.y, x, y, shift, alt);
    const Bounds b = pathBounds(path);
    // A click without a drag, or a shape too thin to see, makes nothing.
    if (!isEmpty(b) && (b.maxX - b.minX > 0.001 || b.maxY - b.minY > 0.001) && path.verts.size() >= 2)
      createVectorObject(app, path, toolModeName(app.edit.toolMode), true);
    // Cleared whether or not an object was made, so no preview outlives the drag.
    v.shapePreview = Path{};
  }
}

Path shapeFromDrag(AppContext& app, double a, double b, double x, double y, bool square, bool fromCentre) {
  const ViewsState& v = viewsOf(app);
  double minX, minY, maxX, maxY;
  if (fromCentre) {
    // The pointer's offset is mirrored about the press point: pressing at (10, 10) and dragging to
    // (14, 12) spans 6 to 14 in x and 8 to 12 in y.
    minX = a - std::fabs(x - a), maxX = a + std::fabs(x - a);
    minY = b - std::fabs(y - b), maxY = b + std::fabs(y - b);
  } else {
    minX = std::min(a, x), maxX = std::max(a, x), minY = std::min(b, y), maxY = std::max(b, y);
  }
  if (square) {
    // The square grows away from the press corner; from the centre it keeps the minimum corner.
    const double side = std::max(maxX - minX, maxY - minY);
    // Pressing at (10, 10) and dragging to (4, 8) gives a side of 6 and a box from (4, 4) to (10,
    // 10), so the press corner stays put.
    if (!fromCentre && a > x) minX = maxX - side;
    else maxX = minX + side;
    if (!fromCentre && b > y) minY = maxY - side;
    else maxY = minY + side;
  }
  // Circle, polygon and star use the press point as centre and this distance as radius, so the
  // square and centre modifiers do not affect them.
  const double r = std::hypot(x - a, y - b);
  // Zero for a drag straight up; the polygon or star turns with the pointer from there.
  const double rotation = std::atan2(y - b, x - a) - kPiDraw / 2;
  switch (app.edit.toolMode) {
    case ToolMode::rectangle:
      if (v.rectCornerRadius > 0) return roundedRectPath(minX, minY, maxX - minX, maxY - minY, v.rectCornerRadius);
      return rectPath(minX, minY, maxX - minX, maxY - minY);
    case ToolMode::circle:
      return circlePath(a, b, r);
    case ToolMode::ellipse:
      return ellipsePath((minX + maxX) / 2, (minY + maxY) / 2, (maxX - minX) / 2, (maxY - minY) / 2);
    case ToolMode::polygon:
      return polygonPath(a, b, r, std::max(v.polygonSides, 3), rotation);
    case ToolMode::star:
      // The inner radius is a percentage of the outer one, kept between 1 and 99: 50 percent of a
      // radius of 20 is 10.
      return starPath(a, b, r, std::clamp(v.starInnerPercent, 1.0, 99.0) * r / 100, std::max(v.starPoints, 3),
                      rotation);
    default:
      return Path{};
  }
}

void finishFreehand(AppContext& app, double x, double y) {
  ViewsState& v = viewsOf(app);
  if (!strokeStarted(v.stroke)) return;
  const bool close = v.strokeSettings.closeWhenEndsMeet && strokeNearStart(v.stroke, x, y);
  // When closing, the stroke ends exactly on its first point instead of merely near it.
  const Vec2 end = close ? v.stroke.points.front() : Vec2{x, y};
  // Counted before finishStroke gets the stroke, so the figure does not depend on what that leaves
  // behind.
  const int32_t rawPoints = int32_t(v.stroke.points.size());
  const Path path = finishStroke(v.stroke, end.x, end.y, close);
  // A stroke without a segment makes no object and leaves the figures of the previous stroke
  // standing.
  if (segmentCount(path) < 1) return;
  createIfPath(app, path, "Freehand");
  const SegmentKindCounts k = countSegmentKinds(path);
  v.lastStroke = {k.lines, k.arcs, k.curves, rawPoints};
}

void drawingToolEscape(AppContext& app) {
  // Each press of Escape undoes one level only: the first matching case runs, from the unfinished
  // drawing through open forms and picks down to the selection. Moving a case changes what a press
  // cancels first.
  if (!app.ui || !keyPressed(*app.ui, Key::escape)) return;
  ViewsState& v = viewsOf(app);
  const ToolMode t = app.edit.toolMode;
  if (t == ToolMode::freehand && strokeStarted(v.stroke)) {
    v.stroke = Stroke{};
    // A running drawing drag ends together with its stroke; 24 is the mode that the 3D tool
    // overlay checks for its shape preview.
    if (app.edit.dragMode == 6 || app.edit.dragMode == 24) app.edit.dragMode = 0;
  } else if (t == ToolMode::bezier && !v.bezierPath.verts.empty()) {
    v.bezierPath = newPath(false);
    v.bezierPlacing = false;
  } else if (!v.drawPoints.empty()) {
    v.drawPoints.clear();
  } else if ((t >= ToolMode::rectangle && t <= ToolMode::measure) || (t >= ToolMode::arc && t <= ToolMode::fillet)) {
    closeForm(app);
  } else if (app.formKind == FormKind::rope && v.ropePickCrossings) {
    // A pending pick on the canvas ends first; the form that asked for it stays open.
    v.ropePickCrossings = false;
  } else if (app.formKind == FormKind::moulding && v.cornerPicking) {
    v.cornerPicking = false;
  } else if (app.textTool.pickCurve) {
    app.textTool.pickCurve = false;
  } else if (app.formKind != FormKind::none) {
    // Read before closeForm, so the test below concerns the form that was open. The ranges depend
    // on the numbering that formKindIndex gives.
    const int k = formKindIndex(app.formKind);
    const bool toolpathForm = (k >= 21 && k <= 27) || (k >= 31 && k <= 33) || k == 37 || (k >= 48 && k <= 52) ||
                              (k >= 54 && k <= 56);
    closeForm(app);
    if (toolpathForm && app.document) clearSelection(*app.document);
  } else if (t == ToolMode::select) {
    if (app.document) clearSelection(*app.document);
  } else if (t == ToolMode::nodeEdit || t == ToolMode::pan) {
    app.edit.toolMode = ToolMode::select;
  }
  // Reached from all the cases, so the key is used up even when none of them applied.
  consumeKey(*app.ui, Key::escape);
}

void drawingToolKeys(AppContext& app) {
  if (!app.ui || (app.edit.toolMode != ToolMode::polyline && app.edit.toolMode != ToolMode::bezier)) return;
  // A key is consumed only if it did something; Enter with too few points is left for other
  // handlers.
  if (keyPressed(*app.ui, Key::enter) && finishPolyline(app, false)) consumeKey(*app.ui, Key::enter);
  if (keyPressed(*app.ui, Key::backspace) && removeLastPoint(app)) consumeKey(*app.ui, Key::backspace);
}

bool finishPolyline(AppContext& app, bool closed) {
  ViewsState& v = viewsOf(app);
  // A closed outline needs three points, an open one two. Too few leave the drawing as it is and
  // return false.
  const size_t need = closed ? 3 : 2;
  if (app.edit.toolMode == ToolMode::bezier) {
    if (v.bezierPath.verts.size() < need) return false;
    v.bezierPath.closed = closed;
    if (v.bezierPath.verts.size() > 1) createVectorObject(app, v.bezierPath, "Bezier", true);
    v.bezierPath = newPath(false);
  } else if (app.edit.toolMode == ToolMode::polyline) {
    if (v.drawPoints.size() < need) return false;
    createIfPath(app, pathFromPoints(v.drawPoints, closed), "Polyline");
    v.drawPoints.clear();
  } else {
    return false;
  }
  // Reached only after a drawing was finished, so a refused call leaves the guide showing.
  v.angleGuide.shown = false;
  return true;
}

bool removeLastPoint(AppContext& app) {
  ViewsState& v = viewsOf(app);
  // The result tells whether something was removed, which drawingToolKeys uses to decide on
  // consuming Backspace.
  if (app.edit.toolMode == ToolMode::bezier && !v.bezierPath.verts.empty()) {
    v.bezierPath.verts.pop_back();
    return true;
  }
  if (app.edit.toolMode == ToolMode::polyline && !v.drawPoints.empty()) {
    v.drawPoints.pop_back();
    return true;
  }
  return false;
}

int32_t drawingPointCount(AppContext& app) {
  const ViewsState& v = viewsOf(app);
  // Only polyline and Bezier are counted; points held by measure, arc or dimension give 0.
  if (app.edit.toolMode == ToolMode::polyline) return int32_t(v.drawPoints.size());
  if (app.edit.toolMode == ToolMode::bezier) return int32_t(v.bezierPath.verts.size());
  return 0;
}

}  // namespace mirsel
