/*
 * Draws the laser head's marker and works out where the grips of the selected components' box
 * stand in the 3D view. componentBox3D first settles the box and its heights, from the live drag
 * or from the selection, and componentHandles3D then projects its points through the orbit camera.
 * The canvas helpers project in the same way and add the view's origin. The laser meshes stay in
 * the shared 3D view resources beside the measurements they were built from, so a marker that only
 * moves needs just a new model matrix.
 */
#include "views/handles3d.h"

#include <algorithm>
#include <cmath>

#include "actions/actionsstate.h"
#include "actions/selectionmove.h"
#include "actions/sourceids.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/vec.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "tools/cutter.h"
#include "ui/canvas.h"
#include "ui/icons.h"
#include "views/batches.h"
#include "views/camera.h"
#include "views/handles.h"
#include "views/picking3d.h"
#include "views/renderer3d.h"
#include "views/scene3dsources.h"
#include "views/terrain.h"
#include "views/view2d.h"
#include "views/view3dresources.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

constexpr double kLaserTurn = 3.14159265358979323846;
const Color kRotateHandleLine{0x20 / 255.0f, 0x20 / 255.0f, 0x20 / 255.0f, 1};

Vec3 ringPoint(double rho, double a, double h) { return {rho * std::cos(a), rho * std::sin(a), h}; }

// Both meshes are built around x = y = 0 in twelve steps of 30 degrees, and drawLaserMarker moves
// them into place. The widths at the tip follow r: with r = 0.12 the cone starts at a radius of
// 0.084 mm, the glow at 0.3 mm and the halo at 0.72 mm.
void rebuildLaserMeshes(MeshBatch& cone, MeshBatch& glow, double r, double tipZ, double topZ) {
  clearMeshBatch(cone);
  clearMeshBatch(glow);
  const Rgba8 red{255, 40, 25, 255}, warm{255, 120, 70, 255};
  for (int k = 0; k < 12; ++k) {
    const double a0 = 2 * kLaserTurn * k / 12, a1 = 2 * kLaserTurn * (k + 1) / 12;
    // The top radii are millimetres: the head keeps its size whatever the spot.
    addQuad(cone, ringPoint(0.7 * r, a0, tipZ), ringPoint(0.7 * r, a1, tipZ), ringPoint(0.35, a1, topZ),
            ringPoint(0.35, a0, topZ), red);
    addQuad(glow, ringPoint(2.5 * r, a0, tipZ), ringPoint(2.5 * r, a1, tipZ), ringPoint(1.2, a1, topZ),
            ringPoint(1.2, a0, topZ), warm);
    const double hz = tipZ + 0.03;  // the halo floats just above the focus
    addTriangle(glow, ringPoint(6 * r, a1, hz), ringPoint(6 * r, a0, hz), {0, 0, hz}, warm);
  }
}

// The negated <= makes a NaN on either side count as a change.
bool differs(double a, double b) { return !(std::fabs(a - b) <= 1e-9); }

}  // namespace

bool componentDragActive(uint8_t dragMode) {
  return dragMode == kDragComponentScale3D || dragMode == kDragComponentHeight3D ||
         dragMode == kDragComponentBase3D || dragMode == kDragComponentRotate3D;
}

double rotateHandleDistance(double k) {
  // The cut-off meets the formula, since 16 / 1e-6 is 16000000. NaN needs its own test because it
  // fails the comparison.
  if (std::isnan(k) || k <= 1e-6) return 16000000.0;
  return 16 / k;
}

void drawLaserMarker(AppContext& app, const Tool& tool, double x, double y, double z) {
  View3DResources* res = view3DResources();
  if (!res || !tool) return;
  bool fresh = false;
  if (!res->laserConeMesh || !res->laserGlowMesh) {
    res->laserConeMesh = newMeshBatch();
    res->laserGlowMesh = newMeshBatch();
    fresh = true;
  }
  // A radius below 0.12 mm is drawn as 0.12, which keeps the marker from shrinking away.
  const double r = std::max(toolRadius(*tool), 0.12);
  const double f = tool->focalLength;
  const double tipZ = f > 0 ? -f : 0.0;
  const double topZ = viewHooks(app).laserBeamTop(tool);
  // New batches have not been filled yet, so fresh forces a build even if the stored measurements
  // happen to match.
  if (fresh || differs(r, res->laserRadius) || differs(tipZ, res->laserTipZ) || differs(topZ, res->laserTopZ)) {
    res->laserRadius = r, res->laserTipZ = tipZ, res->laserTopZ = topZ;
    rebuildLaserMeshes(*res->laserConeMesh, *res->laserGlowMesh, r, tipZ, topZ);
  }
  if (!app.renderer3d) return;
  const Mat4 model = translation3(x, y, z);
  drawMeshBatch(*app.renderer3d, *res->laserConeMesh, model, 1, false, true, false, false);
  drawMeshBatch(*app.renderer3d, *res->laserGlowMesh, model, 0.35, false, true, false, false);
}

