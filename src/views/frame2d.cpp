/*
 * Draws one frame of the 2D view and then runs the view's input. drawView2D gathers the transform,
 * a copy of the theme and the shared view state into a Frame, and drawLayers paints from the
 * background up to the rulers inside a clip. Because input is handled after the drawing, a press
 * changes what the next frame shows. Positions are job millimetres until toScreen converts them,
 * while line widths and marker sizes are pixels. The passes are not purely readers: the Smart Cut
 * and Fillet feedback also refresh or clear their hover state in ViewsState.
 */
#include "views/frame2d.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "actions/imagetrace.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "geometry/simplify.h"
#include "geometry/types.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/theme.h"
#include "vectors/freehand.h"
#include "views/components2d.h"
#include "views/fillets.h"
#include "views/formoverlays.h"
#include "views/formoverlaysources.h"
#include "views/handles.h"
#include "views/handles2d.h"
#include "views/interaction2d.h"
#include "views/nodeedit.h"
#include "views/projection.h"
#include "views/rulers2d.h"
#include "views/smartcut.h"
#include "views/snapping.h"
#include "views/textgeometry.h"
#include "views/tiltfade2d.h"
#include "views/toolpaths2d.h"
#include "views/viewdrawing2d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

const Color kSelection = hexColor(0xE0309A, 1.0);
const Color kOrigin = hexColor(0xE03030, 1.0);
const Color kStockOutline = hexColor(0x303030, 1.0);
const Color kPreview = hexColor(0x2FA84B, 1.0);
const Color kSmartCut = hexColor(0xE53935, 1.0);
const Color kDarkLayer = hexColor(0xDDDDDD, 1.0);
const Color kAvoid{0.88f, 0.12f, 0.12f, 1.0f};
const Color kWhite{1, 1, 1, 1};
const Color kBlack{0, 0, 0, 1};

// The path keys of the flattened-path cache: bit 60 marks the mirrored copy of the other side.
int64_t pathKey(int32_t objectId, size_t index) { return (int64_t(objectId) << 20) | int64_t(index + 1); }
// A mirrored copy has the same object id and path index as its original but different points, so
// it needs a key of its own. pathKey(3, 0) is 3 * 2^20 + 1 = 3145729; a positive 32-bit id shifted
// by 20 stays below bit 51, so bit 60 is free for the mark.
constexpr int64_t kMirroredBit = int64_t(1) << 60;

// Everything one frame draws with.
struct Frame {
  AppContext& app;
  DocumentData& doc;
  Canvas& canvas;
  // The transform is taken once at the start of the frame, so passes that use it agree on where a
  // point lies.
  View2D view;
  Theme theme;  // a copy: a pass that changes the UI's theme cannot change this frame's colours
  // Whether the pointer was over the view when the frame began; the input step runs later and does
  // not update it.
  bool over = false;
  bool dark = false;
  ViewsState& v;
};

Vec2 toScreen(const Frame& f, Vec2 p) { return worldToScreen2D(f.view.xform, p); }
Vec2 toScreen(const Frame& f, double x, double y) { return worldToScreen2D(f.view.xform, {x, y}); }
// Turns a reach in pixels into millimetres: 8 px at a zoom of 4 is 2 mm. The floor keeps a zero or
// negative zoom from giving an infinite or negative reach.
double mm(const Frame& f, double px) { return px / (f.view.xform.zoom > 1e-6 ? f.view.xform.zoom : 1e-6); }

Rect screenBox(const Frame& f, const Bounds& b) {
  // World y grows upwards and screen y downwards, so the top left corner comes from minX and maxY.
  // Taking minY there would give a negative height.
  const Vec2 tl = toScreen(f, b.minX, b.maxY), br = toScreen(f, b.maxX, b.minY);
  return {tl.x, tl.y, br.x - tl.x, br.y - tl.y};
}

// A projector of this view for the drawing routines shared with the 3D view.
ViewProjector projectorOf(const Frame& f, const ViewXform& x, double scale) {
  ViewProjector p = newViewProjection([x](double px, double py) { return worldToScreen2D(x, {px, py}); }, scale);
  p.pointerX = f.v.mouseWorld.x;
  p.pointerY = f.v.mouseWorld.y;
  return p;
}

// On the active sheet and, in a two-sided job, on the side shown.
bool onShownSide(const Frame& f, const DocObjectData& o) {
  // In a one-sided job the object's side is ignored, so an object that still carries the other
  // side's number is drawn as well.
  return o.sheet == f.doc.activeSheet && (!f.doc.job.doubleSided || o.side == f.doc.activeSide);
}

