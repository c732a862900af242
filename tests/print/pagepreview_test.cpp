// Pages replayed on the UI canvas over the recording GPU: what each drawing item becomes on screen,
// read back from the canvas's vertices as triangles (six per quad, three per filled triangle), and the
// pictures' textures made once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pdf/pdfdoc.h"
#include "pdf/pdfimage.h"
#include "print/pagepreview.h"
#include "print/printstate.h"
#include "state/appcontext.h"
#include "support/ui_fixture.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

// One drawn shape: its mode and the vertices it took.
struct PreviewShape {
  DrawMode mode = DrawMode::solid;
  std::vector<CanvasVertex> v;
};

bool samePlace(const CanvasVertex& a, const CanvasVertex& b) { return a.x == b.x && a.y == b.y; }

// Quads are six vertices whose first and fourth, third and fifth corners coincide; what else is
// solid comes as triangles (pages of filled paths are read vertex by vertex instead, since
// neighbouring triangles of one fill can look like a quad).
std::vector<PreviewShape> previewShapes(const std::vector<CanvasVertex>& v) {
  std::vector<PreviewShape> shapes;
  size_t i = 0;
  while (i < v.size()) {
    const auto mode = DrawMode(uint8_t(v[i].q[2]));
    const bool quad = i + 6 <= v.size() && samePlace(v[i], v[i + 3]) && samePlace(v[i + 2], v[i + 4]) &&
                      DrawMode(uint8_t(v[i + 5].q[2])) == mode;
    const size_t n = quad || mode != DrawMode::solid ? 6 : 3;
    shapes.push_back({mode, std::vector<CanvasVertex>(v.begin() + long(i), v.begin() + long(std::min(i + n, v.size())))});
    i += n;
  }
  return shapes;
}

std::vector<PreviewShape> shapesOfMode(const std::vector<PreviewShape>& all, DrawMode mode) {
  std::vector<PreviewShape> out;
  for (const PreviewShape& s : all)
    if (s.mode == mode) out.push_back(s);
  return out;
}

PdfItem previewItem(PdfItemKind kind, double x, double y, double w, double h) {
  PdfItem item;
  item.kind = kind;
  item.x = x;
  item.y = y;
  item.w = w;
  item.h = h;
  item.color = {0.2, 0.4, 0.6};
  return item;
}

PdfDoc previewDoc(std::vector<PdfItem> items) {
  PdfDoc doc;
  PdfPage page;
  page.width = 210;
  page.height = 297;
  page.items = std::move(items);
  doc.pages.push_back(std::move(page));
  return doc;
}

class PagePreview : public uitest::UiFixture {
 protected:
  void SetUp() override {
    makeUi(1000, 800, 1.0);
    app.ui = ui;
  }
  // The vertices one drawPagePreview call adds in one frame.
  std::vector<CanvasVertex> drawn(const PdfDoc& doc, const Rect& rect, double scale) {
    std::vector<CanvasVertex> out;
    frame({}, [&] {
      const auto at = size_t(canvas->triangleVertexCount);
      drawPagePreview(app, doc, 0, rect, scale);
      const std::vector<CanvasVertex> triangles = recordedTriangles(*canvas);
      out.assign(triangles.begin() + long(at), triangles.end());
    });
    return out;
  }
  // The shapes after the white ground, which must come first and fill the rectangle.
  std::vector<PreviewShape> itemsDrawn(const PdfDoc& doc, const Rect& rect, double scale) {
    std::vector<PreviewShape> shapes = previewShapes(drawn(doc, rect, scale));
    EXPECT_FALSE(shapes.empty());
    if (shapes.empty()) return shapes;
    const PreviewShape& ground = shapes.front();
    EXPECT_EQ(ground.mode, DrawMode::solid);
    EXPECT_EQ(ground.v.size(), 6u);
    EXPECT_FLOAT_EQ(ground.v[0].x, float(rect.x));
    EXPECT_FLOAT_EQ(ground.v[0].y, float(rect.y));
    EXPECT_FLOAT_EQ(ground.v[2].x, float(rect.x + rect.w));
    EXPECT_FLOAT_EQ(ground.v[2].y, float(rect.y + rect.h));
    EXPECT_EQ(ground.v[0].r + ground.v[0].g + ground.v[0].b + ground.v[0].a, 4 * 255);
    shapes.erase(shapes.begin());
    return shapes;
  }
  int64_t texturesMade() const {
    return std::count_if(gpu.calls.begin(), gpu.calls.end(),
                         [](const std::string& c) { return c.rfind("gpuNewTexture(", 0) == 0; });
  }

  AppContext app;
};

