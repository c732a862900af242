/*
 * Keeps the 2D view's centre, zoom and rectangle in the views' record and derives both coordinate
 * transforms from a copy of them. The fit commands go through fitViewToBounds to change that
 * record, while wheel zoom and pan write to it directly. Grid drawing takes one copy, gets a
 * spacing from niceGridStep and line indices from tickRange, and places the lines with the same
 * mapping as worldToScreen2D. Design y runs up and window y runs down, so the sign of y has to
 * agree across the transforms, panning and the grid.
 */
#include "views/view2d.h"

#include <algorithm>
#include <cmath>

#include "document/document.h"
#include "document/objects.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "views/viewsstate.h"

namespace mirsel {

ViewXform viewXformOf(AppContext& app) {
  const ViewsState& v = viewsOf(app);
  return {{v.viewCentreX, v.viewCentreY}, v.viewZoom, v.viewRect};
}

Vec2 worldToScreen2D(const ViewXform& x, Vec2 p) {
  return {(p.x - x.center.x) * x.zoom + x.rect.x + x.rect.w / 2,
          x.rect.y + x.rect.h / 2 - (p.y - x.center.y) * x.zoom};
}

Vec2 screenToWorld2D(const ViewXform& x, Vec2 s) {
  const double dx = (s.x - x.rect.x - x.rect.w / 2) / x.zoom;
  const double dy = (s.y - x.rect.y - x.rect.h / 2) / x.zoom;
  return {x.center.x + dx, x.center.y - dy};
}

double rulerBand2D(const AppContext& app) { return 18 * uiScaleOf(app); }

void includeBounds(Bounds& acc, const Bounds& b) {
  if (isEmpty(b)) return;
  // Every comparison with NaN is false, so a NaN side of b keeps acc's value; a NaN side of acc
  // would otherwise stick for good, so b's value replaces it.
  acc.minX = b.minX < acc.minX || (std::isnan(acc.minX) && !std::isnan(b.minX)) ? b.minX : acc.minX;
  acc.minY = b.minY < acc.minY || (std::isnan(acc.minY) && !std::isnan(b.minY)) ? b.minY : acc.minY;
  acc.maxX = b.maxX > acc.maxX || (std::isnan(acc.maxX) && !std::isnan(b.maxX)) ? b.maxX : acc.maxX;
  acc.maxY = b.maxY > acc.maxY || (std::isnan(acc.maxY) && !std::isnan(b.maxY)) ? b.maxY : acc.maxY;
}

void fitViewToBounds(AppContext& app, const Bounds& b) {
  if (isEmpty(b)) return;
  const double s = uiScaleOf(app);
  // The rulers' band and 32 scaled pixels of margin come off both directions. A 1000 by 800 view
  // at scale 1 with rulers leaves 950 by 750, so a 100 by 50 box gets the zoom min(9.5, 15) = 9.5.
  const double band = app.settings.showRulers ? rulerBand2D(app) : 0;
  ViewsState& v = viewsOf(app);
  const double aw = v.viewRect.w - band - 32 * s;
  const double ah = v.viewRect.h - band - 32 * s;
  // A straight line or a single point has no extent in some direction; the floor keeps the
  // divisions finite.
  const double cw = std::max(b.maxX - b.minX, 0.001);
  const double ch = std::max(b.maxY - b.minY, 0.001);
  double zoom = std::min(aw / cw, ah / ch);
  // Written as a negation so that NaN is caught along with the negative zoom of a view smaller
  // than its margins.
  if (!(zoom > 1e-6)) zoom = 1e-6;
  v.viewZoom = zoom;
  // Half the band, turned into millimetres, shifts the box right and down into the area the rulers
  // leave free.
  v.viewCentreX = (b.minX + b.maxX) / 2 - band / 2 / zoom;
  v.viewCentreY = (b.minY + b.maxY) / 2 + band / 2 / zoom;
}

void zoomToFit2D(AppContext& app) {
  if (!app.document) return;
  Bounds b = stockRect(app.document->job);
  includeBounds(b, visibleDesignBounds(*app.document));
  fitViewToBounds(app, b);
}

void zoomToStock2D(AppContext& app) {
  if (!app.document) return;
  fitViewToBounds(app, stockRect(app.document->job));
}

void zoomToSelection2D(AppContext& app) {
  if (!app.document) return;
  Bounds b = selectionBounds(*app.document);
  if (isEmpty(b)) return;
  // A tenth of the longer side plus 1 mm, so even a single point gets some surroundings: a 100 by
  // 50 selection grows by 11 on each side.
  const double m = std::max(b.maxX - b.minX, b.maxY - b.minY) * 0.1 + 1;
  fitViewToBounds(app, {b.minX - m, b.minY - m, b.maxX + m, b.maxY + m});
}

bool viewStateIsInitial(AppContext& app) {
  const ViewsState& v = viewsOf(app);
  return v.viewCentreX == 0 && v.viewCentreY == 0 && v.viewZoom == 2.0;
}

void wheelZoom2D(AppContext& app, double wheelSteps, double mx, double my) {
  ViewsState& v = viewsOf(app);
  ViewXform x = viewXformOf(app);
  const Vec2 p = screenToWorld2D(x, {mx, my});
  x.zoom = std::clamp(v.viewZoom * std::pow(1.15, wheelSteps), 0.01, 5000.0);
  // p and q are the design points under the pointer before and after the zoom; moving the centre
  // by p - q puts p back there.
  const Vec2 q = screenToWorld2D(x, {mx, my});
  v.viewZoom = x.zoom;
  v.viewCentreX += p.x - q.x;
  v.viewCentreY += p.y - q.y;
}

void panView2D(AppContext& app, double dx, double dy) {
  ViewsState& v = viewsOf(app);
  v.viewCentreX -= dx / v.viewZoom;
  v.viewCentreY += dy / v.viewZoom;
}

GridStep niceGridStep(const Job& job, double minMm) {
  // The factor lets a minimum that is itself a ladder value (after unit rounding) take that value.
  const double x = toJobUnits(job, minMm) * 0.999999999;
  double step = 1e10;
  int32_t mantissa = 1;
  bool found = false;
  // Finds the smallest ladder value from 0.0001 to 5e9 units that is not below x; past that, 1e10
  // stays. At zoom 2 the grid asks for 14 mm, which a job in millimetres turns into 20 with
  // mantissa 2.
  for (int32_t k = -4; k <= 9 && !found; ++k) {
    const double decade = std::pow(10.0, k);
    for (int32_t m : {1, 2, 5})
      if (m * decade >= x) {
        step = m * decade, mantissa = m, found = true;
        break;
      }
  }
  return {fromJobUnits(job, step), step, mantissa};
}

namespace {

// Major lines fall on 5 or 10 units of the decade.
bool isMajorLine(int64_t index, int32_t mantissa) {
  // Negative indices leave remainder 0 at the same multiples, so the pattern runs through the
  // origin unbroken.
  const int64_t every = mantissa == 5 ? 2 : 5;
  return index % every == 0;
}

}  // namespace

TickRange tickRange(double lo, double hi, double step, int64_t maxCount) {
  const double first = std::floor(lo / step), last = std::ceil(hi / step);
  // Indices beyond 2^62 have no integer type to count in, and no view shows them apart anyway.
  constexpr double kLimit = 0x1p62;
  if (!(step > 0) || !std::isfinite(first) || !std::isfinite(last) || std::abs(first) > kLimit ||
      std::abs(last) > kLimit || last < first || maxCount <= 0)
    return {};
  // For -3 .. 47 and step 20 this gives first -1 and count 5, the lines -20 to 60. A count cut by
  // maxCount loses lines at the high end.
  return {int64_t(first), std::min(int64_t(last) - int64_t(first) + 1, maxCount)};
}

void drawGrid2D(AppContext& app, Canvas& canvas) {
  if (!app.settings.showGrid || !app.document) return;
  const ViewXform x = viewXformOf(app);
  const GridStep g = niceGridStep(app.document->job, 28 / x.zoom);
  const double step = g.stepMm;
  if (!(step > 0) || !std::isfinite(step)) return;
  const Vec2 topLeft = screenToWorld2D(x, {x.rect.x, x.rect.y});
  const Vec2 bottomRight = screenToWorld2D(x, {x.rect.x + x.rect.w, x.rect.y + x.rect.h});
  const Theme theme = app.ui ? app.ui->theme : lightTheme();
  const TickRange columns = tickRange(topLeft.x, bottomRight.x, step, int64_t(std::max(0.0, x.rect.w)) + 2);
  for (int64_t i = columns.first; i < columns.first + columns.count; ++i) {
    // Computed from the index rather than by adding steps, so rounding errors do not build up
    // across the view.
    const double sx = std::round((double(i) * step - x.center.x) * x.zoom + x.rect.x + x.rect.w / 2);
    fillRect(canvas, {sx, x.rect.y, 1, x.rect.h}, isMajorLine(i, g.mantissa) ? theme.gridMajor : theme.gridMinor);
  }
  // The bottom edge is the low end because design y grows upward.
  const TickRange rows = tickRange(bottomRight.y, topLeft.y, step, int64_t(std::max(0.0, x.rect.h)) + 2);
  for (int64_t j = rows.first; j < rows.first + rows.count; ++j) {
    const double sy = std::round(x.rect.y + x.rect.h / 2 - (double(j) * step - x.center.y) * x.zoom);
    fillRect(canvas, {x.rect.x, sy, x.rect.w, 1}, isMajorLine(j, g.mantissa) ? theme.gridMajor : theme.gridMinor);
  }
}

}  // namespace mirsel