// An object whose layer id names no layer is drawn; one on a hidden layer is not.
bool layerShown(const Frame& f, const DocObjectData& o) {
  const Layer l = layerById(f.doc, o.layer);
  return !l || l->visible;
}

Color layerColour(const Frame& f, const DocObjectData& o) {
  const Layer l = layerById(f.doc, o.layer);
  if (!l) return f.theme.text;
  // On the dark theme a nearly black layer would vanish into the sheet, so it is shown light grey.
  // All three channels must be under 0.2: a dark blue with 0.5 in its blue channel keeps its
  // colour.
  if (f.dark && l->color[0] < 0.2f && l->color[1] < 0.2f && l->color[2] < 0.2f) return kDarkLayer;
  return {l->color[0], l->color[1], l->color[2], 1.0f};
}

// ---- background, stock, grid, outline, origin ----

void drawBackground(Frame& f) {
  // The order matters: the surround, the sheet, the grid on the sheet, then the sheet's outline so
  // that grid lines do not cut through it. The origin cross comes last and marks job zero,
  // wherever that lies on the stock.
  const Rect& r = f.view.xform.rect;
  fillRect(f.canvas, r, lighten(f.theme.windowBg, 0.3));
  const Rect stock = screenBox(f, stockRect(f.doc.job));
  fillRect(f.canvas, stock, f.theme.sheetBg);
  drawGrid2D(f.app, f.canvas);
  strokeRect(f.canvas, stock, 1.5, kStockOutline);
  const Vec2 o = toScreen(f, 0, 0);
  fillCircle(f.canvas, o, 4, kOrigin);
  drawSegment(f.canvas, o.x - 10, o.y, o.x + 10, o.y, 1, kOrigin);
  drawSegment(f.canvas, o.x, o.y - 10, o.x, o.y + 10, 1, kOrigin);
}

// ---- bitmaps ----

// Pictures show dimmed under the Trace Image form's preview when the form asks for it.
Color imageTint(const Frame& f) {
  const TraceState* trace = shownTrace(f.app);
  const bool dim = f.app.formKind == FormKind::traceBitmap && trace && trace->dimImage;
  return dim ? Color{1, 1, 1, 0.3f} : kWhite;
}

// Pictures lie beneath the vectors, so they have their own pass before the design objects. A
// selected picture gets a frame here because drawDesignObjects leaves bitmaps out.
void drawBitmaps(Frame& f) {
  const Rect& view = f.view.xform.rect;
  for (const DocObject& o : f.doc.objects) {
    if (!o || o->kind != ObjKind::bitmap || !o->bitmap || !onShownSide(f, *o) || !layerShown(f, *o)) continue;
    const Rect r = screenBox(f, bitmapBox(*o));
    // Tested before the texture is asked for, so a picture wholly outside the view costs no
    // texture work in this frame.
    if (r.x > view.x + view.w || r.y > view.y + view.h || r.x + r.w < view.x || r.y + r.h < view.y) continue;
    // A picture without a texture is left out, but its selection frame below is still drawn, so
    // the user can see where it is.
    if (GpuTexture t = bitmapTexture(f.app, o->bitmap)) drawImage(f.canvas, t, r, imageTint(f), 0, 0, 1, 1);
    if (o->selected) strokeRect(f.canvas, r, 1.5, kSelection);
  }
}

// ---- the Trace Image and Smooth Vectors previews ----

constexpr int64_t kTracePreviewKey = int64_t(240) << 32;
// The two previews differ above bit 32 and number their paths from 1 below it, so the first trace
// path and the first smoothed path do not share a cache key.
constexpr int64_t kSmoothPreviewKey = int64_t(241) << 32;

void drawTracePreview(Frame& f) {
  const TraceState* trace = shownTrace(f.app);
  if (f.app.formKind != FormKind::traceBitmap || !trace) return;
  for (size_t i = 0; i < trace->preview.size(); ++i)
    drawViewPath(f.app, f.canvas, trace->preview[i], 1.6, kPreview, false, kTracePreviewKey | int64_t(i + 1));
}

// Shows each smoothed result with a small square on every vertex, so the user can judge how many
// nodes the setting leaves.
void drawSmoothPreview(Frame& f) {
  if (f.app.formKind != FormKind::smoothVectors) return;
  const std::vector<Path>& paths = f.v.smooth.results;
  for (size_t i = 0; i < paths.size(); ++i) {
    drawViewPath(f.app, f.canvas, paths[i], 2, kPreview, false, kSmoothPreviewKey | int64_t(i + 1));
    for (const PathVertex& vx : paths[i].verts) {
      const Vec2 s = toScreen(f, vx.p);
      fillRect(f.canvas, {s.x - 2.5, s.y - 2.5, 5, 5}, kPreview);
    }
  }
}

