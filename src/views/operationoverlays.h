// The Moulding, Chamfer and Rope forms' overlays (the form overlays' last pass): how the operation
// or builder will read the selected vectors. The Moulding's rails with their direction, the side the
// profile hangs on and the corners; the Chamfer's side and width as ticks; the Rope's curves and its
// crossings with the pass on top. Drawn through the calling view's projector.
#pragma once
#include <cstdint>
#include <vector>

#include "geometry/types.h"
#include "gpu/color.h"
#include "operations/chamfer.h"

namespace mirsel {

struct AppContext;
struct Canvas;
struct ViewProjector;

void drawMouldingOverlay(AppContext& app, Canvas& canvas, const ViewProjector& proj);
void drawChamferOverlay(AppContext& app, Canvas& canvas, const ViewProjector& proj);
void drawRopeOverlay(AppContext& app, Canvas& canvas, const ViewProjector& proj);

// What every chamfer tick of one overlay shares.
struct ChamferTickEnv {
  Canvas* canvas = nullptr;
  const ViewProjector* proj = nullptr;
  double width = 0;  // mm
  Color colour;
  ChamferParams params;
};
// Ticks of the chamfer's width along one polyline on its right-hand side (or left), each with an
// arrowhead at the far end when the face falls away from the vector, else at the vector.
void drawChamferTicks(const Polyline& poly, bool closed, bool rightSide, const ChamferTickEnv& env);

// The corners of every path of the selected objects as the Moulding operation finds them; side is
// set at a corner that turns inwards.
struct MouldingCornerMark {
  Vec2 point;
  bool side = false;
};
std::vector<MouldingCornerMark> mouldingCorners(AppContext& app);
// The nearest corner within distance mm of (x, y); -1 none.
int32_t mouldingCornerAt(const std::vector<MouldingCornerMark>& corners, double x, double y, double distance);

// The crossings of the Rope form's curves; overridden where the user picked the pass on top.
struct RopeCrossingMark {
  Vec2 point;
  Vec2 dirA, dirB;
  bool laterOver = false;
  bool overridden = false;
};
std::vector<RopeCrossingMark> ropeCrossings(AppContext& app);
// The nearest crossing within distance mm of (x, y); -1 none.
int32_t ropeCrossingAt(const std::vector<RopeCrossingMark>& crossings, double x, double y, double distance);

}  // namespace mirsel
