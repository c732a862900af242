/*
 * Checks the shared helpers that toolpath operations build on: splitting a cut into pass depths,
 * ordering points by nearest neighbour, turning paths into moves, collecting closed regions and
 * choosing where a ring starts. Most tests feed small shapes whose answers can be worked out by
 * hand. Results that must land on a given coordinate are compared exactly, the rest within a
 * tolerance. The tests share no state; arcOf and grownSquare build fresh input on each call.
 */
#include "toolpaths/buildutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/path.h"
#include "geometry/polyline.h"

namespace mirsel {
namespace {

struct DepthCase {
  const char* what;
  double start, final, step;
  // 0 divides by step, 1 by count, 2 takes the listed depths. The step stays at 2 in the count and
  // list rows to show that it has no effect there.
  int mode;
  int32_t count;
  // Thickness kept back for a final pass. From 1 to 6 with step 2 and 0.5 kept back, the first 4.5
  // needs three passes of 1.5, giving 2.5, 4 and 5.5, then 6.
  double lastPass;
  // May be unsorted. In the listed row 2.00005 merges with 2, and 0 is dropped because it is the
  // start height.
  std::vector<double> listed;
  std::vector<double> want;
};

TEST(PassDepths, Table) {
  const DepthCase cases[] = {
      {"even steps", 0, 6, 2, 0, 0, 0, {}, {2, 4, 6}},
      {"a step that does not divide", 0, 6, 2.5, 0, 0, 0, {}, {2, 4, 6}},
      {"no limit", 0, 6, 0, 0, 0, 0, {}, {6}},
      {"by count", 0, 6, 2, 1, 4, 0, {}, {1.5, 3, 4.5, 6}},
      {"count 0 is one pass", 0, 6, 2, 1, 0, 0, {}, {6}},
      {"separate last pass", 1, 6, 2, 0, 0, 0.5, {}, {2.5, 4, 5.5, 6}},
      {"count with a last pass", 1, 6, 2, 1, 3, 0.5, {}, {3.25, 5.5, 6}},
      {"count 1 takes no last pass", 1, 6, 2, 1, 1, 0.5, {}, {6}},
      {"last pass as deep as the cut is ignored", 0, 6, 2, 0, 0, 6, {}, {2, 4, 6}},
      {"listed", 0, 6, 2, 2, 0, 0, {5, 2, 2.00005, 6, 0}, {2, 5, 6}},
      {"nothing listed", 0, 6, 2, 2, 0, 0, {}, {6}},
      {"start at final", 3, 3, 1, 0, 0, 0, {}, {3}},
      {"start below final", 4, 3, 1, 0, 0, 0, {}, {3}},
      {"tiny step is capped", 0, 1, 1e-300, 0, 0, 0, {}, {}},
      {"NaN step is one pass", 0, 6, std::nan(""), 0, 0, 0, {}, {6}},
  };
  for (const DepthCase& c : cases) {
    std::vector<double> got = passDepthList(c.start, c.final, c.step, c.mode, c.count, c.lastPass, c.listed);
    // An empty expectation marks the row whose step would need far too many passes: the list must
    // stop at kMaxPasses entries and still finish on the final depth.
    if (c.want.empty()) {
      EXPECT_EQ(got.size(), static_cast<size_t>(kMaxPasses)) << c.what;
      EXPECT_EQ(got.back(), c.final) << c.what;
      continue;
    }
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-12) << c.what << " " << i;
    EXPECT_EQ(got.back(), c.final) << c.what;  // exactly, not by accumulation
  }
  // The settings form must give the same depths as the matching table rows, with default settings
  // dividing by step.
  PassSettings byCount;
  byCount.mode = PassMode::count;
  byCount.count = 4;
  EXPECT_EQ(passDepths(0, 6, 2, byCount), std::vector<double>({1.5, 3, 4.5, 6}));
  EXPECT_EQ(passDepths(0, 6, 2, PassSettings{}), std::vector<double>({2, 4, 6}));
  EXPECT_EQ(evenDepths(0, 1, 0.1).back(), 1);
  EXPECT_EQ(evenDepths(0, 1, 0.1).size(), 10u);
  EXPECT_EQ(countDepths(0, 3, 0), std::vector<double>({3}));
  EXPECT_EQ(countDepths(0, 3, 3), std::vector<double>({1, 2, 3}));
}

TEST(BuildUtil, NearestNeighbourOrder) {
  // The two points at distance 1 tie, so the lower index goes first.
  EXPECT_EQ(nearestNeighbourOrder({{10, 0}, {1, 0}, {1, 0}}, {0, 0}), std::vector<int32_t>({1, 2, 0}));
  // After the tie at distance 5 goes to index 0, distances are measured from (5, 0), so (6, 0)
  // comes before (-5, 0).
  EXPECT_EQ(nearestNeighbourOrder({{5, 0}, {-5, 0}, {6, 0}}, {0, 0}), std::vector<int32_t>({0, 2, 1}));
  EXPECT_TRUE(nearestNeighbourOrder({}, {0, 0}).empty());
}

// An arc path of the given sweep (radians, counter-clockwise when positive) about the origin.
Path arcOf(double r, double sweep) {
  Path p = newPath(false);
  moveTo(p, r, 0);
  // The bulge is the tangent of a quarter of the sweep, and its sign carries the direction: 260
  // degrees gives tan 65, about 2.14.
  arcTo(p, r * std::cos(sweep), r * std::sin(sweep), std::tan(sweep / 4));
  return p;
}

TEST(BuildUtil, PathAsMoves) {
  const double deg = std::numbers::pi / 180;
  struct Case {
    const char* what;
    Path path;
    // True when the path must stay a single arc move; otherwise it must be split into straight
    // feeds, as for too wide a sweep or too large a radius.
    bool oneArc;
  } cases[] = {
      {"260 degrees of radius 10", arcOf(10, 260 * deg), true},
      {"clockwise 260 degrees", arcOf(10, -260 * deg), true},
      {"300 degrees", arcOf(10, 300 * deg), false},
      {"radius 6000", arcOf(6000, 10 * deg), false},
  };
  for (const Case& c : cases) {
    auto tp = newToolpath("t", "Profile", nullptr);
    appendPathAsMoves(*tp, c.path, -2, 0.01);
    ASSERT_FALSE(tp->moves.empty()) << c.what;
    Vec2 end = c.path.verts[1].p;
    const Move& last = tp->moves.back();
    EXPECT_EQ(last.x, end.x) << c.what;
    EXPECT_EQ(last.y, end.y) << c.what;
    for (const Move& m : tp->moves) {
      EXPECT_EQ(m.z, -2);
      EXPECT_EQ(m.rate, 0);
    }
    if (c.oneArc) {
      ASSERT_EQ(tp->moves.size(), 1u) << c.what;
      // The bulge sits on the vertex where the arc starts, so verts[0] decides the direction.
      EXPECT_EQ(last.kind, c.path.verts[0].bulge > 0 ? MoveKind::arcCcw : MoveKind::arcCw) << c.what;
      EXPECT_NEAR(last.cx, 0, 1e-9);
      EXPECT_NEAR(last.cy, 0, 1e-9);
    } else {
      EXPECT_GT(tp->moves.size(), 1u) << c.what;
      for (const Move& m : tp->moves) {
        EXPECT_EQ(m.kind, MoveKind::feed);
        // The arcs are centred on the origin, so a point's distance from there is its radius; the
        // limit is the 0.01 tolerance plus a little slack.
        EXPECT_NEAR(std::hypot(m.x, m.y), std::hypot(end.x, end.y), 0.011) << c.what;
      }
    }
  }

  // A closed square: four feeds back to the start. A Bézier ends exactly at its end. An arc too flat
  // to have a circle is a straight line, not a half turn.
  auto tp = newToolpath("t", "Profile", nullptr);
  appendPathAsMoves(*tp, rectPath(0, 0, 10, 5), 0, 0.01);
  ASSERT_EQ(tp->moves.size(), 4u);
  EXPECT_EQ(tp->moves[3].x, 0);
  EXPECT_EQ(tp->moves[3].y, 0);
  tp->moves.clear();
  Path b = newPath(false);
  moveTo(b, 0, 0);
  cubicTo(b, 0, 10, 10, 10, 10, 0);
  appendPathAsMoves(*tp, b, 0, 0.01);
  EXPECT_GT(tp->moves.size(), 4u);
  EXPECT_EQ(tp->moves.back().x, 10);
  EXPECT_EQ(tp->moves.back().y, 0);
  tp->moves.clear();
  Path flat = newPath(false);
  moveTo(flat, 0, 0);
  arcTo(flat, 10, 0, 1e-13);
  appendPathAsMoves(*tp, flat, 0, 0.01);
  ASSERT_EQ(tp->moves.size(), 1u);
  EXPECT_EQ(tp->moves[0].kind, MoveKind::feed);
  tp->moves.clear();
  appendPathAsMoves(*tp, newPath(true), 0, 0.01);
  EXPECT_TRUE(tp->moves.empty());
}

TEST(BuildUtil, ClosedRegionTakesOnlyClosedPaths) {
  Path open = pathFromPoints({{0, 0}, {50, 0}, {50, 50}}, false);
  // Closed, but two points enclose no area, so it must be dropped like the open path.
  Path two = pathFromPoints({{0, 0}, {50, 50}}, true);
  Polygons r = closedRegion({open, two, rectPath(0, 0, 10, 10), rectPath(2, 2, 2, 2)}, 0.01);
  ASSERT_EQ(r.size(), 2u);
  // Absolute values make the sum independent of winding: 100 for the outer square plus 4 for the 2
  // x 2 hole.
  EXPECT_NEAR(std::fabs(polygonArea(r[0])) + std::fabs(polygonArea(r[1])), 104, 1e-9);
  EXPECT_TRUE(insidePolygons(r, 1, 1));
  EXPECT_FALSE(insidePolygons(r, 3, 3));  // the hole
}

TEST(BuildUtil, RotateRing) {
  const Polyline ring = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // A fraction this close to 0 snaps to the segment's first vertex, so no near-duplicate point is
  // added.
  Polyline a = rotateRing(ring, 1, 0.00000001);
  ASSERT_EQ(a.size(), 4u);
  EXPECT_TRUE(a[0] == Vec2(10, 0));
  // Halfway along segment 1 a new start (10, 5) is inserted, and the old vertex (10, 0) moves to
  // the end.
  Polyline b = rotateRing(ring, 1, 0.5);
  ASSERT_EQ(b.size(), 5u);
  EXPECT_TRUE(b[0] == Vec2(10, 5));
  EXPECT_TRUE(b[1] == Vec2(10, 10));
  EXPECT_TRUE(b[4] == Vec2(10, 0));
  Polyline c = rotateRing(ring, 3, 0.9999999999);  // the closing segment's end is the first point
  EXPECT_TRUE(c[0] == Vec2(0, 0));
  EXPECT_EQ(c.size(), 4u);

  EXPECT_TRUE(rotateRingToNearest(ring, {12, 3})[0] == Vec2(10, 3));
  EXPECT_NEAR(arcLengthAtNearest(ring, {12, 3}), 13, 1e-12);
  // The nearest point is (0, 4) on the closing side: three full sides make 30, plus 6 down from
  // (0, 10).
  EXPECT_NEAR(arcLengthAtNearest(ring, {-1, 4}), 36, 1e-12);
}

// A 10 x 10 square grown by 1 with rounded corners, started somewhere in its bottom side.
Polyline grownSquare() {
  Polyline r;
  const Vec2 corners[] = {{10, 0}, {10, 10}, {0, 10}, {0, 0}};
  // Start angle of each corner's quarter circle in degrees, matching the order of corners so the
  // ring runs counter-clockwise.
  const double a0[] = {-90, 0, 90, 180};
  r.push_back({4, -1});
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k <= 9; ++k) {
      double a = (a0[c] + k * 10) * std::numbers::pi / 180;
      r.push_back(corners[c] + Vec2{std::cos(a), std::sin(a)});
    }
  return r;
}

