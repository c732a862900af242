/*
 * Draws the direction line of the Tilt/Fade form over a view, with its two handles and the lines
 * across it. drawTiltFadeOverlay takes a copy of the line, asks which handle is hovered or
 * dragged, measures how far the components reach sideways, then paints from the band up to the
 * pivots so that the handles lie on top. World segments pass through projectedRuns, which leaves
 * out the parts the projector cannot show.
 */
#include "views/tiltfade2d.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actions/selectionmove.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "views/hittest.h"
#include "views/projection.h"
#include "views/tiltpoints.h"
#include "views/viewdrawing2d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// The view's drag modes of the two pivots: while one runs, the dragged handle stays marked.
constexpr uint8_t kDragTiltStart = 34, kDragTiltEnd = 35;

const Color kStartGreen = makeColor(0.1843f, 0.6588f, 0.2941f, 1);
const Color kEndRed = makeColor(0.898f, 0.282f, 0.302f, 1);
const Color kHandleWhite = makeColor(1, 1, 1, 1);

int32_t hoveredTiltHandle(AppContext& app, const ViewProjector& proj, bool pointerOverView) {
  // A running drag decides first, so the handle stays marked even when the pointer leaves it. Any
  // other drag mode gives -1, and nothing lights up on the way past.
  const uint8_t drag = app.edit.dragMode;
  // The views' own record names the point being dragged.
  if (drag == kDragTiltStart || drag == kDragTiltEnd) return viewsOf(app).tiltHandle;
  if (drag == 0 && pointerOverView && app.ui) return tiltFadeHandleAt(app, proj, app.ui->pointerX, app.ui->pointerY);
  return -1;
}

// How far the selected components reach to either side of the line through start along n, widened
// by a margin (the margin alone without components).
void acrossRange(AppContext& app, Vec2 start, Vec2 n, double& lo, double& hi) {
  // Starting from zero keeps the line through start inside the range even when all the components
  // lie to one side of it.
  lo = hi = 0;
  const Bounds b = selectedComponentsBounds(app).bounds;
  if (!isEmpty(b)) {
    const Vec2 corners[4] = {{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}};
    for (Vec2 c : corners) {
      const double along = dot(n, c - start);
      lo = std::min(lo, along);
      hi = std::max(hi, along);
    }
  }
  const double wide = (hi - lo) * 0.06;
  // Components reaching from -10 to 90 give 6, so the range becomes -16 to 96; a reach of 20 gives
  // 1.2, and the margin of 2 is used instead.
  const double m = wide > 2 ? wide : 2;  // also 2 when the product is not a number
  lo -= m;
  hi += m;
}

void drawArrowhead(Canvas& canvas, const ViewProjector& proj, Vec2 start, Vec2 end, Vec2 u) {
  const Vec2 mid = (start + end) * 0.5;
  // The screen direction is found by projecting a second point just ahead, because the design
  // direction alone does not tell how the projector turns it.
  const Vec2 ahead = mid + u * 0.01;
  if (!pointVisible(proj, mid.x, mid.y) || !pointVisible(proj, ahead.x, ahead.y)) return;
  const Vec2 s = proj.project(mid.x, mid.y), s2 = proj.project(ahead.x, ahead.y);
  const double len = dist(s, s2);
  // Seen end on, both points fall on the same pixel position and there is no direction to draw.
  if (!(len > 1e-9)) return;
  const Vec2 v = (s2 - s) * (1 / len);
  const Vec2 perp{-v.y, v.x};
  // The tip lies 8 px ahead of the middle and the base 6 px behind it, 12 px wide, whatever the
  // zoom.
  fillTriangle(canvas, s + v * 8, s - v * 6 + perp * 6, s - v * 6 - perp * 6, kHandleWhite);
}

