/*
 * Draws the wire box and handles of the selected components and of the selected model tab onto the
 * app's canvas, and finds the model tab under a pointer. Both drawing paths take a box, project
 * its corners through the 3D view's camera and then paint the handles over the lines. The handle's
 * kind picks its look: below 8 a square, 8 the height stem, 9 the base stem, above that a rotate
 * handle. Nothing is kept between calls; box, handles and camera are fetched afresh each time.
 */
#include "views/boxes3d.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>

#include "document/document.h"
#include "document/objects.h"
#include "geometry/polyline.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/theme.h"
#include "views/camera.h"
#include "views/formoverlaysources.h"
#include "views/handles2d.h"
#include "views/picking3d.h"
#include "views/scene3dsources.h"
#include "views/terrain.h"
#include "views/view2d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

const Color kBoxHandleLine{0x20 / 255.0f, 0x20 / 255.0f, 0x20 / 255.0f, 1};
const Color kBaseHandleColor{0.878f, 0.541f, 0.118f, 1.0f};

Theme boxes3DTheme(const AppContext& app) { return app.ui ? app.ui->theme : lightTheme(); }

// The bottom and top loops and the four upright edges of a box given by its corners.
void drawWireBox(Canvas& canvas, const OrbitCamera& camera, Vec2 origin, const std::vector<Vec2>& corners,
                 double zBottom, double zTop, const Color& color) {
  // The corners must run around the outline in order, since both loops are closed from last to
  // first and upright i joins the two points made from corner i.
  std::vector<Vec3> bottom, top;
  for (Vec2 q : corners) bottom.push_back({q.x, q.y, zBottom}), top.push_back({q.x, q.y, zTop});
  drawWorldPolyline2D(canvas, camera, origin, bottom.data(), int32_t(bottom.size()), 1, color, true);
  drawWorldPolyline2D(canvas, camera, origin, top.data(), int32_t(top.size()), 1, color, true);
  for (size_t i = 0; i < corners.size(); ++i) drawWorldLine2D(canvas, camera, origin, bottom[i], top[i], 1, color);
}

// A height or base handle: the stem from the anchor's projection, a disc and a dark ring.
void drawStemHandle(Canvas& canvas, const OrbitCamera& camera, Vec2 origin, const ScreenHandle& h, const Color& color) {
  // Handle positions are view pixels, so the origin is added here once. The stem is left out when
  // its anchor is not in front of the camera, because the projection of such a point is no usable
  // line end; the disc is still drawn.
  const Vec2 at{origin.x + h.x, origin.y + h.y};
  if (inFrontOfCamera(camera, h.anchor)) drawLine(canvas, worldToViewPixel(camera, h.anchor, origin), at, 1, color);
  fillCircle(canvas, at, 5, color);
  strokeCircle(canvas, at, 5, 1, kBoxHandleLine);
}

void drawBoxHandle(Canvas& canvas, Vec2 at) {
  const Rect r{at.x - 4, at.y - 4, 8, 8};
  fillRect(canvas, r, {1, 1, 1, 1});
  strokeRect(canvas, r, 1, kBoxHandleLine);
}

// The average of the corners, which for a rectangle is its centre. The divisor is at least 1, so
// an empty list gives (0, 0) rather than a division by zero.
Vec2 meanOf(const std::vector<Vec2>& pts) {
  Vec2 c{0, 0};
  for (Vec2 p : pts) c = {c.x + p.x, c.y + p.y};
  const double n = std::max<double>(1, double(pts.size()));
  return {c.x / n, c.y / n};
}

}  // namespace

// Needs a canvas, a camera and a found component box, otherwise it draws nothing. The handles come
// from componentHandles3D and are painted after the box, so they cover its lines.
void reliefHandles(AppContext& app, const Rect& viewRect) {
  const OrbitCamera* camera = view3DCamera(app);
  if (!app.canvas || !camera) return;
  Canvas& canvas = *app.canvas;
  const ComponentBox3D cb = componentBox3D(app);
  if (!cb.found) return;
  const Scene3DSources& src = scene3DSources(app);
  const uint8_t drag = app.edit.dragMode;
  const Bounds& b = cb.box;
  const Theme theme = boxes3DTheme(app);
  const Vec2 origin{viewRect.x, viewRect.y};
  drawWireBox(canvas, *camera, origin, {{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}},
              cb.zBottom, cb.zTop, theme.accent);
  const bool twins = src.selectedHaveTwins(app);
  for (const ScreenHandle& h : componentHandles3D(app)) {
    const Vec2 at{origin.x + h.x, origin.y + h.y};
    if (h.kind < 8) {
      drawBoxHandle(canvas, at);
    } else if (h.kind == 8 || h.kind == 9) {
      drawStemHandle(canvas, *camera, origin, h, h.kind == 8 ? theme.accent : kBaseHandleColor);
      // A tip would only hide what a drag in progress shows.
      if (drag == 0 && app.ui) {
        std::string text = h.kind == 8 ? "Height: drag to resize" : "Base: drag to add or remove a base";
        if (twins) text = h.kind == 8 ? "Height: drag for both sides; Shift-drag for this side only"
                                      : "Base: drag for both sides; Shift-drag for this side only";
        // The tip's hot area is 16 pixels square around the handle, wider than the disc of radius
        // 5, so the pointer need not be exactly on it.
        hoverTip(*app.ui, text, {at.x - 8, at.y - 8, 16, 16});
      }
    } else {
      drawRotateHandle(canvas, at.x, at.y);
    }
  }
}