TEST(BuildUtil, AlignRingStart) {
  Polyline ring = grownSquare();
  // Source starting at a corner: the ring starts in the middle of the rounded corner.
  Polyline fromCorner = alignRingStart(ring, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0.01);
  // Every vertex of the rounded corner is equally far from (0, 0), so nearness alone cannot choose
  // one; the middle lies at 225 degrees, between the vertices at 220 and 230.
  EXPECT_NEAR(fromCorner[0].x, -std::sqrt(0.5), 0.01);
  EXPECT_NEAR(fromCorner[0].y, -std::sqrt(0.5), 0.01);
  // Moving the start, even with a point inserted on an edge, must leave the shape unchanged.
  EXPECT_NEAR(std::fabs(polygonArea(fromCorner)), std::fabs(polygonArea(ring)), 1e-9);
  // Source starting along a side: the ring starts beside it.
  Polyline fromSide = alignRingStart(ring, {{6, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 0.01);
  EXPECT_NEAR(fromSide[0].x, 6, 1e-9);
  EXPECT_NEAR(fromSide[0].y, -1, 1e-9);
  // Short rings and sources are left alone.
  EXPECT_EQ(alignRingStart({{0, 0}, {1, 0}}, ring, 0.01).size(), 2u);
  EXPECT_TRUE(alignRingStart(ring, {{0, 0}, {1, 0}}, 0.01)[0] == ring[0]);
}

}  // namespace
}  // namespace mirsel