// ---- the other side of a two-sided job, mirrored ----

void drawOtherSide(Frame& f) {
  // Shows the opposite side's vectors of the same sheet as a faint guide. They are drawn before
  // the side being edited, so its own vectors stay on top.
  if (!f.doc.job.doubleSided) return;
  const Affine2 flip = flipTransform(f.doc);
  const Color c = withAlpha(f.theme.text, 0.22);
  for (const DocObject& o : f.doc.objects) {
    if (!o || o->sheet != f.doc.activeSheet || o->side == f.doc.activeSide || !layerShown(f, *o)) continue;
    const std::vector<Path> paths = objectPaths(*o);
    for (size_t i = 0; i < paths.size(); ++i)
      drawViewPath(f.app, f.canvas, transformPath(paths[i], flip), 1, c, true, pathKey(o->id, i) | kMirroredBit);
  }
}

// ---- the design objects of the side shown ----

// The hatch of the object's areas to avoid, clipped to what the view shows.
void hatchAvoidAreas(Frame& f, const DocObjectData& o, const std::vector<Path>& paths, const std::vector<bool>& flags) {
  // Collects the flagged outlines into one region and hatches them together. A path without a
  // flag, or beyond the end of the flags, is not hatched.
  Polygons region;
  for (size_t i = 0; i < paths.size() && i < flags.size(); ++i) {
    if (!flags[i]) continue;
    // The key is the one drawObject passes for the same path, so the hatch and the outline refer
    // to the same cache entry.
    Polyline flat = flattenCached(f.app, paths[i], pathKey(o.id, i));
    // Fewer than three points enclose no area.
    if (flat.size() > 2) region.push_back(std::move(flat));
  }
  if (region.empty()) return;
  const double zoom = f.view.xform.zoom;
  const double spacing = 8 / (zoom > 1e-9 ? zoom : 1e-9);
  const Rect& r = f.view.xform.rect;
  // Two opposite corners of the view are enough. Extending an empty box by both sorts out the y
  // axis, which runs the other way in the world.
  Bounds clip;
  extend(clip, screenToWorld2D(f.view.xform, {r.x, r.y}));
  extend(clip, screenToWorld2D(f.view.xform, {r.x + r.w, r.y + r.h}));
  const Color c = withAlpha(o.selected ? kSelection : kAvoid, 0.55);
  for (const auto& [a, b] : hatchSegments(region, spacing, std::numbers::pi / 4, 0, 0, clip, 4000))
    drawLine(f.canvas, toScreen(f, a), toScreen(f, b), 1, c);
}

// Draws one object's outlines, with the hatch of its avoid areas laid under them. Being an area to
// avoid takes precedence over selection in choosing the line, and selection over the layer's
// colour.
void drawObject(Frame& f, const DocObjectData& o) {
  const Color c = layerColour(f, o);
  const std::vector<Path> paths = objectPaths(o);
  // Stays empty for an object without avoid areas, which is why the loop below checks the index
  // before it reads a flag.
  std::vector<bool> avoidFlags;
  if (hasAvoid(o)) {
    avoidFlags = objectPathAvoidFlags(o, true);
    hatchAvoidAreas(f, o, paths, avoidFlags);
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    const Path& p = paths[i];
    const bool avoid = i < avoidFlags.size() && avoidFlags[i];
    // A selected avoid area has the selection colour too; the heavier 2 px line and the hatch tell
    // it from an ordinary selected path.
    if (avoid)
      drawViewPath(f.app, f.canvas, p, o.selected ? 2 : 1.6, o.selected ? kSelection : kAvoid, true, pathKey(o.id, i));
    else if (o.selected)
      drawViewPath(f.app, f.canvas, p, 1.6, kSelection, true, pathKey(o.id, i));
    else
      drawViewPath(f.app, f.canvas, p, 1.2, c, false, pathKey(o.id, i));
    // An open path gets a small square at its first vertex, showing both that it is not closed and
    // where it begins.
    if (!p.closed && !p.verts.empty()) {
      const Vec2 s = toScreen(f, p.verts.front().p);
      strokeRect(f.canvas, {s.x - 3, s.y - 3, 6, 6}, 1, o.selected ? kSelection : c);
    }
  }
}

