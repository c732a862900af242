// Icons of the user interface on a printed page: the icon renderer's page target turned into PDF
// path and line items, always opaque.
#pragma once

#include "pdf/pdfdoc.h"
#include "ui/icons.h"

namespace mirsel {

struct PageFlow;

struct PdfPagePainter : PagePainter {
  PdfDocPtr doc;

  void painterStroke(const std::vector<Vec2>& points, double width, const Color& color, bool closed) override;
  void painterLine(double x1, double y1, double x2, double y2, double width, const Color& color) override;
  void painterStrokeRect(const Rect& rect, double radius, double width, const Color& color) override;
  void painterStrokeCircle(double cx, double cy, double r, double width, const Color& color) override;
  void painterFill(const std::vector<Vec2>& points, const Color& color) override;
  void painterFillRect(const Rect& rect, double radius, const Color& color) override;
  void painterFillCircle(double cx, double cy, double r, const Color& color) override;
};

// One icon on the flow's current page, its square's top-left corner at (x, y), size mm a side.
void drawIconOnPdf(PageFlow& flow, Icon icon, double x, double y, double size, double red, double green,
                   double blue);

}  // namespace mirsel
