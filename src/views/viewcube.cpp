/*
 * Draws a bevelled cube with a compass ring in the view's top right corner, finds the part of it
 * under the pointer, and turns the camera to look from a clicked part. Drawing and picking share
 * one table of regions and one projection taken from the camera, so the part drawn at a point is
 * the part hit there. A click turns the region's direction into yaw and pitch and fills a
 * process-wide animation record. animateView must then be called frame by frame to move the
 * camera, until the time is up or stopViewAnimation ends it.
 */
#include "views/viewcube.h"

#include <algorithm>
#include <cmath>

#include "document/document.h"
#include "platform/input.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "views/renderer3d.h"
#include "views/viewclock.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// A quarter turn less 0.001: the camera's pitch limit, for straight up and straight down.
constexpr double kPoleLimit = 1.5697963267948966;
constexpr double kAnimationSeconds = 0.35;
// Half a turn in radians, so the ring's full circle is 2 * kCubeTurn.
constexpr double kCubeTurn = 3.14159265358979323846;
// The same red and green as the origin axes on the stock, so that the ring's X and Y markers match
// them.
constexpr Color kAxisX{220.0f / 255, 40.0f / 255, 40.0f / 255, 1};
constexpr Color kAxisY{40.0f / 255, 170.0f / 255, 60.0f / 255, 1};

// Filled once and then left unchanged. A region's index in it is what pickViewCube returns, so the
// order must stay fixed.
std::vector<ViewCubeRegion>& regionTable() {
  static std::vector<ViewCubeRegion> table;
  return table;
}

// One animation for the whole process: starting another replaces the one that is running.
ViewAnimation& animationRecord() {
  static ViewAnimation animation;
  return animation;
}

Vec3 dirVec(const std::array<double, 3>& d) { return {d[0], d[1], d[2]}; }

// A vector too short to have a direction gives zero instead of a division by almost nothing.
Vec3 normalisedOrZero(Vec3 v) {
  const double len = length(v);
  return len > 1e-9 ? v / len : Vec3{0, 0, 0};
}

// The 24 corners of the bevelled cube: on each face plane, the four points at +-0.72.
std::vector<Vec3> cubeVertices() {
  std::vector<Vec3> out;
  for (int axis = 0; axis < 3; ++axis) {
    for (const double s : {-1.0, 1.0}) {
      for (const double a : {-0.72, 0.72}) {
        for (const double b : {-0.72, 0.72}) {
          double c[3];
          // One coordinate lies on the face plane and the other two follow in cyclic order, such
          // as (1, 0.72, -0.72) for the +x face.
          c[axis] = s;
          c[(axis + 1) % 3] = a;
          c[(axis + 2) % 3] = b;
          out.push_back({c[0], c[1], c[2]});
        }
      }
    }
  }
  return out;
}

// Collects the corners lying furthest along d, which are the flat facet looking that way: four for
// a face or a bevelled edge, three for a cut corner. For (1, 1, 0) these are (1, 0.72, +-0.72) and
// (0.72, 1, +-0.72).
ViewCubeRegion buildRegion(const std::array<double, 3>& d, const std::vector<Vec3>& vertices) {
  const Vec3 n = normalisedOrZero(dirVec(d));
  double m = -1e9;
  for (const Vec3& v : vertices) m = std::max(m, dot(n, v));
  ViewCubeRegion region;
  region.dir = d;
  Vec3 centre{0, 0, 0};
  for (const Vec3& v : vertices) {
    // The tolerance absorbs rounding, since corners of one facet can differ in the last digits of
    // their dot product.
    if (dot(n, v) > m - 1e-6) {
      region.polygon.push_back(v);
      centre = centre + v;
    }
  }
  centre = centre / static_cast<double>(region.polygon.size());
  // Two axes in the facet's plane for measuring angles. The helper axis changes near the vertical,
  // where a cross product with z would vanish.
  const Vec3 a = normalisedOrZero(std::fabs(n.z) < 0.9 ? cross(n, {0, 0, 1}) : cross(n, {1, 0, 0}));
  const Vec3 b = cross(n, a);
  auto angleOf = [&](const Vec3& v) { return std::atan2(dot(v - centre, b), dot(v - centre, a)); };
  // Puts the corners in order round the centre, counter-clockwise seen from outside. Unsorted, the
  // outline could cross itself, and both the convex fill and the inside test need a proper convex
  // outline.
  std::stable_sort(region.polygon.begin(), region.polygon.end(),
                   [&](const Vec3& p, const Vec3& q) { return angleOf(p) < angleOf(q); });
  return region;
}