// Goes through the list in document order, so a later object is painted over an earlier one.
void drawDesignObjects(Frame& f) {
  for (const DocObject& o : f.doc.objects)
    if (o && o->kind != ObjKind::bitmap && onShownSide(f, *o) && layerShown(f, *o)) drawObject(f, *o);
}

// ---- the Node Edit tool's nodes ----

void nodeSquare(Frame& f, Vec2 s, const Color& fill) {
  fillRect(f.canvas, {s.x - 3.5, s.y - 3.5, 7, 7}, fill);
  strokeRect(f.canvas, {s.x - 3.5, s.y - 3.5, 7, 7}, 1, kBlack);
}

// Node squares, and the control lines and points of the Bézier segments.
void drawNodes(Frame& f, const Path& path, int32_t hot) {
  // Each Bézier vertex holds the two control points of the segment that leaves it: c1 is joined to
  // the vertex itself and c2 to the next one. A hot index of -1 highlights no node.
  const size_t n = path.verts.size();
  const Color line = withAlpha(f.theme.accent, 0.6);
  for (size_t i = 0; i < n; ++i) {
    const PathVertex& pv = path.verts[i];
    nodeSquare(f, toScreen(f, pv.p), int32_t(i) == hot ? f.theme.accent : kWhite);
    if (pv.kind != SegmentKind::bezier) continue;
    // The last vertex of an open path has no next one. Without this test the wrap-around index
    // would draw a control line back to the first vertex; on a closed path of four, vertex 3
    // correctly wraps to 0.
    const bool hasNext = i + 1 < n || path.closed;
    drawLine(f.canvas, toScreen(f, pv.p), toScreen(f, pv.c1), 1, line);
    if (hasNext) drawLine(f.canvas, toScreen(f, path.verts[(i + 1) % n].p), toScreen(f, pv.c2), 1, line);
    fillCircle(f.canvas, toScreen(f, pv.c1), 3, f.theme.accent);
    fillCircle(f.canvas, toScreen(f, pv.c2), 3, f.theme.accent);
  }
}

void drawNodeOverlay(Frame& f) {
  if (f.app.edit.toolMode != ToolMode::nodeEdit) return;
  const ViewProjector proj = projectorOf(f, f.view.xform, 1);
  for (const DocObject& o : selectedObjects(f.doc)) {
    if (o->kind != ObjKind::path) continue;
    // The node index means something only in the object being edited, so any other selected path
    // gets -1; otherwise the node with the same number would light up in each.
    drawNodes(f, o->path, f.v.nodeEditObjectId == o->id ? f.v.nodeIndex : -1);
    drawPathStartMarker(f.canvas, o->path, proj);
  }
}

// ---- the selection's frame and handles, the forms' reference box ----

void drawSelectionFrame(Frame& f) {
  // Frame and handles belong to the Select tool; with another tool the selection shows by its
  // colour alone.
  if (f.app.edit.toolMode != ToolMode::select || !anySelected(f.doc)) return;
  const Bounds b = handleBox(f.app, false);
  if (!isEmpty(b)) strokeRect(f.canvas, screenBox(f, b), 1, withAlpha(f.theme.accent, 0.7));
  for (const ScreenHandle2D& h : selectionHandles(f.app)) {
    if (h.kind < 8) drawSquareHandle(f.canvas, h.p);
    else drawRoundHandle(f.canvas, h.p);
  }
}

// The box is enlarged after conversion to the screen, so the gap around the reference stays the
// same number of pixels at any zoom.
void dashedRectGrown(Frame& f, const Bounds& b, double grow) {
  const Rect r = screenBox(f, b);
  const double x0 = r.x - grow, y0 = r.y - grow, x1 = r.x + r.w + grow, y1 = r.y + r.h + grow;
  drawDashedLine(f.canvas, x0, y0, x1, y0, 2, kPreview, 6, 4);
  drawDashedLine(f.canvas, x1, y0, x1, y1, 2, kPreview, 6, 4);
  drawDashedLine(f.canvas, x1, y1, x0, y1, 2, kPreview, 6, 4);
  drawDashedLine(f.canvas, x0, y1, x0, y0, 2, kPreview, 6, 4);
}

void drawReferenceBox(Frame& f) {
  const FormKind form = f.app.formKind;
  if (form != FormKind::align && form != FormKind::compAlign) return;
  const ReferenceOutline ref = alignReference(f.app, form == FormKind::compAlign);
  if (!isEmpty(ref.bounds)) dashedRectGrown(f, ref.bounds, 3);
}