TEST_F(PagePreview, TextAtTheSizeOfItsPointsInPixelsAndSkippedUnderTwo) {
  struct Case {
    double size, scale;
    bool drawn;
  };
  const Rect rect{40, 30, 210 * 4, 297 * 4};
  for (const Case& c : {Case{10, 4, true}, Case{6, 1, true}, Case{5, 1, false}, Case{1, 4, false}}) {
    SCOPED_TRACE(std::to_string(c.size) + " pt at " + std::to_string(c.scale));
    PdfItem text = previewItem(PdfItemKind::text, 20, 50, 0, 0);
    text.text = "Setup";
    text.size = c.size;
    const Rect at{rect.x, rect.y, 210 * c.scale, 297 * c.scale};
    const std::vector<PreviewShape> shapes = itemsDrawn(previewDoc({text}), at, c.scale);
    if (!c.drawn) {
      EXPECT_TRUE(shapes.empty());
      continue;
    }
    // The same glyphs as the canvas's own text at the mapped baseline and the pixel size.
    std::vector<CanvasVertex> expected;
    frame({}, [&] {
      const auto from = size_t(canvas->triangleVertexCount);
      drawText(*canvas, *font, "Setup", at.x + 20 * c.scale, at.y + 50 * c.scale, 25.4 / 72 * c.size * c.scale,
               makeColor(0.2f, 0.4f, 0.6f, 1));
      const std::vector<CanvasVertex> triangles = recordedTriangles(*canvas);
      expected.assign(triangles.begin() + long(from), triangles.end());
    });
    const std::vector<PreviewShape> glyphs = shapesOfMode(shapes, DrawMode::glyph);
    ASSERT_EQ(glyphs.size(), shapes.size());
    ASSERT_EQ(glyphs.size() * 6, expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_FLOAT_EQ(glyphs[i / 6].v[i % 6].x, expected[i].x);
      EXPECT_FLOAT_EQ(glyphs[i / 6].v[i % 6].y, expected[i].y);
    }
    // Alpha 1 whatever the item says: the colour has none.
    EXPECT_EQ(glyphs[0].v[0].a, 255);
  }
}

TEST_F(PagePreview, LinesDashedInSixAndFourAtLeastOnePixelWide) {
  struct Case {
    double lineWidth, scale;
    bool dashed;
    size_t pieces;
    float halfWidth;
  };
  // 30 mm across: 60 pixels at 2, six dashes of 6 with gaps of 4; 120 at 4, twelve.
  for (const Case& c : {Case{0.1, 2, true, 6, 0.5f}, Case{0.5, 4, true, 12, 1.0f}, Case{0.5, 4, false, 1, 1.0f},
                        Case{0.1, 2, false, 1, 0.5f}}) {
    SCOPED_TRACE(std::to_string(c.lineWidth) + (c.dashed ? " dashed" : " solid"));
    PdfItem line = previewItem(PdfItemKind::line, 10, 20, 30, 0);
    line.lineWidth = c.lineWidth;
    line.dashed = c.dashed;
    const Rect at{5, 7, 210 * c.scale, 297 * c.scale};
    const std::vector<PreviewShape> shapes = itemsDrawn(previewDoc({line}), at, c.scale);
    ASSERT_EQ(shapes.size(), c.pieces);
    const float x0 = float(5 + 10 * c.scale), y = float(7 + 20 * c.scale);
    for (size_t i = 0; i < shapes.size(); ++i) {
      const CanvasVertex& v = shapes[i].v[0];
      EXPECT_EQ(shapes[i].mode, DrawMode::segment);
      EXPECT_FLOAT_EQ(v.q[0], c.halfWidth);
      EXPECT_FLOAT_EQ(v.p[1], y);
      EXPECT_FLOAT_EQ(v.p[3], y);
      if (c.dashed) {
        EXPECT_FLOAT_EQ(v.p[0], x0 + 10 * float(i));
        EXPECT_FLOAT_EQ(v.p[2], x0 + 10 * float(i) + 6);
      } else {
        EXPECT_FLOAT_EQ(v.p[0], x0);
        EXPECT_FLOAT_EQ(v.p[2], float(5 + 40 * c.scale));
      }
    }
  }
}

TEST_F(PagePreview, RectanglesFilledThenStroked) {
  struct Case {
    bool fill;
    double lineWidth;
    std::vector<DrawMode> modes;
    float strokeWidth;
  };
  for (const Case& c : {Case{true, 0.5, {DrawMode::solid, DrawMode::roundRectStroke}, 1.5f}, Case{true, 0, {DrawMode::solid}, 0},
                        Case{false, 0.1, {DrawMode::roundRectStroke}, 1.0f}}) {
    SCOPED_TRACE(std::to_string(c.fill) + " " + std::to_string(c.lineWidth));
    PdfItem rect = previewItem(PdfItemKind::rect, 10, 20, 40, 15);
    rect.fill = c.fill;
    rect.lineWidth = c.lineWidth;
    const std::vector<PreviewShape> shapes = itemsDrawn(previewDoc({rect}), {0, 0, 630, 891}, 3);
    ASSERT_EQ(shapes.size(), c.modes.size());
    for (size_t i = 0; i < shapes.size(); ++i) EXPECT_EQ(shapes[i].mode, c.modes[i]);
    if (c.fill) {
      EXPECT_FLOAT_EQ(shapes[0].v[0].x, 30);
      EXPECT_FLOAT_EQ(shapes[0].v[0].y, 60);
      EXPECT_FLOAT_EQ(shapes[0].v[2].x, 150);
      EXPECT_FLOAT_EQ(shapes[0].v[2].y, 105);
    }
    if (c.strokeWidth > 0) {
      // The stroke's width travels in the shape's parameters; the quad covers the rectangle.
      const PreviewShape& stroke = shapes.back();
      EXPECT_FLOAT_EQ(stroke.v[0].q[1], c.strokeWidth);
    }
  }
}