void buildViewCubeRegions() {
  std::vector<ViewCubeRegion>& table = regionTable();
  if (!table.empty()) return;
  const std::vector<Vec3> vertices = cubeVertices();
  for (int x = -1; x <= 1; ++x) {
    for (int y = -1; y <= 1; ++y) {
      for (int z = -1; z <= 1; ++z) {
        // The middle of the 3 x 3 x 3 grid has no direction, which leaves 26 regions: 6 faces, 12
        // edges and 8 corners.
        if (x == 0 && y == 0 && z == 0) continue;
        table.push_back(buildRegion({double(x), double(y), double(z)}, vertices));
      }
    }
  }
}

// Sets up the projection alone, which is enough for picking; drawViewCube adds the canvas, the UI
// context and the ring colour before it draws.
ViewCubeDraw drawContext(const AppContext& app, const Rect& viewRect) {
  ViewCubeDraw draw;
  const Rect sq = viewCubeRect(app, viewRect);
  draw.centre = {sq.x + sq.w / 2, sq.y + sq.h / 2};
  draw.scale = sq.w / 4;
  if (app.renderer3d) draw.camera = app.renderer3d->camera;
  const CameraBasis basis = cameraBasis(draw.camera);
  draw.right = basis.right;
  draw.up = basis.up;
  draw.forward = basis.forward;
  return draw;
}

std::vector<Vec2> projectPolygon(const ViewCubeDraw& draw, const std::vector<Vec3>& polygon) {
  std::vector<Vec2> out;
  out.reserve(polygon.size());
  for (const Vec3& p : polygon) out.push_back(projectCubePoint(draw, p));
  return out;
}

// The margin keeps edge-on regions, whose outline collapses to a line, out of picking.
// drawViewCube skips regions by the same limit, and the two must agree or an undrawn region could
// be hit.
bool regionFaces(const ViewCubeRegion& region, Vec3 forward) {
  return dot(normalisedOrZero(dirVec(region.dir)), forward) < -0.001;
}

// Counts the non-zero components: 1 for a face, 2 for an edge, 3 for a corner. The 0.5 makes the
// cast round.
int regionKind(const std::array<double, 3>& d) {
  return int(std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]) + 0.5);
}

