// The 2D view's position and its two coordinate transforms: design millimetres (y up) to window
// pixels (y down) and back, the fit commands, wheel zoom and pan, and the adaptive grid. The state
// itself lives in the views' record (centre, zoom, rectangle) so every procedure holding the
// context can convert.
#pragma once
#include <cstdint>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;
struct Canvas;
struct Job;

// A copy of the view state, taken once per frame so a drawing pass sees one consistent transform.
struct ViewXform {
  Vec2 center;
  double zoom = 2.0;  // pixels per millimetre
  Rect rect;          // window pixels
};

// The view state as it stands in the context.
ViewXform viewXformOf(AppContext& app);

Vec2 worldToScreen2D(const ViewXform& x, Vec2 p);
Vec2 screenToWorld2D(const ViewXform& x, Vec2 s);
// The width of the rulers' band in pixels.
double rulerBand2D(const AppContext& app);

// Grows acc by b; an empty b changes nothing, a NaN in b never replaces a value of acc, and a NaN in
// acc is replaced by b's value.
void includeBounds(Bounds& acc, const Bounds& b);

// Centres and zooms the view so b fits inside the margins and right of and below the rulers; an
// empty b leaves the view as it is.
void fitViewToBounds(AppContext& app, const Bounds& b);
// "Zoom Extents": the stock and everything drawn on the visible layers of the active sheet.
void zoomToFit2D(AppContext& app);
// "Zoom to Material".
void zoomToStock2D(AppContext& app);
// "Zoom to Selection", with a margin; nothing when nothing is selected.
void zoomToSelection2D(AppContext& app);
// The view host fits the view once, while the state still holds its initial values.
bool viewStateIsInitial(AppContext& app);

// Zooms by 1.15 per wheel step about the screen point (mx, my), which keeps showing the same design
// point; the zoom stays within 0.01 and 5000 pixels per millimetre.
void wheelZoom2D(AppContext& app, double wheelSteps, double mx, double my);
// Moves the view with a pointer drag of (dx, dy) pixels.
void panView2D(AppContext& app, double dx, double dy);

// A grid spacing on the 1-2-5 ladder of the job's units, at least minMm long.
struct GridStep {
  double stepMm = 0;
  double stepUnits = 0;
  int32_t mantissa = 1;
};
GridStep niceGridStep(const Job& job, double minMm);
// The multiples first .. first + count - 1 of step that cover lo .. hi, for a loop over grid lines
// or ruler ticks: none when the range or the step is not finite, and never more than maxCount, so
// that a view far out or a step of a fraction of a pixel cannot run away.
struct TickRange {
  int64_t first = 0;
  int64_t count = 0;
};
TickRange tickRange(double lo, double hi, double step, int64_t maxCount);
// The background grid over the whole view rectangle, when the grid is shown.
void drawGrid2D(AppContext& app, Canvas& canvas);

}  // namespace mirsel