// ---- what a drag shows ----

// Dashes 5 px long starting every 9 px from the edge's start, the last one cut at the edge's end.
void dashedEdge(Canvas& canvas, Vec2 a, Vec2 b, const Color& c) {
  const double len = dist(a, b);
  // Guards the division below when both ends coincide, as happens with a band that has no width or
  // height yet.
  if (len < 1e-6) return;
  const Vec2 d = (b - a) / len;
  // A 20 px edge gets dashes at 0 to 5, 9 to 14 and 18 to 20; without the limit the last would run
  // past the corner.
  for (double t = 0; t < len; t += 9) drawLine(canvas, a + d * t, a + d * std::min(t + 5, len), 1, c);
}

void drawRubberBand(Frame& f) {
  const Vec2 p = f.v.dragPressPx, q{f.app.ui->pointerX, f.app.ui->pointerY};
  // The pointer can be on any side of the press, so the corners are sorted before a rectangle is
  // made of them.
  const double x0 = std::min(p.x, q.x), y0 = std::min(p.y, q.y), x1 = std::max(p.x, q.x), y1 = std::max(p.y, q.y);
  const Rect r{x0, y0, x1 - x0, y1 - y0};
  // Pulling to the left gives a dashed green band, pulling to the right or straight up or down a
  // solid one in the accent colour, so the direction can be told while dragging.
  if (p.x > q.x) {
    f.view.strokeColor = kPreview;
    fillRect(f.canvas, r, withAlpha(kPreview, 0.08));
    dashedEdge(f.canvas, {x0, y0}, {x1, y0}, kPreview);
    dashedEdge(f.canvas, {x1, y0}, {x1, y1}, kPreview);
    dashedEdge(f.canvas, {x1, y1}, {x0, y1}, kPreview);
    dashedEdge(f.canvas, {x0, y1}, {x0, y0}, kPreview);
  } else {
    fillRect(f.canvas, r, withAlpha(f.theme.accent, 0.08));
    strokeRect(f.canvas, r, 1, f.theme.accent);
  }
}

void drawDragFeedback(Frame& f) {
  switch (f.app.edit.dragMode) {
    case dragCode(Drag2D::move):
    case dragCode(Drag2D::node):
    case 11:
      drawAngleGuides(f.app, f.canvas);
      break;
    case dragCode(Drag2D::rotate):
    case 20:
    case 27:
      drawRotationAngleLabel(f.app, f.canvas);
      break;
    case dragCode(Drag2D::rubberBand):
      drawRubberBand(f);
      break;
    default:
      break;
  }
}

// ---- what the tool shows ----

bool isDrawingTool(ToolMode t) { return (t >= ToolMode::rectangle && t <= ToolMode::measure) || (t >= ToolMode::arc && t <= ToolMode::freehand); }

// Gives the point a click would be previewed at: the pointer snapped within 8 px and, if asked,
// constrained with regard to Shift. Both the raw and the snapped point go to the constraint, along
// with whether a snap took place.
Vec2 snappedPointer(Frame& f, bool skipSelected, bool constrain) {
  const Vec2 m = f.v.mouseWorld;
  const SnapResult s = snapPoint(f.app, m.x, m.y, mm(f, 8), skipSelected);
  if (!constrain) return s.point;
  return constrainDrawPoint(f.app, m, s.point, s.snapped, shiftDown(*f.app.ui));
}

void drawBezierFeedback(Frame& f) {
  const Path& real = f.v.bezierPath;
  if (f.app.edit.toolMode != ToolMode::bezier || real.verts.empty()) return;
  // The provisional vertex at the pointer goes into a copy, so moving the mouse never adds to the
  // path being drawn.
  Path copy = real;
  // While a drag is in progress the path is shown as it stands, without the extra vertex.
  if (f.over && drag2D(f.app.edit.dragMode) != Drag2D::drawing) {
    PathVertex last;
    last.p = snappedPointer(f, true, true);
    copy.verts.push_back(last);
  }
  if (copy.verts.size() >= 2) drawViewPath(f.app, f.canvas, copy, 1.5, f.theme.accent, false, 0);
  Path open = real;
  // Opened for the node display so that drawNodes does not join the last vertex's control point to
  // the first vertex.
  open.closed = false;
  drawNodes(f, open, -1);
}

