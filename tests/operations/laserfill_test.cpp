// Laser Fill: scan lines and rings against shapely, directions, the power ramp, flood fill, each
// shape on its own, crosshatch and outline.
#include "operations/laserfill.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/toolpaths/oracle.h"
#include "geometry/path.h"
#include "laser_oracle.h"

namespace mirsel {
namespace {

// Checks laserFillOp by turning its moves into burning segments and comparing them with an oracle
// or with counts worked out by hand. Scan lines and rings go to shapely, while directions, ramped
// powers, shape order and outlines are asserted directly. The home position given to the setup
// matters twice: it is where the first segment search starts from, and it decides which shape is
// filled first. Many shapes are 10.4 high, which holds 11 lines at an interval of 1. The last test
// calls floodSections on its own with segments written out by hand.
Tool laserFill(double power, double interval) {
  Tool t = newTool("laser", ToolKind::laser, 0.1);
  t->power = power;
  t->stepover = interval;
  t->focalLength = 1;
  return t;
}

OpSetup setupAt(double hx, double hy) {
  OpSetup s;
  s.safeZ = 5;
  s.homeX = hx;
  s.homeY = hy;
  s.homeZ = 20;
  return s;
}

// A burning move with both of its ends, which a Move alone does not have.
struct Feed {
  Vec2 a, b;
  double power;
};

// Follows the position from home through the moves. A rapid yields no entry but still updates the
// position, so the next feed starts at the right point; the entry must be stored before the
// position changes.
std::vector<Feed> feeds(const ToolpathData& tp) {
  std::vector<Feed> out;
  Vec2 at{tp.homeX, tp.homeY};
  for (const Move& m : tp.moves) {
    if (m.kind == MoveKind::feed) out.push_back({at, {m.x, m.y}, m.power});
    at = {m.x, m.y};
  }
  return out;
}

std::vector<Vec2> pointsOf(const Path& p) {
  std::vector<Vec2> r;
  for (const PathVertex& v : p.verts) r.push_back(v.p);
  return r;
}

// Asks the oracle for the scan lines clipped to the paths and compares them with the burnt
// segments, given in the order they are burnt.
void expectScanLines(const std::vector<Path>& paths, double angle, double interval, const char* what) {
  LaserFillParams p;
  p.angle = angle;
  const Toolpath tp = laserFillOp(paths, laserFill(60, interval), p, setupAt(0, 0), "fill");
  camtest::LaserOracle o;
  for (const Path& path : paths) o.ring(pointsOf(path));
  o.param("spacing", interval);
  o.param("angle", angle);
  for (const Feed& f : feeds(*tp)) {
    o.seg(f.a, f.b);
    EXPECT_EQ(f.power, 60) << what;
  }
  // The height is the tool's focal length 1 with no offset.
  for (const Move& m : tp->moves) EXPECT_EQ(m.z, 1.0) << what;
  std::map<std::string, double> a = o.ask("fill");
  // Guards against a comparison of two empty sets, which would satisfy the equalities below.
  EXPECT_GT(a["expected"], 5) << what;
  EXPECT_EQ(a["matched"], a["expected"]) << what;
  // Together with the line above this rules out both missing and surplus segments: equal matches
  // alone would let extra ones through.
  EXPECT_EQ(a["got"], a["expected"]) << what;
}

TEST(LaserFill, LinesAreTheClippedScanLines) {
  expectScanLines({rectPath(0, 0, 10, 10.4)}, 0, 1, "square");
  expectScanLines({rectPath(0, 0, 10, 10.4)}, 30, 0.7, "square at 30");
  expectScanLines(camtest::lettersOf("B"), 15, 0.3, "letter B");
  expectScanLines(camtest::lettersOf("8"), 90, 0.25, "figure 8");
}

TEST(LaserFill, Directions) {
  for (bool bidi : {true, false}) {
    LaserFillParams p;
    p.bidirectional = bidi;
    const Toolpath tp = laserFillOp({rectPath(0, 0, 10, 10.4)}, laserFill(60, 1), p, setupAt(0, 0), "fill");
    const std::vector<Feed> f = feeds(*tp);
    ASSERT_EQ(f.size(), 11u);
    for (size_t i = 0; i < f.size(); ++i) {
      const bool rightward = f[i].b.x > f[i].a.x;
      // Even lines run to the right in both modes. Odd lines run left when alternating, so the
      // test is i % 2 == 0 there and plain true otherwise.
      EXPECT_EQ(rightward, !bidi || i % 2 == 0) << i;
      if (i > 0) {
        EXPECT_GT(f[i].a.y, f[i - 1].a.y);
      }
    }
    // Between lines one rapid: short across when alternating, back to the left edge otherwise.
    int rapids = 0;
    for (const Move& m : tp->moves) rapids += m.kind == MoveKind::rapid;
    EXPECT_EQ(rapids, 11);
  }
}

TEST(LaserFill, CrosshatchAndTurningPasses) {
  LaserFillParams p;
  p.crosshatch = true;
  const Toolpath tp = laserFillOp({rectPath(0, 0, 10.4, 10.4)}, laserFill(60, 1), p, setupAt(0, 0), "fill");
  const std::vector<Feed> f = feeds(*tp);
  ASSERT_EQ(f.size(), 22u);
  for (size_t i = 0; i < f.size(); ++i) {
    const bool horizontal = std::abs(f[i].a.y - f[i].b.y) < 1e-9;
    // The first 11 feeds are the horizontal set and the next 11 the set across it; the shape is
    // 10.4 both ways, so the two sets are equally large.
    EXPECT_EQ(horizontal, i < 11) << i;
  }
  LaserFillParams q;
  q.passes = 2;
  q.angleStep = 90;
  const std::vector<Feed> g = feeds(*laserFillOp({rectPath(0, 0, 10.4, 10.4)}, laserFill(60, 1), q, setupAt(0, 0), "f"));
  ASSERT_EQ(g.size(), 22u);
  // Index 15 lies in the second pass, which starts at 11. Turned by 90 degrees its lines are
  // vertical, so both ends share one x.
  EXPECT_NEAR(g[15].a.x, g[15].b.x, 1e-9);
}

TEST(LaserFill, RingsOfAnO) {
  LaserFillParams p;
  p.pattern = LaserFillPattern::rings;
  const double interval = 0.4;
  const std::vector<Path> O = camtest::lettersOf("O");
  ASSERT_EQ(O.size(), 2u);
  const Toolpath tp = laserFillOp(O, laserFill(60, interval), p, setupAt(0, 0), "fill");
  camtest::LaserOracle o;
  for (const Path& path : O) o.ring(pointsOf(path));
  o.param("spacing", interval);
  // A ring is a rapid to its first point and the feeds that follow.
  std::vector<Vec2> ring;
  for (const Move& m : tp->moves) {
    if (m.kind == MoveKind::rapid) {
      // Two points or fewer enclose nothing and are not sent. The check comes before the clear,
      // since the rapid that starts a ring is also what ends the previous one.
      if (ring.size() > 2) o.levelRing(-1, ring);
      ring.clear();
    }
    ring.push_back({m.x, m.y});
  }
  // No rapid follows the last ring, so it has to be written after the loop.
  if (ring.size() > 2) o.levelRing(-1, ring);
  std::map<std::string, double> a = o.ask("rings");
  EXPECT_GE(a["levels"], 2);
  // Every level the oracle finds must be burnt, which a bound on the deviation alone would not
  // show.
  EXPECT_EQ(a["burnt_levels"], a["levels"]);
  EXPECT_EQ(a["ring_count_ok"], 1);
  EXPECT_EQ(a["ordered"], 1);
  EXPECT_LT(a["maxdev"], 0.03);  // offsets and flattening within the 0.01 tolerance each
}

// Distance from p to the outline of the axis-aligned box.
double boxEdgeDistance(Vec2 p, double x0, double y0, double x1, double y1) {
  // Both are 0 for a point within the box. For the box 15, 5, 25, 15 the point (12, 10) gives dx =
  // 3 and dy = 0, so distance 3; the inside point (16, 10) takes the nearest side, 1 away.
  const double dx = std::max({x0 - p.x, 0.0, p.x - x1}), dy = std::max({y0 - p.y, 0.0, p.y - y1});
  if (dx > 0 || dy > 0) return std::hypot(dx, dy);
  return std::min({p.x - x0, x1 - p.x, p.y - y0, y1 - p.y});
}

TEST(LaserFill, PowerRampsFromTheHoles) {
  for (bool outer : {false, true}) {
    LaserFillParams p;
    p.rampLength = 2;
    p.minPower = 20;
    p.rampOuter = outer;
    // A 40 by 20.2 plate with a square hole from (15, 5) to (25, 15). Power climbs from 20 at a
    // ramped edge to 80 at 2 away from it, so 30 for each unit of distance.
    const std::vector<Path> stamp{rectPath(0, 0, 40, 20.2), rectPath(15, 5, 10, 10)};
    const Toolpath tp = laserFillOp(stamp, laserFill(80, 0.5), p, setupAt(0, 0), "fill");
    const std::vector<Feed> f = feeds(*tp);
    ASSERT_GT(f.size(), 40u);
    double lowest = 100;
    for (size_t i = 0; i < f.size(); ++i) {
      const Feed& s = f[i];
      // Doubling gives a whole number just when the power is a multiple of 0.5, the step of the
      // ramp.
      EXPECT_EQ(std::round(2 * s.power), 2 * s.power);
      EXPECT_GE(s.power, 20);
      EXPECT_LE(s.power, 80);
      lowest = std::min(lowest, s.power);
      // Neighbouring pieces of equal power along one line are one move.
      if (i > 0 && f[i - 1].b == s.a && std::abs(f[i - 1].a.y - s.b.y) < 1e-9) {
        EXPECT_NE(f[i - 1].power, s.power);
      }
      // The power at the sample point of each piece: distance to a ramped edge, as a ramp.
      double d = boxEdgeDistance(lerp(s.a, s.b, 0.5), 15, 5, 25, 15);
      if (outer) d = std::min(d, boxEdgeDistance(lerp(s.a, s.b, 0.5), 0, 0, 40, 20.2));
      const double half = 0.5 * dist(s.a, s.b);
      // No point of the piece is nearer to the edge than d - half, so past the ramp length of 2 it
      // must burn at full power. The 0.05 keeps borderline pieces out.
      if (d - half > 2.05) {
        EXPECT_EQ(s.power, 80) << s.a.x << ' ' << s.a.y;
      }
      // The converse: no point is farther than d + half, so the whole piece lies on the ramp.
      if (d + half < 1.95) {
        EXPECT_LT(s.power, 80) << s.a.x << ' ' << s.a.y;
      }
      // The slope of 30 over half a piece bounds how far the sampled point can differ from the
      // middle. Rounding to 0.5 adds up to 0.25, hence 0.26. At d = 1 the power expected is 20 +
      // 60 / 2 = 50.
      EXPECT_NEAR(s.power, 20 + 60 * std::min(d, 2.0) / 2, 30 * half + 0.26) << s.a.x << ' ' << s.a.y;
    }
    // At 0.1 from an edge the ramp gives 20 + 30 * 0.1 = 23.
    EXPECT_LE(lowest, 23);  // the first piece samples 0.1 from the edge
    // The outer edge ramps only when asked: a line's first piece at x = 0 is full power or low.
    for (const Feed& s : f)
      if (std::min(s.a.x, s.b.x) < 1e-9 && std::abs(s.a.y - 10) > 6) {
        // The hole spans y from 5 to 15, so lines more than 6 from y = 10 miss it, and what shows
        // at x = 0 is the outer edge's doing.
        if (outer)
          EXPECT_LE(s.power, 23);
        else
          EXPECT_EQ(s.power, 80);
      }
  }
}

TEST(LaserFill, FloodFillAndEachShape) {
  const std::vector<Path> two{rectPath(0, 0, 10, 10.4), rectPath(20, 0, 10, 10.4)};
  LaserFillParams p;
  const std::vector<Feed> plain = feeds(*laserFillOp(two, laserFill(60, 1), p, setupAt(0, 0), "f"));
  ASSERT_EQ(plain.size(), 22u);
  EXPECT_LT(plain[0].a.x, 15);  // one scan line crosses both squares before the next begins
  EXPECT_GT(plain[1].a.x, 15);
  EXPECT_EQ(plain[0].a.y, plain[1].a.y);
  // With flood fill or each shape on its own, the square nearer to home comes first: home x 0
  // starts left, 40 starts right.
  for (auto [flood, each, hx, firstRight] : std::vector<std::tuple<bool, bool, double, bool>>{
           {true, false, 0, false}, {true, false, 40, true}, {false, true, 40, true}, {false, true, 0, false}}) {
    LaserFillParams q;
    q.floodFill = flood;
    q.eachShape = each;
    const std::vector<Feed> f = feeds(*laserFillOp(two, laserFill(60, 1), q, setupAt(hx, 0), "f"));
    ASSERT_EQ(f.size(), 22u);
    // The first 11 feeds must lie in one square and the last 11 in the other, so a switch back and
    // forth between them fails.
    for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i].a.x > 15, (i < 11) == firstRight) << i;
  }
}

