// Pointing at the 3D model in the 3D view: the pointer's ray marched over the composite heights, the
// component and point under the pointer, moving components by whole cells during a move drag, the
// box shown around components during a handle drag, and the highest base among the selection.
// Main thread only.
#pragma once
#include <cstdint>
#include <memory>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;
struct Component;

struct ModelHit {
  bool hit = false;
  double x = 0, y = 0;
};
struct ModelPick {
  std::shared_ptr<Component> component;
  double x = 0, y = 0, z = 0;
};

// (px, py): the pointer in pixels from the 3D view's top-left corner.
ModelHit rayHitModel(AppContext& app, double px, double py);
// The same from a ray in world space (origin o, direction d).
ModelHit rayHitModelFrom(AppContext& app, Vec3 o, Vec3 d);
ModelPick pickOnModel(AppContext& app, double px, double py);
// Puts each component of the move drag at its start cell plus (dx, dy) and recomposes only the cells
// it left and took.
void dragComponentCells(AppContext& app, int32_t dx, int32_t dy);

struct HandleBox3D {
  double minX = 0, minY = 0, maxX = 0, maxY = 0, z0 = 0, z1 = 0;
};
HandleBox3D componentHandleBox(AppContext& app);
// The largest base height among the selected components; never below 0.
double maxSelectedBase(AppContext& app);

}  // namespace mirsel