TEST_F(PagePreview, FilledPathsWithAndWithoutOutline) {
  const std::vector<Vec2> square = {{10, 10}, {30, 10}, {30, 30}, {10, 30}, {5, 20}};
  struct Case {
    bool fill, closed;
    double lineWidth;
    size_t triangles, segments;
    float halfWidth;
  };
  for (const Case& c : {Case{true, true, 0, 3, 0, 0}, Case{true, true, 0.5, 3, 5, 0.5f},
                        Case{false, false, 0.05, 0, 4, 0.4f}, Case{false, true, 0.2, 0, 5, 0.4f}}) {
    SCOPED_TRACE(std::to_string(c.fill) + " " + std::to_string(c.lineWidth));
    PdfItem path = previewItem(PdfItemKind::path, 0, 0, 0, 0);
    path.points = square;
    path.fill = c.fill;
    path.closed = c.closed;
    path.lineWidth = c.lineWidth;
    // Ear-clipped triangles share corners, so the vertices are read as the fill's triangles and
    // then the outline's quads.
    const std::vector<CanvasVertex> v = drawn(previewDoc({path}), {0, 0, 420, 594}, 2);
    ASSERT_EQ(v.size(), 6 + 3 * c.triangles + 6 * c.segments);
    for (size_t i = 6; i < 6 + 3 * c.triangles; ++i) EXPECT_EQ(int(v[i].q[2]), int(DrawMode::solid)) << i;
    for (size_t k = 0; k < c.segments; ++k) {
      SCOPED_TRACE(k);
      const CanvasVertex& s = v[6 + 3 * c.triangles + 6 * k];
      EXPECT_EQ(int(s.q[2]), int(DrawMode::segment));
      EXPECT_FLOAT_EQ(s.q[0], c.halfWidth);
      const Vec2 from = square[k], to = square[(k + 1) % square.size()];
      EXPECT_FLOAT_EQ(s.p[0], float(from.x * 2));
      EXPECT_FLOAT_EQ(s.p[1], float(from.y * 2));
      EXPECT_FLOAT_EQ(s.p[2], float(to.x * 2));
      EXPECT_FLOAT_EQ(s.p[3], float(to.y * 2));
    }
  }
}

TEST_F(PagePreview, PictureUploadedOnceAndLinksNotDrawn) {
  std::string rgba(4 * 3 * 4, '\x80');
  const PdfImagePtr picture = newPdfImage(4, 3, rgba);
  PdfItem image = previewItem(PdfItemKind::image, 20, 30, 40, 30);
  image.image = picture;
  PdfDoc doc = previewDoc({image, image});
  doc.pages[0].links.push_back(PdfLink{0, 0, 210, 297, -1, 0, "https://example.com/"});
  gpu.clear();
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    const std::vector<PreviewShape> shapes = itemsDrawn(doc, {10, 10, 420, 594}, 2);
    ASSERT_EQ(shapes.size(), 2u);
    for (const PreviewShape& s : shapes) {
      EXPECT_EQ(s.mode, DrawMode::image);
      EXPECT_FLOAT_EQ(s.v[0].x, 50);
      EXPECT_FLOAT_EQ(s.v[0].y, 70);
      EXPECT_FLOAT_EQ(s.v[2].x, 130);
      EXPECT_FLOAT_EQ(s.v[2].y, 130);
      EXPECT_FLOAT_EQ(s.v[2].u, 1);
      EXPECT_FLOAT_EQ(s.v[2].v, 1);
      EXPECT_EQ(s.v[0].r + s.v[0].g + s.v[0].b + s.v[0].a, 4 * 255);
    }
  }
  // One texture for the picture, in the first frame, linear and repeating.
  EXPECT_EQ(texturesMade(), 1);
  const auto made = std::find_if(gpu.calls.begin(), gpu.calls.end(),
                                 [](const std::string& c) { return c.rfind("gpuNewTexture(", 0) == 0; });
  ASSERT_NE(made, gpu.calls.end());
  EXPECT_NE(made->find(", 4, 3, "), std::string::npos) << *made;
  EXPECT_NE(made->find(", tfRGBA8, true, false)"), std::string::npos) << *made;
  EXPECT_EQ(printOf(app).pageTextures.count(picture), 1u);

  // A page of nothing but a link is the white ground alone.
  PdfDoc linkOnly = previewDoc({});
  linkOnly.pages[0].links.push_back(PdfLink{10, 10, 50, 10, 0, 0, ""});
  EXPECT_TRUE(itemsDrawn(linkOnly, {0, 0, 210, 297}, 1).empty());
}

}  // namespace
}  // namespace mirsel
