/*
 * Checks how a toolpath is reworked around avoid areas: cuts inside a grown area are left out,
 * with a lift, a crossing and a re-entry in their place, and rapids are led round or raised over
 * the areas. dropCutsInRegion and routeRapids are tried separately, and applyAvoidAreas then shows
 * both effects on one profile. These calls edit the toolpath in place, so each case builds its own
 * with makePath. Results are mostly compared as short strings from text(), which makes a wrong
 * move readable in the failure output.
 */
#include "toolpaths/avoidstep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/polyline.h"

namespace mirsel {
namespace {

// The ring is left open: the first corner is not repeated at the end. With x0 < x1 and y0 < y1 it
// runs counter-clockwise.
Polyline squareAvoid(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// A toolpath for a 2 mm cutter (radius 1, so areas grow by 1.02 mm) with safe Z 5.
Toolpath makePath(Vec3 home, std::vector<Move> moves) {
  Toolpath tp = newToolpath("Profile 1", "Profile", newTool("2mm", ToolKind::endMill, 2));
  // Home is where the tool stands before the first move, so it is the start point of that move.
  // Several cases depend on it, such as a rapid that begins inside an area because home lies
  // there.
  tp->homeX = home.x;
  tp->homeY = home.y;
  tp->homeZ = home.z;
  tp->safeZ = 5;
  tp->moves = std::move(moves);
  return tp;
}

// A rate or dwell of 0 means not set, and text() then leaves it out.
Move mv(MoveKind kind, double x, double y, double z, double rate = 0, double dwell = 0) {
  Move m = newMove(kind, x, y, z, rate);
  m.dwell = dwell;
  return m;
}

// The centre is given in absolute coordinates, not as an offset from the start: the half circle
// from (10, 0) to (-10, 0) used below has its centre at (0, 0).
Move arc(bool ccw, double x, double y, double z, double cx, double cy, double rate) {
  Move m = mv(ccw ? MoveKind::arcCcw : MoveKind::arcCw, x, y, z, rate);
  m.cx = cx;
  m.cy = cy;
  return m;
}

// "F 1.000 2.000 -1.000 r600 d0.5": kind, end point, then rate and dwell when set.
std::string text(const Move& m) {
  // Indexed by moveKindCode, so the letters must stay in the order of its codes. The arc centre is
  // not printed, so two arcs that differ only there give the same text.
  static const char kinds[] = "RFPCA";
  char buf[160];
  // Adding 0.0 turns a negative zero into plain zero; without it a computed -0.0 would print as
  // "-0.000" and not match the expected "0.000".
  std::snprintf(buf, sizeof buf, "%c %.3f %.3f %.3f", kinds[moveKindCode(m.kind)], m.x + 0.0, m.y + 0.0, m.z + 0.0);
  std::string s = buf;
  // The cast cuts off the fraction, so only whole rates can be told apart.
  if (m.rate != 0) s += " r" + std::to_string(static_cast<int>(m.rate));
  if (m.dwell != 0) {
    std::snprintf(buf, sizeof buf, " d%g", m.dwell);
    s += buf;
  }
  return s;
}

std::vector<std::string> texts(const std::vector<Move>& moves) {
  std::vector<std::string> out;
  for (const Move& m : moves) out.push_back(text(m));
  return out;
}

// These braces fill AvoidShape by position, here and in passOver, so a change to the order of its
// fields must be followed in both.
AvoidShape never(Polyline ring) {
  return {{std::move(ring)}, 0, kAvoidNeverEnter};
}
AvoidShape passOver(Polyline ring) {
  return {{std::move(ring)}, 0, kAvoidPassOver};
}

TEST(ApplyAvoidAreas, NothingToDo) {
  struct Case {
    const char* name;
    std::vector<AvoidShape> shapes;
    std::vector<Move> moves;
  };
  const Case cases[] = {
      {"no shapes", {}, {mv(MoveKind::rapid, 0, 0, 5), mv(MoveKind::feed, 10, 0, -1, 600)}},
      {"no moves", {never(squareAvoid(-5, -5, 5, 5))}, {}},
      {"shapes without rings", {AvoidShape{}}, {mv(MoveKind::rapid, 0, 0, 5), mv(MoveKind::feed, 10, 0, -1, 600)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Toolpath tp = makePath({0, 0, 20}, c.moves);
    // A made-up time that the moves would not produce by chance: finding it unchanged shows that
    // the time is not recomputed when there is nothing to do.
    tp->time = 123;
    AvoidStepResult r = applyAvoidAreas(*tp, c.shapes);
    EXPECT_EQ(r.leftOut, 0);
    EXPECT_EQ(r.blocked, 0);
    EXPECT_EQ(texts(tp->moves), texts(c.moves));
    EXPECT_EQ(tp->time, 123);
  }
}

TEST(ApplyAvoidAreas, ProfileThroughANeverEnterAreaIsSplitAndTheTravelRouted) {
  // The grown area spans x and y in [-6.02, 6.02].
  Toolpath tp = makePath({-20, 0, 20}, {mv(MoveKind::rapid, -20, 0, 5), mv(MoveKind::plunge, -20, 0, -1, 300),
                                        mv(MoveKind::feed, 20, 0, -1, 600), mv(MoveKind::rapid, 20, 0, 5)});
  AvoidStepResult r = applyAvoidAreas(*tp, {never(squareAvoid(-5, -5, 5, 5))});
  // The cut along y = 0 crosses the full width of the grown area, 2 * 6.02 = 12.04.
  EXPECT_NEAR(r.leftOut, 12.04, 1e-6);
  EXPECT_EQ(r.blocked, 0);
  std::vector<std::string> got = texts(tp->moves);
  ASSERT_GE(got.size(), 8u);
  const std::vector<std::string> head = {"R -20.000 0.000 5.000", "P -20.000 0.000 -1.000 r300",
                                         "F -6.020 0.000 -1.000 r600", "R -6.020 0.000 5.000"};
  // The re-entry plunge has no counterpart in the input, so it takes the rate of the interrupted
  // feed, 600, and not the 300 of the first plunge.
  const std::vector<std::string> tail = {"R 6.020 0.000 5.000", "P 6.020 0.000 -1.000 r600",
                                         "F 20.000 0.000 -1.000 r600", "R 20.000 0.000 5.000"};
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 4), head);
  EXPECT_EQ(std::vector<std::string>(got.end() - 4, got.end()), tail);
  // Between them the corners of the way round, at the safe Z, on one side of the area.
  Region blocked = avoidRegion({never(squareAvoid(-5, -5, 5, 5))}, 1, kAvoidNeverEnter);
  Vec2 prev{-6.02, 0};
  ASSERT_GT(got.size(), 8u);
  // The four head moves have indices 0 to 3 and the four tail moves are the last ones, so this
  // visits just the corners in between. Their number is left open.
  for (size_t i = 4; i + 4 <= tp->moves.size() - 1; ++i) {
    const Move& m = tp->moves[i];
    EXPECT_EQ(m.kind, MoveKind::rapid);
    EXPECT_EQ(m.z, 5);
    EXPECT_FALSE(segmentEntersRegion(blocked, prev, {m.x, m.y})) << i;
    prev = {m.x, m.y};
  }
  // Here the moves did change, so the stored time has to match one computed afresh from the new
  // list.
  EXPECT_DOUBLE_EQ(tp->time, movesTime(*tp, 3000));
}

// Routing is a separate step, so the crossings expected here go straight over the area at the
// travel height, with no corners between the lift and the re-entry.
TEST(DropCutsInRegion, SplitPieces) {
  Region area = avoidRegion({never(squareAvoid(-5, -5, 5, 5))}, 1, kAvoidNeverEnter);  // |x|, |y| <= 6.02
  struct Case {
    const char* name;
    std::vector<Move> moves;
    double left;
    std::vector<std::string> expect;
  };
  // The length left out is measured in 3D. The plunge falls 4 over 40 in x, so across 12.04 it
  // falls 1.204, and the sloped length is about 12.10.
  const double ramp = std::hypot(12.04, 12.04 * 4 / 40);
  // Heights at the cut points are interpolated along the move. Entry at x = -6.02 lies 13.98 from
  // the start and exit at x = 6.02 lies 26.02 from it. Falling 0.1 per mm from 0 gives -1.398 and
  // -2.602; rising 0.3 per mm from -1 gives 3.194 and 6.806. The last value is above the safe Z of
  // 5, so that re-entry is a rapid upwards instead of a plunge.
  const Case cases[] = {
      {"a ramping plunge becomes a feed on its kept parts",
       {mv(MoveKind::rapid, -20, 0, 0), mv(MoveKind::plunge, 20, 0, -4, 300)},
       ramp,
       {"R -20.000 0.000 0.000", "F -6.020 0.000 -1.398 r300", "R -6.020 0.000 5.000", "R 6.020 0.000 5.000",
        "P 6.020 0.000 -2.602 r300", "F 20.000 0.000 -4.000 r300"}},
      {"only the piece that reaches the end keeps the dwell",
       {mv(MoveKind::rapid, -20, 0, -1), mv(MoveKind::feed, 20, 0, -1, 600, 2)},
       12.04,
       {"R -20.000 0.000 -1.000", "F -6.020 0.000 -1.000 r600", "R -6.020 0.000 5.000", "R 6.020 0.000 5.000",
        "P 6.020 0.000 -1.000 r600", "F 20.000 0.000 -1.000 r600 d2"}},
      {"a cut ending inside lifts at the last kept point; rapids ending inside are dropped",
       {mv(MoveKind::rapid, -20, 0, -1), mv(MoveKind::feed, 0, 0, -1, 600, 2), mv(MoveKind::rapid, 0, 0, 5), mv(MoveKind::rapid, 0, 20, 5),
        mv(MoveKind::rapid, 1, 1, 5)},
       6.02,
       {"R -20.000 0.000 -1.000", "F -6.020 0.000 -1.000 r600", "R -6.020 0.000 5.000",
        "R 0.000 20.000 5.000"}},
      {"a cut that resumes above the travel height rises to where it resumes",
       {mv(MoveKind::rapid, -20, 0, -1), mv(MoveKind::feed, 20, 0, 11, 600)},
       std::hypot(12.04, 12.04 * 12 / 40),
       {"R -20.000 0.000 -1.000", "F -6.020 0.000 3.194 r600", "R -6.020 0.000 5.000", "R 6.020 0.000 5.000",
        "R 6.020 0.000 6.806", "F 20.000 0.000 11.000 r600"}},
      // Nothing was written before the re-entry: it starts from home, above the safe Z.
      {"a vertical plunge inside is left out whole",
       {mv(MoveKind::rapid, 0, 0, 5), mv(MoveKind::plunge, 0, 0, -1, 300), mv(MoveKind::rapid, 0, 0, 5), mv(MoveKind::rapid, 20, 0, 5),
        mv(MoveKind::plunge, 20, 0, -1, 300)},
       6,
       {"R 20.000 0.000 20.000", "P 20.000 0.000 5.000 r300", "P 20.000 0.000 -1.000 r300"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Toolpath tp = makePath({-20, 0, 20}, c.moves);
    EXPECT_NEAR(dropCutsInRegion(*tp, area), c.left, 1e-6);
    EXPECT_EQ(texts(tp->moves), c.expect);
  }
}

// The corners of the area are about 8.51 from the origin, inside the circle of radius 10, so the
// arc passes clear. Its straight chord along y = 0 would run through the area, so the arc itself
// must be tested, and it must stay an arc.
TEST(DropCutsInRegion, CutsOutsideStayAsTheyWere) {
  Region area = avoidRegion({never(squareAvoid(-5, -5, 5, 5))}, 1, kAvoidNeverEnter);
  std::vector<Move> moves = {mv(MoveKind::rapid, 10, 0, 5), mv(MoveKind::plunge, 10, 0, -1, 300),
                             arc(true, -10, 0, -1, 0, 0, 600),  // the upper half circle of radius 10
                             mv(MoveKind::feed, -10, -10, -1, 600, 1)};
  Toolpath tp = makePath({0, 20, 20}, moves);
  EXPECT_EQ(dropCutsInRegion(*tp, area), 0);
  EXPECT_EQ(texts(tp->moves), texts(moves));
}

TEST(DropCutsInRegion, AnArcThatTouchesTheAreaIsCutIntoChords) {
  // The upper half circle of radius 10 about the origin runs through the area around (0, 10).
  Region area = avoidRegion({never(squareAvoid(-2, 8, 2, 12))}, 1, kAvoidNeverEnter);  // x in [-3.02, 3.02]
  Toolpath tp = makePath(
      {10, 0, 20}, {mv(MoveKind::plunge, 10, 0, -1, 300), arc(true, -10, 0, -1, 0, 0, 600), mv(MoveKind::rapid, -10, 0, 5)});
  double left = dropCutsInRegion(*tp, area);
  // The chord length inside, about the arc length 2 * 10 * asin(3.02 / 10).
  EXPECT_NEAR(left, 20 * std::asin(3.02 / 10), 0.01);
  int lifts = 0;
  Vec3 p{10, 0, 20};
  for (const Move& m : tp->moves) {
    // Once an arc touches the area it is replaced as a whole, so the parts outside become feeds
    // too.
    EXPECT_NE(m.kind, MoveKind::arcCcw);
    if (m.kind == MoveKind::feed) {
      EXPECT_EQ(m.rate, 600);
      EXPECT_EQ(m.z, -1);
      // Within the chord tolerance of the circle, never inside the area.
      EXPECT_NEAR(std::hypot(m.x, m.y), 10, 0.01);
      EXPECT_FALSE(segmentEntersRegion(area, {p.x, p.y}, {m.x, m.y}));
    }
    if (m.kind == MoveKind::rapid && m.z == 5) ++lifts;
    p = {m.x, m.y, m.z};
  }
  EXPECT_EQ(lifts, 3);  // the lift, the travel across, and the final rapid
  EXPECT_EQ(text(tp->moves.back()), "R -10.000 0.000 5.000");
}

TEST(RouteRapids, RoutedLiftedOrLeft) {
  struct Case {
    const char* name;
    std::vector<AvoidShape> shapes;
    Vec3 home;
    Move rapid;
    // Counts rapids with no way round. One that starts inside a never-enter area is counted but
    // still written, straight across at the safe Z.
    int32_t blocked;
    std::vector<std::string> expect;  // "corners" stands for a chain of corners at the travel height
  };
  const Case cases[] = {
      {"from home across a never-enter area",
       {never(squareAvoid(-5, -5, 5, 5))},
       {-20, 0, 2},
       mv(MoveKind::rapid, 20, 0, 1),
       0,
       {"R -20.000 0.000 5.000", "corners", "R 20.000 0.000 5.000", "R 20.000 0.000 1.000"}},
      {"from home inside a never-enter area",
       {never(squareAvoid(-5, -5, 5, 5))},
       {0, 0, 3},
       mv(MoveKind::rapid, 20, 0, 3),
       1,
       {"R 0.000 0.000 5.000", "R 20.000 0.000 5.000", "R 20.000 0.000 3.000"}},
      {"across a pass-over area below the safe Z",
       {passOver(squareAvoid(-5, -5, 5, 5))},
       {-20, 0, 2},
       mv(MoveKind::rapid, 20, 0, 2),
       0,
       {"R -20.000 0.000 5.000", "R 20.000 0.000 5.000", "R 20.000 0.000 2.000"}},
      {"across a pass-over area above the safe Z",
       {passOver(squareAvoid(-5, -5, 5, 5))},
       {-20, 0, 10},
       mv(MoveKind::rapid, 20, 0, 10),
       0,
       {"R 20.000 0.000 10.000"}},
      {"beside the areas",
       {never(squareAvoid(-5, -5, 5, 5))},
       {-20, 10, 2},
       mv(MoveKind::rapid, 20, 10, 1),
       0,
       {"R 20.000 10.000 1.000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Toolpath tp = makePath(c.home, {c.rapid, mv(MoveKind::feed, 30, 0, -1, 600)});
    AvoidRegions a = buildAvoidRegions(c.shapes, 1);
    EXPECT_EQ(routeRapids(*tp, a.blocked, a.passOver), c.blocked);
    std::vector<std::string> got = texts(tp->moves);
    ASSERT_EQ(got.back(), "F 30.000 0.000 -1.000 r600");
    got.pop_back();
    std::vector<std::string> want;
    for (const std::string& w : c.expect) {
      if (w != "corners") {
        want.push_back(w);
        continue;
      }
      // At least two corners, all at the travel height, the way round clear of the area.
      size_t k = 1;
      Vec2 prev{c.home.x, c.home.y};
      // The chain ends at the first move with the target's x, which is the arrival above the
      // target. The corners found are copied into the expected list, so the final comparison
      // checks only the moves around them; the corners themselves are checked here.
      while (k < tp->moves.size() && tp->moves[k].x != c.rapid.x) {
        const Move& m = tp->moves[k];
        EXPECT_EQ(text(m).substr(0, 1), "R");
        EXPECT_EQ(m.z, 5);
        EXPECT_FALSE(segmentEntersRegion(a.blocked.region, prev, {m.x, m.y}));
        prev = {m.x, m.y};
        want.push_back(got[k]);
        ++k;
      }
      // Index 0 is the lift, so k = 3 means two corners.
      EXPECT_GE(k, 3u);
      EXPECT_FALSE(segmentEntersRegion(a.blocked.region, prev, {c.rapid.x, c.rapid.y}));
    }
    EXPECT_EQ(got, want);
  }
}

// The result is the index of the first move to keep from the opening rapids. In the shared
// approach, a tool at Z 5 joins at (5, 5, 5), index 2, skipping the climb to 20, while a tool
// already at 20 joins at (5, 5, 20), index 1, and then descends. A feed is never skipped, and an
// empty list gives 0.
TEST(FirstRoutedMove, WhereTheToolpathProperBegins) {
  const std::vector<Move> approach = {mv(MoveKind::rapid, 0, 0, 20), mv(MoveKind::rapid, 5, 5, 20), mv(MoveKind::rapid, 5, 5, 5),
                                      mv(MoveKind::feed, 9, 5, -1, 600)};
  struct Case {
    const char* name;
    std::vector<Move> moves;
    double currentZ, safeZ;
    int32_t first;
  };
  const Case cases[] = {
      {"tool at the safe Z", approach, 5, 5, 2},
      {"tool at the approach height", approach, 20, 5, 1},
      {"starts with a feed", {mv(MoveKind::feed, 1, 1, -1), mv(MoveKind::rapid, 2, 2, 5)}, 5, 5, 0},
      {"empty", {}, 5, 5, 0},
      {"one rapid", {mv(MoveKind::rapid, 1, 1, 5), mv(MoveKind::feed, 2, 2, -1)}, 5, 5, 0},
      {"only rapids, last moves in XY", {mv(MoveKind::rapid, 0, 0, 20), mv(MoveKind::rapid, 5, 5, 20)}, 5, 5, 1},
      {"descents above the same point",
       {mv(MoveKind::rapid, 0, 0, 20), mv(MoveKind::rapid, 0, 0, 10), mv(MoveKind::rapid, 0, 0, 5)},
       5,
       5,
       2},
      {"a low rapid before the last point",
       {mv(MoveKind::rapid, 3, 3, 2), mv(MoveKind::rapid, 5, 5, 20), mv(MoveKind::rapid, 5, 5, 5)},
       5,
       5,
       2},
      {"a low rapid well before",
       {mv(MoveKind::rapid, 3, 3, 2), mv(MoveKind::rapid, 4, 4, 20), mv(MoveKind::rapid, 5, 5, 20), mv(MoveKind::rapid, 5, 5, 5)},
       20,
       5,
       2},
  };
  for (const Case& c : cases) EXPECT_EQ(firstRoutedMove(c.moves, c.currentZ, c.safeZ), c.first) << c.name;
}

}  // namespace
}  // namespace mirsel
