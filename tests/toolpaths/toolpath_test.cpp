/*
 * Checks how a toolpath is built, measured, flattened and clamped, on small paths whose results
 * can be worked out by hand. A move stores only where it ends, so its length, sweep and time
 * depend on the move before it, or on the home position for the first one. Most tests therefore
 * take a toolpath from one helper that puts home at the origin, append moves in cutting order and
 * compare the results with exact numbers. Each test builds its own toolpaths and tools, so nothing
 * carries over between them.
 */
#include "toolpaths/toolpath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/jsontree.h"

namespace mirsel {
namespace {

constexpr double kPi = 3.141592653589793;

// Home is moved to the origin because the default home height of 20 would add to the length of the
// first move and spoil the round numbers in the timing cases. Both rates are in mm/min.
Toolpath pathWithTool(double feed = 600, double plunge = 300) {
  Tool t = newTool("6mm", ToolKind::endMill, 6);
  t->feedRate = feed;
  t->plungeRate = plunge;
  Toolpath tp = newToolpath("Profile 1", "Profile", t);
  tp->homeX = 0;
  tp->homeY = 0;
  tp->homeZ = 0;
  return tp;
}

TEST(Toolpath, NewToolpathDefaults) {
  Tool t = newTool("t", ToolKind::endMill, 3);
  Toolpath tp = newToolpath("Pocket 1", "Pocket", t);
  EXPECT_EQ(tp->id, 0);
  EXPECT_EQ(tp->safeZ, 5);
  EXPECT_EQ(tp->homeX, 0);
  EXPECT_EQ(tp->homeY, 0);
  EXPECT_EQ(tp->homeZ, 20);
  EXPECT_TRUE(tp->visible);
  EXPECT_TRUE(tp->enabled);
  EXPECT_EQ(tp->color[0], 0.2f);
  EXPECT_EQ(tp->color[1], 0.5f);
  EXPECT_EQ(tp->color[2], 1.0f);
  EXPECT_EQ(tp->spoilBoard, SpoilBoardMode::ask);
  ASSERT_TRUE(tp->params);
  EXPECT_EQ(jsonText(*tp->params), "{}");
  EXPECT_EQ(tp->tool, t);
  // One reference is the local t, the other the toolpath's: the tool is shared, not cloned.
  EXPECT_EQ(t.use_count(), 2);
  // With no moves yet, the last position is home.
  Vec3 home = lastPosition(*tp);
  EXPECT_EQ(home.z, 20);
}

TEST(Toolpath, CopySharesToolAndParams) {
  Toolpath a = pathWithTool();
  feedMove(*a, 1, 2, 3, 0);
  (*a->params)["depth"] = 2.5;
  Toolpath b = newToolpath("other", "Drill", nullptr);
  copyToolpath(*b, *a);
  EXPECT_EQ(b->name, "Profile 1");
  EXPECT_EQ(b->tool, a->tool);
  // This compares pointers, so a later edit of the parameters through one toolpath shows in the
  // other.
  EXPECT_EQ(b->params, a->params);
  b->moves[0].x = 9;  // moves are copied
  EXPECT_EQ(a->moves[0].x, 1);
}

// A lift straight up comes before the travel only when the last move ended more than about 1e-9
// below safeZ, which is 5 here. So 5 - 1e-9 still counts as safe and 5 - 2e-9 does not. Without
// moves there is no lift, even though home lies at 0. The travel ends at safeZ even when the tool
// was higher, as from 7.
TEST(Toolpath, RapidAtSafe) {
  struct Case {
    bool hasMove;
    double lastZ;
    size_t added;
  } cases[] = {{false, 0, 1}, {true, 5 - 1e-9, 1}, {true, 5, 1},
               {true, 7, 1},  {true, 5 - 2e-9, 2}, {true, -3, 2}};
  for (const auto& c : cases) {
    Toolpath tp = pathWithTool();
    if (c.hasMove) feedMove(*tp, 4, 5, c.lastZ, 0);
    size_t before = tp->moves.size();
    rapidAtSafe(*tp, 10, 20);
    ASSERT_EQ(tp->moves.size() - before, c.added) << c.lastZ;
    if (c.added == 2) {
      const Move& up = tp->moves[before];
      EXPECT_EQ(up.kind, MoveKind::rapid);
      EXPECT_EQ(up.x, 4);
      EXPECT_EQ(up.y, 5);
      EXPECT_EQ(up.z, 5);
    }
    const Move& last = tp->moves.back();
    EXPECT_EQ(last.kind, MoveKind::rapid);
    EXPECT_EQ(last.x, 10);
    EXPECT_EQ(last.y, 20);
    EXPECT_EQ(last.z, 5);
  }
}

// A move's own rate of 0 means the tool's rate. The choice between feed and plunge rate follows
// the direction as well as the kind: a feed going straight down 10 mm takes 10 / 5 = 2 s, the same
// distance up 10 / 10 = 1 s.
TEST(Toolpath, MovesTime) {
  // feed 600 mm/min = 10 mm/s, plunge 300 mm/min = 5 mm/s, rapid 3000 mm/min = 50 mm/s.
  struct Case {
    const char* what;
    double toolFeed;
    Move move;
    double seconds;
  } cases[] = {
      {"rapid", 600, {MoveKind::rapid, 100, 0, 0}, 2},
      {"feed at tool rate", 600, {MoveKind::feed, 100, 0, 0}, 10},
      {"feed at its own rate", 600, {MoveKind::feed, 100, 0, 0, 0, 0, 1200}, 5},
      {"descent timed at plunge", 600, {MoveKind::feed, 0, 0, -10}, 2},
      {"rise timed at feed", 600, {MoveKind::feed, 0, 0, 10}, 1},
      {"plunge at tool plunge", 600, {MoveKind::plunge, 0, 0, -10}, 2},
      {"dwell added", 600, {MoveKind::feed, 100, 0, 0, 0, 0, 0, 0, 1.5}, 11.5},
      {"tool feed 0 counts as 1", 0, {MoveKind::feed, 1, 0, 0}, 60},
      {"tool feed NaN counts as 1", std::numeric_limits<double>::quiet_NaN(), {MoveKind::feed, 1, 0, 0}, 60},
  };
  for (const auto& c : cases) {
    Toolpath tp = pathWithTool(c.toolFeed, 300);
    tp->moves.push_back(c.move);
    EXPECT_NEAR(movesTime(*tp, 3000), c.seconds, 1e-9) << c.what;
  }
  Toolpath empty = pathWithTool();
  EXPECT_EQ(movesTime(*empty, 3000), 0);
  // Rates in the tool's own units are converted: 10 inch/min.
  Toolpath inch = pathWithTool(10, 10);
  inch->tool->feedUnits = FeedUnits::inchPerMin;
  // 254 mm are 10 inches, so one minute at this rate.
  feedMove(*inch, 254, 0, 0, 0);
  EXPECT_NEAR(estimateToolpathTime(*inch, 3000), 60, 1e-9);
  // The estimate is also stored in the toolpath, not just returned.
  EXPECT_NEAR(inch->time, 60, 1e-9);
}

TEST(Toolpath, FullCircleArc) {
  // A counter-clockwise arc ending where it starts is a whole turn of radius 10.
  Toolpath tp = pathWithTool();
  rapidMove(*tp, 10, 0, 0);
  arcMove(*tp, 10, 0, 0, 0, 0, true, 0);
  const Move& arc = tp->moves[1];
  EXPECT_NEAR(arcSweepFrom(10, 0, arc), 2 * kPi, 1e-12);
  EXPECT_NEAR(moveLengthFrom(10, 0, 0, arc), 20 * kPi, 1e-9);
  // The same end points with the direction reversed must give a full negative turn, not zero.
  Move cw = arc;
  cw.kind = MoveKind::arcCw;
  EXPECT_NEAR(arcSweepFrom(10, 0, cw), -2 * kPi, 1e-12);
  // 62.83 mm at 600 mm/min, after a 10 mm rapid at 3000 mm/min.
  EXPECT_NEAR(movesTime(*tp, 3000), 20 * kPi / 10 + 0.2, 1e-9);

  // A chord spanning the angle a strays r(1 - cos(a/2)) from the circle. With r = 10 and tolerance
  // 0.05, a is at most 2 acos(0.995) = 0.2001, and 2 pi / 0.2001 = 31.4 rounds up to 32 pieces. A
  // tolerance of the radius or more gives a single piece.
  struct Case {
    double tol;
    size_t pieces;
  } cases[] = {{0.05, 32}, {0.02, 50}, {10, 1}, {25, 1}};
  for (const auto& c : cases) {
    std::vector<FlatMove> flat = flattenMoves(*tp, c.tol);
    ASSERT_EQ(flat.size(), 1 + c.pieces) << c.tol;
    EXPECT_EQ(flat[0].source, 0);
    double length = 0;
    double px = 10, py = 0;
    for (size_t i = 1; i < flat.size(); ++i) {
      const FlatMove& f = flat[i];
      EXPECT_EQ(f.kind, MoveKind::feed);
      EXPECT_EQ(f.source, 1);
      EXPECT_EQ(f.cx, 0);
      EXPECT_NEAR(std::hypot(f.x, f.y), 10, 1e-9);
      // The chord stays within the tolerance of the circle.
      if (c.pieces > 1) {
        EXPECT_LE(10 - std::hypot((f.x + px) / 2, (f.y + py) / 2), c.tol + 1e-12);
      }
      length += std::hypot(f.x - px, f.y - py);
      px = f.x;
      py = f.y;
    }
    EXPECT_EQ(flat.back().x, 10);  // the last piece ends exactly at the arc's end
    EXPECT_EQ(flat.back().y, 0);
    // The single piece of a full circle starts and ends at the same point, so its length is zero
    // and can't be compared with the circumference.
    if (c.pieces > 1) {
      EXPECT_NEAR(length, 20 * kPi, 20 * kPi * 0.01);
    }
  }
  // The rapid plus 32 pieces.
  EXPECT_EQ(linearMoves(*tp, 0.05).size(), 33u);
}

TEST(Toolpath, FlattenHelixInterpolatesZAndKeepsDwellOnLastPiece) {
  Toolpath tp = pathWithTool();
  rapidMove(*tp, 5, 0, 0);
  arcMove(*tp, -5, 0, -4, 0, 0, false, 700);  // half turn clockwise, down 4
  tp->moves[1].dwell = 2;
  tp->moves[1].power = 30;
  std::vector<FlatMove> flat = flattenMoves(*tp, 0.01);
  ASSERT_GT(flat.size(), 3u);
  // The rapid is element 0, so the arc's pieces are 1 to n.
  size_t n = flat.size() - 1;
  for (size_t j = 1; j <= n; ++j) {
    EXPECT_NEAR(flat[j].z, -4.0 * static_cast<double>(j) / static_cast<double>(n), 1e-12);
    EXPECT_EQ(flat[j].rate, 700);
    EXPECT_EQ(flat[j].power, 30);
    // Repeating the dwell on every piece would multiply the pause by n.
    EXPECT_EQ(flat[j].dwell, j == n ? 2 : 0);
    if (j < n) {
      EXPECT_LT(flat[j].y, 0);  // clockwise from (5, 0) passes below the centre
    }
  }
  // A damaged arc (NaN centre) gives one piece instead of undefined counts.
  tp->moves[1].cx = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(flattenMoves(*tp, 0.01).size(), 2u);
}

// Seconds are rounded before they are split into units, so 59.5 becomes "1m 0s" and never "60s".
// Hours are the largest unit and keep counting past 24.
TEST(Toolpath, FormatDuration) {
  struct Case {
    double s;
    const char* text;
  } cases[] = {{0, "0s"},
               {45, "45s"},
               {59.4, "59s"},
               {59.5, "1m 0s"},
               {240, "4m 0s"},
               {3599.4, "59m 59s"},
               {3600, "1h 0m 0s"},
               {3723, "1h 2m 3s"},
               {90000, "25h 0m 0s"},
               {std::numeric_limits<double>::quiet_NaN(), "0s"}};
  for (const auto& c : cases) EXPECT_EQ(formatDuration(c.s), c.text) << c.s;
  // Only some text is required for a huge duration; its wording is left open.
  EXPECT_FALSE(formatDuration(1e300).empty());
}

TEST(Toolpath, DepthClampAndBounds) {
  Toolpath tp = pathWithTool();
  tp->homeZ = 20;
  rapidMove(*tp, 1, 1, -9);  // rapids never count as cutting
  feedMove(*tp, 2, 3, -1, 0);
  feedMove(*tp, 4, -2, -3, 0);
  rapidMove(*tp, 50, 50, 10);
  EXPECT_NEAR(depthBelow(*tp, 0), 9, 1e-12);  // the first feed starts at -9
  // The box takes in the start of each feed as well as its end: x = 1 and z = -9 come from the
  // rapid's end point, where the first feed begins. The closing rapid to (50, 50, 10) adds
  // nothing.
  Bounds3 b = cutBounds(*tp);
  EXPECT_EQ(b.min.x, 1);
  EXPECT_EQ(b.max.x, 4);
  EXPECT_EQ(b.min.y, -2);
  EXPECT_EQ(b.max.y, 3);
  EXPECT_EQ(b.min.z, -9);
  EXPECT_EQ(b.max.z, -1);

  Toolpath shallow = pathWithTool();
  feedMove(*shallow, 1, 0, -1e-7, 0);
  // A depth as small as 1e-7 is reported as exactly 0.
  EXPECT_EQ(depthBelow(*shallow, 0), 0);
  Toolpath rapidsOnly = pathWithTool();
  rapidMove(*rapidsOnly, 1, 0, -5);
  EXPECT_EQ(depthBelow(*rapidsOnly, 0), 0);

  EXPECT_TRUE(clampToFloor(*tp, -2));
  EXPECT_EQ(tp->moves[0].z, -2);  // rapids are raised too
  EXPECT_EQ(tp->moves[2].z, -2);
  EXPECT_EQ(tp->moves[1].z, -1);
  // The result tells whether any move was changed, so a second clamp to the same floor returns
  // false.
  EXPECT_FALSE(clampToFloor(*tp, -2));

  // For a laser, Z below the floor is neither counted as depth nor raised.
  Toolpath laser = pathWithTool();
  laser->tool->kind = ToolKind::laser;
  feedMove(*laser, 1, 0, -5, 0);
  EXPECT_EQ(depthBelow(*laser, 0), 0);
  EXPECT_FALSE(clampToFloor(*laser, 0));
  EXPECT_EQ(laser->moves[0].z, -5);
  EXPECT_TRUE(isLaserToolpath(*laser));
}

TEST(Toolpath, SpoilBoardModeNames) {
  EXPECT_EQ(spoilBoardModeName(SpoilBoardMode::ask), "ask");
  EXPECT_EQ(spoilBoardModeName(SpoilBoardMode::cut), "cut");
  EXPECT_EQ(spoilBoardModeName(SpoilBoardMode::stop), "stop");
  // A value that matches no mode gives an empty name.
  EXPECT_EQ(spoilBoardModeName(static_cast<SpoilBoardMode>(3)), "");
}

}  // namespace
}  // namespace mirsel