ComponentBox3D componentBox3D(AppContext& app) {
  ComponentBox3D out;
  const Scene3DSources& src = scene3DSources(app);
  ComponentBox cb;
  // During a component drag the box comes from the drag and the selection is not consulted;
  // otherwise an empty selection leaves found false.
  if (componentDragActive(app.edit.dragMode)) {
    cb = src.componentDragBox(app);
  } else {
    if (selectedComponents(app).empty()) return out;
    cb = src.selectedComponentsBox(app);
  }
  out.box = cb.box;
  const auto [dzLow, dzHigh] = src.componentDragLift(app);
  // The design selection widens the box in x and y only; the heights stay those of the components.
  if (showComponentHandles(app, true) && app.document)
    includeBounds(out.box, selectionBounds(*app.document));
  out.found = !isEmpty(out.box);
  // Bottom and top have separate lifts, so the box can grow taller as well as rise.
  out.zBottom = cb.zLow + dzLow, out.zTop = cb.zHigh + dzHigh;
  out.dzLow = dzLow;
  return out;
}

std::vector<ScreenHandle> componentHandles3D(AppContext& app) {
  std::vector<ScreenHandle> out;
  Relief* relief = currentRelief(app);
  const OrbitCamera* camera = view3DCamera(app);
  if (!relief || reliefIsEmpty(*relief) || !camera) return out;
  const ComponentBox3D box = componentBox3D(app);
  if (!box.found) return out;
  const Scene3DSources& src = scene3DSources(app);
  const uint8_t drag = app.edit.dragMode;
  const Bounds& b = box.box;
  const double zTop = box.zTop, zBottom = box.zBottom, dzLow = box.dzLow;
  const Vec2 c{0.5 * (b.minX + b.maxX), 0.5 * (b.minY + b.maxY)};
  // dy is added in pixels after projecting, so a shifted handle keeps its distance on screen at
  // each zoom, while anchor holds the unshifted model point.
  auto add = [&](Vec3 anchor, int32_t kind, double dy) {
    if (!inFrontOfCamera(*camera, anchor)) return;
    const Vec2 s = projectToScreen(*camera, anchor);
    out.push_back({s.x, s.y + dy, kind, anchor});
  };
  int32_t j = 0;
  for (Vec2 q : handlePoints(b)) add({q.x, q.y, zTop}, j++, 0);
  // Screen y grows downwards: -24 puts the height handle above the centre of the top, and +24 puts
  // the base handle below its own point.
  add({c.x, c.y, zTop}, 8, -24);
  if (drag == kDragComponentBase3D) {
    const BaseDrag bd = src.baseDrag(app);
    const Vec2 c0{0.5 * (bd.box.minX + bd.box.maxX), 0.5 * (bd.box.minY + bd.box.maxY)};
    const Vec3 stemTop{c0.x, c0.y, bd.bottomZ + dzLow + bd.firstBase};
    if (inFrontOfCamera(*camera, stemTop)) {
      const Vec2 p = projectToScreen(*camera, stemTop);
      // k turns the drag's offset into pixels: with k = 3 and an offset of 2 mm the handle stands
      // 6 pixels above p.y + 24.
      const double k = pixelsPerMm(*camera, c0.x, c0.y, bd.bottomZ + dzLow);
      // The handle follows the pointer while its stem starts at the new base.
      out.push_back({p.x, p.y + 24 - bd.baseOffset * k, 9, {c.x, c.y, zBottom + bd.baseHeight}});
    }
  } else {
    add({c.x, c.y, zBottom + src.maxComponentBase(app)}, 9, 24);
  }
  // The scale is taken once, at the centre of the top, and the resulting distance serves all
  // rotate handles.
  const double d = rotateHandleDistance(pixelsPerMm(*camera, c.x, c.y, zTop));
  int32_t m = 0;
  for (Vec2 q : rotateHandlePoints(b, d)) add({q.x, q.y, zTop}, 10 + m++, 0);
  return out;
}

void drawWorldLine2D(Canvas& canvas, const OrbitCamera& camera, Vec2 origin, Vec3 p0, Vec3 p1, double width,
                     const Color& color) {
  const ScreenSegment s = projectSegment(camera, p0, p1);
  if (!s.ok) return;
  drawLine(canvas, {s.a.x + origin.x, s.a.y + origin.y}, {s.b.x + origin.x, s.b.y + origin.y}, width, color);
}

void drawWorldPolyline2D(Canvas& canvas, const OrbitCamera& camera, Vec2 origin, const Vec3* points, int32_t count,
                         double width, const Color& color, bool closed) {
  if (!points || count <= 0) return;
  for (int32_t i = 1; i < count; ++i) drawWorldLine2D(canvas, camera, origin, points[i - 1], points[i], width, color);
  // With a single point the loop draws nothing, and closed leaves just a line from that point to
  // itself.
  if (closed) drawWorldLine2D(canvas, camera, origin, points[count - 1], points[0], width, color);
}

void drawRotateHandle(Canvas& canvas, double x, double y) {
  fillCircle(canvas, {x, y}, 7, {1, 1, 1, 1});
  strokeCircle(canvas, {x, y}, 7, 1, kRotateHandleLine);
  drawIcon(canvas, Icon::rotate, {x - 5, y - 5, 10, 10}, kRotateHandleLine, 1);
}

Vec2 worldToViewPixel(const OrbitCamera& camera, Vec3 p, Vec2 origin) {
  const Vec2 s = projectToScreen(camera, p);
  return {s.x + origin.x, s.y + origin.y};
}

}  // namespace mirsel
