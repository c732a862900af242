/*
 * Paints what the open form or the Text tool adds on top of the design. drawFormOverlays runs its
 * passes in a fixed order, so a later pass covers an earlier one, and a pass returns without
 * drawing when the open form is not one it serves. Tabs, leads and the text grip are read through
 * formOverlaySources on every call, so nothing drawn here is kept between frames. Points are
 * tested for visibility before they are projected, and marker sizes are added after that, in
 * pixels, so they do not grow with the zoom.
 */
#include "views/formoverlays.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "document/document.h"
#include "document/objects.h"
#include "geometry/polyline.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "views/formoverlaysources.h"
#include "views/handles2d.h"
#include "views/operationoverlays.h"
#include "views/projection.h"
#include "views/viewlabel.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

const Color kModelTabOrange{1.0f, 0.54f, 0.0f, 1.0f};
const Color kTabOrange = hexColor(0xFF8A00, 1);
const Color kLeadInGreen = hexColor(0x2FA84B, 1);
const Color kLeadOutRed = hexColor(0xE5484D, 1);
const Color kTabOutline = hexColor(0x202020, 1);
const Color kGripWhite{1, 1, 1, 1};

// The drags of the text grip.
constexpr uint8_t kTextRotateDrag = 32, kTextRotateDragAlt = 33;

// An index into a list that changed under it names nothing.
int32_t modelTabOrNone(const AppContext& app, int32_t index) {
  // With three tabs, index 2 passes, while 3 and -1 both give -1, which the callers read as no
  // tab. The document is tested first because the list's size is read through it.
  if (!app.document || index < 0 || size_t(index) >= app.document->modelTabs.items.size()) return -1;
  return index;
}

// The Tabs form shows the model tabs unconditionally; Profile, Pocket and the two 3D forms show
// them when their own option says so. Any other form, Laser Cut included, falls to the default and
// shows none.
bool formKeepsModelTabs(const AppContext& app) {
  switch (app.formKind) {
    case FormKind::modelTabs:
      return true;
    case FormKind::profile:
    case FormKind::pocket:
    case FormKind::rough3D:
    case FormKind::finish3D:
      return formOverlaySources(app).keepModelTabs(app);
    default:
      return false;
  }
}

// Draws all outlines with their numbers first and the chosen tab's handles after the loop, so that
// no neighbouring tab's fill can cover a handle.
void drawModelTabs(AppContext& app, Canvas& canvas, const ViewProjector& proj) {
  if (proj.skipModelTabs || !app.document || !formKeepsModelTabs(app)) return;
  const FormOverlaySources& src = formOverlaySources(app);
  const DocumentData& doc = *app.document;
  const bool tabsForm = app.formKind == FormKind::modelTabs;
  const int32_t chosen = modelTabOrNone(app, src.selectedModelTab(app));
  const int32_t dragged = modelTabOrNone(app, src.modelTabDragged(app));
  // Tabs are kept in the top side's coordinates; the bottom side shows them mirrored.
  const bool mirrored = doc.job.doubleSided && doc.activeSide == 1;
  // The outlines arrive already mirrored, but a tab's stored x and y do not. Only the label's
  // position is therefore put through the flip; flipping the outline too would show it on the
  // wrong side.
  const Affine2 flip = flipTransform(doc);
  int32_t n = 0;
  for (const ModelTabOutline& tab : src.modelTabOutlines(app)) {
    // Counted before the loop can skip a label, so a tab off the screen still uses up its number
    // and the others keep theirs.
    ++n;
    const bool selected = tabsForm && tab.index >= 0 && tab.index == chosen;
    // A dragged tab gets the stronger fill even when it is not the chosen one; the thicker outline
    // is for the chosen tab alone.
    const bool hot = tabsForm && tab.index >= 0 && (tab.index == chosen || tab.index == dragged);
    fillProjectedPolygon(canvas, proj, tab.outline, withAlpha(kModelTabOrange, hot ? 0.75 : 0.45));
    drawProjectedPolyline(canvas, proj, tab.outline, selected ? 2.5 : 1.5, kModelTabOrange, true);
    if (!tabsForm || tab.index < 0 || size_t(tab.index) >= doc.modelTabs.items.size()) continue;
    const ModelTab& mt = doc.modelTabs.items[size_t(tab.index)];
    const Vec2 at = mirrored ? applyAffine(flip, Vec2{mt.x, mt.y}) : Vec2{mt.x, mt.y};
    if (!pointVisible(proj, at.x, at.y)) continue;
    const Vec2 s = proj.project(at.x, at.y);
    drawViewLabel(app, canvas, std::to_string(n), {s.x + 6, s.y - 4}, kModelTabOrange);
  }
  if (!tabsForm || chosen < 0) return;
  // The source wants the turn handles' distance in millimetres, so 16 px is divided by the scale:
  // at 4 px per mm that is 4 mm. The floor keeps a zero scale from dividing by zero.
  for (const ModelTabHandle& h : src.modelTabHandles(app, chosen, 16 / std::max(proj.scale, 1e-9))) {
    if (!pointVisible(proj, h.point.x, h.point.y)) continue;
    const Vec2 s = proj.project(h.point.x, h.point.y);
    if (h.kind >= 10)
      drawRoundHandle(canvas, s);
    else
      drawSquareHandle(canvas, s);
  }
}

