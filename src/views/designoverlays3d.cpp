/*
 * Projects the design's editing state onto the stock top and draws it over the 3D view as marks of
 * fixed pixel size. drawSelectionOverlay3D and drawToolOverlay3D each make one projector, hand it
 * to the helpers and release it at the end, so a return added between the two must release it as
 * well. The tool feedback reads the unfinished stroke, curve, points and preview kept in
 * ViewsState, which the press, drag and release code fills. The selection's handle positions come
 * from selectionHandles3D, and the selection drawing paints exactly what that returns.
 */
#include "views/designoverlays3d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "actions/selectionmove.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "state/appcontext.h"
#include "state/texttool.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/theme.h"
#include "vectors/freehand.h"
#include "views/camera.h"
#include "views/formoverlaysources.h"
#include "views/handles.h"
#include "views/handles3d.h"
#include "views/picking3d.h"
#include "views/projection.h"
#include "views/snapping.h"
#include "views/terrain.h"
#include "views/textgeometry.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

constexpr double kGuidePi = 3.14159265358979323846;
// The drag mode in which the shape preview is drawn; drawingToolEscape resets the same value when
// it drops a stroke.
constexpr uint8_t kDrag3DDrawing = 24;
const Color kDesign3DBlack{0, 0, 0, 1};
const Color kDesign3DWhite{1, 1, 1, 1};
const Color kDesign3DHandleLine{0x20 / 255.0f, 0x20 / 255.0f, 0x20 / 255.0f, 1};

// Without a UI the light theme stands in, so the drawing code never has to test for one.
Theme design3DTheme(const AppContext& app) { return app.ui ? app.ui->theme : lightTheme(); }

// Both the box drawing and selectionHandles3D ask this, so box and handles appear and vanish
// together. The document test comes first because the later terms dereference it.
bool selectionTakesHandles(AppContext& app) {
  return app.document && app.edit.toolMode == ToolMode::select && !selectedObjects(*app.document).empty() &&
         !showComponentHandles(app, true);
}

// The direction of an undirected line, in [0, pi).
double lineDirection(double x) { return std::fmod(std::fmod(x, kGuidePi) + kGuidePi, kGuidePi); }

// Node Edit's squares, control lines and control points of one path, then its direction marks.
void drawNodes3D(Canvas& canvas, const ViewProjector& proj, const Path& path, int32_t hot, const Theme& theme) {
  const size_t n = path.verts.size();
  const Color line = withAlpha(theme.accent, 0.6);
  for (size_t i = 0; i < n; ++i) {
    const PathVertex& pv = path.verts[i];
    // The caller passes -1 as hot for a path that is not the one being edited; that matches no
    // index, so all its squares stay white.
    drawProjectedSquare(canvas, proj, pv.p, 3.5, int32_t(i) == hot ? theme.accent : kDesign3DWhite, true);
    if (pv.kind != SegmentKind::bezier) continue;
    // A vertex's kind describes the segment that leaves it, and c2 belongs to that segment's far
    // end. The index wraps for the last vertex: with four vertices, i = 3 gives (3 + 1) % 4 = 0.
    const Vec2 next = path.verts[(i + 1) % n].p;
    drawProjectedLine(canvas, proj, pv.p.x, pv.p.y, pv.c1.x, pv.c1.y, 1, line);
    drawProjectedLine(canvas, proj, next.x, next.y, pv.c2.x, pv.c2.y, 1, line);
    drawProjectedDot(canvas, proj, pv.c1, 3, theme.accent);
    drawProjectedDot(canvas, proj, pv.c2, 3, theme.accent);
  }
  drawPathStartMarker(canvas, path, proj);
}

