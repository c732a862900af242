// The geometry the mouse tools name: the bulge of an arc given by its centre, reversal that keeps a
// closed path's start, and whether a path's outline touches a rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/segmentgrid.h"

namespace mirsel {
namespace {

constexpr double kPiNames = std::numbers::pi;

TEST(ArcBulge, SweepTakenTheAskedWayRound) {
  struct Case {
    Vec2 start, end, centre;
    bool ccw;
    double sweep;
  };
  const std::vector<Case> cases = {
      {{-1, 0}, {1, 0}, {0, 0}, true, kPiNames},          // lower half, counter-clockwise
      {{-1, 0}, {1, 0}, {0, 0}, false, -kPiNames},        // upper half, clockwise
      {{1, 0}, {0, 1}, {0, 0}, true, kPiNames / 2},
      {{1, 0}, {0, 1}, {0, 0}, false, -1.5 * kPiNames},
      {{0, 1}, {1, 0}, {0, 0}, true, 1.5 * kPiNames},
      {{5, 3}, {3, 5}, {3, 3}, true, kPiNames / 2},       // off the origin
      {{2, 0}, {0, -2}, {0, 0}, false, -kPiNames / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start.x << "," << c.start.y << " ccw " << c.ccw);
    EXPECT_NEAR(arcBulge(c.start, c.end, c.centre, c.ccw), std::tan(c.sweep / 4), 1e-12);
  }
  // Equal ends are a full turn, never an empty arc.
  EXPECT_GT(arcBulge({1, 0}, {1, 0}, {0, 0}, true), 1e12);
  EXPECT_LT(arcBulge({1, 0}, {1, 0}, {0, 0}, false), -1e12);
  // The bulge drawn from it ends where it was asked to and turns about the centre.
  Path p = newPath(false);
  moveTo(p, -1, 0);
  arcTo(p, 1, 0, arcBulge({-1, 0}, {1, 0}, {0, 0}, true));
  const Vec2 mid = pointAt(p, 0, 0.5);
  EXPECT_NEAR(mid.x, 0, 1e-12);
  EXPECT_NEAR(mid.y, -1, 1e-12);
}

TEST(ReverseKeepingStart, ClosedKeepsFirstVertexAndNodeIndicesFollow) {
  Path sq = newPath(true);
  moveTo(sq, 0, 0);
  lineTo(sq, 10, 0);
  arcTo(sq, 10, 10, 0.3);
  lineTo(sq, 0, 10);
  const Path r = reverseKeepingStart(sq);
  ASSERT_EQ(r.verts.size(), 4u);
  EXPECT_TRUE(r.closed);
  EXPECT_EQ(r.verts[0].p, sq.verts[0].p);
  const int32_t n = 4;
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(r.verts[size_t(reversedNodeIndex(n, true, i))].p, sq.verts[size_t(i)].p);
  // The area changes sign: the same outline run the other way.
  EXPECT_NEAR(polygonArea(flattenPath(r, 0.001)), -polygonArea(flattenPath(sq, 0.001)), 1e-6);
  // The arc from (10, 0) to (10, 10) is travelled backwards: it now starts at (10, 10), the node
  // that was 2, with the bulge negated, and ends at the node that was 1.
  const size_t arcAt = size_t(reversedNodeIndex(n, true, 2));
  EXPECT_EQ(r.verts[arcAt].kind, SegmentKind::arc);
  EXPECT_DOUBLE_EQ(r.verts[arcAt].bulge, -0.3);
  EXPECT_EQ(r.verts[(arcAt + 1) % 4].p, (Vec2{10, 0}));
  EXPECT_EQ(r.verts[size_t(reversedNodeIndex(n, true, 1))].kind, SegmentKind::line);

  Path open = newPath(false);
  for (double x : {0.0, 1.0, 3.0}) lineTo(open, x, x * x);
  const Path ro = reverseKeepingStart(open);
  EXPECT_EQ(ro.verts.front().p, (Vec2{3, 9}));
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(ro.verts[size_t(reversedNodeIndex(3, false, i))].p, open.verts[size_t(i)].p);
  EXPECT_EQ(reversedNodeIndex(1, true, 0), 0);
}

TEST(PathTouchesRect, OutlineNotInsideCounts) {
  const Path circle = circlePath(0, 0, 10);
  const Path line = pathFromPoints({{0, 0}, {10, 0}}, false);
  struct Case {
    const Path* path;
    Bounds rect;
    bool want;
  };
  const std::vector<Case> cases = {
      {&circle, {-20, -20, 20, 20}, true},   // bounds inside: at once
      {&circle, {-2, -2, 2, 2}, false},      // inside the disc, away from the outline
      {&circle, {9, -1, 12, 1}, true},       // across the outline
      {&circle, {10, -1, 12, 1}, true},      // the outline's rightmost point on the edge
      {&circle, {8, 8, 12, 12}, false},      // in the bounds' corner, outside the disc
      {&circle, {30, 30, 40, 40}, false},
      {&line, {10, -1, 11, 1}, true},        // the end on the rectangle's edge
      {&line, {3, 1e-9, 4, 1}, false},       // just above
      {&line, {3, 0, 4, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.minX << "," << c.rect.minY << " " << c.rect.maxX << "," << c.rect.maxY);
    EXPECT_EQ(pathTouchesRect(*c.path, c.rect, 0.01), c.want);
  }
}

}  // namespace
}  // namespace mirsel