void drawPivot(AppContext& app, Canvas& canvas, const ViewProjector& proj, Vec2 p, const Color& color,
               const char* label, bool hovered) {
  if (!pointVisible(proj, p.x, p.y)) return;
  const Vec2 s = proj.project(p.x, p.y);
  fillCircle(canvas, s, 7, color);
  strokeCircle(canvas, s, 7, 1.5, kHandleWhite);
  if (hovered) strokeCircle(canvas, s, 10, 2, color);
  if (app.ui && app.ui->font) drawText(canvas, *app.ui->font, label, s.x + 11, s.y - 2, smallFontSize(*app.ui), color);
}

}  // namespace

std::vector<std::vector<Vec2>> projectedRuns(Vec2 a, Vec2 b, const ViewProjector& proj) {
  // A flat view needs only the two ends. Otherwise 32 steps give 33 samples, so a hidden stretch
  // can split the segment.
  const int n = proj.visible ? 32 : 1;
  std::vector<std::vector<Vec2>> runs;
  std::vector<Vec2> run;
  for (int i = 0; i <= n; ++i) {
    const double t = double(i) / n;
    const Vec2 p = a + (b - a) * t;
    if (pointVisible(proj, p.x, p.y)) {
      run.push_back(proj.project(p.x, p.y));
      continue;
    }
    // A lone visible sample makes no line and is dropped. If only sample 10 of 0 to 32 is hidden,
    // the runs are 0 to 9 and 11 to 32.
    if (run.size() >= 2) runs.push_back(std::move(run));
    // Clearing gives the moved-from vector a known empty state before it is filled again.
    run.clear();
  }
  if (run.size() >= 2) runs.push_back(std::move(run));
  return runs;
}

void drawDashedWorldSegment(Canvas& canvas, const ViewProjector& proj, Vec2 a, Vec2 b, double width,
                            const Color& color) {
  for (const std::vector<Vec2>& run : projectedRuns(a, b, proj)) drawDashedScreenPolyline(canvas, run, width, color);
}

void drawWorldSegmentRuns(Canvas& canvas, const ViewProjector& proj, Vec2 a, Vec2 b, double width,
                          const Color& color) {
  for (const std::vector<Vec2>& run : projectedRuns(a, b, proj)) drawPolyline(canvas, run, width, color, false);
}

void drawTiltFadeOverlay(AppContext& app, Canvas& canvas, const ViewProjector& proj, bool pointerOverView) {
  if (app.formKind != FormKind::tiltFade) return;
  // A copy of the form's record: nothing drawn here may change it.
  const TiltFadeLine line = tiltFadeLine(app);
  if (line.components.empty()) return;
  const int32_t h = hoveredTiltHandle(app, proj, pointerOverView);
  const Vec2 start = line.p1, end = line.p2;
  const Vec2 d = end - start;
  const double L = length(d);
  // With start and end together there is no direction, so only the two pivots are drawn.
  if (L > 1e-6) {
    const Vec2 u = L > 1e-9 ? d * (1 / L) : Vec2{};
    const Vec2 n{-u.y, u.x};
    double lo = 0, hi = 0;
    acrossRange(app, start, n, lo, hi);
    if (!proj.visible) {
      const Color accent = app.ui ? app.ui->theme.accent : makeColor(0.176f, 0.498f, 0.878f, 1);
      fillProjectedPolygon(canvas, proj, {start + n * lo, end + n * lo, end + n * hi, start + n * hi},
                           withAlpha(accent, 0.1));
    }
    drawDashedWorldSegment(canvas, proj, start + n * lo, start + n * hi, 1.5, kStartGreen);
    drawDashedWorldSegment(canvas, proj, end + n * lo, end + n * hi, 1.5, kEndRed);
    // The wider dark line goes first and shows 1 px on either side of the white one; hovering the
    // line widens both by 1 px.
    drawWorldSegmentRuns(canvas, proj, start, end, h == 2 ? 5 : 4, hexColor(0x202020, 0.7));
    drawWorldSegmentRuns(canvas, proj, start, end, h == 2 ? 3 : 2, kHandleWhite);
    drawArrowhead(canvas, proj, start, end, u);
  }
  drawPivot(app, canvas, proj, start, kStartGreen, "Start", h == 0);
  drawPivot(app, canvas, proj, end, kEndRed, "End", h == 1);
}

}  // namespace mirsel
