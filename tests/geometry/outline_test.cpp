#include "geometry/outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "base/errors.h"
#include "geometry/contour.h"
#include "geometry/polyline.h"

namespace mirsel {
namespace {

// The staircase outline of a 0/1 mask, traced the way pictures are: origin 0, cell 1, level 0.5.
Polyline tracedMask(int32_t cols, int32_t rows, const std::function<bool(double, double)>& inside) {
  SampleFn fn = [&](int32_t c, int32_t r) { return inside(c + 0.5, r + 0.5) ? 1.0 : 0.0; };
  Polygons rings = traceContours(cols, rows, fn, 0, 0, 1, 0.5, 0, false, nullptr);
  EXPECT_EQ(rings.size(), 1u);
  return rings.empty() ? Polyline{} : rings[0];
}

// Every output vertex is near a true corner or on a true side; every corner is matched.
void expectPolygonNear(const Polyline& got, const Polyline& corners, double cornerTol, double sideTol) {
  for (Vec2 c : corners) {
    double best = 1e9;
    for (Vec2 p : got) best = std::min(best, dist(p, c));
    EXPECT_LE(best, cornerTol) << "corner (" << c.x << ", " << c.y << ")";
  }
  for (Vec2 p : got) {
    double best = 1e9;
    for (Vec2 c : corners) best = std::min(best, dist(p, c));
    for (size_t k = 0; k < corners.size(); ++k) {
      best = std::min(best, distToSegment(corners[k], corners[(k + 1) % corners.size()], p));
    }
    EXPECT_LE(best, sideTol) << "vertex (" << p.x << ", " << p.y << ")";
  }
  EXPECT_NEAR(polygonArea(got), polygonArea(corners), 0.02 * polygonArea(corners));
}

TEST(OutlineTest, TracedRectangleGetsItsCorners) {
  // Samples 5..24 by 4..13 inside: the outline lies halfway to the outside samples.
  Polyline ring = tracedMask(30, 20, [](double x, double y) { return x > 5 && x < 25 && y > 4 && y < 14; });
  Polyline out = simplifyClosedPolyline(ring, 0.5);
  // The ring starts on the bottom side one cell from a corner; that corner, seen through the
  // chamfer of the staircase, lands a little off.
  EXPECT_LE(out.size(), 5u);
  expectPolygonNear(out, {{5, 4}, {25, 4}, {25, 14}, {5, 14}}, 0.35, 0.05);
}

TEST(OutlineTest, TracedRotatedSquareAndTriangle) {
  const double a = 30 * std::numbers::pi / 180;
  const Vec2 c{25.3, 24.8}, u{std::cos(a), std::sin(a)}, v{-std::sin(a), std::cos(a)};
  Polyline square;
  for (Vec2 s : {Vec2{-1, -1}, Vec2{1, -1}, Vec2{1, 1}, Vec2{-1, 1}})
    square.push_back(c + 11 * s.x * u + 11 * s.y * v);
  Polyline ring = tracedMask(50, 50, [&](double x, double y) { return insidePolygon(square, x, y); });
  Polyline out = simplifyClosedPolyline(ring, 1);
  EXPECT_LE(out.size(), 5u);
  EXPECT_GT(polygonArea(out), 0);
  expectPolygonNear(out, square, 0.8, 0.4);

  const Polyline tri{{6.2, 5.1}, {44.7, 9.3}, {18.4, 40.6}};
  Polyline traced = tracedMask(50, 48, [&](double x, double y) { return insidePolygon(tri, x, y); });
  Polyline simple = simplifyClosedPolyline(traced, 0.8);
  EXPECT_LE(simple.size(), 4u);
  expectPolygonNear(simple, tri, 1.0, 0.4);
}

TEST(OutlineTest, TracedDiscStaysRound) {
  // Neighbouring sides meet at shallow angles: vertices go halfway between the two fitted lines
  // and stay close to the circle.
  Polyline ring = tracedMask(60, 60, [](double x, double y) { return std::hypot(x - 30.2, y - 29.7) < 22; });
  Polyline out = simplifyClosedPolyline(ring, 0.5);
  EXPECT_LT(out.size(), ring.size() / 3);
  EXPECT_GT(out.size(), 12u);
  for (Vec2 p : out) EXPECT_NEAR(std::hypot(p.x - 30.2, p.y - 29.7), 22, 1.0);
  EXPECT_NEAR(polygonArea(out), std::numbers::pi * 22 * 22, 0.02 * std::numbers::pi * 22 * 22);
}

TEST(OutlineTest, KeptPointsPairedWithTheirCorners) {
  // On a curve each corner lies outside the outline, where the lines fitted on either side meet;
  // the kept point it came from lies on the traced outline itself. The field falls off smoothly
  // across the circle, like an anti-aliased picture, so the traced outline follows it closely.
  const Vec2 c{30.2, 29.7};
  SampleFn fn = [&](int32_t col, int32_t row) {
    return std::clamp(22.5 - std::hypot(col + 0.5 - c.x, row + 0.5 - c.y), 0.0, 1.0);
  };
  Polygons rings = traceContours(60, 60, fn, 0, 0, 1, 0.5, 0, false, nullptr);
  ASSERT_EQ(rings.size(), 1u);
  const Polyline& ring = rings[0];
  const std::vector<OutlineVertex> got = simplifyClosedOutline(ring, 0.75);
  const Polyline corners = simplifyClosedPolyline(ring, 0.75);
  ASSERT_EQ(got.size(), corners.size());
  size_t next = 0;  // kept points come in the ring's order
  double tracedR = 0, cornerR = 0;
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].corner, corners[k]) << k;
    while (next < ring.size() && !(ring[next] == got[k].traced)) ++next;
    ASSERT_LT(next, ring.size()) << "vertex " << k << " is not a later point of the ring";
    ++next;
    tracedR += dist(got[k].traced, c) / static_cast<double>(got.size());
    cornerR += dist(got[k].corner, c) / static_cast<double>(got.size());
  }
  EXPECT_NEAR(tracedR, 22, 0.1);
  EXPECT_GT(cornerR, tracedR + 0.1);

  // A ring given back unchanged pairs every point with itself.
  const Polyline tri{{0, 0}, {5, 0}, {0, 5}};
  const std::vector<OutlineVertex> same = simplifyClosedOutline(tri, 1);
  ASSERT_EQ(same.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(same[k].traced, tri[k]);
    EXPECT_EQ(same[k].corner, tri[k]);
  }
}