// Shows the raw pointer track faintly, with the fitted path and its vertices over it. The fit is
// computed again from the stroke each frame, so it changes as the stroke grows.
void drawFreehandFeedback(Frame& f) {
  const Stroke& s = f.v.stroke;
  if (f.app.edit.toolMode != ToolMode::freehand || !strokeStarted(s)) return;
  std::vector<Vec2> raw;
  raw.reserve(s.points.size());
  for (Vec2 p : s.points) raw.push_back(toScreen(f, p));
  drawPolyline(f.canvas, raw, 1, withAlpha(f.theme.textMuted, 0.45), false);
  // The fitted stroke so far, without ending the stroke.
  const Path fitted = strokePath(s);
  if (segmentCount(fitted) >= 1) {
    drawViewPath(f.app, f.canvas, fitted, 1.5, f.theme.accent, false, 0);
    for (const PathVertex& pv : fitted.verts) {
      const Vec2 q = toScreen(f, pv.p);
      fillRect(f.canvas, {q.x - 2.5, q.y - 2.5, 5, 5}, f.theme.accent);
    }
  }
  // The ring at the start appears only with the closing option on and the pointer near enough to
  // the stroke's beginning.
  if (f.v.strokeSettings.closeWhenEndsMeet && strokeNearStart(s, f.v.mouseWorld.x, f.v.mouseWorld.y))
    strokeCircle(f.canvas, toScreen(f, s.points.front()), 10, 1.5, f.theme.accent);
}

void drawPointsFeedback(Frame& f) {
  const ToolMode t = f.app.edit.toolMode;
  // Bézier and freehand are left out because they draw their own previews; a shape needs two
  // vertices before there is a line to show.
  if (drag2D(f.app.edit.dragMode) == Drag2D::drawing && t != ToolMode::bezier && t != ToolMode::freehand && f.v.shapePreview.verts.size() >= 2)
    drawViewPath(f.app, f.canvas, f.v.shapePreview, 1.5, f.theme.accent, false, 0);
  const std::vector<Vec2>& pts = f.v.drawPoints;
  // Past this return there is at least one point, which the use of the last screen point below
  // depends on.
  if (pts.empty()) return;
  std::vector<Vec2> screen;
  for (Vec2 p : pts) screen.push_back(toScreen(f, p));
  if (screen.size() >= 2) drawPolyline(f.canvas, screen, 1.5, f.theme.accent, false);
  const bool collects = t == ToolMode::polyline || t == ToolMode::measure || t == ToolMode::arc || t == ToolMode::dimension;
  // Joins the last placed point to where the next would fall. Selected objects are skipped as snap
  // targets except by the measure tool.
  if (collects && f.over && measureFollowsPointer(f.app))
    drawLine(f.canvas, screen.back(), toScreen(f, snappedPointer(f, t != ToolMode::measure, true)), 1,
             withAlpha(f.theme.accent, 0.5));
  for (Vec2 s : screen) fillCircle(f.canvas, s, 3, f.theme.accent);
}

// There is no tool test here: with no selection and no caret in the returned geometry both loops
// are empty and nothing is drawn.
void drawTextFeedback(Frame& f) {
  const TextEditGeometry g = textEditGeometry(f.app);
  for (const auto& q : g.selectionQuads)
    fillConvexPolygon(f.canvas, {toScreen(f, q[0]), toScreen(f, q[1]), toScreen(f, q[2]), toScreen(f, q[3])},
                      withAlpha(f.theme.accent, 0.3));
  for (const auto& [a, b] : g.caretLines) drawLine(f.canvas, toScreen(f, a), toScreen(f, b), 1.5, f.theme.text);
}

// The Text tool's pointer over an editable text.
bool overEditableText(Frame& f) {
  // The tool and the pointer are checked first, so the search for a text under the pointer runs
  // only when its answer matters.
  if (f.app.edit.toolMode != ToolMode::text || !f.over) return false;
  return textAt(f.app, f.v.mouseWorld.x, f.v.mouseWorld.y, mm(f, 6)).object != nullptr;
}

