// The wire boxes of the selected 3D components and of the selected model tab in the 3D view, with
// their handles and the height and base handles' tooltips, and the pick of a model tab under the
// pointer. Screen positions are view pixels; drawing adds the view's origin.
#pragma once
#include <cstdint>
#include <vector>

#include "geometry/types.h"
#include "views/handles3d.h"

namespace mirsel {

struct AppContext;

// The selected components' box and its handles on the app's canvas.
void reliefHandles(AppContext& app, const Rect& viewRect);

struct ModelTabBox {
  bool found = false;
  int32_t index = -1;
  std::vector<Vec2> outline;  // the tab's corners, mirrored for the bottom side
  double zBottom = 0, zTop = 0;
};
ModelTabBox selectedModelTabBox(AppContext& app);
std::vector<ScreenHandle> modelTabHandles3D(AppContext& app, const Rect& viewRect);
void drawModelTabBox3D(AppContext& app, const Rect& viewRect);
// The model tab under view point (x, y): the nearest of those hit, else the one whose centre lies
// within radius pixels; -1 none.
int32_t pickModelTab3D(AppContext& app, double x, double y, double radius);

}  // namespace mirsel