TEST(OutlineTest, ExactShapes) {
  struct Case {
    const char* name;
    Polyline in;
    double tol;
    Polyline want;  // empty: the input comes back
  };
  Polyline square;  // 10 x 10, starting in the middle of its bottom side, a point every 0.5
  for (int k = 10; k < 20; ++k) square.push_back({k * 0.5, 0});
  for (int k = 0; k < 20; ++k) square.push_back({10, k * 0.5});
  for (int k = 0; k < 20; ++k) square.push_back({10 - k * 0.5, 10});
  for (int k = 0; k < 20; ++k) square.push_back({0, 10 - k * 0.5});
  for (int k = 0; k < 10; ++k) square.push_back({k * 0.5, 0});
  const Case cases[] = {
      {"first point mid-side stays on the side", square, 0.1, {{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
      {"three points", {{0, 0}, {5, 0}, {0, 5}}, 1, {}},
      {"tolerance 0", {{0, 0}, {5, 0}, {5, 5}, {0, 5}}, 0, {}},
      {"negative tolerance", {{0, 0}, {5, 0}, {5, 5}, {0, 5}}, -1, {}},
      // Every corner within the spacing of 1 of the first: a collapse to one point.
      {"smaller than the spacing", {{0, 0}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}}, 0.1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Polyline out = simplifyClosedPolyline(c.in, c.tol);
    const Polyline& want = c.want.empty() ? c.in : c.want;
    ASSERT_EQ(out.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
      EXPECT_NEAR(out[k].x, want[k].x, 1e-9) << k;
      EXPECT_NEAR(out[k].y, want[k].y, 1e-9) << k;
    }
  }
}

TEST(OutlineTest, CornersCloseAcrossTheClosingEdgeCollapse) {
  // The notch at (0.5, 0.5) is significant but within the spacing of the first point: it goes.
  Polyline ring{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {0.5, 0.5}};
  Polyline out = simplifyClosedPolyline(ring, 0.3);
  ASSERT_EQ(out.size(), 4u);
  expectPolygonNear(out, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0.6, 0.6);
}

TEST(OutlineTest, FitLine) {
  const Polyline sq{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  struct Case {
    const char* name;
    Polyline ring;
    int32_t i0, i1;
    Vec2 point, dir;
  };
  const Case cases[] = {
      {"forward along x", {{0, 0}, {1, 0}, {3, 0}, {3, 3}}, 0, 2, {1.5, 0}, {1, 0}},
      {"backward along x", {{3, 0}, {1, 0}, {0, 0}, {3, 3}}, 0, 2, {1.5, 0}, {-1, 0}},
      {"upward", {{2, 0}, {2, 1}, {2, 5}, {9, 9}}, 0, 2, {2, 2.5}, {0, 1}},
      {"wraps past index 0", {{4, 1}, {4, 3}, {9, 9}, {4, -1}}, 3, 1, {4, 1}, {0, 1}},
      // Two equal legs at a right angle: the principal axis is their diagonal.
      {"corner", sq, 0, 2, {3, 1}, {std::sqrt(0.5), std::sqrt(0.5)}},
      {"same index", sq, 1, 1, {4, 0}, {0, 0}},
      {"zero-length stretch", {{1, 1}, {1, 1}, {1, 1}, {5, 5}}, 0, 2, {1, 1}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FittedLine l = fitLine(c.ring, c.i0, c.i1);
    EXPECT_NEAR(l.point.x, c.point.x, 1e-12);
    EXPECT_NEAR(l.point.y, c.point.y, 1e-12);
    EXPECT_NEAR(l.dir.x, c.dir.x, 1e-12);
    EXPECT_NEAR(l.dir.y, c.dir.y, 1e-12);
  }
  EXPECT_THROW(fitLine(sq, 0, 4), IndexError);
  EXPECT_THROW(fitLine(sq, -1, 2), IndexError);
}

TEST(OutlineTest, MarkDouglasPeuckerIsStrict) {
  const Polyline pts{{0, 0}, {1, 1}, {2, 0.5}, {3, 0}, {4, 0}};
  std::vector<bool> keep(pts.size(), false);
  markDouglasPeucker(pts, 0, 4, 1.0, keep);  // (1, 1) lies exactly 1 from the chord: not kept
  EXPECT_EQ(keep, std::vector<bool>(5, false));
  markDouglasPeucker(pts, 0, 4, 0.1, keep);
  EXPECT_EQ(keep, (std::vector<bool>{false, true, false, true, false}));
  EXPECT_THROW(markDouglasPeucker(pts, 0, 5, 1.0, keep), IndexError);
}

}  // namespace
}  // namespace mirsel
