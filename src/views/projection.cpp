/*
 * Draws lines, polylines, polygons and path markers on a canvas by sending job points through a
 * projector's closures. Edges go through projectSegment, which clips if the projector can and says
 * in ok whether anything is left to draw. Where a single point is projected directly, its
 * visibility is tested first. Widths, dashes and marker sizes are applied after projection, so
 * they keep their size at any zoom.
 */
#include "views/projection.h"

#include <cmath>
#include <utility>

#include "geometry/path.h"
#include "ui/canvas.h"

namespace mirsel {

ViewProjector newViewProjection(std::function<Vec2(double, double)> project, double pxPerMm) {
  ViewProjector p;
  p.project = std::move(project);
  p.scale = pxPerMm;
  return p;
}

ViewProjector copyViewProjection(const ViewProjector& p) { return p; }

bool pointVisible(const ViewProjector& p, double x, double y) { return !p.visible || p.visible(x, y); }

ScreenSegment projectSegment(const ViewProjector& p, double x1, double y1, double x2, double y2) {
  // A clipper may move either end, so callers use s.a and s.b, and only when ok is true. Without
  // one, ok is always true and p.visible is not asked.
  if (p.projectClipped) return p.projectClipped(x1, y1, x2, y2);
  return {true, p.project(x1, y1), p.project(x2, y2)};
}

Vec2 projectedDirection(const ViewProjector& p, double x, double y, double dx, double dy) {
  const ScreenSegment s = projectSegment(p, x, y, x + dx, y + dy);
  if (!s.ok) return {0, 0};
  const Vec2 d = s.b - s.a;
  const double len = length(d);
  // Written as a negation so that a NaN length also gives (0, 0) instead of reaching the division.
  if (!(len > 1e-9)) return {0, 0};
  return d / len;
}

void drawProjectedLine(Canvas& canvas, const ViewProjector& p, double x1, double y1, double x2, double y2,
                       double width, const Color& color) {
  const ScreenSegment s = projectSegment(p, x1, y1, x2, y2);
  if (s.ok) drawLine(canvas, s.a, s.b, width, color);
}

void drawProjectedDashedLine(Canvas& canvas, const ViewProjector& p, double x1, double y1, double x2, double y2,
                             double width, const Color& color) {
  const ScreenSegment s = projectSegment(p, x1, y1, x2, y2);
  if (s.ok) drawDashedLine(canvas, s.a.x, s.a.y, s.b.x, s.b.y, width, color, 6, 4);
}

void drawProjectedPolyline(Canvas& canvas, const ViewProjector& p, const Polyline& points, double width,
                           const Color& color, bool closed) {
  if (points.size() < 2) return;
  bool allVisible = true;
  if (p.visible) {
    for (const Vec2& q : points)
      if (!p.visible(q.x, q.y)) {
        allVisible = false;
        break;
      }
  }
  if (allVisible) {
    std::vector<Vec2> screen;
    screen.reserve(points.size());
    // Projecting without the clipper is enough here, because no point was found hidden.
    for (const Vec2& q : points) screen.push_back(p.project(q.x, q.y));
    drawPolyline(canvas, screen, width, color, closed);
    return;
  }
  std::vector<Vec2> run;
  const size_t n = points.size();
  // Four points make four edges when closed, the last returning to points[0] through the modulo,
  // and three when open.
  const size_t edges = closed ? n : n - 1;
  for (size_t i = 0; i < edges; ++i) {
    const Vec2 a = points[i], b = points[(i + 1) % n];
    const ScreenSegment s = projectSegment(p, a.x, a.y, b.x, b.y);
    if (s.ok) {
      if (run.empty()) run.push_back(s.a);
      run.push_back(s.b);
    }
    // A hidden end point ends the run, since the next edge comes back into view somewhere else.
    // With points seen, seen, hidden, seen, the first run holds three screen points and the second
    // two.
    if (!pointVisible(p, b.x, b.y)) {
      if (run.size() >= 2) drawPolyline(canvas, run, width, color, false);
      run.clear();
    }
  }
  if (run.size() >= 2) drawPolyline(canvas, run, width, color, false);
}

void fillProjectedPolygon(Canvas& canvas, const ViewProjector& p, const Polyline& ring, const Color& color) {
  const size_t n = ring.size();
  std::vector<Vec2> screen;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = ring[i], b = ring[(i + 1) % n];
    const ScreenSegment s = projectSegment(p, a.x, a.y, b.x, b.y);
    if (!s.ok) continue;
    // A visible start was already added as the end of the edge before it. A triangle with one
    // hidden corner thus becomes four points: two clipped ends and the two visible corners.
    if (p.visible && !p.visible(a.x, a.y)) screen.push_back(s.a);
    screen.push_back(s.b);
  }
  if (screen.size() >= 3) fillConvexPolygon(canvas, screen, color);
}

void drawPathStartMarker(Canvas& canvas, const Path& path, const ViewProjector& p) {
  if (path.verts.empty()) return;
  const Color green{47.0f / 255, 168.0f / 255, 75.0f / 255, 1.0f};
  const double w = 2.5;
  if (segmentCount(path) >= 1) {
    const Vec2 mid = pointAt(path, 0, 0.5);
    if (pointVisible(p, mid.x, mid.y)) {
      const Vec2 tip = p.project(mid.x, mid.y);
      const Vec2 t = tangentAt(path, 0, 0.5);
      const Vec2 d = projectedDirection(p, mid.x, mid.y, t.x, t.y);
      // A zero direction leaves out the arrow only; the square below is still drawn.
      if (d.x != 0 || d.y != 0) {
        const Vec2 n = perp(d);
        drawLine(canvas, tip, tip - 10 * d + 5.5 * n, w, green);
        drawLine(canvas, tip, tip - 10 * d - 5.5 * n, w, green);
      }
    }
  }
  const Vec2 first = path.verts.front().p;
  if (pointVisible(p, first.x, first.y)) {
    const Vec2 s = p.project(first.x, first.y);
    strokeRect(canvas, {s.x - 7, s.y - 7, 14, 14}, w, green);
  }
}

}  // namespace mirsel
