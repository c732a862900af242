// The region operations of area clearing and the entry, return and link pieces of adaptive clearing
// and V-Carve, case by case.
#include "toolpaths/clearing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/offset.h"
#include "geometry/polyline.h"
#include "toolpaths/adaptiveclear.h"
#include "toolpaths/carvelinks.h"

namespace mirsel {
namespace {

// Small squares, rings and point lists with hand-worked results are passed straight to the
// clearing, adaptive and V-Carve helpers, and the returned rings or appended moves are compared
// with them. Outer rings run counter-clockwise and islands clockwise, so an island is a square
// passed through the reversing helper. Functions that append moves write into a toolpath which
// each case either creates anew or clears first, so that move indices count from zero. Most tests
// loop over a table of cases and print the case's label or number when one fails.
Polyline squareClearing(double x, double y, double s) {
  return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
}

// Takes the ring by value, so the caller's copy keeps its order. Turning a counter-clockwise
// square around gives the clockwise ring that marks an island.
Polyline reversed(Polyline r) {
  std::reverse(r.begin(), r.end());
  return r;
}

// There is no tool here, so a test that needs a diameter or feed rates has to set one. The safe
// height of 5 is above every depth used below.
Toolpath freshToolpath() {
  Toolpath tp = newToolpath("t", "Pocket", nullptr);
  tp->safeZ = 5;
  return tp;
}

TEST(Clearing, RampIntoRing) {
  struct Case {
    const char* what;
    Polyline points;
    bool closed;
    double fromZ, toZ;
    RampKind kind;
    double distance;
    // Index of the ring vertex where the last move stands, so the rest of the cut can go on from
    // there. It is 2 when the ramp ends inside the edge before vertex 2, and 0 when the tool is
    // back at the start.
    int32_t wantK;
    std::vector<Vec3> want;  // every move's end, when given
  };
  const Polyline sq = squareClearing(0, 0, 10);
  // A 15 mm ramp dropping 2 uses the whole first edge (10/15 of the drop) and 5 mm of the second,
  // then feeds level to (10, 10). A 100 mm ramp is cut down to the ring's 40 mm, so a drop of 4
  // loses 1 per edge. The open line goes 4 mm out and 4 mm back, losing 1 on each leg.
  const Case cases[] = {
      {"already down", sq, true, -2, -2, RampKind::rkLinear, 5, 0, {{0, 0, -2}}},
      {"no ramp kind", sq, true, 0, -2, RampKind::rkNone, 5, 0, {{0, 0, -2}}},
      {"no distance", sq, true, 0, -2, RampKind::rkLinear, 1e-7, 0, {{0, 0, -2}}},
      {"linear, ends inside the second edge",
       sq, true, 0, -2, RampKind::rkLinear, 15, 2, {{0, 0, 0}, {10, 0, -2.0 * 10 / 15}, {10, 5, -2}, {10, 10, -2}}},
      {"linear, longer than the ring",
       sq, true, 0, -4, RampKind::rkLinear, 100, 0,
       {{0, 0, 0}, {10, 0, -1}, {10, 10, -2}, {0, 10, -3}, {0, 0, -4}, {0, 0, -4}}},
      {"open line ramps by zigzag", {{0, 0}, {10, 0}}, false, 0, -2, RampKind::rkLinear, 4, 0,
       {{0, 0, 0}, {4, 0, -1}, {0, 0, -2}}},
  };
  for (const Case& c : cases) {
    Toolpath tp = freshToolpath();
    int32_t k = rampIntoRing(*tp, c.points, c.closed, c.fromZ, c.toZ, c.kind, c.distance, 0);
    EXPECT_EQ(k, c.wantK) << c.what;
    // This has to stop the test on a mismatch, because the loop below indexes both lists by the
    // expected size.
    ASSERT_EQ(tp->moves.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_NEAR(tp->moves[i].x, c.want[i].x, 1e-9) << c.what << " move " << i;
      EXPECT_NEAR(tp->moves[i].y, c.want[i].y, 1e-9) << c.what << " move " << i;
      EXPECT_NEAR(tp->moves[i].z, c.want[i].z, 1e-9) << c.what << " move " << i;
    }
  }
}

// The drop of 0.2 needs at least two legs under this limit. The difference is signed, so only
// descending too fast fails, and the second check keeps the ramp from going below its target.
TEST(Clearing, ShallowZigzagLegsAreAtMostATenthDeep) {
  Toolpath tp = freshToolpath();
  rampIntoRing(*tp, squareClearing(0, 0, 10), true, 0, -0.2, RampKind::rkZigzag, 5, 0);
  double z = 0;
  for (const Move& m : tp->moves) {
    EXPECT_LE(z - m.z, 0.1 + 1e-9);
    EXPECT_GE(m.z, -0.2 - 1e-9);
    z = m.z;
  }
  // The zigzag must finish on the ring's first point at full depth, so that the ring can then be
  // cut from its beginning.
  EXPECT_DOUBLE_EQ(tp->moves.back().x, 0);
  EXPECT_DOUBLE_EQ(tp->moves.back().y, 0);
  EXPECT_DOUBLE_EQ(tp->moves.back().z, -0.2);
}

TEST(Clearing, RingStartNear) {
  // A rounded rectangle whose corner arcs are flattened into eight equal chords.
  Polyline rounded;
  // Nine points a sixteenth of pi apart make a quarter turn of radius 5. The four calls follow
  // each other counter-clockwise, and the straight sides are simply the gaps between one arc's
  // last point and the next arc's first.
  auto arc = [&](Vec2 c, double a0) {
    for (int k = 0; k <= 8; ++k) {
      double a = a0 + k * std::numbers::pi / 16;
      rounded.push_back({c.x + 5 * std::cos(a), c.y + 5 * std::sin(a)});
    }
  };
  arc({25, 5}, -std::numbers::pi / 2);
  arc({25, 25}, 0);
  arc({5, 25}, std::numbers::pi / 2);
  arc({5, 5}, std::numbers::pi);
  Polyline circle;
  for (int k = 0; k < 36; ++k) circle.push_back({10 * std::cos(k * std::numbers::pi / 18), 10 * std::sin(k * std::numbers::pi / 18)});
  struct Case {
    const char* what;
    Polyline ring;
    Vec2 from;
    Vec2 want;
  };
  const double c45 = 5 * std::cos(std::numbers::pi / 4);
  // Both arc cases lie on the 45 degree diagonal of the top right corner, where the middle vertex
  // of the arc is the nearest one. From about 55 mm away the start still goes to (30, 25), where
  // the arc begins. From 0.1 mm outside the arc the middle vertex itself is taken. The circle has
  // no straight side for an arc to begin at, so its nearest vertex is expected.
  const Case cases[] = {
      {"rectangle: nearest corner", squareClearing(0, 0, 10), {12, 11}, {10, 10}},
      {"rectangle: corner, from the inside", squareClearing(0, 0, 10), {1, 2}, {0, 0}},
      {"circle: nearest vertex", circle, {0, 20}, {10 * std::cos(std::numbers::pi / 2), 10}},
      {"arc, from far off: where the arc begins", rounded, {25 + 3 * c45 * 4, 25 + 3 * c45 * 4}, {30, 25}},
      {"arc, from close by: the nearest vertex", rounded, {25 + 1.02 * c45, 25 + 1.02 * c45}, {25 + c45, 25 + c45}},
  };
  for (const Case& c : cases) {
    Polyline r = ringStartNear(c.ring, c.from.x, c.from.y);
    // An equal count means the ring is started elsewhere without gaining or losing a vertex.
    ASSERT_EQ(r.size(), c.ring.size()) << c.what;
    EXPECT_NEAR(r[0].x, c.want.x, 1e-9) << c.what;
    EXPECT_NEAR(r[0].y, c.want.y, 1e-9) << c.what;
  }
}

TEST(Clearing, SegmentInsideRegion) {
  const Polygons region{squareClearing(0, 0, 20), reversed(squareClearing(8, 8, 4))};
  // Growing by 0.02 puts the line y = 0 slightly inside the region, so a link running exactly
  // along the original wall is accepted.
  const Polygons grown = offsetPolygons(region, 0.02, 0.01, JoinKind::round);
  struct Case {
    const char* what;
    const Polygons* region;
    Vec2 a, b;
    bool want;
  };
  // The segment from (2, 14) to (14, 2) follows x + y = 16 and meets the island only at its corner
  // (8, 8), and that touch is enough to refuse it. A segment of no length is judged by its single
  // point.
  const Case cases[] = {
      {"inside", &region, {2, 2}, {18, 4}, true},
      {"midpoint in the island", &region, {6, 10}, {14, 10}, false},
      {"through the island's corner", &region, {2, 14}, {14, 2}, false},
      {"crossing the outer wall", &region, {10, 2}, {25, 2}, false},
      {"along the wall of the grown region", &grown, {0, 0}, {20, 0}, true},
      {"no length", &region, {3, 3}, {3, 3}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(segmentInsideRegion(*c.region, c.a.x, c.a.y, c.b.x, c.b.y), c.want) << c.what;
}

TEST(Clearing, StepoversThatCannotClear) {
  const Polygons region{squareClearing(0, 0, 20)};
  // A zero, negative, tiny or non-finite stepover must give an empty result instead of a loop that
  // never ends or a huge number of passes.
  for (double s : {0.0, -1.0, 1e-7, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_TRUE(offsetLevels(region, s, 0.01, 10000).empty()) << s;
    EXPECT_TRUE(rasterLines(region, s, 0).empty()) << s;
  }
  EXPECT_EQ(offsetLevels(region, 3, 0.01, 10000).size(), 4u);  // 20, 14, 8, 2 wide
  // The last argument caps the number of levels, so only two of the four are returned.
  EXPECT_EQ(offsetLevels(region, 3, 0.01, 2).size(), 2u);
}

TEST(Clearing, RasterAndClipping) {
  const Polygons region{squareClearing(0, 0, 20), reversed(squareClearing(8, 8, 4))};
  // The line at y = 10 sticks out 5 mm on both sides and crosses the island from x = 8 to 12,
  // which leaves 0 to 8 and 12 to 20, in the direction of travel.
  std::vector<Segment> pieces = clipSegmentToRegion(region, -5, 10, 25, 10);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_NEAR(pieces[0].a.x, 0, 1e-9);
  EXPECT_NEAR(pieces[0].b.x, 8, 1e-9);
  EXPECT_NEAR(pieces[1].a.x, 12, 1e-9);
  EXPECT_NEAR(pieces[1].b.x, 20, 1e-9);
  EXPECT_TRUE(rasterLines({}, 1, 0).empty());
  // Angle 0: lines along +X from the front (low y) upwards, each clipped by the island.
  auto lines = rasterLines(region, 3, 0);
  ASSERT_FALSE(lines.empty());
  double y = -1;
  for (const auto& line : lines) {
    EXPECT_GT(line[0].a.y, y);
    y = line[0].a.y;
    EXPECT_LT(line[0].a.x, line[0].b.x);
    EXPECT_EQ(line.size(), y > 8 && y < 12 ? 2u : 1u) << y;
  }
  // Angle 90: the first line is the right side, running towards +Y.
  auto up = rasterLines(region, 3, 90);
  EXPECT_GT(up.front()[0].a.x, up.back()[0].a.x);
  EXPECT_LT(up.front()[0].a.y, up.front()[0].b.y);
}

TEST(Clearing, AreasAndTheirIslands) {
  const Polyline a = squareClearing(0, 0, 10), ai = reversed(squareClearing(2, 2, 2));
  const Polyline b = squareClearing(30, 0, 10), bi = reversed(squareClearing(33, 3, 2));
  EXPECT_EQ(groupIslands({a, ai, reversed(squareClearing(6, 6, 2))}).size(), 1u);
  // The islands are listed in the opposite order to their outer rings, so they have to be matched
  // by position. Each area comes back with its outer ring first.
  std::vector<Polygons> areas = groupIslands({a, b, bi, ai});
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0], (Polygons{a, ai}));
  EXPECT_EQ(areas[1], (Polygons{b, bi}));
  // Seen from (50, 0), the square at x = 30 to 40 is nearer than the one at 0 to 10, so it comes
  // first although it was listed second. With the flag off, both squares stay together as one
  // area.
  std::vector<Polygons> near = orderAreas({a, b, bi, ai}, true, 50, 0);
  ASSERT_EQ(near.size(), 2u);
  EXPECT_EQ(near[0][0], b);
  EXPECT_EQ(orderAreas({a, b}, false, 50, 0).size(), 1u);
}

// A V-bit is flat only across its tip, so 0.4 gives 0.2, while an end mill is flat over its whole
// radius. The second argument is used only when there is no tool.
TEST(Clearing, FlatRadius) {
  Tool v = newTool("v", ToolKind::vBit, 12);
  v->tipDiameter = 0.4;
  Tool e = newTool("e", ToolKind::endMill, 6);
  EXPECT_DOUBLE_EQ(flatRadius(v, 9), 0.2);
  EXPECT_DOUBLE_EQ(flatRadius(e, 9), 3);
  EXPECT_DOUBLE_EQ(flatRadius(nullptr, 9), 9);
}

TEST(Clearing, NarrowRegionGetsItsMiddleCut) {
  // 3 mm wide, stepover 2.5: one level (the wall) and a tiny triangle at the middle.
  Toolpath tp = freshToolpath();
  tp->tool = newTool("e", ToolKind::endMill, 2);
  clearRegion(*tp, {{{0, 0}, {3, 0}, {3, 3}, {0, 3}}}, stOffset, 2.5, 0, CutDirection::climb, ProfilePassOrder::last, -1, 5, 0.01,
              RampSettings{RampKind::rkNone, 0}, 0.5, AdaptiveSettings{});
  bool middle = false;
  // An inset of 2.5 is more than half the 3 mm width, so no second ring exists, and a 2 mm tool
  // following the wall reaches only 1 mm inwards. Some move must therefore end at the centre (1.5,
  // 1.5) at the full depth.
  for (const Move& m : tp->moves) middle |= std::hypot(m.x - 1.5, m.y - 1.5) < 0.02 && m.z == -1;
  EXPECT_TRUE(middle);
}

TEST(AdaptiveMoves, HelixHalfTurns) {
  Toolpath tp = freshToolpath();
  AdaptiveSettings s;
  s.helixAngle = 45;
  const double r = 1 / std::numbers::pi;  // a half turn drops 1 mm at 45 degrees
  struct Case {
    double depth;
    size_t arcs;
  };
  // The drops alone take 3 and 2 half turns, but 6 and 4 arcs are expected. Both counts are even,
  // so the helix ends on the side where it began, at x = 10 + r.
  for (Case c : {Case{3, 6}, Case{2, 4}}) {
    tp->moves.clear();
    AdaptiveCtx ctx = newAdaptiveCtx(*tp, 1, CutDirection::climb, -c.depth, 5, 0, s);
    helixEntry(10, 10, r, ctx);
    size_t arcs = 0;
    for (const Move& m : tp->moves) arcs += m.kind == MoveKind::arcCcw;
    EXPECT_EQ(arcs, c.arcs) << c.depth;
    EXPECT_NEAR(tp->moves.back().x, 10 + r, 1e-12);
    EXPECT_DOUBLE_EQ(tp->moves.back().z, -c.depth);
  }
  tp->moves.clear();
  // With no radius there is nothing to wind around, so the entry becomes a straight plunge at the
  // centre.
  helixEntry(10, 10, 0, newAdaptiveCtx(*tp, 1, CutDirection::climb, -2, 5, 0, s));
  ASSERT_EQ(tp->moves.back().kind, MoveKind::plunge);
  EXPECT_EQ(tp->moves.back().x, 10);
  // The angle is held between 0.5 and 45 degrees: 60 becomes 45, 0.1 becomes 0.5, and 10 is kept.
  for (auto [angle, want] : {std::pair{60.0, 45.0}, {0.1, 0.5}, {10.0, 10.0}}) {
    s.helixAngle = angle;
    EXPECT_NEAR(newAdaptiveCtx(*tp, 1, CutDirection::climb, 0, 5, 0, s).tanSpiral, std::tan(want * std::numbers::pi / 180), 1e-15);
  }
}

TEST(AdaptiveMoves, LiftedReturn) {
  Tool tool = newTool("e", ToolKind::endMill, 6);
  Toolpath tp = newToolpath("t", "Pocket", tool);
  AdaptiveSettings s;
  struct Case {
    double lift;
    Polyline way;
    std::vector<Vec3> want;
  };
  // The tool rises over the first 3 mm and sinks over the last 3 mm, so 20 mm gives moves at 3, 17
  // and 20. A way of 4 mm is too short for both, so they meet at its middle, 2. A corner in
  // between is passed at the lifted height. The first point gets no move of its own.
  const Case cases[] = {
      {0, {{0, 0}, {20, 0}}, {{20, 0, -1}}},
      {0.25, {{0, 0}, {20, 0}}, {{3, 0, -0.75}, {17, 0, -0.75}, {20, 0, -1}}},
      {0.25, {{0, 0}, {4, 0}}, {{2, 0, -0.75}, {4, 0, -1}}},
      {0.25, {{0, 0}, {10, 0}, {10, 10}}, {{3, 0, -0.75}, {10, 0, -0.75}, {10, 7, -0.75}, {10, 10, -1}}},
  };
  for (const Case& c : cases) {
    tp->moves.clear();
    s.lift = c.lift;
    liftedReturn(c.way, newAdaptiveCtx(*tp, 2, CutDirection::climb, -1, 5, 0, s));
    ASSERT_EQ(tp->moves.size(), c.want.size()) << c.lift;
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_NEAR(tp->moves[i].x, c.want[i].x, 1e-12);
      EXPECT_NEAR(tp->moves[i].y, c.want[i].y, 1e-12);
      EXPECT_NEAR(tp->moves[i].z, c.want[i].z, 1e-12);
      EXPECT_EQ(tp->moves[i].kind, MoveKind::feed);
    }
  }
}

TEST(AdaptiveMoves, LongWaysBackRetractInstead) {
  Tool tool = newTool("e", ToolKind::endMill, 6);
  tool->feedRate = 1000;
  tool->plungeRate = 300;
  Toolpath tp = newToolpath("t", "Pocket", tool);
  AdaptiveCtx ctx = newAdaptiveCtx(*tp, 2, CutDirection::climb, -1, 5, 0.5, AdaptiveSettings{});
  // Feeding 100 mm takes 6 s; retracting 6 mm, crossing at 3000 mm/min and plunging 1.5 mm about 2.5 s.
  EXPECT_TRUE(liftBeatsFeed(100, ctx));
  // Feeding 10 mm takes 0.6 s. Rising 6 mm and crossing 10 mm at 3000 mm/min take 0.32 s and
  // plunging 1.5 mm at 300 takes 0.3 s, so lifting is already slower.
  EXPECT_FALSE(liftBeatsFeed(10, ctx));
  // Without a tool the rates are 1000 and 300 as well.
  Toolpath bare = newToolpath("t", "Pocket", nullptr);
  AdaptiveCtx b = newAdaptiveCtx(*bare, 2, CutDirection::climb, -1, 5, 0.5, AdaptiveSettings{});
  EXPECT_EQ(b.feedRate, 1000);
  EXPECT_EQ(b.plungeRate, 300);
  EXPECT_EQ(b.entryZ, 0.5);
  EXPECT_EQ(newAdaptiveCtx(*bare, 2, CutDirection::climb, -1, 5, 9, AdaptiveSettings{}).entryZ, 5);  // never above safe
}

TEST(CarveLinks, SimplifyPolyline3) {
  using P = std::vector<Vec3>;
  // Height counts like X and Y: these points lie on one sloping line, so the middle one goes,
  // while the two ends stay.
  EXPECT_EQ(simplifyPolyline3(P{{0, 0, 0}, {1, 0, -1}, {2, 0, -2}}, 0.005).size(), 2u);
  EXPECT_EQ(simplifyPolyline3(P{{0, 0, 0}, {1, 0, 0.5}, {2, 0, 0}}, 0.5).size(), 2u);   // exactly the tolerance
  EXPECT_EQ(simplifyPolyline3(P{{0, 0, 0}, {1, 0, 0.51}, {2, 0, 0}}, 0.5).size(), 3u);
  EXPECT_EQ(simplifyPolyline3(P{{0, 0, 0}, {1, 1, 1}}, 0.5).size(), 2u);
}

TEST(CarveLinks, LinkHeight) {
  CarveLinkCtx ctx;
  ctx.tool = newTool("v", ToolKind::vBit, 12);
  ctx.tool->includedAngle = 90;
  // This has to agree with the included angle set above: half of 90 degrees has a tangent of 1, so
  // the depth the cone allows equals the distance to the wall.
  ctx.tanHalfAngle = 1;
  ctx.setup.pathOpt.gap = 2;
  ctx.plungeRate = 100;
  ctx.feedRate = 1000;
  ctx.sampling = 0.1;
  const Polyline wall = squareClearing(0, 0, 1000);
  for (size_t i = 0; i < 4; ++i) ctx.walls.push_back({wall[i], wall[(i + 1) % 4]});
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    Vec3 a, b;
    double maxDepth, want;
  };
  // The link runs at the higher of its two ends, but no lower than the pass level. At 2.5 mm from
  // the wall the cone allows 2.5 less 0.02, so a link between ends at -4 rises to -2.48. Infinity
  // means the tool has to lift: 0.01 mm from the wall leaves no depth, and feeding 960 mm at 1000
  // mm/min takes almost a minute.
  const Case cases[] = {
      {"no length", {50, 50, -1}, {50, 50, -3}, 5, -1},
      {"far from the walls", {40, 50, -1}, {60, 50, -2}, 5, -1},
      {"ends below the pass level: held at it", {40, 50, -7}, {60, 50, -6}, 5, -5},
      {"along a wall", {0.01, 50, -1}, {0.01, 60, -1}, 5, inf},
      {"the cone meets the wall: no lower than it allows", {2.5, 50, -4}, {2.5, 60, -4}, 5, -(2.5 - 0.02)},
      {"slower than lifting", {20, 500, -1}, {980, 500, -1}, 5, inf},
  };
  for (const Case& c : cases) {
    double h = carveLinkHeight(c.a.x, c.a.y, c.a.z, c.b.x, c.b.y, c.b.z, c.maxDepth, ctx);
    // The difference of two infinities is not a number, so an infinite height is compared for
    // equality and not with a tolerance.
    if (std::isinf(c.want))
      EXPECT_EQ(h, c.want) << c.what;
    else
      EXPECT_NEAR(h, c.want, 1e-9) << c.what;
  }
  EXPECT_DOUBLE_EQ(vbitDepthAt(*ctx.tool, 3), 3);
  EXPECT_DOUBLE_EQ(vbitDepthAt(*ctx.tool, 0), 0);
}

}  // namespace
}  // namespace mirsel
