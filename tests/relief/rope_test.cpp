/*
 * Checks the planar side of a rope relief: settings and labels, where drive paths cross, which
 * pass lies on top, and how paths become drives. ropeCrossings reports a crossing with its drive
 * numbers a and b, the distances sA and sB along those drives, and laterOver, which is true when
 * the pass at sB lies on top. Picks in the settings override the crossing order near a point.
 * toggleCrossingPick edits those picks, so its effect shows only once the crossings are computed
 * again.
 */
#include "relief/rope.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/jsontree.h"
#include "geometry/path.h"

namespace mirsel {
namespace {

// Corners stay where the points put them, so lengths along a path can be worked out by hand.
RopeParams sharp() {
  RopeParams p = defaultRopeParams();
  p.roundCorners = false;
  return p;
}

TEST(RopeSettings, DefaultsAndLabels) {
  RopeParams p = defaultRopeParams();
  EXPECT_EQ(jsonText(ropeParamsToJson(p, {})),
            R"j({"link":"Twisted strands","width":12.0,"height":6.0,"strands":3,"layLength":30.0,"twist":"Right hand (Z)",)j"
            R"j("grooveDepth":35.0,"roundCorners":true,"linkSpacing":0.0,"crossings":"Alternate (knot)",)j"
            R"("crossingHeight":150.0,"picks":[],"baseHeight":0.0,"drive":[]})");
  // These casts give values outside the enums; their labels come out as empty text instead of
  // borrowing the name of a valid choice.
  p.link = RopeLink(3);
  p.twist = TwistHand(2);
  p.crossings = CrossingOrder(7);
  p.picks.push_back({1.5, -2, true});
  Json j = ropeParamsToJson(p, {pathFromPoints({{0, 0}, {1, 0}}, false)});
  EXPECT_EQ(j["link"], "");
  EXPECT_EQ(j["twist"], "");
  EXPECT_EQ(j["crossings"], "");
  EXPECT_EQ(jsonText(j["picks"]), R"([{"x":1.5,"y":-2.0,"laterOver":true}])");
  EXPECT_EQ(j["drive"].size(), 1u);
  EXPECT_EQ(ropeLinkLabel(RopeLink::braided), "Braided");
  EXPECT_EQ(twistHandLabel(TwistHand::left), "Left hand (S)");
  EXPECT_EQ(crossingOrderLabel(CrossingOrder::earlierOnTop), "Earlier pass on top");
}

TEST(RopeCrossings, XFigureEightSquareAndOverlap) {
  std::vector<Path> x = {pathFromPoints({{0, 0}, {10, 10}}, false), pathFromPoints({{0, 10}, {10, 0}}, false)};
  auto cx = ropeCrossings(x, defaultRopeParams());
  ASSERT_EQ(cx.size(), 1u);
  EXPECT_NEAR(cx[0].point.x, 5, 1e-12);
  EXPECT_EQ(cx[0].a, 0);
  EXPECT_EQ(cx[0].b, 1);
  EXPECT_FALSE(cx[0].laterOver);  // the first drive's first crossing goes over
  EXPECT_NEAR(cx[0].dirB.x, std::sqrt(0.5), 1e-12);

  // A figure-eight as one closed path: it crosses itself at (5, 5), half a loop apart.
  auto eight = ropeCrossings({pathFromPoints({{0, 0}, {10, 10}, {10, 0}, {0, 10}}, true)}, sharp());
  ASSERT_EQ(eight.size(), 1u);
  EXPECT_EQ(eight[0].a, 0);
  EXPECT_EQ(eight[0].b, 0);
  // Two diagonals of 14.14 and two sides of 10 make 48.28. The passes through (5, 5) lie at 7.07
  // and 31.21, so they are 24.14 apart.
  double loop = 2 * std::sqrt(200.0) + 20;
  EXPECT_NEAR(eight[0].sB - eight[0].sA, loop / 2, 1e-9);

  // Neighbouring edges share their corner points, yet a plain square must not report these as
  // crossings. The next check covers edges that overlap along one line, which have no single
  // crossing point.
  EXPECT_TRUE(ropeCrossings({pathFromPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true)}, sharp()).empty());
  EXPECT_TRUE(
      ropeCrossings({pathFromPoints({{0, 0}, {10, 0}}, false), pathFromPoints({{5, 0}, {15, 0}}, false)},
                    sharp())
          .empty());
  // Touching at an angle, even at an end point, counts.
  EXPECT_EQ(ropeCrossings({pathFromPoints({{0, 0}, {10, 0}}, false), pathFromPoints({{5, 0}, {5, 8}}, false)},
                          sharp())
                .size(),
            1u);
}

TEST(RopeCrossings, TrefoilAlternates) {
  // The trefoil's projection as one closed path: three self-crossings.
  std::vector<Vec2> pts;
  for (int i = 0; i < 90; ++i) {
    double t = 2 * M_PI * i / 90;
    pts.push_back({std::sin(t) + 2 * std::sin(2 * t), std::cos(t) - 2 * std::cos(2 * t)});
  }
  Path p;
  p.closed = true;
  for (Vec2 v : pts) {
    PathVertex pv;
    pv.p = v * 10;
    p.verts.push_back(pv);
  }
  auto c = ropeCrossings({p}, sharp());
  ASSERT_EQ(c.size(), 3u);
  // Along the drive the passes go over, under, over, ...: every crossing has one pass over and one
  // under, and the sequence of passes alternates.
  struct Pass {
    double s;
    bool over;
  };
  std::vector<Pass> passes;
  // laterOver describes the pass at sB, so the pass at sA is on top exactly when it is false.
  // Sorting by distance then gives six passes in travel order, and those at even positions must be
  // on top.
  for (const auto& k : c) {
    passes.push_back({k.sA, !k.laterOver});
    passes.push_back({k.sB, k.laterOver});
  }
  std::sort(passes.begin(), passes.end(), [](const Pass& l, const Pass& r) { return l.s < r.s; });
  for (size_t i = 0; i < passes.size(); ++i) EXPECT_EQ(passes[i].over, i % 2 == 0) << i;
}

TEST(RopeCrossings, PicksAndToggling) {
  std::vector<Path> x = {pathFromPoints({{0, 0}, {100, 100}}, false), pathFromPoints({{0, 100}, {100, 0}}, false),
                         pathFromPoints({{0, 20}, {100, 20}}, false)};
  RopeParams p = sharp();
  p.crossings = CrossingOrder::laterOnTop;
  auto base = ropeCrossings(x, p);
  ASSERT_EQ(base.size(), 3u);
  for (const auto& c : base) EXPECT_TRUE(c.laterOver);
  // The diagonals meet at (50, 50). A pick 0.05 mm away still claims that crossing and flips it,
  // while the ones at (20, 20) and (80, 20) keep the general order. At 0.06 mm the pick no longer
  // reaches.
  p.picks.push_back({50.05, 50, false});
  auto picked = ropeCrossings(x, p);
  int earlier = 0;
  for (const auto& c : picked) earlier += !c.laterOver;
  EXPECT_EQ(earlier, 1);
  p.picks[0].x = 50.06;
  for (const auto& c : ropeCrossings(x, p)) EXPECT_TRUE(c.laterOver);
  // Toggling the centre crossing adds a second pick, since the one 0.06 mm away does not reach it.
  auto centre = *std::find_if(base.begin(), base.end(), [](const RopeCrossing& c) { return std::fabs(c.point.y - 50) < 1e-9; });
  // The return value is the new laterOver: false on this toggle, true when the crossing is toggled
  // back below. The second toggle rewrites the existing pick, so the list stays at two.
  EXPECT_FALSE(toggleCrossingPick(p, centre));
  EXPECT_EQ(p.picks.size(), 2u);
  for (const auto& c : ropeCrossings(x, p))
    if (std::fabs(c.point.y - 50) < 1e-9) {
      EXPECT_FALSE(c.laterOver);
      EXPECT_TRUE(c.picked);
      EXPECT_TRUE(toggleCrossingPick(p, c));
    }
  EXPECT_EQ(p.picks.size(), 2u);
  EXPECT_TRUE(p.picks[1].laterOver);  // the order's own choice again
}

TEST(RopeDrives, RoundCorners) {
  struct Case {
    double side, radius;
  } cases[] = {{100, 12}, {10, 5}};
  // A side of 100 leaves room for the full radius of 12. A side of 10 limits it to 5, half the
  // side, so the arcs meet and no straight part remains.
  for (const Case& k : cases) {
    RopeParams p = defaultRopeParams();
    auto drives = prepareRopeDrives(
        {pathFromPoints({{0, 0}, {k.side, 0}, {k.side, k.side}, {0, k.side}}, true)}, 0.01, p);
    ASSERT_EQ(drives.size(), 1u);
    // Every point lies on the square's edges or on a quarter arc about (r, r) from each corner.
    double r = k.radius;
    Vec2 centre{k.side - r, k.side - r};
    int onArc = 0;
    for (Vec2 q : drives[0].points)
      if (q.x > k.side - r + 1e-9 && q.y > k.side - r + 1e-9) {
        EXPECT_NEAR(length(q - centre), r, 1e-9);
        ++onArc;
      }
    EXPECT_GT(onArc, 2);
    // For side 100 this is 4 * 76 + 75.4 = 379.4. The drive's chords cut slightly inside the arcs,
    // hence the tolerance.
    double expected = 4 * (k.side - 2 * r) + 2 * M_PI * r;
    EXPECT_NEAR(drives[0].length, expected, 0.05);
    EXPECT_EQ(drives[0].points.front().x, drives[0].points.back().x);
  }
  // A single point and a path of zero length have no direction to follow, so neither yields a
  // drive.
  EXPECT_TRUE(prepareRopeDrives({pathFromPoints({{1, 1}}, false), pathFromPoints({{1, 1}, {1, 1}}, false)},
                                0.01, sharp())
                  .empty());
}

}  // namespace
}  // namespace mirsel