void drawFreehandFeedback3D(AppContext& app, Canvas& canvas, const ViewProjector& proj, const Theme& theme,
                            const PlanePick& p) {
  ViewsState& v = viewsOf(app);
  const Stroke& s = v.stroke;
  if (app.edit.toolMode != ToolMode::freehand || !strokeStarted(s)) return;
  // The raw stroke goes down faintly first, so the fitted path drawn next lies on top of it.
  if (s.points.size() >= 2) drawProjectedPolyline(canvas, proj, s.points, 1, withAlpha(theme.textMuted, 0.45), false);
  const Path fitted = strokePath(s);
  if (segmentCount(fitted) >= 1) {
    drawProjectedPath(canvas, proj, fitted, 1.5, theme.accent, fitted.closed);
    for (const PathVertex& pv : fitted.verts) drawProjectedSquare(canvas, proj, pv.p, 2.5, theme.accent, false);
  }
  // The ring marks the place where letting go closes the path; finishFreehand decides with the
  // same setting and the same strokeNearStart test, so the two have to change together. The
  // visibility test precedes project because a point out of view gets no mark.
  if (v.strokeSettings.closeWhenEndsMeet && p.ok && !s.points.empty() && strokeNearStart(s, p.point.x, p.point.y) &&
      pointVisible(proj, s.points.front().x, s.points.front().y))
    strokeCircle(canvas, proj.project(s.points.front().x, s.points.front().y), 10, 1.5, theme.accent);
}

void drawBezierFeedback3D(AppContext& app, Canvas& canvas, const ViewProjector& proj, const Theme& theme,
                          bool pointerOver, double x, double y, const PlanePick& p) {
  ViewsState& v = viewsOf(app);
  if (app.edit.toolMode != ToolMode::bezier || v.bezierPath.verts.empty()) return;
  // The pointer's pending vertex goes into a copy, so drawing never adds a node to the curve. No
  // vertex is added while bezierPlacing is set, as the pointer is then pulling the control points
  // of the node just placed.
  const Path real = v.bezierPath;
  Path copy = real;
  if (pointerOver && p.ok && !v.bezierPlacing) {
    PathVertex last;
    last.p = cursorPoint3D(app, x, y, p.point.x, p.point.y);
    copy.verts.push_back(last);
  }
  drawProjectedPath(canvas, proj, copy, 1.5, theme.accent, copy.closed);
  const Color line = withAlpha(theme.accent, 0.6);
  const size_t n = real.verts.size();
  for (size_t i = 0; i < n; ++i) {
    const PathVertex& pv = real.verts[i];
    // Squares come from the real nodes, so the pending vertex under the pointer gets none.
    drawProjectedSquare(canvas, proj, pv.p, 3.5, kDesign3DWhite, true);
    if (pv.kind != SegmentKind::bezier) continue;
    drawProjectedLine(canvas, proj, pv.p.x, pv.p.y, pv.c1.x, pv.c1.y, 1, line);
    drawProjectedDot(canvas, proj, pv.c1, 3, theme.accent);
    // There is no wrap to the first node here, unlike in drawNodes3D: the last node's segment has
    // no end yet, so only its c1 is shown.
    if (i + 1 < n) {
      const Vec2 next = real.verts[i + 1].p;
      drawProjectedLine(canvas, proj, next.x, next.y, pv.c2.x, pv.c2.y, 1, line);
      drawProjectedDot(canvas, proj, pv.c2, 3, theme.accent);
    }
  }
}

void drawPlacedPoints3D(AppContext& app, Canvas& canvas, const ViewProjector& proj, const Theme& theme,
                        bool pointerOver, double x, double y, const PlanePick& p) {
  ViewsState& v = viewsOf(app);
  const std::vector<Vec2> pts = v.drawPoints;
  if (pts.empty()) return;
  // A finished measurement leaves its two points in drawPoints until the next press, so its line
  // stays drawn after the status text is set.
  drawProjectedPolyline(canvas, proj, pts, 1.5, theme.accent, false);
  const ToolMode t = app.edit.toolMode;
  // Only the tools that collect points click by click get a line from the last point to the
  // pointer.
  const bool collects = t == ToolMode::polyline || t == ToolMode::measure || t == ToolMode::arc || t == ToolMode::dimension;
  if (collects && pointerOver && measureFollowsPointer(app) && p.ok) {
    const Vec2 c = cursorPoint3D(app, x, y, p.point.x, p.point.y);
    drawProjectedLine(canvas, proj, pts.back().x, pts.back().y, c.x, c.y, 1, withAlpha(theme.accent, 0.5));
  }
  // The dots come last, so they cover the ends of the lines.
  for (Vec2 q : pts) drawProjectedDot(canvas, proj, q, 3, theme.accent);
}

