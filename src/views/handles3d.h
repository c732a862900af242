// Small scene pieces of the 3D view that the boxes, the overlays and the frame share: the laser
// head's marker, the screen handles of the selected components' box, and drawing world geometry and
// round rotate handles flat on the canvas over the 3D picture.
// Handle positions are view pixels as projectToScreen gives them; drawing adds the view's origin.
#pragma once
#include <cstdint>
#include <vector>

#include "geometry/types.h"
#include "gpu/color.h"
#include "tools/tool.h"

namespace mirsel {

struct AppContext;
struct Canvas;
struct OrbitCamera;

// A handle on the screen: kinds 0..7 the box handles in handlePoints' order, 8 the height handle,
// 9 the base handle, 10..13 the rotate handles. anchor is the model point it belongs to.
struct ScreenHandle {
  double x = 0, y = 0;
  int32_t kind = 0;
  Vec3 anchor;
};

// The laser head's cone and glow with the beam's tip at (x, y, z); the meshes are rebuilt only when
// the radius or the beam's ends change.
void drawLaserMarker(AppContext& app, const Tool& tool, double x, double y, double z);
// The selected components' box (or a component drag's live box) with the drag's lift applied, and
// widened by the design selection when the handles take it in; found is false when there is none.
struct ComponentBox3D {
  bool found = false;
  Bounds box;
  double zBottom = 0, zTop = 0;
  double dzLow = 0;  // how far the drag lifts the bottom
};
ComponentBox3D componentBox3D(AppContext& app);
// The handles of the selected components' box, each only when its point is in front of the camera.
std::vector<ScreenHandle> componentHandles3D(AppContext& app);

// The drag modes of the 3D view's component drags; base is the base drag.
constexpr uint8_t kDragComponentScale3D = 14, kDragComponentHeight3D = 15, kDragComponentBase3D = 16,
                  kDragComponentRotate3D = 29;
bool componentDragActive(uint8_t dragMode);

void drawWorldLine2D(Canvas& canvas, const OrbitCamera& camera, Vec2 origin, Vec3 p0, Vec3 p1, double width,
                     const Color& color);
// Segments i-1 to i, and the closing one when closed; parts cut away by the near plane are skipped.
void drawWorldPolyline2D(Canvas& canvas, const OrbitCamera& camera, Vec2 origin, const Vec3* points, int32_t count,
                         double width, const Color& color, bool closed);
// A round rotate handle centred on (x, y) in window pixels, not scaled by the UI scale.
void drawRotateHandle(Canvas& canvas, double x, double y);
Vec2 worldToViewPixel(const OrbitCamera& camera, Vec3 p, Vec2 origin);
// 16 px as millimetres at scale k for the rotate handles' distance; 16000000 mm when k cannot be had.
double rotateHandleDistance(double k);

}  // namespace mirsel