// The ring's elements beyond the cube's centre (back) or before it (front), so that the cube covers
// the far half and the near half covers the cube.
void drawViewCubeRing(ViewCubeDraw& draw, bool back) {
  Canvas& canvas = *draw.canvas;
  UiContext& ui = *draw.ui;
  const double s = ui.scale;
  // Depth is measured from the cube's centre along the view direction. The two tests are exact
  // opposites, so each ring element is drawn in one of the two passes and in no other.
  auto inPass = [&](Vec3 p) { return back ? dot(p, draw.forward) > 0 : dot(p, draw.forward) <= 0; };
  auto ringPoint = [&](double angle, double radius) {
    return Vec3{radius * std::cos(angle), radius * std::sin(angle), draw.ringZ};
  };
  // Steps of 5 degrees, each assigned to a pass by its midpoint, so that a step straddling the
  // boundary is not drawn twice.
  for (int i = 1; i <= 72; ++i) {
    const double a0 = 2 * kCubeTurn * (i - 1) / 72, a1 = 2 * kCubeTurn * i / 72;
    if (!inPass(ringPoint((a0 + a1) / 2, draw.ringRadius))) continue;
    drawLine(canvas, projectCubePoint(draw, ringPoint(a0, draw.ringRadius)),
             projectCubePoint(draw, ringPoint(a1, draw.ringRadius)), 2 * s, draw.ringColour);
  }
  for (int j = 0; j < 12; ++j) {
    const double a = 2 * kCubeTurn * j / 12;
    if (!inPass(ringPoint(a, draw.ringRadius))) continue;
    drawLine(canvas, projectCubePoint(draw, ringPoint(a, draw.ringRadius)),
             projectCubePoint(draw, ringPoint(a, draw.ringRadius + 0.16)), 1.5 * s, draw.ringColour);
  }
  const double size = 0.9 * smallFontSize(ui);
  const struct {
    double angle;
    Color colour;
    const char* letter;
  } markers[] = {{0.0, kAxisX, "X"}, {kCubeTurn / 2, kAxisY, "Y"}};
  for (const auto& marker : markers) {
    const Vec3 p = ringPoint(marker.angle, draw.ringRadius);
    if (!inPass(p)) continue;
    fillCircle(canvas, projectCubePoint(draw, p), 3.5 * s, marker.colour);
    // The letter stands off by 0.36 cube units, or by three quarters of its own size when that is
    // more, so that on a small cube it does not run into its dot.
    const double out = draw.ringRadius + std::max(0.75 * size / std::max(draw.scale, 0.01), 0.36);
    const Vec2 at = projectCubePoint(draw, ringPoint(marker.angle, out));
    const double w = textWidth(ui, marker.letter, size, 0);
    drawTextAt(ui, marker.letter, at.x - w / 2, at.y + 0.35 * size, marker.colour, size, 0);
  }
}

struct CubePalette {
  Color face, bevel, outline, label;
  bool dark = false;
};

// The view's background decides, not the panels: a channel sum below 1.2, an average of 0.4,
// counts as dark and mixes the accent into the panel colour instead of into white.
CubePalette cubePalette(const Theme& theme) {
  CubePalette p;
  const Color& bg = theme.view3dBottom;
  p.dark = bg.r + bg.g + bg.b < 1.2f;
  if (p.dark) {
    p.face = mixColor(theme.panelBg, theme.accent, 0.22);
    p.bevel = mixColor(theme.panelBg, theme.accent, 0.55);
    p.outline = lighten(theme.accent, 0.25);
    p.label = theme.text;
  } else {
    p.face = mixColor(white, theme.accent, 0.10);
    p.bevel = mixColor(white, theme.accent, 0.42);
    p.outline = darken(theme.accent, 0.15);
    p.label = darken(theme.accent, 0.35);
  }
  return p;
}

// For faces only: the label's anchor is the mean of exactly four corners.
void drawFaceLabel(AppContext& app, const ViewCubeDraw& draw, const ViewCubeRegion& region, double facing,
                   bool hovered, const CubePalette& palette, int side) {
  UiContext& ui = *app.ui;
  const std::string label = faceLabel(flipForSide(app, region.dir, side));
  Vec3 sum{0, 0, 0};
  for (const Vec3& v : region.polygon) sum = sum + v;
  const Vec2 anchor = projectCubePoint(draw, sum * 0.25);
  const double f = smallFontSize(ui);
  // The widest label, "BOTTOM", fits in 82 % of a face's width.
  double size = std::min(f, f * (1.44 * 0.82 * draw.scale) / std::max(textWidth(ui, "BOTTOM", f, 0), 1.0));
  if (std::isnan(size)) size = f;
  // Fades the label in as the face turns towards the viewer: invisible at a facing of -0.3, half
  // at -0.475, full from -0.65 on.
  const double alpha = std::clamp((-0.3 - facing) / 0.35, 0.0, 1.0);
  const Color colour = withAlpha(hovered ? ui.theme.accentText : palette.label, alpha);
  drawTextAt(ui, label, anchor.x - textWidth(ui, label, size, 0) / 2, anchor.y + 0.35 * size, colour, size, 0);
}

std::string lowerAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

const std::vector<ViewCubeRegion>& viewCubeRegions() {
  buildViewCubeRegions();
  return regionTable();
}

const ViewAnimation& viewAnimation() { return animationRecord(); }