void drawSmartCutFeedback(Frame& f) {
  if (f.app.edit.toolMode != ToolMode::smartCut) return;
  SmartCutState& sc = f.v.smartCut;
  // With the pointer over the view and no drag, the section under it is looked up again each
  // frame. A drag of another kind clears the preview, while the tool's own drag leaves it in
  // place.
  if (f.over && drag2D(f.app.edit.dragMode) == Drag2D::none) {
    cutSectionPreview(f.app, f.v.mouseWorld.x, f.v.mouseWorld.y, mm(f, 6));
  } else if (drag2D(f.app.edit.dragMode) != Drag2D::none && drag2D(f.app.edit.dragMode) != Drag2D::smartCut) {
    sc.hoveredId = 0;
    sc.previewSection = Path{};
    sc.crossingPoints.clear();
  }
  if (segmentCount(sc.previewSection) >= 1) drawViewPath(f.app, f.canvas, sc.previewSection, 3, kSmartCut, false, 0);
  for (Vec2 p : sc.crossingPoints) {
    const Vec2 s = toScreen(f, p);
    drawSegment(f.canvas, s.x - 4, s.y - 4, s.x + 4, s.y + 4, 1.5, kSmartCut);
    drawSegment(f.canvas, s.x - 4, s.y + 4, s.x + 4, s.y - 4, 1.5, kSmartCut);
  }
}

void drawFilletFeedback(Frame& f) {
  if (f.app.edit.toolMode != ToolMode::fillet) return;
  // The hover is reset when the pointer leaves or a drag begins, so no later reader finds a corner
  // the pointer is no longer on.
  if (!f.over || drag2D(f.app.edit.dragMode) != Drag2D::none) {
    f.v.filletHover = FilletHover{};
    return;
  }
  cornerPreview(f.app, f.v.mouseWorld.x, f.v.mouseWorld.y, mm(f, 10));
  drawCornerPreview(f.app, f.canvas, projectorOf(f, f.view.xform, 1), f.app.ui->pointerX, f.app.ui->pointerY);
}

void drawSnapMarker(Frame& f, bool overText) {
  const ToolMode t = f.app.edit.toolMode;
  if (t == ToolMode::select || t == ToolMode::smartCut || t == ToolMode::fillet || overText || !f.over) return;
  if (!f.app.settings.snapObjects && !f.app.settings.snapGrid) return;
  const Vec2 m = f.v.mouseWorld;
  // Uses the same 8 px reach as snappedPointer, so the ring marks the point that function snaps to
  // before any constraint is applied.
  const SnapResult s = snapPoint(f.app, m.x, m.y, mm(f, 8), t != ToolMode::measure);
  if (s.snapped) strokeCircle(f.canvas, toScreen(f, s.point), 5, 1.5, kPreview);
}

// The pointer is on the Text tool's rotate grip, or turning the text by it.
bool onTextRotateGrip(Frame& f) {
  // During the turn the answer stays true although the pointer may leave the knob or the view,
  // which keeps the cursor steady.
  if (f.app.edit.dragMode == kDragTextRotate) return true;
  if (f.app.edit.toolMode != ToolMode::text || !f.over) return false;
  const TextRotateGrip g = formOverlaySources(f.app).textRotateGrip(f.app, projectorOf(f, f.view.xform, f.view.xform.zoom));
  const Vec2 p{f.app.ui->pointerX, f.app.ui->pointerY};
  // The reach matches the one that makes the drawn grip hot, so the cursor and the ring change
  // together.
  return g.ok && dist(p, g.grip) <= touchSize(*f.app.ui, 12, 22);
}

bool drawToolFeedback(Frame& f) {
  if (isDrawingTool(f.app.edit.toolMode)) drawAngleGuides(f.app, f.canvas);
  drawBezierFeedback(f);
  drawFreehandFeedback(f);
  drawPointsFeedback(f);
  drawTextFeedback(f);
  // Worked out before the snap marker, which is left out over editable text, and handed back for
  // the choice of cursor.
  const bool overText = overEditableText(f);
  drawSmartCutFeedback(f);
  drawFilletFeedback(f);
  drawSnapMarker(f, overText);
  return overText;
}

// ---- the pointer's shape, and the frame's drawing time ----

void pointerShape(Frame& f, bool overText, bool onGrip) {
  const ToolMode t = f.app.edit.toolMode;
  // Asks again whether the pointer is over the view because the input step has run since the frame
  // began. Tools ordered before the rectangle tool, and the pan tool, keep the cursor already set.
  if (!pointerOverView2D(f.app) || t < ToolMode::rectangle || t == ToolMode::pan) return;
  // The grip wins over the text, since it can lie on top of it.
  f.app.ui->cursor = onGrip ? CursorKind::sizeAll : overText ? CursorKind::iBeam : CursorKind::crosshair;
}

