// Icons on paper: icon units mapped to page millimetres, widths scaled, corners square, colours
// opaque, degenerate shapes left out.
#include <gtest/gtest.h>

#include <cmath>

#include "print/pagepainter.h"
#include "printtest.h"

namespace mirsel {
namespace {

// Gives each call its own document with one blank A4 page, so item counts start at zero. The
// factor 0.0625 is 1/16: an icon is 16 units wide, and size is its side in millimetres. Size 16
// maps a unit to 1 mm, size 4 to 0.25 mm.
PdfPagePainter painterAt(double x, double y, double size) {
  PdfPagePainter p;
  p.doc = printtest::dejaVuDoc();
  addPage(*p.doc, 210, 297);
  p.page = 0;
  p.originX = x;
  p.originY = y;
  p.scale = size * 0.0625;
  return p;
}

TEST(PdfPagePainter, PointsWidthsCornersAndColours) {
  // Half transparent on purpose, to show that the alpha does not change the colour that is stored.
  const Color halfSeen = rgba(0.2, 0.4, 0.6, 0.5);
  PdfPagePainter p = painterAt(10, 20, 16);
  p.painterLine(8, 8, 0, 0, 2, halfSeen);
  const PdfItem& line = p.doc->pages[0].items.back();
  EXPECT_EQ(line.kind, PdfItemKind::line);
  EXPECT_DOUBLE_EQ(line.x, 18);
  EXPECT_DOUBLE_EQ(line.y, 28);
  // The line runs from (18, 28) back to x = 10, so its width is -8: a line item keeps signed
  // extents and with them its direction.
  EXPECT_DOUBLE_EQ(line.x + line.w, 10);
  EXPECT_FALSE(line.dashed);
  // Opaque: red, green and blue as they came, alpha nowhere.
  EXPECT_NEAR(line.color.r, 0.2, 1e-6);
  EXPECT_NEAR(line.color.g, 0.4, 1e-6);
  EXPECT_NEAR(line.color.b, 0.6, 1e-6);

  PdfPagePainter small = painterAt(0, 0, 4);
  // At 0.25 mm a unit, the rectangle from (2, 2) to (10, 6) becomes (0.5, 0.5) to (2.5, 1.5), and
  // the stroke width of 2 becomes 0.5.
  small.painterStrokeRect(Rect{2, 2, 8, 4}, 3, 2, halfSeen);
  // Refers into the page's item list, so it is read in full before the next shape is added.
  const PdfItem& rect = small.doc->pages[0].items.back();
  EXPECT_EQ(rect.kind, PdfItemKind::path);
  EXPECT_DOUBLE_EQ(rect.lineWidth, 0.5);
  EXPECT_TRUE(rect.closed);
  EXPECT_FALSE(rect.fill);
  ASSERT_EQ(rect.points.size(), 4u);  // square corners, whatever the radius
  const Vec2 corners[] = {{0.5, 0.5}, {2.5, 0.5}, {2.5, 1.5}, {0.5, 1.5}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(rect.points[i].x, corners[i].x);
    EXPECT_DOUBLE_EQ(rect.points[i].y, corners[i].y);
  }
  small.painterFillRect(Rect{0, 0, 4, 4}, 1, halfSeen);
  EXPECT_EQ(small.doc->pages[0].items.back().points.size(), 4u);
  EXPECT_TRUE(small.doc->pages[0].items.back().fill);
  EXPECT_EQ(small.doc->pages[0].items.back().lineWidth, 0);

  PdfPagePainter circle = painterAt(10, 20, 16);
  circle.painterStrokeCircle(8, 8, 4, 1, halfSeen);
  const PdfItem& ring = circle.doc->pages[0].items.back();
  // The circle is drawn as a polygon of 24 points, 15 degrees apart, so point 6 lies at 90
  // degrees. The centre (8, 8) maps to (18, 28), and the radius of 4 gives (22, 28) and (18, 32).
  ASSERT_EQ(ring.points.size(), 24u);
  EXPECT_DOUBLE_EQ(ring.points[0].x, 22);  // starts right of the centre
  EXPECT_DOUBLE_EQ(ring.points[0].y, 28);
  EXPECT_NEAR(ring.points[6].y, 32, 1e-12);  // a quarter turn on: below, y growing down
}

TEST(PdfPagePainter, DegenerateShapesAddNothing) {
  struct Case {
    const char* what;
    void (*draw)(PdfPagePainter&);
    size_t items;
  };
  const Case cases[] = {
      {"fill of 2 points", [](PdfPagePainter& p) { p.painterFill({{0, 0}, {1, 1}}, rgba(0, 0, 0, 1)); }, 0},
      {"fill of 3 points", [](PdfPagePainter& p) { p.painterFill({{0, 0}, {1, 1}, {0, 1}}, rgba(0, 0, 0, 1)); }, 1},
      {"stroke of 1 point", [](PdfPagePainter& p) { p.painterStroke({{0, 0}}, 1, rgba(0, 0, 0, 1), false); }, 0},
      {"stroke of 2 points", [](PdfPagePainter& p) { p.painterStroke({{0, 0}, {1, 1}}, 1, rgba(0, 0, 0, 1), false); },
       1},
  };
  for (const Case& k : cases) {
    PdfPagePainter p = painterAt(0, 0, 16);
    k.draw(p);
    EXPECT_EQ(p.doc->pages[0].items.size(), k.items) << k.what;
    // The item count is tested first so that items[0] exists. Only the two-point stroke gets past
    // both conditions, and it was asked to stay open.
    if (k.items == 1 && p.doc->pages[0].items[0].points.size() == 2) {
      EXPECT_FALSE(p.doc->pages[0].items[0].closed);
    }
  }
}

TEST(DrawIconOnPdf, IconFillsItsSquareStrokedAt0085OfTheSide) {
  PageFlow flow = printtest::a4Flow();
  // The page is added directly, without startPage, so it has no header and the loop below sees the
  // icon's items alone.
  addPage(*flow.doc, 210, 297);
  flow.page = 0;
  drawIconOnPdf(flow, Icon::pocket, 30, 40, 4, 0.9, 0.1, 0.1);
  const PdfPage& page = flow.doc->pages[0];
  // Without this an icon that drew nothing would slip through the checks in the loop.
  ASSERT_FALSE(page.items.empty());
  bool stroked = false;
  for (const PdfItem& item : page.items) {
    EXPECT_NEAR(item.color.r, 0.9, 1e-6);
    std::vector<Vec2> points = item.points;
    // A line item describes itself by position and extent instead of a point list, so its two ends
    // are worked out here and meet the same bounds.
    if (item.kind == PdfItemKind::line) points = {{item.x, item.y}, {item.x + item.w, item.y + item.h}};
    for (const Vec2& pt : points) {
      EXPECT_GE(pt.x, 30 - 1e-9);
      EXPECT_LE(pt.x, 34 + 1e-9);
      EXPECT_GE(pt.y, 40 - 1e-9);
      EXPECT_LE(pt.y, 44 + 1e-9);
    }
    // The outline is stroked at the icon style's width; finer inner details are thinner.
    if (std::abs(item.lineWidth - 0.34) < 1e-9) stroked = true;
    EXPECT_LE(item.lineWidth, 0.34 + 1e-9);
  }
  EXPECT_TRUE(stroked);
}

}  // namespace
}  // namespace mirsel