void drawManualTabs(AppContext& app, Canvas& canvas, const ViewProjector& proj) {
  if (app.formKind != FormKind::profile && app.formKind != FormKind::laserCut) return;
  // The squares appear only while the form's tab editing is on, not merely because the form is
  // open.
  if (!formEditModes(app).tabs) return;
  int32_t n = 0;
  for (const TabPosition& tab : formOverlaySources(app).formTabs(app)) {
    ++n;  // numbered by list position, so a tab on a hidden vector leaves a gap
    // A tab is stored as a vector id and a fraction of its length, so its place is worked out
    // again here each time and follows the vector when that is edited.
    const TabPoint tp = tabPoint(app, tab.id, tab.t);
    if (!tp.found || !pointVisible(proj, tp.point.x, tp.point.y)) continue;
    const Vec2 p = proj.project(tp.point.x, tp.point.y);
    const Rect square{p.x - 4.5, p.y - 4.5, 9, 9};
    fillRect(canvas, square, kTabOrange);
    strokeRect(canvas, square, 1, kTabOutline);
    drawViewLabel(app, canvas, std::to_string(n), {p.x + 6.5, p.y - 2}, kTabOrange);
  }
}

void drawSegments(Canvas& canvas, const ViewProjector& proj, const Polyline& points, double width,
                  const Color& colour) {
  // Starting at the second point makes an empty or one-point line draw nothing, with no separate
  // test.
  for (size_t i = 1; i < points.size(); ++i)
    drawProjectedLine(canvas, proj, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, width, colour);
}

void drawLeadMarker(AppContext& app, Canvas& canvas, const ViewProjector& proj, Vec2 at, const Color& colour,
                    const std::string& label) {
  if (!pointVisible(proj, at.x, at.y)) return;
  const Vec2 p = proj.project(at.x, at.y);
  fillCircle(canvas, p, 5.5, colour);
  drawViewLabel(app, canvas, label, {p.x + 7.5, p.y - 2}, colour);
}

// Draws each lead that can be placed: its overlap, lead-in and lead-out lines, then its two
// markers. The form's lead option and its lead editing mode must both be on.
void drawLeads(AppContext& app, Canvas& canvas, const ViewProjector& proj) {
  if (app.formKind != FormKind::profile || !formEditModes(app).leads) return;
  const FormOverlaySources& src = formOverlaySources(app);
  if (!src.leadsEnabled(app)) return;
  const std::vector<LeadPosition> leads = src.leadPositions(app);
  for (size_t i = 0; i < leads.size(); ++i) {
    const LeadShape g = src.leadGeometry(app, leads[i]);
    // The label is made from the list index, so a lead that cannot be placed leaves a gap in the
    // numbers instead of renumbering those after it.
    if (!g.ok) continue;
    // The wide, translucent overlap goes down first so the thin lines stay readable over it. The
    // in marker is drawn after the out marker and lies on top where they meet.
    drawSegments(canvas, proj, g.overlap, 4, withAlpha(kTabOrange, 0.8));
    drawSegments(canvas, proj, g.leadIn, 2, kLeadInGreen);
    drawSegments(canvas, proj, g.leadOut, 2, kLeadOutRed);
    const std::string number = std::to_string(i + 1);
    drawLeadMarker(app, canvas, proj, g.outPoint, kLeadOutRed, "Out " + number);
    drawLeadMarker(app, canvas, proj, g.inPoint, kLeadInGreen, "In " + number);
  }
}

double gripRadius(const AppContext& app) { return app.ui ? touchSize(*app.ui, 12, 22) : 12; }

void drawTextGrip(AppContext& app, Canvas& canvas, const ViewProjector& proj) {
  if (app.formKind != FormKind::text || app.edit.toolMode != ToolMode::text) return;
  const TextRotateGrip g = formOverlaySources(app).textRotateGrip(app, proj);
  if (!g.ok) return;
  const uint8_t drag = app.edit.dragMode;
  // Stays hot for the whole turn, even when the pointer runs ahead of the knob.
  bool hot = drag == kTextRotateDrag || drag == kTextRotateDragAlt;
  // The pointer and the grip are both in screen pixels here, so no conversion is needed. With the
  // 12 px radius, a pointer 9 px across and 7 px down is about 11.4 px away and makes the grip
  // hot.
  if (!hot && proj.pointerIn && app.ui)
    hot = std::hypot(app.ui->pointerX - g.grip.x, app.ui->pointerY - g.grip.y) <= gripRadius(app);
  drawTextRotateGrip(canvas, g.grip, g.anchor, g.dir, viewAccent(app), hot);
}