// Notes the frame's drawing time when the frame ends, also when a pass raised.
class DrawTimer {
 public:
  explicit DrawTimer(ViewsState& v) : v_(v), start_(std::chrono::steady_clock::now()) {}
  // Not copyable: a copy would enter the same frame's time a second time when it is destroyed.
  DrawTimer(const DrawTimer&) = delete;
  DrawTimer& operator=(const DrawTimer&) = delete;
  ~DrawTimer() {
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
    const double s = double(us) / 1e6;
    // A running average that takes the first frame as it is and then gives each new one a tenth of
    // the weight. An average of 10 ms followed by a 20 ms frame becomes 11 ms, so one slow frame
    // hardly moves it.
    v_.view2DDrawSeconds = v_.view2DDrawSeconds <= 0 ? s : 0.9 * v_.view2DDrawSeconds + 0.1 * s;
  }

 private:
  ViewsState& v_;
  std::chrono::steady_clock::time_point start_;
};

// The view's clip, popped when the frame leaves its drawing, whichever way it leaves.
class ClipScope {
 public:
  ClipScope(Canvas& canvas, const Rect& r) : canvas_(canvas) { pushClip(canvas, r); }
  // A copy would pop the same clip twice and remove one that belongs to someone else.
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;
  ~ClipScope() { pop(); }
  void pop() {
    // The flag makes a second call harmless, so the destructor does nothing after an explicit pop.
    if (pushed_) popClip(canvas_);
    pushed_ = false;
  }

 private:
  Canvas& canvas_;
  bool pushed_ = true;
};

// Everything drawn inside the view's clip, from the background up to the tool's feedback. True when
// the pointer is over editable text.
bool drawLayers(Frame& f) {
  // The order of the calls is the stacking order: the machining and pictures lie beneath the
  // vectors, handles and form overlays above them, and guide lines and rulers above the tool
  // feedback. Moving a call changes what hides what.
  drawBackground(f);
  if (f.app.settings.showToolpaths2D) drawToolpathsGpu2D(f.app);
  if (f.app.settings.showComponents2D) drawComponents2D(f.app, f.canvas);
  drawOtherSideComponents(f.app, f.canvas);
  pruneBitmapTextures(f.app);
  drawBitmaps(f);
  drawTracePreview(f);
  drawOtherSide(f);
  drawDesignObjects(f);
  drawSmoothPreview(f);
  drawNodeOverlay(f);
  drawSelectionFrame(f);
  drawReferenceBox(f);
  // The form overlays use a transform read again at this point, not the one taken when the frame
  // began.
  f.view.cbXform = viewXformOf(f.app);
  ViewProjector forms = projectorOf(f, f.view.cbXform, f.view.cbXform.zoom);
  // The text grip tests the pointer only when this is set. It is set whether or not the pointer is
  // over the view, since the grip then measures the distance itself.
  forms.pointerIn = true;
  drawFormOverlays(f.app, f.canvas, forms);
  drawTiltFadeOverlay(f.app, f.canvas, projectorOf(f, f.view.cbXform, f.view.cbXform.zoom), f.over);
  drawDragFeedback(f);
  const bool overText = drawToolFeedback(f);
  drawGuideLines(f.app);
  if (f.app.settings.showRulers) drawRulers(f.app);
  drawGuideDragReadout(f.app);
  if (f.app.edit.toolMode == ToolMode::nodeEdit) drawNodeEditHints(f.app, f.canvas, f.view.xform.rect);
  return overText;
}

}  // namespace

void drawView2D(AppContext& app) {
  // The Frame holds references to the document and canvas and the passes use the UI freely, so all
  // three must exist before it is built.
  if (!app.ui || !app.canvas || !app.document) return;
  ViewsState& v = viewsOf(app);
  // Made before the drawing and destroyed at the return, so the recorded time also covers the
  // input step.
  DrawTimer timer(v);
  const ViewXform x = viewXformOf(app);
  // The values follow the order of Frame's members. The dark flag starts false and is set on the
  // next line, from the frame's own copy of the theme.
  Frame f{app, *app.document, *app.canvas, {x, x, app.canvas, app.ui->theme.accent}, app.ui->theme,
          pointerOverView2D(app), false, v};
  f.dark = f.theme.name == "Dark";
  bool overText = false, onGrip = false;
  {
    // The inner block ends the clip before the calls below, so drawRulersAndGuides and the input
    // step do not run under it.
    ClipScope clip(f.canvas, x.rect);
    overText = drawLayers(f);
    onGrip = onTextRotateGrip(f);
  }
  drawRulersAndGuides(app);
  // Comes after the drawing, so the hover answers kept above describe what is on the screen. The
  // cursor is chosen after it, and for the tools pointerShape covers, that choice replaces one the
  // input step made.
  handleView2DInput(app);
  pointerShape(f, overText, onGrip);
}

}  // namespace mirsel
