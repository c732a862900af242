// The Text tool's caret and selection and a dimension's arrowheads drawn through the 2D view's
// projector by the Canvas on llvmpipe: the selection's sides and the caret are read back at the
// glyph edges fontTools gives, and the arrowheads where the dimension's points put them. The
// picture goes to the scratch folder.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "canvas_pixels.h"
#include "geometry/polyline.h"
#include "support/testsupport.h"
#include "texttool_fixture.h"
#include "ui/canvas.h"
#include "views/dimension.h"
#include "views/projection.h"
#include "views/textgeometry.h"

namespace mirsel {
namespace {

constexpr int32_t kTextW = 440, kTextH = 260;
constexpr double kZoom = 2;  // pixels per millimetre
const Color kSelection{0, 0, 1, 1};
const Color kCaret{1, 0, 0, 1};
const Color kInk{1, 1, 1, 1};
const Color kArrow{0, 1, 0, 1};
const std::array<int, 3> kBlack{0, 0, 0};

class TextToolGl : public viewtest::TextToolFixture {
 protected:
  void SetUp() override {
    TextToolFixture::SetUp();
    ensureGlContext();
    canvas = newCanvasPipeline();
  }
  void TearDown() override {
    releaseCanvasGpu(*canvas);
    TextToolFixture::TearDown();
  }
  Pixels render() { return renderCanvasPixels(*canvas, kTextW, kTextH); }
  // Every outline of the object and its children, as the 2D view draws vectors; closed pieces
  // that are no text (the arrowheads) are filled.
  void drawObject(const DocObjectData& o, const Color& color) {
    for (const DocObject& c : o.children) drawObject(*c, o.kind == ObjKind::group && c->name == "Arrow" ? kArrow : color);
    const std::vector<Path> paths = o.kind == ObjKind::text ? o.paths : std::vector<Path>{o.path};
    for (const Path& path : paths) {
      if (path.verts.size() < 2) continue;
      const Polyline pts = flattenPath(path, 0.05);
      if (o.kind == ObjKind::path && path.closed) fillProjectedPolygon(*canvas, proj, pts, color);
      drawProjectedPolyline(*canvas, proj, pts, 1, color, path.closed);
    }
  }
  CanvasPtr canvas;
  // Job millimetres, y up, to pixels, y down: the job's (0, 0) at (10, 150).
  ViewProjector proj =
      newViewProjection([](double x, double y) { return Vec2{10 + kZoom * x, 150 - kZoom * y}; }, kZoom);
};


std::array<int, 3> rgbOf(const Color& c) {
  return {int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f)};
}

void expectColour(const Pixels& p, Vec2 s, std::array<int, 3> want, const std::string& what) {
  const auto got = rgbFromTop(p, s.x, s.y);
  for (size_t k = 0; k < 3; ++k)
    EXPECT_NEAR(got[k], want[k], 40) << what << " at " << s.x << ", " << s.y << ": " << got[0] << " " << got[1]
                                     << " " << got[2];
}

TEST_F(TextToolGl, CaretSelectionAndArrowheadsReadBack) {
  const Vec2 anchor{0, 20};
  const viewtest::GlyphEdges e = viewtest::glyphEdges("AVATAR Mirsel", 20, anchor);
  ASSERT_EQ(e.x.size(), 14u);
  tool().text = "AVATAR Mirsel";
  tool().fontFamily = "DejaVu Sans";
  textToolClick(app, anchor.x, anchor.y, anchor.x, anchor.y, 0.5, false, false);
  ASSERT_EQ(doc().objects.size(), 1u);
  // Pressed in "V" near its left edge and dragged into "T" near its right: "VAT" selected.
  const double capsMid = anchor.y + 10;
  textToolClick(app, e.x[1] + 2, capsMid, e.x[1] + 2, capsMid, 0.5, false, false);
  textCaretToPoint(app, e.x[4] - 2, capsMid, true);
  const TextEditGeometry g = textEditGeometry(app);
  ASSERT_EQ(g.selectionQuads.size(), 3u);
  ASSERT_EQ(g.caretLines.size(), 1u);

  // A dimension under the text: 0 to 100 mm along y = -10, its line at y = -40.
  views().dimension.kind = DimensionKind::aligned;
  views().dimension.arrowSize = 8;
  const DocObject dim = createDimension(app, 3, {{0, -10}, {100, -10}, {50, -40}});
  ASSERT_TRUE(dim);

  beginCanvas(*canvas, kTextW, kTextH);
  for (const auto& q : g.selectionQuads) fillProjectedPolygon(*canvas, proj, {q[0], q[1], q[2], q[3]}, kSelection);
  drawObject(*doc().objects[0], kInk);
  drawObject(*dim, kInk);
  for (const auto& [top, bottom] : g.caretLines) drawProjectedLine(*canvas, proj, top.x, top.y, bottom.x, bottom.y, 2, kCaret);
  const Pixels px = render();
  savePng(px, testsupport::scratchPath("views-texttool.png"));

  // Above the capitals and below the ascent no glyph is drawn: only the selection and the caret.
  const double y = anchor.y + 23;
  const Vec2 left = proj.project(e.x[1], y), right = proj.project(e.x[4], y);
  expectColour(px, left + Vec2{2.5, 0}, rgbOf(kSelection), "selection, just inside its left edge");
  expectColour(px, left - Vec2{2.5, 0}, kBlack, "just before the selection");
  expectColour(px, right, rgbOf(kCaret), "caret on the fontTools edge");
  expectColour(px, right - Vec2{3.5, 0}, rgbOf(kSelection), "selection, just inside its right edge");
  expectColour(px, right + Vec2{3.5, 0}, kBlack, "just past the caret");
  // The caret runs from the ascent down to the descent.
  const Vec2 top = proj.project(e.x[4], anchor.y + e.ascent), bottom = proj.project(e.x[4], anchor.y + e.descent);
  expectColour(px, top + Vec2{0, 2.5}, rgbOf(kCaret), "caret top");
  expectColour(px, top - Vec2{0, 3.5}, kBlack, "above the caret");
  expectColour(px, bottom - Vec2{0, 2.5}, rgbOf(kCaret), "caret bottom");
  expectColour(px, bottom + Vec2{0, 3.5}, kBlack, "below the caret");
  // Each arrowhead is drawn inside its triangle at the dimension line's ends, pointing outwards.
  for (const auto& [tip, dir] : std::vector<std::pair<Vec2, double>>{{{0, -40}, -1}, {{100, -40}, 1}}) {
    const Vec2 inside = proj.project(tip.x - dir * 8 * 0.6, tip.y);
    expectColour(px, inside + Vec2{0.5, 1.5}, rgbOf(kArrow), "arrowhead");
    expectColour(px, proj.project(tip.x + dir * 3, tip.y + 2), kBlack, "past the tip");
    expectColour(px, proj.project(tip.x - dir * 8 * 0.6, tip.y + 4), kBlack, "beside the arrowhead");
  }
}

}  // namespace
}  // namespace mirsel