// Sized from the view's shorter side in unscaled units: 420 gives 112.5, 560 or more gives the
// full 150, and a small view stops at 48. The UI scale is applied after the limits.
Rect viewCubeRect(const AppContext& app, const Rect& viewRect) {
  const double s = uiScaleOf(app);
  const double side = std::clamp(std::min(viewRect.w, viewRect.h) / std::max(s, 0.01) * 150.0 / 560.0, 48.0, 150.0) * s;
  return {viewRect.x + viewRect.w - side - 8 * s, viewRect.y + 8 * s, side, side};
}

// Pixels per cube unit. The square spans four units, from -2 to 2, which leaves room round a cube
// whose corners reach about 1.43 from its centre.
double viewCubeScale(const AppContext& app, const Rect& viewRect) { return viewCubeRect(app, viewRect).w / 4; }

// Parallel projection without perspective; the up component is subtracted because window y grows
// downwards.
Vec2 projectCubePoint(const ViewCubeDraw& draw, Vec3 p) {
  return {draw.centre.x + dot(p, draw.right) * draw.scale, draw.centre.y - dot(p, draw.up) * draw.scale};
}

// The point is inside when it lies on the same side of each edge. Either winding works, which
// matters because the downward y axis reverses the order buildRegion made.
bool insideConvexPolygon(const std::vector<Vec2>& points, double x, double y) {
  const size_t n = points.size();
  int sign = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = points[i], b = points[(i + 1) % n];
    const double c = (y - a.y) * (b.x - a.x) - (x - a.x) * (b.y - a.y);
    if (std::fabs(c) < 1e-9) continue;  // on this edge's line: counts as inside
    const int s = c > 0 ? 1 : -1;
    if (sign == 0) sign = s;
    else if (s != sign) return false;
  }
  return true;
}

int pickViewCube(const AppContext& app, const Rect& viewRect, double x, double y) {
  const std::vector<ViewCubeRegion>& table = viewCubeRegions();
  const Rect sq = viewCubeRect(app, viewRect);
  // Written as a negated test so that a coordinate that is not a number also misses.
  if (!(x >= sq.x && y >= sq.y && x < sq.x + sq.w && y < sq.y + sq.h)) return -1;
  const ViewCubeDraw draw = drawContext(app, viewRect);
  // Only regions facing the camera take part; of two sharing an edge the earlier one wins.
  for (size_t i = 0; i < table.size(); ++i) {
    if (!regionFaces(table[i], draw.forward)) continue;
    if (insideConvexPolygon(projectPolygon(draw, table[i].polygon), x, y)) return static_cast<int>(i);
  }
  return -1;
}

bool viewCubeHovered(const AppContext& app, const Rect& viewRect, double x, double y) {
  return app.settings.viewCube && pickViewCube(app, viewRect, x, y) >= 0;
}

bool viewCubeClick(AppContext& app, const Rect& viewRect, double x, double y, const CameraFit& fit) {
  const int index = pickViewCube(app, viewRect, x, y);
  if (index < 0) return false;
  // The direction is used unflipped even on the second side, where only the words shown to the
  // user change.
  const auto [yaw, pitch] = directionToYawPitch(dirVec(viewCubeRegions()[size_t(index)].dir));
  startViewAnimation(app, yaw, pitch, fit);
  return true;
}

// The yaw and pitch for looking from d: front (0, -1, 0) gives 0 and 0, right gives a yaw of 90
// degrees, and (1, -1, 1) gives 45 and about 35.3 degrees. Straight up or down has no heading, so
// yaw becomes 0 and pitch stops at the pole limit.
std::pair<double, double> directionToYawPitch(Vec3 d) {
  const double len = length(d);
  const Vec3 u = len > 0 ? d / len : Vec3{0, 0, 0};
  if (len > 1e-9 && !(std::fabs(u.x) < 1e-9 && std::fabs(u.y) < 1e-9)) {
    return {std::atan2(u.x, -u.y), std::asin(std::clamp(u.z, -1.0, 1.0))};
  }
  return {0.0, u.z > 0 ? kPoleLimit : -kPoleLimit};
}