TEST(LaserFill, OutlineTracesOpenPathsToo) {
  LaserFillParams p;
  p.outline = true;
  p.simDepth = 0;
  const Path open = pathFromPoints({{0, 20}, {10, 20}}, false);
  const Toolpath tp = laserFillOp({rectPath(0, 0, 10, 10.4), open}, laserFill(60, 1), p, setupAt(0, 0), "f");
  const std::vector<Feed> f = feeds(*tp);
  // 11 scan lines, four sides of the square and the single open line, which comes last.
  ASSERT_EQ(f.size(), 11u + 4 + 1);
  EXPECT_EQ(f.back().a, (Vec2{0, 20}));
  EXPECT_EQ(f.back().b, (Vec2{10, 20}));
  EXPECT_EQ(f.back().power, 60);
  EXPECT_EQ(tp->burnDepth, 0);
  // An open path encloses no area, so without the outline there is nothing to burn. The burn depth
  // is still set, to its default 0.3.
  EXPECT_EQ(laserFillOp({open}, laserFill(60, 1), LaserFillParams{}, setupAt(0, 0), "f")->moves.size(), 0u);
  EXPECT_EQ(laserFillOp({open}, laserFill(60, 1), LaserFillParams{}, setupAt(0, 0), "f")->burnDepth, 0.3);
}

TEST(LaserFill, FloodSectionsFollowOverlaps) {
  // Two scan lines of a U: the lower line one segment, the upper two; then a line joining them.
  const std::vector<std::vector<Segment>> lines{{{{0, 0}, {10, 0}}},
                                                {{{0, 1}, {3, 1}}, {{7, 1}, {10, 1}}},
                                                {{{0, 2}, {3, 2}}, {{7, 2}, {10, 2}}}};
  // The wide segment 0 to 10 overlaps both arms above it. One arm carries its section on to three
  // lines, while the other opens a section of its own with two, ending at line index 2.
  const std::vector<FloodSection> s = floodSections(lines, 1, 0, 1);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].lines.size(), 3u);
  EXPECT_EQ(s[1].lines.size(), 2u);
  EXPECT_EQ(s[1].lastLine, 2);
}

}  // namespace
}  // namespace mirsel