// The tab is matched by its index field, not by its place in the list. Without a selection, or
// when no outline carries the chosen index, found stays false and the other fields keep their
// defaults, so callers must test found first.
ModelTabBox selectedModelTabBox(AppContext& app) {
  ModelTabBox box;
  const int32_t chosen = formOverlaySources(app).selectedModelTab(app);
  if (chosen < 0) return box;
  for (const ModelTabOutline& t : formOverlaySources(app).modelTabOutlines(app)) {
    if (t.index != chosen) continue;
    box.found = true;
    box.index = t.index;
    box.outline.assign(t.outline.begin(), t.outline.end());
    std::tie(box.zBottom, box.zTop) = scene3DSources(app).modelTabZSpan(app, t.index);
    break;
  }
  return box;
}

std::vector<ScreenHandle> modelTabHandles3D(AppContext& app, const Rect&) {
  std::vector<ScreenHandle> out;
  const OrbitCamera* camera = view3DCamera(app);
  const ModelTabBox box = selectedModelTabBox(app);
  if (!box.found || !camera) return out;
  const Vec2 c = meanOf(box.outline);
  // The scale is taken at the centre of the top face, where the handles sit, to turn the rotate
  // handle's distance into one suited to the current zoom.
  const double d = rotateHandleDistance(pixelsPerMm(*camera, c.x, c.y, box.zTop));
  // The shift dy moves only the screen position. The anchor keeps the unshifted world point, which
  // is what gives drawStemHandle a stem to draw.
  auto add = [&](Vec3 anchor, int32_t kind, double dy) {
    if (!inFrontOfCamera(*camera, anchor)) return;
    const Vec2 s = projectToScreen(*camera, anchor);
    out.push_back({s.x, s.y + dy, kind, anchor});
  };
  for (const ModelTabHandle& h : formOverlaySources(app).modelTabHandles(app, box.index, d))
    add({h.point.x, h.point.y, box.zTop}, h.kind, 0);
  // Screen y runs downwards, so the height handle floats 24 pixels above the top centre and the
  // base handle hangs 24 pixels below the bottom centre.
  add({c.x, c.y, box.zTop}, 8, -24);
  add({c.x, c.y, box.zBottom}, 9, 24);
  return out;
}

void drawModelTabBox3D(AppContext& app, const Rect& viewRect) {
  const OrbitCamera* camera = view3DCamera(app);
  const ModelTabBox box = selectedModelTabBox(app);
  // Tabs whose outline is not four corners are not drawn, the same condition pickModelTab3D sets
  // for picking.
  if (!app.canvas || !camera || !box.found || box.outline.size() != 4) return;
  Canvas& canvas = *app.canvas;
  const Theme theme = boxes3DTheme(app);
  const Vec2 origin{viewRect.x, viewRect.y};
  drawWireBox(canvas, *camera, origin, box.outline, box.zBottom, box.zTop, theme.accent);
  for (const ScreenHandle& h : modelTabHandles3D(app, viewRect)) {
    const Vec2 at{origin.x + h.x, origin.y + h.y};
    if (h.kind < 8)
      drawSquareHandle(canvas, at);
    else if (h.kind == 8 || h.kind == 9)
      drawStemHandle(canvas, *camera, origin, h, h.kind == 8 ? theme.accent : kBaseHandleColor);
    else
      drawRoundHandle(canvas, at);
  }
}

// A tab whose projected box contains the point is a hit; one that is merely close is remembered
// separately as a fallback. A radius of 0 or less turns the fallback off.
int32_t pickModelTab3D(AppContext& app, double x, double y, double radius) {
  const OrbitCamera* camera = view3DCamera(app);
  if (!camera) return -1;
  const Vec3 eye = cameraEye(*camera);
  int32_t hit = -1, near = -1;
  double hitDistance = std::numeric_limits<double>::infinity();
  double nearDistance = std::numeric_limits<double>::infinity();
  for (const ModelTabOutline& t : formOverlaySources(app).modelTabOutlines(app)) {
    if (t.outline.size() != 4) continue;
    const auto [zBottom, zTop] = scene3DSources(app).modelTabZSpan(app, t.index);
    Polyline top, bottom;
    bool behind = false;
    for (Vec2 q : t.outline) {
      const Vec3 a{q.x, q.y, zTop}, b{q.x, q.y, zBottom};
      // One corner behind the near plane rules out the whole tab, as its projected polygons would
      // be distorted.
      if (!inFrontOfCamera(*camera, a) || !inFrontOfCamera(*camera, b)) behind = true;
      top.push_back(projectToScreen(*camera, a));
      bottom.push_back(projectToScreen(*camera, b));
    }
    if (behind) continue;
    // The projected box covers exactly the union of its faces: the two loops are tried first, then
    // the four sides. Side 3 wraps round to corner 0 through the modulo.
    bool inside = insidePolygon(top, x, y) || insidePolygon(bottom, x, y);
    for (size_t i = 0; i < 4 && !inside; ++i) {
      const size_t j = (i + 1) % 4;
      inside = insidePolygon(Polyline{top[i], top[j], bottom[j], bottom[i]}, x, y);
    }
    const Vec2 c = meanOf(t.outline);
    const Vec3 centre{c.x, c.y, zTop};
    if (inside) {
      const Vec3 d{centre.x - eye.x, centre.y - eye.y, centre.z - eye.z};
      const double dist = std::sqrt(dot(d, d));
      // Among overlapping hits the one whose top centre is closest to the eye wins; on a tie the
      // earlier tab stays.
      if (dist < hitDistance) hitDistance = dist, hit = t.index;
    } else if (radius > 0) {
      const Vec2 s = projectToScreen(*camera, centre);
      const double dist = std::hypot(s.x - x, s.y - y);
      // Here the distance is in pixels from the projected centre, and on a tie the later tab wins.
      if (dist <= radius && dist <= nearDistance) nearDistance = dist, near = t.index;
    }
  }
  return hit >= 0 ? hit : near;
}

}  // namespace mirsel