Vec3 stockCentre(const AppContext& app) {
  if (!app.document) return {0, 0, 0};
  const Job& job = app.document->job;
  const Bounds r = stockRect(job);
  return {(r.minX + r.maxX) / 2, (r.minY + r.maxY) / 2, (jobStockTopZ(job) + jobStockBottomZ(job)) / 2};
}

// Starts from wherever the camera is now, so a click during a running animation carries on from
// there.
void startViewAnimation(AppContext& app, double yaw, double pitch, const CameraFit& fit) {
  if (!app.renderer3d) return;
  const OrbitCamera& camera = app.renderer3d->camera;
  const CameraBasis basis = cameraBasis(camera);
  ViewAnimation& a = animationRecord();
  a = ViewAnimation{};
  a.active = true;
  a.start = viewClockNs();
  a.startYaw = camera.yaw;
  a.startPitch = camera.pitch;
  // The shorter way round, at most half a turn.
  a.targetYaw = a.startYaw + wrapAngle(yaw - a.startYaw);
  a.targetPitch = a.startPitch + wrapAngle(pitch - a.startPitch);
  a.pivot = stockCentre(app);
  const Vec3 t = camera.target - a.pivot;
  // The camera target as seen from the stock's centre in camera axes. Holding these three numbers
  // while the axes turn keeps the stock at its place on the screen.
  a.offset = {dot(t, basis.right), dot(t, basis.up), dot(t, basis.forward)};
  if (fit) {
    // The fit works on a copy already turned to the final angles, because the framing it finds
    // depends on them; the live camera stays untouched.
    OrbitCamera copy = camera;
    copy.yaw = wrapAngle(a.targetYaw);
    copy.pitch = wrapAngle(a.targetPitch);
    fit(copy);
    a.fitting = true;
    a.fitTarget = copy.target;
    a.startDistance = camera.distance;
    a.fitDistance = copy.distance;
  }
  app.redrawRequested = true;
}

void animateView(AppContext& app) {
  ViewAnimation& a = animationRecord();
  if (!a.active || !app.renderer3d) return;
  OrbitCamera& camera = app.renderer3d->camera;
  const double t = std::clamp(double(viewClockNs() - a.start) / 1e9 / kAnimationSeconds, 0.0, 1.0);
  // Eases in and out: a quarter of the time covers about 0.16 of the way, half the time covers
  // half.
  const double e = (3 - 2 * t) * t * t;
  camera.yaw = a.startYaw + (a.targetYaw - a.startYaw) * e;
  camera.pitch = a.startPitch + (a.targetPitch - a.startPitch) * e;
  // The last step sets the exact end angles in their normal range and ends the animation.
  if (t >= 1) {
    camera.yaw = wrapAngle(a.targetYaw);
    camera.pitch = wrapAngle(a.targetPitch);
    a.active = false;
  }
  // The whole view turns about the stock's centre.
  const CameraBasis basis = cameraBasis(camera);
  const Vec3 turned = a.pivot + a.offset[0] * basis.right + a.offset[1] * basis.up + a.offset[2] * basis.forward;
  camera.target = turned;
  if (a.fitting) {
    if (t >= 1) {
      camera.target = a.fitTarget;
      camera.distance = a.fitDistance;
    } else {
      camera.target = (1 - e) * turned + e * a.fitTarget;
      // Distance blends by ratio, so the zoom looks even: from 100 to 400 the halfway value is
      // 200, not 250.
      camera.distance = a.startDistance * std::pow(a.fitDistance / std::max(a.startDistance, 1e-9), e);
    }
  }
  app.redrawRequested = true;
}

// Leaves the camera where the animation had brought it, without jumping to the end.
void stopViewAnimation() { animationRecord().active = false; }

// Meant for faces, which have one non-zero component; with more, the vertical one would win.
std::string faceLabel(const std::array<double, 3>& d) {
  if (d[2] > 0) return "TOP";
  if (d[2] < 0) return "BOTTOM";
  if (d[1] < 0) return "FRONT";
  if (d[1] > 0) return "BACK";
  if (d[0] < 0) return "LEFT";
  return "RIGHT";
}

