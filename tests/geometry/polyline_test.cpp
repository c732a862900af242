/*
 * Exercises the flattening of arcs and cubics into polylines, then the lengths, boxes, winding
 * tests, point lookups and clean-up steps for polylines and rings. Flattening comes first because
 * areas, nearest points, box tests and offsets of paths are checked through it further down.
 * Curves are compared with dense samples of the exact formula, small shapes with values worked by
 * hand, and random regions with answers read from a data file. Rings do not repeat their first
 * point, and a positive area means counter-clockwise. Most checks are tables whose case name is
 * put in the trace, so a failure tells which row it came from.
 */
#include "geometry/polyline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "geometry/offset.h"
#include "geometry/path.h"
#include "geometry/segmentgrid.h"
#include "geometry/vec.h"

namespace mirsel {
namespace {

constexpr double kPiPolyline = std::numbers::pi;

// Compares two points axis by axis, not whole polylines.
void expectNearPolyline(Vec2 got, Vec2 want, double tol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
}

// Treats the polyline as open, with no edge from last to first. A single point has no segments and
// is measured directly, and an empty polyline is infinitely far away.
double distToPolyline(const Polyline& pl, Vec2 p) {
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i + 1 < pl.size(); ++i) best = std::min(best, distToSegment(pl[i], pl[i + 1], p));
  if (pl.size() == 1) best = dist(pl[0], p);
  return best;
}

// A chord spanning an angle s strays r * (1 - cos(s / 2)) from its arc. For r = 10 and tolerance
// 0.01, s is at most about 0.0894, and pi / 0.0894 = 35.1 rounds up to 36 pieces. A tolerance no
// smaller than the radius leaves one chord, and one of zero or less stops at 4096 pieces.
TEST(FlattenArc, PieceCounts) {
  struct Case {
    const char* name;
    Vec2 p0, p1;
    double bulge, tol;
    size_t points;  // appended, without the start
  } cases[] = {
      {"half circle r 10", {10, 0}, {-10, 0}, 1, 0.01, 36},
      {"tolerance at the radius", {10, 0}, {-10, 0}, 1, 10, 1},
      {"tolerance beyond the radius", {1, 0}, {0, 1}, 0.4142135623730950, 5, 1},
      {"zero tolerance: the bound", {1, 0}, {0, 1}, 0.4142135623730950, 0, 4096},
      {"negative tolerance: the bound", {1, 0}, {0, 1}, 0.4142135623730950, -1, 4096},
      {"straight", {0, 0}, {3, 3}, 1e-13, 0.01, 1},
      {"no chord", {2, 2}, {2, 2}, 1, 0.01, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The stray first point shows that flattenArc appends to what is there and does not clear it.
    // It also makes both sizes below c.points + 1: once for this point, once for the included
    // start.
    Polyline out{{99, 99}};
    flattenArc(c.p0, c.p1, c.bulge, c.tol, out, false);
    ASSERT_EQ(out.size(), c.points + 1);
    EXPECT_EQ(out.back(), c.p1);  // exactly the end point
    Polyline with;
    flattenArc(c.p0, c.p1, c.bulge, c.tol, with, true);
    ASSERT_EQ(with.size(), c.points + 1);
    EXPECT_EQ(with.front(), c.p0);
  }
}

TEST(FlattenArc, ChordsStayWithinTolerance) {
  struct Case {
    Vec2 p0, p1;
    double bulge, tol;
  } cases[] = {
      {{0, 0}, {10, 0}, 1, 0.01},  {{0, 0}, {10, 0}, -1, 0.001},  {{1, 2}, {3, -4}, 0.3, 0.05},
      {{0, 0}, {0, 1}, 5, 0.0005}, {{5, 5}, {-5, 5}, -0.05, 0.1}, {{0, 0}, {1e-3, 0}, 0.9, 1e-6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "bulge " << c.bulge << " tol " << c.tol);
    ArcGeom a = arcFromBulge(c.p0, c.p1, c.bulge);
    Polyline pl;
    flattenArc(c.p0, c.p1, c.bulge, c.tol, pl, true);
    ASSERT_GE(pl.size(), 2u);
    double worst = 0;
    for (size_t i = 0; i + 1 < pl.size(); ++i) {
      EXPECT_NEAR(dist(pl[i], a.center), a.radius, 1e-9 * a.radius);  // vertices on the arc
      // A chord is farthest from its arc at its middle, so the radius minus the middle's distance
      // to the centre is the whole error of that piece.
      worst = std::max(worst, a.radius - dist((pl[i] + pl[i + 1]) * 0.5, a.center));
    }
    EXPECT_LE(worst, c.tol * (1 + 1e-9));
    // Not far finer than asked: one piece fewer would break the tolerance.
    double n = static_cast<double>(pl.size() - 1);
    // The error if the same sweep were cut into n - 1 pieces. For a single piece this divides by
    // zero and means nothing, which is why the check below is skipped then.
    double coarser = a.radius * (1 - std::cos(std::fabs(a.sweep) / (2 * (n - 1))));
    if (n > 1) {
      EXPECT_GT(coarser, c.tol);
    }
  }
}

// A named cubic from p0 to p3 with control points c1 and c2, shared by the flattening and the
// bounds tests.
struct Cubic {
  const char* name;
  Vec2 p0, c1, c2, p3;
};

// Curves that upset simple flatness tests: inflections, loops, a cusp, ends that meet so the chord
// has no length, and control points on the chord's line but outside it.
const Cubic kCubics[] = {
    {"s curve", {0, 0}, {10, 20}, {20, -20}, {30, 0}},
    {"loop", {0, 0}, {30, 20}, {-10, 20}, {20, 0}},
    {"cusp", {0, 0}, {20, 10}, {0, 10}, {20, 0}},
    {"closed loop", {5, 5}, {20, 30}, {-10, 30}, {5, 5}},
    {"tiny", {1, 1}, {1.001, 1.002}, {1.003, 1.0}, {1.004, 1.001}},
    {"quarter circle", {1, 0}, {1, 0.5522847498}, {0.5522847498, 1}, {0, 1}},
    // Control points on the chord's line but beyond its ends: the curve runs out past them.
    {"runs past the end", {0, 0}, {30, 0}, {30, 0}, {10, 0}},
    {"runs back past the start", {0, 0}, {-8, -4}, {14, 7}, {10, 5}},
};

TEST(FlattenCubic, WithinToleranceOfDenseSampling) {
  for (const Cubic& c : kCubics)
    for (double tol : {0.1, 0.01, 0.0005}) {
      SCOPED_TRACE(testing::Message() << c.name << " tol " << tol);
      Polyline pl;
      flattenCubic(c.p0, c.c1, c.c2, c.p3, tol, pl, true);
      // Both ends must be exact, not merely near, so that neighbouring segments join without a
      // gap.
      EXPECT_EQ(pl.front(), c.p0);
      EXPECT_EQ(pl.back(), c.p3);
      // Every point of the curve lies within tol of the polyline.
      double worst = 0;
      // Measures from the curve to the polyline. Checking just the polyline's vertices would prove
      // nothing, as they can lie on the curve while the chords between them cut across it.
      for (int k = 0; k <= 2000; ++k)
        worst = std::max(worst, distToPolyline(pl, cubicPoint(c.p0, c.c1, c.c2, c.p3, k / 2000.0)));
      EXPECT_LE(worst, tol * (1 + 1e-9));
    }
}

TEST(FlattenCubic, FlatAndDegenerateCurves) {
  Polyline out;
  // The last argument is the depth reached so far. The function appends the end of each flat piece
  // and never the start, so a flat curve adds one point.
  flattenCubicRec({0, 0}, {1, 1}, {2, 2}, {3, 3}, 0.01, out, 0);
  ASSERT_EQ(out.size(), 1u);  // control points on the chord: flat at once
  EXPECT_EQ(out[0], (Vec2{3, 3}));

  out.clear();
  // All four points coincide, so there is no chord to measure against. It must still stop at once
  // with one point.
  flattenCubicRec({0, 0}, {0, 0}, {0, 0}, {0, 0}, 0.01, out, 0);
  EXPECT_EQ(out.size(), 1u);

  // Zero tolerance on a curve that bends: split to the full depth, never beyond.
  out.clear();
  flattenCubicRec({0, 0}, {0, 1}, {1, 1}, {1, 0}, 0, out, 0);
  // Halving stops at depth 16, giving 2^16 = 65536 pieces. Starting at depth 14 leaves two
  // halvings and four pieces, and starting at 13 leaves three and eight.
  EXPECT_EQ(out.size(), 65536u);
  out.clear();
  flattenCubicRec({0, 0}, {0, 1}, {1, 1}, {1, 0}, -1, out, 14);
  EXPECT_EQ(out.size(), 4u);
  // A curve whose ends meet, with a tolerance of zero or less, is never flat either.
  out.clear();
  flattenCubicRec({0, 0}, {0, 1}, {1, 1}, {0, 0}, -5, out, 13);
  EXPECT_EQ(out.size(), 8u);
}

// A cubic whose control points lie on its chord's line but beyond the end reaches x = 23.94 while
// its chord ends at 10. Every user of the flattening sees the whole curve: the path's polyline, the
// nearest point, the box test and the offset.
TEST(FlattenCubic, CollinearControlPointsBeyondTheEnd) {
  Path path = newPath(false);
  moveTo(path, 0, 0);
  cubicTo(path, 30, 0, 30, 0, 10, 0);
  // Here x(t) = 90t - 90t^2 + 10t^3, whose slope is zero where t^2 - 6t + 3 = 0, at t of about
  // 0.5505.
  const double far = 23.93876;  // the largest x of the curve, at t = 3 - sqrt(6)
  double reach = 0;
  for (Vec2 p : flattenPath(path, 0.01)) reach = std::max(reach, p.x);
  EXPECT_NEAR(reach, far, 0.01);
  // The query is 0.5 above a point the curve does reach, since 23.9 is less than 23.94. Measured
  // to the chord, which ends at x = 10, the distance would be almost 14.
  EXPECT_NEAR(closestOnPath(path, 23.9, 0.5, 0.01).dist, 0.5, 0.011);
  // The box begins at x = 20, beyond the chord's end, so it is hit by the overshooting part alone.
  EXPECT_TRUE(pathTouchesBox(path, {20, -1, 25, 1}, 0.01));
  EXPECT_TRUE(pathTouchesRect(path, {20, -1, 25, 1}, 0.01));
  double offsetReach = 0;
  // Offsetting by 1 with round joins must go 1 past the curve's turning point, not past its end
  // point.
  for (const Path& o : offsetPath(path, 1, 0.01, JoinKind::round)) offsetReach = std::max(offsetReach, pathBounds(o).maxX);
  EXPECT_NEAR(offsetReach, far + 1, 0.02);
  EXPECT_NEAR(pathBounds(path).maxX, far, 2e-3);
}

TEST(FlattenPath, Shapes) {
  Polyline c = flattenPath(circlePath(0, 0, 10), 0.01);
  // Each quarter needs 17.6 pieces at this tolerance, rounded up to 18, and 4 * 18 = 72.
  ASSERT_EQ(c.size(), 72u);
  EXPECT_EQ(c.front(), (Vec2{10, 0}));
  EXPECT_NE(c.back(), (Vec2{10, 0}));
  // The ring splits into 72 triangles of area 100 * sin(2 * pi / 72) / 2 around the centre.
  EXPECT_NEAR(polygonArea(c), 36 * 100 * std::sin(2 * kPiPolyline / 72), 1e-9);  // the inscribed 72-gon

  EXPECT_EQ(flattenPath(pathFromPoints({{1, 2}, {3, 4}}, false), 0.1), (Polyline{{1, 2}, {3, 4}}));
  EXPECT_EQ(flattenPath(pathFromPoints({{1, 2}}, true), 0.1), (Polyline{{1, 2}}));
  EXPECT_TRUE(flattenPath(newPath(true), 0.1).empty());

  // A closed path's closing segment ends on the first point, which is not repeated; an open path
  // drawn back to its start keeps its end.
  EXPECT_EQ(flattenPath(pathFromPoints({{0, 0}, {5, 0}, {5, 5}}, true), 0.1),
            (Polyline{{0, 0}, {5, 0}, {5, 5}}));
  EXPECT_EQ(flattenPath(pathFromPoints({{0, 0}, {5, 0}, {5, 5}, {0, 0}}, false), 0.1).size(), 4u);

  // Each segment appends only the points after its start.
  Path mixed = newPath(false);
  moveTo(mixed, 0, 0);
  lineTo(mixed, 10, 0);
  arcTo(mixed, 10, 10, 1);
  cubicTo(mixed, 5, 15, 0, 5, 0, 10);
  Polyline m = flattenPath(mixed, 0.01);
  // A joint shared by two segments must appear once. A repeated point would show up here as two
  // equal neighbours.
  for (size_t i = 0; i + 1 < m.size(); ++i) EXPECT_NE(m[i], m[i + 1]) << i;
  EXPECT_EQ(m.back(), (Vec2{0, 10}));
}

TEST(PathMeasure, Lengths) {
  EXPECT_DOUBLE_EQ(arcLength({0, 0}, {2, 0}, 1), kPiPolyline);
  EXPECT_DOUBLE_EQ(arcLength({0, 0}, {3, 4}, 1e-13), 5);
  EXPECT_NEAR(arcLength({1, 0}, {0, 1}, std::tan(kPiPolyline / 8)), kPiPolyline / 2, 1e-14);
  // The sweep is three quarters of a turn and the radius is 1 / sin(3 * pi / 4) = sqrt(2). The
  // bulge is negative, yet the length has to be positive.
  EXPECT_NEAR(arcLength({0, 0}, {0, 2}, -std::tan(3 * kPiPolyline / 8)), 3 * kPiPolyline / 2 / std::sin(3 * kPiPolyline / 4), 1e-12);

  EXPECT_NEAR(pathLength(circlePath(3, 3, 2)), 4 * kPiPolyline, 1e-12);
  EXPECT_NEAR(pathLength(rectPath(0, 0, 3, 4)), 14, 1e-15);
  EXPECT_NEAR(pathLength(pathFromPoints({{0, 0}, {3, 4}, {3, 10}}, false)), 11, 1e-15);
  EXPECT_EQ(pathLength(pathFromPoints({{1, 1}}, false)), 0);
  // The Bézier quarter circle is a little longer than the true one.
  Path q = transformPath(circlePath(0, 0, 10), scaling(1, 1.0000001));
  EXPECT_NEAR(pathLength(q), 20 * kPiPolyline, 20 * kPiPolyline * 1e-3);
  EXPECT_EQ(q.verts[0].kind, SegmentKind::bezier);
  EXPECT_NEAR(segmentLength(q, 1), 5 * kPiPolyline, 0.01);
  // Four vertices, closed, make segments 0 to 3. The open path in the next check has just segment
  // 0, although vertex 1 exists.
  EXPECT_THROW(segmentLength(q, 4), IndexError);
  EXPECT_THROW(segmentLength(pathFromPoints({{0, 0}, {1, 1}}, false), 1), IndexError);
}

// The box of a densely sampled curve, grown by slack.
void expectBoundsCover(const Bounds& got, const std::vector<Vec2>& samples, double slack) {
  // A fresh Bounds is empty, so the first sample sets all four sides.
  Bounds want;
  for (Vec2 p : samples) extend(want, p);
  // The comparison works both ways: a box that is too large fails just like one that cuts the
  // curve.
  EXPECT_NEAR(got.minX, want.minX, slack);
  EXPECT_NEAR(got.minY, want.minY, slack);
  EXPECT_NEAR(got.maxX, want.maxX, slack);
  EXPECT_NEAR(got.maxY, want.maxY, slack);
}

Vec2 unit(double a) {
  return {std::cos(a), std::sin(a)};
}

// An arc can reach beyond its end points only where it crosses a multiple of pi / 2, so the box
// depends on finding each crossing inside the sweep. The cases cover both directions and sweeps
// that pass the jump between pi and -pi.
TEST(PathMeasure, ArcBoundsMatchDenseSampling) {
  struct Case {
    const char* name;
    Vec2 p0, p1;
    double bulge;
  } cases[] = {
      {"half", {0, 0}, {2, 0}, 1},
      {"half cw", {0, 0}, {2, 0}, -1},
      {"quarter", {1, 0}, {0, 1}, std::tan(kPiPolyline / 8)},
      {"crosses the negative x axis", {-1, 0.5}, {-1, -0.5}, 0.3},
      // Starting near the negative x axis and turning almost fully: the angles run past 2 pi and
      // the arc reaches its top (bottom) at 2.5 pi (-2.5 pi).
      {"long ccw from near pi", unit(0.95 * kPiPolyline), unit(2.85 * kPiPolyline), std::tan(1.9 * kPiPolyline / 4)},
      {"long cw from near -pi", unit(-0.95 * kPiPolyline), unit(-2.85 * kPiPolyline), -std::tan(1.9 * kPiPolyline / 4)},
      {"long ccw", {3, 1}, {2, 4}, 6},
      {"straight", {0, 0}, {4, -2}, 1e-13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vec2> samples;
    // Below this bulge arcFromBulge reports no sweep, so sampling it would not trace the segment.
    // The two ends are enough for a straight line.
    if (std::fabs(c.bulge) < 1e-12) {
      samples = {c.p0, c.p1};
    } else {
      ArcGeom a = arcFromBulge(c.p0, c.p1, c.bulge);
      // For the largest radius here, about 4.9, the steps are under 3e-4 radians. The samples then
      // miss an extreme by less than 1e-7, well inside the slack of 1e-6.
      for (int k = 0; k <= 20000; ++k) samples.push_back(arcPointAt(a, k / 20000.0));
    }
    expectBoundsCover(arcBounds(c.p0, c.p1, c.bulge), samples, 1e-6);
  }
}

TEST(PathMeasure, CubicAndPathBounds) {
  for (const Cubic& c : kCubics) {
    SCOPED_TRACE(c.name);
    std::vector<Vec2> samples;
    for (int k = 0; k <= 4000; ++k) samples.push_back(cubicPoint(c.p0, c.c1, c.c2, c.p3, k / 4000.0));
    expectBoundsCover(cubicBounds(c.p0, c.c1, c.c2, c.p3), samples, 0.01);
  }
  Bounds b = pathBounds(circlePath(1, 2, 3));
  EXPECT_NEAR(b.minX, -2, 1e-12);
  EXPECT_NEAR(b.minY, -1, 1e-12);
  EXPECT_NEAR(b.maxX, 4, 1e-12);
  EXPECT_NEAR(b.maxY, 5, 1e-12);
  // No vertices give the empty box, while a lone vertex gives a box of zero size at that point.
  EXPECT_TRUE(isEmpty(pathBounds(newPath(false))));
  Bounds one = pathBounds(pathFromPoints({{7, 8}}, true));
  EXPECT_EQ(one.minX, 7);
  EXPECT_EQ(one.maxY, 8);
  // An open path's last vertex starts no segment: its stale arc adds nothing.
  Path open = pathFromPoints({{0, 0}, {1, 0}}, false);
  // If this arc were counted it would run back to (0, 0) and bulge up to y = 0.5, so maxY would
  // show the mistake.
  open.verts[1].kind = SegmentKind::arc;
  open.verts[1].bulge = 1;
  Bounds ob = pathBounds(open);
  EXPECT_EQ(ob.minY, 0);
  EXPECT_EQ(ob.maxY, 0);
}

// The same four corners in opposite directions, so signs can be checked without changing the
// shape.
const Polyline kSquareCcw{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const Polyline kSquareCw{{0, 0}, {0, 1}, {1, 1}, {1, 0}};

TEST(Rings, AreaAndOrientation) {
  struct Case {
    const char* name;
    Polyline ring;
    double area;
  } cases[] = {
      {"unit square ccw", kSquareCcw, 1},
      {"unit square cw", kSquareCw, -1},
      {"two points", {{0, 0}, {5, 5}}, 0},
      {"empty", {}, 0},
      {"triangle far from the origin", {{1000, 1000}, {1004, 1000}, {1000, 1003}}, 6},
      {"bow tie cancels", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, 0},
      {"collinear", {{0, 0}, {1, 1}, {3, 3}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(polygonArea(c.ring), c.area);
    // A ring of zero area has no direction and reports false, including the bow tie, whose two
    // halves of opposite sign cancel.
    EXPECT_EQ(isCcw(c.ring), c.area > 0);
  }
}

// The lower and left edges belong to the square, the upper and right ones do not. Adjoining shapes
// can therefore share an edge without a point being claimed twice or missed.
TEST(Rings, WindingOnEdgesIsHalfOpen) {
  struct Case {
    const char* name;
    double x, y;
    int winding;
  } cases[] = {
      {"inside", 0.5, 0.5, 1},
      {"outside", 1.5, 0.5, 0},
      {"bottom edge", 0.5, 0, 1},
      {"top edge", 0.5, 1, 0},
      {"left edge", 0, 0.5, 1},
      {"right edge", 1, 0.5, 0},
      {"lower left corner", 0, 0, 1},
      {"upper right corner", 1, 1, 0},
      {"level with top, outside", 2, 1, 0},
      {"level with a vertex, outside", -1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(windingNumber(kSquareCcw, c.x, c.y), c.winding);
    // Reversing the ring flips the sign but must not change which edge points count as inside.
    EXPECT_EQ(windingNumber(kSquareCw, c.x, c.y), -c.winding);
    EXPECT_EQ(insidePolygon(kSquareCcw, c.x, c.y), c.winding != 0);
  }
}

// (x, y) is the lower left corner and s the side. Clockwise rings are the same points reversed, so
// they start at the upper left corner.
Polyline squarePolyline(double x, double y, double s, bool ccw) {
  Polyline r{{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
  if (!ccw) std::reverse(r.begin(), r.end());
  return r;
}

TEST(Rings, HolesAndTouchingEdges) {
  Polygons sameWay{squarePolyline(0, 0, 10, true), squarePolyline(3, 3, 4, true)};
  Polygons hole{squarePolyline(0, 0, 10, true), squarePolyline(3, 3, 4, false)};
  // Windings add up across rings and any nonzero sum is inside. Two rings turning the same way
  // give 2 and stay filled, while opposite ones give 1 - 1 = 0, a hole.
  EXPECT_EQ(windingNumberAll(sameWay, 5, 5), 2);
  EXPECT_TRUE(insidePolygons(sameWay, 5, 5));
  EXPECT_EQ(windingNumberAll(hole, 5, 5), 0);
  EXPECT_FALSE(insidePolygons(hole, 5, 5));
  EXPECT_TRUE(insidePolygons(hole, 1, 1));
  EXPECT_FALSE(insidePolygons(hole, 11, 5));

  // Two squares sharing an edge: a point on the shared edge belongs to exactly one of them, so
  // the pair fills the plane there without a gap or a double count.
  Polygons pair{squarePolyline(0, 0, 1, true), squarePolyline(1, 0, 1, true)};
  for (double y : {0.0, 0.25, 0.5, 0.99}) {
    EXPECT_EQ(windingNumberAll(pair, 1, y), 1) << y;
    EXPECT_EQ(windingNumber(pair[0], 1, y) + windingNumber(pair[1], 1, y), 1);
  }
  // Stacked squares sharing a horizontal edge.
  Polygons stack{squarePolyline(0, 0, 1, true), squarePolyline(0, 1, 1, true)};
  for (double x : {0.0, 0.3, 0.7}) EXPECT_EQ(windingNumberAll(stack, x, 1), 1) << x;
  // A hole touching the outer ring's edge from inside.
  Polygons notch{squarePolyline(0, 0, 4, true), squarePolyline(0, 1, 2, false)};
  // The hole covers x from 0 to 2 and y from 1 to 3, sharing the outer ring's left edge. (1, 2)
  // falls in it and (3, 2) lies to its right.
  EXPECT_FALSE(insidePolygons(notch, 1, 2));
  EXPECT_TRUE(insidePolygons(notch, 3, 2));
  EXPECT_FALSE(insidePolygons({}, 0, 0));
}

// Regions, areas and inside answers computed by shapely (see data/gen_rings.py).
struct RingCase {
  Polygons rings;
  // One signed area per ring, in the same order as rings.
  std::vector<double> areas;
  std::vector<Vec2> points;
  // Parallel to points: whether the region covers the point with the same index.
  std::vector<bool> inside;
};

std::vector<double> numbers(std::istringstream& in) {
  std::vector<double> v;
  std::string tok;
  while (in >> tok) {
    double d = 0;
    auto r = std::from_chars(tok.data(), tok.data() + tok.size(), d);
    // The whole token must be a number. A bad token fails the test but still adds a value, so the
    // positions of the later ones do not shift.
    EXPECT_TRUE(r.ec == std::errc() && r.ptr == tok.data() + tok.size()) << tok;
    v.push_back(d);
  }
  return v;
}

// Reads one record per line: "region" opens a new case, "ring" gives an area followed by x y
// pairs, and "point" gives x, y and a flag that is nonzero for inside. Rings and points go to the
// latest region.
std::vector<RingCase> loadRings() {
  std::ifstream f(std::string(MIRSEL_TEST_DATA) + "/rings.txt");
  std::vector<RingCase> out;
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "region") {
      out.emplace_back();
      continue;
    }
    // Lines before the first region have no case to belong to and are passed over.
    if (out.empty()) continue;
    std::vector<double> v = numbers(in);
    // The area plus at least three points makes seven numbers, and whole pairs after the area keep
    // the count odd.
    if (kind == "ring" && v.size() >= 7 && v.size() % 2 == 1) {
      out.back().areas.push_back(v[0]);
      Polyline r;
      for (size_t i = 1; i + 1 < v.size(); i += 2) r.push_back({v[i], v[i + 1]});
      out.back().rings.push_back(r);
    } else if (kind == "point" && v.size() == 3) {
      out.back().points.push_back({v[0], v[1]});
      out.back().inside.push_back(v[2] != 0);
    }
  }
  return out;
}

TEST(Rings, AgreeWithShapelyOnRandomRegions) {
  std::vector<RingCase> cases = loadRings();
  // An unreadable file yields no cases, and this check keeps the loop below from passing without
  // testing anything.
  ASSERT_GE(cases.size(), 10u);
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "region " << k);
    const RingCase& c = cases[k];
    ASSERT_FALSE(c.points.empty());
    for (size_t i = 0; i < c.rings.size(); ++i) {
      EXPECT_NEAR(polygonArea(c.rings[i]), c.areas[i], 1e-9 * std::fabs(c.areas[i]));
      // The first ring must be counter-clockwise whatever its stated area. The direction of the
      // others follows the sign of theirs.
      EXPECT_EQ(isCcw(c.rings[i]), i == 0 || c.areas[i] > 0);
    }
    for (size_t i = 0; i < c.points.size(); ++i)
      EXPECT_EQ(insidePolygons(c.rings, c.points[i].x, c.points[i].y), c.inside[i])
          << formatVec2(c.points[i]);
    // The box is held against each vertex of all rings, so one taken from the first ring alone
    // could fail.
    Bounds b = polygonsBounds(c.rings);
    for (const Polyline& r : c.rings)
      for (Vec2 p : r) EXPECT_TRUE(p.x >= b.minX && p.x <= b.maxX && p.y >= b.minY && p.y <= b.maxY);
  }
  EXPECT_TRUE(isEmpty(polygonsBounds({{}, {}})));
}

TEST(Polylines, Length) {
  // Open, the legs are 5 + 4 = 9. Closing adds the 3 from (3, 0) back to the start.
  EXPECT_EQ(polylineLength({{0, 0}, {3, 4}, {3, 0}}, false), 9);
  EXPECT_EQ(polylineLength({{0, 0}, {3, 4}, {3, 0}}, true), 12);
  EXPECT_EQ(polylineLength({{0, 0}, {3, 4}}, true), 10);  // out and back
  EXPECT_EQ(polylineLength({{1, 1}}, true), 0);
  EXPECT_EQ(polylineLength({}, false), 0);
}

TEST(Polylines, PointAtLength) {
  // The repeated (4, 0) makes segment 1 zero-length. It must be stepped over without a division by
  // zero yet keep its index, so the second leg is segment 2. Open length is 4 + 3 = 7, and the
  // closing edge adds 5. A distance of 9 therefore lies 2 along that edge, at (2.4, 1.8).
  Polyline l{{0, 0}, {4, 0}, {4, 0}, {4, 3}};
  struct Case {
    const char* name;
    const Polyline* pts;
    double dist;
    bool closed;
    Vec2 point, dir;
    int segment;
  } cases[] = {
      {"start", &l, 0, false, {0, 0}, {1, 0}, 0},
      {"before the start", &l, -5, false, {0, 0}, {1, 0}, 0},
      {"middle of the first", &l, 1, false, {1, 0}, {1, 0}, 0},
      {"on a vertex: the earlier segment", &l, 4, false, {4, 0}, {1, 0}, 0},
      {"second leg", &l, 5.5, false, {4, 1.5}, {0, 1}, 2},
      {"the end", &l, 7, false, {4, 3}, {0, 1}, 2},
      {"past the end of an open polyline", &l, 7.5, false, {4, 3}, {1, 0}, 2},
      {"on the closing edge", &l, 9, true, {4 - 0.8 * 2, 3 - 0.6 * 2}, {-0.8, -0.6}, 3},
      {"past the end of a ring: back at the start", &l, 12.5, true, {0, 0}, {1, 0}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Past the end the point stays on the end, or on the start for a ring, and the direction falls
    // back to (1, 0) instead of that of the last segment. Negative distances count as 0.
    PointOnPolyline p = pointAtLength(*c.pts, c.dist, c.closed);
    expectNearPolyline(p.point, c.point, 1e-12);
    expectNearPolyline(p.dir, c.dir, 1e-12);
    EXPECT_EQ(p.segment, c.segment);
  }
  PointOnPolyline single = pointAtLength({{2, 3}}, 1, false);
  expectNearPolyline(single.point, {2, 3}, 0);
  EXPECT_EQ(single.segment, 0);
  // The total length is zero, so there is no direction to report and dir is the zero vector.
  PointOnPolyline zero = pointAtLength({{2, 3}, {2, 3}}, 0, false);
  expectNearPolyline(zero.dir, {0, 0}, 0);
  EXPECT_THROW(pointAtLength({}, 1, false), IndexError);
}

TEST(Segments, ClosestPoint) {
  struct Case {
    Vec2 a, b, p, point;
    double t;
  } cases[] = {
      {{0, 0}, {10, 0}, {3, 5}, {3, 0}, 0.3},  {{0, 0}, {10, 0}, {-3, 5}, {0, 0}, 0},
      {{0, 0}, {10, 0}, {13, -1}, {10, 0}, 1}, {{2, 2}, {2, 2}, {5, 5}, {2, 2}, 0},
      {{0, 0}, {4, 4}, {0, 4}, {2, 2}, 0.5},
  };
  for (const auto& c : cases) {
    // t is the position along the segment, limited to 0..1. The point (13, -1) would project to
    // 1.3 and is pulled back to the end. A segment of one point gives t = 0.
    SegmentPoint s = closestOnSegment(c.a, c.b, c.p);
    expectNearPolyline(s.point, c.point, 1e-15);
    EXPECT_DOUBLE_EQ(s.t, c.t);
    EXPECT_DOUBLE_EQ(distToSegment(c.a, c.b, c.p), dist(c.p, c.point));
    // The same cases lifted to one height in 3D.
    EXPECT_DOUBLE_EQ(distToSegment3({c.a.x, c.a.y, 7}, {c.b.x, c.b.y, 7}, {c.p.x, c.p.y, 7}), dist(c.p, c.point));
  }
  // Along z: beside the segment, past its end, and a segment of one point.
  EXPECT_DOUBLE_EQ(distToSegment3({0, 0, 0}, {0, 0, 10}, {3, 4, 5}), 5);
  // Lies on the segment's line but 3 beyond its end, so the end must limit the result. The
  // distance to the endless line would be 0.
  EXPECT_DOUBLE_EQ(distToSegment3({0, 0, 0}, {0, 0, 10}, {0, 0, 13}), 3);
  EXPECT_DOUBLE_EQ(distToSegment3({1, 1, 1}, {1, 1, 1}, {1, 1, 3}), 2);
}

// t runs along the first segment and u along the second. Parallel segments report nothing, even
// when they overlap or touch end to end, because no single crossing is defined. A miss of 5e-10
// beyond the end still counts, while one of 1e-5 does not.
TEST(Segments, Intersection) {
  struct Case {
    const char* name;
    Vec2 p1, p2, q1, q2;
    bool found;
    double t, u;
  } cases[] = {
      {"cross", {0, 0}, {4, 4}, {0, 4}, {4, 0}, true, 0.5, 0.5},
      {"end on end, collinear", {0, 0}, {1, 0}, {1, 0}, {2, 0}, false, 0, 0},
      {"collinear overlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false, 0, 0},
      {"parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, false, 0, 0},
      {"just past the end: within slack",
       {0, 0},
       {1, 0},
       {1.0000000005, -1},
       {1.0000000005, 1},
       true,
       1,
       0.5},
      {"past the end", {0, 0}, {1, 0}, {1.00001, -1}, {1.00001, 1}, false, 0, 0},
      {"T junction", {0, 0}, {4, 0}, {1, 0}, {1, 3}, true, 0.25, 0},
      {"miss", {0, 0}, {1, 1}, {3, 0}, {2, 1}, false, 0, 0},
      {"corner to corner", {0, 0}, {1, 0}, {1, 0}, {1, 1}, true, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SegmentCrossing s = segmentIntersection(c.p1, c.p2, c.q1, c.q2);
    EXPECT_EQ(s.found, c.found);
    if (!c.found) continue;
    EXPECT_NEAR(s.t, c.t, 1e-12);
    EXPECT_NEAR(s.u, c.u, 1e-12);
    // A crossing accepted through the slack has t brought back into range, so using it to
    // interpolate cannot overshoot the segment.
    EXPECT_GE(s.t, 0);
    EXPECT_LE(s.t, 1);
  }
}

TEST(CleanUp, Dedup) {
  struct Case {
    const char* name;
    Polyline in;
    double eps;
    bool closed;
    Polyline out;
  } cases[] = {
      {"closed ring repeating its first point",
       {{0, 0}, {1, 0}, {1, 1}, {0, 0}},
       1e-9,
       true,
       {{0, 0}, {1, 0}, {1, 1}}},
      {"open keeps the end", {{0, 0}, {1, 0}, {0, 0}}, 1e-9, false, {{0, 0}, {1, 0}, {0, 0}}},
      {"against the last kept point", {{0, 0}, {0.4, 0}, {0.8, 0}, {1.2, 0}}, 0.5, false, {{0, 0}, {0.8, 0}}},
      {"both axes must be near", {{0, 0}, {0.1, 3}}, 0.5, false, {{0, 0}, {0.1, 3}}},
      {"all one point, closed", {{1, 1}, {1, 1}, {1, 1}}, 0, true, {{1, 1}}},
      {"empty", {}, 1, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dedupPoints(c.in, c.eps, c.closed), c.out);
  }
}

// Each segment is cut into equal pieces no longer than the spacing: 10 / 3 rounds up to 4 pieces
// of 2.5. A closed ring has its closing edge cut too, which is where the second (1, 0) comes from.
TEST(CleanUp, Densify) {
  struct Case {
    const char* name;
    Polyline in;
    double spacing;
    bool closed;
    Polyline out;
  } cases[] = {
      {"open", {{0, 0}, {10, 0}}, 3, false, {{0, 0}, {2.5, 0}, {5, 0}, {7.5, 0}, {10, 0}}},
      {"closed does not repeat the start", {{0, 0}, {2, 0}}, 1, true, {{0, 0}, {1, 0}, {2, 0}, {1, 0}}},
      {"zero spacing leaves it", {{0, 0}, {2, 0}, {2, 2}}, 0, false, {{0, 0}, {2, 0}, {2, 2}}},
      {"zero-length segment", {{1, 1}, {1, 1}}, 0.5, false, {{1, 1}, {1, 1}}},
      {"single point", {{1, 1}}, 0.5, false, {{1, 1}}},
      {"empty", {}, 1, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(densify(c.in, c.spacing, c.closed), c.out);
  }
  // A spacing absurdly small against the segment stays a bounded amount of memory.
  Polyline big = densify({{0, 0}, {1, 0}}, 1e-300, false);
  // One segment is capped at 2^20 pieces, and the last point must still be the exact end.
  EXPECT_EQ(big.size(), (1u << 20) + 1);
  EXPECT_EQ(big.back(), (Vec2{1, 0}));
}

// The input is a ring, so its first and last points are tested as well. Points are judged by their
// neighbours in the input, not by those left over, so several in a row can go together. Of
// repeated points the last copy stays, and a ring of one repeated point vanishes.
TEST(CleanUp, DropCollinear) {
  struct Case {
    const char* name;
    Polyline in;
    double tol;
    Polyline out;
  } cases[] = {
      {"mid-edge points go",
       {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {1, 2}, {0, 2}},
       1e-9,
       {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
      {"a spike where the ring doubles back stays",
       {{0, 0}, {2, 0}, {4, 0}, {2, 0}, {2, 2}},
       1e-9,
       {{0, 0}, {4, 0}, {2, 0}, {2, 2}}},
      {"tested against the input neighbours",
       {{0, 0}, {1, 0.01}, {2, 0}, {3, 0.01}, {4, 0}, {2, 3}},
       0.1,
       {{0, 0}, {4, 0}, {2, 3}}},
      {"a real corner stays", {{0, 0}, {1, 0.5}, {2, 0}, {1, 3}}, 0.1, {{0, 0}, {1, 0.5}, {2, 0}, {1, 3}}},
      {"a repeated corner keeps one copy", {{0, 0}, {3, 0}, {3, 0}, {0, 3}}, 0, {{0, 0}, {3, 0}, {0, 3}}},
      {"a repeated first point keeps one copy",
       {{3, 0}, {0, 0}, {0, 3}, {3, 0}},
       1e-9,
       {{0, 0}, {0, 3}, {3, 0}}},
      {"all one point", {{1, 1}, {1, 1}, {1, 1}}, 0, {}},
      {"a negative tolerance keeps everything",
       {{0, 0}, {1, 0}, {1, 0}, {2, 0}, {1, 1}},
       -1,
       {{0, 0}, {1, 0}, {1, 0}, {2, 0}, {1, 1}}},
      {"two points unchanged", {{0, 0}, {0, 0}}, 1, {{0, 0}, {0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dropCollinear(c.in, c.tol), c.out);
  }
}

// Corners whose turn lies at the tolerance, in every direction: each is kept exactly when its cross
// product exceeds tol times the summed lengths of its two edges (or it turns back), measured with
// the Euclidean lengths themselves.
TEST(CleanUp, DropCollinearAtTheTolerance) {
  // The reference rule, written out plainly. The cross product is l1 * l2 * sin(turn), the
  // comparison is strict, and a negative dot product marks a ring that doubles back.
  auto keeps = [](Vec2 prev, Vec2 p, Vec2 next, double tol) {
    const Vec2 u = p - prev, w = next - p;
    return std::fabs(u.x * w.y - u.y * w.x) > tol * (std::hypot(u.x, u.y) + std::hypot(w.x, w.y)) ||
           u.x * w.x + u.y * w.y < 0;
  };
  // The fixed seed makes the run repeatable, so a failing corner number can be found again.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(0, 1);
  int kept = 0, dropped = 0;
  for (int k = 0; k < 4000; ++k) {
    // Powers of two from 1 down to 2^-29, which add no rounding of their own to the products.
    const double tol = std::ldexp(1.0, -static_cast<int>(rng() % 30));
    const double theta = 2 * std::numbers::pi * unit(rng), l1 = 0.1 + 10 * unit(rng), l2 = 0.1 + 10 * unit(rng);
    // The turn whose cross product is tol * (l1 + l2), scaled a hair either way (or not at all).
    const double s = tol * (l1 + l2) / (l1 * l2) * (1 + (static_cast<int>(rng() % 7) - 3) * 1e-9);
    // Solves l1 * l2 * sin(phi) = tol * (l1 + l2) for the turn. With short edges and a large tol
    // no turn is sharp enough, so the sine is capped at 1 and the corner becomes a right angle.
    // The sign picks a left or a right turn.
    const double phi = std::asin(std::min(s, 1.0)) * (rng() % 2 ? 1 : -1);
    const Vec2 p{unit(rng), unit(rng)};
    // prev lies l1 behind p along theta, and next lies l2 ahead after turning by phi, so the edge
    // lengths and the turn are those chosen above.
    const Vec2 prev = p - Vec2{l1 * std::cos(theta), l1 * std::sin(theta)};
    const Vec2 next = p + Vec2{l2 * std::cos(theta + phi), l2 * std::sin(theta + phi)};
    // A far fourth point makes a ring whose other corners are clear turns.
    const Vec2 far = p + Vec2{-40 * std::sin(theta), 40 * std::cos(theta)} * (phi > 0 ? 1 : -1);
    const Polyline out = dropCollinear({prev, p, next, far}, tol);
    // Kept points are copied unchanged, so an exact comparison finds p.
    const bool stays = std::find(out.begin(), out.end(), p) != out.end();
    ASSERT_EQ(stays, keeps(prev, p, next, tol)) << "corner " << k;
    (stays ? kept : dropped)++;
  }
  // Both outcomes must have occurred, or the loop would have tested one side of the tolerance
  // only.
  EXPECT_GT(kept, 0);
  EXPECT_GT(dropped, 0);
}

}  // namespace
}  // namespace mirsel