void drawTextFeedback3D(AppContext& app, Canvas& canvas, const ViewProjector& proj, const Theme& theme) {
  const TextEditGeometry g = textEditGeometry(app);
  for (const auto& q : g.selectionQuads)
    fillProjectedPolygon(canvas, proj, Polyline{q[0], q[1], q[2], q[3]}, withAlpha(theme.accent, 0.3));
  // The caret blinks, half a second shown and half hidden, while the tool's entry has the keys.
  const bool focused = app.ui && isFocused(*app.ui, kTextToolFocusId);
  // At time 0.3 the floor of 0.6 is 0 and the caret shows; at 0.7 the floor of 1.4 is 1 and it is
  // hidden. Without focus it stays on steadily. The selection is already drawn here, so it does
  // not blink.
  if (focused && app.ui && (int64_t(std::floor(2 * app.ui->time)) % 2) == 1) return;
  for (const auto& [a, b] : g.caretLines) drawProjectedLine(canvas, proj, a.x, a.y, b.x, b.y, 1.5, theme.text);
}

void drawSnapMarker3D(AppContext& app, Canvas& canvas, const ViewProjector& proj, bool pointerOver, double x,
                      double y) {
  const ToolMode t = app.edit.toolMode;
  const bool shift = app.ui && shiftDown(*app.ui);
  // Text, measure and freehand show the marker at once; other tools need Shift held and a drawing
  // anchor found.
  const bool candidate = t == ToolMode::text || t == ToolMode::measure || t == ToolMode::freehand || (shift && drawingAnchor(app).found);
  if (!candidate || !pointerOver || !(app.settings.snapObjects || app.settings.snapGrid)) return;
  const StockTopSnap s = snapOnStockTop(app, x, y);
  if (!s.hit || !s.didSnap) return;
  if (t == ToolMode::text) {
    // The pointer is used unchecked, because drawToolOverlay3D has already returned when there is
    // no camera.
    const OrbitCamera* camera = view3DCamera(app);
    const double top = app.document ? jobStockTopZ(app.document->job) : 0.0;
    // Turns a reach of 6 pixels into millimetres at the pointer: at 3 pixels per mm it is 2 mm.
    // The lower bound keeps the division below away from zero. A text found within that reach
    // suppresses the marker.
    const double k = std::max(pixelsPerMm(*camera, s.raw.x, s.raw.y, top), 1e-6);
    if (textAt(app, s.raw.x, s.raw.y, 6 / k).object) return;
  }
  if (!pointVisible(proj, s.snapped.x, s.snapped.y)) return;
  strokeCircle(canvas, proj.project(s.snapped.x, s.snapped.y), 5, 1.5, hexColor(0x2FA84B, 1));
}

}  // namespace

bool guideRunsAlong(double a, double t) {
  // Directions just either side of zero fold to opposite ends of the range: 0.0002 and pi - 0.0002
  // differ by almost pi yet are nearly the same line. Hence the second test.
  const double d = std::fabs(lineDirection(a) - lineDirection(t));
  return d < 0.001 || std::fabs(d - kGuidePi) < 0.001;
}

void drawProjectedSquare(Canvas& canvas, const ViewProjector& proj, Vec2 p, double half, const Color& fill,
                         bool outlined) {
  if (!pointVisible(proj, p.x, p.y)) return;
  const Vec2 s = proj.project(p.x, p.y);
  // half is in pixels and is applied after projecting, so the square keeps its size at any zoom:
  // 3.5 gives 7 pixels.
  const Rect r{s.x - half, s.y - half, 2 * half, 2 * half};
  fillRect(canvas, r, fill);
  if (outlined) strokeRect(canvas, r, 1, kDesign3DBlack);
}

