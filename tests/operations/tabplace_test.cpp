// Model tab placement: four tabs on a square near the even positions along its perimeter (shapely
// measures where they landed), no tab on a hole, a straight stretch winning over a corner, a notch
// shortening the room, and the nearest outline point.
#include "operations/tabplace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ops_oracle.h"

namespace mirsel {
namespace {

Polyline squareTabplace(double x0, double y0, double side, bool ccw = true) {
  Polyline r{{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
  if (!ccw) std::reverse(r.begin(), r.end());
  return r;
}

// Positions along the ring (and distances from it) of the spots, by shapely.
std::vector<std::pair<double, double>> perimeterPositions(const Polyline& ring, const std::vector<TabSpot>& spots) {
  camtest::OpsOracle o;
  o.ring("ring", ring);
  for (const TabSpot& s : spots) o.line("pt", {s.point.x, s.point.y});
  std::vector<std::pair<double, double>> out;
  for (const camtest::OpsAnswer& a : o.ask("perim")) out.push_back({a.numbers.at(0), a.numbers.at(1)});
  return out;
}

TEST(TabPlacement, SquareGetsFourTabsNearTheEvenPositions) {
  Polyline sq = squareTabplace(0, 0, 100);
  std::vector<TabSpot> spots = placeTabs({sq}, 4, 8, 30);
  ASSERT_EQ(spots.size(), 4u);
  auto pos = perimeterPositions(sq, spots);
  ASSERT_EQ(pos.size(), 4u);
  const double v = 400.0 / 96;
  const double ideal[] = {50, 150, 250, 350};
  const Vec2 normals[] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_LT(pos[k].second, 1e-9);
    // The nearest candidate, the first of two equally near ones: half a spacing before the ideal.
    EXPECT_NEAR(pos[k].first, ideal[k] - v / 2, 1e-9);
    EXPECT_NEAR(spots[k].normal.x, normals[k].x, 1e-12);
    EXPECT_NEAR(spots[k].normal.y, normals[k].y, 1e-12);
  }
  // The same square clockwise: the normals still point out.
  std::vector<TabSpot> cw = placeTabs({squareTabplace(0, 0, 100, false)}, 4, 8, 30);
  ASSERT_EQ(cw.size(), 4u);
  for (const TabSpot& s : cw) {
    Vec2 out = s.point + s.normal;
    EXPECT_TRUE(out.x < 0 || out.x > 100 || out.y < 0 || out.y > 100);
  }
}

TEST(TabPlacement, HoleGetsNoTab) {
  Polyline outer = squareTabplace(0, 0, 100), hole = squareTabplace(30, 30, 40, false);
  std::vector<TabSpot> spots = placeTabs({hole, outer}, 6, 8, 30);
  ASSERT_EQ(spots.size(), 6u);
  auto pos = perimeterPositions(outer, spots);
  for (const auto& p : pos) EXPECT_LT(p.second, 1e-9);
  EXPECT_EQ(outerOutlines({hole, outer}).size(), 1u);
}

TEST(TabPlacement, CornerLosesToAStraightStretch) {
  // One tab: the ideal position 200 is the corner (100, 100). Spots within a tab width of it have
  // no room; the winner lies on a side at least a tab width from the corner.
  std::vector<TabSpot> spots = placeTabs({squareTabplace(0, 0, 100)}, 1, 8, 30);
  ASSERT_EQ(spots.size(), 1u);
  Vec2 p = spots[0].point;
  double fromCorner = std::hypot(p.x - 100, p.y - 100);
  EXPECT_GE(fromCorner, 8);
  EXPECT_LT(fromCorner, 8 + 400.0 / 24);
  EXPECT_TRUE(std::fabs(p.x - 100) < 1e-9 || std::fabs(p.y - 100) < 1e-9);
  EXPECT_DOUBLE_EQ(tabRoomAt({squareTabplace(0, 0, 100)}, {100, 98}, {1, 0}, 8, 30), 0.001);
  EXPECT_DOUBLE_EQ(tabRoomAt({squareTabplace(0, 0, 100)}, {100, 50}, {1, 0}, 8, 30), 30);
}

TEST(TabPlacement, OutlineInFrontShortensTheRun) {
  // A second part 10 mm beyond the right side: a tab going out there stops short of it.
  std::vector<Polyline> parts{squareTabplace(0, 0, 100), squareTabplace(110, 0, 100)};
  double room = tabRoomAt(parts, {100, 50}, {1, 0}, 8, 30);
  EXPECT_GT(room, 0.5 * 8 - 1e-9);
  EXPECT_LT(room, 10 / 0.7);
  EXPECT_DOUBLE_EQ(freeRunAlong(parts, {100, 50}, {0, 0}, 8, 30), std::max(8.0 - 2, 4.0));
}

TEST(TabPlacement, NothingToPlaceOrFind) {
  EXPECT_TRUE(placeTabs({squareTabplace(0, 0, 100)}, 0, 8, 30).empty());
  EXPECT_TRUE(placeTabs({squareTabplace(0, 0, 100)}, -3, 8, 30).empty());
  EXPECT_TRUE(placeTabs({{{0, 0}, {10, 0}}}, 4, 8, 30).empty());
  EXPECT_TRUE(placeTabs({}, 4, 8, 30).empty());
  OutlineHit none = nearestOutlinePoint({}, 1, 2);
  EXPECT_FALSE(none.found);
  EXPECT_EQ(none.distance, std::numeric_limits<double>::infinity());
  OutlineHit hit = nearestOutlinePoint({squareTabplace(0, 0, 100)}, 50, -7);
  ASSERT_TRUE(hit.found);
  EXPECT_DOUBLE_EQ(hit.point.x, 50);
  EXPECT_DOUBLE_EQ(hit.point.y, 0);
  EXPECT_DOUBLE_EQ(hit.distance, 7);
  EXPECT_DOUBLE_EQ(hit.normal.y, -1);
}

TEST(TabPlacement, DamagedOutlinesFinish) {
  double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (double bad : {nan, 1e300, inf}) {
    Polyline r = squareTabplace(0, 0, 100);
    r[2].x = bad;
    placeTabs({r}, 4, 8, 30);
    placeTabs({squareTabplace(0, 0, 100)}, 4, bad, bad);
    nearestOutlinePoint({r}, bad, 3);
    freeRunAlong({r}, {0, 0}, {1, 0}, 1, bad);
    freeRunAlong({squareTabplace(0, 0, 100)}, {0, 0}, {1, 0}, 0, 1e300);
  }
}

}  // namespace
}  // namespace mirsel
