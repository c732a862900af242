/*
 * Draws the marks shown over the view for the moulding, chamfer and rope forms. Each draw call
 * works everything out afresh from the document and the form's state, so no marks are kept between
 * frames that could go stale. Offsets such as the profile or chamfer width are world lengths,
 * while spacings, arrowheads and pointer reaches are meant in pixels and are converted through
 * perPixel where a world length is needed. Hovering goes through the same nearest-mark functions
 * that are offered to callers for picking.
 */
#include "views/operationoverlays.h"

#include <algorithm>
#include <cmath>

#include "actions/sourceids.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/polyline.h"
#include "operations/moulding.h"
#include "relief/rope.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "views/featurepickers.h"
#include "views/formoverlays.h"
#include "views/formoverlaysources.h"
#include "views/projection.h"

namespace mirsel {
namespace {

const Color kOverlayOrange = hexColor(0xFF8A00, 1);
const Color kOverlayGreen = hexColor(0x2FA84B, 1);
const Color kOverlayRed = hexColor(0xE03030, 1);
const Color kOverlayBlue = hexColor(0x2D7FF9, 1);
const Color kOverlayPurple = hexColor(0x9B4DE0, 1);
const Color kOverlayChamfer = hexColor(0xE8590C, 1);
const Color kOverlayOutline = hexColor(0x202020, 1);
const Color kOverlayWhite{1, 1, 1, 1};

// Marks along a length: the first at half the spacing, then every spacing while below the length.
template <typename F>
void alongLength(double total, double spacing, F&& at) {
  // The negated test also stops a NaN spacing, and an infinite total would never end the loop. A
  // total of 100 with spacing 40 gives marks at 20 and 60; a length of at most half the spacing
  // gets none.
  if (!(spacing > 0) || !std::isfinite(total)) return;
  for (double d = spacing / 2; d < total; d += spacing) at(d);
}

// World length covered by one pixel. The lower bound keeps the result finite when the scale is 0.
double perPixel(const ViewProjector& proj) { return 1 / std::max(proj.scale, 1e-9); }

// The side is in pixels, so the square keeps its size at any zoom.
void fillCentredSquare(Canvas& canvas, const ViewProjector& proj, Vec2 at, double side, const Color& colour) {
  if (!pointVisible(proj, at.x, at.y)) return;
  const Vec2 s = proj.project(at.x, at.y);
  fillRect(canvas, {s.x - side / 2, s.y - side / 2, side, side}, colour);
}

// ---- Moulding ----

// An open rail, or one of two points, carries the profile on its right; a closed ring outside it.
bool hangsRight(const Polyline& rail, bool closed) {
  if (!closed || rail.size() <= 2) return true;
  // The inside of a counter-clockwise ring lies to the left of its direction, so its right is the
  // outside; a clockwise ring is the other way round.
  return isCcw(rail);
}

void drawRail(Canvas& canvas, const ViewProjector& proj, const Path& path, double profileWidth) {
  const Polyline rail = flattenPath(path, projectorTolerance(proj));
  if (rail.size() < 2) return;
  drawWorldPath(canvas, proj, path, 2.5, kOverlayOrange);
  const bool closed = path.closed;
  const bool right = hangsRight(rail, closed);
  const double total = polylineLength(rail, closed);
  // Marks stand 80 pixels apart, but a rail gets no more than about 200 of them. For 1000 mm at
  // 100 pixels per mm the pixel rule asks for 0.8 mm, and 5 mm is used.
  alongLength(total, std::max(total / 200, 80 * perPixel(proj)), [&](double d) {
    const PointOnPolyline at = pointAtLength(rail, d, closed);
    const Vec2 p = at.point, t = at.dir;
    if (profileWidth > 0) {
      // A quarter turn of the direction: for (1, 0) the right is (0, -1) and the left is (0, 1).
      const Vec2 n = right ? Vec2{t.y, -t.x} : Vec2{-t.y, t.x};
      const Vec2 e = p + profileWidth * n;
      drawProjectedLine(canvas, proj, p.x, p.y, e.x, e.y, 1.5, kOverlayRed);
    }
    // Tested only after the red line, whose far end can be in view when the rail point is not.
    if (!pointVisible(proj, p.x, p.y)) return;
    const Vec2 dir = projectedDirection(proj, p.x, p.y, t.x, t.y);
    // A direction that vanishes in the projection has no arrowhead to draw.
    if (dir.x == 0 && dir.y == 0) return;
    const Vec2 s = proj.project(p.x, p.y), side = perp(dir);
    drawLine(canvas, s, s - 9 * dir + 5 * side, 2, kOverlayOrange);
    drawLine(canvas, s, s - 9 * dir - 5 * side, 2, kOverlayOrange);
  });
  fillCentredSquare(canvas, proj, rail.front(), 10, kOverlayGreen);
}

void drawMouldingCorners(AppContext& app, Canvas& canvas, const ViewProjector& proj) {
  const std::vector<MouldingCornerMark> corners = mouldingCorners(app);
  if (corners.empty()) return;
  const MouldingParams params = formOverlaySources(app).mouldingForm(app);
  // Stays -1, which matches no mark, unless corner editing is on and the pointer is in the view.
  int32_t hovered = -1;
  if (formEditModes(app).corners && proj.pointerIn)
    hovered = mouldingCornerAt(corners, proj.pointerX, proj.pointerY, 8 * perPixel(proj));
  for (size_t i = 0; i < corners.size(); ++i) {
    const MouldingCornerMark& c = corners[i];
    if (!pointVisible(proj, c.point.x, c.point.y)) continue;
    const Vec2 s = proj.project(c.point.x, c.point.y);
    // The colour tells the corner's side and the shape its state: a filled square is sharp, a
    // white disc with a coloured rim is not.
    const Color colour = c.side ? kOverlayBlue : kOverlayPurple;
    if (cornerIsSharp(params, c.point.x, c.point.y)) {
      const Rect square{s.x - 5, s.y - 5, 10, 10};
      fillRect(canvas, square, colour);
      strokeRect(canvas, square, 1, kOverlayOutline);
    } else {
      fillCircle(canvas, s, 5.5, kOverlayWhite);
      strokeCircle(canvas, s, 5.5, 2, colour);
    }
    if (int32_t(i) == hovered) strokeCircle(canvas, s, 10, 1.5, colour);
  }
}

// ---- Chamfer ----

struct Flattened {
  Polyline points;
  bool closed = false;
};

// How many of the other rings hold the ring's first point: an odd count makes it a hole.
int32_t nestingDepth(const std::vector<Flattened>& rings, size_t self) {
  // Testing a single point is enough as long as rings do not cross. Of three rings inside each
  // other the outermost has depth 0, the middle one 1 and is a hole, and the innermost 2 and is
  // solid again. The ring must not be empty.
  int32_t depth = 0;
  const Vec2 p = rings[self].points.front();
  for (size_t j = 0; j < rings.size(); ++j)
    if (j != self && insidePolygon(rings[j].points, p.x, p.y)) ++depth;
  return depth;
}

void drawTickArrowhead(Canvas& canvas, Vec2 tip, Vec2 tail) {
  // Tip and tail must differ, since their distance is the divisor; drawChamferTicks calls this
  // only for ticks longer than 3 pixels.
  const Vec2 d = tip - tail;
  const double len = length(d);
  const Vec2 u = d / len, side = perp(u);
  drawLine(canvas, tip, tip - 7 * u + 4 * side, 1.5, kOverlayChamfer);
  drawLine(canvas, tip, tip - 7 * u - 4 * side, 1.5, kOverlayChamfer);
}

// ---- Rope ----

std::vector<Path> ropeCurvePaths(AppContext& app, const RopeFormState& form) {
  std::vector<Path> paths;
  if (!app.document) return paths;
  for (int32_t id : form.curveIds) {
    const DocObject obj = findObject(*app.document, id);
    // The form may still list an object that the document no longer has.
    if (!obj) continue;
    for (Path& p : objectPaths(*obj)) paths.push_back(std::move(p));
  }
  return paths;
}

template <typename T>
int32_t nearestWithin(const std::vector<T>& items, double x, double y, double distance) {
  int32_t best = -1;
  double bestDist = distance;
  for (size_t i = 0; i < items.size(); ++i) {
    const double d = std::hypot(items[i].point.x - x, items[i].point.y - y);
    // A mark exactly at the distance still counts, and of two equally near the later one wins,
    // which is also the one drawn on top.
    if (d <= bestDist) best = int32_t(i), bestDist = d;
  }
  return best;
}

}  // namespace

std::vector<MouldingCornerMark> mouldingCorners(AppContext& app) {
  std::vector<MouldingCornerMark> out;
  if (!app.document) return out;
  for (const DocObject& obj : selectedObjects(*app.document)) {
    if (!obj) continue;
    for (const Path& p : objectPaths(*obj))
      for (const CornerHandle& h : cornerHandles(p)) out.push_back({h.pos, h.inside});
  }
  return out;
}

int32_t mouldingCornerAt(const std::vector<MouldingCornerMark>& corners, double x, double y, double distance) {
  return nearestWithin(corners, x, y, distance);
}

std::vector<RopeCrossingMark> ropeCrossings(AppContext& app) {
  std::vector<RopeCrossingMark> out;
  // The values are matched by position, so their order must follow the mark's fields; the
  // crossing's picked flag ends up as overridden.
  for (const RopeCrossing& c : ropeCrossingList(app))
    out.push_back({c.point, c.dirA, c.dirB, c.laterOver, c.picked});
  return out;
}

int32_t ropeCrossingAt(const std::vector<RopeCrossingMark>& crossings, double x, double y, double distance) {
  return nearestWithin(crossings, x, y, distance);
}

void drawMouldingOverlay(AppContext& app, Canvas& canvas, const ViewProjector& proj) {
  const RailsAndProfile sel = selectedPaths(app);
  if (!sel.profile) return;
  const std::vector<Path> profilePaths = objectPaths(*sel.profile);
  if (profilePaths.empty()) return;
  // Only the first path of the profile object sets the width and the start mark.
  const Path& profilePath = profilePaths.front();
  const double width = profileWidth(mouldingProfile(profilePath, 0.01));
  if (!profilePath.verts.empty()) fillCentredSquare(canvas, proj, profilePath.verts.front().p, 8, kOverlayGreen);
  for (const DocObject& rail : sel.rails)
    if (rail)
      for (const Path& path : objectPaths(*rail)) drawRail(canvas, proj, path, width);
  // Drawn last so that the corner marks lie over the rails.
  drawMouldingCorners(app, canvas, proj);
}

void drawChamferOverlay(AppContext& app, Canvas& canvas, const ViewProjector& proj) {
  const ChamferFormState form = formOverlaySources(app).chamferForm(app);
  // An index outside the tool list, such as -1, falls back to a default tool instead of reading
  // past the list.
  const Tool tool = form.toolIndex >= 0 && size_t(form.toolIndex) < app.tools.size() ? app.tools[size_t(form.toolIndex)]
                                                                                      : Tool{};
  const double width = chamferSize(form.params, chamferHalfAngle(tool, form.params)).first;
  // Written so that a NaN width is refused as well as zero or less.
  if (!(width > 0) || !app.document) return;
  const double tol = projectorTolerance(proj);
  std::vector<Flattened> rings, open;
  for (const DocObject& obj : selectedObjects(*app.document)) {
    if (!obj) continue;
    for (const Path& p : objectPaths(*obj)) {
      Polyline points = flattenPath(p, tol);
      // Only a closed path with at least three points encloses an area. One that flattens to two
      // points is handled as open, and a single point is dropped.
      if (p.closed && points.size() > 2)
        rings.push_back({std::move(points), true});
      else if (points.size() > 1)
        open.push_back({std::move(points), false});
    }
  }
  // Holds pointers to the canvas and projector, so it must not outlive this call.
  const ChamferTickEnv env{&canvas, &proj, width, kOverlayChamfer, form.params};
  const bool sideSet = form.params.side != CutSide::outside;
  for (size_t i = 0; i < rings.size(); ++i) {
    // Each inequality flips the side once. For the outside of a counter-clockwise ring at depth 0,
    // (false != true) != false gives the right, away from the ring. The same ring as a hole at
    // depth 1 gives the left, into the opening, which is the outside of the material around it.
    const bool right = (sideSet != isCcw(rings[i].points)) != (nestingDepth(rings, i) % 2 == 1);
    drawChamferTicks(rings[i].points, true, right, env);
  }
  // Without an inside, the direction of drawing decides: right for outside, left for any other
  // side.
  for (const Flattened& f : open) drawChamferTicks(f.points, false, !sideSet, env);
}

void drawChamferTicks(const Polyline& poly, bool closed, bool rightSide, const ChamferTickEnv& env) {
  if (poly.size() < 2 || !env.canvas || !env.proj) return;
  Canvas& canvas = *env.canvas;
  const ViewProjector& proj = *env.proj;
  const double total = polylineLength(poly, closed);
  const bool awayFromVector = env.params.slope != 0;
  // Ticks stand 60 pixels apart, with about 300 at most on one vector when zoomed far in.
  alongLength(total, std::max(total / 300, 60 * perPixel(proj)), [&](double d) {
    const PointOnPolyline at = pointAtLength(poly, d, closed);
    const Vec2 p = at.point, t = at.dir;
    const Vec2 n = rightSide ? Vec2{t.y, -t.x} : Vec2{-t.y, t.x};
    const Vec2 e = p + env.width * n;
    const ScreenSegment s = projectSegment(proj, p.x, p.y, e.x, e.y);
    if (!s.ok) return;
    drawLine(canvas, s.a, s.b, 1.5, env.colour);
    // Short ticks stay bare lines; this also keeps a zero length away from the division in
    // drawTickArrowhead.
    if (!(length(s.b - s.a) > 3)) return;
    // The arrowhead shows which way the face falls: out at the far end, or in at the vector.
    const Vec2 tipDesign = awayFromVector ? e : p;
    if (!pointVisible(proj, tipDesign.x, tipDesign.y)) return;
    if (awayFromVector)
      drawTickArrowhead(canvas, s.b, s.a);
    else
      drawTickArrowhead(canvas, s.a, s.b);
  });
}

void drawRopeOverlay(AppContext& app, Canvas& canvas, const ViewProjector& proj) {
  const RopeFormState form = formOverlaySources(app).ropeForm(app);
  // The curves come first so that the crossing discs cover them.
  for (const Path& p : ropeCurvePaths(app, form)) drawWorldPath(canvas, proj, p, 2, kOverlayOrange);
  const std::vector<RopeCrossingMark> crossings = ropeCrossings(app);
  int32_t hovered = -1;
  // The reach of 10 pixels goes just beyond the disc's radius of 9, so the whole disc responds.
  if (formEditModes(app).crossings && proj.pointerIn)
    hovered = ropeCrossingAt(crossings, proj.pointerX, proj.pointerY, 10 * perPixel(proj));
  for (size_t i = 0; i < crossings.size(); ++i) {
    const RopeCrossingMark& c = crossings[i];
    if (!pointVisible(proj, c.point.x, c.point.y)) continue;
    const Vec2 s = proj.project(c.point.x, c.point.y);
    const Color colour = c.overridden ? kOverlayPurple : kOverlayBlue;
    // The stroke marks the pass that lies on top.
    const Vec2 over = c.laterOver ? c.dirB : c.dirA;
    const Vec2 d = projectedDirection(proj, c.point.x, c.point.y, over.x, over.y);
    fillCircle(canvas, s, 9, withAlpha(kOverlayWhite, 0.85));
    strokeCircle(canvas, s, 9, 1.5, colour);
    drawLine(canvas, s - 8 * d, s + 8 * d, 4, colour);
    if (int32_t(i) == hovered) strokeCircle(canvas, s, 13, 1.5, colour);
  }
}

}  // namespace mirsel
