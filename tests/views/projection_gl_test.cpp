// The selection box with its handles and a rubber band drawn through a projector by the Canvas on
// llvmpipe: the handle, outline and band colours are read back where the test computes them, and a
// projector that clips draws only what is in view. The picture goes to the scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "canvas_pixels.h"
#include "support/testsupport.h"
#include "ui/canvas.h"
#include "views/handles.h"
#include "views/projection.h"

namespace mirsel {
namespace {

constexpr int32_t kBandW = 240, kBandH = 200;
const Color kHandle{0, 0, 1, 1};
const Color kRotate{1, 0, 1, 1};
const Color kOutline{0, 1, 0, 1};
const Color kBand{1, 0, 0, 1};
const Color kBandFill{0, 0, 0.4f, 1};
const Color kWhite{1, 1, 1, 1};

class ProjectionGl : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    canvas = newCanvasPipeline();
  }
  void TearDown() override { releaseCanvasGpu(*canvas); }
  Pixels render() { return renderCanvasPixels(*canvas, kBandW, kBandH); }
  CanvasPtr canvas;
};


// A square of side px pixels around a job point, as a ring in job coordinates.
Polyline squareAround(Vec2 c, double px, double zoom) {
  const double h = px / 2 / zoom;
  return {{c.x - h, c.y - h}, {c.x + h, c.y - h}, {c.x + h, c.y + h}, {c.x - h, c.y + h}};
}

TEST_F(ProjectionGl, HandlesOutlineAndBandReadBack) {
  const double zoom = 3;
  // The 2D view's projector: job millimetres, y up, to pixels, y down.
  const ViewProjector p2d = newViewProjection([=](double x, double y) { return Vec2{20 + zoom * x, 190 - zoom * y}; }, zoom);
  const Bounds box{10, 10, 50, 40};
  const Bounds band{5, 45, 65, 58};

  beginCanvas(*canvas, kBandW, kBandH);
  fillProjectedPolygon(*canvas, p2d, {{band.minX, band.minY}, {band.maxX, band.minY}, {band.maxX, band.maxY}, {band.minX, band.maxY}},
                       kBandFill);
  const std::array<Vec2, 4> bc = {{{band.minX, band.minY}, {band.maxX, band.minY}, {band.maxX, band.maxY}, {band.minX, band.maxY}}};
  for (size_t i = 0; i < 4; ++i)
    drawProjectedDashedLine(*canvas, p2d, bc[i].x, bc[i].y, bc[(i + 1) % 4].x, bc[(i + 1) % 4].y, 2, kBand);
  drawProjectedPolyline(*canvas, p2d, {{box.minX, box.minY}, {box.maxX, box.minY}, {box.maxX, box.maxY}, {box.minX, box.maxY}}, 3,
                        kOutline, true);
  const auto handles = handlePoints(box);
  for (const Vec2& h : handles) fillProjectedPolygon(*canvas, p2d, squareAround(h, 8, zoom), kHandle);
  const auto turns = rotateHandlePoints(box, 16 / zoom);
  for (const Vec2& t : turns) fillProjectedPolygon(*canvas, p2d, squareAround(t, 8, zoom), kRotate);
  const Pixels px = render();
  savePng(px, testsupport::scratchPath("views-handles.png"));

  auto expectColour = [&](Vec2 screen, const Color& c, const char* what) {
    const auto got = rgbFromTop(px, screen.x, screen.y);
    const std::array<int, 3> want = {int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f)};
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(got[size_t(k)], want[size_t(k)], 8) << what << " at " << screen.x << ", " << screen.y;
  };
  for (size_t i = 0; i < 8; ++i) expectColour(p2d.project(handles[i].x, handles[i].y), kHandle, "scale handle");
  for (size_t i = 0; i < 4; ++i) expectColour(p2d.project(turns[i].x, turns[i].y), kRotate, "rotate handle");
  // Outline between the handles: half-way between handle 0 and handle 1, and between 4 and 7.
  expectColour(p2d.project(20, 10), kOutline, "outline bottom");
  expectColour(p2d.project(50, 32.5), kOutline, "outline right");
  // Inside the box nothing was drawn.
  expectColour(p2d.project(30, 25), {0, 0, 0, 1}, "inside the box");
  // The band: its fill inside, its first dash 2 px from the corner along the bottom edge.
  expectColour(p2d.project(35, 51), kBandFill, "band fill");
  const Vec2 corner = p2d.project(band.minX, band.minY);
  expectColour(corner + Vec2{3, 0}, kBand, "band dash");
  // Between the first dash (0..6 px) and the second (10..16 px) the fill shows.
  expectColour(corner + Vec2{8, -2.5}, kBandFill, "band gap");
}

TEST_F(ProjectionGl, ClippedProjectorDrawsOnlyWhatIsInView) {
  const double zoom = 3;
  // A view that sees only x < 30: points beyond are behind its camera; segments are cut at x = 30.
  ViewProjector p = newViewProjection([=](double x, double y) { return Vec2{20 + zoom * x, 190 - zoom * y}; }, zoom);
  p.visible = [](double x, double) { return x < 30; };
  p.projectClipped = [=](double x1, double y1, double x2, double y2) {
    ScreenSegment s;
    if (x1 >= 30 && x2 >= 30) return s;
    auto cut = [&](double xa, double ya, double xb, double yb) {
      if (xa < 30) return Vec2{xa, ya};
      const double t = (30 - xb) / (xa - xb);
      return Vec2{30, yb + (ya - yb) * t};
    };
    const Vec2 a = cut(x1, y1, x2, y2), b = cut(x2, y2, x1, y1);
    s.ok = true;
    s.a = Vec2{20 + zoom * a.x, 190 - zoom * a.y};
    s.b = Vec2{20 + zoom * b.x, 190 - zoom * b.y};
    return s;
  };
  beginCanvas(*canvas, kBandW, kBandH);
  // Out along y = 10, up behind the camera, back along y = 30: two runs, never a line through the
  // part out of view.
  drawProjectedPolyline(*canvas, p, {{0, 10}, {60, 10}, {60, 30}, {0, 30}}, 3, kWhite, false);
  // A closed ring across the cut: its pieces are drawn open.
  drawProjectedPolyline(*canvas, p, {{20, 40}, {40, 40}, {40, 50}, {20, 50}}, 3, kWhite, true);
  const Pixels px = render();
  savePng(px, testsupport::scratchPath("views-clipped.png"));
  auto lit = [&](double x, double y) {
    const Vec2 s = p.project(x, y);
    return rgbFromTop(px, s.x, s.y)[0] > 200;
  };
  EXPECT_TRUE(lit(15, 10));
  EXPECT_TRUE(lit(15, 30));
  EXPECT_TRUE(lit(25, 40));
  EXPECT_TRUE(lit(25, 50));
  EXPECT_TRUE(lit(20, 45));  // the ring's closing edge, in view
  EXPECT_FALSE(lit(45, 10));
  EXPECT_FALSE(lit(45, 30));
  EXPECT_FALSE(lit(35, 40));
  // No run joins the two lines across the cut at x = 30.
  EXPECT_FALSE(lit(29, 20));
}

}  // namespace
}  // namespace mirsel