void drawOperationOverlay(AppContext& app, Canvas& canvas, const ViewProjector& proj) {
  switch (app.formKind) {
    case FormKind::moulding:
      drawMouldingOverlay(app, canvas, proj);
      break;
    case FormKind::chamfer:
      drawChamferOverlay(app, canvas, proj);
      break;
    case FormKind::rope:
      drawRopeOverlay(app, canvas, proj);
      break;
    default:
      break;
  }
}

// The vector's own path: a path object's path, else its first outline.
bool vectorPath(const DocObjectData& obj, Path& out) {
  if (obj.kind == ObjKind::path) {
    out = obj.path;
    return true;
  }
  // An object made of several outlines is represented by its first, so a tab fraction on it is
  // measured along that outline alone.
  std::vector<Path> paths = objectPaths(obj);
  if (paths.empty()) return false;
  out = std::move(paths.front());
  return true;
}

}  // namespace

void drawFormOverlays(AppContext& app, Canvas& canvas, const ViewProjector& proj) {
  drawModelTabs(app, canvas, proj);
  drawManualTabs(app, canvas, proj);
  drawLeads(app, canvas, proj);
  drawTextGrip(app, canvas, proj);
  drawOperationOverlay(app, canvas, proj);
}

void drawTextRotateGrip(Canvas& canvas, Vec2 grip, Vec2 anchor, Vec2 dir, const Color& colour, bool hot) {
  drawLine(canvas, anchor, grip, 1.5, colour);
  fillCircle(canvas, anchor, 2, colour);
  // A unit direction passes easily; a collapsed one would give no usable side vector and the
  // arrowheads would shrink onto the knob.
  if (length(dir) > 0.5) {
    const Vec2 side = perp(dir);
    // The two passes put one arrowhead on either side of the knob, pointing away from it. Each is
    // 6 px long, from 10.5 to 16.5 px, and 8 px wide, which leaves room for the hot ring at 8 px.
    for (double t : {-1.0, 1.0}) {
      const Vec2 tip = grip + 16.5 * t * dir, base = grip + 10.5 * t * dir;
      fillTriangle(canvas, tip, base + 4 * side, base - 4 * side, colour);
    }
  }
  fillCircle(canvas, grip, 5.5, colour);
  strokeCircle(canvas, grip, 5.5, 1.5, kGripWhite);
  if (hot) strokeCircle(canvas, grip, 8, 1.5, colour);
}

// At 10 px per mm this gives 0.03 mm; at 300 px per mm the 0.001 mm result is raised to 0.002,
// which bounds the number of points at high zoom.
double projectorTolerance(const ViewProjector& proj) { return std::max(0.3 / std::max(proj.scale, 1e-9), 0.002); }

void drawWorldPath(Canvas& canvas, const ViewProjector& proj, const Path& path, double width, const Color& colour) {
  Polyline points = flattenPath(path, projectorTolerance(proj));
  // Tested before the closing point is added, since a single point plus its own copy would
  // otherwise pass as a line.
  if (points.size() < 2) return;
  if (path.closed) points.push_back(points.front());
  drawWorldPolyline(canvas, proj, points, width, colour);
}

void drawWorldPolyline(Canvas& canvas, const ViewProjector& proj, const Polyline& points, double width,
                       const Color& colour) {
  drawSegments(canvas, proj, points, width, colour);
}

TabPoint tabPoint(AppContext& app, int32_t objectId, double t) {
  // A NaN or infinite fraction would survive the wrapping below as NaN, so it is turned away here.
  if (!app.document || !std::isfinite(t)) return {};
  const DocObject obj = findObject(*app.document, objectId);
  Path path;
  if (!obj || !vectorPath(*obj, path)) return {};
  // The tolerance is fixed and not taken from the view, so a tab does not creep along a curve as
  // the zoom changes.
  const Polyline points = flattenPath(path, 0.01);
  if (points.empty()) return {};
  const double length = polylineLength(points, path.closed);
  // Keeps the part above the whole number: 1.25 becomes 0.25, which is 50 mm along a 200 mm
  // vector, and -0.25 becomes 0.75.
  const double f = t - std::floor(t);
  return {true, pointAtLength(points, f * length, path.closed).point};
}

}  // namespace mirsel