void drawProjectedDot(Canvas& canvas, const ViewProjector& proj, Vec2 p, double radius, const Color& color) {
  if (!pointVisible(proj, p.x, p.y)) return;
  fillCircle(canvas, proj.project(p.x, p.y), radius, color);
}

void drawProjectedPath(Canvas& canvas, const ViewProjector& proj, const Path& path, double width, const Color& color,
                       bool closed) {
  // Arcs and curves are flattened to points first, because the projector helper draws polylines. A
  // path that yields fewer than two points draws nothing.
  const Polyline pts = flattenPath(path, 0.05);
  if (pts.size() >= 2) drawProjectedPolyline(canvas, proj, pts, width, color, closed);
}

std::vector<ScreenHandle2D> selectionHandles3D(AppContext& app) {
  std::vector<ScreenHandle2D> out;
  const OrbitCamera* camera = view3DCamera(app);
  if (!camera || !selectionTakesHandles(app)) return out;
  const Bounds b = selectionBounds(*app.document);
  if (isEmpty(b)) return out;
  const double z = jobStockTopZ(app.document->job);
  // The rect comes from the views' state, while drawSelectionOverlay3D places the box with the
  // rect passed to it; the two must agree for the handles to sit on the box.
  const Rect& rect = viewsOf(app).view3dRect;
  auto add = [&](Vec2 q, int32_t kind) {
    const Vec3 p{q.x, q.y, z};
    // A point behind the camera has no meaningful pixel position, so its handle is left out.
    if (!inFrontOfCamera(*camera, p)) return;
    out.push_back({worldToViewPixel(*camera, p, {rect.x, rect.y}), kind});
  };
  // The kind advances for skipped handles too. If handle 2 is behind the camera the list runs 0,
  // 1, 3, and each remaining handle keeps its meaning.
  int32_t kind = 0;
  for (Vec2 q : handlePoints(b)) add(q, kind++);
  // The scale is taken at the middle of the box, and that one distance serves all the rotate
  // handles.
  const double k = pixelsPerMm(*camera, 0.5 * (b.minX + b.maxX), 0.5 * (b.minY + b.maxY), z);
  for (Vec2 q : rotateHandlePoints(b, rotateHandleDistance(k))) add(q, kind++);
  return out;
}

void drawSelectionOverlay3D(AppContext& app, const Rect& viewRect) {
  // These tests stand before stockTopView, so whenever a projector is made the release at the end
  // is reached.
  if (!app.canvas || !app.document || !view3DCamera(app)) return;
  Canvas& canvas = *app.canvas;
  const Theme theme = design3DTheme(app);
  ViewProjector proj = stockTopView(app, viewRect);
  ViewsState& v = viewsOf(app);
  if (app.edit.toolMode == ToolMode::nodeEdit) {
    for (const DocObject& o : selectedObjects(*app.document)) {
      if (o->kind != ObjKind::path) continue;
      // Node indices count within one path, so the highlighted index applies only to the object
      // whose id matches; the other selected paths get -1.
      drawNodes3D(canvas, proj, o->path, v.nodeEditObjectId == o->id ? v.nodeIndex : -1, theme);
    }
  } else if (selectionTakesHandles(app)) {
    const Bounds b = selectionBounds(*app.document);
    if (!isEmpty(b)) {
      const double z = jobStockTopZ(app.document->job);
      const Vec3 box[4] = {{b.minX, b.minY, z}, {b.maxX, b.minY, z}, {b.maxX, b.maxY, z}, {b.minX, b.maxY, z}};
      drawWorldPolyline2D(canvas, *view3DCamera(app), {viewRect.x, viewRect.y}, box, 4, 1,
                          withAlpha(theme.accent, 0.7), true);
    }
    for (const ScreenHandle2D& h : selectionHandles3D(app)) {
      // Kinds 0 to 7 are the box handles and get squares; the higher ones are rotate handles.
      if (h.kind < 8) {
        const Rect r{h.p.x - 3.5, h.p.y - 3.5, 7, 7};
        fillRect(canvas, r, kDesign3DWhite);
        strokeRect(canvas, r, 1, kDesign3DHandleLine);
      } else {
        drawRotateHandle(canvas, h.p.x, h.p.y);
      }
    }
  }
  releaseViewProjector(proj);
}