// Words come in the order vertical, front or back, left or right, so (1, -1, 1) gives "Top front
// right".
std::string regionName(const std::array<double, 3>& d) {
  std::string out;
  auto add = [&out](const char* word) {
    if (!out.empty()) out += ' ';
    out += word;
  };
  if (d[2] > 0) add("top");
  else if (d[2] < 0) add("bottom");
  if (d[1] < 0) add("front");
  else if (d[1] > 0) add("back");
  if (d[0] < 0) add("left");
  else if (d[0] > 0) add("right");
  if (!out.empty()) out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

// Renames a direction for the second side of a double-sided job. Two signs change together, which
// is a half turn: about y with flipHorizontal, so right reads as left and front stays front,
// otherwise about x.
std::array<double, 3> flipForSide(const AppContext& app, const std::array<double, 3>& d, int side) {
  if (!app.document || !app.document->job.doubleSided || side != 1) return d;
  std::array<double, 3> out = d;
  out[2] = -out[2];
  if (app.document->job.flipHorizontal) out[0] = -out[0];
  else out[1] = -out[1];
  return out;
}

void drawViewCube(AppContext& app, const Rect& viewRect, bool hoverAllowed, int side) {
  if (!app.settings.viewCube || !app.ui || !app.renderer3d) return;
  UiContext& ui = *app.ui;
  Canvas* canvas = app.canvas ? app.canvas.get() : ui.canvas.get();
  if (canvas == nullptr) return;
  const std::vector<ViewCubeRegion>& table = viewCubeRegions();
  const Rect sq = viewCubeRect(app, viewRect);
  if (sq.x < viewRect.x || sq.y + sq.h > viewRect.y + viewRect.h) return;  // no room for the square
  ViewCubeDraw draw = drawContext(app, viewRect);
  draw.canvas = canvas;
  draw.ui = &ui;
  draw.ringColour = withAlpha(ui.theme.accent, 0.6);
  int hovered = -1;
  // No region lights up during a drag, when the pointer may cross the cube by chance.
  if (hoverAllowed && app.edit.dragMode == 0) hovered = pickViewCube(app, viewRect, ui.pointerX, ui.pointerY);
  drawViewCubeRing(draw, true);
  // Light from above, slightly left, on the viewer's side.
  const Vec3 light = normalisedOrZero(0.55 * draw.up - 0.35 * draw.right - draw.forward);
  const CubePalette palette = cubePalette(ui.theme);
  // No depth sorting is needed, because the visible facets of a convex solid do not overlap on
  // screen.
  for (size_t i = 0; i < table.size(); ++i) {
    const ViewCubeRegion& region = table[i];
    const Vec3 n = normalisedOrZero(dirVec(region.dir));
    const double facing = dot(n, draw.forward);
    if (facing >= -0.001) continue;  // facing away or seen edge-on
    const std::vector<Vec2> points = projectPolygon(draw, region.polygon);
    const bool isHovered = int(i) == hovered;
    const bool isFace = regionKind(region.dir) == 1;
    Color fill;
    if (isHovered) {
      fill = ui.theme.accentHover;
    } else {
      const Color base = isFace ? palette.face : palette.bevel;
      const double shade = 0.78 + 0.22 * std::max(dot(n, light), 0.0);
      fill = rgba(base.r * shade, base.g * shade, base.b * shade, 0.96);
    }
    fillConvexPolygon(*canvas, points, fill);
    drawPolyline(*canvas, points, 1 * ui.scale, withAlpha(palette.outline, 0.9), true);
    if (isFace && facing < -0.3) drawFaceLabel(app, draw, region, facing, isHovered, palette, side);
  }
  drawViewCubeRing(draw, false);
  if (hovered >= 0) {
    ui.cursor = CursorKind::hand;
    hoverTip(ui, "Look from the " + lowerAscii(regionName(flipForSide(app, table[size_t(hovered)].dir, side))) +
                    " (drag to orbit)", sq);
  }
}

}  // namespace mirsel
