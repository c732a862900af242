// The projector's small functions read back as data: directions, the 2D view's plain mapping, and
// what the start marker draws.
#include <gtest/gtest.h>

#include "geometry/path.h"
#include "ui/canvas.h"
#include "views/projection.h"

namespace mirsel {
namespace {

ViewProjector flatView() {
  return newViewProjection([](double x, double y) { return Vec2{10 + 2 * x, 100 - 2 * y}; }, 2);
}

TEST(Projection, TwoDViewOnlyMapsPoints) {
  const ViewProjector p = flatView();
  EXPECT_TRUE(pointVisible(p, -1e9, 1e9));
  const ScreenSegment s = projectSegment(p, 0, 0, 5, 5);
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.a, (Vec2{10, 100}));
  EXPECT_EQ(s.b, (Vec2{20, 90}));
  const Vec2 d = projectedDirection(p, 1, 1, 3, 0);
  EXPECT_NEAR(d.x, 1, 1e-15);
  EXPECT_NEAR(d.y, 0, 1e-15);
  const Vec2 up = projectedDirection(p, 1, 1, 0, 0.5);
  EXPECT_NEAR(up.y, -1, 1e-15);  // y up in the job is y down on the screen
  EXPECT_EQ(projectedDirection(p, 1, 1, 0, 0), (Vec2{0, 0}));
  // A copy shares the closures' state.
  int calls = 0;
  ViewProjector counting = newViewProjection([&calls](double x, double y) { ++calls; return Vec2{x, y}; }, 1);
  const ViewProjector copy = copyViewProjection(counting);
  copy.project(0, 0);
  EXPECT_EQ(calls, 1);
  EXPECT_DOUBLE_EQ(copy.scale, 1);
}

TEST(Projection, SegmentOutOfViewHasNoDirection) {
  ViewProjector p = flatView();
  p.projectClipped = [](double, double, double, double) { return ScreenSegment{}; };
  EXPECT_EQ(projectedDirection(p, 0, 0, 1, 0), (Vec2{0, 0}));
  Canvas c;
  beginCanvas(c, 200, 200);
  drawProjectedLine(c, p, 0, 0, 10, 10, 2, {1, 1, 1, 1});
  fillProjectedPolygon(c, p, {{0, 0}, {10, 0}, {10, 10}}, {1, 1, 1, 1});
  EXPECT_TRUE(c.vertices.empty());
}

TEST(Projection, StartMarkerSquareAndArrow) {
  const ViewProjector p = flatView();
  auto verticesOf = [&](const Path& path) {
    Canvas c;
    beginCanvas(c, 200, 200);
    drawPathStartMarker(c, path, p);
    return c.vertices.size();
  };
  Canvas lineOnly;
  beginCanvas(lineOnly, 200, 200);
  drawLine(lineOnly, {0, 0}, {10, 10}, 2.5, {1, 1, 1, 1});
  const size_t perLine = lineOnly.vertices.size();
  EXPECT_EQ(verticesOf(Path{}), 0u);
  const size_t square = verticesOf(pathFromPoints({{3, 3}}, false));
  EXPECT_GT(square, 0u);
  // A first segment of zero length: the square only.
  EXPECT_EQ(verticesOf(pathFromPoints({{3, 3}, {3, 3}, {9, 4}}, false)), square);
  // Otherwise the square and the two strokes of the arrow.
  EXPECT_EQ(verticesOf(pathFromPoints({{3, 3}, {9, 4}}, false)), square + 2 * perLine);
  // The arrow sits at the middle of the first segment, pointing along it.
  Canvas c;
  beginCanvas(c, 200, 200);
  drawPathStartMarker(c, pathFromPoints({{0, 0}, {20, 0}}, false), p);
  float maxX = -1e9f;
  for (const CanvasVertex& v : c.vertices)
    if (v.y > 90 && v.y < 110 && v.x > 20) maxX = std::max(maxX, v.x);
  EXPECT_NEAR(maxX, 10 + 2 * 10, 3);  // the tip at the midpoint, (20 + 10) px
}

}  // namespace
}  // namespace mirsel