void drawAngleGuide3D(AppContext& app, const Rect& viewRect) {
  const AngleGuide& g = viewsOf(app).angleGuide;
  const OrbitCamera* camera = view3DCamera(app);
  if (!g.shown || !app.canvas || !app.document || !camera) return;
  // Half the guide's length. A job's diagonal is at most about 1.42 times its longer side, so from
  // an origin inside the job the lines reach past its edges: a 600 x 400 job gives 900 each way.
  const double L = 1.5 * std::max(app.document->job.width, app.document->job.height);
  for (int j = 0; j < 4; ++j) {
    // Four undirected lines at 0, 45, 90 and 135 degrees cover all eight directions from the
    // origin. The one along the constrained angle is drawn at 0.95 opacity, the rest at 0.3.
    const double a = j * kGuidePi / 4;
    const Vec2 d{std::cos(a), std::sin(a)};
    const ScreenSegment s = projectSegment(*camera, Vec3{g.origin.x - L * d.x, g.origin.y - L * d.y, g.z},
                                           Vec3{g.origin.x + L * d.x, g.origin.y + L * d.y, g.z});
    if (!s.ok) continue;
    // projectSegment gives pixels relative to the view, so the view's origin is added to reach
    // window pixels.
    drawDashedLine(*app.canvas, s.a.x + viewRect.x, s.a.y + viewRect.y, s.b.x + viewRect.x, s.b.y + viewRect.y, 1,
                   hexColor(0xFF2D95, guideRunsAlong(a, g.angle) ? 0.95 : 0.3), 6, 4);
  }
}

void drawToolOverlay3D(AppContext& app, const Rect& viewRect, bool pointerOver, double x, double y) {
  if (!app.canvas || !view3DCamera(app)) return;
  Canvas& canvas = *app.canvas;
  const Theme theme = design3DTheme(app);
  // The guide is drawn first, so it lies beneath the tool's own lines.
  drawAngleGuide3D(app, viewRect);
  ViewProjector proj = stockTopView(app, viewRect);
  ViewsState& v = viewsOf(app);
  const ToolMode t = app.edit.toolMode;
  // Bezier and freehand are left out because they have feedback functions of their own below.
  if (app.edit.dragMode == kDrag3DDrawing && v.shapePreview.verts.size() >= 2 && t != ToolMode::bezier && t != ToolMode::freehand)
    drawProjectedPath(canvas, proj, v.shapePreview, 1.5, theme.accent, v.shapePreview.closed);
  // One pick is shared by the helpers that need the pointer on the stock top; they test its ok
  // flag before they use the point.
  const PlanePick p = pointOnStockTop(app, x, y);
  drawFreehandFeedback3D(app, canvas, proj, theme, p);
  drawBezierFeedback3D(app, canvas, proj, theme, pointerOver, x, y, p);
  drawPlacedPoints3D(app, canvas, proj, theme, pointerOver, x, y, p);
  drawTextFeedback3D(app, canvas, proj, theme);
  drawSnapMarker3D(app, canvas, proj, pointerOver, x, y);
  releaseViewProjector(proj);
}

bool overTextRotateGrip(AppContext& app, const Rect& viewRect, double x, double y) {
  // The projector is needed only to place the grip, so it is released before the distance is
  // tested. The reach is in pixels, like the grip position.
  ViewProjector proj = stockTopView(app, viewRect);
  const TextRotateGrip g = formOverlaySources(app).textRotateGrip(app, proj);
  releaseViewProjector(proj);
  const double reach = app.ui ? touchSize(*app.ui, 12, 22) : 12.0;
  return g.ok && std::hypot(x - g.grip.x, y - g.grip.y) <= reach;
}

}  // namespace mirsel
