/*
 * Turns the icon renderer's drawing calls into PDF items in page millimetres. Rectangles and
 * circles become point lists and join the other outlines and fills in painterStroke or
 * painterFill, while a single line goes straight to addLine. Points pass through pagePoint and
 * line widths are multiplied by scale, so drawIconOnPdf sets the page, the origin and the scale
 * before it hands the painter to drawIconOnPage.
 */
#include "print/pagepainter.h"

#include "print/pageflow.h"

namespace mirsel {

namespace {

// The alpha is dropped, so a half-transparent colour prints at full strength.
PdfColor opaque(const Color& color) { return {color.r, color.g, color.b}; }

std::vector<Vec2> mapped(const PagePainter& painter, const std::vector<Vec2>& points) {
  std::vector<Vec2> out;
  out.reserve(points.size());
  for (const Vec2& p : points) out.push_back(pagePoint(painter, p));
  return out;
}

std::vector<Vec2> rectCorners(const Rect& rect) {
  return {{rect.x, rect.y}, {rect.x + rect.w, rect.y}, {rect.x + rect.w, rect.y + rect.h}, {rect.x, rect.y + rect.h}};
}

}  // namespace

void PdfPagePainter::painterStroke(const std::vector<Vec2>& points, double width, const Color& color, bool closed) {
  if (points.size() < 2) return;
  addPath(*doc, page, mapped(*this, points), width * scale, opaque(color), closed, false);
}

void PdfPagePainter::painterLine(double x1, double y1, double x2, double y2, double width, const Color& color) {
  Vec2 a = pagePoint(*this, {x1, y1});
  Vec2 b = pagePoint(*this, {x2, y2});
  addLine(*doc, page, a.x, a.y, b.x, b.y, width * scale, opaque(color), false);
}

// The corner radius is ignored: a rounded rectangle prints with square corners.
void PdfPagePainter::painterStrokeRect(const Rect& rect, double, double width, const Color& color) {
  painterStroke(rectCorners(rect), width, color, true);
}

void PdfPagePainter::painterStrokeCircle(double cx, double cy, double r, double width, const Color& color) {
  painterStroke(pageCirclePoints(cx, cy, r), width, color, true);
}

void PdfPagePainter::painterFill(const std::vector<Vec2>& points, const Color& color) {
  // An area needs three points; a shorter list adds nothing to the page.
  if (points.size() <= 2) return;
  addPath(*doc, page, mapped(*this, points), 0, opaque(color), true, true);
}

void PdfPagePainter::painterFillRect(const Rect& rect, double, const Color& color) {
  painterFill(rectCorners(rect), color);
}

void PdfPagePainter::painterFillCircle(double cx, double cy, double r, const Color& color) {
  painterFill(pageCirclePoints(cx, cy, r), color);
}

void drawIconOnPdf(PageFlow& flow, Icon icon, double x, double y, double size, double red, double green,
                   double blue) {
  PdfPagePainter painter;
  painter.doc = flow.doc;
  painter.page = flow.page;
  painter.originX = x;
  painter.originY = y;
  painter.scale = size * 0.0625;  // icons are laid out in a 16-unit square
  drawIconOnPage(painter, icon, Rect{0, 0, 16, 16}, rgba(red, green, blue, 1.0), 1.0);
}

}  // namespace mirsel
