// The engagement-limited walker along a wall, into a corner and through air, and keep-down links
// through cleared cells.
#include "toolpaths/adaptivewalk.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/polyline.h"

namespace mirsel {
namespace {

Polygons squareWalk(double x0, double y0, double x1, double y1) {
  return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

AdaptiveParams toolWalk(double radius, double stepover) {
  AdaptiveParams p;
  p.toolRadius = radius;
  p.stepover = stepover;
  p.entryRadius = radius;
  return p;
}

// Every half-cell sample of the polyline lands on a free cell.
bool staysFree(const AdaptiveGrid& g, const Polyline& pts) {
  for (size_t i = 1; i < pts.size(); ++i)
    if (!lineClear(g, pts[i - 1], pts[i])) return false;
  return true;
}

TEST(AdaptiveWalk, AlongAStraightWall) {
  // Material above y = 20 only. Travelling along +x with it on the left (conventional), the walker
  // settles where each step cuts a strip one stepover wide.
  AdaptiveParams p = toolWalk(3, 1.2);
  p.hasMaterial = [](double, double y) { return y >= 20; };
  AdaptiveGrid g = buildAdaptiveGrid(squareWalk(0, 0, 100, 40), p);
  const double step = std::max(1.5 * g.cellSize, 0.25 * p.toolRadius);
  WalkResult w = walkCut(g, p, {5, 17}, 0, step);
  ASSERT_EQ(w.path.size(), w.engagement.size());
  ASSERT_GT(w.path.size(), 50u);
  int settled = 0;
  for (size_t i = 1; i < w.path.size(); ++i) {
    EXPECT_LE(w.engagement[i], 1.0f) << i;
    const Vec2 q = w.path[i];
    if (q.x > 30 && q.x < 70) {
      ++settled;
      EXPECT_NEAR(q.y, 20 - 3 + 1.2, 0.3) << "radial engagement of one stepover at x = " << q.x;
      EXPECT_GT(w.engagement[i], 0.8f) << "but not much less either, at x = " << q.x;
    }
  }
  EXPECT_GT(settled, 30);
  EXPECT_EQ(w.engagement[0], 0.0f);
}

TEST(AdaptiveWalk, ThroughAirEndsWhereItStarted) {
  // Nothing within reach of the start: the walker circles through air for a tool radius and drops
  // all of it.
  AdaptiveParams p = toolWalk(3, 1.2);
  p.hasMaterial = [](double x, double) { return x > 70; };
  AdaptiveGrid g = buildAdaptiveGrid(squareWalk(0, 0, 80, 40), p);
  WalkResult w = walkCut(g, p, {20, 20}, 0, 0.75);
  ASSERT_EQ(w.path.size(), 1u);
  EXPECT_EQ(w.path[0].x, 20);
  EXPECT_EQ(w.engagement, std::vector<float>{0.0f});
}

TEST(AdaptiveWalk, IntoACorner) {
  // Material above y = 20 and right of x = 60: following the lower wall into the corner needs a
  // sharp turn, taken with shorter steps, never cutting more than the limit.
  AdaptiveParams p = toolWalk(3, 1.2);
  p.hasMaterial = [](double x, double y) { return y >= 20 || x >= 60; };
  AdaptiveGrid g = buildAdaptiveGrid(squareWalk(0, 0, 100, 40), p);
  const double stepLength = 0.75;
  WalkResult w = walkCut(g, p, {5, 18.2}, 0, stepLength);
  double shortest = stepLength;
  bool turned = false;
  for (size_t i = 1; i < w.path.size(); ++i) {
    EXPECT_LE(w.engagement[i], 1.0f) << i;
    double len = dist(w.path[i - 1], w.path[i]);
    EXPECT_GE(len, 0.5 * g.cellSize - 1e-9);
    EXPECT_LE(len, stepLength + 1e-9);
    shortest = std::min(shortest, len);
    turned = turned || w.path[i].y < 15;
  }
  EXPECT_LT(shortest, stepLength * 0.75) << "the corner was taken with shorter steps";
  EXPECT_TRUE(turned) << "it went on down the other wall";
}

TEST(AdaptiveWalk, ShutInItsOwnHole) {
  // After a plunge every way out cuts a full slot, far over the limit, while ways round inside the
  // hole shave only the soft edges of discs already cut. The walk must end there, not circle on.
  AdaptiveParams p = toolWalk(3, 1.2);
  AdaptiveGrid g = buildAdaptiveGrid(squareWalk(0, 0, 20, 20), p);
  cutDisc(g, 10, 10);
  int32_t c = frontierFrom(g, freeCellNear(g, 10, 10));
  ASSERT_GE(c, 0);
  WalkResult w = walkCut(g, p, cellPoint(g, c), 0, 0.75);
  EXPECT_LT(w.path.size(), 100u);
  EXPECT_LT(polylineLength(w.path, false), 2 * p.toolRadius);
}

TEST(AdaptiveWalk, Links) {
  AdaptiveParams p = toolWalk(3, 1.2);
  AdaptiveGrid g = buildAdaptiveGrid(squareWalk(0, 0, 40, 40), p);
  // A U of cleared slots: along y = 8, up x = 32, back along y = 32.
  for (double x = 8; x <= 32; x += 0.25) cutDisc(g, x, 8);
  for (double y = 8; y <= 32; y += 0.25) cutDisc(g, 32, y);
  for (double x = 8; x <= 32; x += 0.25) cutDisc(g, x, 32);
  AdaptiveGrid untouched = g;

  Polyline straight = linkPath(g, {10, 8}, {30, 8});
  EXPECT_EQ(straight, (Polyline{{10, 8}, {30, 8}}));

  Polyline around = linkPath(g, {10, 8}, {10, 32});
  ASSERT_GE(around.size(), 3u);
  EXPECT_EQ(around.front(), (Vec2{10, 8}));
  EXPECT_EQ(around.back(), (Vec2{10, 32}));
  EXPECT_TRUE(staysFree(g, around));
  double far = 0;
  for (Vec2 q : around) far = std::max(far, q.x);
  EXPECT_GT(far, 31) << "round by the slot at x = 32";
  EXPECT_LT(polylineLength(around, false), 24 + 24 + 24) << "shortcut, not cell by cell";
  EXPECT_EQ(linkPath(g, {10, 8}, {10, 32}), around) << "the same link every time";
  EXPECT_EQ(g.material, untouched.material);
  EXPECT_EQ(g.density, untouched.density);

  EXPECT_TRUE(linkPath(g, {10, 8}, {20, 20}).empty()) << "the goal stands in material";
  EXPECT_TRUE(linkPath(g, {-30, 8}, {10, 32}).empty()) << "the start lies off the grid";
}

}  // namespace
}  // namespace mirsel
